// The simulator tool's JSON: the app list (with an Info.plist from memory),
// the scan of it for a size chunk's folders against its decoding, the device
// list and the runtime names in it.
#include "app_list_scanner.h"
#include "decoding_error.h"
#include "device_app_records.h"
#include "fuzz_check.h"
#include "pin_test_environment.h"
#include "simctl.h"
#include "simctl_app_record.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace brindlecap;

namespace {

// Every capability key, so that each app runs the whole capability reader.
const QByteArray infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>UIBackgroundModes</key><array><string>audio</string><string>fetch</string></array>
<key>UIDeviceFamily</key><array><integer>1</integer><integer>2</integer></array>
<key>UIFileSharingEnabled</key><true/>
<key>LSSupportsOpeningDocumentsInPlace</key><false/>
<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>app</string></array></dict></array>
<key>NSAppTransportSecurity</key><dict><key>NSExceptionDomains</key><dict>
<key>example.com</key><dict><key>NSExceptionAllowsInsecureHTTPLoads</key><true/></dict></dict></dict>
<key>NSCameraUsageDescription</key><string>Scans codes.</string>
<key>NSLocationWhenInUseUsageDescription</key><string>Finds shops.</string>
</dict></plist>)";

std::optional<QByteArray> readFromMemory(const QString &)
{
    return infoPlist;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    try {
        const QList<InstalledApp> apps = SimctlAppRecord::installedApps(bytes, readFromMemory);
        for (const InstalledApp &app : apps)
            FUZZ_CHECK(app.capabilities.has_value(), "an app without capabilities");
    } catch (const DecodingError &) {
    }
    // Every listed app wanted, as far as Qt's parser sees keys.
    const QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    if (std::optional<QList<InstalledApp>> scanned = AppListScanner::locatedApps(bytes, wanted)) {
        DeviceAppRecords::sortByDisplayName(*scanned);
        try {
            FUZZ_CHECK(SimctlAppRecord::decodedLocatedApps(bytes, wanted) == *scanned,
                       "the scan found other folders than the decoding");
        } catch (const DecodingError &) {
            FUZZ_CHECK(false, "the scan passed a list that does not decode");
        }
    }
    try {
        Simctl::parseBootedDevices(bytes);
    } catch (const DecodingError &) {
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject runtimes = document.object().value(QStringLiteral("devices")).toObject();
    for (auto it = runtimes.begin(); it != runtimes.end(); ++it)
        Simctl::runtimeName(it.key());
    return 0;
}
