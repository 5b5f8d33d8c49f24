// The object passes of the game scene's update and draw. The ordering sweeps
// and the dealing place an attached object only once its parent is placed;
// a sweep that places nothing ends them (a parent outside the array or a
// loop of parents would otherwise keep them going), and what is left
// follows in array order.
#include "game/scene/update_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/object_post_update.h"
#include "core/sys/time.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/mesh_hooks.h"
#include "game/scene/profile_mark.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "shell/global.h"

namespace {

constexpr int32_t kMaxObjects = 512;
constexpr float kParkedX = -50000.0f;
constexpr uint32_t kLoosePieceBits = 0xF0000;
constexpr uint32_t kCountingKinds = 0x78;
constexpr uint8_t kFirstUpdateBit = 0x2;
constexpr uint8_t kSecondUpdateBit = 0x4;
constexpr uint32_t kModelStateFlag1 = 0x1;
constexpr int8_t kSkipped = -1;
constexpr float kOffRegion = -100.0f;

// What the passes read of an object, gathered once per pass.
struct PassObject {
  CArrangeBase* object;
  CCharMgr* character;  // null for objects that are not characters
  CArrangeBase* parent;
  ModelNode* model;
  uint32_t index;
  bool enabled;
  bool parked;
  bool subPart;
};

PassObject objects[kMaxObjects];
PassObject* ordered[kMaxObjects];
PassObject* lists[kUpdateLists][kMaxObjects];
int32_t listCounts[kUpdateLists];

bool IsParked(CArrangeBase* object) { return object->GetPos()->x < kParkedX; }

int32_t Gather() {
  const int32_t count = static_cast<int32_t>(std::min<uint32_t>(GetArrangeObjectCount(), kMaxObjects));
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    CArrangeBase* o = GetArrangeObject(static_cast<uint32_t>(i));
    if (o == nullptr) continue;
    PassObject& p = objects[n++];
    p.object = o;
    p.character = AsCharMgr(o);
    p.parent = p.character != nullptr ? p.character->motion.parent : nullptr;
    p.model = p.character != nullptr ? p.character->motion.model : nullptr;
    p.index = static_cast<uint32_t>(i);
    p.enabled = o->IsActive();
    p.parked = IsParked(o);
    p.subPart = p.character != nullptr && p.character->IsSubPart() != 0;
  }
  return n;
}

// An object runs unless it is parked with a model; sub-hit parts always run.
bool RunsDespiteParking(const PassObject& p) { return p.subPart || p.model == nullptr || !p.parked; }

// Walks the sweeps: `place` answers whether the object could be placed now
// (false: it waits for its parent). When a sweep places nothing, the objects
// still waiting are placed in array order with `force`.
template <typename Place, typename Force>
void Sweep(int32_t n, bool (*waiting)(const PassObject&), Place place, Force force) {
  for (;;) {
    bool left = false;
    bool placed = false;
    for (int32_t i = 0; i < n; ++i) {
      PassObject& p = objects[i];
      if (!waiting(p)) continue;
      if (place(p)) {
        placed = true;
      } else {
        left = true;
      }
    }
    if (!left) return;
    if (!placed) {
      for (int32_t i = 0; i < n; ++i)
        if (waiting(objects[i])) force(objects[i]);
      return;
    }
  }
}

// Runs cycles over the list until no object waits for its parent, at most
// kUpdateCycleLimit. A cycle that runs nothing while objects wait (their
// parents lie outside the list or wait on each other) runs those left in
// list order and ends.
template <typename Done, typename Waits, typename Run>
void Cycles(PassObject** list, int32_t count, Done done, Waits waits, Run run) {
  for (int32_t cycle = 0; cycle < kUpdateCycleLimit; ++cycle) {
    bool waited = false;
    bool ran = false;
    for (int32_t i = 0; i < count; ++i) {
      PassObject& p = *list[i];
      if (done(p)) continue;
      if (waits(p)) {
        waited = true;
        continue;
      }
      run(p);
      ran = true;
    }
    if (!waited) return;
    if (!ran) {
      for (int32_t i = 0; i < count; ++i)
        if (!done(*list[i])) run(*list[i]);
      return;
    }
  }
}

