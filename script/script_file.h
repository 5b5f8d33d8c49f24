// Compiled event-script files: the table of loaded files with their shared,
// counted loading and release, the look-up of a function by name and the
// private copies of function records that running instances work on. The
// reader of "script/%s.bin" comes with the script interpreter; until then a
// name that is not loaded already does not load.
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

// A loaded file. Its function array and body blob are arena blocks whose
// holders are registered: `funcs`, and every function's `body`.
struct ScriptFile {
  ScriptFunc* funcs;
  int32_t count;
  char name[260];  // first byte non-zero while the record holds a file
  int32_t id;      // 1, 2, 3 ... in load order; never reused
  int32_t textId;  // kCompiledScript for a compiled file
  int32_t refCount;
  int32_t reserved[2];
};
constexpr int32_t kCompiledScript = -99999;

// The loaded files ("CScript", 32 records): made and emptied by the game
// object.
extern ObjectPool ScriptFilePool;

// The file's id (shared by reference count), or -1 when it cannot be read.
// A name already loaded (compared exactly) gains a holder.
int32_t LoadScript(const char* name);
// The id the next file loaded gets; the reader takes it and moves it on.
int32_t TakeScriptFileId();
// Frees a record's function array and blob and, with bit 0 of flags, takes
// it out of the table and frees it.
void FreeScriptFile(ScriptFile* file, uint32_t flags);
// The index of the first function of that name in the file, or -1.
int32_t FindScriptFunc(int32_t id, const char* name);
// A new copy (arena, from the back) of the function record, owned by the
// caller and freed with MemFree; null for a bad id or index.
ScriptFunc* getfunc(int32_t id, int32_t index);
// "file:function": loads the file (a holder the caller releases) and copies
// the function. Null, holding nothing, without a colon, for a file name over
// 31 characters, or when the file or function is missing.
ScriptFunc* LoadScriptFunc(const char* text, int32_t* fileId, int32_t* funcIndex);
// Releases every loaded file whatever its holders, and the "SCR_PUNC" set. 1.
int32_t FreeAllScripts();
// Loads "inc/rszpunc.txt" as "RSZ_PUNC" and "inc/scrpunc.txt" as "SCR_PUNC"
// into the game object's script text store. 1.
int32_t LoadScriptPuncSets();
