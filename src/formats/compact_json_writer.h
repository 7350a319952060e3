#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>
#include <QStringView>

#include <optional>

namespace brindlecap {

// Writes JSON straight to text, byte for byte as
// QJsonDocument::toJson(QJsonDocument::Compact) writes the same values, for
// files too large to build as a document first; only a text that starts with
// U+FEFF is written otherwise, so that it reads back whole. Qt writes an
// object's members sorted by key in UTF-16 code units; callers give them in
// that order.
class CompactJsonWriter
{
public:
    void beginObject();
    void endObject();

    // Any key; written with Qt's escaping.
    void key(QStringView key);
    // One of this program's own keys: ASCII that needs no escaping.
    void key(QLatin1StringView key);

    void value(QStringView text);
    void value(qint64 number);
    // As Iso8601::format writes it.
    void value(const QDateTime &date);

    template <typename T>
    void member(QLatin1StringView name, const T &value)
    {
        key(name);
        this->value(value);
    }

    // Absent optionals are left out, as the JSON readers expect.
    template <typename T>
    void member(QLatin1StringView name, const std::optional<T> &value)
    {
        if (value)
            member(name, *value);
    }

    QByteArray take();

private:
    // Where the next `count` bytes go; the caller moves the cursor past
    // those it writes with commit().
    char *room(qsizetype count);
    void commit(const char *end) { m_size = end - m_text.constData(); }
    void append(char c) { *room(1) = c; ++m_size; }
    void separate();
    void appendEscaped(QStringView text);

    // Grown ahead of what is written; m_size is the part written.
    QByteArray m_text;
    qsizetype m_size = 0;
    // No comma before the first member of an object.
    bool m_first = true;
};

} // namespace brindlecap
