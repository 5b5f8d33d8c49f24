// A monster's death: the rewards once, the downed body that can still be
// hit, the timeline on the death timer that brings an ordinary monster
// back at its home point; the death of the first boss family that lets the
// current boss go; and the death attacks that count down until they fire
// or are broken.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "core/table/number.h"
#include "effect/scene_fade.h"
#include "effect/target_sight.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

// The death timer's marks: the rewards below 5, the return between 3850
// and 4050, the fade-in to 4070.
constexpr float kRewardedTimer = 5.0f;
constexpr float kReturnAt = 3850.0f;
constexpr float kFadeInFrom = 4050.0f;
constexpr float kFadeInTicks = 20.0f;
constexpr float kHeldTimer = 100.0f;
constexpr float kRemovedAt = 20.0f;
// A downed body lies at most 1200 ticks and blinks after 20.
constexpr float kDownedLongest = 1200.0f;
constexpr float kDownedBlinkAfter = 20.0f;
constexpr float kDownedGrey = 0.4f;
constexpr float kDownedPulse = 20.0f;

constexpr uint32_t kStateStaysDead = 0x200;
// While the game's state bit 0 is set (the world map is open) the fallen
// do not come back.
constexpr uint32_t kGameNoReturn = 0x1;
// State bits of the game under which a beaten boss is let go.
constexpr uint32_t kGameBossReleaseBits = 0x137;
constexpr uint32_t kAtariHittable = 0x1;
constexpr uint32_t kFlagDefeated = 528;
constexpr int32_t kDefeatSound = 170;
constexpr uint32_t kCollectable = 0x10000;
constexpr uint32_t kKindParty = 0x1;
constexpr int8_t kDisplayTicks = 90;

// minimum + rand() mod (maximum - minimum + 1); a range whose minimum
// exceeds its maximum has no valid draw and gives 0 without drawing.
int64_t DrawCount(int32_t minimum, int32_t maximum) {
  if (minimum > maximum) return 0;
  const int64_t span = static_cast<int64_t>(maximum) - minimum + 1;
  return minimum + crt::rand() % span;
}

}  // namespace

void CMonster::GiveDeathRewards() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  const auto work32 = [this](int32_t i) { return static_cast<int32_t>(statusWork[i]); };

  if (work32(kDownedEnableA) == 0 && work32(kDownedEnableB) == 0) {
    ClearCharAtariFlags(this, kAtariHittable);
  } else {
    motion.corpseHold = 1.0f;
  }
  // The hits the body takes are its drop rolls, from the common drop's
  // count range.
  const int64_t hits = DrawCount(drops[0].minimum, drops[0].maximum);
  downedHits = static_cast<int8_t>(std::clamp<int64_t>(hits, 0, INT8_MAX));

  for (const ItemDrop& drop : drops) {
    if (crt::rand() % 100 >= drop.chance) continue;
    const int64_t n = DrawCount(drop.minimum, drop.maximum);
    for (int64_t i = 0; i < n && scene != nullptr; ++i)
      scene->RequestSpawnObject(drop.kind, GetPos(), kCollectable, 1.0f);
  }

  const int64_t m = RoundToInt(GetParam(26));
  if (m > 0 && scene != nullptr) {
    const int64_t s = std::max<int64_t>(10, m / 10);
    const int64_t v = std::max<int64_t>(crt::rand() % (2 * s) + 95 * m / 100 - s, 2);
    int64_t amount = RoundToInt(scene->GetExpRate() * static_cast<float>(v));
    CCharMgr* striker = lastHpSource;
    if (striker != nullptr && striker->kind == kKindParty) {
      const MemberBlock* block = scene->MemberBlockOfChar(striker);
      const int32_t bonus = block != nullptr ? block->equipEffects[kEffectMoneyBonus] : 0;
      amount += amount * bonus / 100;
    }
    scene->SplitMoneyDrop(static_cast<int32_t>(std::clamp<int64_t>(amount, 0, INT32_MAX)), 1, GetPos(), 1.0f);
  }

  if (game == nullptr) return;
  game->soundTable.PlaySEOrVoiceAt(kDefeatSound, &GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
  if (scene == nullptr) return;
  scene->AwardExp(&status, 1, -1);
  ++game->flags.words[kFlagDefeated];
  scene->CheckAchievement19();
  scene->CheckKillTrigger(typeCode, lastHpSource);
}

