// Event boxes, entry points and trigger volumes switched by scripts, exits
// taken at once, event-NPC entries and the party placed, hidden and released
// around events.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "field/event_chr.h"
#include "script/event_words.h"
#include "shell/global.h"
#include "tests/script/commands/command_call.h"
#include "tests/support/collision_map.h"
#include "tests/support/game_scene_fixture.h"

namespace {

// The event boxes and entry points live in vectors of this fixture, and the game only borrows
// their storage. TearDown therefore takes the pointers back before the base shuts down and before
// the vectors are destroyed.
class EventAreaCommandTest : public GameSceneTest {
protected:
  void TearDown() override {
    main.evBox.records = nullptr;
    main.evBox.count = 0;
    main.entryPoints.records = nullptr;
    main.entryPoints.count = 0;
    GameSceneTest::TearDown();
  }
  CEventBox* Volume(const char* name) {
    auto* v = new CEventBox;
    v->kind = kEventBoxCode;
    std::strncpy(v->name, name, sizeof v->name - 1);
    return v;
  }
  // A member's name is read from the start of its parameter block, and the commands find members
  // by it. At most 31 characters are copied.
  void NameMember(int32_t member, const char* name) {
    std::strncpy(reinterpret_cast<char*>(game.partyChars.entries[member].params), name, 31);
  }

