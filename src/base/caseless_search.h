#pragma once

#include <QHash>
#include <QLocale>
#include <QString>

namespace brindlecap {

// The form in which a search compares texts without regard to case, under
// the case rules of `locale`: composed (NFC), case-folded, composed again.
// Turkish and Azerbaijani fold the dotted and the dotless I apart ("I" with
// "ı", "İ" with "i"); every other locale folds "I" with "i". Full folding,
// so "ß" and "SS" meet too.
QString caselessSearchKey(const QString &text, const QLocale &locale);

// Whether `text` contains `search` when case is ignored under `locale`'s
// rules. An empty search is contained in every text.
bool containsCaseless(const QString &text, const QString &search, const QLocale &locale);

// caselessSearchKey made once per text and kept, for a search that tests the
// same texts again on every keystroke. Used on one thread.
class CaselessSearchKeys
{
public:
    // Forgets the keys made under other case rules than `locale`'s.
    void useLocale(const QLocale &locale);
    // The key of `text` under the locale last given to useLocale (the
    // default locale before the first call).
    QString keyOf(const QString &text);

private:
    bool m_turkic = false;
    bool m_localeSet = false;
    QHash<QString, QString> m_keys;
};

} // namespace brindlecap
