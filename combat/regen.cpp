// A party character's slow regeneration: HP back while it stands idle out
// of combat (game flag 410 or the regeneration tool), growing with the idle
// time; the worn armour's regeneration every 90 ticks; and the idle clock.
#include <algorithm>

#include "actor/player.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"

namespace {

constexpr uint32_t kFlagIdleRegen = 410;
constexpr int16_t kRegenTool = 742;
constexpr float kCalmStart = 90.0f;
constexpr int32_t kCalmSteps = 150;
constexpr int32_t kMaxCalmSteps = 50;
constexpr float kArmourPeriod = 90.0f;
constexpr uint32_t kStateEventHold = 0x1;
constexpr uint32_t kStateCalmBreak = 0x401;
constexpr int32_t kHealMarker = 8;
constexpr float kMarkerScale = 1.143f;

// Two inclusive index ranges are tested, so a running ailment outside both does not reset the idle
// clock.
bool TimersQuiet(const AilmentState& a) {
  for (int32_t i = kAilmentParalyze; i <= kAilmentCurse; ++i)
    if (a.timers[i] > 0.0f) return false;
  for (int32_t i = kAilmentHalt; i <= kAilmentFear; ++i)
    if (a.timers[i] > 0.0f) return false;
  return true;
}

}  // namespace

// Healing uses the idle time gathered by earlier calls; the clock itself is advanced or reset
// last. While the scene or an event holds, neither kind of healing runs.
void CCharMgr::UpdateRegen() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  CPlayer* player = AsPlayer(this);
  if (scene == nullptr || player == nullptr) return;
  const auto step = static_cast<float>(GetFrameStep());
  float& calm = player->calmTime;
  // The first 90 ticks give no growth, then each full 150 add one step: an idle time of 390 leaves
  // 300, so k is 2. Growth stops at 50 steps.
  const int32_t extra = calm > kCalmStart ? TruncToInt(calm) - static_cast<int32_t>(kCalmStart) : 0;
  const auto k = static_cast<float>(std::min(extra / kCalmSteps, kMaxCalmSteps));
  // Stays true when the idle branch below is not entered, so a scene hold alone does not reset the
  // clock.
  bool regen = true;

  if (scene->holdBits == 0 && (game->EventStateBits & kStateEventHold) == 0) {
    // The character's combat variable: the weapon drawn.
    ScriptValue drawn{};
    GetInfo(&drawn, 1);
    if (GetArgInt(drawn) == 0 && GetAnimation(-1) == cachedAnims[kAnimWait]) {
      bool applied = false;
      if (scene->GetFlag(kFlagIdleRegen) != 0) {
        // At k = 2 this heals 0.3 per tick, at the cap of 50 it heals 5.1. The tool below adds its
        // own share on top when both sources are active.
        AddHP(step * (0.1f + 0.1f * k), 1, nullptr);
        applied = true;
      }
      if (scene->ActiveFieldItem == kRegenTool) {
        const float b = scene->ActiveItemFlag != 0 ? 0.8f : 0.1f;
        AddHP(step * (0.1f * k + b), 1, nullptr);
        applied = true;
      }
      if (!applied) regen = false;
      // Regeneration that brings HP to within half a point of the maximum also ends poison.
      if (applied && GetParam(2) >= GetParam(1) - 0.5f) motion.ailments.timers[kAilmentPoison] = 0.0f;
    }

    // This stands outside the idle test, so the armour also heals in motion or with the weapon
    // drawn.
    player->armourClock += step;
    if (player->armourClock >= kArmourPeriod) {
      // Subtracting rather than zeroing keeps the remainder: a clock of 91 goes on from 1.
      player->armourClock -= kArmourPeriod;
      const int32_t member = scene->GetMemberIdOfChar(this);
      const int32_t armour = member >= 0 && member < kPartyMemberCount ? scene->members[member].equipIds[1] : -1;
      const int32_t amount = armour >= 0 ? scene->GetHpBonus(armour) : 0;
      if (amount > 0) {
        // The marker shows the change in whole HP, measured around the call, and not the armour's
        // nominal amount; no change shows nothing.
        const int32_t before = TruncToInt(status.hp);
        AddHP(static_cast<float>(amount), 1, nullptr);
        const int32_t gain = TruncToInt(status.hp) - before;
        if (gain != 0)
          scene->AddTimedMarker(kHealMarker, gain, 0.0f, 0.0f, 0.5f, kMarkerScale, GetPos(), this, motion.shadowSize,
                                1.0f, 1.0f, 1.0f);
      }
    }
  }

  const int32_t wait = cachedAnims[kAnimWait];
  // Both animation layers must play the wait animation, and a negative index for it never counts
  // as waiting.
  const bool waiting = wait >= 0 && GetAnimation(0) == wait && GetAnimation(1) == wait;
  // One failed condition zeroes the clock instead of pausing it, so healing starts again from its
  // lowest rate.
  if (regen && (game->EventStateBits & kStateEventHold) == 0 && TimersQuiet(motion.ailments) && waiting &&
      game->currentBoss == nullptr && (game->EventStateBits & kStateCalmBreak) == 0)
    calm += step;
  else
    calm = 0.0f;
}