void UpdateOne(PassObject& p, int32_t lastTick) {
  CArrangeBase* o = p.object;
  if (!p.enabled) {
    if ((o->kind & kLoosePieceBits) != 0) {
      UpdateItemDrops(o);
    }
    o->Update(0, lastTick, 0);
    return;
  }
  const bool parentRuns = p.parent == nullptr || !IsParked(p.parent) || !p.parked;
  if (parentRuns && RunsDespiteParking(p)) {
    int32_t counting = 0;
    if ((o->kind & kCountingKinds) != 0) {
      counting = 1;
      if ((o->firstUpdates & kFirstUpdateBit) == 0) {
        o->firstUpdates |= kFirstUpdateBit;
      } else {
        o->firstUpdates |= kSecondUpdateBit;
      }
    }
    o->Update(0, lastTick, counting);
  } else if (p.model != nullptr && (p.model->m_state & kModelStateFlag1) != 0) {
    ClearModelStateFlags(p.model, kModelStateFlag1);
  }
}

void SkipInPassB(PassObject& p) {
  p.object->updateDepth = kSkipped;
  p.object->orderByte = 0;
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr) return;
  const int32_t region = p.object->arrangeId + kTouchRegionIdBase;
  global->gesture.SetTouchRegionRect(region, kOffRegion, kOffRegion, kOffRegion, kOffRegion);
  global->gesture.EnableTouchRegion(region, 0, 0);
}

void PlaceInList(PassObject& p, int32_t* dealing) {
  int32_t& at = listCounts[*dealing];
  if (at < kMaxObjects) lists[*dealing][at++] = &p;
  p.object->updateDepth = static_cast<int8_t>(*dealing + 1);
  *dealing = (*dealing + 1) % kUpdateLists;
}

}  // namespace

void PreUpdatePass() {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    if (CArrangeBase* object = GetArrangeObject(i); object != nullptr) object->ClearFrameFlags();
  }
}

int32_t UpdatePassA(int32_t lastTick, int32_t /*flag*/) {
  const int32_t n = Gather();
  int32_t count = 0;
  auto append = [&count](PassObject& p) {
    p.object->orderByte = 1;
    p.object->frameFlag = 0;
    ordered[count++] = &p;
  };
  Sweep(
      n, [](const PassObject& p) { return p.object->orderByte == 0; },
      [&append](PassObject& p) {
        if (p.enabled && p.parent != nullptr && p.parent->orderByte == 0) return false;
        append(p);
        return true;
      },
      append);

  Cycles(
      ordered, count, [](const PassObject& p) { return p.object->frameFlag != 0; },
      [](const PassObject& p) { return p.enabled && p.parent != nullptr && p.parent->frameFlag == 0; },
      [lastTick](PassObject& p) {
        UpdateOne(p, lastTick);
        p.object->frameFlag = 1;
      });
  return 1;
}

