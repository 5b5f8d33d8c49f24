// The action prompt (what the leader may act on, the balloon it shows) and
// the pick-up of dropped pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/debris2d.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/fake_char.h"

namespace {

// Checks, by direct calls, which object the leader is linked to and what happens to dropped pieces
// near it. SetUp stands one controlled character at the origin as party member 0 and gives the
// game a plain item table. A test then places objects with Char and Piece, calls
// UpdateActionPrompt or UpdateItemDrops once per step, and reads the link, the balloon owners, the
// message log or the immediate queue. State carries over from one call to the next within a test,
// so the order of steps matters.
class ActionPromptTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    ResetFrameStepValues();
    SetMeasuredFrameRate(30.0f);
    main.camera.Init(&main);
    records.resize(kItemRecordCount);
    for (ItemRecord& r : records) {
      r.kind = 1;
      r.name = "thing";
    }
    // The game only borrows the vector's storage: resizing records after this would leave it with
    // a stale pointer.
    game.items.records = records.data();
    leader = Char<FakeChar>(1, Vec4::Vec4XYZ(0, 0, 0));
    leader->pickupRange = 5.0f;
    leader->cachedAnims[8] = leader->GetAnimation(-1);  // standing: its "ANI_WAIT"
    game.ControlledCharacter = leader;
    // Who leads is found through two tables: the first active slot names member 0, and entry 0
    // must hold the leader's character. A test that changes the one must fill the other to match.
    main.ActiveParty[0] = 0;
    game.partyChars.entries[0].character = leader;
  }
  void TearDown() override {
    // Cleared here because records is destroyed before the base fixture's world, which would
    // otherwise still point at it.
    game.items.records = nullptr;
    ResetFrameStepValues();
    ActorTest::TearDown();
  }

  // Makes a living object with 10 HP. The tests don't delete what this returns; the base TearDown
  // drops the pools and then checks that the arena is whole.
  template <class T>
  T* Char(uint32_t kind, Vec4 at, const char* label = "") {
    auto* c = new T();
    c->kind = kind;
    c->status.hp = c->status.maxHp = 10.0f;
    c->SetPosV(&at);
    std::strcpy(c->talkLabel, label);
    return c;
  }
  CDebris2D* Piece(int32_t item, Vec4 at, float age) {
    auto* p = new CDebris2D();
    p->SetupDrop(item, &at, kDebrisCollectable, 1.0f);
    // Position, velocity, motion state and age are set after SetupDrop so that they replace
    // whatever it chose. The piece then starts at rest exactly at the given place.
    p->SetPosV(&at);
    p->velocity = Vec4{};
    p->motionState = DebrisMotion::Settled;
    p->age = age;
    return p;
  }
  // Copies the immediate slot's entries in queue order; a kind of 0 ends the list.
  static std::vector<std::pair<uint32_t, uintptr_t>> Immediate() {
    std::vector<std::pair<uint32_t, uintptr_t>> out;
    const CGLOBAL* g = GetGlobalObject();
    for (int32_t e = 0; g->atode_kinds[kAtodeImmediateSlot][e] != 0; ++e)
      out.emplace_back(g->atode_kinds[kAtodeImmediateSlot][e], g->atode_values[kAtodeImmediateSlot][e]);
    return out;
  }

  CCharMgr* leader = nullptr;
  std::vector<ItemRecord> records;
};

TEST_F(ActionPromptTest, AnOpenedBoxIsPassedOverAndAClosedOneGetsTheActPrompt) {
  auto* box = Char<CObjTBox>(0x08, Vec4::Vec4XYZ(1, 0, 0), "TBOX");
  box->status.hp = 0.0f;  // boxes need no HP
  box->flagId = 3001;
  box->WriteFlag(5, 1, 0, 0);  // one item inside
  box->state = 3;  // open
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, nullptr);
  EXPECT_EQ(main.balloons.promptOwnerB, nullptr);

  box->state = 1;
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, box);
  EXPECT_EQ(main.balloons.promptOwnerA, leader);
  EXPECT_EQ(main.balloons.promptOwnerB, box);
  EXPECT_EQ(main.balloons.promptB.firstFrame, 60);
  EXPECT_EQ(main.balloons.promptB.lastFrame, 61);
  EXPECT_EQ(main.balloons.promptB.overlay, 0) << "no monster near: no alert";
  EXPECT_EQ(leader->monsterFar, 1);

  // A character to talk to, nearer, wins with the talk frames; a monster in
  // reach makes the prompt alert.
  auto* villager = Char<FakeChar>(2, Vec4::Vec4XYZ(0.5f, 0, 0), "talk");
  // At distance 3 the monster doesn't take the link from the villager at 0.5, but it turns the
  // overlay on and monsterFar off.
  Char<FakeChar>(4, Vec4::Vec4XYZ(3, 0, 0));
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, villager);
  EXPECT_EQ(main.balloons.promptB.firstFrame, 58);
  EXPECT_EQ(main.balloons.promptB.overlay, 1);
  EXPECT_EQ(leader->monsterFar, 0);

  leader->promptCooldown = 2;
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->promptCooldown, 1);
  game.EventStateBits = kStateEvent;
  // Zeroed so that the cooldown can't be what decides the next call; only the event state is
  // tested.
  leader->promptCooldown = 0;
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, nullptr) << "events clear the link";
}

