#include "script/script_release.h"

// Event scripts are loaded by the event-script interpreter; until it comes
// no script is loaded, so there is nothing to release.
int32_t ReleaseScript(int32_t /*id*/, int32_t /*mode*/) { return 0; }
