/*
 * Keeps the links of the puzzle object and the block of its table; loading only frees that block
 * and reports 0.
 */
#include "shell/puzzle.h"

#include "core/memory/mem_alloc.h"
#include "shell/game_main.h"

int32_t PuzzleTable::LoadPuzzleTable(const char*) {
  Release();
  return 0;
}

void PuzzleTable::Release() {
  if (data != nullptr) MemFree(data);
  data = nullptr;
}

void PuzzleState::InitPuzzle(CGame* owner) {
  game = owner;
  scene = nullptr;
  running = 0;
}

void PuzzleState::LinkDrawing(GraphicSystem* graphics, CTexMgr* textures) {
  kernel = graphics;
  tex = textures;
}

void PuzzleState::ClosePuzzle() {
  running = 0;
  if (scene != nullptr) {
    // The scene's links are cleared first, while the pointer to it is still held.
    scene->window = nullptr;
    scene->windowKind = 0;
  }
  scene = nullptr;
}