  CommandTable commands;
  std::vector<EventBoxRecord> boxes;
  std::vector<EntryPoint> entries;
};

// The stored field is the reverse of the argument: 0 disables a volume, and any other value, such
// as 7, enables it. Both volumes called "gate" switch, but "gatehouse" does not, so the whole name
// has to match.
TEST_F(EventAreaCommandTest, VolumesSwitchAllOfTheirNameBoxesOnlyTheFirst) {
  CEventBox* a1 = Volume("gate");
  CEventBox* a2 = Volume("gate");
  CEventBox* other = Volume("gatehouse");
  auto answer = commands.Run(kEvEventAreaEnable, {"gate", 0});
  EXPECT_EQ((std::vector<uint32_t>{a1->disabled, a2->disabled, other->disabled}), (std::vector<uint32_t>{1, 1, 0}));
  EXPECT_EQ(answer.advance, 1);
  EXPECT_EQ(answer.goOn, 1u);
  commands.Run(kEvEventAreaEnable, {"gate", 7});
  EXPECT_EQ((std::vector<uint32_t>{a1->disabled, a2->disabled}), (std::vector<uint32_t>{0, 0}));

  // The vector is sized before its data pointer is handed out, since growing it later could move
  // the records.
  boxes.resize(3);
  for (EventBoxRecord& b : boxes) std::strcpy(b.name, "cam");
  main.evBox.records = boxes.data();
  main.evBox.count = 3;
  // By name only the first of the three equal boxes changes.
  commands.Run(kEvEventBox2, {"cam", 1});
  EXPECT_EQ((std::vector<uint32_t>{boxes[0].enabled, boxes[1].enabled, boxes[2].enabled}),
            (std::vector<uint32_t>{1, 0, 0}));
  // By index the value is stored as given, 5 and not 1. Index 3 equals the count, so it is already
  // outside.
  commands.Run(kEvEventBox, {2, 5});
  commands.Run(kEvEventBox, {3, 5});  // past the table: nothing
  EXPECT_EQ(boxes[2].enabled, 5u);
}

// A character has eight entries, and each call takes the next free one. A condition of 0 is stored
// as -1, because 0 is what a cleared entry holds.
TEST_F(EventAreaCommandTest, EventNpcEntriesFillUntilFullAndClearWithMinusOne) {
  TickChar* npc = AddChar(2);
  std::strcpy(npc->name, "Elder");
  commands.Run(kEvSetEventNPC, {"Elder", 0, 12, 3});
  EXPECT_EQ(npc->BalloonCues[0].conditionFlag, -1) << "0 is stored as always";
  EXPECT_EQ(npc->BalloonCues[0].blockFlag, 12);
  EXPECT_EQ(npc->BalloonCues[0].balloon, 3);
  // Seven more calls fill entries 1 to 7 with the conditions 101 to 107.
  for (int32_t i = 1; i < 8; ++i) commands.Run(kEvSetEventNPC, {"Elder", 100 + i, 0, 1});
  EXPECT_EQ(npc->BalloonCues[7].conditionFlag, 107);
  commands.Run(kEvSetEventNPC, {"Elder", 555, 0, 2});
  for (const CCharMgr::BalloonCue& e : npc->BalloonCues) EXPECT_NE(e.conditionFlag, 555) << "a ninth does nothing";
  // A condition of -1 is not stored; it empties all of the character's entries.
  commands.Run(kEvSetEventNPC, {"Elder", -1, 0, 0});
  for (const CCharMgr::BalloonCue& e : npc->BalloonCues) EXPECT_EQ(e.conditionFlag, 0);
}

// The exit is taken at once; any index is stored and every reader reaches
// the record through EntBase::GetEntry.
TEST_F(EventAreaCommandTest, EntryStampsTheExitTwelveTicksBackAndEmptiesTheEventRing) {
  entries.resize(2);
  main.entryPoints.records = entries.data();
  main.entryPoints.count = 2;
  game.time.GameTicks = 500.0f;
  // The ring holds three waiting events, from 2 up to 5. Emptying it moves the read position up to
  // the write position and sets the pending count to 0.
  game.eventWrite = 5;
  game.eventRead = 2;
  game.eventPending = 3;
  commands.Run(kEvEntry, {9});
  // Index 9 is stored although there are only two entries. A reader must therefore expect null
  // from GetEntry, as checked next.
  EXPECT_EQ(main.ExitEntry, 9);
  EXPECT_EQ(main.entryPoints.GetEntry(main.ExitEntry), nullptr);
  // 500 ticks less 12.
  EXPECT_EQ(main.ExitTime, 488.0f);
  EXPECT_EQ(game.flags.words[406], 1u);
  EXPECT_EQ(game.eventRead, 5u);
  EXPECT_EQ(game.eventPending, 0u);

  // The 4 becomes 1 here, unlike the event box commands, which keep the number they are given.
  commands.Run(kEvEntryOn, {1, 4});
  commands.Run(kEvEntryOn, {2, 1});  // outside: nothing
  EXPECT_EQ(entries[1].enabled, 1u);
  commands.Run(kEvEntryOn, {1, 0});
  EXPECT_EQ(entries[1].enabled, 0u);
}

// The leader at (10, 20, 1) is inside the entry, which is centred on (10, 20, 0) and 4 high. That
// makes it the entry the party is placed around.
TEST_F(EventAreaCommandTest, PartyStandsOutsideTheEntryTheLeaderIsIn) {
  entries.resize(1);
  EntryPoint& e = entries[0];
  e.enabled = 1;
  e.centre[0] = 10.0f;
  e.centre[1] = 20.0f;
  e.centre[2] = 0.0f;
  e.halfX = 2.0f;
  e.halfY = 3.0f;
  e.height = 4.0f;
  e.angle = 0.0f;
  main.entryPoints.records = entries.data();
  main.entryPoints.count = 1;
  TickChar* leader = AddLeader();
  TickChar* second = AddMember(1, 1);
  TickChar* third = AddMember(2, 2);
  leader->motion.position = Vec4{10.0f, 20.0f, 1.0f, 1.0f};
  leader->motion.mapCollisionSize = 0.5f;
  // A yaw other than the entry's, so that the 0 expected afterwards shows the turn.
  leader->motion.drawYaw = 2.0f;
  // Ground only under the second member, within the 8 units below.
  CollisionMap ground(main.mapRecord);
  // The strip covers y from 18.25 to 18.75, so it lies under the member at 18.5 and misses those
  // at 19 and 18. He drops from 6 to the floor at 2, while the other two find no ground and stay
  // at 6.
  ground.Add("@CA_floor", FloorFaces(5.0f, 18.25f, 15.0f, 18.75f, 2.0f));

  const auto answer = commands.Run(kEvSetPartyPosEntryOut, {});
  EXPECT_EQ(answer.goOn, 1u);
  // Angle 0: the half extent along y turned by pi points to -y; the base is
  // (10, 17, 1) and the members stand 2.0, 1.5 and 1.0 back toward +y, 5
  // above it, dropped where there is ground.
  const TickChar* placed[] = {leader, second, third};
  const float ys[] = {19.0f, 18.5f, 18.0f};
  const float zs[] = {6.0f, 2.0f, 6.0f};
  for (int32_t k = 0; k < 3; ++k) {
    const Vec4 p = *const_cast<TickChar*>(placed[k])->GetPos();
    EXPECT_NEAR(p.x, 10.0f, 1e-4f) << k;
    EXPECT_NEAR(p.y, ys[k], 1e-4f) << k;
    EXPECT_NEAR(p.z, zs[k], 1e-3f) << k;
    // The last ground point must move along with the position, with or without ground below.
    EXPECT_NEAR(placed[k]->motion.lastGroundPoint.z, zs[k], 1e-3f) << k;
    EXPECT_EQ(placed[k]->motion.drawYaw, 0.0f) << k;
  }
  // The camera is moved at once to look at the leader's new place, y = 19.
  EXPECT_NEAR(main.camera.lookAt.y, 19.0f, 1e-4f);

  // Standing in no entry: nothing moves.
  leader->motion.position = Vec4{50.0f, 50.0f, 0.0f, 1.0f};
  // At (50, 50) the leader is outside the entry, so the second member keeps the 18.5 from the
  // first call.
  commands.Run(kEvSetPartyPosEntryOut, {});
  EXPECT_EQ(second->GetPos()->y, 18.5f);
}

// Hiding marks the member record in both cases, but only hiding the leader also queues an event.
// The check compares the whole queue, so a second event would fail it.
TEST_F(EventAreaCommandTest, HidingTheLeaderHandsControlOver) {
  AddLeader();
  AddMember(1, 1);
  NameMember(0, "Aster");
  NameMember(1, "Brin");
  commands.Run(kEvPartyChrHide, {"Brin"});
  EXPECT_EQ(main.members[1].hidden, 1);
  EXPECT_TRUE(Queued().empty()) << "not the leader";
  commands.Run(kEvPartyChrHide, {"Aster"});
  EXPECT_EQ(main.members[0].hidden, 1);
  EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, uintptr_t>>{{33, 2}}));
  // An unknown name has no result to check; the call only has to return.
  commands.Run(kEvPartyChrHide, {"Nobody"});
}

