#include "effect/debris2d.h"

#include "shell/game_main.h"

CDebris2D::CDebris2D() {
  const GameMain* scene = GetGameMain();
  countAtStart = scene != nullptr ? __atomic_load_n(&scene->dropPieceCount, __ATOMIC_RELAXED) : 0;
}

CDebris2D::~CDebris2D() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  int32_t count = __atomic_load_n(&scene->dropPieceCount, __ATOMIC_RELAXED);
  while (count > 0 && !__atomic_compare_exchange_n(&scene->dropPieceCount, &count, count - 1, false,
                                                    __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
  }
}

void CDebris2D::SetupDrop(int32_t kind, const Vec4* at, uint32_t itemWord, float itemValue) {
  dropKind = kind;
  word = itemWord;
  value = itemValue;
  if (at != nullptr) position = *at;
}
