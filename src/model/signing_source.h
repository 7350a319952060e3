#pragma once

#include <QString>

#include <optional>

namespace brindlecap {

// The distribution channel an app came through, derived from its signer
// identity whenever it is needed and never stored.
enum class SigningSource { appStore, testFlight, developer, enterprise, unknown };

// "App Store", "TestFlight", "Developer", "Enterprise", "Unknown".
QString signingSourceLabel(SigningSource source);

// The channel of a code-signing identity. The identity is taken as the
// device reports it: nothing is trimmed, so a leading space defeats the
// prefix rules.
SigningSource signingSourceOf(const std::optional<QString> &signerIdentity);

} // namespace brindlecap