// A member in state 0 is marked with 4, and other states are left alone. On release, state 4 loses
// its character and returns to 0, while state 5 keeps its character, which is moved far off the
// map to x = -100000.
TEST_F(EventAreaCommandTest, EventCharactersAreReleasedOrSentAwayByTheirState) {
  NameMember(3, "Cael");
  NameMember(4, "Dara");
  commands.Run(kEvSetEventPartyChr, {"Cael"});
  EXPECT_EQ(main.MemberState[3], 4);
  // Given a state other than 0 in advance, so the command has something it must not overwrite.
  main.MemberState[4] = 2;
  commands.Run(kEvSetEventPartyChr, {"Dara"});
  EXPECT_EQ(main.MemberState[4], 2) << "only a member in state 0 is marked";

  AddMember(3, -1);
  TickChar* kept = AddMember(4, -1);
  // Set after the character is added, so that the release finds one member in state 4 and one in
  // state 5.
  main.MemberState[4] = 5;
  const auto answer = commands.Run(kEvReleaseEventPartyChr, {});
  EXPECT_EQ(answer.advance, 1);
  EXPECT_EQ(answer.goOn, 0u) << "goes on next frame";
  EXPECT_EQ(game.partyChars.entries[3].character, nullptr);
  EXPECT_EQ(main.MemberState[3], 0);
  EXPECT_EQ(game.partyChars.entries[4].character, kept);
  EXPECT_EQ(kept->GetPos()->x, -100000.0f);
}

}  // namespace
