#pragma once

#include "app_capabilities.h"

#include <QString>

#include <optional>

// Short, fixed English texts for an app's declared capabilities, as the app
// table and the inspector show them. nullopt means there is nothing to show
// and the caller picks its own placeholder.
namespace brindlecap {

// "Camera", "Microphone", "Contacts", "Photos", "Location", "Tracking".
QString privacyPurposeLabel(AppCapabilities::PrivacyPurpose purpose);
// The purpose's label, with the detail in parentheses: "Photos (add only)".
QString label(const AppCapabilities::PrivacyPrompt &prompt);

// "Audio, Silent push, custom-mode"; nullopt without modes.
std::optional<QString> backgroundModesSummary(const AppCapabilities &capabilities);
// "—" without entitlements, "No", "Yes", "Development" or the raw environment.
QString pushSummary(const AppCapabilities &capabilities);
// "Camera, Photos (add only)"; nullopt without prompts.
std::optional<QString> privacySummary(const AppCapabilities &capabilities);
// "iPhone & iPad", "iPad only", "iPhone only" (with the compatibility-mode
// note only when the viewed device is known to be an iPad); nullopt when
// neither family is declared.
std::optional<QString> deviceFamiliesSummary(const AppCapabilities &capabilities, std::optional<bool> onIPad);
// "a, b, c +2 more"; nullopt without schemes.
std::optional<QString> urlSchemesSummary(const AppCapabilities &capabilities);
// "Any server", "a.com, b.com +1 more", "Web content, Media" or "No".
QString transportSecuritySummary(const AppCapabilities &capabilities);
// "—" without entitlements to tell, "No", or the iCloud services.
QString iCloudSummary(const AppCapabilities &capabilities);
// "No", "Files app" (documents opened in place) or "Finder".
QString fileSharingSummary(const AppCapabilities &capabilities);

} // namespace brindlecap
