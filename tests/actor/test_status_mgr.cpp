/*
 * Checks how monster kinds, kept as entries in one global pool, turn into objects and when they
 * are dropped. A kind is looked up by name or by code, and applying it copies its values into an
 * object's status, motion and AI fields. Making an object by name also counts a use of the kind,
 * while applying by code does not. The pool is shared state, so each test fills it through
 * AddEntry and empties it with FreeAllStatusMgrEntries before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/object_factory.h"
#include "actor/status_mgr.h"
#include "core/memory/mem_alloc.h"
#include "enemy/monster_classes.h"
#include "tests/actor/actor_fixture.h"

namespace {

class StatusMgrTest : public ActorTest {
protected:
  // Appends an entry as the kind loader does: cleared, named, with its code,
  // an AI rule block and no AI script.
  StatusMgrEntry* AddEntry(const char* name, uint32_t code) {
    // The pool may have no room, and the null is passed on to the caller.
    auto* e = static_cast<StatusMgrEntry*>(StatusMgrPool.Add(sizeof(StatusMgrEntry), "StatusMgr"));
    if (e == nullptr) return nullptr;
    std::memset(e, 0, sizeof *e);
    std::strncpy(e->name, name, sizeof e->name);
    e->typeCode = code;
    e->maxHp = 120.0f;
    // Clearing the entry left 0 here, which is not the mark for no script, so -1 is set by hand.
    e->aiSettings.scriptHandle = -1;
    e->aiRules = static_cast<MonsterAIRule*>(MemAlloc(9216, "AIACT_CUE"));
    return e;
  }
};

TEST_F(StatusMgrTest, KindsAreFoundByNameWithoutCaseAndCountTheirUses) {
  StatusMgrEntry* goblin = AddEntry("Goblin", 0x100012);
  AddEntry("slime", 0x100011);
  CCharMgr* first = CreateObjectByStatus("gOBLIN");
  ASSERT_NE(first, nullptr);
  // typeid on the object itself gives its real class, which shows that the kind's code chose the
  // class to build.
  EXPECT_EQ(typeid(*first), typeid(CMonsE0152));
  EXPECT_EQ(first->typeCode, 0x100012);
  EXPECT_EQ(first->status.hp, 120.0f);
  EXPECT_EQ(goblin->useCount, 1u);
  CCharMgr* second = CreateObjectByStatus("goblin");
  EXPECT_EQ(goblin->useCount, 2u);
  EXPECT_EQ(GetArrangeObjectCount(), 2u);

  EXPECT_EQ(CreateObjectByStatus("gob"), nullptr) << "the whole name must match";
  EXPECT_EQ(CreateObjectByStatus("orc"), nullptr);
  EXPECT_EQ(CreateObjectByStatus(nullptr), nullptr);
  EXPECT_EQ(GetArrangeObjectCount(), 2u) << "no object for an unknown kind";

  // This object was not made from the kind, so its values can only come from applying the entry.
  CCharMgr plain;
  ApplyStatusMgrEntryByCode(0x100012, &plain);
  EXPECT_EQ(plain.typeCode, 0x100012);
  EXPECT_EQ(plain.status.maxHp, 120.0f);
  EXPECT_EQ(goblin->useCount, 2u) << "applying by code is no use";
  EXPECT_EQ(FindStatusMgrEntryByCode(0x100012), goblin);
  EXPECT_EQ(FindStatusMgrEntryByCode(0x100099), nullptr);
  CCharMgr untouched;
  ApplyStatusMgrEntryByCode(0x100099, &untouched);
  // An unknown code changes nothing, and the type code keeps its starting value of -1.
  EXPECT_EQ(untouched.typeCode, -1);

  delete first;
  delete second;
  FreeAllStatusMgrEntries();
  EXPECT_EQ(StatusMgrPool.count, 0u);
}

TEST_F(StatusMgrTest, ApplyingCopiesTheKindIntoItsFields) {
  StatusMgrEntry* e = AddEntry("bat", 0x100034);
  std::memcpy(e->idText, "e0950abcde", 10);  // fills its field
  std::memset(e->displayName, 'N', sizeof e->displayName);  // 24 letters, no end
  // The values here are picked to expose a wrong widening: 200 in a signed byte would read -56,
  // and 40000 in a signed 16-bit field -25536.
  e->level = 200;
  e->sizeClass = 2;
  e->strength = 7.0f;
  e->maxSpeed = 0.3f;
  e->loseSightTime = -2;
  e->stunDefence = 40000;
  e->drops[0] = ItemDrop{612, -5, 3, 1};
  e->drops[4] = ItemDrop{7, 100, 2, 2};
  e->attrs[5] = AttributePair{26, 100};
  e->aiSettings.defaultOrder = -3;
  e->aiSettings.waterBehaviour = 1;
  e->activeEndHour = 18.0f;
  e->vanishAtEnd = 1;
  std::strcpy(e->statusName, "Null_dead");

  CCharMgr c;
  // Applying the kind overwrites current health as well: 3 becomes the full 120.
  c.status.hp = 3.0f;
  ApplyStatusMgrEntry(e, 0x100001, &c);
  EXPECT_EQ(c.typeCode, 0x100034) << "the entry's code, not the argument";
  EXPECT_STREQ(c.charIdText, "e0950abcde");
  EXPECT_EQ(std::string(c.displayName), std::string(23, 'N')) << "cut to fit, terminated";
  EXPECT_EQ(c.status.level, 200) << "widened unsigned";
  EXPECT_EQ(c.status.sizeClass, 2);
  EXPECT_EQ(c.status.maxHp, 120.0f);
  EXPECT_EQ(c.status.hp, 120.0f);
  EXPECT_EQ(c.status.strength, 7.0f);
  EXPECT_EQ(c.motion.maxSpeed, 0.3f);
  EXPECT_EQ(c.motion.baseMaxSpeed, 0.3f);
  EXPECT_EQ(c.motion.loseSightTime, -2) << "widened signed";
  EXPECT_EQ(c.motion.stunDefence, 40000);
  EXPECT_EQ(c.drops[0].kind, 612);
  EXPECT_EQ(c.drops[0].chance, -5);
  EXPECT_EQ(c.drops[0].maximum, 3);
  EXPECT_EQ(c.drops[0].minimum, 1);
  EXPECT_EQ(c.drops[4].kind, 7) << "all five entries";
  EXPECT_EQ(c.status.attrs[5].attr, 26);
  EXPECT_EQ(c.thinkState.order.defaultCode, -3) << "sign-extended from the AI block";
  EXPECT_EQ(c.ai.settings.waterBehaviour, 1);
  // The object gets the kind's own rule pointer and not a copy, so a change to the rules reaches
  // every object that holds them.
  EXPECT_EQ(c.ai.rules, e->aiRules);
  EXPECT_EQ(c.objFlags.activeEndHour, 18.0f);
  EXPECT_EQ(c.objFlags.vanishAtEnd, 1);
  EXPECT_STREQ(c.statusName, "Null_dead");
  FreeAllStatusMgrEntries();
}

TEST_F(StatusMgrTest, FreeUnusedStatusKeepsThePlayableKindsAndKindsInUse) {
  ASSERT_EQ(game.scriptText.InitScriptBase(), 1);
  // Codes 1 to 6 are the playable kinds and stay without any object. Code 7 is the first one past
  // them and must go.
  for (uint32_t code = 1; code <= 7; ++code) AddEntry("pc", code);
  AddEntry("bat", 0x100034);
  StatusMgrEntry* slime = AddEntry("slime", 0x100011);
  // Two unused entries with the same code sit next to each other. Both must go, which would fail
  // if removing one made the loop step over the next.
  AddEntry("slime2", 0x100011);
  AddEntry("ghost", 0x100020);
  static const char kAiText[] = "AI 1\r\n";
  // The size counts the closing zero, so seven bytes are passed for the six characters.
  slime->aiSettings.scriptHandle = game.scriptText.AddScriptBaseText(kAiText, sizeof kAiText, 0);
  const int32_t aiScript = slime->aiSettings.scriptHandle;
  ASSERT_GT(aiScript, 0);
  ASSERT_NE(game.scriptText.FindSlot(aiScript), nullptr);
  // The factory is called directly, so the type code and kind that tie the object to its entry are
  // set here.
  CCharMgr* bat = ObjectFactory(0x100034);
  bat->typeCode = 0x100034;
  bat->kind = 4;
  CCharMgr* ghost = ObjectFactory(0x100020);
  ghost->typeCode = 0x100020;
  ghost->kind = 0x400;  // inactive: its kind goes

  FreeUnusedStatus();
  std::vector<uint32_t> left;
  for (uint32_t i = 0; i < StatusMgrPool.count; ++i)
    left.push_back(static_cast<StatusMgrEntry*>(StatusMgrPool.items[i])->typeCode);
  // The codes are gathered in pool order, so this also checks that the entries left keep their
  // order.
  EXPECT_EQ(left, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 0x100034}));
  EXPECT_EQ(game.scriptText.FindSlot(aiScript), nullptr) << "the kind's AI script went with it";

  delete bat;
  delete ghost;
  FreeAllStatusMgrEntries();
  EXPECT_EQ(StatusMgrPool.count, 0u);
  game.scriptText.ClearScriptBase();
}

}  // namespace
