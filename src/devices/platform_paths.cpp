// Compiled into each executable, not into brindlecap_devices: the CMake
// function brindlecap_platform_paths() supplies the four definitions.
#include "platform_paths.h"

#if !defined(BRINDLECAP_BUILTIN_MOBILEDEVICE_PATH) || !defined(BRINDLECAP_BUILTIN_XCRUN_PATH) \
    || !defined(BRINDLECAP_BUILTIN_PLUTIL_PATH) || !defined(BRINDLECAP_BUILTIN_DU_PATH)
#error "platform_paths.cpp is compiled through brindlecap_platform_paths() only"
#endif

namespace brindlecap {

const PlatformPaths &builtInPlatformPaths()
{
    static const PlatformPaths paths{
        QStringLiteral(BRINDLECAP_BUILTIN_MOBILEDEVICE_PATH),
        QStringLiteral(BRINDLECAP_BUILTIN_XCRUN_PATH),
        QStringLiteral(BRINDLECAP_BUILTIN_PLUTIL_PATH),
        QStringLiteral(BRINDLECAP_BUILTIN_DU_PATH),
    };
    return paths;
}

} // namespace brindlecap
