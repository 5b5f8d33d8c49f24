// Skill use, chant and the leader's skill input.
#include "combat/skills.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "combat/gauge_gain.h"
#include "combat/player_ai.h"
#include "core/math/math_constants.h"
#include "core/table/char_table.h"
#include "core/table/text_db.h"
#include "effect/bounce_text.h"
#include "effect/notice_popup.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/button_assign.h"
#include "input/key_binding.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "ui/head_popup.h"

namespace {

constexpr uint32_t kKindParty = 0x1;
constexpr uint32_t kKindMonster = 0x4;
constexpr int32_t kTextFirstLevel = 223;
constexpr int32_t kTextLevelUp = 224;
constexpr uint32_t kLevelUpColour = 0xFF7FFF7F;
constexpr int32_t kNoticeSkill = 1;
constexpr int32_t kVoiceFirstLevel = 5;
constexpr int32_t kVoiceLevelUp = 7;
constexpr int32_t kSoundLevelUp = 11;
constexpr int32_t kSoundCannotPay = 24;
constexpr int32_t kStickDeadZone = 33;
constexpr uint8_t kBannerTicks = 30;
constexpr int32_t kBannerPopupTicks = 60;
// Member-block values this reads: the shortcut entries of the extra skill
// and of its upgraded form, the accessory that upgrades it.
constexpr int32_t kShortcutExtra = 4;
constexpr int32_t kShortcutExtraUpgraded = 5;
constexpr int16_t kExtraUpgradeAccessory = 197;
// Game flags: the EX gauge, and skill input off.
constexpr uint32_t kFlagExGauge = 435;
constexpr int32_t kExGaugeFull = 100000;
constexpr uint32_t kFlagNoSkills = 409;
// Settings bytes: the party command mode; the pad's extra skill needs
// "SkillTrg" held.
constexpr uint32_t kSysCommandMode = 1;
constexpr uint32_t kSysExtraNeedsTrigger = 52;
constexpr uint32_t kActBusy = 0x20;
constexpr uint32_t kStateNoExtra = 0x4000000;
constexpr float kChantLowHp = 2.0f;
constexpr float kChantTurn = 0.1f;
constexpr uint32_t kPauseSkill = 0x4;

// The position in this list is the direction number handed to the shortcut lookup and the key
// prompt, so reordering it would remap the skills.
const char* const kDirections[] = {"SkillTrgRight", "SkillTrgDown", "SkillTrgLeft", "SkillTrgUp"};

// Followers idle or following (AI states 0, 2, 11, 12) that are not busy
// are asked to assist, unless the party is told to hold back.
void RequestAssist(const CGame& game, const GameMain& scene, const CCharMgr* user, int32_t cost) {
  // A free skill counts as one costing 10000.
  const int32_t w = cost == 0 ? 10000 : cost;
  const int32_t mode = GetSystemData().Byte(kSysCommandMode);
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CPlayer* p = AsPlayer(PartySlotChar(game, scene, slot));
    if (p == nullptr || p == user) continue;
    const uint8_t s = p->aiState;
    if (s != AI_FOLLOW && s != AI_FIGHT && s != AI_FETCH_ITEM && s != AI_BREAK_OBJECT) continue;
    // Mode 1 holds back everyone; mode 3 holds back only those fetching items or breaking objects.
    if ((p->GetActFlags() & kActBusy) != 0 || mode == 1 || (mode == 3 && (s == AI_FETCH_ITEM || s == AI_BREAK_OBJECT))) continue;
    // The cost is rounded to the nearest thousand, then raised by 500: 1400 gives 1500, 1600 gives
    // 2500.
    p->followUpCeiling = (w + 500) / 1000 * 1000 + 500;
  }
}

