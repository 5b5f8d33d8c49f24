// The character movement commands as a script thread runs them: arrival
// by radius and by time, the walking and standing motions, facing the way
// of travel, the height glide, placing every object of a name, circling,
// the random walk, impulses, and characters that go missing mid-move.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/math/math_constants.h"
#include "platform/crt.h"
#include "script/commands/char_command_rules.h"
#include "shell/frame_step.h"
#include "tests/script/commands/char_command_fixture.h"

namespace {

using Motions = std::vector<std::string>;

// Runs movement statements as script text, frame by frame, and checks the characters, the motions
// they asked for and whether the thread has moved on. Run starts a script and Frames steps it; the
// PlayBGM that follows many moves logs its number, which shows that the move before it has
// finished. The walking commands only set a move vector, so the tests place characters by hand to
// make them arrive. Progress between runs is kept in the scratch words and elapsed time of
// Context(), and StopAll ends a move that is still running.
void ExpectVec(const Vec4& v, float x, float y, float z, const char* what) {
  EXPECT_NEAR(v.x, x, 1e-4f) << what;
  EXPECT_NEAR(v.y, y, 1e-4f) << what;
  EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

using MovementCommandTest = CharCommandTest;

TEST_F(MovementCommandTest, MoveToArrivesOnlyStrictlyInsideItsRadius) {
  auto* orc = new MovingMonster("orc", 4);
  orc->Place(3.0f, 4.0f, 0.0f);  // 5 from the origin
  struct Case {
    const char* radius;
    bool arrives;
  } cases[] = {{"0", false}, {"5", false}, {"5.01", true}};
  for (const Case& c : cases) {
    // One orc serves every row, so its motions, home point and move vector are cleared; otherwise
    // an earlier row could supply the expected values.
    orc->motions.clear();
    orc->homePoint = orc->motion.moveVector = Vec4{};
    CommandLog().clear();
    Run(std::string("MoveTo(\"orc\", 0, 0, 0, ") + c.radius + ", 2) PlayBGM(1)");
    Frames(20);
    if (c.arrives) {
      EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1})) << c.radius;
      EXPECT_EQ(orc->motions, Motions{"ANI_WAIT"}) << "no step on the first run";
      EXPECT_EQ(orc->motion.maxSpeed, 1.0f);
      ExpectVec(orc->homePoint, 3.0f, 4.0f, 0.0f, "home point");
      ExpectVec(orc->motion.moveVector, 0.0f, 0.0f, 0.0f, "move vector untouched");
    } else {
      EXPECT_TRUE(Running()) << c.radius;
      // The walk is asked for again on each run and not just at the start, so 20 frames leave 20
      // entries.
      EXPECT_EQ(orc->motions.size(), 20u);
      // The command's speed of 2 becomes 2 x 1.5 = 3 on the character, and the original 1 has to
      // come back however the move ends.
      EXPECT_EQ(orc->motion.maxSpeed, 3.0f) << "speed x 1.5 while it moves";
      // Stopping gives the speed back and leaves the walk playing.
      threads.StopAll();
      EXPECT_EQ(orc->motion.maxSpeed, 1.0f);
      EXPECT_EQ(orc->motions.back(), "ANI_RUN");
    }
  }
}

TEST_F(MovementCommandTest, MoveEndsOnTheFirstRunItsTimeHasRunOut) {
  auto* hero = new MovingChar("hero", 2);
  for (const float rate : {30.0f, 60.0f}) {
    SetMeasuredFrameRate(rate);
    // Time is counted in ticks of a thirtieth of a second: a frame adds 1 at rate 30 and 0.5 at
    // rate 60. Both reach 30 ticks after one second, and the move ends on the run after that.
    const int32_t holds = rate == 30.0f ? 30 : 60;
    CommandLog().clear();
    Run("Move(\"hero\", 3, 4, 0, 0.5, 30) PlayBGM(1)");
    Frames(holds);
    EXPECT_TRUE(CommandLog().empty()) << rate;
    EXPECT_EQ(Context().elapsed, 30.0f) << rate;
    // The direction (3, 4, 0) has length 5, which gives (0.6, 0.8, 0).
    ExpectVec(hero->motion.moveVector, 0.6f, 0.8f, 0.0f, "normalised, not turned");
    Frames(1);
    EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1})) << rate;
  }
  CommandLog().clear();
  Run("Move(\"hero\", 1, 0, 0, 1, 0) PlayBGM(2)");
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{2})) << "ticks 0 arrive at once";
}

