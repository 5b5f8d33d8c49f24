// How a party member fights its monster target: aiming at the target's
// body volume, backing off and attacking within the class's band, the
// skills the AI picks and uses, stepping aside from live attack effects,
// and the skills learned in battle.
#include <algorithm>
#include <cmath>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/contact_table.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "actor/prompts.h"
#include "combat/attackable.h"
#include "combat/hit_sides.h"
#include "combat/player_ai.h"
#include "combat/skills.h"
#include "core/math/math_constants.h"
#include "core/table/char_table.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "effect/bounce_text.h"
#include "game/effects/char_effect.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr float kLeastHp = 2.0f;
// Roam parks a monster without presence at x -100000, which lies below this bound, so AIFight
// drops such a target.
constexpr float kParked = -50000.0f;
constexpr float kSkillTurn = 0.5236f;   // 30 degrees
constexpr float kAvoidTurn = 1.39626f;  // 80 degrees
constexpr float kAhead = 0.57735f;      // tan 30 degrees
constexpr uint32_t kFlagForceLearn = 551;
constexpr uint32_t kFlagNoLearning = 552;
constexpr int32_t kTextSkillLearned = 223;
constexpr uint32_t kLearnEffect = 110400;

// The skill table's record carries no named use range or foe level: the
// RANGE rating stands for the use range in units, the unnamed word after
// the icon for the foe level the skill needs to be learned.
float SkillUseRange(const SkillRecord& skill) { return static_cast<float>(skill.ratings[2]); }
int32_t SkillFoeLevel(const SkillRecord& skill) { return static_cast<int32_t>(skill.word26); }

float TickStep() { return static_cast<float>(GetFrameStep()); }

float Heading(float x, float y) { return (x == 0.0f && y == 0.0f) ? 0.0f : CalcAngle2D(x, y); }

float TurnLimit(CPlayer& p) {
  // The absolute value keeps the limit from going negative; std::clamp needs its lower bound not
  // to exceed the upper one.
  return std::fabs(TickStep() * p.motion.turnSpeed * p.GetSpeedScale() * p.timeScale);
}

// With engageCount at 0, AIFight gives up again on its next call unless a fetch order stands or
// the count is raised.
void GiveUpFight(CPlayer& p) {
  p.engageCount = 0;
  p.motion.target = nullptr;
  p.aiState = AI_FOLLOW;
  p.speedOverride = p.motion.speedFactor * p.motion.maxSpeed;
}

