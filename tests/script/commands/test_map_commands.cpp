// The map and object commands: the map change, textures, map-model nodes,
// doors, levers, the portal, event damage and harvesting.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "field/field_objects.h"
#include "field/group_obj.h"
#include "field/system_dialog.h"
#include "model/model_release.h"
#include "platform/crt.h"
#include "script/commands/map_commands.h"
#include "script/event_words.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/script/commands/command_call.h"
#include "tests/script/commands/ordinary_items.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/head_popups.h"
#include "model/motion_clip.h"
#include "tests/support/model_nodes.h"
#include "tests/support/model_writer.h"
#include "ui/arg_marker.h"
#include "ui/ui_pools.h"

namespace {

// Runs map and object commands against a scene whose maps, doors, levers and harvest points are
// built by hand. Commands that act at once are checked on the object or node itself, while a map
// change is read back through Deferred from the global queue. Place makes field objects whose type
// code is chosen apart from their class, because the commands go by both name and code. Models,
// pools and scripted dialog answers outlive a single command, so each has to be undone in a test
// or in TearDown.
class MapCommandTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) game.global->scratch[s].Init(kAtodeFrameScratchBytes, nullptr);
  }
  void TearDown() override {
    // Each scratch slot set up in SetUp owns a buffer and a lock, and both are given back here
    // before the scene goes down.
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) {
      MemFree(game.global->scratch[s].buffer);
      game.global->scratch[s].lock.Delete();
    }
    // The portal test ends with an answer still scripted, and a test may also stop early at a
    // failed assertion, so the answers are ended here in any case.
    StopDialogAnswers();
    game.items.records = nullptr;
    GameSceneTest::TearDown();
  }
  // Item records for every id, of an ordinary kind.
  void MakeItems() {
    items = OrdinaryItemRecords();
    game.items.records = items.data();
  }
  template <class T>
  T* Place(const char* name, int32_t typeCode, uint32_t kind = 0x8) {
    // The object starts at full HP, 10 of 10. The name is copied to one byte short of its field,
    // leaving the last byte as the constructor set it.
    auto* object = new T;
    object->kind = kind;
    object->typeCode = typeCode;
    object->status.hp = object->status.maxHp = 10.0f;
    std::strncpy(object->name, name, sizeof object->name - 1);
    return object;
  }
  // Every deferred entry of the kind, in any slot, with its value.
  std::vector<uintptr_t> Deferred(uint32_t kind) const {
    std::vector<uintptr_t> out;
    const CGLOBAL& g = *game.global;
    // All slots are searched, so a test need not know which one a command wrote to.
    for (int32_t s = 0; s < kAtodeSlots; ++s) {
      for (int32_t i = 0; i < kAtodeEntries; ++i)
        if (g.atode_kinds[s][i] == kind) out.push_back(g.atode_values[s][i]);
    }
    return out;
  }

  CommandTable commands;
  std::vector<ItemRecord> items;
};

TEST_F(MapCommandTest, MapHideActsOnEveryNodeOfTheName) {
  ModelNode* map = NewArenaModel("MAP0", "map");
  ModelNode* a = AddNamedChild(map, "tree");
  ModelNode* leaf = AddNamedChild(a, "leaf");
  ModelNode* b = AddNamedChild(map, "tree");
  ModelNode* other = AddNamedChild(map, "rock");
  main.mapRecord.models[0] = map;
  // Hiding sets bit 0x20 on both nodes called "tree" and on the leaf below the first; a second
  // argument of 1 clears it again on the same nodes.
  commands.Run(kEvMapHide, {"tree", 0});
  for (ModelNode* n : {a, leaf, b}) EXPECT_NE(n->m_attr & 0x20u, 0u) << n->m_name;
  EXPECT_EQ(other->m_attr & 0x20u, 0u);
  commands.Run(kEvMapHide, {"tree", 1});
  for (ModelNode* n : {a, leaf, b}) EXPECT_EQ(n->m_attr & 0x20u, 0u) << n->m_name;
  commands.Run(kEvMapSetProp, {"rock", 0x300});
  // 0x300 less 0x100 leaves 0x200: the two commands set and clear only the bits they are given.
  commands.Run(kEvMapDelProp, {"rock", 0x100});
  EXPECT_EQ(other->m_attr & 0x300u, 0x200u);
  // Unlike hiding, the node event does not pass to children, so the leaf keeps 0.
  commands.Run(kEvMapNodeEvent, {"tree", 3});
  EXPECT_EQ((std::vector<uint32_t>{a->m_pass, leaf->m_pass, b->m_pass}), (std::vector<uint32_t>{3, 0, 3}));
  commands.Run(kEvMapNodeEvent, {"tree", 0});
  EXPECT_EQ(a->m_pass, 0u) << "0 puts the node back";
  // The map slot is emptied before the model is released, and the last command then runs with no
  // map model at all.
  main.mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
  commands.Run(kEvMapHide, {"tree", 0});  // no map model: nothing
}