TEST_F(MovementCommandTest, WalkingAndStandingMotions) {
  // A party member runs from 0.4 upward, while a monster is measured against its own runThreshold
  // of 0.6. The swimming bit changes the motions of the party only: the last monster has it set
  // and still runs.
  struct Case {
    const char* what;
    uint32_t kind;
    uint32_t stateBits;
    const char* speed;
    const char* walk;
    const char* stand;
  } cases[] = {
      {"swimming party, slow", 1, 0x80000, "0.1", "ANI_SWIM_L", "ANI_SWIM_S"},
      {"swimming party, fast", 1, 0x80000, "3", "ANI_SWIM_L", "ANI_SWIM_S"},
      {"party at 0.4", 1, 0, "0.4", "ANI_RUN", "ANI_WAIT"},
      {"party below 0.4", 1, 0, "0.39", "ANI_WALK", "ANI_WAIT"},
      {"monster at 0.4", 4, 0, "0.4", "ANI_WALK", "ANI_WAIT"},
      {"monster above its walking speed", 4, 0x80000, "0.61", "ANI_RUN", "ANI_WAIT"},
  };
  for (const Case& c : cases) {
    auto* mover = c.kind == 1 ? static_cast<CCharMgr*>(new MovingPlayer("mover", c.kind))
                              : static_cast<CCharMgr*>(new MovingMonster("mover", c.kind));
    // Each class keeps its own motions list, so the cast here must follow the same kind as the one
    // that built the mover.
    auto& motions = c.kind == 1 ? static_cast<MovingPlayer*>(mover)->motions
                                : static_cast<MovingMonster*>(mover)->motions;
    mover->motion.stateBits = c.stateBits;
    mover->motion.runThreshold = 0.6f;
    // The start is 10 away with a radius of 1, so two frames walk. The later move to 0.5 is
    // inside, and the third frame stands.
    mover->motion.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    Run(std::string("MoveTo(\"mover\", 0, 0, 0, 1, ") + c.speed + ")");
    Frames(2);
    mover->motion.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    Frames(1);
    EXPECT_FALSE(Running()) << c.what;
    EXPECT_EQ(motions, (Motions{c.walk, c.walk, c.stand})) << c.what;
    // Removed before the next row creates another character of the same name, so that a lookup
    // cannot find the old one.
    delete mover;
  }
}

TEST_F(MovementCommandTest, MoveToExFacingTravelSnapsAndTurnsBack) {
  auto* hero = new MovingChar("hero", 2);
  hero->motion.yaw = hero->motion.drawYaw = 0.5f;
  Run("MoveToEx(\"hero\", 10, 0, 0, 1, 1, 0, 1) PlayBGM(1)");
  Frames(1);
  EXPECT_NEAR(hero->motion.yaw, 1.5f * kPi, 1e-4f) << "facing +x at once";
  EXPECT_EQ(hero->motion.drawYaw, hero->motion.yaw);
  EXPECT_EQ(hero->motion.savedYaw, 0.5f);
  EXPECT_EQ(hero->motion.savedYawSet, 1);
  // The yaw is now the travel direction, so saving it a second time would lose the original 0.5
  // that has to be restored on arrival.
  Frames(1);
  EXPECT_EQ(hero->motion.savedYaw, 0.5f) << "kept while it travels";
  hero->Place(9.5f, 0.0f, 0.0f);
  // These vectors are filled just before the arriving run, so the zeros checked below must come
  // from the arrival itself.
  hero->motion.lastMoveVector = hero->motion.extraVelocity = Vec4{1.0f, 1.0f, 0.0f, 0.0f};
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1}));
  EXPECT_EQ(hero->motion.yaw, 0.5f);
  EXPECT_EQ(hero->motion.drawYaw, 0.5f);
  EXPECT_EQ(hero->motion.savedYawSet, 0);
  ExpectVec(hero->motion.moveVector, 0, 0, 0, "move");
  ExpectVec(hero->motion.lastMoveVector, 0, 0, 0, "velocity");
  ExpectVec(hero->motion.extraVelocity, 0, 0, 0, "dash");
  EXPECT_TRUE(hero->motions.empty()) << "animate 0";
}

