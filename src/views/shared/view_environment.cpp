/*
 * Bundles the given state with the process-wide icon cache and workspace, as borrowed pointers.
 */
#include "view_environment.h"

#include "icon_cache.h"
#include "workspace.h"

namespace brindlecap {

ViewEnvironment ViewEnvironment::standard(AppState *state)
{
    return ViewEnvironment{state, &IconCache::shared(), &systemWorkspace()};
}

} // namespace brindlecap
