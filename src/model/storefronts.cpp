/*
 * Maps numeric storefront IDs to country codes, finds the storefront most apps were bought in, and
 * lists the regions that can be offered. The ID table is stored as runs of codes and expanded into
 * a hash on first use. detect() takes one vote per app from purchaseCountry(), which turns to that
 * table only when the purchase record names no country itself. regions() uses neither and works
 * from the locale services it is given.
 */
#include "storefronts.h"

#include "text_order.h"

#include <QHashFunctions>

#include <algorithm>

namespace brindlecap::Storefronts {

namespace {

// Runs of consecutive IDs: the n-th code belongs to the first ID plus n.
struct StorefrontRun {
    qint64 firstID;
    const char *codes; // space-separated
};

// Position decides the ID: in the first run "us" is 143441, "fr" 143442 and "de" 143443. Adding or
// removing a code shifts all later ones in its run, so a gap in the IDs needs a new run. Codes
// must be separated by exactly one space, also where two literals join, since split() would keep
// an empty part and give it an ID.
constexpr StorefrontRun storefrontRuns[] = {
    {143441, "us fr de gb at be fi gr ie it lu nl pt es ca se no dk ch au nz jp hk sg cn kr in mx ru tw vn za "
             "my ph th id pk pl sa tr ae hu cl np pa lk ro mv cz bd il ua kw hr cr sk lb qa si rs co ve br gt "
             "ar sv pe do ec hn jm ni py uy mo eg kz ee lv lt mt li md am bw bg ci jo ke mk mg ml mu ne sn tn "
             "ug ai bs ag bb bm vg ky dm gd ms kn lc vc tt tc gy sr bz bo cy is bh bn ng om dz ao by uz ly az"},
    {143570, "mm ye tz gh cm al bj bt bf kh cv td cg fj gm gw kg la lr mw mr fm mn mz na pw"},
    {143597, "pg st sc sl sb sz tj tm zw nr"},
    {143608, "to vu af"},
    {143612, "ba cd ga ge"},
    {143617, "iq"},
    {143619, "me ma rw zm"},
    {143624, "xk"},
};

std::optional<QString> purchaseCountry(const InstalledApp &app)
{
    if (!app.iTunes)
        return std::nullopt;
    // The record's own country wins over its ID, and lower-casing makes "US" and "us" one vote.
    if (app.iTunes->storefrontCountry)
        return app.iTunes->storefrontCountry->toLower();
    if (app.iTunes->storefrontID) {
        const auto &table = countryByStorefrontID();
        // An ID outside the table gives no country, so the app is left out of the count.
        if (const auto found = table.constFind(*app.iTunes->storefrontID); found != table.cend())
            return *found;
    }
    return std::nullopt;
}

} // namespace

const QHash<qint64, QString> &countryByStorefrontID()
{
    // Initialising a local static is thread-safe, and afterwards the table is only read.
    static const QHash<qint64, QString> table = [] {
        QHash<qint64, QString> built;
        built.reserve(177);
        for (const StorefrontRun &run : storefrontRuns) {
            const QStringList codes = QString::fromLatin1(run.codes).split(u' ');
            for (qsizetype i = 0; i < codes.size(); ++i)
                built.insert(run.firstID + i, codes[i]);
        }
        return built;
    }();
    return table;
}

std::optional<QString> detect(const QList<InstalledApp> &apps)
{
    QHash<QString, int> counts;
    for (const InstalledApp &app : apps) {
        if (const auto country = purchaseCountry(app))
            ++counts[*country];
    }
    std::optional<QString> best;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Stored counts start at 1 and bestCount at 0, so the first entry takes the left-hand test
        // and *best is not read while empty. With "us" and "gb" at 3 each, "gb" wins in whichever
        // order the hash yields them.
        if (it.value() > bestCount || (it.value() == bestCount && codePointLess(it.key(), *best))) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

size_t qHash(const Region &region, size_t seed) noexcept
{
    return qHashMulti(seed, region.code, region.name);
}

QList<Region> regions(const QLocale &locale, const LocaleServices &services)
{
    QList<Region> result;
    for (const QString &code : services.isoRegionCodes()) {
        // Numeric area codes such as 001 or 419 are no countries.
        if (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter())
            continue;
        if (auto name = services.regionName(code, locale))
            result.append(Region{code.toLower(), std::move(*name)});
    }
    // Stable, so regions whose names compare equal stay in the order the services listed them.
    std::stable_sort(result.begin(), result.end(),
                     [](const Region &a, const Region &b) { return localizedCaseInsensitiveLess(a.name, b.name); });
    return result;
}

} // namespace brindlecap::Storefronts