// The leader turns where the stick points in the camera's frame, or with
// the stick at rest to its lock-on monster.
void FaceForSkill(GameMain& scene, CCharMgr* c) {
  const int32_t ax = GetMoveAxisX(0), ay = GetMoveAxisY(0);
  float yaw = 0.0f;
  // The two axes are summed, so 20 and 13 together just count. A smaller but nonzero push neither
  // steers nor falls back to the lock-on: the character keeps its facing.
  if (std::abs(ax) + std::abs(ay) >= kStickDeadZone) {
    float x = static_cast<float>(ax) / 127.0f;
    float y = static_cast<float>(-ay) / 127.0f;
    // When the camera returns nonzero, the direction it left in x and y is used without turning it
    // by the camera's yaw.
    if (scene.camera.HoldInputDir(&x, &y) == 0) {
      Vec4 v = Vec4::Vec4XYZ(x, y, 0.0f);
      v.RotateZ(scene.camera.GetYaw());
      x = v.x;
      y = v.y;
    }
    yaw = CalcAngle2D(x, y) + kPi;
  } else if (ax == 0 && ay == 0 && c->motion.target != nullptr && (c->motion.target->kind & kKindMonster) != 0) {
    Vec4 d = c->motion.target->motion.position.Sub(c->motion.position);
    // Height is dropped so that a target above or below does not shorten the flat direction.
    d = Vec4::Vec4XY(d.x, d.y);
    d.Normalize3();
    yaw = CalcAngle2D(d.x, d.y) + kPi;
  } else {
    return;
  }
  // Setting the target yaw as well makes the turn immediate and leaves no older turn to finish.
  c->motion.yaw = c->motion.targetYaw = yaw;
}

// Counts a use of the member's slot and raises its level at the threshold.
void CountUse(GameMain& scene, CPlayer* c, int32_t member, int32_t slot) {
  SkillSlot& s = scene.members[member].skills[slot];
  // Read before the use is counted, so it is the threshold of the present level. A negative value
  // means there is no further level.
  const int32_t next = scene.GetSlotSkillNextExp(member, slot);
  // No equipment ability gives the member a practice bonus: every use
  // counts one.
  s.gathered = std::min(s.gathered + 1, kSkillMostUses);
  // The count is not reset on a level-up, and one use raises the level by at most one.
  if (next >= 0 && s.gathered >= next) {
    ++s.level;
    const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, 2.0f);
    SpawnBounceText(c->GetPos(), c, &above, GetText(s.level == 1 ? kTextFirstLevel : kTextLevelUp), kLevelUpColour,
                    1.0f, 0);
    if (member <= 9) PopupQueueAdd(kNoticeSkill, member, slot, std::min(s.level, 3));
    scene.PlayMemberVoice(c->typeCode - 1, s.level == 1 ? kVoiceFirstLevel : kVoiceLevelUp);
    if (s.level > 1) scene.CheckAchievement11();
    scene.game->soundTable.PlaySEOrVoiceAt(kSoundLevelUp, &c->GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
  }
  const SkillRecord* held = scene.FindSkill(s.id);
  const float perLevel = held != nullptr ? held->levelFactor : 0.0f;
  // Computed after a possible level-up, so the new level already speeds up this use. With a factor
  // of 0.1, level 3 gives 1.2, while levels 0 and 1 both give 1.
  c->attackSpeed = 1.0f + static_cast<float>(std::max(s.level - 1, 0)) * perLevel;
}

}  // namespace

// The slot itself is not checked and must be a valid index into the active party. An empty slot
// gives null, and so can a member whose character is not present.
CCharMgr* PartySlotChar(const CGame& game, const GameMain& scene, int32_t slot) {
  const int32_t member = scene.ActiveParty[slot];
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  return game.partyChars.entries[member].character;
}

// SkillUse takes 0 as "not started" and gives the cost back.
int32_t CPlayer::StartSkillAction(const SkillRecord* /*skill*/) { return 0; }

// Amounts are in hundredths of a skill point, so a cost of 25 becomes 2500. Only the leader is
// measured against the shared gauge; anyone else gets a full gauge as budget and is not held back
// by what the leader has spent.
int32_t CPlayer::GetSkillPayment(int32_t* cost, int32_t* budget, int32_t /*unused1*/, int32_t skillCost,
                                 int32_t /*unused2*/) {
  const GameMain* scene = GetGameMain();
  *cost = skillCost * 100;
  *budget = scene != nullptr && GetLeaderChar() == this ? scene->spGauge : GameMain::kSpGaugeFull;
  return 0;
}

