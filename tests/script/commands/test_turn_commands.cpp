// The turn, look and animation commands as a script thread runs them:
// turning by at most a step a tick the short way round, looks through the
// shared ring of points, nods and shakes, animation changes and resets, the
// leader's trail and face textures.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/math_constants.h"
#include "model/model_node.h"
#include "tests/script/commands/char_command_fixture.h"
#include "tests/support/model_tree_builder.h"

namespace {

namespace mt = model_tree;
using Motions = std::vector<std::string>;
// Radians in one degree, rounded. Over 360 degrees the error is about 0.000003, well inside the
// 1e-4 tolerance used for yaws.
constexpr float kOneDegree = 0.0174533f;

// Gives the character a head node posed at the point.
ModelNode* GiveHead(CCharMgr* c, float x, float y, float z) {
  c->motion.model = mt::Root();
  ModelNode* head = mt::Child(c->motion.model, "Bone_head");
  head->m_world.SetIdentity();
  // Elements 12 to 14 are the translation of the matrix. Looks measure from this point, and a test
  // can move the head by writing them again.
  head->m_world.m[12] = x;
  head->m_world.m[13] = y;
  head->m_world.m[14] = z;
  c->xform.headNode = head;
  c->xform.headRotation = Quat{0, 0, 0, 1};
  return head;
}

using TurnCommandTest = CharCommandTest;

// Rows that repeat a command with another frame count catch the same turn midway and at its end.
// From 170 to -170 the short way is 20 degrees, so steps of 6 give 176, 182, 188 and then the last
// 2. The yaw runs past 180 unwrapped while turning, and on arrival it becomes the requested -170
// rather than 190.
TEST_F(TurnCommandTest, TurnsTheShortWayByAtMostAStepATick) {
  struct Case {
    const char* command;
    float startYaw;
    int32_t frames;
    bool finished;
    float yaw;
    Motions motions;
  } cases[] = {
      // Step 0 never gets there, unless it already faces the way.
      {"Turn(\"hero\", 30, 0)", 0.0f, 3, false, 0.0f, {"ANI_WALK", "ANI_WALK", "ANI_WALK"}},
      {"Turn(\"hero\", 0, 0)", 0.0f, 1, true, 0.0f, {"ANI_WAIT"}},
      // Through 180, not through 0.
      {"Turn(\"hero\", -170, 6)", 170 * kOneDegree, 2, false, 182 * kOneDegree, {"ANI_WALK", "ANI_WALK"}},
      {"Turn(\"hero\", -170, 6)", 170 * kOneDegree, 4, true, -170 * kOneDegree, {"ANI_WALK", "ANI_WALK", "ANI_WALK", "ANI_WAIT"}},
      // Two pi further, at once; quietly.
      {"Turn2(\"hero\", 360, 10, 0)", 1.0f, 1, true, 1.0f + 360 * kOneDegree, {}},
      // From the yaw at the start.
      {"Turn2(\"hero\", 90, 40, 1)", 1.0f, 2, false, 1.0f + 80 * kOneDegree, {"ANI_WALK", "ANI_WALK"}},
      {"Turn2(\"hero\", 90, 40, 1)", 1.0f, 3, true, 1.0f + 90 * kOneDegree, {"ANI_WALK", "ANI_WALK", "ANI_WAIT"}},
      {"TurnToVec(\"hero\", 1, 0, 0, 180)", 0.0f, 1, true, 1.5f * kPi, {"ANI_WAIT"}},
      // The heading of (0, -5) is two pi; z is not used.
      {"TurnTo(\"hero\", 0, -5, 7, 180)", 1.0f, 1, true, 2.0f * kPi, {"ANI_WAIT"}},
      {"Turn(\"nobody\", 30, 0)", 0.0f, 1, true, 0.0f, {}},
  };
  for (const Case& c : cases) {
    // Each row gets a new hero, so yaw and motion log start fresh. It is deleted at the end of the
    // row, which leaves one character of that name for the next script to find.
    auto* hero = new MovingChar("hero", 2);
    hero->motion.yaw = c.startYaw;
    Run(c.command);
    Frames(c.frames);
    EXPECT_EQ(!Running(), c.finished) << c.command << " after " << c.frames;
    EXPECT_NEAR(hero->motion.yaw, c.yaw, 1e-4f) << c.command << " after " << c.frames;
    EXPECT_EQ(hero->motion.drawYaw, hero->motion.yaw) << c.command;
    EXPECT_EQ(hero->motion.savedYaw, hero->motion.yaw) << c.command;
    // A tick that leaves the turn unfinished logs ANI_WALK and the tick that arrives logs
    // ANI_WAIT. The Turn2 row whose last argument is 0 logs nothing.
    EXPECT_EQ(hero->motions, c.motions) << c.command;
    // Rows that end midway still have a thread turning the hero, so the threads stop before the
    // hero is deleted.
    threads.StopAll();
    delete hero;
  }
}

TEST_F(TurnCommandTest, ASwimmerTurnsToAnotherInItsSwimmingStance) {
  auto* swimmer = new MovingPlayer("swimmer", 1);
  swimmer->motion.stateBits = 0x80000;
  auto* buoy = new MovingChar("buoy", 2);
  // The buoy lies along +x, which is heading 270 degrees. From 0 the short way is 90 degrees
  // backwards, so steps of 40 pass -40 and -80, and the third tick sets the yaw to 270 itself, not
  // -90.
  buoy->Place(10.0f, 0.0f, 0.0f);
  // PlayBGM serves as a marker. It shows up in the command log once the thread gets past the turn,
  // which happens in the same tick as the arrival.
  Run("TurnToChr(\"swimmer\", \"buoy\", 40) PlayBGM(1)");
  Frames(2);
  EXPECT_NEAR(swimmer->motion.yaw, -80 * kOneDegree, 1e-4f) << "the short way to 270 degrees";
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1}));
  EXPECT_NEAR(swimmer->motion.yaw, 1.5f * kPi, 1e-4f);
  // The swimming motion is logged on the arriving tick too, where a walking character would log
  // ANI_WAIT.
  EXPECT_EQ(swimmer->motions, (Motions{"ANI_SWIM_S", "ANI_SWIM_S", "ANI_SWIM_S"}));
}

