#include "shell/puzzle.h"

#include "core/memory/mem_alloc.h"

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
  running = 0;
}

void PuzzleState::LinkDrawing(GraphicSystem* graphics, CTexMgr* textures) {
  kernel = graphics;
  tex = textures;
}