// The clips queued on the controller, by name.
std::vector<std::string> Queue(const uint8_t* controller) {
  std::vector<std::string> names;
  // A negative index marks the end of the queue; entries are clip indices, turned into names so
  // that the expectations read plainly.
  for (int i = 0; QueuedClipAt(controller, i) >= 0; ++i)
    names.emplace_back(MotionClipName(controller, QueuedClipAt(controller, i)));
  return names;
}

TEST_F(MapCommandTest, MapAnimeCommandsQueueAtTheirPositions) {
  ModelNode* map = NewArenaModel("MAP0", "map");
  ModelNode* door = AddNamedChild(map, "door");
  MotionControllerSpec spec;
  spec.clips = {{"open", 0, 10, 0}, {"shut", 10, 20, 0}};
  spec.queue = {0};
  // The door node will point into this vector, so it must stay alive and unresized until the plug
  // is taken off again.
  std::vector<uint8_t> block = WriteMotionController(spec);
  door->m_plugtag[6] = kMotionControllerTag;
  door->m_plugdata[6] = block.data();
  main.mapRecord.models[0] = map;
  main.mapAnimTime = 2.0f;

  // Position 0 already holds "open", so nothing changes; "shut" at position 1 then lands behind
  // it.
  commands.Run(kEvMapAnimeIndex, {"door", "open", 0});
  EXPECT_EQ(Queue(block.data()), (std::vector<std::string>{"open"})) << "already there";
  commands.Run(kEvMapAnimeIndex, {"door", "shut", 1});
  EXPECT_EQ(Queue(block.data()), (std::vector<std::string>{"open", "shut"}));
  // The comparison is with the first clip, not the last: "open" is playing, so "shut" is added
  // although it is already queued at the end.
  commands.Run(kEvMapAnimeLast, {"door", "shut"});
  EXPECT_EQ(Queue(block.data()), (std::vector<std::string>{"open", "shut", "shut"})) << "the first differs: appended";
  commands.Run(kEvMapAnime, {"door", "open"});
  EXPECT_EQ(Queue(block.data()), (std::vector<std::string>{"open", "shut", "shut"})) << "playing already";
  // The first clip differs from the one asked for, so the three queued clips give way to "shut"
  // alone.
  commands.Run(kEvMapAnime, {"door", "shut"});
  EXPECT_EQ(Queue(block.data()), (std::vector<std::string>{"shut"})) << "played anew at position 0";

  // The controller's bytes belong to the vector, so the plug is detached before the model is
  // released.
  door->m_plugtag[6] = 0;
  door->m_plugdata[6] = nullptr;
  main.mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
}

TEST_F(MapCommandTest, LoadArgQueuesTheMapChangeAndGoesOnNextFrame) {
  const auto answer = commands.Run(kEvLoadArg, {"map/town/town.arg"});
  EXPECT_EQ(answer.advance, 1);
  // The statement is finished, but the script stops for this frame; the map change itself waits in
  // the deferred queue.
  EXPECT_EQ(answer.goOn, 0u);
  EXPECT_TRUE(answer.sameNext);
  const std::vector<uintptr_t> queued = Deferred(12);
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(queued[0]), "map/town/town.arg");
  // A path that leaves the data folder queues nothing.
  commands.Run(kEvLoadArg, {"../outside.arg"});
  // Nothing drains the queue here, so the single entry is still the first path.
  EXPECT_EQ(Deferred(12).size(), 1u);
}

