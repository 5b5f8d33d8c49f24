// The status timers of a character: poison, paralysis and the other
// ailments, the boons and the hidden, stagger and fear states count down
// here and act on whole-tick frames.
#include "combat/ailments.h"

#include <algorithm>
#include <cmath>
#include "platform/crt.h"

#include "actor/player.h"
#include "combat/cached_anims.h"
#include "combat/gauge_gain.h"
#include "core/table/number.h"
#include "effect/efx_library.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
#include "ui/head_popup.h"

// Indexed by timer number, so the rows must stay in timer order. The last column spreads the
// starts: with 6 and a step of 1, an effect falls on ticks 4, 14 and 24, with 0 on ticks 10 and
// 20.
const AilmentEffect kAilmentEffectTable[kAilmentEffects] = {
    {100120, kAnchorHead, 0}, {100250, kAnchorBody, 6}, {100230, kAnchorBase, 1}, {100110, kAnchorBase, 2},
    {100245, kAnchorBody, 6}, {100215, kAnchorHead, 3}, {100220, kAnchorBody, 3}, {100260, kAnchorBase, 3},
    {100265, kAnchorBase, 3}, {100400, kAnchorBody, 3}, {100405, kAnchorBody, 3}, {100255, kAnchorBase, 3},
};

// With a period of 10, a step of 0.5 gives every 20th tick and a step of 2 every 5th, so a slowed
// character's periodic work thins out along with its timers.
bool AilmentCadence(uint32_t wholeTicks, int32_t offset, float period, float s) {
  // A large own step would make the period 0: it counts as every tick.
  const int32_t n = std::max(1, TruncToInt(period / std::max(0.0001f, s)));
  return (wholeTicks + static_cast<uint32_t>(offset)) % static_cast<uint32_t>(n) == 0;
}

namespace {

constexpr uint32_t kKindParty = 1;
constexpr uint32_t kKindMonster = 4;
constexpr uint32_t kFlagNoAilments = 406;
constexpr uint32_t kFlagNoCurses = 409;
constexpr uint32_t kStateHeld = 0x3;
constexpr uint32_t kStateSceneFramed = 0x400;
constexpr int32_t kCurseAbility = 10;  // abilities 10 to 16: the seven ailments
// Higher than an ordinary step, so a held timer is still above 0 after the countdown and its
// ailment acts.
constexpr float kCursedFloor = 5.0f;
constexpr float kEffectPeriod = 10.0f;
constexpr float kPoisonPeriod = 60.0f;
constexpr float kBoonPeriod = 30.0f;
constexpr uint32_t kActNoTwitch = (1u << 25) | (1u << 26);
constexpr int32_t kPoisonMarker = 10;
constexpr int32_t kHealMarker = 8;
constexpr int32_t kBurnMarkerParty = 9;
constexpr int32_t kBurnMarkerMonster = 4;
constexpr float kBigMarker = 1.143f;
constexpr float kSmallMarker = 0.5715f;
constexpr int32_t kSpHealing = 500;

bool IsMonsterKind(const CCharMgr& c) { return c.kind == kKindMonster; }

}  // namespace

