// Character definition files: one object per definition file a map's
// arrangement lists, kept in the motion-script pool ("CMotScrMgr", 128).
// So far the object's name, by which characters find their file, and the
// kind creation of the character definitions; reading the files comes with
// the map's arrangement.
#pragma once

#include <cstdint>

#include "shell/object_pool.h"

class CMotionScr {
public:
  // The kind of the name in this file: its number in the game object's
  // object-set table, or -1 when the file has no such section.
  int32_t CreateObjectSet(const char* kindName);

  char name[16];  // the file's base name, lower case
};

// The loaded definition files, in load order.
extern ObjectPool MotionScrPool;
