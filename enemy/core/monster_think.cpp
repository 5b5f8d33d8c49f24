// Before a monster thinks: its activation once a life, the think gate that
// chooses its target and leads a straying monster home, the target choice
// by the targeting mode, the return-home count, and the AI-step bodies the
// classes share.
#include <iterator>

#include "actor/char_mgr.h"
#include "enemy/core/monster.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr uint32_t kKindMonster = 0x4;
constexpr uint32_t kKindParty = 0x1;
// Targets further out than this have been taken out of play.
constexpr float kParkedTargetX = -20000.0f;
// The nearest-target mode looks again every 90 ticks, this far around.
constexpr uint32_t kNearestEvery = 90;
constexpr float kNearestRange = 10.0f;
// A return home counts its seconds on every 30th tick, up to 120.
constexpr uint32_t kReturnSecond = 30;
constexpr uint8_t kReturnLast = 120;
constexpr uint8_t kRuleModeQueue = 1;
// The party slot of each fixed-slot targeting mode from 4 on; -1 keeps the
// target.
constexpr int32_t kModeSlots[] = {0, 1, 2, 3, 6, 4, 5, -1, 8};
constexpr int32_t kFirstSlotMode = 4;

}  // namespace

uint32_t CMonster::Activate(int32_t isBoss) {
  if (work.activated != 0) return 1;
  work.activated = 1;
  if (isBoss != 0) {
    if (CGame* game = GetGame()) game->currentBoss = this;
    thinkState.alertState = kAlertEngaged;
  }
  ClearActions();
  ClearAilments();
  AISetup();
  return 0;
}

uint32_t CMonster::ThinkGate() {
  UpdateTarget(0);
  const CGame* game = GetGame();
  if (game == nullptr || game->currentBoss == nullptr) {
    TickReturnHome(0);
    if (returnHomeCounter != 0) {
      SetPosV(&homePoint);
      return 1;
    }
  }
  return Think() != 0 ? 1 : 0;
}

void CMonster::UpdateTarget(int32_t /*unused*/) {
  CCharMgr*& target = motion.target;
  if (target != nullptr && target->GetPos()->x < kParkedTargetX) target = nullptr;
  // The hold counts think steps.
  if (work.targetHold > 0) {
    --work.targetHold;
    return;
  }
  if (target != nullptr && ((target->kind & kKindMonster) != 0 || target->GetParam(2) < 1.0f)) target = nullptr;
  CGame* game = GetGame();
  if (game == nullptr) return;

  const int32_t mode = ai.settings.targeting;
  switch (mode) {
    case 0:
      if (GetActValue() == 0 && work.queueCount == 0 && thinkState.updateCounter % kNearestEvery == 0) {
        GameMain* scene = game->gameMain;
        // Monsters look for party characters, others for monsters.
        const uint32_t mask = (kind & kKindMonster) != 0 ? kKindParty : kKindMonster;
        target = scene != nullptr ? AsCharMgr(scene->FindNearChar(this, kNearestRange, mask, 0, 1, 0)) : nullptr;
      }
      break;
    case 1: target = GetLeaderChar(); break;
    case 2:
    case 3:
      if (CCharMgr* pick = PartyMemberByHp(*game, mode == 2)) target = pick;
      break;
    default:
      if (mode >= kFirstSlotMode && mode < kFirstSlotMode + static_cast<int32_t>(std::size(kModeSlots))) {
        const int32_t slot = kModeSlots[mode - kFirstSlotMode];
        // An empty slot is taken too; the fallback below replaces it.
        if (slot >= 0) target = game->partyChars.entries[slot].character;
      }
      break;
  }
  if (target == nullptr) target = game->ControlledCharacter;
}

void CMonster::TickReturnHome(int32_t /*unused*/) {
  const CGame* game = GetGame();
  if (game != nullptr && game->currentBoss != nullptr) return;
  if (thinkState.updateCounter % kReturnSecond != 0) return;
  if (returnHomeCounter >= 1 && returnHomeCounter < kReturnLast) ++returnHomeCounter;
}

int CMonster::QueueAIStep(int32_t think, int32_t isBoss) {
  if (Activate(isBoss) == 0 || ThinkGate() == 0) return 0;
  if (ai.settings.ruleMode == kRuleModeQueue) {
    if (thinkState.alertState != kAlertEngaged) {
      // The character's step engages it.
      thinkState.alertState = kAlertNoticed;
    } else if (RunActionQueue() == 0) {
      return 0;
    }
  }
  return CMonster::AIStep(think);
}

int CMonster::GatedQueueAIStep(int32_t think) { return QueueAIStep(think, 0); }

int CBossSAI::AIStep(int32_t think) { return QueueAIStep(think, 1); }

int CMonsSAI::AIStep(int32_t think) {
  // These classes never run the activation: their set-up never runs.
  work.activated = 1;
  const int32_t lying = cachedAnims[kAnimDead2];
  if (GetParam(2) >= 1.0f && lying >= 0 && GetAnimation(-1) == lying) ChangeAnimationByName("ANI_WAIT", -1, 1);
  if (ai.settings.ruleMode != kRuleModeQueue) RunRules();
  return CMonster::AIStep(think);
}

int CMonsSAI::GatedRuleAIStep(int32_t think) {
  if (Activate(0) == 0 || ThinkGate() == 0) return 0;
  return CMonsSAI::AIStep(think);
}

int CMonsSAI::ActivatedRuleAIStep(int32_t think) {
  if (Activate(0) == 0) return 0;
  return CMonsSAI::AIStep(think);
}