TEST_F(TurnCommandTest, LooksPointTheHead) {
  auto* hero = new MovingChar("hero", 2);
  auto* cat = new MovingChar("cat", 2);
  auto* headless = new MovingChar("headless", 2);
  GiveHead(hero, 1.0f, 2.0f, 3.0f);
  ModelNode* catHead = GiveHead(cat, 0.0f, 0.0f, 1.0f);
  struct Case {
    const char* command;
    float yaw;
    float x, y, z;
  } cases[] = {
      {"Look(\"hero\", 0, 0)", kPi, 1.0f, 100002.0f, 3.0f},  // ahead of a character facing +y
      {"Look(\"hero\", 90, 0)", 0.0f, -99999.0f, 2.0f, 3.0f},
      {"Look(\"hero\", 0, 90)", 0.0f, 1.0f, 2.0f, 100003.0f},
      {"LookTo(\"hero\", 4, 5, 6)", 0.0f, 4.0f, 5.0f, 6.0f},
      {"LookVec(\"hero\", 0, 3, 0)", kPi, 1.0f, -99998.0f, 3.0f},  // relative to the facing
  };
  for (const Case& c : cases) {
    hero->motion.yaw = c.yaw;
    // A target left from an earlier look is planted for each row, because a look at a point must
    // also clear the character being looked at.
    hero->xform.lookTarget = cat;
    Run(c.command);
    Frames(1);
    ASSERT_NE(hero->xform.lookPoint, nullptr) << c.command;
    // Looks by angle or vector aim 100000 units away from the head, so a head at y 2 gives 100002
    // ahead. At that distance a tiny error in the angle moves the point noticeably, hence the wide
    // tolerance.
    EXPECT_NEAR(hero->xform.lookPoint->x, c.x, 0.2f) << c.command;
    EXPECT_NEAR(hero->xform.lookPoint->y, c.y, 0.2f) << c.command;
    EXPECT_NEAR(hero->xform.lookPoint->z, c.z, 0.2f) << c.command;
    EXPECT_EQ(hero->xform.lookTarget, nullptr) << c.command;
  }
  Run("LookChr(\"hero\", \"cat\") LookChr(\"cat\", \"headless\") Look(\"headless\", 0, 0)");
  Frames(1);
  EXPECT_EQ(hero->xform.lookTarget, cat);
  // No frame runs between this write and the check, so lookPoint has to refer to the head's own
  // matrix. A copied position would still read 0.
  catHead->m_world.m[12] = 7.0f;
  EXPECT_EQ(hero->xform.lookPoint->x, 7.0f) << "follows the head as it moves";
  EXPECT_EQ(cat->xform.lookPoint, nullptr) << "no head to look at";
  EXPECT_EQ(headless->xform.lookPoint, nullptr) << "no head to turn";
  Run("LookReset(\"hero\")");
  Frames(1);
  EXPECT_EQ(hero->xform.lookPoint, nullptr);
  EXPECT_EQ(hero->xform.lookTarget, nullptr);
}

