/*
 * Decides what the content area and the banner row show, from plain values and without touching a
 * widget. ContentInputs::of copies the state into one snapshot, and chooseContent tests it from
 * the most general obstacle to the narrowest. bannerRow takes its values directly.
 */
#include "content_choice.h"

#include "app_state.h"

namespace brindlecap {

ContentInputs ContentInputs::of(const AppState &state)
{
    // Designated initialisers must keep the order in which the struct declares its members.
    return ContentInputs{
        .hasSelection = state.selectedDeviceID().has_value(),
        .usbUnavailableReason = state.registry()->usbUnavailableReason(),
        .rowsEmpty = state.rows().isEmpty(),
        .trustPrompt = state.trustPrompt(),
        .isLoading = state.isLoading(),
        .banner = state.banner(),
        .visibleRowsEmpty = !state.hasVisibleRows(),
        .searchText = state.searchText(),
        .tab = state.tab(),
    };
}

std::optional<EmptyStateContent> chooseContent(const ContentInputs &inputs)
{
    // No device comes before the rows: a vanished device's rows are not shown.
    if (!inputs.hasSelection)
        return emptyStateContent(EmptyStateView::NoDevice{inputs.usbUnavailableReason}, false);
    if (inputs.rowsEmpty) {
        // A pending Trust request wins over loading: with both set, the page asks for trust
        // instead of showing progress.
        if (inputs.trustPrompt)
            return emptyStateContent(EmptyStateView::WaitingForTrust{}, false);
        if (inputs.isLoading)
            return emptyStateContent(EmptyStateView::Loading{}, false);
        if (inputs.banner)
            return emptyStateContent(EmptyStateView::Error{*inputs.banner}, true);
        return noAppsContent();
    }
    // Rows exist here, but the search or the tab hides them all. A search text is named first,
    // even if the tab alone would be empty too.
    if (inputs.visibleRowsEmpty) {
        // A search of blanks is still a search: it is not trimmed.
        if (!inputs.searchText.isEmpty())
            return searchEmptyContent(inputs.searchText);
        return nothingHereContent(inputs.tab);
    }
    return std::nullopt;
}

std::optional<BannerRowContent> bannerRow(bool rowsEmpty, const std::optional<QString> &trustPrompt,
                                          const std::optional<QString> &banner)
{
    if (rowsEmpty)
        return std::nullopt;
    // With both set, only the Trust request shows; the banner gets the row once the request is
    // gone.
    if (trustPrompt)
        return BannerRowContent{BannerRowContent::Kind::trustPrompt, *trustPrompt};
    if (banner)
        return BannerRowContent{BannerRowContent::Kind::banner, *banner};
    return std::nullopt;
}

} // namespace brindlecap
