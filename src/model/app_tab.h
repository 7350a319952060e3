#pragma once

#include "app_row.h"
#include "staleness.h"

#include <QString>

#include <variant>

namespace brindlecap {

// One status filter of the main window. There are nine: one per Staleness
// value, all, system and not-on-Home-Screen.
struct AppTab {
    struct All {
        bool operator==(const All &) const = default;
    };
    struct System {
        bool operator==(const System &) const = default;
    };
    struct NotOnHomeScreen {
        bool operator==(const NotOnHomeScreen &) const = default;
    };

    // The alternatives' order is the case order (status first).
    std::variant<Staleness, All, System, NotOnHomeScreen> value = All{};

    static AppTab status(Staleness staleness) { return AppTab{staleness}; }
    static AppTab all() { return AppTab{All{}}; }
    static AppTab system() { return AppTab{System{}}; }
    static AppTab notOnHomeScreen() { return AppTab{NotOnHomeScreen{}}; }

    // System apps show under `system` alone; every other row falls under
    // `all` and exactly one status tab.
    bool includes(const AppRow &row) const;

    // "all", "system", "notOnHomeScreen" or the Staleness case name.
    QString telemetryName() const;
    // The tab bar's text, e.g. "Up to date", "Not on Home Screen".
    QString title() const;

    bool operator==(const AppTab &) const = default;
};

size_t qHash(const AppTab &tab, size_t seed = 0) noexcept;

} // namespace brindlecap
