// The state and stop-flag commands: the event presets' neutral party state
// and full recovery, the talk facing and its release, info flags, move
// resets, parents, and the angle and distance tests.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/player.h"
#include "core/math/math_constants.h"
#include "actor/actor_services.h"
#include "actor/move_common.h"
#include "model/model_node.h"
#include "script/commands/char_command_rules.h"
#include "tests/script/commands/char_command_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

namespace mt = model_tree;

// The characters are plain heap objects that the tests create and delete themselves. Before a
// delete, the party slots and the other world pointers to a character have to be cleared, as the
// next user of the world would follow them.
class StateCommandTest : public CharCommandTest {
protected:
  void SetUp() override {
    CharCommandTest::SetUp();
    InstallCharStateCommands(EventCommandTable);
  }
  // For scripts that must finish within a single tick. The threads are stopped afterwards, so that
  // a script that did not finish cannot run on into the next call of the same test.
  void RunAll(const std::string& text, CArrangeBase* owner = nullptr) {
    Run(text, owner);
    Frames(1);
    EXPECT_FALSE(Running()) << text;
    threads.StopAll();
  }
  // A party character of party slot `slot`, leading when `active` is 0.
  MovingPlayer* Member(const char* name, int32_t slot, float hp, float maxHp, int32_t active = -1) {
    // The caller owns the result. Ailments, action state and phase are filled with values no
    // preset leaves behind, so a test can tell what a command has cleared.
    auto* c = new MovingPlayer(name, 1);
    c->status.hp = hp;
    c->status.maxHp = maxHp;
    c->motion.ailments.timers[3] = 50.0f;
    c->actionState = 7;
    c->actionPhase = 8;
    world.game->partyChars.entries[slot].character = c;
    // With the default of -1 the character holds a party slot but is not in the active party, a
    // difference several presets depend on.
    if (active >= 0) world.main->ActiveParty[active] = slot;
    if (active == 0) world.game->ControlledCharacter = c;
    // The ailments kept in the member record are separate from the timers on the character, and a
    // full recovery has to clear both.
    world.main->members[slot].ailments[0] = 9;
    return c;
  }
};

// The arguments are bit masks: 311 is 0x137, 135 is 0x87 and 407 is 0x197. Only the first heals:
// alto goes from 3 to 20 and bass, at 0, comes back with 15. The other two leave health and
// ailments alone, yet all three reset the action state to -1 and the phase to 0.
TEST_F(StateCommandTest, TheFullPresetHealsRevivesAndClearsAilmentsAndTheKeepingOneOnlyActionStates) {
  struct Case {
    const char* command;
    float hpA, hpB;
    bool ailmentsCleared;
    uint32_t recoveryWord;
  } cases[] = {
      {"SetStopFlag(311)", 20.0f, 15.0f, true, 1},
      {"SetStopFlag(135)", 3.0f, 0.0f, false, 0},
      {"SetStopFlag(407)", 3.0f, 0.0f, false, 0},
  };
  for (const Case& c : cases) {
    // The event bits and the recovery word outlive a script, so each case starts from zero.
    world.game->EventStateBits = 0;
    world.main->fullRecoveryWord = 0;
    MovingPlayer* a = Member("alto", 0, 3.0f, 20.0f, 0);
    MovingPlayer* b = Member("bass", 4, 0.0f, 15.0f);
    // Slot 6 has no character. Its health lives in the stored values, and the recovery must reach
    // it there.
    world.main->storedMemberHp[6] = 0.0f;
    world.main->members[6].ailments[0] = 9;
    RunAll(c.command);
    EXPECT_FLOAT_EQ(a->status.hp, c.hpA) << c.command;
    EXPECT_FLOAT_EQ(b->status.hp, c.hpB) << c.command;
    EXPECT_EQ(a->motion.ailments.timers[3] == 0.0f, c.ailmentsCleared) << c.command;
    EXPECT_EQ(world.main->members[4].ailments[0] == 0, c.ailmentsCleared) << c.command;
    EXPECT_EQ(world.main->members[6].ailments[0] == 0, c.ailmentsCleared) << "a slot without a character too";
    for (MovingPlayer* p : {a, b}) {
      EXPECT_EQ(p->actionState, -1) << c.command;
      EXPECT_EQ(p->actionPhase, 0) << c.command;
    }
    EXPECT_EQ(world.main->fullRecoveryWord, c.recoveryWord) << c.command;
    if (c.recoveryWord != 0) {
      // The stored health is raised to the value the member's own parameters give, so no figure is
      // fixed here.
      EXPECT_FLOAT_EQ(world.main->storedMemberHp[6], world.main->GetPartyMemberParam(6, 1)) << c.command;
    }
    // The world's pointers are cleared before the deletes. The next case fills the same slots
    // again.
    world.game->partyChars.entries[0].character = world.game->partyChars.entries[4].character = nullptr;
    world.main->ActiveParty[0] = -1;
    world.game->ControlledCharacter = nullptr;
    delete a;
    delete b;
  }
}