TEST_F(MovementCommandTest, RelativeMovesTakeTheirStartOnce) {
  // From (1, 3) the offset (2, 2) leads to (3, 5). With MoveToEx3 and a quarter turn of yaw the
  // offset becomes (2, -2), which leads to (3, 1).
  struct Case {
    const char* command;
    float yaw;
    float x, y;  // where the target lies
  } cases[] = {
      {"MoveToEx2", 0.0f, 3.0f, 5.0f},
      {"MoveToEx3", 0.0f, 3.0f, 5.0f},
      {"MoveToEx3", 0.5f * kPi, 3.0f, 1.0f},  // the offset turned with the facing
  };
  for (const Case& c : cases) {
    auto* hero = new MovingChar("hero", 2);
    hero->Place(1.0f, 3.0f, 0.0f);
    hero->motion.yaw = c.yaw;
    Run(std::string(c.command) + "(\"hero\", 2, 2, 0, 0.5, 1, 0, 0)");
    Frames(1);
    hero->Place(7.0f, 7.0f, 0.0f);  // a start read again would move the target
    Frames(1);
    // A distance of 0.1 is inside the radius of 0.5. A start read again at (7, 7) would put the
    // first target at (9, 9), and the move would still be running.
    hero->Place(c.x + 0.1f, c.y, 0.0f);
    Frames(1);
    EXPECT_FALSE(Running()) << c.command << " " << c.yaw;
    // The script is stopped before the character is deleted, so no running move is left holding
    // it.
    threads.StopAll();
    delete hero;
  }
}

TEST_F(MovementCommandTest, MoveZGlidesWithItsEasing) {
  auto* bird = new MovingChar("bird", 2);
  // Each glide starts at height 1, so an absolute 5 and a relative 4 share the same end. State
  // bits 0x80, 0x02 and 0x01 glide here, while 0x04 finishes at once and leaves the height alone.
  struct Case {
    uint32_t stateBits;
    const char* args;  // height, relative, easing, ticks
    int32_t frames;
    float z;
    bool finished;
  } cases[] = {
      {0x80, "5, 0, 0, 0", 1, 1.0f, false},  // the first run holds even with no time
      {0x80, "5, 0, 0, 0", 2, 5.0f, true},
      {0x02, "4, 1, 0, 0", 2, 5.0f, true},
      {0x01, "5, 0, 1, 10", 6, 3.0f, false},  // linear, half way
      {0x80, "5, 0, 2, 10", 6, 3.0f, false},  // sine in and out, half way
      {0x80, "5, 0, 2, 10", 3, 1.0f + 4.0f * 0.0954915f, false},
      {0x80, "5, 0, 4, 10", 6, 1.0f + 4.0f * 0.7071068f, false},
      {0x80, "4, 1, 4, 10", 12, 5.0f, true},
      {0x04, "5, 0, 0, 10", 1, 1.0f, true},  // not a gliding character
  };
  for (const Case& c : cases) {
    bird->Place(0.0f, 0.0f, 1.0f);
    bird->motion.stateBits = c.stateBits;
    CommandLog().clear();
    Run(std::string("MoveZ(\"bird\", ") + c.args + ") PlayBGM(1)");
    // The first run counts no time, so 6 frames are 5 of 10 ticks. Easing 2 after 3 frames is at
    // 0.2: (1 - cos(0.2 pi)) / 2 = 0.0954915. Easing 4 at one half is sin(pi / 4) = 0.7071068.
    Frames(c.frames);
    EXPECT_NEAR(bird->GetPos()->z, c.z, 1e-4f) << c.args << " after " << c.frames;
    EXPECT_EQ(!Running(), c.finished) << c.args << " after " << c.frames;
    threads.StopAll();
  }
}

