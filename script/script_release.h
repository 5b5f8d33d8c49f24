// Releasing a loaded event script.
#pragma once

#include <cstdint>

struct ScriptFile;

// Drops one holder of the loaded file with the id (index -1: searched in the
// whole table, else only that table entry): 1 when others remain, 2 when
// the file was freed with it, 0 when no such file is loaded.
int32_t ReleaseScript(int32_t id, int32_t index);
// Drops one holder of the file: 1 when others remain, 2 when the file was
// freed with it.
int32_t ReleaseScriptFile(ScriptFile* file);
