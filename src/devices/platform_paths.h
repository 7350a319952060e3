#pragma once

#include <QString>

namespace brindlecap {

// Where the outside components live. The values are compiled into each
// executable (brindlecap_platform_paths() in CMake), so nothing at run time,
// neither the environment nor a flag, can point the program somewhere else.
struct PlatformPaths {
    QString mobileDeviceFramework;
    QString xcrun;
    QString plutil;
    QString du;
};

const PlatformPaths &builtInPlatformPaths();

} // namespace brindlecap