TEST_F(MapCommandTest, ArrangementMarkersGoByTheirId) {
  ASSERT_TRUE(ArgMarkerPool.Create(16, "ArgMark", kPoolBack));
  for (const int32_t id : {5, 6, 5, 7, 5}) {
    auto* m = static_cast<ArgMarker*>(ArgMarkerPool.Add(sizeof(ArgMarker), "ArgMarker"));
    ASSERT_NE(m, nullptr);
    m->argId = id;
    // The pool's count after the add numbers the markers from 1 to 5, which shows which of them
    // remain and in what order.
    m->extra = static_cast<int32_t>(ArgMarkerPool.count);
  }
  commands.Run(kEvDeleteArgMarker, {5});
  std::vector<std::pair<int32_t, int32_t>> left;
  for (uint32_t i = 0; i < ArgMarkerPool.count; ++i) {
    const auto* m = static_cast<const ArgMarker*>(ArgMarkerPool.items[i]);
    left.emplace_back(m->argId, m->extra);
  }
  EXPECT_EQ(left, (std::vector<std::pair<int32_t, int32_t>>{{6, 2}, {7, 4}}));
  ArgMarkerPool.Clear();
}

TEST_F(MapCommandTest, LoadTexWaitFinishesAtOnceForATextureNeverRequested) {
  const auto answer = commands.Run(kEvLoadTexWait, {"tex/never.itp"});
  // With no request to wait for, the command finishes and lets the script go on within the same
  // frame.
  EXPECT_EQ(answer.advance, 1);
  EXPECT_EQ(answer.goOn, 1u);
}

TEST_F(MapCommandTest, DoorsOpenWhateverTheirLockAndKeepTheLockAsked) {
  // The name matches but the object is a lever, so the door command must leave its state at 0.
  auto* notDoor = Place<CLever>("gate", 257);
  commands.Run(kEvDoorOpen, {"gate", 1, 0});
  EXPECT_EQ(notDoor->state, 0);

  auto* door = Place<CObjDoor>("door", 270);
  door->lock = 1;
  // The second argument skips the motion: 1 gives state 3 for open and 1 for closed, 0 gives 4 for
  // opening and 6 for closing. The third replaces the lock even when the door was locked before.
  commands.Run(kEvDoorOpen, {"door", 1, 1});
  EXPECT_EQ(door->state, 3) << "opened at once";
  EXPECT_EQ(door->lock, 1) << "the lock asked for";
  commands.Run(kEvDoorClose, {"door", 0, 0});
  EXPECT_EQ(door->state, 6) << "closing";
  EXPECT_EQ(door->lock, 0);
  commands.Run(kEvDoorOpen, {"door", 0, 0});
  EXPECT_EQ(door->state, 4) << "opening with its motion";
  commands.Run(kEvDoorClose, {"door", 1, 0});
  EXPECT_EQ(door->state, 1);
}

TEST_F(MapCommandTest, LeverCommandsSkipObjectsOfAnotherTypeCode) {
  auto* lever = Place<CLever>("lv", 257);
  // Both objects share the name and the class, so only the type code, 257 against 258, tells them
  // apart.
  auto* impostor = Place<CLever>("lv", 258);
  commands.Run(kEvSetLeverState, {"lv", 1});
  EXPECT_EQ(lever->state, 1);
  EXPECT_EQ(impostor->state, 0);
  commands.Run(kEvSetLeverNotChange, {"lv", 1});
  EXPECT_EQ(lever->noChange, 1);
  EXPECT_EQ(impostor->noChange, 0);
}

