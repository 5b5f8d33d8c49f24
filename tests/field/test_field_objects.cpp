// Treasure boxes and doors: their flags, motions, sounds, messages and
// events as the leader opens, walks and is refused; and the object classes'
// type queries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/table/text_db.h"
#include "field/field_objects.h"
#include "field/map_explore.h"
#include "model/model_release.h"
#include "model/motion_clip.h"
#include "tests/field/recording_object.h"
#include "tests/support/model_nodes.h"
#include "tests/support/model_writer.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"
#include "tests/ui/msg_window_fixture.h"

namespace {

// Gives the tests a registered object kind with four motions, an item table, a system text file
// and a leader. The game only holds pointers to the items and the leader, which this fixture owns.
class FieldObjectTest : public MsgWindowTest {
protected:
  void SetUp() override {
    MsgWindowTest::SetUp();
    kind_.emplace(game, "obj01", "body");
    // Registration order sets the motion indices, so "ANI_STOP2" is 1; a later test writes that
    // number into curAnim.
    for (const char* a : {"ANI_STOP1", "ANI_STOP2", "ANI_OPEN", "ANI_CLOSE"}) kind_->Anim(a);
    items.resize(kItemRecordCount);
    for (int32_t id = 0; id < kItemRecordCount; ++id) {
      // An id of -1 marks an extra record as free. Records past the catalogue start free, so a box
      // can make an item in the first of them.
      items[id].id = id < kCatalogueItemCount ? id : -1;
      items[id].kind = 1;  // carry limit 9
      items[id].name = "Herb";
      items[id].iconNo = 7;
    }
    game.items.records = items.data();
    // Row n of the system texts is "T<n>"; the item texts take their
    // arguments.
    std::vector<std::string> texts(560);
    // A distinct text in each row lets a test tell from the shown string which row was chosen.
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "T" + std::to_string(i);
    texts[211] = "T211 %d";
    texts[212] = "T212 %d%s %d";
    texts[213] = "T213 %d%s %d";
    texts[214] = "T214 %d%s %d %d%s %d";
    texts[215] = "T215 %d%s %d";
    texts[216] = "T216 %d%s %d";
    texts[217] = "T217 %d%s";
    texts[218] = "T218 %s";
    std::vector<const char*> rows;
    // The rows point into the strings of texts, so the texts must be final before this loop and
    // stay alive until the file is written.
    for (const std::string& t : texts) rows.push_back(t.c_str());
    TestLangPath lang(textDir_.Path());
    textDir_.Write(lang.Relative("text/strSystem.dbin"), MakeTextDbin(rows, true));
    LoadSystemText(lang);
    game.ControlledCharacter = &leader;
  }
  // The game's pointers are cleared while their targets still exist, and the kind, which was built
  // on the game, goes before the base fixture is torn down.
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    game.items.records = nullptr;
    FreeTextDbs();
    kind_.reset();
    MsgWindowTest::TearDown();
  }
  // Ties the object to the registered kind so its motions can be found, and gives it a label that
  // queues an event. Call it before Setup and AIStep.
  template <class T>
  void Bind(Rec<T>& object) {
    object.objectSetTable = &game.objectSets;
    object.motion.objectSetIndex = kind_->kind;
    object.kind = 0x08;
    std::strcpy(object.eventLabel, "ev_obj");
  }
  void LeaderAt(float x, float y, float z = 0.0f) { leader.SetPos(x, y, z); }
  std::string Shown() { return Notice().text; }
  int32_t Events() const { return static_cast<int32_t>(game.eventPending); }
  // Clears the pause bit together with the text. A stale text could satisfy the next check, and a
  // bit left set would keep an opened box from counting down to its closing.
  void ForgetShown() {
    Notice().text[0] = '\0';
    game.EventStateBits &= ~0x8u;
  }

  std::optional<TestKind> kind_;
  std::vector<ItemRecord> items;
  TickChar leader;
  TempDir textDir_;
};

// ---- the classes ----