TEST_F(TurnCommandTest, TheSeventeenthLookTakesTheFirstLooksPoint) {
  auto* first = new MovingChar("first", 2);
  auto* other = new MovingChar("other", 2);
  GiveHead(first, 0, 0, 0);
  GiveHead(other, 0, 0, 0);
  std::string looks = "LookTo(\"first\", 1, 2, 3)";
  // With the first look these fifteen fill the sixteen slots of the ring. Where the ring stood
  // before does not matter, since the sixteenth look after the first comes back to the same slot.
  for (int32_t i = 0; i < 15; ++i) looks += " LookTo(\"other\", 0, 0, 0)";
  Run(looks);
  Frames(1);
  EXPECT_EQ(first->xform.lookPoint->x, 1.0f) << "sixteen slots hold";
  Run("LookTo(\"other\", 7, 8, 9)");
  Frames(1);
  // Both characters now hold the same pointer: the older look is not told that its slot was
  // reused, and its head follows the new point.
  EXPECT_EQ(first->xform.lookPoint, other->xform.lookPoint);
  EXPECT_EQ(first->xform.lookPoint->x, 7.0f);
  EXPECT_EQ(first->xform.lookPoint->z, 9.0f);
}

TEST_F(TurnCommandTest, NodsAndShakesPlayTheirCycles) {
  auto* hero = new MovingChar("hero", 2);
  GiveHead(hero, 0, 0, 0);
  struct Case {
    const char* command;
    int32_t kind;
    int32_t ticks;  // until the gesture ends, at 4 ticks a cycle
  } cases[] = {{"HeadYes(\"hero\", 0, 4)", 0, 4},
               {"HeadYes(\"hero\", 1, 4)", 0, 4},
               {"HeadYes(\"hero\", 3, 4)", 0, 12},
               {"HeadNo(\"hero\", 2, 4)", 1, 8}};
  for (const Case& c : cases) {
    // A leftover time is planted so that the 0 below proves that a new gesture starts from its
    // beginning.
    hero->xform.gestureTime = 2.0f;
    Run(c.command);
    Frames(1);
    EXPECT_EQ(hero->xform.gestureKind, c.kind) << c.command;
    EXPECT_EQ(hero->xform.gestureTime, 0.0f) << c.command;
    int32_t ticks = 0;
    // gestureCycle falls to 0 when the gesture is over. A count of 0 plays one cycle just as 1
    // does, and 3 cycles of 4 ticks take 12. The bound of 100 keeps a gesture that never ends from
    // hanging the test.
    while (hero->xform.gestureCycle != 0 && ticks < 100) {
      hero->UpdateHeadLook();
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks) << c.command;
  }
}

