/*
 * Holds the party character's own state on top of CCharMgr: setup and teardown, speed and
 * attribute queries, equipment records, the follow trail and the skill cost check. Several
 * overrides handle the player's fields first and then pass the call to the base class. The trail
 * is a doubly linked list whose head lives inside the player while its other nodes come from
 * MemAlloc, so the list functions must keep the two apart. Charge, gauge and member data belong to
 * the game scene, which is looked up and tested for null before use.
 */
#include "actor/player.h"

#include <numbers>

#include "core/table/number.h"
#include "core/memory/mem_alloc.h"
#include "core/table/char_table.h"
#include "core/table/item_table.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

CPlayer::CPlayer() {
  motion.turnSpeed = 0.75f;
  motion.currentSpeed = 0.0f;
  motion.acceleration = 0.01f;
  motion.deceleration = 0.01f;
  motion.maxSpeed = 0.05f;
  randomPhase = RandFloat() * 2.0f * std::numbers::pi_v<float>;
  // Coins and items within three units slide to a party character, at up
  // to a unit a tick (the pull is a third of the range).
  pickupRange = 3.0f;
}

CPlayer::~CPlayer() {
  // The first node is passed, not the head: the head is a member of this object and must not reach
  // MemFree.
  if (followTrail.next != nullptr) FreeFollowTrailNodes(followTrail.next);
  followTrail.next = nullptr;
  if (faceTexture != -1) {
    // The frame being drawn may still show the face.
    if (CGLOBAL* global = GetGlobalObject()) global->AtodeReleaseTexture(faceTexture);
    if (GameMain* scene = GetGameMain()) scene->faceWord = 0;
    faceTexture = -1;
  }
  FreeAfterimages();
  // The HUD's lists may show this member: they wait for the next build.
  if (GameMain* scene = GetGameMain()) scene->hudReady = 0;
}

// Fills the three slots in a ring, so a fourth request replaces the oldest snapshot even if it
// still has time left. An index outside 0 to 2 starts again at 0.
void StartAfterimage(CPlayer* character, int32_t lifetime) {
  if (character == nullptr) return;
  const uint8_t next = character->nextAfterimage < 3 ? character->nextAfterimage : 0;
  UpdateModelSubs(&character->afterimages[next]);
  character->afterimageLife[next] = static_cast<float>(lifetime);
  character->afterimageInitialLife[next] = static_cast<float>(lifetime);
  character->nextAfterimage = static_cast<uint8_t>(next == 2 ? 0 : next + 1);
}

void CPlayer::FreeAfterimages() {
  for (ModelView& view : afterimages) FreeModelSubs(&view);
}

// The slide vectors are cleared on every call; only a non-zero flag also drops the running action,
// which lets IsBusy fall back to the state bits alone.
void CPlayer::ResetMoveState(int32_t flag) {
  slideVelocity = Vec4{};
  slideWork = Vec4{};
  if (flag != 0) {
    if (GameMain* scene = GetGameMain()) {
      scene->propertyByte = 0;
      scene->moveStateWord = 0;
    }
    actionPhase = 0;
    actionState = -1;
    speedOverride = 0.0f;
  }
  CCharMgr::ResetMoveState(flag);
}

int CPlayer::IsBusy() {
  if ((motion.stateBits & 0x801) != 0) return 1;
  return actionPhase != 0 ? 1 : 0;
}

// Drops each pointer to the object held here, so none is followed after the object goes; the base
// class then clears its own.
void CPlayer::ForgetObject(CArrangeBase* object) {
  if (lastFoe == object) {
    lastFoe = nullptr;
    lastFoeMemory = 0.0f;
  }
  if (followed == object) followed = nullptr;
  if (queuedSkillObject == object) queuedSkillObject = nullptr;
  CCharMgr::ForgetObject(object);
}

