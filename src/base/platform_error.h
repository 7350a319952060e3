#pragma once

#include "error.h"

namespace brindlecap {

// The platform's generic error object: a domain, a numeric code and a
// description, nothing else. Error reports are made of it, so that no message,
// path or name of the original error travels with them. It is a plain value
// (default-constructible, copyable) so that it can ride in a Qt signal.
class PlatformError : public Error
{
public:
    PlatformError()
        : Error(QString())
    {
    }

    PlatformError(QString domain, qint64 code, QString description)
        : Error(std::move(description))
        , m_domain(std::move(domain))
        , m_code(code)
    {
    }

    // No other type may answer this name: error reports recognise the
    // platform object by it and then keep its own domain and code.
    QString typeName() const override { return QStringLiteral("NSError"); }

    QString domain() const { return m_domain; }
    qint64 code() const { return m_code; }

    bool operator==(const PlatformError &other) const
    {
        return m_domain == other.m_domain && m_code == other.m_code && description() == other.description();
    }

private:
    QString m_domain;
    qint64 m_code = 0;
};

} // namespace brindlecap
