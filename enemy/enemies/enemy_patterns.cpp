/*
 * Supplies the steps that the enemy classes share: claiming and releasing a monster, parking it
 * out of play, finding a free one and reviving it as a helper. A claim lives in the monster's
 * motion.parent, so the releaser must be the one that claimed. FirstFreeMonster does not look at
 * claims, which is why a caller wanting sole use has to follow it with ClaimMonster.
 */
#include <atomic>
#include <cmath>

#include "actor/arrange_base.h"
#include "actor/object_factory.h"
#include "chardef/object_set.h"
#include "core/table/number.h"
#include "enemy/enemies/enemies.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kMonsterKind = 0x4;
constexpr float kParkedBelowX = -50000.0f;
constexpr float kParkX = -100000.0f;

}  // namespace

bool ClaimMonster(CCharMgr* monster, CCharMgr* claimer) {
  if (monster == nullptr) return false;
  std::atomic_ref<CCharMgr*> holder(monster->motion.parent);
  // The exchange succeeds on a null holder alone, so the first claimer wins. Its result is ignored
  // because the load also accepts a monster that this claimer already holds.
  CCharMgr* expected = nullptr;
  holder.compare_exchange_strong(expected, claimer);
  return holder.load() == claimer;
}

void ReleaseClaim(CCharMgr* monster, CCharMgr* releaser) {
  if (monster == nullptr) return;
  std::atomic_ref<CCharMgr*> holder(monster->motion.parent);
  CCharMgr* expected = releaser;
  // Leaves the holder untouched when someone else has the claim.
  holder.compare_exchange_strong(expected, nullptr);
}

bool IsParked(const CCharMgr* monster) { return monster->motion.position.x < kParkedBelowX; }

void ParkMonster(CCharMgr* monster) {
  const Vec4& at = monster->motion.position;
  monster->SetPos(kParkX, at.y, at.z);
}

bool IsFreeMonster(const CCharMgr* monster, int32_t typeCode) {
  if (monster == nullptr || (monster->kind & kMonsterKind) == 0 || monster->typeCode != typeCode) return false;
  // A monster counts as free once dead and nearly faded out, or when parked, whatever its hp.
  const bool faded = monster->status.hp < 1.0f && monster->motion.deathFade < 0.1f;
  return faded || IsParked(monster);
}

CCharMgr* FirstFreeMonster(int32_t typeCode) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (IsFreeMonster(c, typeCode)) return c;
  }
  return nullptr;
}

CCharMgr* ReviveHelper(int32_t typeCode, const Vec4& at, CCharMgr* preferred, int32_t clear,
                       const Vec4& destination, const char* motionName) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return nullptr;
  // The scene takes an offset from kMonsterCodeBase, not the full type code.
  CCharMgr* m =
      scene->RespawnMonster(typeCode - static_cast<int32_t>(kMonsterCodeBase), &at, preferred, clear);
  if (m == nullptr) return nullptr;
  if (auto* monster = dynamic_cast<CMonster*>(m)) monster->targetPoint = destination;
  m->ChangeAnimationByName(motionName, -1, 1);
  return m;
}

void PushHelperAway(CCharMgr* helper, float k, float angle) {
  Vec4 push = Vec4::Vec4XYZ(0.0f, -k * RandFloat(), 0.0f);
  push.RotateZ(angle);
  helper->motion.pushVector = push;
}

void GoToPoint(CMonster& m, const Vec4& point) {
  MovementOrder& o = m.thinkState.order;
  // The order and facing timers are short, so callers still on their way repeat this call.
  o.code = 7;
  o.timer = 10;
  o.destination = point;
  m.thinkState.facingMode = kFacingFree;
  m.thinkState.facingTimer = 10;
}

Vec4 NodeTranslation(const ModelNode& node) {
  return Vec4::Vec4XYZW(node.m_world.m[12], node.m_world.m[13], node.m_world.m[14], 1.0f);
}

int32_t MotionIndex(CCharMgr& c, const char* name) {
  return c.objectSetTable != nullptr ? c.objectSetTable->FindAnimeSet(c.motion.objectSetIndex, name) : -1;
}