// Bass sits in a party slot but not in the active party, so he shows where the stance reset stops:
// alto gets the disarm motion and bass gets none.
TEST_F(StateCommandTest, TheFullPresetResetsTheActivePartysStanceAndTheBattleView) {
  MovingPlayer* a = Member("alto", 0, 10.0f, 20.0f, 0);
  a->motion.weaponDrawn = 1;
  a->motion.tintColor = Vec4{0.2f, 0.2f, 0.2f, 0.2f};
  MovingPlayer* away = Member("bass", 4, 10.0f, 20.0f);
  // Any non-null pointer would do, as the test only looks at whether the preset clears it.
  world.game->currentBoss = away;
  world.main->CombatGauge = 80.0f;
  world.main->camera.targetDistanceFactor = 2.0f;
  RunAll("SetStopFlag(311)");
  EXPECT_EQ(a->motions, std::vector<std::string>{"change ANI_DISARM"});
  EXPECT_TRUE(away->motions.empty()) << "only the active party";
  EXPECT_FLOAT_EQ(a->motion.tintColor.x, 1.0f);
  EXPECT_EQ(world.game->currentBoss, nullptr);
  EXPECT_FLOAT_EQ(world.main->CombatGauge, 0.0f);
  EXPECT_FLOAT_EQ(world.main->BattleStateValues[0], -1.0f);
  EXPECT_FLOAT_EQ(world.main->camera.targetDistanceFactor, 1.0f);
  // The whole argument is kept in the event bits, as 311 is 0x137.
  EXPECT_EQ(world.game->EventStateBits, 0x137u);
  world.game->partyChars.entries[0].character = world.game->partyChars.entries[4].character = nullptr;
  world.game->ControlledCharacter = nullptr;
  world.game->currentBoss = nullptr;
  delete a;
  delete away;
}