// The target's body volume: the first enabled contact entry on a volume
// node; a sphere or column aims at its node, a box at its centre.
enum class Body { kVolume, kNone, kNoEntries };
// The three answers lead to different ends in Aim: a volume sets the aim point and radius, no
// entries at all leaves the plain position, and kNone sends Aim looking for another target.
Body BodyVolume(CCharMgr& t, bool needSize, Vec4* aim, float* radius) {
  if (t.atariCount <= 0) return Body::kNoEntries;
  if (needSize && !(t.motion.activityLevel > 0.0f)) return Body::kNone;
  for (int32_t i = 0; i < t.atariCount; ++i) {
    const CharAtari* e = t.atariList[i];
    // The first entry that passes these tests decides alone. If its node has none of the three
    // shapes, the later entries are not tried.
    if (e == nullptr || (e->flags & 1) == 0 || e->node == nullptr || (e->node->m_attr & 0x100) == 0) continue;
    const ModelNode* n = e->node;
    if ((n->m_attr & (kAttrCollisionSphere | kAttrCollisionCylinder)) != 0) {
      *aim = ContactOrigin(n);
      *radius = n->m_bsphere.w * 0.578f;
      return Body::kVolume;
    }
    if ((n->m_attr & kAttrCollisionBox) != 0) {
      const Vec4& lo = n->m_bbox[0];
      const Vec4& hi = n->m_bbox[1];
      *aim = ContactOrigin(n).Add(Vec4::Vec4XYZ((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f));
      *radius = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 0.5f;
      return Body::kVolume;
    }
    return Body::kNone;
  }
  return Body::kNone;
}

// Aims the member at its target: the move vector toward the aim point and
// the facing turned by a share of the turn limit, `far` from D = `mid` on
// and `near` closer. D (squared distance less the radius squared) goes to
// *d; false when the member gave up.
bool Aim(CPlayer& p, bool needSize, float far, float near, float mid, float* d) {
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  Vec4 aim{};
  float r = 0.0f;
  // The first round tries the member's own target and the second the leader's, so the target is
  // swapped once at most.
  for (int32_t round = 0; round < 2; ++round) {
    CCharMgr* t = p.motion.target;
    if (t == nullptr) return false;
    // The guard lives for one round, so the lock is held while the entries are read and released
    // on each way out of the round.
    ContactLockGuard guard(false);
    aim = *t->GetPos();
    r = 0.0f;
    const Body body = BodyVolume(*t, needSize, &aim, &r);
    if (body != Body::kNone) break;
    aim = *t->GetPos();
    r = 0.0f;
    // A target shared with the leader is kept even without a usable volume; the member then aims
    // at its position with radius 0.
    if (leader != nullptr && leader->motion.target == t) break;
    if (round == 0 && leader != nullptr && leader->motion.target != nullptr && leader->motion.target->kind != 0) {
      p.motion.target = leader->motion.target;
      continue;
    }
    GiveUpFight(p);
    return false;
  }
  const Vec4& at = *p.GetPos();
  // Height is left out. At 10 units with a radius of 3, D is 100 - 9 = 91, which is not the square
  // of the gap of 7; inside the radius it turns negative.
  Vec4 dir = Vec4::Vec4XY(aim.x - at.x, aim.y - at.y);
  *d = dir.x * dir.x + dir.y * dir.y - r * r;
  if (dir.x == 0.0f && dir.y == 0.0f) {
    // Aiming at its own position: no direction, so no turn.
    p.motion.moveVector = Vec4{};
    return true;
  }
  dir.Normalize3();
  p.motion.moveVector = dir;
  p.motion.targetYaw = WrapAngle(Heading(dir.x, dir.y) + kPi);
  const float limit = TurnLimit(p);
  const float share = *d >= mid ? far : near;
  // The share applies after the limit: a gap of 1.0 with a limit of 0.2 and a share of 0.5 turns
  // by 0.1, and a gap of 0.1 by 0.05.
  const float turn = std::clamp(WrapAngle(p.motion.targetYaw - p.motion.yaw), -limit, limit) * share;
  p.motion.yaw = WrapAngle(p.motion.yaw + turn);
  p.TurnMoveVector();
  return true;
}

bool SightBlocked(CPlayer& p) {
  GameMain* scene = GetGameMain();
  CCharMgr* t = p.motion.target;
  if (scene == nullptr || t == nullptr) return false;
  const Vec4 from = Vec4::Vec4XYZ(p.GetPos()->x, p.GetPos()->y, p.GetPos()->z + 5.0f);
  // The test runs level, 5 units above the member's position, so a height difference to the target
  // does not tilt it.
  Vec4 move = Vec4::Vec4XYZ(t->GetPos()->x - p.GetPos()->x, t->GetPos()->y - p.GetPos()->y, 0.0f);
  return scene->TestMapCollision(&from, &move, nullptr, nullptr, 3, nullptr) != 0;
}

// Facing, steering yaw and move vector along the heading `yaw`; the
// velocity keeps its horizontal length along it.
void FaceAlong(CPlayer& p, float yaw) {
  // Yaw 0 faces along negative y, so a velocity of (3, 4) becomes (0, -5). The vertical part is
  // left alone.
  p.motion.yaw = p.motion.targetYaw = yaw;
  const Vec4 f = Vec4::Vec4XYZ(-std::sin(yaw), -std::cos(yaw), 0.0f);
  p.motion.moveVector = f;
  const float speed = std::sqrt(p.motion.lastVelocity.x * p.motion.lastVelocity.x +
                                p.motion.lastVelocity.y * p.motion.lastVelocity.y);
  p.motion.lastVelocity.x = f.x * speed;
  p.motion.lastVelocity.y = f.y * speed;
}

bool TickOfFour() {
  const CGame* game = GetGame();
  return game != nullptr && static_cast<int32_t>(game->GameTickClock()) % 4 == 0;
}

}  // namespace