// Checks that the skill can be paid, counts the use, charges the leader, then starts the action.
// If the action does not start, only the gauge and the recent-gain record are restored; the
// cooldown, the facing, the banner and the requests to followers stay. Returns 1 only when the
// action started.
int32_t SkillUse(CCharMgr* character, int32_t id, SkillSlot* /*slot*/) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (character == nullptr || game == nullptr || scene == nullptr) return 0;
  const SkillRecord* record = scene->FindSkill(id);
  CPlayer* c = AsPlayer(character);
  if (record == nullptr || c == nullptr || c->kind != kKindParty) return 0;
  if (c->CanPaySkill(record) != 1) return 0;

  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
  const int32_t slot = scene->FindSkillSlot(member, record->id).slot;
  // A skill outside the member's slots is not counted and runs at normal speed.
  if (slot >= 0 && slot < kSkillSlotCount)
    CountUse(*scene, c, member, slot);
  else
    c->attackSpeed = 1.0f;

  const int32_t cost = 100 * record->spCost;
  const bool leader = game->ControlledCharacter == c;
  // Taken before the payment, as the way back if the action does not start.
  const int32_t gaugeBefore = scene->spGauge;
  int32_t* recent = scene->chainTally.recentGains[kRecentSpGain];
  const int32_t recentBefore[2] = {recent[0], recent[1]};
  if (leader) {
    int32_t pay = cost;
    const int32_t cut = member >= 0 ? scene->members[member].equipEffects[kEffectSpCostCut] : 0;
    // Integer division rounds the discount down to whole skill points: a cost of 2500 with a cut
    // of 10 saves 200, not 250, and 2300 is paid.
    if (cut > 0) pay -= cost / 100 * cut / 100 * 100;
    if (pay > 0) {
      scene->spGauge = std::max(scene->spGauge - pay, 0);
    } else {
      // A payment of zero or less is a gain: a skill cost of -5 adds 500 to the recent gain and to
      // the gauge, which stops at full. The tick beside it records when this happened.
      recent[0] += -pay;
      recent[1] = static_cast<int32_t>(game->GameTickClock());
      scene->spGauge = std::min(scene->spGauge - pay, GameMain::kSpGaugeFull);
    }
  }
  // The full cost is recorded, without the leader's discount; the half cost and the cooldown below
  // are based on it too.
  c->lastSkillCost[0] = c->lastSkillCost[1] = static_cast<int16_t>(cost);
  c->lastSkillHalfCost = cost >> 1;
  // A cost of 3000 gives 230, a free skill 30.
  c->aiSkillCooldown = static_cast<float>(cost / 15 + 30);
  if (c->motion.target != nullptr && (c->motion.target->kind & kKindMonster) != 0)
    RequestAssist(*game, *scene, c, cost);
  if (leader) {
    // The turn comes before the start, so the action begins in the new direction.
    FaceForSkill(*scene, c);
    scene->lastSkillUser = c->typeCode;
    // A longer time already running is kept.
    scene->skillBanner = std::max(scene->skillBanner, kBannerTicks);
  }

  if (c->StartSkillAction(record) == 0) {
    // The skill did not start: what it cost (or gave) is undone; the use
    // stays counted.
    scene->spGauge = gaugeBefore;
    recent[0] = recentBefore[0];
    recent[1] = recentBefore[1];
    return 0;
  }

  // The upgraded form is swapped in only after payment and start, so it changes just the name and
  // icon shown for the leader. Either accessory slot is enough.
  if (member >= 0 && record->id == scene->members[member].shortcuts[kShortcutExtra]) {
    const int16_t* acc = &scene->members[member].equipIds[kEquipSlotAccessory1];
    if (acc[0] == kExtraUpgradeAccessory || acc[1] == kExtraUpgradeAccessory) {
      if (const SkillRecord* up = scene->FindSkill(scene->members[member].shortcuts[kShortcutExtraUpgraded]))
        record = up;
    }
  }
  if (leader) {
    char name[sizeof(record->name)];
    char icon[16];
    std::snprintf(name, sizeof(name), "%s", record->name);
    std::snprintf(icon, sizeof(icon), "%d", record->iconNo);
    HeadPopupShow(1, c, name, nullptr, icon, kBannerPopupTicks);
  }
  return 1;
}

