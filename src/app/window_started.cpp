#include "window_started.h"

namespace brindlecap {

void onWindowStarted()
{
}

} // namespace brindlecap
