#pragma once

#include "app_tab.h"
#include "empty_state_view.h"

#include <QString>

#include <optional>

namespace brindlecap {

class AppState;

// What the main window's content area depends on, read from the state.
struct ContentInputs {
    bool hasSelection = false;
    std::optional<QString> usbUnavailableReason;
    bool rowsEmpty = true;
    std::optional<QString> trustPrompt;
    bool isLoading = false;
    std::optional<QString> banner;
    bool visibleRowsEmpty = true;
    QString searchText;
    AppTab tab;

    static ContentInputs of(const AppState &state);
};

// The empty page the content area shows, or none for the table. The device's
// own states come first, then the list's; the first that applies wins.
std::optional<EmptyStateContent> chooseContent(const ContentInputs &inputs);

// The row above the tabs: a Trust request or a failure while rows are still
// shown. With no rows the content area shows these instead.
struct BannerRowContent {
    enum class Kind { trustPrompt, banner };
    Kind kind;
    QString message;

    bool operator==(const BannerRowContent &) const = default;
};

std::optional<BannerRowContent> bannerRow(bool rowsEmpty, const std::optional<QString> &trustPrompt,
                                          const std::optional<QString> &banner);

} // namespace brindlecap
