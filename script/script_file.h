// Compiled event-script files: the reader of "script/%s.bin", the table of
// loaded files with their shared, counted loading and release, the look-up
// of a function by name and the private copies of function records that
// running instances work on.
//
// File layout (little-endian): "KR7_" "SCP\0", a version word whose top byte
// below 2 selects the short header (count at 12, entries at 16) and 2 or
// more the long one (count at 20, entries at 24); 40-byte entries (name of
// 32 bytes, body length, body offset from the file start); then the body
// blob. The first function's body is the blob's start whatever its offset.
#pragma once

#include <cstdint>

#include "game/scene/object_pool.h"

class ScriptBase;
struct ScriptContext;
struct ScriptFile;

constexpr int32_t kScriptBlockDepth = 8;
constexpr uint32_t kScriptFuncNameBytes = 32;
constexpr uint32_t kScriptNameBytes = 260;  // longer script names are refused
constexpr uint32_t kScriptFuncEntryBytes = 40;
constexpr uint32_t kScriptShortHeaderBytes = 16;
constexpr uint32_t kScriptLongHeaderBytes = 24;

// A function of a loaded file. Records in a file keep the flow fields zero;
// running instances work on copies (getfunc) whose flow fields they use.
struct ScriptFunc {
  ScriptFile* owner;
  const uint8_t* body;  // the first statement (compiled bytes, or text)
  char name[kScriptFuncNameBytes];
  uint32_t length;  // of the body, in bytes; nothing past it is read
  // 0 none, 1 a condition has just failed, 2 the next statement may take an
  // else, else if, case or default branch.
  int32_t branchState;
  int32_t switchValue;  // of the innermost compiled switch
  int32_t blockDepth;   // open text blocks, 0 to 8
  const uint8_t* blockEnd[kScriptBlockDepth];      // where each open block resumes after it
  const uint8_t* blockRestart[kScriptBlockDepth];  // the "while" that opened it, else null
};

// A loaded file. Its function array and body blob are arena blocks whose
// holders are registered: `funcs`, and every function's `body`.
struct ScriptFile {
  ScriptFunc* funcs;
  int32_t count;
  char name[kScriptNameBytes];  // first byte non-zero while the record holds a file
  int32_t id;                   // 1, 2, 3 ... in load order; never reused
  int32_t textId;  // kCompiledScript, or the stored text holding the bodies of a text script
  int32_t refCount;  // holders; changed atomically
  int32_t reserved[2];
};
constexpr int32_t kCompiledScript = -99999;

// The loaded files ("CScript", 32 records, made and emptied by the game
// object) and the id the next loaded file gets.
struct ScriptFileRegistry : ObjectPool {
  int32_t nextId = 1;
};
extern ScriptFileRegistry ScriptFileTable;

// The file's id (shared by reference count), or -1 when it cannot be had:
// missing, unreadable or damaged, a name of 260 characters or more, or all
// 32 records in use. A name already loaded (compared exactly) gains a
// holder and is not read again.
int32_t LoadScript(const char* name);
// Reads "script/<name>.bin" of the language folder into the record; its new
// id, or -1 with nothing allocated. Entries and bodies outside the file,
// and a count of 0, are refused; function names are cut at 31 characters.
int32_t ReadScriptBin(ScriptFile* record, const char* name);
// The id the next file loaded gets; the reader takes it and moves it on.
int32_t TakeScriptFileId();
// Frees a record's contents (a compiled file's blob, or a text script's
// reference to its stored text, and the function array) when it holds any,
// and with bit 0 of flags takes it out of the table and frees it.
void FreeScriptFile(ScriptFile* file, uint32_t flags);
// Frees the record and closes the gap in the table, keeping the others'
// order; a record not in the table is left alone.
void ScriptFileTableRemove(ScriptFile* file);
// The index of the first function of that name in the file, or -1.
int32_t FindScriptFunc(int32_t id, const char* name);
// A new copy (arena, from the back) of the function record, owned by the
// caller and freed with MemFree; null for a bad id or index.
ScriptFunc* getfunc(int32_t id, int32_t index);
// "file:function": loads the file (a holder the caller releases) and copies
// the function. Null, holding nothing, without a colon, for a file name over
// 31 characters, or when the file or function is missing.
ScriptFunc* LoadScriptFunc(const char* text, int32_t* fileId, int32_t* funcIndex);
// Releases every loaded file whatever its holders and the "SCR_PUNC" set,
// and leaves the interpreter without a store and context. 1.
int32_t FreeAllScripts();
// Loads "inc/rszpunc.txt" as "RSZ_PUNC" and "inc/scrpunc.txt" as "SCR_PUNC"
// into the game object's script text store, and points the interpreter at
// that store and the game object's expression context. 1.
int32_t LoadScriptPuncSets();

// What the interpreter reads statements and expressions with.
struct ScriptSystem {
  ScriptBase* store;
  const ScriptContext* context;
  int32_t scrSet;  // "SCR_PUNC", -1 before it is loaded
};
const ScriptSystem& GetScriptSystem();
// Points the interpreter at a store and context of the caller's, for code
// that runs scripts without a game object; returns the previous ones.
ScriptSystem SetScriptSystem(const ScriptSystem& system);
