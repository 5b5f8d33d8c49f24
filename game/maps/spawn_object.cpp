#include "game/maps/spawn_object.h"

#include "actor/actor_pools.h"
#include "actor/arrange_base.h"
#include "effect/debris2d.h"
#include "game/maps/engine_message.h"
#include "game/scene/game_main.h"
#include "shell/atode_room.h"
#include "shell/global.h"

namespace {

constexpr float kSpawnLift = 0.1f;

bool ObjectArrayFull() { return GetArrangeObjectCount() >= kObjectArrayCapacity; }

}  // namespace

void RaiseLiveDebrisCount(GameMain* scene) { __atomic_add_fetch(&scene->LiveDebrisCount, 1, __ATOMIC_ACQ_REL); }

void LowerLiveDebrisCount(GameMain* scene) {
  // A plain decrement, then a repair: the count may be lowered from more
  // places than raised it (a piece made without a request).
  if (__atomic_sub_fetch(&scene->LiveDebrisCount, 1, __ATOMIC_ACQ_REL) < 0) {
    int32_t now = __atomic_load_n(&scene->LiveDebrisCount, __ATOMIC_ACQUIRE);
    while (now < 0 && !__atomic_compare_exchange_n(&scene->LiveDebrisCount, &now, 0, false, __ATOMIC_ACQ_REL,
                                                   __ATOMIC_ACQUIRE)) {
    }
  }
}

int32_t ReadLiveDebrisCount(const GameMain* scene) {
  return __atomic_load_n(&scene->LiveDebrisCount, __ATOMIC_ACQUIRE);
}

int32_t GameMain::RequestSpawnObject(int32_t itemId, const Vec4* position, uint32_t kindWord, float speedFactor) {
  if (ObjectArrayFull() || ReadLiveDebrisCount(this) >= kLiveDebrisMax) return 0;
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr || position == nullptr) return 0;
  // A frame whose queue is full would drop the message and the piece it
  // counts would never come to count itself down.
  if (!AtodeRoomNow(*global)) return 0;
  RaiseLiveDebrisCount(this);
  auto* block = static_cast<DropBlock*>(global->AtodeTempAlloc(sizeof(DropBlock), 0));
  if (block == nullptr) {
    // No scratch memory left this frame: the piece will never come to
    // count itself down.
    LowerLiveDebrisCount(this);
    return 0;
  }
  block->itemId = itemId;
  block->position = *position;
  block->position.z += kSpawnLift;
  block->kindWord = kindWord;
  block->speedFactor = speedFactor;
  global->AtodePush(kMsgDropPiece, reinterpret_cast<uintptr_t>(block), kAtodeNow);
  return 1;
}

void CreateDropPiece(GameMain* scene, const DropBlock* block) {
  if (block == nullptr) return;
  CDebris2D* piece = ObjectArrayFull() ? nullptr : new CDebris2D();
  if (piece == nullptr) {
    // The request counted a piece that will never be.
    LowerLiveDebrisCount(scene);
    return;
  }
  piece->SetupDrop(block->itemId, &block->position, block->kindWord, block->speedFactor);
}
