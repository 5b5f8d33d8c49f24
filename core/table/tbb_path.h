// The compiled table file that stands for a ".csv" table name.
#pragma once

#include <cstddef>

// The ".tbb" path that LoadTbbAt reads for the path (its extension
// replaced), into out (size bytes); false when it does not fit.
bool MakeTbbPath(const char* path, char* out, size_t size);
