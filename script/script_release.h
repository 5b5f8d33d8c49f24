// Releasing a loaded event script.
#pragma once

#include <cstdint>

// Releases the script with the id; mode -1 as every caller passes.
int32_t ReleaseScript(int32_t id, int32_t mode);
