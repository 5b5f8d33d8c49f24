#include "effect/debris2d.h"

#include "shell/game_main.h"
#include "shell/spawn_object.h"

namespace {
constexpr uint32_t kKindUnset = 0x20000;
}  // namespace

CDebris2D::CDebris2D() {
  kind = kKindUnset;
  const GameMain* scene = GetGameMain();
  arrangeId = (scene != nullptr ? ReadLiveDebrisCount(scene) : 0) + kDebrisArrangeIdBase;
}

CDebris2D::~CDebris2D() {
  if (GameMain* scene = GetGameMain(); scene != nullptr) LowerLiveDebrisCount(scene);
}

int CDebris2D::SetupDrop(int32_t item, const Vec4* at, uint32_t kindWord, float factor) {
  itemId = static_cast<uint32_t>(item);
  kind = kindWord;
  speedFactor = factor;
  if (at != nullptr) SetPosV(at);
  return 1;
}
