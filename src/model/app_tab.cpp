/*
 * Decides which rows a status filter shows and what the filter is called. The filter is a variant,
 * so each method visits it with one handler per alternative, and a new alternative does not
 * compile until every visit handles it. The visible title goes through translation, while the
 * telemetry name does not.
 */
#include "app_tab.h"

#include "overloaded.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace brindlecap {

namespace {

// Supplies tr() with the translation context "AppTab"; changing that argument would detach the
// titles from translations filed under it.
struct AppTabText {
    Q_DECLARE_TR_FUNCTIONS(AppTab)
};

QString statusTitle(Staleness staleness)
{
    switch (staleness) {
    case Staleness::ok: return AppTabText::tr("Up to date");
    case Staleness::updateAvailable: return AppTabText::tr("Update available");
    case Staleness::stale: return AppTabText::tr("Stale");
    case Staleness::abandoned: return AppTabText::tr("Abandoned");
    case Staleness::offloaded: return AppTabText::tr("Offloaded");
    case Staleness::notOnStore: return AppTabText::tr("Not on App Store");
    }
    // Reaching this is undefined behaviour, so a new Staleness value needs its own case above.
    Q_UNREACHABLE();
}

} // namespace

bool AppTab::includes(const AppRow &row) const
{
    const bool isSystem = row.app.type == AppType::system;
    return std::visit(Overloaded{
                          [&](Staleness staleness) { return !isSystem && row.status == staleness; },
                          [&](All) { return !isSystem; },
                          [&](System) { return isSystem; },
                          // A page, a folder or a folder page means the icon is
                          // somewhere on the Home Screen after all.
                          [&](NotOnHomeScreen) {
                              return !isSystem && row.app.homeScreen == HomeScreenLocation::appLibrary();
                          },
                      },
                      value);
}

QString AppTab::telemetryName() const
{
    return std::visit(Overloaded{
                          [](Staleness staleness) { return stalenessName(staleness); },
                          [](All) { return QStringLiteral("all"); },
                          [](System) { return QStringLiteral("system"); },
                          [](NotOnHomeScreen) { return QStringLiteral("notOnHomeScreen"); },
                      },
                      value);
}

QString AppTab::title() const
{
    return std::visit(Overloaded{
                          [](Staleness staleness) { return statusTitle(staleness); },
                          [](All) { return AppTabText::tr("All"); },
                          [](System) { return AppTabText::tr("System"); },
                          [](NotOnHomeScreen) { return AppTabText::tr("Not on Home Screen"); },
                      },
                      value);
}

size_t qHash(const AppTab &tab, size_t seed) noexcept
{
    // Only a status tab carries data beyond its index: all() hashes as index 1 with 0, a status
    // tab as index 0 with its enum number, which keeps equal tabs on equal hashes.
    const auto *staleness = std::get_if<Staleness>(&tab.value);
    return qHashMulti(seed, tab.value.index(), staleness ? int(*staleness) : 0);
}

} // namespace brindlecap