TEST_F(FieldObjectTest, EachTypeQueryAnswersInItsOwnClassOnly) {
  CHagitoriObj_BreakVer harvest;
  CSubAtari part;
  CWarpPt warp;
  CObjTBox box;
  CObjDoor door;
  CMemoryPt memory;
  CLever lever;
  CCharMgr plain;
  struct Case {
    CCharMgr* object;
    int harvest, subPart, warp, box, door, memory;
  } cases[] = {
      {&harvest, 1, 0, 0, 0, 0, 0}, {&part, 0, 1, 0, 0, 0, 0},  {&warp, 0, 0, 1, 0, 0, 0},
      {&box, 0, 0, 0, 1, 0, 0},     {&door, 0, 0, 0, 0, 1, 0},  {&memory, 0, 0, 0, 0, 0, 1},
      {&lever, 0, 0, 0, 0, 0, 0},   {&plain, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The pointer's class is polymorphic, so typeid names the derived class of the failing case.
    SCOPED_TRACE(typeid(*c.object).name());
    EXPECT_EQ(c.object->IsHarvestObject(), c.harvest);
    EXPECT_EQ(c.object->IsSubPart(), c.subPart);
    EXPECT_EQ(c.object->IsWarpPoint(), c.warp);
    EXPECT_EQ(c.object->IsTreasureBox(), c.box);
    EXPECT_EQ(c.object->IsDoor(), c.door);
    EXPECT_EQ(c.object->IsMemoryPoint(), c.memory);
  }
}

TEST_F(FieldObjectTest, AnEventLabelOfDashesQueuesNothing) {
  Rec<CObjDoor> door;
  Bind(door);
  std::strcpy(door.eventLabel, "--------");
  // Setup takes the mode, the key item, the flag, whether the door starts open, and the sound.
  // This door starts open, AIStep settles it, and Interact then sets it closing, state 6, with no
  // event.
  door.Setup(1, -1, -1, 1, -1);
  door.AIStep(1);
  door.Interact();
  EXPECT_EQ(door.state, 6);
  EXPECT_EQ(Events(), 0);
  std::strcpy(door.eventLabel, "ev_obj");
  door.SetClosed(1);
  door.Interact();
  EXPECT_EQ(door.state, 4);
  EXPECT_EQ(Events(), 1);
}

// ---- treasure boxes ----

TEST_F(FieldObjectTest, BoxSetupKeepsItsOwnFlagAndResetsAnother) {
  // The flag word packs the item in bits 0 to 9, the count in bits 10 to 19 and the emptied mark
  // in bit 20. Three of item 5 give 5 | 3 << 10, plus bit 30. A stored word is kept only when its
  // item matches: the last case keeps its own count of 1 although Setup passes 3.
  struct Case {
    uint32_t stored;
    int32_t item, count;
    uint32_t flagAfter;
    uint32_t state;
    const char* motion;
  } cases[] = {
      {0, 5, 0, 5 | 1u << 20 | 1u << 30, 2, "ANI_STOP2"},             // empty: starts opened
      {0, 5, 3, 5 | 3u << 10 | 1u << 30, 0, "ANI_STOP1"},              // new
      {6 | 1u << 20 | 1u << 30, 5, 3, 5 | 3u << 10 | 1u << 30, 0, "ANI_STOP1"},  // another item
      {5 | 1u << 10 | 1u << 20 | 1u << 21 | 1u << 30, 5, 3, 5 | 1u << 10 | 1u << 20 | 1u << 21 | 1u << 30, 2,
       "ANI_STOP2"},  // its own, kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flagAfter);
    game.flags.words[3001] = c.stored;
    Rec<CObjTBox> box;
    Bind(box);
    box.Setup(c.item, c.count, 3001, 0, -1);
    EXPECT_EQ(game.flags.words[3001], c.flagAfter);
    EXPECT_EQ(box.state, c.state);
    // Setup only picks the state; the motion starts in the first step, and exactly one is played.
    box.AIStep(1);
    EXPECT_EQ(box.played, std::vector<std::string>{c.motion});
  }
}

TEST_F(FieldObjectTest, OpeningABoxByItsContent) {
  // Opening needs a distance below 5: 4.99 works and 5.0 does not. A key of -1 means no lock, and
  // -2 is refused like a missing key. Bit 21 is set once the leader is near enough, even when the
  // box is locked. The limit is 9, so a box of ten gives nine, keeps a count of 1 and leaves bit
  // 20 clear. For item 663 a count of 3 pays 150, 50 a unit.
  struct Case {
    const char* what;
    int32_t item, count, owned, key, ownedKey;
    float distance;
    const char* shown;
    uint32_t flagAfter;  // item, count, bits
    int32_t countAfter;
    uint32_t moneyAfter;
    uint32_t stateAfter;
    int32_t events;
  } cases[] = {
      {"too far", 5, 1, 0, -1, 0, 5.0f, "T209", 5 | 1u << 10 | 1u << 30, 0, 0, 1, 0},
      {"locked", 5, 1, 0, 40, 0, 1.0f, "T210", 5 | 1u << 10 | 1u << 21 | 1u << 30, 0, 0, 1, 0},
      {"event lock", 5, 1, 0, -2, 0, 1.0f, "T210", 5 | 1u << 10 | 1u << 21 | 1u << 30, 0, 0, 1, 0},
      {"with the key", 5, 1, 0, 40, 1, 1.0f, "T217 7Herb", 5 | 1u << 20 | 1u << 21 | 1u << 30, 1, 0, 4, 1},
      {"one", 5, 1, 0, -1, 0, 4.99f, "T217 7Herb", 5 | 1u << 20 | 1u << 21 | 1u << 30, 1, 0, 4, 1},
      {"three", 5, 3, 0, -1, 0, 1.0f, "T215 7Herb 3", 5 | 1u << 20 | 1u << 21 | 1u << 30, 3, 0, 4, 1},
      {"ten, room for 9", 5, 10, 0, -1, 0, 1.0f, "T214 7Herb 10 7Herb 9", 5 | 1u << 10 | 1u << 21 | 1u << 30, 9,
       0, 4, 1},
      {"no room", 5, 2, 9, -1, 0, 1.0f, "T213 7Herb 2", 5 | 2u << 10 | 1u << 21 | 1u << 30, 9, 0, 4, 1},
      {"money", 663, 3, 0, -1, 0, 1.0f, "T211 150", 663 | 1u << 20 | 1u << 21 | 1u << 30, 0, 150, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A word left by the previous case could name the same item, and Setup would then keep it
    // instead of starting a new box.
    game.flags.words[3001] = 0;
    main.itemCounts[c.item] = static_cast<int16_t>(c.owned);
    main.itemCounts[40] = static_cast<int16_t>(c.ownedKey);
    main.PartyMoney = 0;
    game.eventPending = 0;
    ForgetShown();
    Rec<CObjTBox> box;
    Bind(box);
    box.Setup(c.item, c.count, 3001, 0, c.key);
    // The step takes the closed box from state 0 to 1, the state a refusal leaves it in. An
    // opening moves it to 4, even when there is no room for the content.
    box.AIStep(1);
    LeaderAt(c.distance, 0.0f);
    box.Open();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_NE(game.EventStateBits & 0x8u, 0u) << "the message pauses the field";
    EXPECT_EQ(game.flags.words[3001], c.flagAfter);
    if (c.item < 660) {
      EXPECT_EQ(main.itemCounts[c.item], c.countAfter);
    }
    EXPECT_EQ(main.PartyMoney, c.moneyAfter);
    EXPECT_EQ(box.state, c.stateAfter);
    EXPECT_EQ(Events(), c.events);
  }
}

TEST_F(FieldObjectTest, ABoxThatKeepsPartClosesAgainAfterTheMessage) {
  Rec<CObjTBox> box;
  Bind(box);
  box.Setup(5, 10, 3001, 0, -1);
  box.AIStep(1);
  LeaderAt(1.0f, 0.0f);
  TickWith([&] { box.Open(); });
  EXPECT_EQ(sounds, std::vector<int32_t>{36}) << "the finding sound";
  sounds.clear();
  // The opening motion starts although the message has set the pause bit; only the wait before
  // closing is held back by it.
  TickWith([&] { box.AIStep(1); });
  EXPECT_EQ(box.state, 3u);
  EXPECT_EQ(sounds, std::vector<int32_t>{32}) << "the kind's sound";
  for (int32_t t = 0; t < 100; ++t) box.AIStep(1);
  EXPECT_EQ(box.state, 3u) << "waits while the message pauses";
  game.EventStateBits &= ~0x8u;
  // The wait is 45 units and none of the 100 paused steps counted towards it. After 44 steps the
  // box is still open, and the 45th sends it to state 6; the closing motion starts one step later.
  for (int32_t t = 0; t < 44; ++t) box.AIStep(1);
  EXPECT_EQ(box.state, 3u);
  box.AIStep(1);
  EXPECT_EQ(box.state, 6u);
  sounds.clear();
  TickWith([&] { box.AIStep(1); });
  EXPECT_EQ(box.state, 1u);
  EXPECT_EQ(box.played.back(), "ANI_CLOSE");
  EXPECT_EQ(sounds, std::vector<int32_t>{32});
  EXPECT_EQ(game.flags.words[3001] & (1u << 20), 0u);
  EXPECT_EQ((game.flags.words[3001] >> 10) & 0x3ff, 1u) << "one left";
  EXPECT_EQ(box.IsOpened(), 0);
}

TEST_F(FieldObjectTest, AnExtraItemIsMadeOrKeptInTheBox) {
  struct Case {
    const char* what;
    int32_t owned;
    bool slotFree;
    const char* shown;
    uint32_t countAfter;
    float timer;
  } cases[] = {
      {"made", 0, true, "T216 7Herb 2", 0, 0.0f},
      {"made past the carry limit", 9, true, "T212 7Herb 2", 0, 45.0f},
      {"no free extra record", 0, false, "T212 7Herb 2", 1002, 45.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With 5 in these ids no record is free, so the item stays in the box and its count field
    // keeps 1002, which still fits in ten bits.
    for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) items[id].id = c.slotFree ? -1 : 5;
    for (int32_t id = kCatalogueItemCount; id < kItemRecordCount; ++id) main.itemCounts[id] = 0;
    main.itemCounts[5] = static_cast<int16_t>(c.owned);
    game.flags.words[3001] = 0;
    ForgetShown();
    Rec<CObjTBox> box;
    Bind(box);
    // A count above 1000 asks for one upgraded item: 1002 means two upgrade rolls, and the message
    // shows 2.
    box.Setup(5, 1002, 3001, 0, -1);
    box.AIStep(1);
    LeaderAt(1.0f, 0.0f);
    box.Open();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ((game.flags.words[3001] >> 10) & 0x3ff, c.countAfter);
    EXPECT_EQ(box.recloseTimer, c.timer);
    EXPECT_EQ(main.itemCounts[5], c.owned) << "the base item is not gained";
    if (c.slotFree) {
      EXPECT_EQ(items[kCatalogueItemCount].id, 5);
      EXPECT_EQ(main.itemCounts[kCatalogueItemCount], 1);
      int32_t grown = 0;
      // The levels are summed, so the check holds whichever of them the two rolls raise.
      for (int8_t level : items[kCatalogueItemCount].levels) grown += level;
      EXPECT_EQ(grown, 2) << "two upgrade rolls";
    }
  }
}

TEST_F(FieldObjectTest, TextsThatDoNotFitTheirArgumentsShowTheNameAndCount) {
  std::vector<std::string> texts(560, "x");
  // This row is used when several items are all taken, and its arguments are an icon number, a
  // name and a count. The specifiers here do not match them, and %n would make a printf-style call
  // write to memory, so the name and count are shown instead.
  texts[215] = "%n %s";
  std::vector<const char*> rows;
  for (const std::string& t : texts) rows.push_back(t.c_str());
  TestLangPath lang(textDir_.Path());
  textDir_.Write(lang.Relative("text/strSystem.dbin"), MakeTextDbin(rows, true));
  LoadSystemText(lang);
  Rec<CObjTBox> box;
  Bind(box);
  box.Setup(5, 3, 3001, 0, -1);
  box.AIStep(1);
  LeaderAt(1.0f, 0.0f);
  box.Open();
  EXPECT_EQ(Shown(), "Herb 3");
}

TEST_F(FieldObjectTest, TheLidOpensWithOnThenOff) {
  ModelNode* model = NewArenaModel("BOX0", "box");
  ModelNode* lid = AddNamedChild(model, "Null_tre");
  MotionControllerSpec spec;
  spec.clips = {{"on", 0, 10, 0}, {"off", 10, 20, 0}};
  std::vector<uint8_t> block = WriteMotionController(spec);
  lid->m_plugtag[6] = kMotionControllerTag;
  // The node borrows the block, so the vector has to outlive its use. The pointer is taken once
  // the block is complete.
  lid->m_plugdata[6] = block.data();
  Rec<CObjTBox> box;
  Bind(box);
  box.motion.model = model;
  box.Setup(5, 1, 3001, 1, 40);
  main.itemCounts[40] = 1;
  box.AIStep(1);
  LeaderAt(1.0f, 0.0f);
  TickWith([&] { box.Open(); });
  EXPECT_EQ(sounds, std::vector<int32_t>{37}) << "the fanfare";
  EXPECT_EQ(Notice().inputLock, 140.0f);
  sounds.clear();
  // The first step after opening queues both clips on the lid, "on" ahead of "off". The key's
  // sound comes before the box's own.
  TickWith([&] { box.AIStep(1); });
  const uint8_t* controller = NodeMotionController(lid, 0);
  EXPECT_STREQ(MotionClipName(controller, QueuedClipAt(controller, 0)), "on");
  EXPECT_STREQ(MotionClipName(controller, QueuedClipAt(controller, 1)), "off");
  EXPECT_EQ(sounds, (std::vector<int32_t>{39, 33})) << "the key's sound, then kind 1's";
  // The box must not keep a pointer to a model about to be freed, and the controller is detached
  // because its memory belongs to the vector, not to the model.
  box.motion.model = nullptr;
  lid->m_plugdata[6] = nullptr;
  ReleaseModel(model, 0);
  MemFree(model);
}

TEST_F(FieldObjectTest, TheBoxMarkerIsWrittenOnceSeenAndAgainAfterAChange) {
  Rec<CObjTBox> box;
  Bind(box);
  box.SetPos(120.0f, 80.0f, 0.0f);
  int32_t px = 0, py = 0;
  // Markers are looked up by map position, so the checks below mean nothing if this conversion
  // fails.
  ASSERT_EQ(WorldToMapPos(120.0f, 80.0f, &px, &py, 1), 1);
  box.Setup(5, 3, 3001, 0, -1);
  box.AIStep(1);
  EXPECT_EQ(box.WantsSightNotice(), 1);
  box.OnSighted();
  EXPECT_GE(main.FindMapMarker(1, 0, -1, px, py), 0);
  EXPECT_EQ(box.WantsSightNotice(), 0);
  // Taking the marker away by hand makes a second write visible; without this the marker would be
  // found either way.
  RemoveMinimapMarker(&main, 1, 0, -1, px, py);
  box.OnSighted();
  EXPECT_EQ(main.FindMapMarker(1, 0, -1, px, py), -1) << "written once";

  box.OnSighted();
  LeaderAt(120.0f, 81.0f);
  box.Open();
  EXPECT_EQ(box.WantsSightNotice(), 1) << "opening changes it";
  // The marker is put back by hand so that its removal by the opened box can be seen.
  main.AddMapMarker(1, 0, -1, px, py, 120.0f, 80.0f, 0xffffffffu, 0);
  box.AIStep(1);
  box.OnSighted();
  EXPECT_EQ(main.FindMapMarker(1, 0, -1, px, py), -1) << "an opened box removes its marker";
}

// ---- doors ----

TEST_F(FieldObjectTest, AContactDoorRefusesOnceUntilTheLeaderStepsAway) {
  Rec<CObjDoor> door;
  Bind(door);
  door.Setup(0, 40, 3100, 0, 12);
  door.AIStep(1);
  LeaderAt(1.0f, 0.0f);
  TickWith([&] { door.TryOpen(0); });
  EXPECT_EQ(Shown(), "T210");
  EXPECT_EQ(sounds, std::vector<int32_t>{35});
  EXPECT_EQ(Events(), 1) << "its event also after a refusal";
  EXPECT_EQ(door.state, 1);
  ForgetShown();
  // From the refusal at (1, 0) this is 1.9 along x and 1 along y, about 2.15 in a straight line,
  // yet the door stays quiet. At x = 3 the difference along x reaches 2 and it refuses again, so
  // the limit is not on straight-line distance.
  LeaderAt(2.9f, 1.0f);  // still within 2 of where it was refused
  door.AIStep(1);
  door.TryOpen(0);
  EXPECT_EQ(Shown(), "");
  LeaderAt(3.0f, 1.0f);
  door.AIStep(1);
  door.TryOpen(0);
  EXPECT_EQ(Shown(), "T210") << "refused again after stepping away";
}

TEST_F(FieldObjectTest, TheKeyMessageShowsOnlyOnTheFirstOpening) {
  main.itemCounts[40] = 1;
  Rec<CObjDoor> door;
  Bind(door);
  door.Setup(1, 40, 3100, 0, 12);
  door.AIStep(1);
  LeaderAt(1.0f, 0.0f);
  door.Interact();
  EXPECT_EQ(Shown(), "T218 Herb");
  // Bit 0 says the door is open and bit 1 that the flag holds a stored state, which gives 3.
  EXPECT_EQ(game.flags.words[3100], 3u);
  sounds.clear();
  TickWith([&] { door.AIStep(1); });
  EXPECT_EQ(door.played.back(), "ANI_OPEN");
  EXPECT_EQ(sounds, std::vector<int32_t>{12});
  door.SetClosed(1);
  ForgetShown();
  door.Interact();
  EXPECT_EQ(door.state, 4);
  EXPECT_EQ(Shown(), "") << "the key was used before";
}

TEST_F(FieldObjectTest, DoorSetupReadsTheFlag) {
  // Bit 1 decides whether bit 0 or the arrangement counts: a stored 2 stays closed although the
  // arrangement says open, and a stored 3 opens although it says closed. State 0 is a closed start
  // and 2 an open one.
  struct Case {
    int32_t flagId;
    uint32_t stored;
    int32_t initiallyOpen;
    int16_t state;
    uint32_t flagAfter;
  } cases[] = {
      {-1, 0, 1, 2, 0},     // no flag: nothing written
      {3100, 0, 1, 2, 3},   // open from the arrangement
      {3100, 2, 1, 0, 2},   // bit 1: closed whatever the arrangement says
      {3100, 3, 0, 2, 3},   // bit 1: open
      {3100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored * 10 + c.initiallyOpen);
    // All words start at zero so that, for the door without a flag, the scan at the end can show
    // that neither Setup nor the Open and Close calls wrote one.
    std::memset(game.flags.words, 0, sizeof game.flags.words);
    game.flags.words[3100] = c.stored;
    Rec<CObjDoor> door;
    Bind(door);
    door.Setup(0, -1, c.flagId, c.initiallyOpen, -1);
    EXPECT_EQ(door.state, c.state);
    EXPECT_EQ(game.flags.words[3100], c.flagAfter);
    door.Open(1);
    door.Close(1);
    if (c.flagId < 0) {
      for (uint32_t w : game.flags.words) EXPECT_EQ(w, 0u);
    }
  }
}

TEST_F(FieldObjectTest, OnlyAContactDoorClosesBeyondTenUnits) {
  struct Case {
    int16_t mode;
    float x;
    int16_t state;
  } cases[] = {{0, 10.0f, 3}, {0, 10.01f, 6}, {1, 50.0f, 3}, {2, 50.0f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.x);
    Rec<CObjDoor> door;
    Bind(door);
    door.Setup(c.mode, -1, -1, 1, -1);
    LeaderAt(0.0f, 0.0f);
    door.AIStep(1);
    // The offset is along z, so height counts in the distance. Exactly 10 keeps the contact door
    // open and 10.01 closes it; the other two modes stay open at 50.
    LeaderAt(0.0f, 0.0f, c.x);
    door.AIStep(1);
    EXPECT_EQ(door.state, c.state);
  }
}

TEST_F(FieldObjectTest, LockedOrMovingDoorsIgnoreTheLeader) {
  Rec<CObjDoor> door;
  Bind(door);
  door.Setup(0, -1, -1, 0, -1);
  door.AIStep(1);
  // The door has no key and would open at once, so the lock alone stops all three calls. Once it
  // is cleared, TryOpen succeeds.
  door.lock = 1;
  door.Interact();
  door.TryOpen(0);
  door.Open(0);
  EXPECT_EQ(door.state, 1);
  door.lock = 0;
  door.TryOpen(0);
  EXPECT_EQ(door.state, 4);
  door.Interact();
  EXPECT_EQ(door.state, 4) << "still moving";
  door.AIStep(1);
  EXPECT_EQ(door.played.back(), "ANI_OPEN");
  door.Interact();
  EXPECT_EQ(door.state, 3) << "the opening motion still plays";
  // State 3 alone is not enough to close the door: the current motion must also have moved on from
  // the opening one. Setting the index by hand takes the place of playing it to its end.
  door.layers[0].curAnim = 1;  // "ANI_STOP2"
  door.Interact();
  EXPECT_EQ(door.state, 6);
}

}  // namespace
