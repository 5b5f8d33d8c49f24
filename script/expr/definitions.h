// Definition files: the "#define" and "enum" entries of an included header,
// shared program-wide, and the lists that tie them to the texts that
// include them.
#pragma once

#include <cstdint>

#include "game/scene/object_pool.h"

class ScriptBase;

constexpr uint32_t kDefNameSize = 32;      // entry names of 32 or more characters are refused
constexpr uint32_t kDefValueSize = 48;     // holds "%f" of any float
constexpr uint32_t kDefTableNameSize = 260;  // longer include names are refused
constexpr int32_t kMaxIncludeDepth = 16;    // nested definition files being loaded

// The pools the game object creates at start-up: "CSOC_Def" (definition
// lists, 128, mode 2) and "CSOC_DefSub" (definition tables, 64, mode 1).
extern ObjectPool DefListPool;
extern ObjectPool DefTablePool;
constexpr uint32_t kDefListPoolSize = 128;
constexpr uint32_t kDefTablePoolSize = 64;

struct DefEntry {
  char name[kDefNameSize];
  char value[kDefValueSize];  // "%d" for integers, "%f" for floats
};

struct DefTable {
  uint32_t capacity;
  uint32_t count;
  int32_t refCount;
  DefEntry* entries;
  char name[kDefTableNameSize];  // as written after "#include"
  bool loading;  // being read: including it again would be a cycle
  // Finds an entry by name without walking the table: open addressing over
  // entry numbers + 1 (0 empty), the first entry of a name kept; a power of
  // two of slots, at most half used. Null until the first entry.
  uint32_t* index;
  uint32_t indexCapacity;
  uint32_t indexUsed;

  // Reads the file named by the base directory and the name. 1, or 0 when
  // it cannot be loaded (the caller frees the entries).
  int32_t Load(ScriptBase& store, const char* fileName);
  // 1 and the value of the first entry of that name, or 0.
  int32_t FindInt(int32_t* out, const char* entryName) const;
  int32_t FindFloat(float* out, const char* entryName) const;
};

struct DefinitionList {
  uint32_t count;
  DefTable** tables;

  // Tables in order, entries in order, the first match; none: the name
  // itself read with StrToIntChecked.
  int32_t FindInt(const char* entryName) const;
};

// Adds the definition file to the list, loading it unless some list holds it
// already. 1, or 0 when it cannot be had (no room, unreadable, an include
// cycle or nesting deeper than kMaxIncludeDepth).
int32_t AddDefinitionFile(ScriptBase& store, DefinitionList* list, const char* fileName);

// Drops the list's references to its tables (a table left unused is freed)
// and returns the list to its pool.
void ReleaseDefinitionList(DefinitionList* list);