// A step animation looks where the leader itself looks; otherwise the
// framing follows the leader's position.
Vec4* CPlayer::GetLookAtPoint() {
  // The test for a negative result keeps it from matching a table entry that is negative as well.
  const int32_t anim = GetAnimation(-1);
  if (anim >= 0 && (anim == playerAnims[kPlayerAnimStepF] || anim == playerAnims[kPlayerAnimStepB]))
    return &motion.lookAt;
  return CCharMgr::GetLookAtPoint();
}

// The scene's override comes first and is returned as the factor. The character's own override
// only fixes the factor at 1, and its value is not returned here.
float CPlayer::GetMoveSpeedFactor() {
  const CGame* game = GetGame();
  if (game != nullptr && game->gameMain != nullptr && game->gameMain->speedOverride > 0.0f)
    return game->gameMain->speedOverride;
  if (speedOverride > 0.0f) return 1.0f;
  return CCharMgr::GetMoveSpeedFactor();
}

int32_t CPlayer::GetAttackAttribute() {
  // 7 must be tested first, since it also has bit 1 set and would give 24. Otherwise the lowest
  // set bit decides: 6 gives 25. With none of the three bits the member's weapon decides.
  if (attrOverride == 7) return 60;
  if ((attrOverride & 1) != 0) return 24;
  if ((attrOverride & 2) != 0) return 25;
  if ((attrOverride & 4) != 0) return 26;
  const CGame* game = GetGame();
  if (game == nullptr || game->gameMain == nullptr) return 0;
  return GetMemberWeaponAttribute(game->gameMain->GetMemberIdOfChar(this));
}

void CPlayer::StartAttack() { attackSpeed = 1.0f; }

void CPlayer::ClearCharge() {
  CGame* game = GetGame();
  // The charge is kept once in the scene, so a follower's call must not wipe the leader's.
  if (game == nullptr || game->gameMain == nullptr || GetLeaderChar() != this) return;
  game->gameMain->chargeCounter = 0.0f;
  game->gameMain->chargeReady = 0;
}

int32_t GetMemberWeaponAttribute(int32_t member) {
  const CGame* game = GetGame();
  if (member < 0 || member >= kPartyMemberCount || game == nullptr || game->gameMain == nullptr) return 0;
  return game->gameMain->members[member].attackType;
}

// ---- equipment records ----

uint8_t* CPlayer::FindEquipRecord(int32_t itemId, int32_t equipIndex, uint8_t kind) {
  CGame* game = GetGame();
  if (game == nullptr) return nullptr;
  if (itemId <= -2) {
    if (memberBlock == nullptr) return nullptr;
    itemId = memberBlock->equipIds[equipIndex];
  }
  int32_t base = itemId;
  if (game->gameMain != nullptr) {
    if (const ItemRecord* item = game->gameMain->GetItemRecord(itemId)) base = item->id;
  }
  uint8_t* fallback = nullptr;
  for (EquipRecord& record : game->equipment.records) {
    if (record.slotKind != kind || record.owner != typeCode) continue;
    if (record.itemId == base) return record.data;
    if (record.itemId == 0xFFFF) fallback = record.data;
  }
  return fallback;
}

// The worn slot and the record kind are numbered differently: the weapon is slot 0 but kind 1, the
// armour slot 1 but kind 0. The two accessories use slots 2 and 3 and share kind 3.
uint8_t* CPlayer::FindWeaponRecord(int32_t itemId) { return FindEquipRecord(itemId, 0, 1); }
uint8_t* CPlayer::FindArmorRecord(int32_t itemId) { return FindEquipRecord(itemId, 1, 0); }
uint8_t* CPlayer::FindAccessory1Record(int32_t itemId) { return FindAccessoryRecord(itemId, 0); }
uint8_t* CPlayer::FindAccessory2Record(int32_t itemId) { return FindAccessoryRecord(itemId, 1); }
uint8_t* CPlayer::FindAccessoryRecord(int32_t itemId, int32_t slot) {
  return FindEquipRecord(itemId, slot == 0 ? 2 : 3, 3);
}

// ---- follow trail ----

