/*
 * Checks how map objects are stored, made and destroyed. Creating an object with new appends it to
 * the shared ObjectArray, and deleting it closes the gap, so the array keeps creation order
 * without holes. The first suite runs those checks in four pool modes, including a full array and
 * a full arena. The second goes through ObjectFactory, which turns a numeric code into an object
 * of the matching class, and checks class, type queries and initial state. Free arena bytes taken
 * before and after show that destructors give back what the objects owned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/object_factory.h"
#include "combat/playable.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_ref.h"
#include "enemy/monster_classes.h"
#include "field/field_objects.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/arena_squeeze.h"

namespace {

// The object array in each allocation mode.
class ObjectArrayTest : public ActorTest, public ::testing::WithParamInterface<uint32_t> {
protected:
  // Passes the suite parameter to the fixture, so each test body runs once in every mode listed at
  // the instantiation.
  uint32_t PoolMode() const override { return GetParam(); }
};

// How many registered holders point at the slot.
int HoldersAt(void* const* slot) {
  // Walks the whole registry and skips entries whose block is 0, so a holder address left behind
  // in a free entry is not counted.
  const MemRefRegistry& registry = GetMemRefRegistry();
  int n = 0;
  for (uint32_t i = 0; i < registry.Capacity(); ++i)
    if (registry.Entries()[i].block != 0 && registry.Entries()[i].holder == slot) ++n;
  return n;
}

TEST_P(ObjectArrayTest, DeletingOneOfFiveKeepsTheOrderOfTheRest) {
  std::vector<CCharMgr*> objects;
  for (int i = 0; i < 5; ++i) objects.push_back(new CCharMgr());
  ASSERT_EQ(GetArrangeObjectCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(GetArrangeObject(i), objects[i]) << "creation order";

  // Removing index 3 shifts the last object down: 0, 1, 2, 3, 4 becomes 0, 1, 2, 4 and a null
  // slot.
  delete objects[3];
  ASSERT_EQ(GetArrangeObjectCount(), 4u);
  EXPECT_EQ(GetArrangeObject(3), objects[4]);
  EXPECT_EQ(GetArrangeObject(2), objects[2]);
  EXPECT_EQ(ObjectArray.items[4], nullptr) << "the slot past the end is cleared";
  // In this mode the registry remembers the address of the array slot. Moving a pointer without
  // registering it again would leave object 4 tied to slot 4 while it sits in slot 3.
  if (GetParam() == kPoolRef) {
    // Every moved object is registered to the slot that now holds it, so
    // that the arena can still reach it through its holder.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(HoldersAt(&ObjectArray.items[i]), 1) << i;
    EXPECT_EQ(HoldersAt(&ObjectArray.items[4]), 0);
  }
  // Objects that are still there keep working.
  objects[4]->SetPos(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(AsCharMgr(GetArrangeObject(3))->GetPos()->y, 2.0f);
  // Object 3 is left out because it has been deleted already.
  for (CCharMgr* c : {objects[0], objects[1], objects[2], objects[4]}) delete c;
  EXPECT_EQ(GetArrangeObjectCount(), 0u);
}

TEST_P(ObjectArrayTest, AFullArrayOrArenaGivesNoObject) {
  std::vector<CArrangeBase*> objects;
  for (int i = 0; i < 512; ++i) {
    objects.push_back(new CArrangeBase());
    ASSERT_NE(objects.back(), nullptr) << i;
  }
  // A full array makes the class's operator new return null, and the new expression then yields
  // null without running a constructor. The factory passes the same null on.
  EXPECT_EQ(new CArrangeBase(), nullptr) << "the 513th object";
  EXPECT_EQ(ObjectFactory(1), nullptr);
  EXPECT_EQ(GetArrangeObjectCount(), 512u);
  // The test runs before the decrement, so the unsigned index goes from 511 to 0 without wrapping.
  // Deleting from the end leaves nothing to shift.
  for (size_t i = objects.size(); i-- > 0;) delete objects[i];  // last first, as map changes do

  {
    // The array is empty by now, so a null result here can only come from the arena. The inner
    // scope ends the squeeze before the allocations below need room again.
    ArenaSqueeze squeeze(64);
    squeeze.Narrow(0);
    EXPECT_EQ(new CCharMgr(), nullptr) << "no room in the arena";
    EXPECT_EQ(ObjectFactory(0x100012), nullptr);
    EXPECT_EQ(GetArrangeObjectCount(), 0u) << "nothing appended";
  }

  // A block the array does not hold is left alone.
  void* outside = MemAlloc(64, "CArgBsMgr");
  CCharMgr* inside = new CCharMgr();
  // Through a pointer the compiler does not follow: the block stays valid.
  void (*volatile release)(void*) noexcept = &CArrangeBase::operator delete;
  // Calls operator delete alone, with no destructor, on a block the array has no entry for. The
  // array must still count one object, and the block must keep its 64 bytes until MemFree takes
  // it.
  release(outside);
  EXPECT_EQ(GetArrangeObjectCount(), 1u);
  EXPECT_EQ(MemBlockBytes(outside), 64u) << "not freed";
  MemFree(outside);
  delete inside;
}

INSTANTIATE_TEST_SUITE_P(Modes, ObjectArrayTest, ::testing::Values(0u, 1u, 2u, 3u));

using FactoryTest = ActorTest;

TEST_F(FactoryTest, CodesMakeTheirClasses) {
  // Holds std::type_index because a type_info cannot be copied into a table. The rows cover both
  // edges of the monster range: 0x100001 and 0x1000bf are monsters, while 0x100000 and 0x1000c0
  // fall back to CCharMgr, as do the unknown codes 0, 9 and 5000.
  struct Row {
    uint32_t code;
    std::type_index type;
  } const rows[] = {
      {1, typeid(CVaro)},
      {2, typeid(CBrum)},
      {3, typeid(CMiren)},
      {4, typeid(CHuld)},
      {5, typeid(CLudmerra)},
      {6, typeid(CVantile)},
      {7, typeid(CPell)},
      {8, typeid(CPell)},
      {257, typeid(CLever)},
      {258, typeid(CLeverD)},
      {259, typeid(CSwitchS)},
      {260, typeid(CBoxP)},
      {261, typeid(CCharMgr)},
      {262, typeid(CCharMgr)},
      {263, typeid(CBasicObj)},
      {264, typeid(CHagitoriObj_BreakVer)},
      {265, typeid(CBreakObj)},
      {266, typeid(CWarpPt)},
      {267, typeid(CMemoryPt)},
      {268, typeid(CObjFSwitch)},
      {269, typeid(CObjTBox)},
      {270, typeid(CObjDoor)},
      {271, typeid(CEventAtariObj)},
      {272, typeid(CCharMgr)},
      {276, typeid(CCharMgr)},
      {277, typeid(CEventCheckObj)},
      {278, typeid(CCharMgr)},
      {280, typeid(CLightObj)},
      {0, typeid(CCharMgr)},
      {9, typeid(CCharMgr)},
      {5000, typeid(CCharMgr)},
      {0x10000c, typeid(CMonsE0103)},
      {0x100030, typeid(CMonsE0103)},
      {0x100011, typeid(CMonsSAI)},
      {0x100001, typeid(CMonsSAI)},
      {0x1000bf, typeid(CMonsSAI)},
      {0x100000, typeid(CCharMgr)},
      {0x1000c0, typeid(CCharMgr)},
      {0x10001f, typeid(CMonsE0211)},
      {0x100067, typeid(CMonsE5603)},
      {0x10007e, typeid(CMonsE700X)},
      {0x100080, typeid(CMonsE7007)},
      {0x100085, typeid(CMonsB0032)},
      {0x100087, typeid(CMonsSAI)},
      {0x10008d, typeid(CMonsB008)},
      {0x100091, typeid(CMonsB051)},
      {0x100095, typeid(CMonsB053)},
      {0x10009e, typeid(CMonsB900)},
      {0x1000a2, typeid(CMonsE7009)},
  };
  for (const Row& row : rows) {
    CCharMgr* object = ObjectFactory(row.code);
    ASSERT_NE(object, nullptr) << row.code;
    // typeid on the dereferenced pointer gives the class actually built, not the static type
    // CCharMgr.
    EXPECT_EQ(std::type_index(typeid(*object)), row.type) << std::hex << row.code;
    // Slot 0 holds for each row because the previous object was deleted before this one was made.
    EXPECT_EQ(GetArrangeObject(0), object) << "in the object array";
    EXPECT_EQ(object->typeCode, -1) << "constructed, not yet placed";
    EXPECT_EQ(object->IsMonster(), row.code > 0x100000 && row.code < 0x1000c0 ? 1 : 0) << std::hex << row.code;
    delete object;
    EXPECT_EQ(GetArrangeObjectCount(), 0u);
  }
}

TEST_F(FactoryTest, TypeQueriesAnswerForTheirClasses) {
  struct Row {
    uint32_t code;
    // A pointer to a virtual member still calls the override of the object's own class, so one
    // table can name the queries through CCharMgr.
    int (CCharMgr::*query)();
  } const rows[] = {
      {264, &CCharMgr::IsHarvestObject}, {266, &CCharMgr::IsWarpPoint},     {269, &CCharMgr::IsTreasureBox},
      {270, &CCharMgr::IsDoor},          {267, &CCharMgr::IsMemoryPoint},   {0x100067, &CCharMgr::HasEventAttack},
      {0x10006a, &CCharMgr::HasEventAttack}, {0x100072, &CCharMgr::HasEventAttack},
  };
  for (const Row& row : rows) {
    CCharMgr* object = ObjectFactory(row.code);
    // Code 263 serves as the counter-example: a plain object must answer 0 to every query in the
    // table.
    CCharMgr* plain = ObjectFactory(263);
    EXPECT_EQ((object->*row.query)(), 1) << row.code;
    EXPECT_EQ((plain->*row.query)(), 0) << row.code;
    delete object;
    delete plain;
  }
  CSubAtari part;
  EXPECT_EQ(part.IsSubPart(), 1);
}

TEST_F(FactoryTest, FieldPropsPoseInFullOnceAndTheLeverIsInitialised) {
  CCharMgr* box = ObjectFactory(260);
  EXPECT_EQ(box->objFlags.objectFlags, 6u);
  auto* lever = static_cast<CLever*>(ObjectFactory(257));
  EXPECT_EQ(lever->objFlags.objectFlags, 0u) << "its Init clears the flags again";
  // Dirties the fields first, so that the zeros checked below come from this Init call and not
  // from construction.
  lever->state = 1;
  lever->startFlag = 1;
  lever->motion.moveVector.x = 2.0f;
  lever->Init();
  EXPECT_TRUE(lever->state == 0 && lever->noChange == 0 && lever->startFlag == 0);
  EXPECT_EQ(lever->motion.moveVector.x, 0.0f);
  delete box;
  delete lever;
}

TEST_F(FactoryTest, EveryCodeIsBuiltAndDeletedWithTheArenaBalanced) {
  const uint32_t before = GetMemHeap().FreeBytes();
  std::vector<uint32_t> codes;
  // 301 plain codes, 193 monster codes and 5000 make 495 objects, which fits the 512 slots with
  // all of them alive at once.
  for (uint32_t code = 0; code <= 300; ++code) codes.push_back(code);
  for (uint32_t number = 0; number <= 0xc0; ++number) codes.push_back(0x100000 + number);
  codes.push_back(5000);
  // All at once, as a map holds them, then deleted last first.
  std::vector<CCharMgr*> objects;
  for (uint32_t code : codes) {
    CCharMgr* object = ObjectFactory(code);
    ASSERT_NE(object, nullptr) << code;
    object->kind = 4;
    objects.push_back(object);
  }
  EXPECT_EQ(GetArrangeObjectCount(), objects.size());
  for (size_t i = objects.size(); i-- > 0;) delete objects[i];
  EXPECT_EQ(GetArrangeObjectCount(), 0u);
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
}

TEST_F(FactoryTest, BossesGiveBackTheirMinionPoolsAndGoThroughEitherBase) {
  const uint32_t before = GetMemHeap().FreeBytes();
  for (uint32_t code : {0x10008au, 0x100094u, 0x100095u, 0x10001fu}) {
    CCharMgr* boss = ObjectFactory(code);
    CBossC_Summon* summon = nullptr;
    if (auto* b = dynamic_cast<CMonsB005*>(boss)) summon = &b->summon;
    if (auto* b = dynamic_cast<CMonsB052*>(boss)) summon = &b->summon;
    if (auto* b = dynamic_cast<CMonsB053*>(boss)) summon = &b->summon;
    // At least one cast has to succeed for each code. 0x10001f builds a CMonsE0211, so that class
    // must derive from one of the three bosses.
    ASSERT_NE(summon, nullptr) << std::hex << code;
    EXPECT_EQ(summon->records, nullptr);
    EXPECT_EQ(summon->capacity, 0);
    // The test allocates the pool but never frees it: ownership passes to the boss, and the byte
    // count after the loop balances only if its destructor releases the records.
    summon->records = static_cast<SummonRecord*>(MemAlloc(4 * sizeof(SummonRecord), "CBossC_Summon"));
    summon->capacity = 4;
    delete boss;
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);

  // The after-images are a second base: deleting through it reaches the
  // whole boss.
  for (uint32_t code : {0x10008du, 0x100095u}) {
    CCharMgr* boss = ObjectFactory(code);
    CBossC_Zanzo* images = dynamic_cast<CBossC_Zanzo*>(boss);
    ASSERT_NE(images, nullptr);
    // Compared as void pointers because the second base lies at another address inside the same
    // object.
    EXPECT_NE(static_cast<void*>(images), static_cast<void*>(boss));
    images->active = 1;
    // The pointer is not the start of the block, so this relies on a virtual destructor to destroy
    // the whole boss and hand the true start to operator delete.
    delete images;
    EXPECT_EQ(GetArrangeObjectCount(), 0u);
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
}

}  // namespace
