#include "text_order.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace brindlecap {

namespace {

// The code point starting at `at`, moving past it; an unpaired surrogate reads
// as U+FFFD, as QString::toUcs4 gives it.
char32_t nextCodePoint(QStringView text, qsizetype &at)
{
    const QChar unit = text[at++];
    if (!unit.isSurrogate())
        return unit.unicode();
    if (unit.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text[at++]);
    return QChar::ReplacementCharacter;
}

} // namespace

bool codePointLess(const QString &a, const QString &b)
{
    // Sorting calls this for every comparison: read the code points in place
    // rather than copying both strings into arrays of them.
    const QString left = a.normalized(QString::NormalizationForm_C);
    const QString right = b.normalized(QString::NormalizationForm_C);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const char32_t l = nextCodePoint(left, i);
        const char32_t r = nextCodePoint(right, j);
        if (l != r)
            return l < r;
    }
    return i == left.size() && j < right.size();
}

namespace {

enum class Numbers { asText, byValue };

// QCollator is not thread-safe and the device thread sorts too: one per
// thread and kind, rebuilt when the default locale changes.
template <Numbers numbers>
QCollator &caseInsensitiveCollator()
{
    thread_local std::optional<QCollator> collator;
    thread_local QLocale collatorLocale;
    const QLocale current;
    if (!collator || collatorLocale != current) {
        // Under the C locale ICU ignores numeric mode and would put "1.10"
        // before "1.9", so C borrows the English collation.
        const QLocale ordering = numbers == Numbers::byValue && current.language() == QLocale::C
            ? QLocale(QLocale::English, QLocale::UnitedStates)
            : current;
        collator.emplace(ordering);
        collator->setNumericMode(numbers == Numbers::byValue);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collatorLocale = current;
    }
    return *collator;
}

} // namespace

bool localizedCaseInsensitiveLess(const QString &a, const QString &b)
{
    return caseInsensitiveCollator<Numbers::asText>().compare(a, b) < 0;
}

QCollatorSortKey localizedCaseInsensitiveSortKey(const QString &text)
{
    return caseInsensitiveCollator<Numbers::asText>().sortKey(text);
}

int naturalCompare(const QString &a, const QString &b)
{
    return caseInsensitiveCollator<Numbers::byValue>().compare(a, b);
}

QCollatorSortKey naturalSortKey(const QString &text)
{
    return caseInsensitiveCollator<Numbers::byValue>().sortKey(text);
}

} // namespace brindlecap