void CPlayer::ResetFollowPoint() {
  CCharMgr* leader = GetLeaderChar();
  PushFollowTrail(&followTrail, leader != nullptr ? *leader->GetPos() : *GetPos(), 1);
}

// The newest position is in the head and older ones follow. From a head at A, pushing B and then C
// leaves C in the head, then nodes B and A.
void PushFollowTrail(FollowTrail* trail, const Vec4& position, int32_t reset) {
  if (reset == 0) {
    auto* node = static_cast<FollowTrail*>(MemAlloc(sizeof(FollowTrail), "flist"));
    // The trail is still untouched here, so a failed allocation loses only the new position.
    if (node == nullptr) return;
    node->headPos = trail->headPos;
    node->jumpPoint = trail->jumpPoint;
    node->prev = trail;
    node->next = trail->next;
    // The old first node must be linked back to the new one before trail->next is overwritten.
    if (trail->next != nullptr) trail->next->prev = node;
    trail->next = node;
    trail->jumpPoint = 0;
    trail->headPos = position;
    return;
  }
  // A null prev marks the head, which keeps its storage and only loses the nodes after it.
  if (trail->prev == nullptr) {
    if (trail->next != nullptr) FreeFollowTrailNodes(trail->next);
    trail->headPos = position;
    return;
  }
  trail->prev->headPos = position;
  // This frees trail itself, so the caller's pointer is dead after a reset on a node.
  FreeFollowTrailNodes(trail);
}

// Each next pointer is read before its node is freed. Never pass the embedded head.
void FreeFollowTrailNodes(FollowTrail* node) {
  for (FollowTrail* after = node->next; after != nullptr;) {
    FollowTrail* next = after->next;
    MemFree(after);
    after = next;
  }
  if (node->prev != nullptr) node->prev->next = nullptr;
  MemFree(node);
}

// Removes the first node again and again, keeping the list linked at each step. A node that is
// null or not in this trail empties the list.
void TrimFollowTrail(FollowTrail* head, FollowTrail* node) {
  while (head->next != nullptr && head->next != node) {
    FollowTrail* gone = head->next;
    head->next = gone->next;
    if (gone->next != nullptr) gone->next->prev = head;
    MemFree(gone);
  }
}

void RemoveFollowTrailNode(FollowTrail* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  MemFree(node);
}

FollowTrail* GetFollowTrailNode(FollowTrail* head, int32_t n) {
  if (n < 1) return head;
  FollowTrail* node = head;
  for (int32_t i = 0; i < n && node != nullptr; ++i) node = node->next;
  return node;
}

void SwapFollowTrails(FollowTrail* a, FollowTrail* b) {
  // The first nodes point back at the address of their head, so they are redirected before the
  // contents change places; later nodes never refer to a head.
  if (a->next != nullptr) a->next->prev = b;
  if (b->next != nullptr) b->next->prev = a;
  const FollowTrail keep = *a;
  *a = *b;
  *b = keep;
}

// ---- skills ----

int CCharMgr::CanPaySkill(const SkillRecord* skill) {
  CGame* game = GetGame();
  if (skill == nullptr || game == nullptr || game->gameMain == nullptr) return 0;
  GameMain& scene = *game->gameMain;
  const int32_t budget = GetLeaderChar() == this ? scene.spGauge : GameMain::kSpGaugeFull;
  int32_t need = skill->spCost * 100;
  const int32_t member = scene.GetMemberIdOfChar(this);
  if (member >= 0 && member < kPartyMemberCount) {
    const int32_t cut = scene.members[member].equipEffects[kEffectSpCostCut];
    if (cut > 0) {
      // The cut is a percentage rounded down to whole SP. A cost of 15 with a cut of 25 saves 3,
      // so need falls from 1500 to 1200; a cost of 3 saves nothing.
      const int32_t cost = need / 100;
      need -= (cost * cut / 100) * 100;
    }
  }
  return need <= budget ? 1 : 0;
}
