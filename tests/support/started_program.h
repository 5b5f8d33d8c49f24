// The program as GlobalInit leaves it, without the run function, for tests
// and benchmarks that drive frames themselves: the engine core, the input
// manager, a small window (which keeps the headless screen targets small),
// the frame rate from the settings, and the global object in the arena.
#pragma once

#include <new>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/system_data.h"

// The input manager and the global object on an engine core and file layer
// that run already; null when the global object cannot start. The window
// size is the render size (16:9 sizes fill the window).
inline CGLOBAL* StartGlobalObject(int32_t window_width, int32_t window_height) {
  CreateInput();
  GetSystemData().SetInt32(kSysWindowWidth, window_width);
  GetSystemData().SetInt32(kSysWindowHeight, window_height);
  ApplyWindowSize();
  DecodeFrameRate();
  void* block = MemAlloc(GlobalObjectBlockBytes(), "CGLOBAL");
  if (block == nullptr) return nullptr;
  CGLOBAL* global = new (block) CGLOBAL;
  SetGlobalObject(global);
  return global->GlobalInit(nullptr) == 1 ? global : nullptr;
}

// Null when the core or the global object cannot start.
inline CGLOBAL* StartProgram(int32_t window_width = 256, int32_t window_height = 144) {
  if (CoreSystemInit() != 1) return nullptr;
  FileSystemInit();
  return StartGlobalObject(window_width, window_height);
}

// Puts a game object of a class derived from CGame, with no members of its
// own, in the place of the global object's one, keeping its state: scene
// callbacks must be members of the object they are called on.
template <class Game>
Game* AdoptGame(CGLOBAL* global) {
  static_assert(sizeof(Game) == sizeof(CGame));
  const CGame base = *global->game;
  return new (global->game) Game(base);
}