// Advances a chant by one step: turn towards the target, gather time, then use the skill.
// Completion and failure only clear the chant skill; the next call then takes the first branch,
// which resets the timers, the AI state and the target. A call with no chant pending therefore
// also drops the target.
void CCharMgr::UpdateChant() {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  // A reference, so assigning to it changes the character's own lock-on.
  CCharMgr*& target = motion.target;
  if (chantSkill <= 0 || ((kind & kKindParty) != 0 && status.hp < kChantLowHp)) {
    chantSkill = 0;
    chantProgress = 0.0f;
    chantTime = 0;
    if (kind == kKindParty) {
      if (CPlayer* p = AsPlayer(this)) p->aiState = AI_FOLLOW;
    } else {
      thinkState.alertState = kAlertChantDone;
    }
    target = nullptr;
    return;
  }
  if (game == nullptr || scene == nullptr) return;

  // A party target stays valid even without HP; any other needs at least 1.
  if (target != nullptr && ((target->kind & kKindParty) != 0 || target->status.hp >= 1.0f)) {
    // Chant times of 1 and 2 request no chant animation.
    if (chantTime != 1 && chantTime != 2) RequestAnimationByName("ANI_CHANT", -1, 1);
    // Stays 0 when the character chants on itself, so it does not turn.
    float d = 0.0f;
    if (target != this) {
      // The controlled character can be steered during the chant, which takes precedence over
      // facing the target.
      if (game->ControlledCharacter == this && (GetStickAxisX() != 0 || GetStickAxisY() != 0)) {
        d = CalcAngle2D(static_cast<float>(-GetDirAxisX()), static_cast<float>(GetDirAxisY())) -
            scene->camera.GetYaw() - motion.yaw;
      } else {
        const Vec4 to = target->motion.position.Sub(motion.position);
        d = CalcAngle2D(to.x, to.y) + kPi - motion.yaw;
      }
      // Wrapped before use so that the turn goes the short way round.
      d = WrapAngle(d);
    }
    chantProgress += static_cast<float>(GetFrameStep()) * timeScale;
    if (chantProgress >= static_cast<float>(chantTime)) {
      // Whatever turn is left is made at once, so the skill starts facing its target.
      motion.yaw = motion.targetYaw = motion.yaw + d;
      SkillUse(this, chantSkill, nullptr);
      // The chant ends whether or not the skill could be used.
      chantSkill = 0;
      return;
    }
    // The limit holds per call: a difference of 0.25 to a still target closes as 0.1, 0.1 and
    // 0.05.
    motion.yaw = motion.targetYaw = motion.yaw + std::clamp(d, -kChantTurn, kChantTurn);
    return;
  }

  const float range = game->currentBoss != nullptr ? 9999.0f : 196.0f;
  // Monsters look for the party's kind bit and everyone else for the monsters'.
  CCharMgr* found = AsCharMgr(scene->FindNearChar(this, range, (kind & kKindMonster) != 0 ? 1 : 4, 0, 1, 0));
  if (found != nullptr) {
    // The progress is kept, so the next call carries the chant on against the new target.
    target = found;
  } else {
    chantSkill = 0;
    ChangeAnimationByName("ANI_WAIT", -1, 1);
  }
}

// Holding "SkillTrg" alone is enough, so a true result does not mean that a direction was chosen.
bool IsSkillTriggerInput() {
  for (const char* action : {"SkillTrgUp", "SkillTrgDown", "SkillTrgLeft", "SkillTrgRight"})
    if (IsActionKeyTrigger(action, 0)) return true;
  return IsActionHeld("SkillTrg", 0);
}