// One fight step: check the target, aim, then try a skill, an attack or an approach, in that
// order. 0 means there was no fight to carry on, 1 that the step was spent on it.
int CPlayer::AIFight() {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return 0;
  idleTime = 0.0f;
  CCharMgr* t = motion.target;
  if (status.hp < kLeastHp || (engageCount == 0 && fetchOrder == 0) || t == nullptr || !::IsMonster(t) ||
      t->GetParam(2) < 1.0f || t->GetPos()->x < kParked) {
    // ChooseTarget may set a new target, so the tests that follow read motion.target again instead
    // of t.
    GiveUpFight(*this);
    ChooseTarget(1);
  }
  if (!::IsMonster(motion.target)) {
    lastFoe = nullptr;
    lastFoeMemory = 0.0f;
    return 0;
  }
  // GiveUpFight sets the follow state, so the step ends here unless ChooseTarget has moved the
  // member on to another state.
  if (aiState == AI_FOLLOW) return 0;

  idleTimerOn = 0;
  speedOverride = motion.maxSpeed;
  // The mean is taken of the squares, as D is squared too: bounds of 4 and 36 give 20, about 4.5
  // units and not 4.
  const float mid = (nearSq + farSq) * 0.5f;
  if (GetActValue() != 0) return 1;

  float d = 0.0f;
  if (!Aim(*this, false, 0.5f, 0.1f, mid, &d)) return 0;
  // The full heading is saved because the step below may overwrite targetYaw with a yaw turned
  // only part of the way; skill and attack face along the saved one.
  const float heading = motion.targetYaw;
  // Too close, the member moves backwards while it goes on facing the target.
  if (d < nearSq) motion.moveVector = motion.moveVector.Scale(-1.0f);
  if (d < farSq && d >= mid) {
    // In the outer half of the band, half of the remaining gap is closed on top of Aim's turn,
    // this time without the turn limit.
    motion.yaw = WrapAngle(motion.yaw + WrapAngle(motion.targetYaw - motion.yaw) * 0.5f);
    motion.targetYaw = motion.yaw;
  }

  // A skill first.
  if (aiSkillCooldown < 1.0f) {
    // This only picks a skill and switches the state; AISkillUse carries it out on later steps.
    // The ceiling of 100 admits skills with a cost of 1 at most.
    if (TryAISkill(1, 100) != 0) {
      FaceAlong(*this, heading);
      if (engageCount > 0) --engageCount;
      return 1;
    }
  } else {
    aiSkillCooldown -= TickStep() * timeScale;
  }

  // Attack within the band.
  if (d < farSq && d >= nearSq) {
    ActionHook(0);
    StartAttack();
    FaceAlong(*this, heading);
    // Taking the maximum keeps a higher flag that StartAttack may have set.
    layers[0].attackFlag = std::max<uint8_t>(layers[0].attackFlag, 1);
    attackFlagAny = std::max<uint8_t>(attackFlagAny, 1);
    // Unless the stance timer runs, one attack uses up the engagement.
    if (!(scene->stanceTimer2 > 0.0f)) engageCount = 0;
    return 1;
  }

  // Out of range: lost sight or an effect in the way ends the fight.
  const bool end = TickOfFour() ? SightBlocked(*this) : AvoidEffectAhead(10.0f, 2.0f) != 0;
  if (end) {
    CCharMgr* leader = game->ControlledCharacter;
    // While the leader fights the same monster, neither a blocked view nor an effect ends the
    // fight.
    if (!(leader != nullptr && leader->motion.target == motion.target)) GiveUpFight(*this);
  }
  return 1;
}

