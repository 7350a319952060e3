#include "caseless_search.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace brindlecap {

namespace {

// Plenty for every name and bundle ID of a few devices; past it the keys are
// made again as the search meets their texts.
constexpr qsizetype kKeptKeys = 65536;

bool hasTurkicCaseRules(const QLocale &locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

QString caseFolded(const QString &text, bool turkic)
{
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // One code unit becomes at most three ("ΐ" folds to three letters).
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar *>(folded.data()), int32_t(folded.size()), source,
                                         int32_t(text.size()), options, &status);
    // A text ICU cannot fold (none is known) is compared as it is.
    if (U_FAILURE(status))
        return text;
    folded.truncate(length);
    return folded;
}

QString searchKey(const QString &text, bool turkic)
{
    // Folding may leave a letter and its mark apart ("İ" becomes "i" and a
    // combining dot), and a composed text may fold to pieces that compose.
    return caseFolded(text.normalized(QString::NormalizationForm_C), turkic)
        .normalized(QString::NormalizationForm_C);
}

} // namespace

QString caselessSearchKey(const QString &text, const QLocale &locale)
{
    return searchKey(text, hasTurkicCaseRules(locale));
}

bool containsCaseless(const QString &text, const QString &search, const QLocale &locale)
{
    return caselessSearchKey(text, locale).contains(caselessSearchKey(search, locale));
}

void CaselessSearchKeys::useLocale(const QLocale &locale)
{
    const bool turkic = hasTurkicCaseRules(locale);
    if (m_localeSet && turkic == m_turkic)
        return;
    m_localeSet = true;
    m_turkic = turkic;
    m_keys.clear();
}

QString CaselessSearchKeys::keyOf(const QString &text)
{
    if (!m_localeSet)
        useLocale(QLocale());
    auto found = m_keys.constFind(text);
    if (found != m_keys.cend())
        return *found;
    if (m_keys.size() >= kKeptKeys)
        m_keys.clear();
    QString key = searchKey(text, m_turkic);
    // Most names fold to themselves: the key then shares the text's data.
    if (key == text)
        key = text;
    m_keys.insert(text, key);
    return key;
}

} // namespace brindlecap
