// Engine messages: the value each code takes, pool removals and revoking,
// map loads, party refreshes, leader switches, drop pieces and the minimap.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/player.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "effect/effect_pools.h"
#include "effect/efx_cont.h"
#include "model/model_node.h"
#include "field/group_obj.h"
#include "platform/crt.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "tests/support/actor_world.h"
#include "tests/support/core_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/test_game.h"
#include "ui/ui_pools.h"

namespace {

// A party character that notes what the refreshes ask of it.
class MemberChar : public FakePlayer {
public:
  // Notes the force argument of each call; the length of the list tells how often the member was
  // set up again.
  int UpdatePose(int32_t force) override {
    setUps.push_back(force);
    return 1;
  }
  int ChangeAnimationByName(const char* animation, int32_t layer, int32_t blend) override {
    // Joins the three arguments into one string such as "ANI_ROUX_START -1 1", so one comparison
    // checks the name, the layer and the blend.
    animations.push_back(std::string(animation) + " " + std::to_string(layer) + " " + std::to_string(blend));
    return 1;
  }
  int32_t StartSkillAction(const SkillRecord* skill) override {
    skills.push_back(skill->id);
    return 1;
  }
  std::vector<int32_t> setUps;
  std::vector<std::string> animations;
  std::vector<int32_t> skills;
};

// Gives each test a game with a scene, empty actor pools and zeroed system data. Most tests hand a
// message straight to EngineMessageProc, then look at the pools, the scene or the queue entries
// that the handler marked.
class EngineMessageTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    actors = std::make_unique<ActorPools>();
    ASSERT_TRUE(actors->Made());
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
  }
  void TearDown() override {
    // These pools are global and outlive the fixture, so whatever a test created in them is
    // cleared here, including after a failed assertion.
    for (ObjectPool* pool : {&TargetSightPool, &HeadPopupPool, &GroupObjPool, &StrPopupPool, &NoticePool,
                             &EfxContPool, &PSEContPool})
      pool->Clear();
    FreeAsyncMgr();
    actors.reset();
    std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
    CoreTest::TearDown();
  }

  // Members 0 to n - 1 in the first places, each with a character of kind
  // number m + 1 and 1 HP; member `leader` leads.
  void Party(int32_t n, int32_t leader) {
    // Character numbers run one ahead of the member index, and levels start at 10, so member 2 is
    // number 3 at level 12. A second call replaces the entries with new characters and does not
    // delete the earlier ones.
    for (int32_t m = 0; m < n; ++m) {
      auto* c = new MemberChar();
      c->kind = 1;
      c->typeCode = m + 1;
      c->status.hp = 1.0f;
      c->status.level = static_cast<int16_t>(10 + m);
      game.partyChars.entries[m].character = c;
      members[m] = c;
      // There are three active places; members from 3 on belong to the party without being active.
      if (m < 3) scene.ActiveParty[m] = m;
    }
    game.ControlledCharacter = members[leader];
  }

  // The immediate slot's kinds, as pushed.
  const uint32_t* Queued() { return GetGlobalObject()->atode_kinds[kAtodeImmediateSlot]; }
  // Queues an entry without running it. Tests then call the handler themselves and check whether
  // it marked the waiting entries as run.
  void Push(uint32_t code, const void* value) {
    GetGlobalObject()->AtodePush(code, reinterpret_cast<uintptr_t>(value), kAtodeNow);
  }
  static uintptr_t V(const void* p) { return reinterpret_cast<uintptr_t>(p); }

  TestGame world;
  CGame& game = *world.game;
  GameMain& scene = *world.main;
  std::unique_ptr<ActorPools> actors;
  // Places beyond the party size stay null, so loops over the whole array have to test for it.
  MemberChar* members[kPartyMemberCount] = {};
};

// ---- pool removals -----------------------------------------------------------------------