// The argument 192 is 0x80 plus 0x40. The later reset of 64 removes only 0x40, which triggers the
// release and leaves 0x80 set.
TEST_F(StateCommandTest, TalkFacingTurnsThePartyAndTheReleaseTurnsThePartnerBack) {
  MovingPlayer* lead = Member("alto", 0, 10.0f, 20.0f, 0);
  MovingPlayer* second = Member("bass", 1, 10.0f, 20.0f, 1);
  lead->Place(0.0f, 0.0f, 0.0f);
  second->Place(10.0f, 10.0f, 0.0f);
  auto* partner = new MovingChar("clerk", 2);
  partner->Place(10.0f, 0.0f, 0.0f);
  // This is the heading the release has to give back, so the talk facing must remember it before
  // it turns the partner.
  partner->motion.drawYaw = 0.5f;
  // The partner is what the action prompt linked; the lock-on target is a
  // foe left over from a fight.
  auto* foe = new MovingChar("slime", 4);
  foe->Place(0.0f, 10.0f, 0.0f);
  lead->motion.linked = partner;
  lead->motion.target = foe;
  // The release must clear 0x100 but leave the 0x0E080000 bits. The second member's 0x1000 has to
  // go as well.
  lead->motion.stateBits = 0x0E080000 | 0x100;
  second->motion.stateBits = 0x1000;
  RunAll("SetStopFlag(192)");
  // Headings run from the one who turns to the one faced: the partner at (10, 0) looks at the
  // leader at (0, 0), hence (-10, 0). The difference is wrapped, so headings a full turn apart
  // count as equal.
  EXPECT_NEAR(WrapAngle(partner->motion.drawYaw - ScriptHeading(-10.0f, 0.0f)), 0.0f, 1e-5f);
  EXPECT_EQ(partner->motions, std::vector<std::string>{"change ANI_WAIT"});
  EXPECT_NEAR(WrapAngle(lead->motion.drawYaw - ScriptHeading(10.0f, 0.0f)), 0.0f, 1e-5f);
  // The second member stands at (10, 10) and faces the partner, straight along -y. Turning to the
  // foe at (0, 10) would give a different heading.
  EXPECT_NEAR(WrapAngle(second->motion.drawYaw - ScriptHeading(0.0f, -10.0f)), 0.0f, 1e-5f);
  EXPECT_TRUE(lead->motions.empty()) << "0x80 keeps the party's animations";
  EXPECT_TRUE(second->motions.empty());
  Vec4 point{};
  // The point only has to be non-null, so that the release can be seen to drop it from all three
  // characters.
  lead->xform.lookPoint = second->xform.lookPoint = partner->xform.lookPoint = &point;
  world.main->camera.fovScaleTarget = 3.0f;
  RunAll("ResetStopFlag(64)");
  EXPECT_FLOAT_EQ(partner->motion.drawYaw, 0.5f);
  EXPECT_EQ(partner->xform.lookPoint, nullptr);
  EXPECT_EQ(lead->xform.lookPoint, nullptr);
  EXPECT_EQ(second->xform.lookPoint, nullptr);
  EXPECT_EQ(lead->motion.stateBits, 0x0E080000u);
  EXPECT_EQ(second->motion.stateBits, 0u);
  EXPECT_FLOAT_EQ(world.main->camera.fovScaleTarget, 1.0f);
  EXPECT_EQ(world.game->EventStateBits, 0x80u);
  // Unlinked first, then deleted, as the world would otherwise keep pointers to freed characters.
  for (int32_t slot : {0, 1}) world.game->partyChars.entries[slot].character = nullptr;
  world.game->ControlledCharacter = nullptr;
  delete lead;
  delete second;
  delete partner;
  delete foe;
}