TEST_F(MovementCommandTest, SetChrPosPlacesEveryObjectOfTheName) {
  MovingMonster* guards[3];
  for (auto*& g : guards) {
    g = new MovingMonster("guard", 4);
    // All six vectors start non-zero, so one that the placement forgot would show and would keep
    // pushing the character off its new spot.
    g->motion.moveVector = g->motion.pushVector = g->motion.extraVelocity = Vec4{1, 1, 1, 0};
    g->motion.lastMoveVector = g->motion.driveVector = g->motion.controlVector = Vec4{1, 1, 1, 0};
  }
  auto* other = new MovingChar("other", 2);
  Run("SetChrPos(\"guard\", 1, 2, 3) PlayBGM(1)");
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1}));
  for (auto* g : guards) {
    ExpectVec(*g->GetPos(), 1, 2, 3, "position");
    ExpectVec(g->homePoint, 1, 2, 3, "home");
    for (const Vec4* v : {&g->motion.moveVector, &g->motion.pushVector, &g->motion.extraVelocity,
                          &g->motion.lastMoveVector, &g->motion.driveVector, &g->motion.controlVector})
      ExpectVec(*v, 0, 0, 0, "vectors cleared");
  }
  ExpectVec(*other->GetPos(), 0, 0, 0, "another name stays");
}

TEST_F(MovementCommandTest, NamesResolveThroughTheOwnerAndTheParty) {
  auto* owner = new MovingChar("owner", 2);
  auto* lead = new MovingPlayer("lead", 1);
  // The member joins at index 0 and answers to PLAYER1, so the names count from one.
  JoinParty(lead, 0, 3);
  // Text after the party number is ignored, as PLAYER1x shows. An empty party place or an unknown
  // name moves nobody.
  struct Case {
    const char* name;
    CCharMgr* moved;
  } cases[] = {{"this", owner}, {"PLAYER1", lead}, {"PLAYER1x", lead}, {"PLAYER2", nullptr}, {"nobody", nullptr}};
  for (const Case& c : cases) {
    owner->Place(0, 0, 0);
    lead->Place(0, 0, 0);
    // The owner is handed to the thread because "this" resolves to it.
    Run(std::string("SetChrPos(\"") + c.name + "\", 4, 0, 0)", owner);
    Frames(1);
    EXPECT_EQ(owner->GetPos()->x, c.moved == owner ? 4.0f : 0.0f) << c.name;
    EXPECT_EQ(lead->GetPos()->x, c.moved == lead ? 4.0f : 0.0f) << c.name;
  }
}

