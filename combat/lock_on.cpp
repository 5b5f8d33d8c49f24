// The lock-on target of the controlled character and the selected target.
#include "combat/lock_on.h"

#include <algorithm>
#include <cmath>

#include "actor/actor_pools.h"
#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/player_ai.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/sprite_math.h"
#include "shell/display.h"

namespace {

constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kStateUntouchable = 0x2000;
constexpr float kHeightScale = 0.25f;
constexpr float kFacingRange = 196.0f;     // squared: 14 units
constexpr float kBossFacingRange = 9999.0f;
// This margin compares squared distances, so the same gap weighs more the farther out both
// monsters stand. Apart from height, 2 against 2.5 units gives 4 against 6.25 and keeps the
// target, while 12 against 12.5 gives 144 against 156.25 and switches it.
constexpr float kKeepMargin = 4.0f;
constexpr float kOnScreenDistSq = 196.0f;  // horizontal, squared
constexpr float kNearestRange = 10.0f;
constexpr float kBossNearestRange = 999.0f;
constexpr float kViewScale = 0.78f;
constexpr float kBossViewScale = 0.5f;
constexpr float kCycleRange = 24.0f;
constexpr int32_t kCycleSound = 9;

struct ScreenBox {
  float x0, y0, x1, y1;
  bool Holds(const float* p) const { return p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1; }
};
// The keep box encloses both pick boxes. A target taken near the middle of the screen can
// therefore drift well outward before KeepsTarget lets it go, which stops it from flickering at
// the edge.
constexpr ScreenBox kKeepBox{-10.0f, -10.0f, 490.0f, 256.0f};
constexpr ScreenBox kPickBox{96.0f, 48.0f, 384.0f, 168.0f};
constexpr ScreenBox kBossPickBox{48.0f, 24.0f, 440.0f, 192.0f};

// The bound is 1 and not 0, so a remainder such as 0.4 already counts as dead.
bool Alive(CCharMgr* c) { return c->GetParam(2) >= 1.0f; }

int32_t WholeTicks(const CGame& game) { return static_cast<int32_t>(game.GameTickClock()); }

// Where the target shows on the virtual screen when the camera looks at
// the middle of the pair from its distance divided by the scale.
bool OnScreen(const GameMain& scene, const CCharMgr& c, const CCharMgr& target, float scale, const ScreenBox& box) {
  const Vec4& a = c.motion.position;
  const Vec4& b = target.motion.position;
  // Looking at the midpoint makes the result depend on where the pair stands and not on where the
  // camera happens to look at the moment.
  const Vec4 mid = Vec4::Vec4XYZ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
  Mat44 view;
  scene.camera.BuildViewMatrix(&view, &mid, scale);
  const float rect[4] = {0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())};
  float out[4];
  ProjectToScreen(out, &b.x, rect, &scene.camera.blocks[0], &view, nullptr, 0);
  return box.Holds(out);
}

// The contact entries, walked under the reader side of the contact lock:
// the first one that is not a targetable lock-on entry, or any at all of a
// character without presence, drops the target.
bool EntriesTargetable(const CCharMgr& target) {
  // Without contact entries there is nothing to refuse the target, so this answer comes before the
  // lock is taken and before the presence test.
  if (target.atariCount <= 0) return true;
  ContactLockGuard guard(false);
  if (!(target.motion.activityLevel > 0.0f)) return false;
  for (int32_t i = 0; i < target.atariCount; ++i)
    if ((target.atariList[i]->flags & 0x1201u) != 0x201u) return false;
  return true;
}

// The tests on the target itself come first and hold in a boss fight too; only the distance and
// screen tests are waived there.
bool KeepsTarget(const GameMain& scene, CCharMgr& c, CCharMgr& target, bool boss) {
  if ((target.kind & kKindMonster) == 0 || (target.motion.stateBits & kStateUntouchable) != 0) return false;
  if (!Alive(&target) || !EntriesTargetable(target)) return false;
  if (boss) return true;
  const float dx = target.motion.position.x - c.motion.position.x;
  const float dy = target.motion.position.y - c.motion.position.y;
  // Height is left out here. Offsets of 10 and 9 give 181 and keep the target even off screen,
  // while 10 and 10 give 200 and leave the decision to the screen test.
  if (dx * dx + dy * dy <= kOnScreenDistSq) return true;
  return OnScreen(scene, c, target, kViewScale, kKeepBox);
}

}  // namespace

