// Levers, group levers, step switches and floor plates: what toggles, what
// presses, and which events fire how often.
#include <gtest/gtest.h>

#include <cstring>

#include "actor/char_atari.h"
#include "model/model_node.h"
#include "tests/field/field_object_scene.h"

namespace {

using SwitchTest = FieldObjectScene;
using Strings = std::vector<std::string>;

// Steps levers, step switches and floor plates by hand and checks their state, motions and event
// requests. The motion a switch shows is part of its input: the tests set it by name between
// AIStep calls instead of letting animations run. Switches sharing a groupNo are judged together,
// while a plate reads the same field as its mode. Counters and states that move on after firing
// keep an event from being requested again.
TEST_F(SwitchTest, AStruckLeverTogglesUnlessFrozenAndIsAlwaysWholeAgain) {
  struct Case {
    int16_t noChange;
    int16_t state;
    float deathTimer;
    Strings played;
    int16_t stateAfter;
    size_t events;
    float hpAfter;
  } const cases[] = {
      {0, 0, 0.0f, {"ANI_LEVER_ON"}, 1, 1, 100.0f},
      {0, 1, 0.0f, {"ANI_LEVER_OFF"}, 0, 1, 100.0f},
      {1, 0, 0.0f, {}, 0, 0, 100.0f},
      {1, 1, 0.0f, {}, 1, 0, 100.0f},
      {0, 0, 2.0f, {}, 0, 0, 0.0f},  // a running death timer waits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.noChange << " " << c.state << " " << c.deathTimer);
    auto* lever = Make<CLever>(257);
    // A frozen lever still gets its HP back, but its state stays and neither a motion nor an event
    // follows.
    lever->SetNotChange(c.noChange);
    lever->state = c.state;
    lever->status.hp = 0.0f;
    // While this timer runs the call does nothing, so HP stays at 0 instead of returning to 100.
    lever->motion.deathTimer = c.deathTimer;
    const size_t before = Events().size();
    EXPECT_EQ(lever->ProcessDeath(0), 0) << "never removed";
    EXPECT_EQ(lever->played, c.played);
    EXPECT_EQ(lever->state, c.stateAfter);
    EXPECT_EQ(Events().size() - before, c.events);
    EXPECT_EQ(lever->status.hp, c.hpAfter);
    delete lever;
  }
}

TEST_F(SwitchTest, ALeverSetByCommandIsPosedAtFullDetailFromThenOn) {
  auto* lever = Make<CLever>(257);
  lever->objFlags.objectFlags = 6;  // as the prop classes are made
  // This call uses up the full-detail posing a new lever starts with; without it the 3.0 set next
  // would not survive.
  lever->UpdatePose(0);
  lever->motion.activityLevel = 3.0f;
  lever->UpdatePose(0);
  EXPECT_EQ(lever->motion.activityLevel, 3.0f) << "once posed in full, the ordinary rules";

  lever->SetState(1);
  EXPECT_EQ(lever->played, Strings{"ANI_STOP2"});
  EXPECT_EQ(lever->state, 1);
  for (int i = 0; i < 2; ++i) {
    // The level is put back to 3 each round, so the 10 seen afterwards comes from that round's
    // call and shows the effect lasts.
    lever->motion.activityLevel = 3.0f;
    lever->UpdatePose(0);
    EXPECT_EQ(lever->motion.activityLevel, 10.0f) << "posing " << i;
  }
  lever->SetState(0);
  EXPECT_EQ(lever->played.back(), "ANI_STOP1");
  EXPECT_EQ(lever->state, 0);
}

TEST_F(SwitchTest, AStepSwitchTakesTheLastStanderInTheArrayButNoMonster) {
  enum Who { kMember, kBlock, kMonster };
  struct Case {
    std::vector<Who> order;
    int expected;  // index into order; -1 not pressed
  } const cases[] = {
      {{kMember, kBlock}, 1},
      {{kBlock, kMember}, 1},
      {{kMonster}, -1},
      {{kMember, kMonster}, 0},
  };
  for (const Case& c : cases) {
    auto* sw = Make<CSwitchS>(259, 10.0f, 10.0f);
    std::vector<CCharMgr*> standing;
    // Standers are made in the listed order. Swapping member and block moves the expected presser,
    // so position in the array decides, not the type; a monster in last place is passed over.
    for (Who w : c.order) {
      if (w == kBlock) {
        standing.push_back(Make<CBoxP>(260, 10.3f, 10.0f));
      } else {
        TickChar* ch = AddChar(w == kMember ? 1 : 4);
        // The squared distance to the switch is 0.4 * 0.4 = 0.16, and 0.09 for the block, both
        // well inside the 0.5 limit.
        ch->SetPos(10.0f, 10.4f, 0.0f);
        standing.push_back(ch);
      }
    }
    sw->AIStep(1);
    if (c.expected < 0) {
      EXPECT_EQ(sw->pressed, 0u);
      EXPECT_TRUE(sw->played.empty());
    } else {
      EXPECT_EQ(sw->pressed, 1u);
      EXPECT_EQ(sw->presser, standing[c.expected]);
      EXPECT_EQ(sw->played, Strings{"ANI_PATA1"});
    }
    for (CCharMgr* s : standing) delete s;
    delete sw;
  }
}

TEST_F(SwitchTest, AStepSwitchRisesWhenItsPresserLeavesTheHalfUnit) {
  auto* sw = Make<CSwitchS>(259);
  TickChar* member = AddChar(1);
  // Squared horizontal distance 0.5 still holds it; beyond it does not.
  member->SetPos(0.5f, 0.5f, 0.0f);
  sw->AIStep(1);
  ASSERT_EQ(sw->pressed, 1u);
  // 0.25 + 0.2601 = 0.5101, just past the limit of 0.5.
  member->SetPos(0.5f, 0.51f, 0.0f);
  sw->AIStep(1);
  EXPECT_EQ(sw->pressed, 0u);
  EXPECT_EQ(sw->played, (Strings{"ANI_PATA1", "ANI_PATA2"}));

  // A presser that goes away altogether.
  member->SetPos(0.0f, 0.0f, 0.0f);
  sw->AIStep(1);
  ASSERT_EQ(sw->presser, member);
  // Deleting the presser clears the switch's pointer at once, but the switch stays pressed until
  // its next step finds nobody holding it.
  delete member;
  EXPECT_EQ(sw->presser, nullptr);
  sw->AIStep(1);
  EXPECT_EQ(sw->pressed, 0u);
  EXPECT_EQ(sw->played.back(), "ANI_PATA2");
}

TEST_F(SwitchTest, TwoStepSwitchesFireOnceWhenTheSecondIsDownWhileTheFirstStillIs) {
  auto* a = Make<CSwitchS>(259, 0.0f, 0.0f);
  auto* b = Make<CSwitchS>(259, 10.0f, 0.0f);
  auto* elsewhere = Make<CSwitchS>(259, 20.0f, 0.0f);
  a->groupNo = b->groupNo = 4;
  // This switch stays up throughout. It must not hold back group 4, because only switches with the
  // same number are compared.
  elsewhere->groupNo = 5;
  elsewhere->ChangeAnimationByName("ANI_STOP1", -1, 1);

  a->ChangeAnimationByName("ANI_STOP2", -1, 1);
  b->ChangeAnimationByName("ANI_STOP1", -1, 1);
  a->AIStep(1);
  b->AIStep(1);
  EXPECT_TRUE(Events().empty()) << "the second is not down yet";

  b->ChangeAnimationByName("ANI_STOP2", -1, 1);
  // Both now show the down motion, so either could complete the pair. The sum of the fired counts
  // is checked because it does not matter which one does.
  a->AIStep(1);
  b->AIStep(1);
  EXPECT_EQ(Events(), Strings{"ev:obj"});
  EXPECT_EQ(a->fired + b->fired, 1u);

  // Up and down again: nothing more.
  for (int round = 0; round < 2; ++round) {
    // Round 0 raises both and round 1 lowers both again; the event already requested must not
    // repeat.
    for (auto* s : {a, b}) s->ChangeAnimationByName(round == 0 ? "ANI_STOP1" : "ANI_STOP2", -1, 1);
    a->AIStep(1);
    b->AIStep(1);
  }
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(SwitchTest, AGroupLeverFiresWhenEveryLeverShowsItsConnectedMotion) {
  auto* a = Make<CLeverD>(258, 0.0f, 0.0f);
  auto* b = Make<CLeverD>(258, 5.0f, 0.0f);
  a->groupNo = b->groupNo = 2;
  a->AIStep(1);
  b->AIStep(1);
  EXPECT_EQ(a->played, Strings{"ANI_FIRST"});
  EXPECT_EQ(a->connectCounter, 0u);

  // The test sets the counter to 1 itself to stand for a connected lever. Firing moves it on to 2,
  // and from there further steps request nothing.
  a->connectCounter = 1;
  a->ChangeAnimationByName("ANI_TUNAGI", -1, 1);
  a->AIStep(1);
  EXPECT_TRUE(Events().empty()) << "the other still shows its first motion";
  b->ChangeAnimationByName("ANI_TUNAGI", -1, 1);
  a->AIStep(1);
  EXPECT_EQ(a->connectCounter, 2u);
  EXPECT_EQ(Events(), Strings{"ev:obj"});
  a->AIStep(1);
  EXPECT_EQ(Events().size(), 1u);

  // An empty or unused label queues nothing.
  auto* lone = Make<CLeverD>(258, 40.0f, 0.0f);
  // Alone in its group, the lever meets the condition by itself, so the missing event can only be
  // due to the label. The counter still reaches 2.
  lone->groupNo = 9;
  std::strcpy(lone->eventLabel, "--------");
  lone->AIStep(1);
  lone->connectCounter = 1;
  lone->ChangeAnimationByName("ANI_TUNAGI", -1, 1);
  lone->AIStep(1);
  EXPECT_EQ(lone->connectCounter, 2u);
  EXPECT_EQ(Events().size(), 1u);
}

// A plate whose contact volume spans 2 x 2 units and 0.2 high, its node at
// z 0: pressed from z 0.2 - 0.5 to 0.2 + 0.5, both ends left out.
class PlateTest : public SwitchTest {
protected:
  void SetUp() override {
    SwitchTest::SetUp();
    // Zeroing the whole node leaves its world position at the origin. The cast to void pointer
    // keeps compilers from warning about clearing a class type as raw memory.
    std::memset(static_cast<void*>(&node_), 0, sizeof node_);
    node_.m_bbox[0] = Vec4{-1.0f, -1.0f, 0.0f, 0.0f};
    node_.m_bbox[1] = Vec4{1.0f, 1.0f, 0.2f, 0.0f};
    entry_.node = &node_;
    entryList_[0] = &entry_;
  }
  Rec<CObjFSwitch>* MakePlate(int32_t mode, bool withEntry) {
    auto* plate = Make<CObjFSwitch>(268, 5.0f, 5.0f);
    // The group number doubles as the plate's mode: 0 asks for the leader, 1 for three members.
    plate->groupNo = mode;
    // The fixture has a single entry, so a second plate would take it over; release one plate
    // before making the next.
    entry_.owner = plate;
    if (withEntry) {
      plate->atariList = entryList_;
      plate->atariCount = 1;
    }
    return plate;
  }
  void Release(Rec<CObjFSwitch>* plate) {
    // The list belongs to the fixture. Unhooking it first lets the destructor meet an empty list
    // instead of storage the plate does not own.
    plate->atariList = nullptr;
    plate->atariCount = 0;
    delete plate;
  }

  ModelNode node_;
  CharAtari entry_{};
  CharAtari* entryList_[1]{};
};

TEST_F(PlateTest, APlateIsPressedByItsModesStandersInsideItsBox) {
  struct Case {
    const char* why;
    int32_t mode;
    bool withEntry;
    int members;   // in active slots 0.. on the plate (slot 0 leads)
    float z;
    bool pressed;
  } const cases[] = {
      {"mode 0: the leader", 0, true, 1, 0.2f, true},
      {"mode 0: without contact entries never", 0, false, 1, 0.2f, false},
      {"mode 0: too low", 0, true, 1, -0.3f, false},
      {"mode 0: too high", 0, true, 1, 0.7f, false},
      {"mode 1: two members stay up", 1, true, 2, 0.2f, false},
      {"mode 1: three go down", 1, true, 3, 0.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int32_t slot = 0; slot < kActivePartySlots; ++slot) main.ActiveParty[slot] = -1;
    std::vector<TickChar*> members;
    // All three members always exist, and those beyond the count wait at x 50. The plate at (5, 5)
    // spans 4 to 6 both ways, so positions x 4, 5 and 6 at y 6 lie exactly on its edge.
    for (int m = 0; m < 3; ++m) {
      TickChar* ch = AddMember(m, m);
      // Corners of the box count as inside; the others stand away.
      ch->SetPos(m < c.members ? 4.0f + static_cast<float>(m) : 50.0f, 6.0f, c.z);
      members.push_back(ch);
    }
    game.ControlledCharacter = members[0];
    auto* plate = MakePlate(c.mode, c.withEntry);
    plate->AIStep(1);
    EXPECT_EQ(plate->state, c.pressed ? 2u : 1u);
    EXPECT_EQ(plate->played, c.pressed ? (Strings{"ANI_STOP1", "ANI_PATA1"}) : Strings{"ANI_STOP1"});
    EXPECT_TRUE(Events().empty());
    // The game's pointers to the members are cleared before the members are deleted, so nothing is
    // left pointing at freed characters.
    game.ControlledCharacter = nullptr;
    for (int m = 0; m < 3; ++m) game.partyChars.entries[m].character = nullptr;
    for (TickChar* ch : members) delete ch;
    Release(plate);
  }
}

TEST_F(PlateTest, APressedPlateRequestsItsEventOnceItIsFullyDown) {
  TickChar* leader = AddLeader();
  leader->SetPos(5.0f, 5.0f, 0.2f);
  auto* plate = MakePlate(0, true);
  plate->AIStep(1);
  ASSERT_EQ(plate->state, 2u);
  plate->AIStep(1);
  EXPECT_TRUE(Events().empty()) << "still going down";
  // The first step put the plate in state 2. Only once it shows this motion does it go to state 3
  // and request the event, and the extra steps prove it asks once.
  plate->ChangeAnimationByName("ANI_STOP2", -1, 1);
  for (int i = 0; i < 3; ++i) plate->AIStep(1);
  EXPECT_EQ(plate->state, 3u);
  EXPECT_EQ(Events(), Strings{"ev:obj"});
  Release(plate);
}

}  // namespace
