// The character kinds: 128 records, each everything that all characters of
// one kind share and that is loaded once, shared by reference count and
// addressed by number. So far the table's records with their names and
// holders; the sub-tables, models and pictures come with the character
// definitions.
#pragma once

#include <cstdint>

#include "shell/object_pool.h"

class CGame;
class ScriptBase;

constexpr int32_t kObjectSetCount = 128;

struct ObjectSet {
  char fileName[16];  // the definition file's base name
  char kindName[32];  // empty: a free record
  int32_t faceTexture;  // the kind's own face picture, -1 none
  int32_t refCount;
};

struct ObjectSetTable {
  CGame* owner;
  ScriptBase* store;
  ObjectSet sets[kObjectSetCount];
  // The loaded definition files (CMotionScr), with their count.
  const ObjectPool* files;

  // Links the owner and its store, clears every record (face pictures -1)
  // and records the definition-file list. 1.
  int32_t Init(CGame* game);
  // The record of the two names gains a holder, or the first free record
  // takes them with one holder; -1 when all are in use.
  int32_t OpenObjectSet(const char* fileName, const char* kindName);
  // The record of the two names gains a holder; -1 when there is none.
  int32_t FindObjectSet(const char* fileName, const char* kindName);
  // Null outside 0..127.
  ObjectSet* GetObjectSet(int32_t kind);
  // 0 when the record has no holder, 1 while holders remain, 2 when the
  // last one went (the record is then emptied).
  int32_t ReleaseObjectSet(int32_t kind);
  // Empties every used record whatever its holders. 1.
  int32_t FreeAll();
};