// Picks a learned skill at random and queues it for AISkillUse. 1 means that one is queued, not
// that it was used.
int32_t CPlayer::TryAISkill(int32_t flags, int32_t ceiling) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr || status.hp < kLeastHp) return 0;
  CCharMgr* leader = game->ControlledCharacter;
  // Bit 2 of the flags skips the gate below; without it, mode 1 follows a flagged leader who has a
  // monster target.
  int32_t mode = 2;
  if ((flags & 2) == 0) {
    mode = leader != nullptr && (leader->GetActFlags() & 0x80000) != 0 && ::IsMonster(leader->motion.target) ? 1 : 0;
    // With no lead from the leader, only 50 of 10000 rolls go on, which is one in two hundred.
    if (mode == 0 && crt::rand() % 10000 < 9950) return 0;
  }
  const float max = GetParam(30);
  if (max > 0.0f && status.hp > max) status.hp = max;

  // The learned skills within the ceiling.
  const int32_t member = scene->GetMemberIdOfChar(this);
  if (member < 0 || memberBlock == nullptr || scene->attackList == nullptr) return 0;
  int32_t picks[kSkillSlotCount];
  int32_t count = 0;
  for (int32_t i = 0; i < scene->attackCount && count < kSkillSlotCount; ++i) {
    const AttackListEntry& e = scene->attackList[i];
    // The ceiling is in hundredths of the cost: a cost of 3 needs a ceiling of 300.
    if (static_cast<int32_t>(e.spCost) * 100 > ceiling) continue;
    for (const SkillSlot& s : memberBlock->skills)
      if (s.id == e.skill && s.reserved == 0 && s.level > 0) {
        picks[count++] = e.skill;
        break;
      }
  }
  if (count == 0) return 0;
  const int32_t picked = picks[crt::rand() % count];
  if (scene->FindSkill(picked) == nullptr) return 0;

  // A target already held is kept; the leader's target, or else the nearest monster, only fills a
  // gap.
  if (motion.target == nullptr) {
    if (mode != 0 && leader != nullptr && leader->motion.target != nullptr && leader->motion.target->kind != 0)
      motion.target = leader->motion.target;
    else
      motion.target = AsCharMgr(scene->FindNearestGaugeEnemy(this, game->currentBoss != nullptr ? 9999.0f : 196.0f, 4));
  }
  if (motion.target == nullptr) return 0;

  const SkillSlotMatch match = scene->FindSkillSlot(member, picked);
  // The slot may now stand for another skill id than the one drawn, so the slot's id is queued.
  // Without a matching slot the drawn one is used.
  const int32_t promoted = match.slot >= 0 ? scene->GetSlotSkillId(member, match.slot) : picked;
  pendingAISkill = promoted;
  aiSkillWait = 0.0f;
  aiState = AI_SKILL;
  aiSkillWaitLimit = 100;
  const SkillRecord* skill = scene->FindSkill(promoted);
  const float range = skill != nullptr ? SkillUseRange(*skill) : 0.0f;
  // The range never falls below the member's own attack band: a range of 5 gives 25, but a farSq
  // of 36 wins. A skill without a record gets farSq as well.
  aiSkillRangeSq = std::max(range * range, farSq);
  return 1;
}

