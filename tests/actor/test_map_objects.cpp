/*
 * Tests what happens to the array of placed map objects when it is emptied, reset for the same map
 * or loses one character. The helpers build characters with new, and constructing one enters it in
 * the array that the tests read back through GetArrangeObject. A deletion must leave no stale
 * address behind, whether in the party slots, in other characters, in the current boss or in the
 * shared contact pool. Objects still alive at the end of a test are freed by DeleteAllMapObjects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/map_objects.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"

namespace {

// A party character that records the motions it is given.
class MapObjectPlayer : public CPlayer {
public:
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t blend) override {
    motions.push_back(std::string(name) + " " + std::to_string(layer) + " " + std::to_string(blend));
    return 1;
  }
  std::vector<std::string> motions;
};

class MapObjectsTest : public ActorTest {
protected:
  // The position in the array follows the order of these calls, which several tests rely on. A
  // kind of 0 makes the object inactive.
  CCharMgr* Place(uint32_t kind) {
    CCharMgr* c = new CCharMgr();
    c->kind = kind;
    return c;
  }
  // A negative slot builds a party character that no slot refers to, so a deletion that keeps the
  // party removes it like any other object.
  MapObjectPlayer* Member(int32_t slot) {
    auto* p = new MapObjectPlayer();
    p->kind = 1;
    if (slot >= 0) game.partyChars.entries[slot].character = p;
    return p;
  }
  std::vector<CArrangeBase*> Objects() {
    std::vector<CArrangeBase*> out;
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) out.push_back(GetArrangeObject(i));
    return out;
  }
};

TEST_F(MapObjectsTest, DeleteAllEmptiesTheArrayAndThePartySlots) {
  Place(4);
  Member(2);
  Place(0);
  EXPECT_EQ(DeleteAllMapObjects(), 1);
  EXPECT_EQ(GetArrangeObjectCount(), 0u);
  for (const PartyCharacterSlot& entry : game.partyChars.entries) EXPECT_EQ(entry.character, nullptr);
}

TEST_F(MapObjectsTest, KeepingThePartyKeepsOnlyTheSlotsCharacters) {
  CCharMgr* monster = Place(4);
  MapObjectPlayer* hero = Member(0);
  MapObjectPlayer* stray = Member(-1);  // a party character no slot holds
  CCharMgr* notQuiteParty = Place(3);   // kind bits not exactly 1
  MapObjectPlayer* mage = Member(7);
  Place(0);  // inactive objects go too
  (void)monster;
  (void)stray;
  (void)notQuiteParty;
  EXPECT_EQ(DeleteMapObjectsKeepParty(), 1);
  EXPECT_EQ(Objects(), (std::vector<CArrangeBase*>{hero, mage}));
  EXPECT_TRUE(hero->motions.empty()) << "no member was off the field";
  DeleteAllMapObjects();
}

TEST_F(MapObjectsTest, AMemberOffTheFieldIsParkedAndTheExaminedCharacterRests) {
  // hero is created first and so stands before away in the array. The walk from the end therefore
  // examines away first, and only that character gets the motion and has its phase cleared.
  MapObjectPlayer* hero = Member(0);
  MapObjectPlayer* away = Member(5);  // member 5 is off the field
  main.MemberState[0] = kMemberLeader;
  main.MemberState[5] = kMemberOffField;
  away->status.hp = 0.5f;
  away->actionPhase = 3;
  hero->actionPhase = 3;

  EXPECT_EQ(DeleteMapObjectsKeepParty(), 1);
  EXPECT_EQ(main.MemberState[5], kMemberParked);
  // The walk goes last first: the first character examined takes the motion,
  // whichever slot it fills; it lies down, having fallen.
  EXPECT_EQ(away->motions, std::vector<std::string>{"ANI_DEAD2 -1 1"});
  EXPECT_EQ(away->actionPhase, 0);
  EXPECT_TRUE(hero->motions.empty());
  EXPECT_EQ(hero->actionPhase, 3);
  EXPECT_EQ(Objects(), (std::vector<CArrangeBase*>{hero, away})) << "the parked member's character stays";

  // The first call left the member parked, so it has to be put off the field again. Its hp is
  // still 0.5, so the same lying motion is recorded a second time.
  main.MemberState[5] = kMemberOffField;
  hero->status.hp = 30.0f;
  EXPECT_EQ(ResetObjectsForSameMap(), 1);
  EXPECT_EQ(main.MemberState[5], kMemberParked);
  EXPECT_EQ(away->motions.size(), 2u);
  EXPECT_EQ(away->motions.back(), "ANI_DEAD2 -1 1");
  DeleteAllMapObjects();
}

TEST_F(MapObjectsTest, ForgettingClearsEveryPointerToTheObjectsThatGo) {
  MapObjectPlayer* hero = Member(0);
  CCharMgr* monster = Place(4);
  CCharMgr* part = Place(4);
  CCharMgr* sleeper = Place(0);  // inactive: neither asked nor forgotten
  hero->motion.target = monster;
  hero->lastAttacker = monster;
  hero->aiTarget = monster;
  hero->motion.linked = sleeper;
  hero->xform.lookTarget = monster;
  // The cast only supplies a non-null value to watch being cleared; the test reads no ModelNode
  // through it.
  hero->xform.partnerNode = reinterpret_cast<ModelNode*>(monster);
  part->motion.parent = monster;
  part->motion.parentNode = reinterpret_cast<ModelNode*>(monster);
  sleeper->motion.target = monster;

  EXPECT_EQ(ResetObjectsForSameMap(), 1);
  EXPECT_EQ(hero->motion.target, nullptr);
  EXPECT_EQ(hero->lastAttacker, nullptr);
  EXPECT_EQ(hero->aiTarget, nullptr);
  EXPECT_EQ(hero->xform.lookTarget, nullptr);
  EXPECT_EQ(hero->xform.partnerNode, nullptr);
  EXPECT_EQ(part->motion.parent, nullptr);
  EXPECT_EQ(part->motion.parentNode, nullptr);
  EXPECT_EQ(hero->motion.linked, sleeper) << "an inactive object is not forgotten";
  EXPECT_EQ(sleeper->motion.target, monster) << "nor does it forget";
  EXPECT_EQ(GetArrangeObjectCount(), 4u) << "nothing deleted";
  DeleteAllMapObjects();
}

TEST_F(MapObjectsTest, ADeletedCharacterLeavesNoPointerAndNoContactEntry) {
  CCharMgr* hunter = Place(4);
  CCharMgr* boss = Place(4);
  CCharMgr* other = Place(4);
  hunter->motion.target = boss;
  other->motion.linked = boss;
  game.currentBoss = boss;
  std::vector<CharAtari*> entries;
  // boss owns entries 0, 2 and 4, mixed with those of the others, so removing them has to close
  // the gaps: entries 1 and 3 must end at positions 0 and 1, in their old order.
  for (CCharMgr* owner : {boss, other, boss, hunter, boss}) {
    auto* e = static_cast<CharAtari*>(CharAtariPool.Add(sizeof(CharAtari), "CharAtari"));
    ASSERT_NE(e, nullptr);
    *e = CharAtari{0x1, owner, nullptr, {}};
    entries.push_back(e);
  }
  boss->atariList = static_cast<CharAtari**>(MemAllocRef(&boss->atariList, 3 * sizeof(CharAtari*), "atalist"));
  // The count matches the three pool entries that boss owns.
  boss->atariCount = 3;

  delete boss;
  EXPECT_EQ(hunter->motion.target, nullptr);
  EXPECT_EQ(other->motion.linked, nullptr);
  EXPECT_EQ(game.currentBoss, nullptr);
  ASSERT_EQ(CharAtariPool.count, 2u);
  EXPECT_EQ(CharAtariPool.items[0], entries[1]);
  EXPECT_EQ(CharAtariPool.items[1], entries[3]);
  DeleteAllMapObjects();
  EXPECT_EQ(CharAtariPool.count, 0u) << "each character's destructor takes its own";
}

TEST_F(MapObjectsTest, ReinitByIdPlacesTheObjectAgain) {
  CCharMgr* first = Place(4);
  CCharMgr* body = Place(4);
  CCharMgr* second = Place(4);
  body->arrangeId = 12;
  // body and second share id 12, and body comes earlier in the array, so the search must return
  // body.
  second->arrangeId = 12;
  first->arrangeId = 3;
  body->motion.parts = static_cast<CCharMgr**>(MemAlloc(2 * sizeof(CCharMgr*), "salist"));
  body->motion.parts[0] = first;
  // partCount covers this null place too, so claiming the parts has to pass over it.
  body->motion.parts[1] = nullptr;
  body->motion.partCount = 2;
  body->motion.moveVector.x = 5.0f;
  body->status.hp = 9.0f;

  EXPECT_EQ(ReinitObjectById(12), body) << "the first with the id";
  // Placing the object again clears its movement but not its health: moveVector.x goes from 5 to 0
  // while hp stays 9.
  EXPECT_EQ(body->motion.moveVector.x, 0.0f);
  EXPECT_EQ(body->status.hp, 9.0f);
  EXPECT_EQ(first->motion.parent, body);
  EXPECT_EQ(ReinitObjectById(99), nullptr);

  // The first call set this to body. Without clearing it by hand, the last check could not tell
  // whether the part was claimed again.
  first->motion.parent = nullptr;
  body->kind = 0;
  EXPECT_EQ(ReinitObjectById(12), body);
  EXPECT_EQ(first->motion.parent, nullptr) << "an inactive object does not claim its parts";
  DeleteAllMapObjects();
}

}  // namespace