TEST_F(MapCommandTest, AMonsterIsHarvestedOnce) {
  HeadPopups popups;
  TickChar* harvester = AddLeader();
  TickChar* monster = AddChar(4, 3.0f);
  monster->status.hp = 0.0f;
  monster->harvestCount = 1;
  monster->harvestItem = 5;
  monster->harvestChance = 1000;
  MakeItems();
  // A fixed seed keeps the harvest draw the same from run to run.
  crt::srand(1);
  commands.Run(kEvHagitori, {}, harvester);
  EXPECT_EQ(main.GetItemCount(5), 1);
  ASSERT_EQ(popups.Count(), 1u);
  EXPECT_EQ(popups.At(0).kind, 4) << "the item-get label";
  EXPECT_EQ(popups.At(0).owner, game.ControlledCharacter);
  EXPECT_EQ(popups.At(0).duration, 15);
  EXPECT_EQ(monster->harvestCount, 0);
  // Harvesting takes the one remaining harvest and also sets the timer, and the timer alone is
  // enough to refuse a second one.
  EXPECT_EQ(monster->harvestTimer, 9999.0f);
  monster->harvestCount = 1;  // even with a harvest left, the timer keeps it out
  commands.Run(kEvHagitori, {}, harvester);
  EXPECT_EQ(main.GetItemCount(5), 1);
  EXPECT_EQ(monster->harvestCount, 1);
}

TEST_F(MapCommandTest, GatheringTakesTheCountFromTheFlagsLowByte) {
  // The gain is not a flat addition: at 50, a base of 20 rises by 20, 40 by 30 and 90 by 5. A base
  // of 0 stays 0, and results are held between 0 and 100.
  EXPECT_EQ(GatherRareChance(40, 50), 70);
  EXPECT_EQ(GatherRareChance(0, 50), 0);
  EXPECT_EQ(GatherRareChance(20, 50), 40);
  EXPECT_EQ(GatherRareChance(150, 0), 100);
  EXPECT_EQ(GatherRareChance(40, -50), 0);
  EXPECT_EQ(GatherRareChance(90, 50), 95);

  MakeItems();
  TickChar* harvester = AddLeader();
  auto* point = Place<CHagitoriObj_BreakVer>("pt", 264);
  point->countFlag = 900;
  point->normalItem = 7;
  // Only the low byte counts gathers: 0x0203 has 3 left and becomes 0x0202. At 0x0200 nothing is
  // given, and the upper byte is not borrowed from.
  game.flags.words[900] = 0x0203;
  commands.Run(kEvHagitori2, {}, harvester);
  EXPECT_EQ(game.flags.words[900], 0x0202u);
  EXPECT_EQ(main.GetItemCount(7), 1);
  game.flags.words[900] = 0x0200;
  commands.Run(kEvHagitori2, {}, harvester);
  EXPECT_EQ(game.flags.words[900], 0x0200u);
  EXPECT_EQ(main.GetItemCount(7), 1);
}

TEST_F(MapCommandTest, GatheringReadsTheHarvestersRareFind) {
  struct Case {
    int8_t rareFind;
    int32_t rare;  // of 8 finds at 50 per cent
  } cases[] = {{100, 8}, {-100, 0}};
  MakeItems();
  TickChar* harvester = AddLeader();
  auto* point = Place<CHagitoriObj_BreakVer>("pt", 264);
  point->normalItem = 7;
  point->rareItem = 8;
  point->rarePercent = 50;
  crt::srand(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.rareFind});
    // The rare-find value comes from effect 32 of member 0, the leader who does the gathering.
    main.members[0].equipEffects[32] = c.rareFind;
    main.itemCounts[7] = main.itemCounts[8] = 0;
    for (int32_t i = 0; i < 8; ++i) {
      // The point is refilled before each pass, so all eight give one item, and the normal finds
      // are whatever the rare ones leave of 8.
      point->remaining = 1;
      commands.Run(kEvHagitori2, {}, harvester);
    }
    EXPECT_EQ(main.GetItemCount(8), c.rare);
    EXPECT_EQ(main.GetItemCount(7), 8 - c.rare);
  }
}

TEST_F(MapCommandTest, ADeclinedPortalStaysAsItWas) {
  AddLeader();
  std::strcpy(main.portal.mapName, "old");
  std::strcpy(main.mapRecord.name, "new");
  // Answer 0 declines, so the old map name must stay; answer 1 stores the current map's name.
  ScriptDialogAnswers(0);
  commands.Run(kEvSetPortal, {0});
  EXPECT_STREQ(main.portal.mapName, "old");
  StopDialogAnswers();
  ScriptDialogAnswers(1);
  commands.Run(kEvSetPortal, {0});
  EXPECT_STREQ(main.portal.mapName, "new");
  EXPECT_FLOAT_EQ(main.portal.position.z, 0.1f);
}

