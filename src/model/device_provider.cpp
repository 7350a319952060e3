/*
 * Filters an app list by visibility and type.
 */
#include "device_provider.h"

namespace brindlecap {

QList<InstalledApp> admitApps(QList<InstalledApp> apps, bool includeSystem)
{
    apps.removeIf([includeSystem](const InstalledApp &app) {
        // includeSystem widens the type test only; hidden apps and App Clips stay out.
        const bool admitted = !app.isHidden && !app.isAppClip && app.type != AppType::other
                              && (app.type == AppType::user || includeSystem);
        return !admitted;
    });
    return apps;
}

} // namespace brindlecap