int32_t UpdatePassB() {
  const int32_t n = Gather();
  for (int32_t& c : listCounts) c = 0;
  const uint32_t tick = static_cast<uint32_t>(static_cast<int64_t>(GetGame() != nullptr ? GetGame()->GameTickClock() : 0.0f));
  int32_t dealing = 0;
  // An enabled object runs under the parking rule; an attached one joins its
  // parent's list, unless the parent was skipped or both are parked.
  auto placeOrSkip = [&dealing](PassObject& p) {
    if (p.parent != nullptr) {
      const int8_t mark = p.parent->updateDepth;
      if (mark == kSkipped) {
        SkipInPassB(p);
        return;
      }
      if (mark > 0 && mark <= kUpdateLists) dealing = mark - 1;
      if (p.parked && IsParked(p.parent)) {
        SkipInPassB(p);
        return;
      }
    }
    if (RunsDespiteParking(p)) {
      PlaceInList(p, &dealing);
    } else {
      SkipInPassB(p);
    }
  };
  Sweep(
      n, [](const PassObject& p) { return p.object->updateDepth == 0; },
      [&](PassObject& p) {
        if (!p.enabled) {
          PlaceInList(p, &dealing);
          return true;
        }
        if (p.parent != nullptr && p.parent->updateDepth == 0) return false;
        placeOrSkip(p);
        return true;
      },
      // Left over with its parent never dealt: dealt as if it had none.
      [&](PassObject& p) {
        if (RunsDespiteParking(p)) {
          PlaceInList(p, &dealing);
        } else {
          SkipInPassB(p);
        }
      });

  for (int32_t l = 0; l < kUpdateLists; ++l) {
    const int32_t count = listCounts[l];
    PassObject** list = lists[l];
    Cycles(
        list, count, [](const PassObject& p) { return p.object->updated != 0; },
        [](const PassObject& p) {
          const int8_t mark = p.parent != nullptr ? p.parent->updateDepth : 0;
          return p.enabled && mark > 0 && mark <= kUpdateLists && p.parent->updated == 0;
        },
        [tick](PassObject& p) {
          CArrangeBase* o = p.object;
          o->UpdatePose(((tick ^ p.index) % 4) == 0 ? 1 : 0);
          if (p.enabled && p.character != nullptr) p.character->UpdateHeadLook();
          // The object's touch region follows its box on screen, so that a
          // tap or click finds it where it is drawn.
          UpdateTouchRegion(o);
          ObjectPostUpdate(o);
          o->updated = 1;
          o->orderByte = 0;
        });
  }
  return 1;
}

int32_t ApplyPendingPushes() {
  const int32_t n = Gather();
  for (int32_t& c : listCounts) c = 0;
  for (int32_t i = 0; i < n; ++i) lists[i % kUpdateLists][listCounts[i % kUpdateLists]++] = &objects[i];
  for (int32_t l = 0; l < kUpdateLists; ++l) {
    PassObject** list = lists[l];
    for (int32_t i = 0; i < listCounts[l]; ++i) {
      PassObject& p = *list[i];
      CArrangeBase* o = p.object;
      if (o->kind == 0) continue;
      o->SpinLock();
      if (p.character != nullptr) p.character->motion.extraVelocity.AddAssign(o->pendingPush);
      o->pendingPush = Vec4{};
      o->SpinUnlock();
    }
  }
  return 1;
}

namespace {

// An object's draw, its models culled as a character's.
void DrawCulled(CGame* game, CArrangeBase* o, GraphicSystem* kernel, CTexMgr* texMgr) {
  const CCharMgr* c = AsCharMgr(o);
  SetMeshCullObject(game, 1, c != nullptr && NeverLeavesView(*c) ? 1u : 0u);
  o->Draw(kernel, texMgr, 0);
}

}  // namespace

int32_t DrawCharactersPass() {
  ProfileMark("DRAW_CHR");
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene != nullptr) scene->drawingObjects = 1;
  GraphicSystem* kernel = game != nullptr ? game->kernel : nullptr;
  CTexMgr* texMgr = game != nullptr ? game->texMgr : nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o == nullptr) continue;
    const bool draws = (o->IsActive() && !IsParked(o)) || (o->kind & kLoosePieceBits) != 0;
    if (draws) DrawCulled(game, o, kernel, texMgr);
  }
  ClearMeshCullObject(game);
  if (kernel != nullptr) kernel->SetRenderState(0, 0, 0);
  if (scene != nullptr) scene->drawingObjects = 0;
  return 1;
}

void DrawObjects() {
  CGame* game = GetGame();
  GraphicSystem* kernel = game != nullptr ? game->kernel : nullptr;
  CTexMgr* texMgr = game != nullptr ? game->texMgr : nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o != nullptr && o->IsActive()) DrawCulled(game, o, kernel, texMgr);
  }
  ClearMeshCullObject(game);
}

void ClearDebris() {
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr) return;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o != nullptr && (o->kind & kLoosePieceBits) != 0)
      global->AtodePush(kMsgDeleteObject, reinterpret_cast<uintptr_t>(o), kAtodeDrainCues);
  }
}
