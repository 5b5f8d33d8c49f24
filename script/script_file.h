// Compiled event-script files: the table of loaded files, the look-up of a
// function by name and the private copies of function records that running
// instances work on. So far the table and the calls of the game object; the
// reader of "script/%s.bin" comes with the script interpreter, and until
// then no file loads.
#pragma once

#include <cstdint>

#include "shell/object_pool.h"

struct ScriptFile;

// A function of a loaded file; running instances work on copies.
struct ScriptFunc {
  ScriptFile* owner;
  const uint8_t* body;  // the first statement
  char name[32];
  uint32_t length;  // of the body, in bytes
};

// The loaded files ("CScript", 32 records): made and emptied by the game
// object.
extern ObjectPool ScriptFilePool;

// The file's id (shared by reference count), or -1 when it cannot be read.
int32_t LoadScript(const char* name);
// The index of the first function of that name in the file, or -1.
int32_t FindScriptFunc(int32_t id, const char* name);
// A new copy (arena, from the back) of the function record, owned by the
// caller and freed with MemFree; null for a bad id or index.
ScriptFunc* getfunc(int32_t id, int32_t index);
// Releases every loaded file whatever its holders, and the "SCR_PUNC" set. 1.
int32_t FreeAllScripts();
// Loads "inc/rszpunc.txt" as "RSZ_PUNC" and "inc/scrpunc.txt" as "SCR_PUNC"
// into the game object's script text store. 1.
int32_t LoadScriptPuncSets();