// Three stages work on the same target in a fixed order: a monster in front may replace it, the
// keep test may drop it, and the nearest one may fill the gap. A target dropped here can so be
// replaced within the same call.
void LockOnStep(CCharMgr* c) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (c == nullptr || game == nullptr || scene == nullptr) return;
  const bool boss = game->currentBoss != nullptr;
  const int32_t tick = WholeTicks(*game);
  // This is a reference to the character's own field, so each assignment below takes effect at
  // once and the later stages see it.
  CCharMgr*& target = c->motion.target;

  if (tick % 5 == 0) {
    // With a target held, this value serves twice: as the search range and as the distance the
    // found monster is compared with below.
    const float range = target != nullptr ? target->motion.position.DistSq3ScaledZ(c->motion.position, kHeightScale)
                                          : boss ? kBossFacingRange : kFacingRange;
    CCharMgr* found = AsCharMgr(scene->FindFacingTarget(c, range, 0.7f, 2.0f, kKindMonster, 0, 1));
    if (found != nullptr && (found->kind & kKindMonster) != 0) {
      if (target == nullptr) {
        target = found;
      } else {
        const float d = found->motion.position.DistSq3ScaledZ(c->motion.position, kHeightScale);
        if (std::fabs(range - d) > kKeepMargin) target = found;
      }
    }
  }

  const CPlayer* self = AsPlayer(c);
  // During a chant or skill the keep test is skipped, so the target stays set until the action is
  // over, even if it dies meanwhile.
  const bool chanting = self != nullptr && (self->aiState == AI_CHANT || self->aiState == AI_SKILL);
  if (target != nullptr && !chanting && !KeepsTarget(*scene, *c, *target, boss)) target = nullptr;

  if (target == nullptr && tick % 3 == 0) {
    target = AsCharMgr(scene->FindNearestGaugeEnemy(c, boss ? kBossNearestRange : kNearestRange, kKindMonster));
    // The nearest monster is stored first and cleared again when it shows outside the pick box;
    // the next attempt waits for another tick divisible by 3.
    if (target != nullptr &&
        !OnScreen(*scene, *c, *target, boss ? kBossViewScale : kViewScale, boss ? kBossPickBox : kPickBox))
      target = nullptr;
  }
}

bool IsLockOnCandidate(const CCharMgr* c) {
  return c != nullptr && (c->kind & kKindMonster) != 0 && c->status.hp >= 1.0f && c->motion.activityLevel > 0.0f &&
         c->untargetable == 0 && c->motion.parent == nullptr;
}

// The comparison must stay strict, as std::sort requires; with <= two equal distances would each
// come before the other.
bool CompareTargetDistance(const TargetListEntry& a, const TargetListEntry& b) { return a.distance < b.distance; }

void CycleSelectedTarget(int32_t direction) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr || game->ControlledCharacter == nullptr) return;
  const Vec4& from = game->ControlledCharacter->motion.position;
  // One entry at most for each object of the array.
  TargetListEntry list[kObjectArrayCapacity];
  int32_t count = 0;
  const uint32_t objects = std::min(GetArrangeObjectCount(), kObjectArrayCapacity);
  for (uint32_t i = 0; i < objects; ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c->kind & kKindMonster) == 0 || !IsLockOnCandidate(c)) continue;
    const Vec4 d = c->motion.position.Sub(from);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The current boss joins at whatever distance. Others must be nearer than 24 units, measured
    // with full height, unlike the scaled distances of LockOnStep.
    if (c == game->currentBoss || distance < kCycleRange) list[count++] = {c, distance};
  }
  if (count == 0) return;
  std::sort(list, list + count, CompareTargetDistance);
  // Index 0, the nearest, also serves when nothing is selected yet or the selected monster has
  // dropped out of the list.
  int32_t chosen = 0;
  if (scene->selectedTarget != nullptr && direction != 0) {
    for (int32_t i = 0; i < count; ++i) {
      if (list[i].character != scene->selectedTarget) continue;
      // With three candidates and the first one selected, -1 goes to index 2; with the last one
      // selected, 1 goes to index 0.
      if (direction == -1)
        chosen = i == 0 ? count - 1 : i - 1;
      else if (direction == 1)
        chosen = i == count - 1 ? 0 : i + 1;
      else
        chosen = i;
      break;
    }
  }
  scene->selectedTarget = list[chosen].character;
  // The sound plays even when a lone candidate is chosen again.
  game->soundTable.PlaySEOrVoice(kCycleSound, 100, 0, 0, 0, 1);
}
