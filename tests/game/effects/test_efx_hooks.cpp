/*
 * Calls the effect hooks directly and checks what they change in a slot: steering toward a target,
 * forgetting a character, the draw pass chosen by the ground check, and sounds looked up through a
 * script header. Homing builds the definition whose event records set the steering, Shot makes a
 * moving effect from it, and SteerAt performs one call at a chosen age. Positions do not advance
 * between calls, so the direction to a target stays fixed while the velocity turns. Sound tests
 * need files and script pools as well, which EfxSoundHookTest sets up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "platform/file.h"
#include "script/expr/definitions.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/game/effects/effect_scene_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/played_sounds.h"

namespace {

constexpr int32_t kShot = 600;
// 20 degrees in radians, the largest turn of one steering call at full rate.
constexpr float kTurn = 0.34907f;

// Homing records: kind 8 with sub 3 (rate %, start age), 4 (interval,
// end age) or 10 (extra rate %, count).
EfxBaseSpec Homing(std::initializer_list<std::array<int32_t, 3>> records, uint8_t drawList = 0) {
  // An empty list leaves the steering at its defaults. The records have to fit into spec.events.
  EfxBaseSpec spec;
  spec.length = 1000;
  spec.drawList = drawList;
  int i = 0;
  for (const auto& r : records) spec.events[i++] = {8, r[0], r[1], r[2]};
  return spec;
}

class EfxHookTest : public EffectSceneTest {
protected:
  EfxSlot& Shot(uint8_t side, Vec4 at = {}, Vec4 velocity = {1, 0, 0, 0}) {
    EffectHitInfo info{};
    info.side = side;
    EfxSlot& s = Create(kShot, info, at);
    s.object->velocity = velocity;
    return s;
  }
  // One steering call at the age; whether the velocity changed.
  bool SteerAt(EfxSlot& s, float age, bool flat) {
    // The exact comparison below works because a skipped call leaves the velocity untouched.
    s.object->time = age;
    const Vec4 before = s.object->velocity;
    if (flat)
      EfxHookHomingFlat(&s, 0, 0, 0);
    else
      EfxHookHoming(&s, 0, 0, 0);
    const Vec4& after = s.object->velocity;
    return after.x != before.x || after.y != before.y || after.z != before.z;
  }
  static bool Finite(const EfxObject& o) {
    const float v[] = {o.velocity.x, o.velocity.y, o.velocity.z, o.acceleration.x, o.acceleration.y,
                       o.acceleration.z, o.rotation.x, o.rotation.y, o.rotation.z};
    for (float f : v)
      if (!std::isfinite(f)) return false;
    return true;
  }
};

// The target lies 90 degrees to the side, so the step limit decides the turn: a rate of 50 %
// allows half of 0.34907, about 10 degrees. Age 4 is below the start age of 5, and the target is
// not even chosen then.
TEST_F(EfxHookTest, AnEnemyShotLocksOnToTheLeaderAtItsStartAgeAndTurnsByABoundedStep) {
  Define({Homing({{{3, 50, 5}}})}, {kShot});
  CCharMgr* leader = Make(1, {0, 10, -1, 1});
  game.ControlledCharacter = leader;
  EfxSlot& s = Shot(1);
  EXPECT_FALSE(SteerAt(s, 4.0f, false));
  EXPECT_EQ(s.object->hitInfo.homingTarget, nullptr) << "too young";
  ASSERT_TRUE(SteerAt(s, 5.0f, false));
  EXPECT_EQ(s.object->hitInfo.homingTarget, leader);
  const Vec4& v = s.object->velocity;
  EXPECT_NEAR(AngleBetween({1, 0, 0, 0}, v), 0.5f * kTurn, 1e-4f);
  EXPECT_NEAR(v.Length3(), 1.0f, 1e-5f) << "the speed is kept";
  EXPECT_GT(v.y, 0.0f);
  EXPECT_NEAR(v.z, 0.0f, 1e-6f) << "the target's z + 1 lies level with the shot";
  EXPECT_NEAR(s.object->rotation.z, CalcAngle2D(v.x, v.y) - 3.14159265f, 1e-5f);

  // A party shot (side 4) finds no monster in front: no target yet.
  EfxSlot& own = Shot(4, {0, 0, 0, 1});
  own.object->prevPosition = {-1, 0, 0, 1};
  // Age 6 is past the start age, so the missing target is the reason for not steering, not the
  // shot's youth.
  EXPECT_FALSE(SteerAt(own, 6.0f, false));
  EXPECT_EQ(own.object->hitInfo.homingTarget, nullptr);
}

TEST_F(EfxHookTest, WithTheDefaultIntervalTheSpaceSteererSkipsEveryOtherTickTheFlatOneNone) {
  Define({Homing({})}, {kShot});
  // The target is 90 degrees off. Four turns of 20 degrees still leave 10 to go, so a call that is
  // allowed to steer has something to change up to the last age. Its z of -1 plus 1 keeps the turn
  // level.
  game.ControlledCharacter = Make(1, {0, 50, -1, 1});
  for (bool flat : {false, true}) {
    EfxSlot& s = Shot(1);
    std::vector<bool> steered;
    for (float age = 10.0f; age < 14.0f; age += 1.0f) steered.push_back(SteerAt(s, age, flat));
    const std::vector<bool> expected =
        flat ? std::vector<bool>{true, true, true, true} : std::vector<bool>{true, false, true, false};
    EXPECT_EQ(steered, expected) << (flat ? "flat" : "space");
    EXPECT_EQ(s.object->velocity.z, 0.0f);
  }
}

// Opposite directions have no cross product to turn about, so a fixed axis, z, has to step in.
// Eight turns cover 2.793 of the 3.142 radians and the ninth closes the rest to within the loop's
// 0.001. The limit of 20 steps ends the loop if the turning stalls.
TEST_F(EfxHookTest, ATargetStraightBehindIsReachedByFixedTurns) {
  Define({Homing({{{4, 0, 9999}}})}, {kShot});  // interval 0: every call
  game.ControlledCharacter = Make(1, {-10, 0, -1, 1});
  EfxSlot& s = Shot(1);
  ASSERT_TRUE(SteerAt(s, 10.0f, false));
  EXPECT_NEAR(AngleBetween({1, 0, 0, 0}, s.object->velocity), kTurn, 1e-4f);
  EXPECT_NEAR(s.object->velocity.z, 0.0f, 1e-6f) << "turned about z";
  int steps = 1;
  while (AngleBetween({-1, 0, 0, 0}, s.object->velocity) > 1e-3f && steps < 20) {
    const Vec4 before = s.object->velocity;
    SteerAt(s, 10.0f + static_cast<float>(steps), false);
    EXPECT_LE(AngleBetween(before, s.object->velocity), kTurn + 1e-4f) << steps;
    ++steps;
  }
  EXPECT_EQ(steps, 9) << "nine turns of 0.34907 make the half turn";
  EXPECT_TRUE(Finite(*s.object));
}

TEST_F(EfxHookTest, ZeroVectorsSkipTheSteeringInsteadOfGivingNaN) {
  // With interval 0 the tick spacing cannot be what refuses a call, so a false result comes from
  // the zero vector.
  Define({Homing({{{4, 0, 9999}}})}, {kShot});
  CCharMgr* leader = Make(1, {2, 3, -1, 1});
  game.ControlledCharacter = leader;
  // The target on the shot itself (its z + 1 is the shot's z).
  EfxSlot& on = Shot(1, {2, 3, 0, 1});
  EXPECT_FALSE(SteerAt(on, 10.0f, false));
  // A shot at rest.
  EfxSlot& rest = Shot(1, {}, {0, 0, 0, 0});
  EXPECT_FALSE(SteerAt(rest, 10.0f, false));
  // Flat: a shot that only climbs has no heading on the ground.
  EfxSlot& up = Shot(1, {}, {0, 0, 1, 0});
  EXPECT_FALSE(SteerAt(up, 10.0f, true));
  for (EfxSlot* s : {&on, &rest, &up}) EXPECT_TRUE(Finite(*s->object));
}

// Both attachments go with the attacker, although the node is not the forgotten object itself.
// Forgetting the target first shows that they survive when only the target is dropped.
TEST_F(EfxHookTest, ForgettingAnObjectClearsItAsAttackerWithTheAttachmentsAndAsTarget) {
  Define({Homing({})}, {kShot});
  CCharMgr* a = Make(4, {});
  CCharMgr* b = Make(1, {});
  Mat44 node;
  node.SetIdentity();
  EffectHitInfo info{};
  info.attacker = a;
  info.homingTarget = b;
  EfxSlot& s = Create(kShot, info);
  s.object->attachA = &node;
  s.object->attachB = &node;
  EfxHookForget(&s, b);
  EXPECT_EQ(s.object->hitInfo.homingTarget, nullptr);
  EXPECT_EQ(s.object->hitInfo.attacker, a);
  EXPECT_EQ(s.object->attachA, &node);
  EfxHookForget(&s, a);
  EXPECT_EQ(s.object->hitInfo.attacker, nullptr);
  EXPECT_EQ(s.object->attachA, nullptr);
  EXPECT_EQ(s.object->attachB, nullptr);
}

TEST_F(EfxHookTest, TheGroundCheckSkipsOtherDrawListsAndRunsPeriodicallyOnEveryFourthTick) {
  Define({Homing({}), Homing({}, 2)}, {kShot, kShot + 1});
  CollisionMap map(main.mapRecord);
  map.Add("@WL_floor", FloorFaces(-10, -10, 10, 10, 1.0f), 0);
  EfxSlot& listed = Create(kShot + 1, EffectHitInfo{}, {0, 0, 0, 1});
  EfxHookGroundCheck(&listed, 0, 0, 0);
  EXPECT_EQ(listed.object->drawPass, 0) << "draw list 2: never checked";

  EfxSlot& below = Create(kShot, EffectHitInfo{}, {0, 0, 0.5f, 1});
  EfxSlot& above = Create(kShot, EffectHitInfo{}, {0, 0, 2.0f, 1});
  EfxHookGroundCheck(&below, 0, 0, 0);
  EfxHookGroundCheck(&above, 0, 0, 0);
  EXPECT_EQ(below.object->drawPass, 0);
  EXPECT_EQ(above.object->drawPass, 1);

  // Periodic checks: only when the tick counter's low two bits are 0.
  const struct {
    // The clock is truncated, not rounded: 11.5 counts as 11, whose low bits are 3, so no check
    // runs, while 12.2 counts as 12 and is checked.
    float clock;
    uint8_t pass;
  } rows[] = {{5.0f, 1}, {6.9f, 1}, {8.0f, 0}, {11.5f, 1}, {12.2f, 0}};
  for (const auto& row : rows) {
    game.time.GameTicks = row.clock;
    // Set again in each row, so that 1 means the check was skipped and 0 means it ran and found
    // the effect below the floor.
    above.object->drawPass = 1;
    above.object->position.z = 0.5f;  // now below
    EfxHookGroundCheck(&above, 1, 0, 0);
    EXPECT_EQ(above.object->drawPass, row.pass) << row.clock;
  }
}

// Adds what a script lookup needs: the file system, a base folder, the two definition pools and
// the script base, which is initialised once the pools exist. TearDown clears the script base
// before the pools and unmounts the files before the file system ends. The path ring is shared
// beyond the fixture, so its previous base folder is put back.
class EfxSoundHookTest : public EfxHookTest {
protected:
  void SetUp() override {
    EfxHookTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(kFolder));
    ASSERT_TRUE(DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow));
    ASSERT_TRUE(DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack));
    ASSERT_EQ(game.scriptText.InitScriptBase(), 1);
    // Definition files are found from the program's folder.
    std::snprintf(GetGlobalObject()->base_folder, sizeof GetGlobalObject()->base_folder, "%s/", kFolder);
  }
  void TearDown() override {
    game.scriptText.ClearScriptBase();
    DefListPool.Clear();
    DefTablePool.Clear();
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    EfxHookTest::TearDown();
  }
  void Mount(const std::string& relative, const std::string& text) {
    const std::string path = std::string(kFolder) + "/" + relative;
    files_.emplace_back(text.begin(), text.end());
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
  }

  static constexpr const char* kFolder = "/kestrova-efx-hooks";

private:
  std::string previousBase_;
  // Owns the bytes of the mounted files until they are unmounted. A list keeps its earlier
  // elements in place when another file is added.
  std::list<std::vector<uint8_t>> files_;
  std::vector<std::string> mounted_;
};

// The number is padded to three digits to form the symbol: 7 becomes SE_007, which the header maps
// to sound 12, and 100 becomes SE_100, mapped to 14. The result 1 means a live effect was handled,
// not that a sound played. INT_MIN needs 11 characters, far more than three digits.
TEST_F(EfxSoundHookTest, SoundEventsPlayTheHeaderScriptsSymbolForTheNumber) {
  Define({Homing({})}, {kShot});
  Mount("inc/se.h", "#define SE_007 12\r\n#define SE_100 14\r\n");
  Mount("script/inccc2.scp", "#include \"inc/se.h\"\r\n");
  int32_t normal = -1;
  game.scriptText.OpenPuncSet("NORMAL", &normal);
  game.headerScript = game.scriptText.LoadScriptBase(GetPathRing().MakeDataPath("script/inccc2.scp"), normal);
  ASSERT_GE(game.headerScript, 0);
  PlayedSounds sounds(game.soundTable);
  EfxSlot& s = Create(kShot, EffectHitInfo{}, {1, 2, 3, 1});

  EXPECT_EQ(EfxHookSound(&s, 0, 1, 7), 1);
  sounds.Tick();
  EXPECT_EQ(EfxHookSound(&s, 0, 2, 100), 1);
  sounds.Tick();
  EXPECT_EQ(EfxHookSound(&s, 0, 3, 7), 1) << "another kind plays nothing";
  EXPECT_EQ(EfxHookSound(&s, 0, 3, INT_MIN), 1) << "any number is formatted within bounds";
  EXPECT_EQ(sounds.Ids(), (std::vector<int32_t>{12, 14}));

  EfxSlot free{};
  EXPECT_EQ(EfxHookSound(&free, 0, 1, 7), 0) << "no live effect";
  game.scriptText.ReleaseScriptBase(game.headerScript, 1);
}

TEST_F(EfxHookTest, EveryHookReturnsZeroWithoutAGameScene) {
  Define({Homing({})}, {kShot});
  game.ControlledCharacter = Make(1, {0, 10, 0, 1});
  EfxSlot& s = Shot(1);
  // Age, target and draw pass are set up so that a hook that went ahead would leave a trace: the
  // leader is 90 degrees off the shot's course, and 255 is neither of the ground check's results.
  s.object->time = 20.0f;
  s.object->drawPass = 255;
  game.gameMain = nullptr;
  Vec4 hit{};
  EXPECT_EQ(EfxHookHitChars(0, 0, 0, 1, &s, &hit), 0);
  EXPECT_EQ(EfxHookHitMap(0, 0, 0, 1, &s, &hit), 0);
  EXPECT_EQ(EfxHookSound(&s, 0, 1, 7), 0);
  EXPECT_EQ(EfxHookEvent(&s, 1, 10, 100), 0);
  EXPECT_EQ(EfxHookHoming(&s, 0, 0, 0), 0);
  EXPECT_EQ(EfxHookHomingFlat(&s, 0, 0, 0), 0);
  EXPECT_EQ(EfxHookGroundCheck(&s, 0, 0, 0), 0);
  EXPECT_EQ(s.object->drawPass, 255);
  EXPECT_EQ(s.object->hitInfo.homingTarget, nullptr);
  EXPECT_EQ(s.object->velocity.x, 1.0f);
  // Put back so that the teardown finds the scene again.
  game.gameMain = &main;
}

}  // namespace
