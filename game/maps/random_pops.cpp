/*
 * Cycles a map's random monsters between a far-off parking spot and the ground near the leader. On
 * a frame without a hold, StepRandomPops parks monsters and notes deaths, then runs the timers
 * down, and on every 30th tick may place one candidate per group. The slot's respawn timer links
 * these passes: a death sets it, the countdown brings it to 0, a placement makes it -1.
 */
#include "game/maps/random_pops.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr float kParkedX = -20000.0f;
constexpr float kParkX = -999999.0f;
constexpr int32_t kIdleFrames = 150;
constexpr float kDeathCounted = 20.0f;
constexpr int32_t kSpawnPeriod = 30;
constexpr uint32_t kHoldBits = 0x401;  // an event or a framed scene

bool InPlay(const CCharMgr& c) {
  return c.motion.position.x >= kParkedX && c.present != 0 && c.status.hp >= 1.0f && c.motion.corpseHold == 0.0f;
}

// Not the opposite of InPlay: an unparked body with hp 0, present 1 and deathFade 0.5 is neither,
// so it still fills a place in liveCount until it has faded.
bool IsFree(const CCharMgr& c) {
  return c.motion.position.x < kParkedX || (c.motion.corpseHold == 0.0f && c.present == 0) ||
         (c.status.hp < 1.0f && !(c.motion.deathFade > 0.0f));
}

}  // namespace

void PopManager::AllocRandomPops(int32_t n) {
  // A reload of the same map, or a second pop record, makes its groups
  // anew: the ones held go first, or their blocks would be lost.
  FreeRandomPops();
  if (n <= 0) return;
  groups = static_cast<PopGroup*>(MemAlloc(static_cast<uint32_t>(n) * sizeof(PopGroup), "SRandPop", kMemFront));
  if (groups == nullptr) return;
  std::memset(static_cast<void*>(groups), 0, static_cast<size_t>(n) * sizeof(PopGroup));
  groupCount = n;
}

void PopManager::FreeRandomPops() {
  for (int32_t g = 0; g < groupCount; ++g) {
    MemFree(groups[g].characters);
    MemFree(groups[g].idleCounts);
    MemFree(groups[g].respawnTimers);
  }
  MemFree(groups);
  groups = nullptr;
  groupCount = 0;
}

void PopManager::StepRandomPops() {
  CGame* game = owner != nullptr ? owner->game : nullptr;
  // A hold freezes the respawn timers, the cool-down and the tick count too, so no wait runs out
  // during an event.
  if (game == nullptr || (game->EventStateBits & kHoldBits) != 0) return;

  for (int32_t g = 0; g < groupCount; ++g) {
    PopGroup& group = groups[g];
    for (int32_t s = 0; s < group.size; ++s) {
      CCharMgr* c = group.characters[s];
      if (c == nullptr) continue;
      if (InPlay(*c)) {
        if (++group.idleCounts[s] > kIdleFrames) {
          c->SetPos(kParkX, 0.0f, 0.0f);
          c->objFlags.revivePos = Vec4{kParkX, 0.0f, 0.0f, 0.0f};
          c->present = 0;
          group.respawnTimers[s] = 0;
        }
      } else if (c->status.hp < 1.0f && c->present != 0 && c->motion.deathTimer < kDeathCounted &&
                 group.respawnTimers[s] == -1) {
        // The test for -1 lets each death count once. The countdown below runs in the same frame,
        // so a delay of 300 stands at 299 afterwards.
        group.respawnTimers[s] = group.respawnDelay;
        ++deathCount;
      }
    }
  }

  ++tickCounter;
  for (int32_t g = 0; g < groupCount; ++g) {
    for (int32_t s = 0; s < groups[g].size; ++s) {
      if (groups[g].respawnTimers[s] > 0) --groups[g].respawnTimers[s];
    }
  }
  if (coolDown > 0) {
    --coolDown;
    deathCount = 0;
  }

  if (game->popHold != 0 || game->GameStateWord != 0 || tickCounter % kSpawnPeriod != 0) return;
  const int32_t phase = DayPhaseOfHour(owner->GetDayHour());
  // With a limit of 0 this holds in every pass, so the phase spawns nothing.
  if (deathCount >= deathLimit[phase]) {
    coolDown = coolDownLength[phase];
    deathCount = 0;
    return;
  }
  if (coolDown != 0) return;
  // One roll serves all groups: a chance of 250 passes on 0 to 249, and a group with 400 then
  // passes too.
  const int32_t roll = crt::rand() % 1000;

  int32_t total = 0;
  for (int32_t g = 0; g < groupCount; ++g) {
    PopGroup& group = groups[g];
    group.liveCount = 0;
    group.candidate = nullptr;
    for (int32_t s = 0; s < group.size; ++s) {
      CCharMgr* c = group.characters[s];
      if (c == nullptr) continue;
      if (!IsFree(*c)) {
        ++group.liveCount;
        ++total;
      } else if (group.candidate == nullptr && group.respawnTimers[s] == 0) {
        group.candidate = c;
        group.candidateIndex = s;
      }
    }
  }
  // Tested once, before any placement: with 4 alive and a limit of 5, three groups may still add
  // one each.
  if (total >= aliveLimit[phase]) return;
  for (int32_t g = 0; g < groupCount; ++g) {
    PopGroup& group = groups[g];
    if (group.candidate == nullptr || group.periods[phase].chance <= roll ||
        group.liveCount >= group.periods[phase].maximum)
      continue;
    // A placed monster comes into play through its own update, which makes
    // it present within its activity hours.
    if (PlaceNearLeader(group.candidate, group.spawnArea, &owner->mapRecord, nullptr) != 0)
      group.respawnTimers[group.candidateIndex] = -1;
  }
}

void PopManager::SetPopPeriods(const int32_t words[12]) {
  for (int32_t p = 0; p < kDayPhases; ++p) {
    aliveLimit[p] = words[3 * p];
    deathLimit[p] = words[3 * p + 1];
    coolDownLength[p] = words[3 * p + 2];
  }
}