// Checks run from the broadest to the narrowest: a special action freezes the timers, a fallen
// character loses them, pauses freeze them again, and only then are they raised by equipment and
// counted down. The order matters, since a fallen character is cleared even during a pause.
void CCharMgr::UpdateAilments() {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  const bool party = kind == kKindParty;
  CPlayer* player = party ? AsPlayer(this) : nullptr;
  const bool leader = game->ControlledCharacter == this;

  // 1. A special action holds every timer.
  if (scene->partyActionMode != 0) return;
  if (leader && player != nullptr && player->actionState != -1) return;

  // 2. The fallen lose them all.
  const float h0 = status.hp;
  if (GetParam(2) < 1.0f) {
    ClearAilments();
    return;
  }

  // 3. Pauses.
  if (scene->GetFlag(kFlagNoAilments) != 0 || (game->EventStateBits & kStateHeld) != 0 ||
      (party && (game->EventStateBits & kStateSceneFramed) != 0))
    return;

  float* t = motion.ailments.timers;

  // 4. Equipment with a negative ability keeps its ailment going.
  if (party && scene->GetFlag(kFlagNoCurses) == 0) {
    const int32_t member = scene->GetMemberIdOfChar(this);
    if (member >= 0 && member < kPartyMemberCount) {
      const MemberBlock& block = scene->members[member];
      // Ability 10 + a belongs to timer a: a negative value at 12 keeps timer 2 at 5 or more. A
      // longer time already running is not shortened.
      for (int32_t a = 0; a < kAilmentsInflicted; ++a)
        if (block.equipEffects[kCurseAbility + a] < 0) t[a] = std::max(t[a], kCursedFloor);
    }
  }

  // 5. Every timer in order.
  const bool whole = game->time.WholeTickFlag != 0;
  // The equipment floor above is applied on every frame, the countdown and its effects only on
  // whole ticks.
  if (!whole) return;
  const uint32_t ticks = game->time.WholeTickCount;
  // The character's own time scale enters here, so the timers and the periods derived from s slow
  // down together. The lower bound keeps the cadence division from meeting 0.
  const float s = std::max(0.0001f, static_cast<float>(GetFrameStep()) * timeScale);
  const bool monster = IsMonsterKind(*this);
  const bool bigMarker = leader || monster || (kind & 0x8) != 0;
  const float markerScale = bigMarker ? kBigMarker : kSmallMarker;
  const bool spared = party || HasEventAttack() != 0;  // poison never kills them
  // Indexed by AilmentAnchor, so the order must remain head, base, body, whatever the members are
  // called.
  const Mat44* anchors[3] = {&xform.nodeMatrix, &xform.shadowScale, &xform.upperBodyScale};
  auto every = [&](float period, int32_t offset) { return AilmentCadence(ticks, offset, period, s); };
  auto marker = [&](int32_t type, int32_t value, float scale) {
    scene->AddTimedMarker(type, value, 0.0f, 0.0f, 0.5f, scale, GetPos(), this, motion.shadowSize, 1.0f, 1.0f, 1.0f);
  };
  auto effect = [&](int32_t i) {
    const AilmentEffect& e = kAilmentEffectTable[i];
    // Effects from kAilmentMisfortune upward are not shown on monsters; the timers themselves
    // still run.
    if (i >= kAilmentMisfortune && monster) return;
    if (!every(kEffectPeriod, e.offset)) return;
    scene->RequestEffect(e.id, nullptr, nullptr, nullptr, anchors[e.anchor], this, nullptr, nullptr, this, &timeScale2,
                         this);
  };

  for (int32_t i = 0; i < kAilmentCount; ++i) {
    if (t[i] <= 0.0f) continue;
    // A timer that reaches 0 in this step does nothing more: with 1.0 left and a step of 1,
    // neither its effect nor its work runs this time.
    t[i] = std::max(0.0f, t[i] - s);
    if (t[i] <= 0.0f) continue;
    if (i < kAilmentEffects) effect(i);
    switch (i) {
      case kAilmentPoison: {
        if (!every(kPoisonPeriod, 0)) break;
        const float h = scene->GetDifficultyHitScale();
        // The difficulty scale works against the party and for the others: at 2, a party member
        // takes double and anyone else half.
        const float f = party ? h : 1.0f / h;
        const float level = GetParam(0);
        // At level 32 with a scale of 1, 1.5 * 32^0.3 is 4.24, so 4 HP are lost; the loss is never
        // below 1.
        const int32_t d = RoundToInt(std::max(1.0f, 1.5f * std::pow(level, 0.3f) * f));
        // For the spared, a loss that would leave less than 1.1 HP sets 1 instead and shows no
        // number: 5 HP less 4 ends here.
        if (spared && status.hp - static_cast<float>(d) < 1.1f) {
          status.hp = 1.0f;
        } else {
          AddHP(-static_cast<float>(d), 1, nullptr);
          marker(kPoisonMarker, std::max(1, d), markerScale);
        }
        break;
      }
      case kAilmentParalyze: {
        // The test on every fourth tick uses the raw count, not the character's own step. Nothing
        // is rolled while an earlier twitch still holds.
        if (hitStopTime > 0.0f || (GetActFlags() & kActNoTwitch) != 0 || ticks % 4 != 0) break;
        const bool guarding = player != nullptr && player->playerAnims[kPlayerAnimGuard] >= 0 &&
                              GetAnimation(1) == player->playerAnims[kPlayerAnimGuard];
        // Out of 1000: 30 percent while the guard animation plays, otherwise 10 percent. The hold
        // lasts 2 to 4.
        const int32_t chance = guarding ? 300 : 100;
        if (crt::rand() % 1000 < chance) {
          hitStopTime = static_cast<float>(2 + crt::rand() % 3);
          ChangeAnimation(cachedAnims[kAnimDamageF], -1, 1);
        }
        break;
      }
      case kAilmentFlame: {
        // A part that passes its hits on burns by its parent's maximum.
        const CCharMgr* source = this;
        if (const auto* part = dynamic_cast<const CSubAtari*>(this); part != nullptr && part->follow == 1 &&
                                                                    motion.parent != nullptr)
          source = motion.parent;
        const float m = source->GetParam(1);
        const float h = scene->GetDifficultyHitScale();
        // Loss per unit of step. A maximum of 1000 gives about 501 * 0.066667 / 30 = 1.11. The
        // party's is multiplied by the scale; for others a scale of 2 divides it by 8, while one
        // of 0.5 doubles it.
        const float d0 = std::pow(m, 0.9f) * 0.066667f / 30.0f;
        const float d = party ? d0 * h : d0 / (h >= 1.0f ? h * h * h : h);
        const float rate = std::max(0.033333f, d);
        const float loss = rate * s;
        // The leader and characters without an event attack can burn to death; everyone else is
        // held at 1 HP.
        const bool fatal = leader || (!party && HasEventAttack() == 0);
        if (fatal) {
          AddHP(-loss, 1, nullptr);
        } else if (status.hp - loss < 1.0f) {
          status.hp = 1.0f;
        } else {
          AddHP(-loss, 1, nullptr);
        }
        if (GetParam(2) < 1.0f) {
          EfxStopByOwner(&game->efx, this, 0, 1);
          HeadPopupExpire(0, this);
          ChangeAnimationByName("ANI_DEAD", -1, 1);
          if (party) ResetMoveState(0);
        }
        // The number sums up one period: about 30 / s steps each take rate * s, so rate * 30 fits
        // at any time scale. A rate of 1.11 shows 33.
        if (every(kBoonPeriod, 0))
          marker(party ? kBurnMarkerParty : kBurnMarkerMonster, std::max(1, RoundToInt(rate * 30.0f)), markerScale);
        break;
      }
      case kAilmentHpHealing: {
        if (!every(kBoonPeriod, 0)) break;
        // Each pulse restores 1.5 percent of the maximum: 15 HP of 1000. The number shows that
        // share, not what was actually gained.
        const float m = GetParam(1);
        AddHP(0.015f * m, 1, nullptr);
        marker(kHealMarker, std::max(1, RoundToInt(0.015f * m)), kBigMarker);
        break;
      }
      case kAilmentSpHealing:
        if (every(kBoonPeriod, 0)) AddSP(scene, kSpHealing, this, this, 0, 1);
        break;
      case kAilmentHalt:
        motion.activityLevel = 0.0f;
        break;
      case kAilmentHalt2:
        if (player != nullptr && captureWord <= 0) {
          const int32_t stagger = player->playerAnims[kPlayerAnimStagger];
          // Asked for only when another animation is playing, since a new request on each tick
          // would keep starting it over.
          if (stagger < 0 || GetAnimation(-1) != stagger) ChangeAnimationByName("ANI_STAGGER", -1, 1);
        }
        break;
      default: break;
    }
  }

  // 6. Brought down by this step.
  if (h0 >= 1.0f && GetParam(2) < 1.0f && !PlaysDeath(*this, GetAnimation(-1))) {
    // Reached only when the HP stood at 1 or more on entry and no death animation plays yet, so a
    // death that burning has already started is not begun a second time.
    EfxStopByOwner(&game->efx, this, 0, 1);
    ChangeAnimationByName("ANI_DEAD", -1, 1);
  }
}