// Runs the queued skill: close in on the target, turn toward it, use the skill once. Whatever
// clears pendingAISkill leaves the state change to the test at the top, on the next call.
void CPlayer::AISkillUse() {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  if (pendingAISkill <= 0 || ((kind & 1) != 0 && status.hp < kLeastHp)) {
    pendingAISkill = 0;
    aiSkillWait = 0.0f;
    aiSkillWaitLimit = 0;
    aiState = AI_FOLLOW;
    motion.target = nullptr;
    return;
  }
  // Both the skill and the target are dropped here, while the wait below still runs for this step.
  if (IsAttackableMonster(this, motion.target) == 0) {
    pendingAISkill = 0;
    motion.target = nullptr;
  } else {
    speedOverride = motion.maxSpeed;
    if (GetActValue() != 0) return;
    float d = 0.0f;
    // With a middle of 0 and equal shares, the turn is half of the limited gap at whatever
    // distance.
    if (!Aim(*this, true, 0.5f, 0.5f, 0.0f, &d)) return;
    const float heading = motion.targetYaw;
    if (d >= aiSkillRangeSq) {
      CCharMgr* leader = game->ControlledCharacter;
      const bool leaders = leader != nullptr && leader->motion.target == motion.target;
      // The sight test spares a target shared with the leader, but an effect that still lies ahead
      // after the turn ends the fight either way.
      if ((TickOfFour() && SightBlocked(*this) && !leaders) || AvoidEffectAhead(10.0f, 2.0f) != 0) {
        GiveUpFight(*this);
        pendingAISkill = 0;
      }
    } else {
      // The angle is kept from before the half turn, and it alone decides on the use: a gap of 40
      // degrees is halved to 20 here, but the skill waits for a later step.
      const float left = WrapAngle(motion.targetYaw - motion.yaw);
      motion.yaw = WrapAngle(motion.yaw + left * 0.5f);
      motion.targetYaw = motion.yaw;
      if (std::fabs(left) < kSkillTurn) {
        FaceAlong(*this, heading);
        SkillUse(this, pendingAISkill, nullptr);
        pendingAISkill = 0;
      }
      // In range the member stands still, which also undoes the move vector FaceAlong has just
      // set.
      motion.moveVector = Vec4{};
    }
  }
  if (GetActValue() == 0) {
    // The wait grows only while no action runs. Past the limit the skill is dropped, so a target
    // that cannot be reached does not hold the member in this state.
    aiSkillWait += TickStep() * timeScale;
    if (aiSkillWait > static_cast<float>(aiSkillWaitLimit)) pendingAISkill = 0;
  }
}

// The heading must have unit length, since the offset is split into a part along it and a part
// across it.
bool EffectLiesAhead(const Vec4& at, const Vec4& ahead, const Vec4& effect, float radius, float range, float margin) {
  const float vx = effect.x - at.x;
  const float vy = effect.y - at.y;
  const float along = vx * ahead.x + vy * ahead.y;
  // This rejects effects behind the member or level with it, before the cone test compares against
  // `along`.
  if (!(along > 0.01f)) return false;
  const float across = vx * ahead.y - vy * ahead.x;
  // With heading (0, 1) and an offset of (2, 4), the part across is 2 and the limit 4 * 0.577 =
  // 2.31, so the effect lies inside the cone of 30 degrees to each side.
  if (std::fabs(across) > along * kAhead) return false;
  // Large effects reach beyond the plain range: a radius of 9 with a margin of 2 gives 11 instead
  // of 10.
  const float reach = std::max(range, radius + margin);
  return vx * vx + vy * vy < reach * reach;
}

int32_t CPlayer::IsEffectAhead(float range, float margin) {
  CGame* game = GetGame();
  if (game == nullptr) return 0;
  // The target yaw is tested and not the current yaw, so AvoidEffectAhead can check a new heading
  // before the body has turned to it.
  const Vec4 ahead = Vec4::Vec4XYZ(-std::sin(motion.targetYaw), -std::cos(motion.targetYaw), 0.0f);
  int32_t index = -1;
  // Each call writes the index of the slot it found, and the next search starts one past it.
  for (EfxSlot* slot = EfxEnumLive(&game->efx, 0, &index); slot != nullptr;
       slot = EfxEnumLive(&game->efx, index + 1, &index)) {
    const EfxObject* o = slot->object;
    if (EffectLiesAhead(*GetPos(), ahead, o->position, o->hitSphere[0], range, margin)) return 1;
  }
  return 0;
}

int32_t CPlayer::AvoidEffectAhead(float range, float margin) {
  if (IsEffectAhead(range, margin) == 0) return 0;
  // The side comes from weaveSide alone, with no test of which way is free. The result then tells
  // whether the new heading is blocked too.
  motion.targetYaw = WrapAngle(motion.targetYaw + (weaveSide != 0 ? -kAvoidTurn : kAvoidTurn));
  const float limit = TurnLimit(*this);
  const float turn = std::clamp(WrapAngle(motion.targetYaw - motion.yaw), -limit, limit) * 0.5f;
  motion.yaw = WrapAngle(motion.yaw + turn);
  TurnMoveVector();
  return IsEffectAhead(range, margin);
}