TEST_F(TurnCommandTest, ChangeAnimationSwitchesOrRequests) {
  auto* hero = new MovingChar("hero", 2);
  struct Case {
    const char* command;
    Motions motions;
  } cases[] = {
      {"ChangeAnimation(\"hero\", \"ANI_SIT\", 0, 1)", {"change ANI_SIT"}},
      {"ChangeAnimation(\"hero\", \"ANI_SIT\", -1, 0)", {"ANI_SIT"}},
      {"ChangeAnimation(\"nobody\", \"ANI_SIT\", 0, 1)", {}},
  };
  for (const Case& c : cases) {
    hero->motions.clear();
    Run(c.command);
    Frames(1);
    // The log tells the two paths apart: an entry starting with "change" is an immediate switch, a
    // bare name is a request.
    EXPECT_EQ(hero->motions, c.motions) << c.command;
  }
}

TEST_F(TurnCommandTest, ResetMotionSparesTheFallenUnlessTheWholePartyIsNamed) {
  auto* standing = new MovingMonster("standing", 4);
  auto* fallen = new MovingMonster("fallen", 4);
  auto* prop = new MovingChar("prop", 8);
  auto* member = new MovingPlayer("member", 1);
  // Half a hit point already counts as fallen, so a comparison with exactly zero would not be
  // enough.
  fallen->status.hp = 0.5f;
  // The member has no hit points at all, yet PARTYALL still resets it. ALL passes over both this
  // member and the prop.
  member->status.hp = 0.0f;
  JoinParty(member, 0, 2);
  struct Case {
    const char* name;
    bool standing, fallen, prop, member;
  } cases[] = {
      {"ALL", true, false, false, false},
      {"PARTYALL", false, false, false, true},
      {"standing", true, false, false, false},
      {"fallen", false, false, false, false},
  };
  for (const Case& c : cases) {
    // The characters are shared by all rows, so their logs are emptied before each command.
    for (auto* m : {&standing->motions, &fallen->motions, &prop->motions, &member->motions}) m->clear();
    Run(std::string("ResetMotion(\"") + c.name + "\", 0)");
    Frames(1);
    const Motions reset{"change ANI_WAIT"};
    EXPECT_EQ(standing->motions, c.standing ? reset : Motions{}) << c.name;
    EXPECT_EQ(fallen->motions, c.fallen ? reset : Motions{}) << c.name;
    EXPECT_EQ(prop->motions, c.prop ? reset : Motions{}) << c.name;
    EXPECT_EQ(member->motions, c.member ? reset : Motions{}) << c.name;
  }
}

TEST_F(TurnCommandTest, ResetTracksEmptiesTheWholeTrail) {
  GameMain& scene = *world.main;
  // Every point gets a value other than -32768 first, so a point the command missed would show.
  for (auto& point : scene.LeaderTrail) point[0] = point[1] = 5;
  scene.LeaderTrailIndex = 17;
  Run("ResetTracks()");
  Frames(1);
  for (const auto& point : scene.LeaderTrail) {
    EXPECT_EQ(point[0], -32768);
    EXPECT_EQ(point[1], -32768);
  }
  // The write position stays where it was: the command empties the points but does not rewind the
  // trail.
  EXPECT_EQ(scene.LeaderTrailIndex, 17);
}

TEST_F(TurnCommandTest, ChangeFaceNeedsALoadedTextureAndAnEmptyNameReleases) {
  auto* hero = new MovingChar("hero", 2);
  auto* nameless = new MovingChar("", 2);
  for (CCharMgr* c : {static_cast<CCharMgr*>(hero), static_cast<CCharMgr*>(nameless)}) {
    c->motion.model = mt::Root();
    mt::Child(c->motion.model, "face");
    c->faceLock = 0;
  }
  // The lock starts at 1 here, so the 0 below comes from the command. The hero starts at 0, and
  // its check shows that a texture that cannot be loaded sets no lock.
  nameless->faceLock = 1;
  Run("ChangeFace(\"hero\", \"face\", \"mat\", \"chr/face_missing.png\") "
      "ChangeFace(\"\", \"face\", \"mat\", \"chr/face_missing.png\")");
  Frames(1);
  EXPECT_EQ(hero->faceLock, 0) << "no such texture: nothing changes";
  EXPECT_EQ(nameless->faceLock, 0) << "released";
}

}  // namespace
