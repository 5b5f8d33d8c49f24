// Revoking deferred-release entries.
#pragma once

#include <cstdint>

// Marks every queued deferred entry of the kind with the value, in every
// frame slot, as done, so that the flush skips it.
void AtodeRevoke(int32_t kind, uintptr_t value);
