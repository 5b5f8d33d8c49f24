// Pop groups: the pool of each group's monsters made at once when the map
// is read, parked far away and set up for the difficulty, and the map's
// phase limits. The pop update (game/maps/random_pops.cpp) places them.
#include <algorithm>
#include <cstring>

#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "actor/map_objects.h"
#include "actor/status_mgr.h"
#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/text_field.h"
#include "core/table/number.h"
#include "field/arrangement.h"
#include "game/maps/random_pops.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/touch_region.h"
#include "model/motion_clip.h"
#include "shell/global.h"

namespace {

constexpr float kParkX = -999999.0f;
constexpr int32_t kTouchRegionBase = 2000;

template <class T>
T* ZeroedArray(int32_t n, const char* tag) {
  auto* p = static_cast<T*>(MemAlloc(static_cast<uint32_t>(n) * sizeof(T), tag));
  if (p != nullptr) std::memset(static_cast<void*>(p), 0, static_cast<size_t>(n) * sizeof(T));
  return p;
}

// The monster's touch region, so that the player can tap it; it carries the
// monster.
void AddMonsterRegion(CCharMgr* c, int32_t id) {
  if (AddTouchRegion(id) < 0) return;
  TouchRegionDesc desc{};
  desc.id = id;
  desc.enabled = 1;
  desc.gestures = kGestureTap;
  desc.param = reinterpret_cast<uintptr_t>(c);
  if (CGLOBAL* global = GetGlobalObject()) global->gesture.SetTouchRegion(id, desc);
}

}  // namespace

uint32_t SetStateLetters(const char* letters) {
  static constexpr struct {
    char letter;
    uint32_t bit;
  } kLetters[] = {{'F', 0x1},    {'H', 0x2},    {'V', 0x4},     {'Z', 0x8},     {'G', 0x10},    {'S', 0x20},
                  {'N', 0x40},   {'R', 0x200},  {'A', 0x400},   {'P', 0x800},   {'C', 0x1000},  {'M', 0x4000},
                  {'T', 0x8000}, {'E', 0x10000}, {'W', 0x20000}, {'D', 0x40000000}};
  uint32_t bits = 0;
  if (letters == nullptr) return 0;
  for (const auto& l : kLetters) {
    if (std::strchr(letters, l.letter) != nullptr) bits |= l.bit;
  }
  return bits;
}

void PopManager::CreatePopGroup(const char* objectName, const char* stateLetters, const char* definition,
                                const int32_t words[10], int32_t respawnDelay, int32_t mode) {
  GameMain* scene = owner;
  if (scene == nullptr || words == nullptr) return;
  PopGroup* group = nullptr;
  for (int32_t g = 0; g < groupCount && group == nullptr; ++g) {
    if (groups[g].size == 0) group = &groups[g];
  }
  const int32_t size = std::max({words[2], words[4], words[6], words[8]});
  if (group == nullptr || size <= 0) return;

  group->characters = ZeroedArray<CCharMgr*>(size, "RPlplpchr");
  group->idleCounts = ZeroedArray<int32_t>(size, "RPlpclct");
  group->respawnTimers = ZeroedArray<int32_t>(size, "RPlprstm");
  if (group->characters == nullptr || group->idleCounts == nullptr || group->respawnTimers == nullptr) {
    MemFree(group->characters);
    MemFree(group->idleCounts);
    MemFree(group->respawnTimers);
    *group = PopGroup{};
    return;
  }
  group->size = size;
  group->spawnArea = words[0];
  group->word1 = words[1];
  group->respawnDelay = respawnDelay;
  for (int32_t p = 0; p < kDayPhases; ++p) group->periods[p] = {words[2 + 2 * p], words[3 + 2 * p]};

  static constexpr float kHpByDifficulty[4] = {0.8f, 1.0f, 1.05f, 1.1f};
  const int32_t difficulty = std::clamp(scene->GetDifficulty(), 1, 4);
  int32_t n = scene->spawnCounter;
  for (int32_t j = 0; j < size; ++j) {
    CCharMgr* c = nullptr;
    if (mode == 1) {
      // Made as the arrangement makes its objects: the kind's entry gives
      // the monster its speeds, sight and hours, and the kind data goes on
      // again once the model is bound.
      c = FindOrMakeArgObject(objectName);
      if (c != nullptr) {
        CopyText(c->typeName, objectName);
        c->BindModel(definition, 1);
        c->ApplyKindData();
      }
    } else {
      c = AsCharMgr(ReinitObjectById(n));
    }
    // A monster that cannot be made leaves its slot empty; the pop update
    // passes over it. The id of a missing object is still its own: the
    // next monster takes the next one.
    if (c == nullptr) {
      if (mode != 1) ++n;
      continue;
    }

    c->SetPos(kParkX, 0.0f, 0.0f);
    c->position = Vec4{};
    const float yaw = kTwoPi * RandFloat();
    c->motion.yaw = c->motion.drawYaw = yaw;
    c->motion.stateBits = SetStateLetters(stateLetters);
    c->SetScriptFunc("-");
    c->SetEventName("-");
    c->SetTalkEventName("-");
    c->ChangeAnimationByName("ANI_WAIT", -1, 1);

    CharStatus& s = c->status;
    s.maxHp = std::max(1.0f, s.maxHp * kHpByDifficulty[difficulty - 1]);
    s.hp = s.maxHp;
    if (s.sizeClass < 2) {
      const float scale = GetNightFactor(scene->GetDayHour()) + 0.75f + 0.5f * RandFloat();
      c->motion.modelScaleH = c->motion.modelScaleV = scale;
    }
    c->kind = 4;
    InitCharStatus(c, s.level);
    c->motion.tintColor = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    c->motion.tintOffset = Vec4{};
    c->FreeAtariList();
    c->BuildAtariList(0x11);
    if (c->motion.model != nullptr) {
      SetModelAtkMask(c->motion.model, 4, 0xFFFFFFFFu);
      SetModelDefMask(c->motion.model, 0xF, 0xFFFFFFFFu);
    }
    CopyText(c->name, objectName);
    CopyText(c->typeName, objectName);
    c->arrangeId = n;
    c->position = *c->GetPos();
    AddMonsterRegion(c, n + kTouchRegionBase);
    group->characters[j] = c;
    ++n;
  }
  scene->spawnCounter = n;
}
