// Character definition files: one object per definition file a map's
// arrangement lists, kept in the motion-script pool ("CMotScrMgr", 128).
// So far the object's name, by which characters find their file, the store
// and text in whose context its names are evaluated, and the kind creation
// of the character definitions; reading the files comes with the map's
// arrangement.
#pragma once

#include <cstdint>

#include "shell/object_pool.h"

class ScriptBase;

// The state of a file held in binary form (no text in the store).
constexpr int32_t kMotionScrBinary = -99999;

class CMotionScr {
public:
  // The kind of the name in this file: its number in the game object's
  // object-set table, or -1 when the file has no such section.
  int32_t CreateObjectSet(const char* kindName);

  char name[16];  // the file's base name, lower case
  ScriptBase* store;  // the script store holding its text and definitions
  // kMotionScrBinary when the binary file is in the buffer; otherwise the
  // id of the file's text in the store.
  int32_t state;
};

// The loaded definition files, in load order.
extern ObjectPool MotionScrPool;
