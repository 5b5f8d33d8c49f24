/*
 * Gives a set of ordinary enemies their special rules: waking neighbours, returning to a saved
 * spot, ending themselves, showing an aura and limiting attacks. AISetup prepares the state, Think
 * watches for events and records them, and RuleCondition19 answers 1 or 0, often from that record.
 * CustomBehaviour1 returns 1 while it has more to do and 0 when done. Times are compared with
 * motion.globalTimer. Enemies that end themselves go through Collapse, after which their
 * ProcessDeath holds the death timer.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "enemy/enemies/enemies.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "platform/crt.h"
#include "script/expr/script_value.h"
#include "sound/sound_table.h"

namespace {

constexpr int32_t kWorkValue = 33;  // the first action-script work value
constexpr uint32_t kMonsterKind = 0x4;
constexpr float kNoPoint = -100000.0f;
constexpr float kPointBelowX = -50000.0f;
constexpr uint32_t kDisturbedBit = 1u << 26;
constexpr int32_t kWarpOrder = 8;
constexpr int32_t kRetreatOrder = 4;
constexpr int32_t kWarpSound = 276;
constexpr int32_t kBurstEffect = 1030370;
constexpr int32_t kBurstTicks = 90;
constexpr int32_t kFlashTicks = 10;

bool Plays(CCharMgr& c, const char* name) { return std::strcmp(c.GetAnimationName(-1), name) == 0; }
bool NameHas(CCharMgr& c, const char* part) { return std::strstr(c.GetAnimationName(-1), part) != nullptr; }

void SetWorkValue(CCharMgr& c, int32_t v) {
  ScriptValue value{};
  value.SetInt(v);
  c.SetInfo(&value, kWorkValue);
}

// The collapse of a monster that ends itself: the death timer starts past
// the rewards.
void Collapse(CMonster& m) {
  SetWorkValue(m, 1);
  m.status.hp = 0.0f;
  m.motion.deathTimer = 5.0f;
  m.ChangeAnimationByName("ANI_DEAD", -1, 1);
  // These are the flags that the self-ending enemies set in AISetup.
  ClearCharAtariFlags(&m, 0x201);
  m.thinkState.alertState = kAlertNew;
}

// While the collapse motion plays, the death timer is held where the
// rewards are passed by.
void HoldCollapse(CMonster& m) {
  if (Plays(m, "ANI_DEAD") && m.motion.deathTimer > 0.0f) m.motion.deathTimer = 5.0f;
}

int32_t Difficulty() {
  const CGame* game = GetGame();
  return game != nullptr ? game->GetDifficulty() : 2;
}

}  // namespace

// Works as an action rather than a test: it wakes idle, living monsters of the same type within 25
// units and then answers 0.
int CMonsE0103::RuleCondition19() {
  const Vec4& own = motion.position;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    // The cheap tests first: the cast is what a scan of a full list costs.
    CArrangeBase* o = GetArrangeObject(i);
    if ((o->kind & kMonsterKind) == 0) continue;
    const Vec4& at = *o->GetPos();
    const float dx = at.x - own.x;
    const float dy = at.y - own.y;
    // The sum test trims the diagonals slightly: offsets of 17.6 and 17.6 fail at 35.2 although
    // their squares add up to 619.5. The negated form also rejects NaN.
    if (!(std::fabs(dx) + std::fabs(dy) < 35.0f) || !(dx * dx + dy * dy < 625.0f)) continue;
    auto* m = dynamic_cast<CMonster*>(o);
    if (m == nullptr || m == this || m->typeCode != typeCode || m->status.hp < 1.0f) continue;
    if (m->thinkState.alertState != kAlertIdle) continue;
    const float leash = m->motion.actionRange;
    // Monsters that have strayed from home beyond their action range are left idle.
    if (m->homePoint.DistSq2(m->motion.position) > leash * leash) continue;
    m->thinkState.alertState = kAlertNoticed;
  }
  return 0;
}

void CMonsE0152::AISetup() {
  savedPoint = Vec4{kNoPoint, 0.0f, 0.0f, 0.0f};
  returnTime = 0.0f;
}

int CMonsE0152::Think() {
  // Each disturbed think moves the point and the time along, so the wait of 360 counts from the
  // last one.
  if (work.activated != 0 && (motion.stateBits & kDisturbedBit) != 0) {
    savedPoint = motion.position;
    returnTime = motion.globalTimer + 360.0f;
  }
  return 1;
}

int CMonsE0152::RuleCondition19() { return returnTime <= motion.globalTimer && savedPoint.x > kPointBelowX; }

int CMonsE0152::CustomBehaviour1() {
  if (savedPoint.x <= kPointBelowX) {
    ExecActionNow(76, 10, 6.0f, 1.0f, 0.0f, 1.0f, 1.0f);
    return 0;
  }
  if (motion.position.DistSq3(savedPoint) > 4.0f) {
    GoToPoint(*this, savedPoint);
    return 1;
  }
  return 0;
}

void CMonsE0205::AISetup() { SetCharAtariFlags(this, 0x201); }

int CMonsE0205::CustomBehaviour1() {
  CCharMgr* t = motion.target;
  // Height alone is compared; horizontal distance plays no part.
  if (t != nullptr && std::fabs(motion.position.z - t->motion.position.z) < 1.0f) Collapse(*this);
  return 0;
}

int CMonsE0205::ProcessDeath(int32_t think) {
  // Holding comes first so that the base step runs on the held timer.
  HoldCollapse(*this);
  return CMonster::ProcessDeath(think);
}

void CMonsE0303::AISetup() {
  burstTime = -1.0f;
  flashTime = 0.0f;
  SetCharAtariFlags(this, 0x201);
}

int CMonsE0303::CustomBehaviour1() {
  const float clock = motion.globalTimer;
  // A negative value marks a countdown not yet started. Started at clock 1000, burstTime becomes
  // 1090, flashes fall due at 1000, 1010 and so on, and the first call at or after 1090 collapses.
  if (burstTime < 0.0f) burstTime = clock + kBurstTicks;
  if (clock < burstTime) {
    if (flashTime <= clock) {
      SetColorFade(&motion.colourPulse, 0.0f, 0.0f, 0.0f, 0.8f, 0.2f, 0.0f, 0.0f, 1.0f, 20.0f);
      RequestEffectOn(*this, kBurstEffect, motion.model != nullptr ? &motion.model->m_world : nullptr);
      flashTime = clock + kFlashTicks;
    }
    MovementOrder& o = thinkState.order;
    o.code = 1;
    o.timer = 10;
    thinkState.facingMode = kFacingTarget;
    thinkState.facingTimer = 10;
    return 1;
  }
  Collapse(*this);
  return 0;
}

int CMonsE0303::ProcessDeath(int32_t think) {
  HoldCollapse(*this);
  thinkState.alertState = kAlertNew;
  return CMonster::ProcessDeath(think);
}

int CMonsE0403::RuleCondition19() {
  CCharMgr* t = motion.target;
  // The answer is 0 while the target's animation name shows it being hit or knocked down, but 1
  // with no target or above difficulty 3.
  if (t == nullptr || Difficulty() > 3) return 1;
  return NameHas(*t, "DAMAGE") || NameHas(*t, "KNOCKDOWN") ? 0 : 1;
}

void CMonsE0950::AISetup() {
  ModelNode* node = motion.model != nullptr ? FindModelNode(motion.model, AuraNode(), 0) : nullptr;
  // Keeps the address of the node's own matrix, so later requests use its current pose. The
  // pointer is good for as long as the model node is.
  auraMatrix = node != nullptr ? &node->m_world : nullptr;
  effectTime = 0.0f;
}

int CMonsE0950::Think() {
  if (work.activated != 0 && effectTime <= motion.globalTimer) {
    RequestEffectOn(*this, AuraEffect(), auraMatrix);
    effectTime = motion.globalTimer + 10.0f;
  }
  return 1;
}

// Starting from the present order keeps one that is already running from sounding in Think.
void CMonsE5302::AISetup() { lastOrder = thinkState.order.code; }

int CMonsE5302::Think() {
  if (work.activated == 0) return 1;
  const int32_t mode = thinkState.order.code;
  if (mode != lastOrder && mode == kWarpOrder) {
    if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoiceAt(kWarpSound, &motion.position.x, 100, 0, 0, 0, 1.0f, 0);
  }
  lastOrder = mode;
  return 1;
}

int CMonsE5306::Update(int32_t think, int32_t lastTick, int32_t alwaysActive) {
  const AlertState s = thinkState.alertState;
  if (s == kAlertReset || s == kAlertIdle) motion.propByte = 1;
  if (s == kAlertReset) ChangeAnimationByName("ANI_UNI3", -1, 1);
  return CMonster::Update(think, lastTick, alwaysActive);
}

void CMonsE5453::AISetup() {
  retreated = 0;
  checkTime = 0.0f;
}

int CMonsE5453::Think() {
  // This latches: a later order does not clear it, RuleCondition19 does.
  if (work.activated != 0 && thinkState.order.code == kRetreatOrder) retreated = 1;
  return 1;
}

int CMonsE5453::RuleCondition19() {
  if (retreated == 0) return 0;
  const float clock = motion.globalTimer;
  if (clock < checkTime) return 1;
  CCharMgr* t = motion.target;
  GameMain* scene = GetGameMain();
  if (t != nullptr && scene != nullptr) {
    const Vec4 to = t->motion.position.Sub(motion.position);
    // The check wants a target more than 2 units lower. It starts 3 units towards it and 1 up,
    // traces 100 down, and clears the retreat if the surface normal leans towards the target by
    // more than 0.25. A target straight below leaves dir zero, so the dot product is 0 and the
    // check fails.
    if (to.z < -2.0f) {
      Vec4 dir = Vec4::Vec4XYZ(to.x, to.y, 0.0f);
      const float len = dir.Length2();
      if (len > 0.0f) dir = dir.Scale(1.0f / len);
      const Vec4 start = motion.position.Add(Vec4::Vec4XYZ(dir.x * 3.0f, dir.y * 3.0f, 1.0f));
      const Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, -100.0f);
      Vec4 hit{}, normal{};
      if (scene->TestMapCollision(&start, &down, &hit, &normal, 3, nullptr) != 0 &&
          dir.x * normal.x + dir.y * normal.y > 0.25f) {
        retreated = 0;
        return 0;
      }
    }
  }
  // A failed check is repeated after 30 to 37; until then the answer stays 1.
  checkTime = clock + 30.0f + static_cast<float>(crt::rand() & 7);
  return 1;
}

ModelNode* CMonsEventAttack::PromptNode() {
  return xform.piyoNode != nullptr ? xform.piyoNode : motion.model;
}

void CMonsEventAttack::EventAttack() {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return;
  ModelNode* node = PromptNode();
  const Vec4 at = node != nullptr ? NodeTranslation(*node) : motion.position;
  scene->SetActionPrompt(1, &at, name, "PA_EvAtk", this, "", node, 1, 2.5f, game->ControlledCharacter);
}

int CMonsB051::ProcessDeath(int32_t think) {
  // Caps the timer and restores full fade before the base step sees either.
  if (motion.deathTimer > 5.0f) {
    motion.deathTimer = 5.0f;
    motion.deathFade = 1.0f;
  }
  return CMonster::ProcessDeath(think);
}

int CMonsB099::RuleCondition19() {
  const int32_t difficulty = Difficulty();
  // Difficulty 4 has no limit. Otherwise it is 3 at difficulty 1 and 4 elsewhere, less one while
  // this enemy is knocked down: at difficulty 2, knocked down, three attackers near the leader
  // already give 0.
  if (difficulty == 4) return 1;
  int32_t limit = difficulty == 1 ? 3 : 4;
  if (NameHas(*this, "KNOCKDOWN")) --limit;
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (leader == nullptr) return 1;
  int32_t attackers = 0;
  const Vec4& near = leader->motion.position;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* o = GetArrangeObject(i);
    if ((o->kind & kMonsterKind) == 0 || o->GetPos()->DistSq3(near) > 25.0f) continue;
    auto* m = dynamic_cast<CMonster*>(o);
    if (m == nullptr || (m->typeCode != 0x10009a && m->typeCode != 0x100080)) continue;
    // This enemy is not excluded, so its own attack counts if its type matches.
    if (m->status.hp < 1.0f || IsParked(m) || m->thinkState.alertState != kAlertEngaged) continue;
    if (NameHas(*m, "ANI_ATK")) ++attackers;
  }
  return attackers < limit ? 1 : 0;
}