int CMonster::ProcessDeath(int32_t think) {
  const int32_t done = CCharMgr::ProcessDeath(think);
  // The AI starts afresh on every dead tick.
  ClearWork();
  ClearAilments();

  const CGame* game = GetGame();
  const float ts = timeScale;
  const auto step = static_cast<float>(GetFrameStep());
  float& t = motion.deathTimer;
  const int32_t lying = cachedAnims[kAnimDead2];
  const bool liesStill = lying >= 0 && GetAnimation(-1) == lying;
  const bool staysDead = (motion.stateBits & kStateStaysDead) != 0;

  if (t > 0.0f && t < kRewardedTimer) {
    t = kRewardedTimer;
    GiveDeathRewards();
  }

  // Hit resolution ends the downed time when the body's last hit is used.
  float& downed = motion.corpseHold;
  if (downed != 0.0f) {
    bool over = liesStill && staysDead;
    if (!over && t < kFadeInFrom) {
      downed += step * ts;
      if (downed > kDownedLongest) {
        over = true;
      } else if (downed > kDownedBlinkAfter) {
        motion.deathFade = 1.0f;
        const Vec4& c = motion.colourPulse.current;
        SetColorFade(&motion.colourPulse, c.x, c.y, c.z, kDownedGrey, kDownedGrey, kDownedGrey, kDownedPulse,
                     kDownedPulse, kDownedPulse);
      }
    }
    if (over) EndDownedTime();
  }

  if (staysDead) {
    t = std::min(t, kHeldTimer);
  } else if (t > kReturnAt && t < kFadeInFrom) {
    StartReturn(false);
    motion.verticalSpeed = 0.0f;
  } else if (t > kFadeInFrom && t <= kFadeInFrom + kFadeInTicks) {
    motion.deathFade = (t - kFadeInFrom) / kFadeInTicks;
    SetPosV(&homePoint);
    motion.verticalSpeed = 0.0f;
  } else if (t > kFadeInFrom + kFadeInTicks) {
    t = -ts;
    status.hp = GetParam(1);
    ResetColorFade(&motion.colourPulse, 1);
    SetCharAtariFlags(this, kAtariHittable);
    SetPosV(&homePoint);
    hitRewardCount = 0;
    SetupAllParts();
    statusWork[kDownedStateWord] = 0;
  }

  const bool mayReturn = game == nullptr || (game->EventStateBits & kGameNoReturn) == 0;
  if (done != 0 && (motion.deathFade > 0.0f || mayReturn)) {
    if (t < 0.0f && std::fabs(ts + t) < 0.01f)
      t = 0.0f;
    else
      t += step * ts;
  }
  return staysDead && liesStill && motion.deathFade <= 0.0f && done == 1 ? 1 : 0;
}

void CMonster::EndDownedTime() {
  motion.corpseHold = 0.0f;
  motion.deathTimer = kRewardedTimer;
  motion.deathFade = 1.0f;
  ClearCharAtariFlags(this, kAtariHittable);
}

void CBossSAI::LetGoAsCurrentBoss() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (game != nullptr && game->currentBoss != nullptr && motion.deathTimer >= kRemovedAt &&
      (game->EventStateBits & kGameBossReleaseBits) != 0 && SceneFadeBusy(&game->sceneFade) == 0 &&
      SceneFadeCovering(&game->sceneFade) != 0)
    game->currentBoss = nullptr;
  if (game != nullptr && game->currentBoss == nullptr && scene != nullptr && scene->camera.specialMode != 0)
    scene->camera.ClearSpecialMode();
}