TEST_F(MapCommandTest, TheWeaponKillLabelIsCutToItsField) {
  const std::string label(200, 'k');
  std::strcpy(main.killTrigger.event, "old:label");
  commands.Run(kEvSetWeaponKillScript, {12, 0x100005, 3, label.c_str()});
  EXPECT_EQ(main.killTrigger.weapon, 12);
  EXPECT_EQ(main.killTrigger.monster, 0x100005);
  EXPECT_EQ(main.killTrigger.remaining, 3);
  // 63 letters and the terminator are kept of the 200.
  EXPECT_EQ(std::string(main.killTrigger.event), std::string(63, 'k'));
  commands.Run(kEvSetWeaponKillScript, {12, 0x100005, 3, "ev"});
  // Four bytes are compared because a string comparison would stop at the first zero and miss
  // letters left over from the longer label.
  EXPECT_EQ(std::string(main.killTrigger.event, 4), std::string("ev\0\0", 4)) << "cleared first";
}

// "EventAttack" (duration, kind, result flag, target, decay) starts the
// attack-mash gauge that the tick runs and the HUD draws.
TEST_F(MapCommandTest, EventAttackStartsTheMashGauge) {
  commands.Run(kEvEventAttack, {90, 2, 100, 8, 1500});
  EXPECT_EQ(main.mashGauge.duration, 90);
  EXPECT_EQ(main.mashGauge.mode, 2);
  EXPECT_EQ(main.mashGauge.flag, 100u);
  EXPECT_EQ(main.mashGauge.maximum, 8);
  // The last argument is in thousandths, so 1500 gives a rate of 1.5. Kind 2 starts at half the
  // target of 8.
  EXPECT_FLOAT_EQ(main.mashGauge.rate, 1.5f);
  EXPECT_FLOAT_EQ(main.mashGauge.value, 4.0f) << "kind 2 starts half full";
  commands.Run(kEvEventAttack, {0, 0, 100, 8, 0});
  EXPECT_EQ(main.mashGauge.duration, 1) << "at least one tick";
  EXPECT_FLOAT_EQ(main.mashGauge.value, 0.0f);
}

TEST_F(MapCommandTest, EventDamageLeavesTheEventBitAsItWas) {
  TickChar* target = AddChar(2);
  std::strcpy(target->name, "Dummy");
  // The bit is tried both set and clear, so a command that simply set it or cleared it afterwards
  // would fail one of the two cases.
  for (const uint32_t bits : {0x1u, 0x0u}) {
    game.EventStateBits = bits | 0x400u;
    commands.Run(kEvEventDamage, {"Dummy", 5.0f});
    EXPECT_EQ(game.EventStateBits, bits | 0x400u);
  }
}

TEST_F(MapCommandTest, DestroyObjCutsPropGroupInstancesWithinTheRadius) {
  ASSERT_TRUE(GroupObjPool.Create(1, "GroupObj", kPoolBack));
  auto* g = new (GroupObjPool.Add(sizeof(GroupObj), "GroupObj")) GroupObj();
  g->GrowParts(1);
  g->SetPart(0, Vec4{-10, -10, -5, 0}, Vec4{10, 10, 5, 0}, 2, 0, 0, 0, -1, 0, -1, 0, 0, 1);
  // The radius of 2 reaches the instance at x = 1 but not the one at 4. The part's box extends 10
  // each way and would cover the centre from either, so it is the instance's place that counts,
  // not its box.
  g->SetInstance(0, 0, Vec4{1, 0, 0, 1}, 0);
  g->SetInstance(0, 1, Vec4{4, 0, 0, 1}, 0);
  commands.Run(kEvDestroyObj, {0.0f, 0.0f, 0.0f, 2.0f, 0});
  EXPECT_EQ(g->parts[0].instances[0].alive, 0);
  EXPECT_EQ(g->parts[0].instances[1].alive, 1) << "outside the radius";
  // The group was constructed in the pool's memory, so its parts are released before the pool
  // takes the slot back.
  g->Release();
  GroupObjPool.Remove(g);
  GroupObjPool.Clear();
}

}  // namespace
