// A Home Screen icon state, as a device or a simulator file gives it.
#include "fuzz_check.h"
#include "home_screen_layout.h"
#include "pin_test_environment.h"
#include "plist_parse.h"

using namespace brindlecap;

// Parses the input as an XML or binary property list, turns it into a home screen layout and
// applies that to at most three made-up apps. The result must keep their number and order and give
// each one the location the layout records.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    test::pinTestEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<PlistValue> iconState = parsePlist(fuzz::bytesOf(data, size), PlistForms::xmlOrBinary);
    if (!iconState)
        return 0;
    const std::optional<HomeScreenLayout> layout = HomeScreenLayout::fromIconState(*iconState);
    if (!layout)
        return 0;

    // Two apps the layout may list and one it cannot.
    QStringList ids = layout->locations.keys();
    // Sorted so that the two ids kept do not depend on the container's key order.
    ids.sort();
    while (ids.size() > 2)
        ids.removeLast();
    // The suffix is the number of ids kept: after two listed apps the third is
    // com.example.unlisted-2.
    ids.append(QStringLiteral("com.example.unlisted-%1").arg(ids.size()));
    QList<InstalledApp> apps;
    for (const QString &id : ids) {
        InstalledApp app;
        app.bundleID = id;
        apps.append(app);
    }
    const QList<InstalledApp> placed = layout->apply(apps);
    FUZZ_CHECK(placed.size() == apps.size(), "apply changed the number of apps");
    for (qsizetype i = 0; i < placed.size(); ++i) {
        FUZZ_CHECK(placed.at(i).bundleID == apps.at(i).bundleID, "apply changed the order");
        FUZZ_CHECK(placed.at(i).homeScreen
                       == layout->locations.value(apps.at(i).bundleID, HomeScreenLocation::appLibrary()),
                   "apply placed an app where the layout does not");
    }
    return 0;
}