TEST_F(MovementCommandTest, MoveRotateCirclesToItsEndAngle) {
  // Absolute and relative angles lead to the same end from this starting point, so both forms
  // share the checks.
  for (const char* relative : {"0", "1"}) {
    auto* hero = new MovingChar("hero", 2);
    hero->Place(0.0f, -5.0f, 0.0f);
    hero->motion.acceleration = 0.5f;
    // Ends 90 degrees round: from (0, -5) to (-5, 0).
    Run(std::string("MoveRotate(\"hero\", 0, 0, 0, 90, 1, ") + relative + ", 1, 1, 0) PlayBGM(1)");
    int32_t frames = 0;
    // The limit of 100 frames makes a circle that never closes fail the check below instead of
    // hanging the run.
    for (; frames < 100 && Running(); ++frames) {
      Frames(1);
      // The character walks 0.3 along its move vector.
      hero->motion.previousPosition = *hero->GetPos();
      hero->GetPos()->AddAssign(hero->motion.moveVector.Scale(0.3f));
      // The scratch word names the moving character while the circle runs and must be 0 once it
      // ends, so that nothing later acts on a character the command has let go.
      EXPECT_EQ(Context().scratch[11], Running() ? reinterpret_cast<uintptr_t>(hero) : 0u);
    }
    EXPECT_FALSE(Running()) << relative;
    // The walk goes in straight steps of about 0.3, so it ends near the point and not on it; hence
    // the wide tolerance.
    EXPECT_NEAR(hero->GetPos()->x, -5.0f, 1.0f) << relative;
    EXPECT_NEAR(hero->GetPos()->y, 0.0f, 1.0f) << relative;
    // A quarter circle of radius 5 is about 7.85 long, some 26 steps of 0.3. More than 10 frames
    // rules out a jump or an early end.
    EXPECT_GT(frames, 10) << "it walks the quarter circle";
    EXPECT_EQ(hero->motions.back(), "ANI_WAIT");
    delete hero;
  }
}

TEST_F(MovementCommandTest, FreeMoveEndsWhenItPassesItsPointOrTurnsAfterWalking) {
  // The same turn of 0.5 is treated in two ways. Before any step the character keeps turning on
  // the spot and the move goes on; after a step of walking it ends the move.
  struct Case {
    const char* what;
    float turnFirst;   // yaw away from the point on the second run
    bool passThird;    // on the third run the character is past the point
    float turnThird;
    bool endsThird;
    Motions motions;
  } cases[] = {
      {"passing the point", 0.0f, true, 0.0f, true, {"ANI_RUN", "ANI_WAIT"}},
      {"turning at the start", 0.5f, false, 0.5f, false, {"#11", "#11"}},
      {"turning the other way", -0.5f, false, -0.5f, false, {"#12", "#12"}},
      {"turning after a step", 0.0f, false, 0.5f, true, {"ANI_RUN", "ANI_WAIT"}},
  };
  for (const Case& c : cases) {
    // A fixed seed makes the random point the same for each row and each run.
    crt::srand(7);
    auto* hero = new MovingChar("hero", 2);
    // The turning motions are given known numbers, so they appear in the log as #11 for one side
    // and #12 for the other.
    hero->cachedAnims[kAnimRotateR] = 11;
    hero->cachedAnims[kAnimRotateL] = 12;
    hero->Place(1.0f, 1.0f, 0.0f);
    Run("FreeMove(\"hero\", 1, 1, 0, 4, 0.8) PlayBGM(1)");
    Frames(1);
    ASSERT_TRUE(Running()) << c.what;
    EXPECT_TRUE(hero->motions.empty()) << "the first run only picks the point";
    // Scratch words 3 and 4 hold the chosen point as an offset from the centre. The character
    // stands on the centre, so the offset is also its direction of travel.
    const Vec4 offset = Vec4::Vec4XYZ(ScratchFloat(&Context(), 3), ScratchFloat(&Context(), 4), 0.0f);
    EXPECT_LE(offset.Length2(), 4.0f) << "within the range of the centre";
    const Vec4 point = offset.Add(Vec4{1.0f, 1.0f, 0.0f, 0.0f});
    // CalcAngle2D plus pi is the yaw that faces along a direction; adding turnFirst to it decides
    // whether the second run walks or turns.
    const float heading = CalcAngle2D(offset.x, offset.y) + kPi;
    hero->motion.yaw = heading + c.turnFirst;
    Frames(1);
    EXPECT_NEAR(hero->motion.drawYaw, heading, 1e-5f) << c.what;
    if (c.passThird) {
      // The character is now at 1.1 of the offset and was at 0.9 a step earlier, so its last step
      // crossed the point.
      hero->Place(point.x + offset.x * 0.1f, point.y + offset.y * 0.1f, 0.0f);
      hero->motion.previousPosition = point.Sub(offset.Scale(0.1f));
    }
    hero->motion.yaw = heading + c.turnThird;
    Frames(1);
    EXPECT_EQ(!Running(), c.endsThird) << c.what;
    EXPECT_EQ(hero->motions, c.motions) << c.what;
    if (c.endsThird) {
      EXPECT_EQ(hero->motion.maxSpeed, 1.0f) << c.what;
      // The word that named the character is cleared at the end, so a later stop finds nobody to
      // give a speed back to.
      EXPECT_EQ(Context().scratch[8], 0u);
    }
    threads.StopAll();
    delete hero;
  }
}

