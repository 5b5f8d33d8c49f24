#include "shell/atode_revoke.h"

// The deferred-release queue comes with the frame step; until then nothing
// is queued, so there is nothing to revoke.
void AtodeRevoke(int32_t /*kind*/, uintptr_t /*value*/) {}
