#include "text_order.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace brindlecap {

bool codePointLess(const QString &a, const QString &b)
{
    const QString left = a.normalized(QString::NormalizationForm_C);
    const QString right = b.normalized(QString::NormalizationForm_C);
    const auto leftCodes = left.toUcs4();
    const auto rightCodes = right.toUcs4();
    return std::lexicographical_compare(leftCodes.begin(), leftCodes.end(), rightCodes.begin(), rightCodes.end());
}

bool localizedCaseInsensitiveLess(const QString &a, const QString &b)
{
    // QCollator is not thread-safe and the device thread sorts too; one per
    // thread, rebuilt when the default locale changes.
    thread_local std::optional<QCollator> collator;
    thread_local QLocale collatorLocale;
    const QLocale current;
    if (!collator || collatorLocale != current) {
        collator.emplace(current);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collatorLocale = current;
    }
    return collator->compare(a, b) < 0;
}

int naturalCompare(const QString &a, const QString &b)
{
    // Under the C locale ICU ignores numeric mode and would put "1.10" before
    // "1.9", so C borrows the English collation.
    thread_local std::optional<QCollator> collator;
    thread_local QLocale collatorLocale;
    const QLocale current;
    if (!collator || collatorLocale != current) {
        const QLocale ordering =
            current.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : current;
        collator.emplace(ordering);
        collator->setNumericMode(true);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        collatorLocale = current;
    }
    return collator->compare(a, b);
}

} // namespace brindlecap