// Handles one step of the leader's skill input. The request, the button level and the pause bit
// are updated before the first test for use, so they stay current even when no skill can be used.
// Returns 1 when a payable skill was attempted, even if its action did not start.
int32_t ExtraSkillTrigger(CCharMgr* c) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (c == nullptr || game == nullptr || scene == nullptr) return 0;
  const bool needsTrigger = GetSystemData().UByte(kSysExtraNeedsTrigger) != 0;
  const bool pressed = IsActionKeyTrigger("ExtraSkill", 0) ||
                       (IsActionTrigger("ExtraSkill", 0) && (!needsTrigger || IsActionHeld("SkillTrg", 0)));
  const bool free = scene->restrictedMode == 0;
  scene->exRequest = free && pressed && (c->motion.stateBits & kStateNoExtra) == 0 &&
                             scene->currentAction.target == nullptr
                         ? 1
                         : 0;
  // The level climbs by one per call to 5 while nothing is requested, and falls back towards 0
  // during a request or in restricted mode.
  if (free && scene->exRequest == 0)
    scene->exButtonLevel = std::min(scene->exButtonLevel + 1, 5);
  else
    scene->exButtonLevel = std::max(scene->exButtonLevel - 1, 0);
  // A reference into the flag words: writing it empties or refills the stored gauge.
  uint32_t& exGauge = game->flags.words[kFlagExGauge];
  bool exReady = false;
  if (scene->exRequest == 1 && static_cast<int32_t>(exGauge) >= kExGaugeFull && c->guardHold <= 0.0f) {
    exReady = true;
    // The request is used up here, while a request with too little gauge or during guard stays
    // set.
    scene->exRequest = 0;
    if (c->status.hp < 1.0f) c->status.hp = 1.0f;
  }
  scene->pauseBits &= ~kPauseSkill;

  const AilmentState& ail = c->motion.ailments;
  const bool triggerInput = IsSkillTriggerInput();
  if (!free || (c->GetActFlags() & kActBusy) != 0 || !(triggerInput || exReady) ||
      game->flags.GetFlag(kFlagNoSkills) != 0 || ail.timers[kAilmentFreeze] > 0.0f ||
      ail.timers[kAilmentHalt] > 0.0f || ail.timers[kAilmentHalt2] > 0.0f)
    return 0;

  const int32_t member = GetPartyMemberIndex(static_cast<uint32_t>(c->typeCode));
  if (member < 0) return 0;
  MemberBlock& block = scene->members[member];
  int32_t id = 0;
  int32_t direction = -1;
  SkillSlot* slot = nullptr;
  // The gauge is emptied for the extra skill before it is known to be
  // used; it is put back when it is not.
  const uint32_t exBefore = exGauge;
  bool extra = false;
  // When the setting requires "SkillTrg", holding it is part of the extra skill's own input, so it
  // must not divert to the direction skills. Without the setting, trigger input takes precedence
  // over the extra skill.
  if (exReady && (!triggerInput || needsTrigger)) {
    id = block.shortcuts[kShortcutExtra];
    exGauge = 0;
    extra = true;
  } else {
    // With several directions pressed at once, the first in list order wins.
    for (int32_t d = 0; d < 4 && direction < 0; ++d)
      if (IsActionTrigger(kDirections[d], 0)) direction = d;
    // Nothing needs restoring on these early returns, since the gauge is emptied only in the other
    // branch.
    if (direction < 0) return 0;
    const int32_t index = scene->GetSkillShortcut(c, direction);
    if (index < 0 || index >= kSkillSlotCount) return 0;
    slot = &block.skills[index];
    id = scene->ResolveSkillId(*slot);
  }
  if (id > 0) {
    // Extends a shorter stance time to 150 but never cuts a longer one, and does so even if the
    // skill then cannot be paid.
    scene->stanceTimer = std::max(150.0f, scene->stanceTimer);
    if (c->CanPaySkill(scene->FindSkill(id)) == 1) {
      // A zero result means the extra skill did not start, so its gauge comes back; the character
      // is still marked busy below.
      if (SkillUse(c, id, slot) == 0 && extra) exGauge = exBefore;
      c->motion.actFlagsAll |= kActBusy;
      c->layers[0].actFlags |= kActBusy;
      // The extra skill leaves the direction at -1 and so lights no prompt.
      if (direction >= 0) SetKeyPrompt(scene->keyPrompts, direction, 10, 20.0f);
      return 1;
    }
    game->soundTable.PlaySEOrVoice(kSoundCannotPay, 100, 0, 0, 0, 1);
  }
  // Reached by an extra skill with no valid ID as well as by one that could not be paid.
  if (extra) exGauge = exBefore;
  return 0;
}