TEST_F(EngineMessageTest, PoolItemsAreRemovedAndTheirEntriesRevokedByCode) {
  // Each row pairs a message code with the pool it removes from and says whether queued entries
  // for the same pointer are revoked.
  const struct {
    uint32_t code;
    ObjectPool* pool;
    bool revokes;
  } cases[] = {{22, &TargetSightPool, true}, {24, &HeadPopupPool, true}, {25, &GroupObjPool, true},
               {26, &OrbSpritePool, true},   {29, &StrPopupPool, true},  {30, &NoticePool, true},
               {43, &EfxContPool, true},     {44, &PSEContPool, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(c.pool->Create(4, "test", 1));
    // Large enough for the largest of the pools' objects, all zero.
    constexpr uint32_t kItemBytes = sizeof(GroupObj) > 32 ? sizeof(GroupObj) : 32;
    void* first = c.pool->Add(kItemBytes, "item");
    void* second = c.pool->Add(kItemBytes, "item");
    std::memset(first, 0, kItemBytes);
    std::memset(second, 0, kItemBytes);
    const uint64_t outside[4] = {};  // as large as an item, in no pool

    // Queued twice but handled once: both entries must be marked run, or a later flush would
    // handle a pointer whose memory is already gone.
    Push(c.code, first);
    Push(c.code, first);
    EngineMessageProc(c.code, V(first));
    EXPECT_EQ(c.pool->count, 1u);
    // The second item moves down to index 0, so removal closes the gap.
    EXPECT_EQ(c.pool->items[0], second) << "the order is kept";
    EXPECT_EQ(Queued()[0] == kAtodeRun, c.revokes);
    EXPECT_EQ(Queued()[1] == kAtodeRun, c.revokes);

    // A pointer not in the pool frees nothing; null neither.
    Push(c.code, &outside);
    // The pointer is valid memory outside the pool, so a handler that frees without looking it up
    // would free stack memory.
    EngineMessageProc(c.code, V(&outside));
    EngineMessageProc(c.code, 0);
    EXPECT_EQ(c.pool->count, 1u);
    EXPECT_EQ(Queued()[2] == kAtodeRun, c.revokes) << "revoked whether found or not";
    c.pool->Clear();
    // Every case reads entries 0 to 2, so those left by the case before must be gone.
    std::memset(GetGlobalObject()->atode_kinds, 0, sizeof GetGlobalObject()->atode_kinds);
  }
}

TEST_F(EngineMessageTest, GroupObjectsAndContainersReleaseWhatTheyHoldFirst) {
  ASSERT_TRUE(GroupObjPool.Create(4, "GroupObj", 1));
  ASSERT_TRUE(EfxContPool.Create(4, "CEfxCont", 1));
  // Measured after the pools are made, so the final comparison covers just the two items and what
  // they hold.
  const uint64_t before = GetMemHeap().FreeBytes();
  // The pool hands out raw memory, so the constructor is run in place. The handler has to release
  // the parts before the pool frees that block.
  auto* group = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
  group->GrowParts(2);
  group->SetPart(1, Vec4{}, Vec4{}, 4, 0, 0, 0, -1, 0, -1, 0, 0, 1);
  auto* container = static_cast<CEfxCont*>(EfxContPool.Add(sizeof(CEfxCont), "CEfxCont"));
  container->nodes = static_cast<ModelNode**>(MemAlloc(100, "buffer"));
  EngineMessageProc(kMsgGroupObj, V(group));
  EngineMessageProc(kMsgEfxCont, V(container));
  EXPECT_EQ(GetMemHeap().FreeBytes(), before) << "the parts, their instances and the node array went too";
  // A container that is no pool item is not touched: a release queued for
  // one already freed must not reach it.
  CEfxCont loose{};
  loose.nodes = static_cast<ModelNode**>(MemAlloc(64, "buffer"));
  EngineMessageProc(kMsgEfxCont, V(&loose));
  EXPECT_NE(loose.nodes, nullptr);
  // The handler left the array alone, so the test still owns it and frees it.
  MemFree(loose.nodes);
}

TEST_F(EngineMessageTest, ReadRequestsLeaveTheRegistry) {
  CAsyncMgr* requests = CreateAsyncMgr(4);
  ASSERT_NE(requests, nullptr);
  ReadRequest* a = requests->Add();
  ReadRequest* b = requests->Add();
  // Gives the request a buffer, so the removal deals with one that holds memory.
  ASSERT_NE(a->Alloc(64), nullptr);
  Push(kMsgReadRequest, a);
  EngineMessageProc(kMsgReadRequest, V(a));
  EXPECT_EQ(requests->count, 1u);
  // The remaining request moves to the front of the registry.
  EXPECT_EQ(requests->items[0], b);
  EXPECT_EQ(Queued()[0], kAtodeRun);
  EngineMessageProc(kMsgReadRequest, 0);
  EXPECT_EQ(requests->count, 1u);
}

TEST_F(EngineMessageTest, AnObjectQueuedTwiceIsDeletedOnce) {
  CGLOBAL& global = *GetGlobalObject();
  // The flush calls the handler through this pointer, so it must be set before AtodeFlush.
  global.engine_message = EngineMessageProc;
  auto* object = new FakeChar();
  object->kind = 2;
  ASSERT_EQ(GetArrangeObjectCount(), 1u);
  global.AtodePush(kMsgDeleteObject, V(object), kAtodeNow);
  global.AtodePush(kMsgDeleteObject, V(object), kAtodeNow);
  // Both entries name the same object. Running the first must stop the second, which would
  // otherwise delete the object again.
  global.AtodeFlush(1);
  EXPECT_EQ(GetArrangeObjectCount(), 0u);
  EngineMessageProc(kMsgDeleteObject, 0);  // null: nothing

  // The first message marks the second as run before the flush reaches it.
  object = new FakeChar();
  Push(kMsgDeleteObject, object);
  Push(kMsgDeleteObject, object);
  // Called without a flush, so the marks on both entries can only come from the handler itself.
  EngineMessageProc(kMsgDeleteObject, V(object));
  EXPECT_EQ(Queued()[0], kAtodeRun);
  EXPECT_EQ(Queued()[1], kAtodeRun);
}

TEST_F(EngineMessageTest, FreeBlocksAndUnknownCodes) {
  const uint64_t before = GetMemHeap().FreeBytes();
  void* block = MemAlloc(256, "block");
  EngineMessageProc(kMsgFreeBlock, V(block));
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  EngineMessageProc(kMsgFreeBlock, 0);
  // The block was freed just above, so these codes must return 0 without following the pointer.
  for (uint32_t code : {5u, 9u, 13u, 19u, 20u, 46u, 1000u}) EXPECT_EQ(EngineMessageProc(code, V(block)), 0);

  // A model given up by a menu: released, then its block freed.
  auto* model = static_cast<ModelNode*>(MemAlloc(sizeof(ModelNode), "model"));
  InitModelNode(model);
  // The release block is a local and stays with the test; the model inside it is what the heap
  // gets back.
  ModelReleaseBlock release{model, 1};
  EngineMessageProc(kMsgReleaseModel, V(&release));
  EXPECT_EQ(GetMemHeap().FreeBytes(), before);
  EngineMessageProc(kMsgReleaseModel, 0);
  // A release block whose model is null is accepted as well, just like a null block.
  release.model = nullptr;
  EngineMessageProc(kMsgReleaseModel, V(&release));
}

// ---- map loads ----------------------------------------------------------------------------

TEST_F(EngineMessageTest, AMapPathLoadsOnlyInPlayAndInsideTheDataFolder) {
  // The base folder is shared by the whole program; it is put back at the end of the test.
  const std::string savedBase = GetPathRing().BaseFolder();
  GetPathRing().SetBaseFolder("/data");
  char path[260] = "map/mp01/mp01.arg";
  // From the title: nothing, and the entry stays queued.
  game.gameMain = nullptr;
  Push(kMsgLoadMap, path);
  EngineMessageProc(kMsgLoadMap, V(path));
  // The entry still holds its code and not the run mark, so the request is not lost while no scene
  // exists.
  EXPECT_EQ(Queued()[0], kMsgLoadMap);
  EXPECT_STREQ(scene.argPath, "");

  game.gameMain = &scene;
  // Hidden beforehand, so that the load can be seen to show the member again.
  scene.members[2].hidden = 1;
  // Uses the entry left queued by the refused call above, which is why there is no second push.
  EngineMessageProc(kMsgLoadMap, V(path));
  EXPECT_STREQ(scene.argPath, "map/mp01/mp01.arg") << "kept relative to the data folder";
  EXPECT_EQ(scene.members[2].hidden, 0);
  // Marked run, then flushed by the load itself: not left to run again.
  EXPECT_NE(Queued()[0], kMsgLoadMap);

  // Both paths climb above the data folder. The second enters map, then goes up twice, so looking
  // at the start of the path would not be enough.
  const char* refused[] = {"../mp02/mp02.arg", "map/../../x.arg"};
  for (const char* bad : refused) {
    char block[260] = {};
    std::strcpy(block, bad);
    EngineMessageProc(kMsgLoadMap, V(block));
    EXPECT_STREQ(scene.argPath, "map/mp01/mp01.arg") << bad;
  }
  char unterminated[260];
  // Fills all 260 bytes and leaves no terminator, so the handler must find the missing end within
  // the block and refuse the path.
  std::memset(unterminated, 'a', sizeof unterminated);
  EngineMessageProc(kMsgLoadMap, V(unterminated));
  EXPECT_STREQ(scene.argPath, "map/mp01/mp01.arg");
  GetPathRing().SetBaseFolder(savedBase.c_str());
}

// ---- party refreshes ----------------------------------------------------------------------

TEST_F(EngineMessageTest, RefreshingAMemberStoresEveryStatusAndSetsItUpAgain) {
  Party(3, 0);
  members[0]->status.experience = 55.0f;
  members[2]->status.bonus[9] = 0xABCD;
  // The camera follows member 1 before the refresh, so the test can show that setting the member
  // up again does not lose it.
  scene.camera.SetFollowPoint(nullptr, members[1]);
  EngineMessageProc(kMsgRefreshMember, 1);
  EXPECT_EQ(scene.MemberStatusStore.levelRecords[0].experience, 55.0f) << "every member's status is kept";
  // Party gives member 2 level 10 + 2, and the refresh of member 1 stores it too.
  EXPECT_EQ(scene.MemberStatusStore.levelRecords[2].level, 12);
  EXPECT_EQ(scene.MemberStatusStore.statusBonus[2][9], 0xABCDu);
  EXPECT_TRUE(members[0]->setUps.empty());
  EXPECT_EQ(members[1]->setUps, std::vector<int32_t>{1});
  EXPECT_EQ(scene.camera.followPoint, members[1]->GetPos()) << "the camera stays on it";

  // Indices past the party table do nothing at all.
  members[0]->status.experience = 99.0f;
  for (uintptr_t index : {uintptr_t{10}, uintptr_t{11}, uintptr_t{0x7FFFFFFF}})
    EngineMessageProc(kMsgRefreshMember, index);
  EXPECT_EQ(scene.MemberStatusStore.levelRecords[0].experience, 55.0f) << "nothing was stored";
  // A member without a character stores the others and sets nothing up.
  EngineMessageProc(kMsgRefreshMember, 5);
  EXPECT_EQ(scene.MemberStatusStore.levelRecords[0].experience, 99.0f);
  EXPECT_EQ(members[1]->setUps.size(), 1u);
  game.gameMain = nullptr;
  EngineMessageProc(kMsgRefreshMember, 1);
  EXPECT_EQ(members[1]->setUps.size(), 1u) << "no scene, no refresh";
}

// A member's equipment change sends the refresh: the model is made anew
// from the kind, with its contact volumes as a party character's.
TEST_F(EngineMessageTest, ARefreshedMemberHasItsModelBuiltAgain) {
  // The kind has to be registered before BindModel looks it up by the name pc02:body.
  TestKind kind(game, "pc02", "body");
  model_tree::Sphere(kind.model, "Hit", {0, 0, 0, 0.5f});
  Party(2, 0);
  for (const uint32_t code : {kMsgRefreshMember, kMsgRefreshParty}) {
    SCOPED_TRACE(code);
    MemberChar& member = *members[1];
    ASSERT_EQ(member.BindModel("pc02:body", 1), 1);
    // The flag marks the old copy. The kind's own model does not carry it, so a node without it
    // must come from a new copy.
    FindModelNode(member.motion.model, "Hit", 0)->m_attr |= kAttrHidden;
    ASSERT_EQ(member.atariCount, 0);
    EngineMessageProc(code, 1);
    ModelNode* hit = FindModelNode(member.motion.model, "Hit", 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->m_attr & kAttrHidden, 0u) << "a new copy of the kind's model";
    // The base layer must point at the new model's root; the old root went with the old copy.
    EXPECT_EQ(member.motion.layerNode[0], member.motion.model);
    ASSERT_EQ(member.atariCount, 1);
    // The contact volume refers to the node of the new model, not to the one it replaced.
    EXPECT_EQ(member.atariList[0]->node, hit);
    EXPECT_EQ(hit->m_atkmask, 1);
    EXPECT_EQ(hit->m_defmask, 14);
    EXPECT_EQ(member.setUps.back(), 1);
    // The next code starts again from a member without contact volumes, as the assertion at the
    // top of the loop demands.
    member.FreeAtariList();
  }
}

TEST_F(EngineMessageTest, TheAreaItemMotionPlaysOnLivingActiveMembers) {
  Party(4, 0);
  // Just under the limit: 0.99 HP counts as not living, while the 1.0 that Party gives member 0 is
  // enough.
  members[1]->status.hp = 0.99f;
  members[2]->status.hp = 250.0f;
  // Mark 1 plays the start motion and mark 0 the end motion. With flag 564 set neither is played,
  // whatever the mark.
  const struct {
    int32_t mark;
    uint32_t flag564;
    const char* animation;  // null: none
  } cases[] = {{1, 0, "ANI_ROUX_START -1 1"}, {0, 0, "ANI_ROUX_END -1 1"}, {1, 1, nullptr}};
  for (const auto& c : cases) {
    for (MemberChar* m : members)
      if (m != nullptr) m->animations.clear();
    scene.areaItemMark = c.mark;
    game.flags.words[564] = c.flag564;
    EngineMessageProc(kMsgRefreshParty, 0);
    const std::vector<std::string> played = c.animation ? std::vector<std::string>{c.animation}
                                                        : std::vector<std::string>{};
    EXPECT_EQ(members[0]->animations, played);
    EXPECT_TRUE(members[1]->animations.empty()) << "below 1.0 HP";
    EXPECT_EQ(members[2]->animations, played);
    EXPECT_TRUE(members[3]->animations.empty()) << "not in an active place";
    // The set-up reaches every member with a character; only the motion depends on HP and an
    // active place.
    EXPECT_EQ(members[3]->setUps.back(), 1) << "but set up again like every member";
  }
}

TEST_F(EngineMessageTest, AnExperienceAmountIsAwardedAsAKillAtTheLeadersLevel) {
  Party(7, 2);
  for (int32_t m = 0; m < 7; ++m) {
    // Member 6 gets the same flag and state as the others, so its missing award comes from its
    // index and not from being out of the party.
    game.flags.words[413 + m] = 1;
    scene.MemberState[m] = kMemberInParty;
  }
  members[2]->status.level = 12;
  // 3000000000 is more than 2147483647, so reading it as a signed number would turn the award
  // negative.
  const uint32_t amount = 3000000000u;  // above the signed range
  EngineMessageProc(kMsgAwardExp, amount);
  float byMessage[7];
  for (int32_t m = 0; m < 7; ++m) {
    // Keeps the result of the message and sets the experience back to 0, so the direct award below
    // starts from the same place.
    byMessage[m] = members[m]->status.experience;
    members[m]->status.experience = 0.0f;
  }
  // The reference result: a direct award with the leader's level and the same amount, which the
  // message has to match member by member.
  CharStatus reward{};
  reward.level = 12;
  reward.experience = 3000000000.0f;
  scene.AwardExp(&reward, 1, -1);
  for (int32_t m = 0; m < 7; ++m) EXPECT_EQ(byMessage[m], members[m]->status.experience) << m;
  // Without this the comparison would also hold if neither way awarded anything.
  EXPECT_GT(byMessage[0], 0.0f);
  EXPECT_EQ(byMessage[6], 0.0f) << "members 0 to 5 only";
}

// ---- the minimap ----------------------------------------------------------------------------

TEST_F(EngineMessageTest, ASkillIdIsUsedByTheCharacterOfTheFirstPartyPlace) {
  for (int32_t id = 0; id < kSkillCount; ++id) {
    game.skills.records[id] = SkillRecord{};
    game.skills.records[id].id = id;
  }
  Party(3, 1);
  // Member 2 takes the first place while member 1 leads, so the test can tell the two rules apart.
  scene.ActiveParty[0] = 2;
  EngineMessageProc(kMsgUseSkill, 40);
  EXPECT_EQ(members[2]->skills, std::vector<int32_t>{40});
  EXPECT_TRUE(members[1]->skills.empty()) << "not the leader";
  scene.ActiveParty[0] = -1;
  EngineMessageProc(kMsgUseSkill, 40);
  EXPECT_EQ(members[2]->skills.size(), 1u) << "an empty first place uses nothing";
}

TEST_F(EngineMessageTest, TheMinimapIsDrawnAroundTheLookAtPointAndUploadedThreeTimes) {
  *scene.camera.GetLookAtPtr() = Vec4::Vec4XYZ(10.5f, 20.4f, 0.0f);
  // Flag words are unsigned, so -50 is stored in wrapped form and has to be read back as signed.
  game.flags.words[532] = 100;
  game.flags.words[533] = static_cast<uint32_t>(-50);
  const struct {
    uint32_t bigMap;
    MinimapArea area;
    int16_t mode;
  } cases[] = {{1, {-90, 70, 120, 130}, 2}, {0, {11, 20, 45, 45}, 1}};
  // The minimap is drawn into this buffer; the scene borrows the pointer and does not own the
  // memory.
  std::vector<uint8_t> image(512 * 512, 1);
  scene.rotatingTexture.image = image.data();
  for (int32_t& slot : scene.rotatingTexture.slots) slot = -1;
  for (const auto& c : cases) {
    game.flags.words[434] = c.bigMap;
    // The small area is centred on the rounded look-at point: 10.5 gives 11 and 20.4 gives 20. The
    // large one agrees with taking the two flag words away first: 10.5 - 100 = -89.5 gives -90,
    // and 20.4 + 50 = 70.4 gives 70.
    const MinimapArea area = MinimapRebuildArea(&scene);
    EXPECT_EQ(area.x, c.area.x);
    EXPECT_EQ(area.y, c.area.y);
    EXPECT_EQ(area.a, c.area.a);
    EXPECT_EQ(area.b, c.area.b);
    // From 1 the three uploads use textures 1, 2 and 0, so the last one is 0 and next is 1 again.
    scene.rotatingTexture.next = 1;
    EngineMessageProc(kMsgRebuildMinimap, 0);
    EXPECT_EQ(game.minimapMode, c.mode);
    EXPECT_EQ(scene.rotatingTexture.next, 1) << "three uploads go round the three textures";
    EXPECT_EQ(scene.rotatingTexture.lastUploaded, 0);
  }
  // The vector ends with the test, so the scene must not keep a pointer into it.
  scene.rotatingTexture.image = nullptr;
}

// ---- leader switches ------------------------------------------------------------------------

TEST_F(EngineMessageTest, TheLeaderPassesToTheNextAbleMemberOrTheOneBefore) {
  // Value 0 looks forward and 4 backward, wrapping at both ends of three places. If the wanted
  // member has less than 1 HP or is hidden, the neighbour on the other side is tried; if that
  // fails too, the leader stays.
  const struct {
    const char* what;
    int32_t leader, value;
    float hp[3];
    int32_t hidden;  // member index or -1
    int32_t newLeader;
  } cases[] = {
      {"forward wraps from the last place", 2, 0, {1, 1, 1}, -1, 0},
      {"forward", 0, 0, {1, 1, 1}, -1, 1},
      {"backward wraps from the first place", 0, 4, {1, 1, 1}, -1, 2},
      {"the next is dead: the one before", 0, 0, {1, 0, 1}, -1, 2},
      {"the next is hidden: the one before", 1, 0, {1, 1, 1}, 2, 0},
      {"backward to a dead one: the next", 1, 4, {0.5f, 1, 1}, -1, 2},
      {"only the leader can lead", 0, 0, {1, 0, 0}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Party(3, c.leader);
    for (int32_t m = 0; m < 3; ++m) {
      members[m]->status.hp = c.hp[m];
      // Written for every member, so the hidden one of an earlier case is shown again.
      scene.members[m].hidden = m == c.hidden ? 1 : 0;
    }
    // Cleared before the switch, so a blink left by the case before cannot pass for a new one.
    scene.leaderBlink = 0.0f;
    const LeaderSwitchResult r = SwitchPartyLeader(&scene, c.value);
    EXPECT_EQ(game.ControlledCharacter, members[c.newLeader]);
    EXPECT_EQ(r.changed, c.newLeader != c.leader ? 1 : 0);
    if (r.changed == 0) {
      EXPECT_EQ(r.effect, 0);
      EXPECT_EQ(r.sound, -1) << "nothing shown or played";
      EXPECT_EQ(scene.leaderBlink, 0.0f);
    }
    // Each case makes its own three characters, so they are deleted here and do not pile up in the
    // pools.
    for (int32_t m = 0; m < 3; ++m) delete members[m];
  }
}

TEST_F(EngineMessageTest, AfterTheLeadersDeathAHaltedMemberMayLead) {
  // With the leader at 0 HP, value 1 accepts a member whose timer 13 is running; value 0 still
  // refuses it.
  for (const int32_t value : {1, 0}) {
    Party(3, 0);
    members[0]->status.hp = 0.0f;
    members[1]->motion.ailments.timers[13] = 30.0f;
    members[2]->motion.ailments.timers[13] = 30.0f;
    const LeaderSwitchResult r = SwitchPartyLeader(&scene, value);
    EXPECT_EQ(r.changed, value == 1 ? 1 : 0) << value;
    if (value == 1) {
      EXPECT_EQ(game.ControlledCharacter, members[1]);
    }
    // The first halt timer holds even then.
    Party(3, 0);
    members[0]->status.hp = 0.0f;
    // Timer 12 runs on both candidates, so even value 1 finds no one and the leader stays.
    for (int32_t m = 1; m < 3; ++m) members[m]->motion.ailments.timers[12] = 1.0f;
    EXPECT_EQ(SwitchPartyLeader(&scene, 1).changed, 0);
  }
}

TEST_F(EngineMessageTest, EffectsAndTheVoiceFollowTheSwitchKind) {
  // The effect and the sound are held back by different things: value 2 drops the effect, a hidden
  // leader or an event drops both, and the voice setting or an open menu drops the sound.
  const struct {
    const char* what;
    int32_t value;
    int32_t leaderHidden;
    uint32_t stateBits;
    uint8_t voiceSetting;
    int32_t menuOpen;
    int32_t effect, sound;
  } cases[] = {
      {"forward", 0, 0, 0, 0, 0, 1, 1},
      {"quiet keeps the voice", 2, 0, 0, 0, 0, 0, 1},
      {"the hidden leader switches without either", 2, 1, 0, 0, 0, 0, 0},
      {"an event holds the controls", 0, 0, 0x1, 0, 0, 0, 0},
      {"the voice setting is off", 0, 0, 0, 2, 0, 1, 0},
      {"a menu is open", 0, 0, 0, 0, 2, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Party(3, 0);
    scene.members[0].hidden = c.leaderHidden;
    game.EventStateBits = c.stateBits;
    GetSystemData().bytes[kSysLeaderVoice] = c.voiceSetting;
    scene.menuOpen = c.menuOpen;
    scene.leaderBlink = 0.0f;
    // Starts below 5, so the cases with an effect show it raised to 5 and the others show it left
    // at 2.
    scene.camera.transitionTimer = 2.0f;
    // Draws the number the switch will draw, then seeds again so that the switch gets the same
    // one. This holds as long as the choice of sound is the first draw after the seed.
    crt::srand(7);
    const int32_t column = crt::rand() % 2;
    crt::srand(7);
    const LeaderSwitchResult r = SwitchPartyLeader(&scene, c.value);
    ASSERT_EQ(r.changed, 1);
    EXPECT_EQ(r.effect, c.effect);
    EXPECT_EQ(scene.leaderBlink, c.effect ? 14.0f : 0.0f);
    EXPECT_EQ(scene.camera.transitionTimer, c.effect ? 5.0f : 2.0f);
    // Member 1 is character number 2: the sounds 100 and 101.
    EXPECT_EQ(r.sound, c.sound ? 100 + column : -1);
  }
  // Starts above the 5 that an effect asks for, so a plain assignment would shorten it and fail
  // here.
  scene.camera.transitionTimer = 9.0f;
  game.EventStateBits = 0;
  scene.menuOpen = 0;
  GetSystemData().bytes[kSysLeaderVoice] = 0;
  Party(3, 0);
  SwitchPartyLeader(&scene, 0);
  EXPECT_EQ(scene.camera.transitionTimer, 9.0f) << "only raised";
}

TEST_F(EngineMessageTest, EachCharacterHasTwoLeaderSounds) {
  // The row is the character number and the column one of two variants. Number 0 has no sounds, so
  // both of its columns give -1.
  const int32_t rows[7][2] = {{-1, -1}, {19, 20}, {100, 101}, {198, 199}, {299, 300}, {397, 398}, {497, 498}};
  for (int32_t n = 0; n < 7; ++n)
    for (int32_t column = 0; column < 2; ++column) EXPECT_EQ(LeaderSound(n, column), rows[n][column]) << n;
  // Numbers just past either end of the table give -1 and must not be used as an index.
  EXPECT_EQ(LeaderSound(7, 0), -1);
  EXPECT_EQ(LeaderSound(-1, 1), -1);
}

TEST_F(EngineMessageTest, TheNewLeaderKeepsTheSurroundings) {
  Party(3, 0);
  // Two different values, so a swap of the current and the previous state would be noticed.
  members[0]->screenState = 4;
  members[0]->prevScreenState = 3;
  EngineMessageProc(kMsgSwitchLeader, 0);
  ASSERT_EQ(game.ControlledCharacter, members[1]);
  EXPECT_EQ(members[1]->screenState, 4);
  EXPECT_EQ(members[1]->prevScreenState, 3);
}

}  // namespace