int CBossSAI::ProcessDeath(int32_t think) {
  LetGoAsCurrentBoss();
  if (motion.deathTimer <= 0.0f) {
    EnablePartAtari(-1, 0);
    ClearCharAtariFlags(this, kAtariHittable);
  }
  CCharMgr::ProcessDeath(think);
  return 0;
}

void CMonster::ShowDeathAttack(int32_t part, DeathAttackShow show, int32_t threshold, float damage, float timeLeft) {
  if (part == -1) {
    // The overhead gauge shows mark A (broken), mark B (fired) or the timed
    // gauge C (counting).
    GaugeState& g = gauge;
    switch (show) {
      case DeathAttackShow::kBroken:
        g.statusA = kDisplayTicks;
        g.statusB = g.statusC = 0;
        break;
      case DeathAttackShow::kFired:
        g.statusA = g.statusC = 0;
        g.statusB = kDisplayTicks;
        break;
      case DeathAttackShow::kCounting:
        g.timedMax = threshold;
        g.timedCurrent = TruncToInt(static_cast<float>(threshold) - damage);
        g.timedLeft = TruncToInt(timeLeft);
        g.statusC = kDisplayTicks;
        break;
    }
    return;
  }
  switch (show) {
    case DeathAttackShow::kBroken: StartPartTimer1(part); break;
    case DeathAttackShow::kFired: StartPartTimer3(part); break;
    case DeathAttackShow::kCounting:
      StartPartTimer2(part, static_cast<uint32_t>(threshold),
                      static_cast<uint32_t>(TruncToInt(static_cast<float>(threshold) - damage)),
                      static_cast<uint32_t>(TruncToInt(timeLeft)));
      break;
  }
}

int32_t CMonster::DeathAttack(const char* motionName) {
  const GameMain* scene = GetGameMain();
  const auto step = static_cast<float>(GetFrameStep());
  for (int32_t n = 0; n < kDeathAttacks; ++n) {
    DeathAttackRecord& r = work.deathAttacks[n];
    if (r.armed == 0) continue;
    const int32_t part = r.partIndex;
    if (r.timeLeft <= 0.0f) {
      ShowDeathAttack(part, DeathAttackShow::kFired, 0, 0.0f, 0.0f);
      r = DeathAttackRecord{};
      lastArmedDeathAttack = nullptr;
      // -1 holds the count; it stops at its top rather than wrap onto -1.
      if (work.deathAttackFires != -1 && work.deathAttackFires != INT8_MAX) ++work.deathAttackFires;
      char name[24];
      std::snprintf(name, sizeof name, "ANI_DEATHATK%d", n + 1);
      RequestAnimationByName(name, -1, 1);
      DeathAttackHook(n + 1);
      return 1;
    }
    // The monsters' freeze does not hold it; a time stop does.
    if (scene == nullptr || scene->freezeFlag == 0) r.timeLeft -= step * timeScale2;
    const float damage = part == -1 ? totalDamage : GetPartTotalDamage(part);
    const int32_t hits = part == -1 ? hitCount : GetPartHitCount(part);
    const bool broken = motion.stunTimers[0] > 0.0f ||
                        (damage > static_cast<float>(r.damageThreshold) && hits >= r.hitThreshold);
    if (broken) {
      ShowDeathAttack(part, DeathAttackShow::kBroken, 0, 0.0f, 0.0f);
      r = DeathAttackRecord{};
      lastArmedDeathAttack = nullptr;
      if (motionName != nullptr)
        ChangeAnimationByName(motionName, -1, 1);
      else
        AddStun(motion.stunResistance, 1);
    } else {
      ShowDeathAttack(part, DeathAttackShow::kCounting, r.damageThreshold, damage, r.timeLeft);
    }
    TargetSightSet("beathatk", part == -1 ? GetPos() : GetPartPos(part), 1.0f, 4, 0);
  }
  return 0;
}
