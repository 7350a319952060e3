/*
 * Builds small app, listing and row values for tests, leaving other fields at their defaults. An
 * app from storeApp goes into rowOf with a store status and a staleness.
 */
#pragma once

#include "app_row.h"
#include "utc_date.h"

#include <QDateTime>

#include <optional>

namespace brindlecap::test {

inline const QString &appStoreSigner()
{
    static const QString signer = QStringLiteral("Apple iPhone OS Application Signing");
    return signer;
}

// A store-signed third-party app: a store candidate with source appStore.
inline InstalledApp storeApp(const QString &bundleID, const QString &name = {}, std::optional<QString> version = {})
{
    InstalledApp app;
    app.bundleID = bundleID;
    // An empty name, the default, falls back to the bundle ID.
    app.displayName = name.isEmpty() ? bundleID : name;
    app.version = std::move(version);
    app.signerIdentity = appStoreSigner();
    return app;
}

inline StoreListing listing(std::optional<QString> version, std::optional<QDateTime> currentRelease = {})
{
    StoreListing result;
    result.trackID = 1;
    result.trackName = QStringLiteral("Listing");
    result.bundleID = QStringLiteral("com.example.app");
    result.version = std::move(version);
    result.currentVersionReleaseDate = std::move(currentRelease);
    result.storefront = QStringLiteral("us");
    return result;
}

// The staleness is stored as given and not worked out from the app or the store status, so a test
// may pair any of them.
inline AppRow rowOf(InstalledApp app, StoreStatus store = StoreStatus::notChecked(),
                    Staleness status = Staleness::ok)
{
    return AppRow{std::move(app), std::move(store), std::nullopt, status};
}

} // namespace brindlecap::test