TEST_F(MovementCommandTest, DashesAddAnImpulseAtTheFacing) {
  auto* hero = new MovingChar("hero", 2);
  // Yaw 0 faces -y. Turned by 90 degrees that is -x, so an impulse of 2 takes (1, 1) to (-1, 1).
  // At yaw pi the facing is +y, and angle 0 gives (1, 3).
  struct Case {
    const char* command;
    float yaw;
    Vec4 CharMotion::*into;
    float x, y;
  } cases[] = {
      {"Dash(\"hero\", 2, 90)", 0.0f, &CharMotion::extraVelocity, -1.0f, 1.0f},
      {"Dash(\"hero\", 2, 0)", kPi, &CharMotion::extraVelocity, 1.0f, 3.0f},
      {"ForceDash(\"hero\", 2, 90)", 0.0f, &CharMotion::pushVector, -1.0f, 1.0f},
      {"ForceDash(\"hero\", 2, -90)", kPi, &CharMotion::pushVector, -1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    // Starting from (1, 1) tells an added impulse from one that replaces the vector, and shows
    // that the other vector is left alone.
    hero->motion.extraVelocity = hero->motion.pushVector = Vec4{1.0f, 1.0f, 0.0f, 0.0f};
    hero->motion.yaw = c.yaw;
    Run(c.command);
    Frames(1);
    ExpectVec(hero->motion.*c.into, c.x, c.y, 0.0f, c.command);
    const Vec4& untouched =
        c.into == &CharMotion::extraVelocity ? hero->motion.pushVector : hero->motion.extraVelocity;
    ExpectVec(untouched, 1.0f, 1.0f, 0.0f, c.command);
  }
}

TEST_F(MovementCommandTest, JumpLiftsFromWhereverItIs) {
  auto* hero = new MovingChar("hero", 2);
  hero->Place(0, 0, 1.0f);
  // The character is already in the air and has hits counted, so the jump must work without ground
  // and must reset the count.
  hero->motion.grounded = 0;
  hero->motion.downHitCount = 3;
  Run("Jump(\"hero\", 0.7) PlayBGM(1)");
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1}));
  EXPECT_EQ(hero->motion.verticalSpeed, 0.7f);
  EXPECT_EQ(hero->motion.grounded, 0);
  EXPECT_EQ(hero->motion.downHitCount, 0);
  // The height rises by 0.2 within the command itself, from 1 to 1.2, and not through a later step
  // of the vertical speed.
  EXPECT_NEAR(hero->GetPos()->z, 1.2f, 1e-6f);
}