// A candidate standing for a body that stays on the map is prompted only
// within a squared distance of 1.5.
TEST_F(ActionPromptTest, ABodyOnTheMapIsPromptedOnlyClose) {
  // The body lies 30 away, so the distance under test is the spot's: 1.3 squared is 1.69, 1.2
  // squared is 1.44. The two are tied by the spot's typeName matching the body's name.
  auto* body = Char<FakeChar>(2, Vec4::Vec4XYZ(30, 0, 0));
  std::strcpy(body->name, "Body");
  body->status.hp = 0.0f;
  body->motion.corpseHold = 1.0f;
  auto* spot = Char<FakeChar>(0x08, Vec4::Vec4XYZ(1.3f, 0, 0), "look");
  std::strcpy(spot->typeName, "Body");
  spot->motion.stateBits = 0x20000000;
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, nullptr) << "1.69 is not below 1.5";
  spot->SetPos(1.2f, 0, 0);
  UpdateActionPrompt(leader);
  EXPECT_EQ(leader->motion.linked, spot);
}

TEST_F(ActionPromptTest, YoungPiecesAreNotPulledAndOnesWithoutAnIconEndAtOnce) {
  CDebris2D* p = Piece(10, Vec4::Vec4XYZ(3, 0, 0), 10.0f);
  UpdateItemDrops(p);
  EXPECT_EQ(p->GetPos()->x, 3.0f) << "10 ticks old is not above 10";
  EXPECT_EQ(p->dead, 0u);
  p->age = 10.5f;
  UpdateItemDrops(p);
  EXPECT_FLOAT_EQ(p->GetPos()->x, 2.0f) << "a settled piece comes at most 1.0 a tick";
  p->motionState = DebrisMotion::Flying;
  UpdateItemDrops(p);
  EXPECT_FLOAT_EQ(p->GetPos()->x, 1.9f) << "a flying one at a tenth";

  // Aged only 1 tick, well under the pull's limit of 10, so the missing icon ends a piece whatever
  // its age.
  CDebris2D* unknown = Piece(5000, Vec4::Vec4XYZ(3, 0, 0), 1.0f);
  UpdateItemDrops(unknown);
  EXPECT_EQ(unknown->dead, 1u);
}

TEST_F(ActionPromptTest, CoinsBecomeExperienceForAMemberWhoseEquipmentTurnsThem) {
  // The cubes of 1 to 8, in item order: item 662 is the third coin and gives 3 * 3 * 3 = 27.
  const uint32_t expected[8] = {1, 8, 27, 64, 125, 216, 343, 512};
  main.members[0].equipEffects[35] = 1;
  for (int32_t item = 660; item <= 667; ++item) {
    CDebris2D* p = Piece(item, Vec4::Vec4XYZ(0.2f, 0, 0.3f), 20.0f);
    UpdateItemDrops(p);
    EXPECT_EQ(p->dead, 1u) << item;
  }
  std::vector<uint32_t> awards;
  // The queue isn't emptied between the eight pieces, so one comparison checks the amounts, their
  // order and that no coin was awarded twice.
  for (const auto& [kind, value] : Immediate())
    if (kind == 42) awards.push_back(static_cast<uint32_t>(value));
  EXPECT_EQ(awards, std::vector<uint32_t>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(main.messageLog.writeIndex, 0) << "nothing gained";

  main.members[0].equipEffects[35] = 0;
  CDebris2D* coin = Piece(660, Vec4::Vec4XYZ(0.2f, 0, 0), 20.0f);
  UpdateItemDrops(coin);
  EXPECT_EQ(coin->dead, 1u);
  EXPECT_EQ(main.messageLog.writeIndex, 1) << "gained and logged";
}

}  // namespace

namespace {

// A box that only its event opens registers an area prompt named after it;
// member 2 leading opens such boxes without the balloon.
TEST_F(ActionPromptTest, AnEventBoxRegistersItsAreaPrompt) {
  auto* box = Char<CObjTBox>(0x08, Vec4::Vec4XYZ(1, 0, 0), "TBOX");
  // The name has no terminator, so building the prompt's name from it must stop at the field's
  // size; the length check below covers that.
  std::memset(box->name, 'n', sizeof box->name);  // a full name, unterminated
  box->keyItem = -2;
  box->flagId = 3001;
  box->WriteFlag(5, 1, 0, 0);
  main.ActiveParty[0] = 2;  // member 2 leads
  game.partyChars.entries[2].character = leader;
  UpdateActionPrompt(leader);
  bool found = false;
  for (const GameMain::ActionPrompt& e : main.actionMarkers) {
    // A countdown below 1 marks an entry not in use, whose target and name mean nothing here.
    if (e.countdown < 1) continue;
    found = true;
    EXPECT_EQ(e.target, box);
    EXPECT_EQ(std::string(e.sightName).substr(0, 3), "PA_");
    EXPECT_LT(std::strlen(e.sightName), sizeof e.sightName);
  }
  // Without this the test would pass with no prompt registered, as the checks in the loop would
  // not run.
  EXPECT_TRUE(found);
  EXPECT_EQ(main.balloons.promptOwnerB, nullptr) << "member 2 gets no balloon";
  // Entry 0 still holds the leader from SetUp, so this alone hands the lead back to member 0, and
  // the same box now gets its balloon.
  main.ActiveParty[0] = 0;
  UpdateActionPrompt(leader);
  EXPECT_EQ(main.balloons.promptOwnerB, box);
}

}  // namespace
