// The global object: the one object of the run through which every subsystem
// reaches the graphics kernel, the texture manager, the scene callbacks and
// the game object. Taken from the arena by the entry function, filled by
// GlobalInit, run by GameRun until the last frame, gone with the arena.
#pragma once

#include <cstdint>

class CGame;

constexpr uint32_t kGlobalObjectBytes = 557632;

class CGLOBAL {
public:
  // Zeroes the object and fills it. Returns 1.
  int GlobalInit(void* instance);
  // Sets the base folder, runs the frames and shuts everything down, the
  // engine arena (and with it this object) last. Returns 0.
  int GameRun();

  CGame* game;  // the game object; null while there is none

private:
  // The members join as the global object's parts are built.
  uint8_t storage_[kGlobalObjectBytes - sizeof(CGame*)];
};
static_assert(sizeof(CGLOBAL) == kGlobalObjectBytes);

// Null before the entry function makes the object and after the arena goes.
CGLOBAL* GetGlobalObject();
void SetGlobalObject(CGLOBAL* global);