// With no partner the party faces the script's owner; a member that owns
// the script keeps its own heading.
TEST_F(StateCommandTest, TalkFacingWithoutAPartnerTurnsThePartyToAMemberOwner) {
  MovingPlayer* lead = Member("alto", 0, 10.0f, 20.0f, 0);
  MovingPlayer* second = Member("bass", 1, 10.0f, 20.0f, 1);
  lead->Place(0.0f, 0.0f, 0.0f);
  second->Place(10.0f, 10.0f, 0.0f);
  // The owner would be asked to face itself, so this yaw must come through unchanged.
  second->motion.drawYaw = 0.7f;
  // No partner is linked here, so the owner passed to the script is the one to face. The leader at
  // (0, 0) turns towards (10, 10).
  RunAll("SetStopFlag(192)", second);
  EXPECT_NEAR(WrapAngle(lead->motion.drawYaw - ScriptHeading(10.0f, 10.0f)), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(second->motion.drawYaw, 0.7f);
  for (int32_t slot : {0, 1}) world.game->partyChars.entries[slot].character = nullptr;
  world.game->ControlledCharacter = nullptr;
  delete lead;
  delete second;
}

// A duck state of 3 is the script's hold, and it falls to 0 once the remaining event bits are
// zero. From 0x401, resetting 1025 leaves nothing and releases the music, while resetting 1 leaves
// 0x400 and keeps it. Resetting 0 with no bits set releases it too.
TEST_F(StateCommandTest, MusicHeldByTheScriptComesBackOnceNoEventBitIsLeft) {
  struct Case {
    uint32_t bits;
    const char* command;
    uint8_t duck;
  } cases[] = {
      {0x401, "ResetStopFlag(1025)", 0},
      {0x401, "ResetStopFlag(1)", 3},
      {0x1, "ResetStopFlag(2)", 3},
      {0x0, "ResetStopFlag(0)", 0},
  };
  for (const Case& c : cases) {
    world.game->EventStateBits = c.bits;
    world.main->BgmDuckState = 3;
    RunAll(c.command);
    EXPECT_EQ(world.main->BgmDuckState, c.duck) << c.command;
  }
  world.game->EventStateBits = 0;
  // State 2 must survive even though no event bit is left.
  world.main->BgmDuckState = 2;
  RunAll("ResetStopFlag(1)");
  EXPECT_EQ(world.main->BgmDuckState, 2) << "only the script's hold";
}

// At yaw 0 a character looks along -y, so a target at (0, -10) is at angle 0. A lower bound above
// the upper one, such as 135 to -135, describes the window that runs through 180. For distances,
// (6, 8) is exactly 10 and still inside 0 to 10, while (6, 8.1) is about 10.08 and outside.
TEST_F(StateCommandTest, AngleWindowsWrapAndDistancesIncludeTheirEnds) {
  struct Case {
    const char* command;
    float bx, by;
    uint32_t answer;
  } cases[] = {
      {"CheckChrAngle(7, \"a\", \"b\", -45.0, 45.0)", 0.0f, -10.0f, 1},   // ahead
      {"CheckChrAngle(7, \"a\", \"b\", -45.0, 45.0)", 0.0f, 10.0f, 0},    // behind
      {"CheckChrAngle(7, \"a\", \"b\", 135.0, -135.0)", 0.0f, 10.0f, 1},  // behind, through 180
      {"CheckChrAngle(7, \"a\", \"b\", 135.0, -135.0)", 0.0f, -10.0f, 0},
      {"CheckChrAngle(7, \"a\", \"nobody\", -180.0, 180.0)", 0.0f, -10.0f, 0},
      {"CheckChrDistance(7, \"a\", \"b\", 0.0, 10.0)", 6.0f, 8.0f, 1},
      {"CheckChrDistance(7, \"a\", \"b\", 0.0, 10.0)", 6.0f, 8.1f, 0},
      {"CheckChrDistance(7, \"a\", \"b\", 10.5, 20.0)", 6.0f, 8.0f, 0},
      {"CheckChrDistance(7, \"a\", \"nobody\", 0.0, 99.0)", 6.0f, 8.0f, 0},
  };
  auto* a = new MovingChar("a", 2);
  auto* b = new MovingChar("b", 2);
  for (const Case& c : cases) {
    b->Place(c.bx, c.by, 0.0f);
    // Neither answer is 5, so a command that left the flag untouched would fail. This also proves
    // that an unknown name writes 0.
    SetFlag(7, 5);
    RunAll(c.command);
    EXPECT_EQ(world.main->GetFlag(7), c.answer) << c.command << " " << c.bx << "," << c.by;
  }
  // Measured from the kept yaw while one is kept: turned half round, ahead
  // becomes behind.
  a->motion.savedYaw = kPi;
  // The saved yaw counts only while this is set. With it at half a turn, the window that held the
  // target straight ahead now misses it.
  a->motion.savedYawSet = 1;
  b->Place(0.0f, -10.0f, 0.0f);
  RunAll("CheckChrAngle(7, \"a\", \"b\", -45.0, 45.0)");
  EXPECT_EQ(world.main->GetFlag(7), 0u);
  delete a;
  delete b;
}

// The ten characters are put into party slots without being entered in the active party, so
// "PARTYALL" has to go by the slots. The outsider keeps its speed of 2 until "ALL" is used.
TEST_F(StateCommandTest, ResetMoveVecOnThePartyReachesAllTenSlots) {
  std::vector<MovingPlayer*> party;
  for (int32_t slot = 0; slot < 10; ++slot) {
    party.push_back(new MovingPlayer(("p" + std::to_string(slot)).c_str(), 1));
    party.back()->motion.currentSpeed = 2.0f;
    world.game->partyChars.entries[slot].character = party.back();
  }
  auto* other = new MovingChar("other", 2);
  other->motion.currentSpeed = 2.0f;
  RunAll("ResetMoveVec(\"PARTYALL\")");
  for (MovingPlayer* p : party) EXPECT_FLOAT_EQ(p->motion.currentSpeed, 0.0f) << p->name;
  EXPECT_FLOAT_EQ(other->motion.currentSpeed, 2.0f);
  RunAll("ResetMoveVec(\"ALL\")");
  EXPECT_FLOAT_EQ(other->motion.currentSpeed, 0.0f);
  for (int32_t slot = 0; slot < 10; ++slot) world.game->partyChars.entries[slot].character = nullptr;
  for (MovingPlayer* p : party) delete p;
  delete other;
}

// Setting 768 (0x300) turns 0x11 into 0x311, and resetting 257 (0x101) then leaves 0x210. The
// command for an unknown name changes nothing and must not hold up the script.
TEST_F(StateCommandTest, InfoFlagsSetAndClearBits) {
  auto* hero = new MovingChar("hero", 2);
  hero->motion.stateBits = 0x11;
  RunAll("SetChrInfoFlag(\"hero\", 768) ResetChrInfoFlag(\"hero\", 257) SetChrInfoFlag(\"nobody\", 1)");
  EXPECT_EQ(hero->motion.stateBits, 0x210u);
  delete hero;
}

// A node that is not found does more than fail: the existing link is removed, both the parent and
// the node. The @ form matches part of a name, so "@Bone_hand" finds Bone_hand_R.
TEST_F(StateCommandTest, AParentLinkIsSetOnAFoundNodeAndClearedWhenTheParentGoes) {
  auto* child = new MovingChar("child", 2);
  auto* parent = new MovingChar("parent", 2);
  parent->motion.model = mt::Root();
  ModelNode* hand = mt::Child(parent->motion.model, "Bone_hand_R");
  RunAll("SetParent(\"child\", \"parent\", \"@Bone_hand\")");
  EXPECT_EQ(child->motion.parent, parent);
  EXPECT_EQ(child->motion.parentNode, hand);
  RunAll("SetParent(\"child\", \"parent\", \"Bone_foot\")");
  EXPECT_EQ(child->motion.parent, nullptr);
  EXPECT_EQ(child->motion.parentNode, nullptr);
  RunAll("SetParent(\"child\", \"parent\", \"Bone_hand_R\")");
  // The link must exist again at this point, or the detach below would be tested on an empty one.
  ASSERT_EQ(child->motion.parent, parent);
  // Run before the parent is deleted, so that the child is not left pointing at a freed character
  // or at a node of its model.
  DetachObjectEverywhere(parent);
  EXPECT_EQ(child->motion.parent, nullptr);
  EXPECT_EQ(child->motion.parentNode, nullptr);
  // The test built this tree and frees it itself; the pointer is then cleared so the character is
  // deleted without a model.
  mt::Free(parent->motion.model);
  parent->motion.model = nullptr;
  delete parent;
  delete child;
}

}  // namespace