TEST_F(MovementCommandTest, AMovedCharacterDeletedMidMove) {
  // The two rows cover both ways out of a move whose character is gone: another run of the
  // statement, and a stop from outside.
  for (const bool stepAfter : {true, false}) {
    auto* hero = new MovingChar("hero", 2);
    hero->Place(10.0f, 0.0f, 0.0f);
    CommandLog().clear();
    Run("MoveTo(\"hero\", 0, 0, 0, 1, 1) PlayBGM(1)");
    Frames(2);
    // The word keeps the plain address after the delete, so any use of it has to make sure first
    // that the character still exists.
    ASSERT_EQ(Context().scratch[8], reinterpret_cast<uintptr_t>(hero));
    delete hero;
    if (stepAfter) {
      Frames(1);
      EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1})) << "the lookup fails: the move ends";
    } else {
      // Stopping normally gives the character its old speed back, so this is the path on which a
      // deleted one would be written to.
      threads.StopAll();  // the stale word is never followed
      EXPECT_FALSE(Running());
    }
  }
  CommandLog().clear();
  // Both moves give up on the same frame, so PlayBGM is reached within a single step.
  Run("MoveToChr(\"nobody\", \"hero\", 1, 1) FreeMove(\"nobody\", 0, 0, 0, 1, 1) PlayBGM(1)");
  Frames(1);
  EXPECT_EQ(CommandLog(), (std::vector<int32_t>{1})) << "missing characters finish at once";
}

TEST_F(MovementCommandTest, MoveToChrFollowsItsTargetOrTheOrigin) {
  auto* hero = new MovingChar("hero", 2);
  auto* cat = new MovingChar("cat", 2);
  hero->Place(5.0f, 5.0f, 0.0f);
  cat->Place(5.0f, 9.0f, 0.0f);
  Run("MoveToChr(\"hero\", \"cat\", 1, 1) PlayBGM(1)");
  Frames(1);
  ExpectVec(hero->motion.moveVector, 0.0f, 1.0f, 0.0f, "toward the cat");
  cat->Place(9.0f, 5.0f, 0.0f);
  Frames(1);
  ExpectVec(hero->motion.moveVector, 1.0f, 0.0f, 0.0f, "followed");
  // A missing target does not end the move as a missing mover does. The target falls back to (0,
  // 0, 0), so from (5, 5) the direction is (-1, -1) over the square root of 2.
  delete cat;
  Frames(1);
  ExpectVec(hero->motion.moveVector, -std::sqrt(0.5f), -std::sqrt(0.5f), 0.0f, "to the origin");
  // The origin is about 7.07 away, well outside the radius of 1, so the move goes on.
  EXPECT_TRUE(Running());
}

}  // namespace

namespace {

// The ticks after a frame's first step only character motion: the random
// walk and the head gestures wait for the full step.
TEST_F(MovementCommandTest, TheRestrictedStepRunsMotionButNotTheRandomWalk) {
  struct Case {
    const char* command;
    bool runs;
  } cases[] = {
      {"MoveTo(\"hero\", 10, 0, 0, 1, 2)", true},
      {"MoveRotate(\"hero\", 0, 0, 0, 90, 1, 0, 2, 0, 0)", true},
      {"Turn(\"hero\", 90, 1)", true},
      {"ChangeAnimation(\"hero\", \"ANI_SIT\", 0, 1)", true},
      {"FreeMove(\"hero\", 0, 0, 0, 1, 2)", false},
      {"HeadYes(\"hero\", 1, 4)", false},
  };
  for (const Case& c : cases) {
    auto* hero = new MovingChar("hero", 2);
    // This place is outside the radius of the MoveTo target and 5 from the centre of the circle,
    // so neither move can finish in the single step.
    hero->Place(0.0f, -5.0f, 0.0f);
    Run(c.command);
    // StepAll(1) is the restricted step. It is called directly because Frames would also give the
    // waiting commands their full step.
    threads.StepAll(1);
    // A statement that ran has asked for a motion or waited a step; the
    // function's end waits for the full step either way.
    EXPECT_EQ(!hero->motions.empty() || Context().elapsed > 0.0f, c.runs) << c.command;
    EXPECT_TRUE(Running()) << c.command;
    // Stopped before the delete, since each of these commands is still running and may hold the
    // character.
    threads.StopAll();
    delete hero;
  }
}

}  // namespace
