#pragma once

#include <QString>

#include <exception>

namespace brindlecap {

// Base of every error this program throws. Concrete subclasses name
// themselves through typeName() (the plain class name), which error reports
// rely on instead of RTTI names, which differ between compilers.
class Error : public std::exception
{
public:
    explicit Error(QString description)
        : m_description(std::move(description))
        , m_utf8(m_description.toUtf8())
    {
    }

    virtual QString description() const { return m_description; }
    virtual QString typeName() const = 0;
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

} // namespace brindlecap