void CPlayer::GainSkillExp(int32_t foeLevel, int32_t forced) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  // The time adds up before the tests, so it also grows while learning is switched off.
  learnTime += TickStep();
  if (game->flags.GetFlag(kFlagNoLearning) != 0 || (motion.stateBits & 0x80000) != 0) return;
  // Rolls come at most once per 30 units of gathered time; a forced call skips the wait but
  // restarts it as well.
  if (learnTime < 30.0f && forced == 0) return;
  learnTime = 0.0f;
  const int32_t member = scene->GetMemberIdOfChar(this);
  if (member < 0 || memberBlock == nullptr) return;
  const bool controlled = game->ControlledCharacter == this;
  for (int32_t i = 0; i < kSkillSlotCount; ++i) {
    SkillSlot& s = memberBlock->skills[i];
    // Only slots with a valid id and no level yet can be learned.
    if (s.level > 0 || s.id < 0) continue;
    const SkillRecord* skill = scene->FindSkill(s.id);
    if (skill == nullptr) continue;
    const int32_t need = SkillFoeLevel(*skill);
    if (need > foeLevel) continue;
    // The chance grows with the square of the lead. Foe level 5 against a need of 3, not forced,
    // gives n = 3: 27 in 1000 for a member and 90 in 1000 for the controlled character.
    const int32_t n = forced + 1 + (foeLevel - need);
    const int32_t chance = (controlled ? 10 : 3) * n * n;
    const bool learned = crt::rand() % 1000 < chance || (forced != 0 && game->flags.GetFlag(kFlagForceLearn) != 0);
    if (!learned) continue;

    game->flags.words[kFlagForceLearn] = 0;
    // The slot gets its level before SkillUse runs below, so the skill is already learned when it
    // is used.
    s.gathered = skill->nextExp[0];
    s.level = 1;
    const Vec4 above = Vec4::Vec4XYZ(0.0f, 0.0f, 2.0f);
    SpawnBounceText(GetPos(), this, &above, GetText(kTextSkillLearned), 0xff7fff7fu, 1.0f, 0);
    scene->PlayMemberVoice(typeCode - 1, 5);
    if (member <= 9) PopupQueueAdd(1, member, i, 0);
    // Used at once for free: the leader's gauge gets the cost back first.
    // Another member's budget is its own 10000 and SkillUse takes nothing
    // from it, so the party's gauge is left as it is.
    const int32_t id = scene->GetSlotSkillId(member, i);
    int32_t cost = 0, budget = 0;
    GetSkillPayment(&cost, &budget, 0, skill->spCost, 0);
    if (controlled) scene->spGauge = budget + cost;
    actionState = s.id;
    actionPhase = 3;
    SkillUse(this, id, &s);
    // Adding the cost can lift the gauge past full, so it is brought back into range only after
    // SkillUse.
    scene->spGauge = std::clamp(scene->spGauge, 0, GameMain::kSpGaugeFull);
    SetColorFade(&motion.specularPulse, 0.0f, 0.0f, 0.0f, 0.5f, 0.35f, 0.35f, 1.0f, 4.0f, 12.0f);
    scene->camera.ZoomFOV(this, 45, 0.6f, 1.0f);
    RequestTimeScale(0.01f, 35);
    scene->SetScreenFade(2, 0.5f, 10);
    CharEffectRequest r{};
    r.owner = this;
    r.effectId = kLearnEffect;
    r.side = 12;
    r.flags = 0x80000;
    r.attachMode = 12;
    r.valueE = static_cast<int16_t>(layers[0].hitStopTime);
    r.valueF = static_cast<int16_t>(layers[0].hitSlowTime);
    r.valueG = GetHitFloatPow();
    scene->PlayCharEffect(&r, nullptr);
    scene->skillAction = 1;
    // The flag goes into the combined flags and the layer's own, so both agree from this tick on.
    motion.actFlagsAll |= 0x20;
    layers[0].actFlags |= 0x20;
    // One skill at most is learned per call; the remaining slots wait for a later roll.
    return;
  }
}
