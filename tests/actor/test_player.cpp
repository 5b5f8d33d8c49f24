/*
 * Exercises the rules CPlayer adds to a character: the trail followers walk along, the search for
 * worn equipment, attack attribute and skill cost, its own versions of base operations, and the
 * animation cache with its fallbacks. Much of the state read lies outside the player, in the
 * member blocks, gauge and charge of the main game object. ControlledCharacter decides whether a
 * player counts as the leader, so tests that point it at a local player set it back to null before
 * they end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "actor/player.h"
#include "chardef/object_set.h"
#include "core/table/char_table.h"
#include "tests/actor/actor_fixture.h"

namespace {

using PlayerTest = ActorTest;

Vec4 OnX(float x) { return Vec4{x, 0.0f, 0.0f, 1.0f}; }

// Counts the nodes behind the head, so a trail with only its head position has length 0.
int32_t TrailLength(const FollowTrail& head) {
  int32_t n = 0;
  for (const FollowTrail* node = head.next; node != nullptr; node = node->next) ++n;
  return n;
}

TEST_F(PlayerTest, TrailPushesResetsAndWalks) {
  CPlayer p;
  // Each push copies the head's old position into a new node right behind it. After 1, 2, 3 the
  // head holds 3 and the nodes hold 2, 1 and the starting 0.
  for (float x : {1.0f, 2.0f, 3.0f}) PushFollowTrail(&p.followTrail, OnX(x), 0);
  // The newest point is the head; older ones follow, newest first.
  EXPECT_EQ(p.followTrail.headPos.x, 3.0f);
  ASSERT_EQ(TrailLength(p.followTrail), 3);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 0), &p.followTrail);
  // Zero or a negative index gives the head itself, while an index past the last node gives null.
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, -4), &p.followTrail);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 1)->headPos.x, 2.0f);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 3)->headPos.x, 0.0f);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 3)->next, nullptr);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 4), nullptr);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 2)->prev, GetFollowTrailNode(&p.followTrail, 1));

  // With the last argument 1 the position replaces the head and the whole chain is dropped; no
  // node is added.
  PushFollowTrail(&p.followTrail, OnX(9.0f), 1);
  EXPECT_EQ(p.followTrail.next, nullptr);
  EXPECT_EQ(p.followTrail.headPos.x, 9.0f);
}

TEST_F(PlayerTest, TrailTrimRemoveAndResetOnANode) {
  CPlayer p;
  for (float x : {1.0f, 2.0f, 3.0f, 4.0f}) PushFollowTrail(&p.followTrail, OnX(x), 0);
  // Nodes now hold 3, 2, 1, 0.
  FollowTrail* third = GetFollowTrailNode(&p.followTrail, 3);
  // Drops what lies between the head and the given node: 3 and 2 go, 1 and 0 stay, and the kept
  // node is linked back to the head.
  TrimFollowTrail(&p.followTrail, third);
  ASSERT_EQ(TrailLength(p.followTrail), 2);
  EXPECT_EQ(p.followTrail.next, third);
  EXPECT_EQ(third->prev, &p.followTrail);

  PushFollowTrail(&p.followTrail, OnX(5.0f), 0);  // 4, 1, 0
  // Takes the node holding 1 out of the middle, leaving 4 and 0, which must then be linked in both
  // directions.
  RemoveFollowTrailNode(GetFollowTrailNode(&p.followTrail, 2));
  ASSERT_EQ(TrailLength(p.followTrail), 2);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 2)->headPos.x, 0.0f);
  EXPECT_EQ(GetFollowTrailNode(&p.followTrail, 2)->prev, p.followTrail.next);

  // A reset on a node hands the position to the node before it and drops
  // the rest.
  PushFollowTrail(GetFollowTrailNode(&p.followTrail, 2), OnX(7.0f), 1);
  // The nodes were 4 and 0. The reset on the second wrote 7 over the 4 and removed the node it was
  // called on.
  ASSERT_EQ(TrailLength(p.followTrail), 1);
  EXPECT_EQ(p.followTrail.next->headPos.x, 7.0f);

  TrimFollowTrail(&p.followTrail, nullptr);
  EXPECT_EQ(p.followTrail.next, nullptr);
}

TEST_F(PlayerTest, SwappingATrailWithAnEmptyOne) {
  CPlayer a, b;
  PushFollowTrail(&a.followTrail, OnX(1.0f), 0);
  PushFollowTrail(&a.followTrail, OnX(2.0f), 0);
  b.followTrail.headPos = OnX(8.0f);
  FollowTrail* first = a.followTrail.next;
  SwapFollowTrails(&a.followTrail, &b.followTrail);
  EXPECT_EQ(a.followTrail.next, nullptr);
  EXPECT_EQ(a.followTrail.headPos.x, 8.0f);
  EXPECT_EQ(b.followTrail.next, first);
  // The heads are embedded in the players, so after the swap the first node has to point back to
  // its new head; otherwise its link would lead into the other player.
  EXPECT_EQ(first->prev, &b.followTrail);
  EXPECT_EQ(b.followTrail.headPos.x, 2.0f);
  EXPECT_EQ(TrailLength(b.followTrail), 2);
}

// Fills one record and writes its index into the data as text, so records with the same item can
// be told apart.
EquipRecord& Record(CGame& game, int i, uint16_t item, int8_t owner, uint8_t kind) {
  EquipRecord& r = game.equipment.records[i];
  r.itemId = item;
  r.owner = owner;
  r.slotKind = kind;
  std::snprintf(reinterpret_cast<char*>(r.data), sizeof r.data, "rec%d", i);
  return r;
}

TEST_F(PlayerTest, EquipmentRecordSearches) {
  for (EquipRecord& r : game.equipment.records) r.itemId = 0xFFFE;  // nobody's
  CPlayer p;
  p.typeCode = 1;
  p.memberBlock = &main.members[0];
  main.members[0].equipIds[0] = 5;   // weapon
  main.members[0].equipIds[3] = 12;  // second accessory
  Record(game, 3, 5, 2, 1);        // another owner's weapon 5
  Record(game, 4, 0xFFFF, 1, 1);   // this owner's default weapon
  Record(game, 6, 5, 1, 0);        // armour 5
  Record(game, 7, 12, 1, 3);       // accessory 12

  // Item, owner and slot kind must all match. The worn weapon 5 exists only for owner 2 or as
  // armour, so the search falls back to this owner's 0xFFFF record.
  EXPECT_EQ(p.FindWeaponRecord(-2), game.equipment.records[4].data) << "falls back to the empty record";
  EXPECT_EQ(p.FindArmorRecord(5), game.equipment.records[6].data);
  EXPECT_EQ(p.FindAccessory2Record(-3), game.equipment.records[7].data);
  EXPECT_EQ(p.FindAccessory1Record(-2), nullptr) << "nothing worn, no default";
  // Now an exact match exists. It wins although the default record comes earlier in the array.
  Record(game, 9, 5, 1, 1);
  EXPECT_EQ(p.FindWeaponRecord(-2), game.equipment.records[9].data);
  EXPECT_EQ(p.FindWeaponRecord(6), game.equipment.records[4].data);
}

TEST_F(PlayerTest, AttackAttributeFromOverrideBitsElseTheWeapon) {
  CPlayer p;
  p.kind = 1;
  p.typeCode = 1;  // member 0
  main.members[0].attackType = 42;
  const struct {
    uint8_t bits;
    int32_t attr;
  } cases[] = {{0, 42}, {1, 24}, {3, 24}, {2, 25}, {6, 25}, {4, 26}, {7, 60}};
  for (const auto& c : cases) {
    p.attrOverride = c.bits;
    EXPECT_EQ(p.GetAttackAttribute(), c.attr) << int(c.bits);
  }
  // Member numbers outside the party range give attribute 0.
  EXPECT_EQ(GetMemberWeaponAttribute(10), 0);
  EXPECT_EQ(GetMemberWeaponAttribute(-1), 0);
}

TEST_F(PlayerTest, SkillCostAgainstTheGauge) {
  CPlayer p;
  p.kind = 1;
  p.typeCode = 1;
  SkillRecord skill{};
  // A non-leader pays from a full 10000.
  main.spGauge = 0;
  // One cost point takes 100 from the gauge, so 100 points use exactly the 10000 and 101 would
  // need 10100. The empty shared gauge does not matter here.
  skill.spCost = 100;
  EXPECT_EQ(p.CanPaySkill(&skill), 1);
  skill.spCost = 101;
  EXPECT_EQ(p.CanPaySkill(&skill), 0);

  game.ControlledCharacter = &p;
  main.members[0].equipEffects[kEffectSpCostCut] = 10;
  // Ten percent of 30 is 3 points, so the price is 2700: that amount passes and 2699 is one short.
  skill.spCost = 30;  // 3000 less 3 x 100
  main.spGauge = 2700;
  EXPECT_EQ(p.CanPaySkill(&skill), 1);
  main.spGauge = 2699;
  EXPECT_EQ(p.CanPaySkill(&skill), 0);
  main.members[0].equipEffects[kEffectSpCostCut] = -10;  // only a cut counts
  main.spGauge = 2999;
  EXPECT_EQ(p.CanPaySkill(&skill), 0);
  game.ControlledCharacter = nullptr;
}

TEST_F(PlayerTest, PlayerVersionsOfTheBaseOperations) {
  CPlayer p;
  EXPECT_EQ(p.IsBusy(), 0);
  p.actionPhase = 3;
  EXPECT_EQ(p.IsBusy(), 1);
  p.slideVelocity = Vec4{1, 2, 3, 0};
  p.speedOverride = 2.0f;
  p.ResetMoveState(1);
  EXPECT_EQ(p.IsBusy(), 0);
  EXPECT_EQ(p.actionState, -1);
  EXPECT_EQ(p.slideVelocity.x, 0.0f);
  EXPECT_EQ(p.speedOverride, 0.0f);

  p.speedOverride = 0.5f;
  // The player's own override does not enter the factor. Only a nonzero main.speedOverride
  // replaces the default of 1.
  EXPECT_EQ(p.GetMoveSpeedFactor(), 1.0f);
  main.speedOverride = 1.5f;
  EXPECT_EQ(p.GetMoveSpeedFactor(), 1.5f);
  main.speedOverride = 0.0f;

  CPlayer other;
  p.lastFoe = &other;
  p.lastFoeMemory = 300.0f;
  // Forgetting the object clears the pointer and its remaining memory time together.
  p.ForgetObject(&other);
  EXPECT_EQ(p.lastFoe, nullptr);
  EXPECT_EQ(p.lastFoeMemory, 0.0f);

  p.attackSpeed = 0.3f;
  p.StartAttack();
  EXPECT_EQ(p.attackSpeed, 1.0f);

  main.chargeCounter = 5.0f;
  main.chargeReady = 1;
  // The charge is shared through the main object, so a player who is not in control must not clear
  // it.
  p.ClearCharge();
  EXPECT_EQ(main.chargeCounter, 5.0f) << "not the leader";
  game.ControlledCharacter = &p;
  p.ClearCharge();
  EXPECT_EQ(main.chargeCounter, 0.0f);
  EXPECT_EQ(main.chargeReady, 0);

  other.SetPos(4.0f, 5.0f, 6.0f);
  game.ControlledCharacter = &other;
  // The follow point is taken from the controlled character, not from the player's own position.
  p.ResetFollowPoint();
  EXPECT_EQ(p.followTrail.headPos.y, 5.0f);
  game.ControlledCharacter = nullptr;
}

TEST_F(PlayerTest, CachedAnimationFallbacks) {
  const char* names[] = {"ANI_RUN", "ANI_DAMAGE", "ANI_WAIT", "ANI_DAMAGE_F", "ANI_SLIDE_L", "ANI_ROTATE_L"};
  AnimeSet anims[6] = {};
  for (int32_t i = 0; i < 6; ++i) {
    std::strcpy(anims[i].name, names[i]);
    anims[i].sum = NameByteSum(names[i]);
  }
  ObjectSet set{};
  set.anims = anims;
  set.animCount = 6;

  CPlayer p;
  p.kind = 1;
  p.CacheAnimIndices(&set);
  const struct {
    int32_t slot;
    int32_t index;
  } common[] = {{4, 0}, {5, 0}, {6, 5}, {8, 2}, {15, 3}, {16, 1}, {17, 1}, {18, 1}, {19, -1}, {22, -1}, {0, -1}};
  // Slots 16 to 18 have no directed animation in the set and fall back to "ANI_DAMAGE" at index 1;
  // slot 15 finds "ANI_DAMAGE_F" at index 3. Slots with no match or fallback get -1.
  for (const auto& c : common) EXPECT_EQ(p.cachedAnims[c.slot], c.index) << c.slot;
  EXPECT_EQ(p.playerAnims[19], 2) << "ANI_SLIDE from ANI_WAIT";
  EXPECT_EQ(p.playerAnims[20], 4);
  EXPECT_EQ(p.playerAnims[21], 2);
  EXPECT_EQ(p.playerAnims[0], -1);

  // Without "ANI_DAMAGE" a missing directed damage stays -1; a kind that is
  // no party character leaves the player's own untouched.
  set.animCount = 1;
  p.kind = 2;
  // A marker value that shows whether the call writes to the player's own table.
  p.playerAnims[19] = 77;
  p.CacheAnimIndices(&set);
  EXPECT_EQ(p.cachedAnims[17], -1);
  // With "ANI_RUN" as the only animation left, the turning slot falls back to it.
  EXPECT_EQ(p.cachedAnims[6], 0);
  EXPECT_EQ(p.playerAnims[19], 77);

  // A null set is accepted and empties the common cache, so no index into an earlier set remains.
  p.CacheAnimIndices(nullptr);
  for (int32_t index : p.cachedAnims) EXPECT_EQ(index, -1);
}

}  // namespace
