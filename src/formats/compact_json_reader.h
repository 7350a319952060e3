#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QUrl>

#include <optional>

namespace brindlecap {

// Reads back the compact JSON that CompactJsonWriter writes, much faster than
// building a QJsonDocument, and only that form: no white space, no null, each
// object's members in the writer's order. At the first byte it does not
// expect, it fails, and every later call gives an empty value; the caller
// then hands the whole text to the general readers (json_read.h), which
// decide what it holds. So a text this reader accepts must read here exactly
// as it reads there: the values follow the same strict rules, and whatever it
// is unsure of (a duplicate or unknown key, an escape the writer never makes,
// malformed UTF-8) counts as a failure, never as a decision.
class CompactJsonReader
{
public:
    explicit CompactJsonReader(QByteArrayView text);

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    // Nothing is left after the document.
    bool atEnd() const { return !m_failed && m_pos == m_end; }

    void beginObject();
    void endObject();
    // The object being read has no further member.
    bool atObjectEnd();

    // The next member's key, whatever it is.
    QString key();
    // Whether the next member is `name`; reads its key if so. Keys are this
    // program's own, ASCII that needs no escaping.
    bool hasMember(QLatin1StringView name);

    QString string();
    qint64 integer();
    // Text as Iso8601::parse reads it, without a fraction.
    QDateTime date();
    // Text as json::asUrl reads it.
    QUrl url();

    // A member that must be present.
    QString string(QLatin1StringView name) { return require(name) ? string() : QString(); }
    qint64 integer(QLatin1StringView name) { return require(name) ? integer() : 0; }
    QDateTime date(QLatin1StringView name) { return require(name) ? date() : QDateTime(); }

    // A member that may be absent.
    std::optional<QString> optionalString(QLatin1StringView name);
    std::optional<qint64> optionalInteger(QLatin1StringView name);
    std::optional<QDateTime> optionalDate(QLatin1StringView name);
    std::optional<QUrl> optionalUrl(QLatin1StringView name);

private:
    bool consume(char c);
    bool require(QLatin1StringView name);
    void separate();
    QString escapedString();
    bool appendText(QString &text, const char *from, const char *to, bool ascii);
    bool appendEscape(QString &text);

    const char *m_pos;
    const char *m_end;
    bool m_failed = false;
    // No comma before the first member of an object.
    bool m_first = true;
};

} // namespace brindlecap
