// The leader's tick of input: locomotion, the dash, the charge, dodges and
// their chain, guard, talk, the world map, the struggle and a leader that
// cannot act.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/move_common.h"
#include "actor/player.h"
#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "effect/notice_popup.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/input/input.h"
#include "platform/crt.h"
#include "platform/os.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "game/maps/spawn_object.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/action_char.h"
#include "tests/support/defined_effects.h"
#include "tests/support/effect_pools.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/played_sounds.h"

namespace {

// A party character that notes its attack starts and the animations it is
// asked for.
class ControlChar : public CPlayer {
public:
  // Counts the call and does not pass it on, so a normal attack changes no animation or attack
  // state in these tests.
  void StartAttack() override { ++attacks; }
  // Notes the name before passing the call on, so a request is recorded even if the base class
  // does not carry it out, and Playing() still shows a change that was made.
  int RequestAnimationByName(const char* name, int32_t layer, int32_t force) override {
    asked.emplace_back(name);
    return CPlayer::RequestAnimationByName(name, layer, force);
  }
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t replace) override {
    asked.emplace_back(name);
    return CPlayer::ChangeAnimationByName(name, layer, replace);
  }
  bool Asked(const char* name) const {
    for (const std::string& a : asked)
      if (a == name) return true;
    return false;
  }
  int32_t attacks = 0;
  // Grows until a test clears it. The tests' own ChangeAnimationByName calls land here too, so a
  // test that looks for a name clears the list after its setup and before the tick it checks.
  std::vector<std::string> asked;
};

// Fixture with one controllable leader, alone in the party, and one monster that tests use as a
// target or a boss. Input reaches the leader in two ways: Hold with Tick for buttons kept down
// over several ticks, or InjectActionPress followed directly by leader.Control for a single press.
class ControlTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    pools_ = std::make_unique<EffectPools>();
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    // Tests that compare Playing() need the animation defined here. ANI_SLIDE is not in this list,
    // which is why the slide test checks the request and not what plays.
    for (const char* name : {"ANI_WAIT", "ANI_RUN", "ANI_WALK", "ANI_JUMP", "ANI_STEP_F", "ANI_STEP_B", "ANI_GUARD",
                             "ANI_DASH_S", "ANI_DASH_L", "ANI_DASH_E", "ANI_TAMEATK1", "ANI_SWIMTAMEATK",
                             "ANI_SWIM_S", "ANI_SWIM_L", "ANI_BOM1", "ANI_DEAD2", "ANI_GIMMICK"})
      Anim(name, {});
    Bind(leader);
    leader.kind = 1;
    leader.typeCode = 1;
    leader.CacheAnimIndices(kind->set);
    leader.status.hp = leader.status.maxHp = 100.0f;
    leader.motion.grounded = 1;
    leader.ChangeAnimationByName("ANI_WAIT", -1, 1);
    // Drops the ANI_WAIT that the line above has just recorded through the override.
    leader.asked.clear();
    // Party slot 0 points at entry 0, which holds the leader. The remaining slots get -1, so there
    // is nobody else in the party.
    game.partyChars.entries[0].character = &leader;
    main.ActiveParty[0] = 0;
    for (int32_t s = 1; s < kActivePartySlots; ++s) main.ActiveParty[s] = -1;
    game.ControlledCharacter = &leader;
    monster.kind = 4;
    monster.status.hp = 100.0f;
  }
  void TearDown() override {
    ReleaseAll();
    // The entries hold a pointer to the fixture's leader, so they are emptied before that object
    // goes away.
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
    sounds.reset();
    pools_.reset();
    ActionCharTest::TearDown();
  }

  // Actions held through the pad buttons bound to them: a new press on the
  // first tick, held on the ticks after.
  void Hold(const char* action, bool down) {
    // Removing the old entry first keeps one entry per action. Holding an action that is already
    // held therefore counts as a new press on the next tick.
    std::erase_if(held_, [&](const std::pair<std::string, bool>& h) { return h.first == action; });
    if (down) held_.emplace_back(action, true);
  }
  void ReleaseAll() {
    held_.clear();
    // The poll without held actions takes the buttons' old state away before the next control
    // runs.
    PollInput();
  }
  void ApplyHeld() {
    for (auto& [action, first] : held_) {
      uint32_t button = 0;
      // A missing binding fails the test but leaves just this helper; the caller goes on with its
      // tick.
      ASSERT_TRUE(GetPadBinding(action.c_str(), 0, &button, 0)) << action;
      ButtonState& b = GetInputDevice(0)->buttons[button];
      b.held = 1;
      // Trigger and repeat are set on the first tick alone, and the entry's flag is then cleared,
      // so later ticks see the button held but not newly pressed.
      b.trigger = b.repeat = first ? 1 : 0;
      first = false;
    }
  }
  // The input poll with the held actions.
  void Poll() {
    PollInput();
    ApplyHeld();
  }
  // One tick: the input poll, then the leader's control.
  void Tick(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) {
      Poll();
      leader.Control(0);
    }
  }
  std::string Playing() { return leader.GetAnimationName(-1); }

  ControlChar leader;
  CCharMgr monster;
  std::unique_ptr<PlayedSounds> sounds;

private:
  std::unique_ptr<EffectPools> pools_;
  std::vector<std::pair<std::string, bool>> held_;
};

TEST_F(ControlTest, TheStickPicksWaitOrRunAndFlag519SlowsTheMoveButStillRuns) {
  struct Row {
    const char* what;
    bool right;
    uint32_t flag519;
    const char* anim;
    float moveX;
  } const rows[] = {
      {"centred: wait", false, 0, "ANI_WAIT", 0.0f},
      {"full tilt: run", true, 0, "ANI_RUN", 1.0f},
      {"flag 519: three quarters, still running", true, 1, "ANI_RUN", 0.75f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    game.flags.words[519] = r.flag519;
    ReleaseAll();
    if (r.right) Hold("Right", true);
    Tick();
    EXPECT_EQ(Playing(), r.anim);
    EXPECT_EQ(leader.motion.runFlag, r.right ? 1 : 0);
    // The two absolute values add up to the length when the move lies along one axis, so the check
    // does not depend on which axis or sign the camera turns the stick into.
    EXPECT_NEAR(std::fabs(leader.motion.moveVector.x) + std::fabs(leader.motion.moveVector.y), r.moveX, 1e-4f);
  }
}

// While a slide down a steep floor runs (the slide-started byte that the
// move on a slope sets) the grounded leader asks for "ANI_SLIDE".
TEST_F(ControlTest, ASlideDownASteepFloorPlaysTheSlideAnimation) {
  // The first tick, without the slide byte, shows that the request comes from the byte and not
  // from standing on the ground.
  Tick();
  EXPECT_FALSE(leader.Asked("ANI_SLIDE"));
  leader.slideStarted = 1;
  Tick();
  EXPECT_TRUE(leader.Asked("ANI_SLIDE"));
}

TEST_F(ControlTest, HoldingAvoidDashesOnlyWithTheDashToolAndEndsItFrom120Power) {
  Hold("Right", true);
  Hold("Avoid", true);
  // Two ticks cover both the new press of "Avoid" and the plain hold after it; neither starts a
  // dash without the tool.
  Tick(2);
  EXPECT_EQ(leader.motion.stateBits & move::kStateDashing, 0u);
  EXPECT_FALSE(leader.Asked("ANI_DASH_S"));

  main.ActiveFieldItem = kFieldItemDash;
  // Sets the run by hand, so that the dash starts from a run whatever the two ticks before left
  // playing. "Avoid" is in its third tick by now, so it is held and not newly pressed.
  leader.ChangeAnimationByName("ANI_RUN", -1, 1);
  Tick();
  EXPECT_NE(leader.motion.stateBits & move::kStateDashing, 0u);
  EXPECT_EQ(Playing(), "ANI_DASH_S");
  EXPECT_GT(main.dashPower, 45.0f);

  // Released by letting go of "Avoid", or of the stick with it held.
  struct Row {
    float power;
    bool avoidHeld;
    bool ends;
  } const rows[] = {{119.9f, false, false}, {120.0f, false, true}, {119.9f, true, false}, {120.0f, true, true}};
  // Each row rebuilds a dash by its animation and power, then lets go of one input and keeps the
  // other. With 119.9 power the dash stops without ANI_DASH_E, with 120.0 it asks for it, and in
  // both cases the power falls to 0.
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.power << (r.avoidHeld ? " stick" : " avoid"));
    leader.ChangeAnimationByName("ANI_DASH_S", -1, 1);
    // Without this the ANI_DASH_E asked for in the second row would still be found in the third,
    // which expects none.
    leader.asked.clear();
    main.dashPower = r.power;
    Hold("Avoid", r.avoidHeld);
    Hold("Right", !r.avoidHeld);
    Tick();
    EXPECT_EQ(leader.Asked("ANI_DASH_E"), r.ends);
    EXPECT_EQ(main.dashPower, 0.0f);
    EXPECT_EQ(leader.motion.stateBits & move::kStateDashing, 0u);
  }
}

// The follow camera (mode 2) widens its zoom by 0.08 a tick once the dash
// the leader holds has more than 75 power; until then a run adds 0.04.
TEST_F(ControlTest, TheFollowCameraZoomsOutOnceTheDashPassesSeventyFivePower) {
  main.ActiveFieldItem = kFieldItemDash;
  main.camera.forcedType = 2;
  leader.ChangeAnimationByName("ANI_RUN", -1, 1);
  Hold("Right", true);
  Hold("Avoid", true);
  bool atSeventyFive = false, past = false;
  for (int i = 0; i < 20; ++i) {
    // Starting each tick from 0 makes the zoom read afterwards equal to what this one tick added.
    main.camera.zoom = 0.0f;
    Tick();
    const float power = main.dashPower;
    // Steps of 2 meet 75 exactly only on odd values: 73, 75, 77. Having seen 75 itself proves that
    // the limit is strict, since that tick must still add 0.04.
    atSeventyFive = atSeventyFive || power == 75.0f;
    past = past || power > 75.0f;
    EXPECT_FLOAT_EQ(main.camera.zoom, power > 75.0f ? 0.08f : 0.04f) << "tick " << i + 1 << ", power " << power;
  }
  ASSERT_EQ(leader.motion.target, nullptr);
  EXPECT_TRUE(atSeventyFive && past) << "the power rose 2 a tick through 75";
  main.camera.forcedType = -1;
}

// At full power the dash starts its glow on ticks of pulse A whose count is
// a multiple of 8 and its trail on multiples of 4.
TEST_F(ControlTest, AFullDashShinesOnThePulseEvery8And4Ticks) {
  DefinedEffects effects(game.efx, {100060, 100065});
  main.ActiveFieldItem = kFieldItemDash;
  Hold("Right", true);
  Hold("Avoid", true);
  struct Row {
    uint32_t pulse;
    uint32_t count;
    float power;
    int32_t glows, trails;
  } const rows[] = {
      {1, 8, 150.0f, 1, 1}, {1, 4, 150.0f, 0, 1}, {1, 6, 150.0f, 0, 0},
      {0, 8, 150.0f, 0, 0}, {1, 8, 100.0f, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "pulse " << r.pulse << ", count " << r.count << ", power " << r.power);
    // Clears the effects of the row before, so the counts below belong to this row.
    EfxResetAll(&game.efx);
    leader.ChangeAnimationByName("ANI_DASH_S", -1, 1);
    main.dashPower = r.power;
    // The tick is split here so that the pulse values are written after the poll and right before
    // Control reads them. A count of 8 is a multiple of both 8 and 4 and gives glow and trail, 4
    // gives the trail alone, and 6 gives neither.
    Poll();
    game.time.WholeTickFlag = r.pulse;
    game.time.WholeTickCount = r.count;
    leader.Control(0);
    const std::vector<int32_t> live = effects.Live();
    EXPECT_EQ(std::count(live.begin(), live.end(), 100060), r.glows);
    EXPECT_EQ(std::count(live.begin(), live.end(), 100065), r.trails);
    if (r.glows > 0) {
      EXPECT_EQ(effects.OwnerOf(100060), &leader);
    }
  }
  EfxResetAll(&game.efx);
}

// The upgraded spawner draws from the game's own generator: one seed gives
// the same pieces on the same ticks whatever the host's generator holds.
TEST_F(ControlTest, TheSpawnerToolDrawsFromTheGamesGenerator) {
  CGLOBAL& global = *GetGlobalObject();
  VFMemory& scratch = global.scratch[kAtodeImmediateSlot];
  // The pieces come through the immediate slot, which needs its scratch memory in place before the
  // first tick; the end of the test frees it again.
  scratch.Init(kAtodeImmediateScratchBytes, nullptr);
  main.ActiveFieldItem = 744;
  main.heldItemFlag = 1;
  // Runs 30 ticks from a fixed game seed of 21 while the host's seed differs between calls, and
  // returns the item id of each tick. If a draw came from the host's generator, the two lists
  // could differ.
  const auto run = [&](unsigned hostSeed) {
    std::srand(hostSeed);
    crt::srand(21);
    std::vector<int32_t> pieces;  // each tick's piece, 0 none
    for (int32_t t = 0; t < 30; ++t) {
      // Flag and count are written again before each tick, so all 30 ticks offer the spawner the
      // same clock and the generator is what varies the result.
      game.time.flag_b = 1;
      game.time.count_b = 32;
      Tick();
      int32_t item = 0;
      // Walks the queued entries up to the first kind of 0 and marks each as consumed by zeroing
      // its kind. The item id is read before the scratch memory is reset below, because the
      // entry's value is a pointer to its data.
      for (int32_t i = 0; global.atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
        item = reinterpret_cast<const DropBlock*>(global.atode_values[kAtodeImmediateSlot][i])->itemId;
        global.atode_kinds[kAtodeImmediateSlot][i] = 0;
      }
      scratch.Reset();
      // Keeps the count of live pieces from building up over the ticks and influencing later ones.
      main.LiveDebrisCount = 0;
      pieces.push_back(item);
    }
    return pieces;
  };
  const std::vector<int32_t> first = run(1);
  // Fewer than 30 zeros means that at least one piece came. Otherwise the comparison below would
  // hold for two lists of nothing.
  EXPECT_LT(std::count(first.begin(), first.end(), 0), 30) << "pieces came";
  EXPECT_EQ(run(2), first);
  main.ActiveFieldItem = -1;
  main.heldItemFlag = 0;
  // The buffer and the lock are released first, since the assignment of an empty VFMemory
  // overwrites the pointer and the lock.
  MemFree(scratch.buffer);
  scratch.lock.Delete();
  scratch = VFMemory{};
}

// Swimming with the under-water tool shows its two hint lines, each once
// however many ticks it swims.
TEST_F(ControlTest, SwimmingWithTheUnderWaterToolShowsItsTwoHintLines) {
  struct Row {
    const char* what;
    int16_t tool;
    bool swimming;
    std::vector<uint32_t> kinds;
  } const rows[] = {
      {"swimming with the tool", 738, true, {4, 3}},
      {"on land with it", 738, false, {}},
      {"swimming without it", 740, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Empties the queue, so hints from an earlier row are not counted again.
    PopupQueueFreeAll();
    main.ActiveFieldItem = r.tool;
    leader.motion.stateBits = r.swimming ? move::kStateSwimming : 0;
    // Three ticks still have to leave exactly two lines in the first row; a hint repeated on each
    // tick would give more.
    Tick(3);
    std::vector<uint32_t> kinds;
    for (int32_t i = 0; i < GetNoticeCount(); ++i) kinds.push_back(GetNotice(i)->kind);
    EXPECT_EQ(kinds, r.kinds);
  }
  PopupQueueFreeAll();
  leader.motion.stateBits = 0;
}

TEST_F(ControlTest, AChargeAttackNeedsMoreThan24TicksAndIsClearedByFlag409OrABomb) {
  struct Row {
    const char* what;
    int32_t ticks;
    bool swimming;
    uint32_t flag409;
    bool bomb;
    const char* attack;  // null: a normal attack
  } const rows[] = {
      {"24 ticks: not ready", 24, false, 0, false, nullptr},
      {"25 ticks: charged", 25, false, 0, false, "ANI_TAMEATK1"},
      {"in water", 25, true, 0, false, "ANI_SWIMTAMEATK"},
      {"flag 409 clears it", 25, false, 1, false, nullptr},
      {"a bomb clears it", 25, false, 0, true, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.chargeCounter = 0.0f;
    main.chargeReady = 0;
    leader.motion.stateBits = r.swimming ? move::kStateSwimming : 0;
    leader.ChangeAnimationByName(r.bomb ? "ANI_BOM1" : "ANI_WAIT", -1, 1);
    leader.attackFlagAny = r.bomb ? 1 : 0;  // the bomb keeps its layer
    game.flags.words[409] = r.flag409;
    // No button is held during these ticks: the charge builds by itself, and the later attack
    // press spends it. After 24 ticks the press is still a normal attack, after 25 it is the
    // charged one.
    Tick(r.ticks);
    game.flags.words[409] = 0;
    // Sets the swimming state again, so that the press is judged in the row's state whatever the
    // ticks did to it.
    leader.motion.stateBits = r.swimming ? move::kStateSwimming : 0;
    leader.asked.clear();
    leader.attacks = 0;
    leader.attackFlagAny = 0;
    // Control is called directly because Tick would poll the input again between the injected
    // press and the control.
    InjectActionPress("Attack", 0);
    leader.Control(0);
    EXPECT_EQ(leader.Asked("ANI_TAMEATK1"), r.attack != nullptr && std::strcmp(r.attack, "ANI_TAMEATK1") == 0);
    EXPECT_EQ(leader.Asked("ANI_SWIMTAMEATK"), r.attack != nullptr && std::strcmp(r.attack, "ANI_SWIMTAMEATK") == 0);
    EXPECT_EQ(main.chargeReady, 0);
    // A charged attack asks for its animation and does not go through StartAttack, so the counter
    // stays 0 for it.
    EXPECT_EQ(leader.attacks, r.attack == nullptr ? 1 : 0);
  }
}

TEST_F(ControlTest, GuardRightAfterARecordedDodgeGivesNoWindowAndLaterSeven) {
  struct Row {
    const char* what;
    float cooldown;  // 4 after a dodge that recorded a flash move
    int32_t wait;
    float window;
  } const rows[] = {
      {"on the dodge's third tick after", 4.0f, 2, 0.0f},
      {"on its fourth", 4.0f, 3, 7.0f},
      {"half a tick left", 4.5f, 3, 0.0f},
      {"no dodge", 0.0f, 0, 7.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    leader.dodgeCooldown = r.cooldown;
    // The cooldown loses 1 a tick, the pressing tick included. From 4, two ticks of waiting and
    // the press leave 1 and no window; three and the press leave 0 and a window of 7. From 4.5,
    // three and the press leave 0.5, which still blocks it.
    Tick(r.wait);
    leader.hitIntervals[3] = {77, 20};
    InjectActionPress("Guard", 0);
    leader.Control(0);
    // The guard window counts down from the press on the next tick.
    EXPECT_EQ(leader.guardWindow, r.window);
    // A guard without a window leaves the 20 frames alone. The group number stays in both cases,
    // because forgetting a hit clears its frames and not its group.
    EXPECT_EQ(leader.hitIntervals[3].frames, r.window > 0.0f ? 0 : 20) << "a clean guard forgets the recent hits";
    EXPECT_EQ(leader.hitIntervals[3].group, 77u);
    EXPECT_EQ(leader.dodgeCooldown, -30.0f);
    EXPECT_EQ(Playing(), "ANI_GUARD");
    leader.ChangeAnimationByName("ANI_WAIT", -1, 1);
    leader.dodgeCooldown = 0.0f;
  }
}

// The flash guard's slow motion runs out while the character's property 3
// is 0; its end forgets the recent hits. The engagement a hit gave is
// dropped on the leader every tick.
TEST_F(ControlTest, TheEndOfTheGuardSlowMotionForgetsTheRecentHits) {
  struct Row {
    const char* what;
    float slow;
    int32_t property3;
    float slowAfter;
    bool forgets;
  } const rows[] = {
      {"one tick left: runs out", 1.0f, 0, 0.0f, true},
      {"two left: still running", 2.0f, 0, 1.0f, false},
      {"held by property 3", 1.0f, 1, 1.0f, false},
      {"not running", 0.0f, 0, 0.0f, false},
  };
  // The hits are forgotten when the timer goes from 1 to 0, not whenever it is 0: the last row
  // starts at 0 and keeps its 30 and 255 frames.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    leader.guardSlowTimer = r.slow;
    leader.motion.propWord3 = r.property3;
    leader.hitIntervals[0] = {5, 30};
    // A second entry far from the first shows that the clearing goes through the list and does not
    // stop at entry 0.
    leader.hitIntervals[31] = {6, 255};
    leader.engagementTimer = 90.0f;
    leader.Control(0);
    EXPECT_EQ(leader.guardSlowTimer, r.slowAfter);
    EXPECT_EQ(leader.hitIntervals[0].frames, r.forgets ? 0 : 30);
    EXPECT_EQ(leader.hitIntervals[31].frames, r.forgets ? 0 : 255);
    EXPECT_EQ(leader.engagementTimer, 0.0f);
  }
}

TEST_F(ControlTest, TheDodgeChainsWithWindowsTenAndSevenAndStepsBackBeyond135Degrees) {
  Vec4 right = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  right.RotateZ(main.camera.GetYaw());
  // Turns the leader to where the stick will point: right, rotated by the camera's yaw, with the
  // angle brought into the range from -pi to pi. The first dodge is then straight ahead and must
  // be ANI_STEP_F.
  leader.motion.yaw = leader.motion.targetYaw = std::remainder(CalcAngle2D(right.x, right.y) + kPi, 2.0f * kPi);
  Hold("Right", true);
  Poll();
  InjectActionPress("Avoid", 0);
  leader.Control(0);
  EXPECT_EQ(leader.dodgeCount, 1);
  EXPECT_EQ(leader.dodgeWindow, 10.0f);
  const float firstYaw = leader.motion.yaw;
  EXPECT_EQ(Playing(), "ANI_STEP_F");

  // The opposite way: more than 135 degrees from the facing.
  Hold("Right", false);
  Hold("Left", true);
  Poll();
  InjectActionPress("Avoid", 0);
  leader.Control(0);
  EXPECT_EQ(leader.dodgeCount, 2);
  EXPECT_EQ(leader.dodgeWindow, 7.0f);
  EXPECT_EQ(Playing(), "ANI_STEP_B");
  // The remainder takes out whole turns, so two yaws that differ by 2 pi count as the same facing.
  EXPECT_NEAR(std::fabs(std::remainder(leader.motion.yaw - firstYaw, 2.0f * kPi)), 0.0f, 1e-4f)
      << "stepping back keeps the facing";
  EXPECT_EQ(leader.motion.moveVector.x, 0.0f);
}

// The first dodge of a chain records the character's body volume where it
// stood: an enemy attack reaching it in the next four ticks is a flash move.
TEST_F(ControlTest, TheFirstDodgeRecordsTheBodyVolumeAsTheFlashMoveVolume) {
  // The kinds differ in shape and in the attribute bit: 0x80 marks a body volume, and kOtherSphere
  // carries 0x100 to show that the shape alone is not enough.
  enum Volume { kNone, kBodySphere, kBodyColumn, kBodyBox, kOtherSphere };
  struct Row {
    const char* what;
    Volume volume;
    bool head;
    int32_t chain;   // dodges already in the chain
    float cooldown;  // before the tick
    bool records;
    float size, height;
  } const rows[] = {
      {"a body sphere under a head", kBodySphere, true, 0, 0.0f, true, 1.156f, 1.8f},
      {"a body column, no head node", kBodyColumn, false, 0, 0.0f, true, 0.289f, 1.5f},
      {"a body box", kBodyBox, true, 0, 0.0f, false, 0.0f, 0.0f},
      {"a sphere not of the body", kOtherSphere, true, 0, 0.0f, false, 0.0f, 0.0f},
      {"no contact entries", kNone, true, 0, 0.0f, false, 0.0f, 0.0f},
      {"the chain's second dodge", kBodySphere, true, 1, 0.0f, false, 0.0f, 0.0f},
      {"the cooldown still running", kBodySphere, true, 0, 3.0f, false, 0.0f, 0.0f},
  };
  namespace mt = model_tree;
  // The size is 0.578 of the radius: 2.0 gives 1.156 and 0.5 gives 0.289. The height runs from the
  // model's root to the head, 2.3 - 0.5 = 1.8, and is 1.5 when there is no head node.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ModelNode* root = mt::Root();
    root->m_world.SetTranslation(Vec4::Vec4XYZ(3.0f, 4.0f, 0.5f));
    const Vec4 at = Vec4::Vec4XYZ(3.0f, 4.0f, 1.25f);
    ModelNode* v = nullptr;
    switch (r.volume) {
      case kNone: break;
      case kBodySphere: v = mt::Sphere(root, "V", {0, 0, 0, 2.0f}, 0x80); break;
      case kBodyColumn:
        v = mt::Cylinder(root, "V", {-1, -1, -1, 1.0f}, {1, 1, 1, 0.0f}, 0.5f);
        // The cylinder is built without an attribute argument here, so the body bit is added
        // afterwards. It has to be there before BuildAtariList runs.
        v->m_attr |= 0x80;
        break;
      case kBodyBox: v = mt::Box(root, "V", {-1, -1, -1, 0}, {1, 1, 1, 0}, 0x80); break;
      case kOtherSphere: v = mt::Sphere(root, "V", {0, 0, 0, 2.0f}, 0x100); break;
    }
    if (v != nullptr) v->m_world.SetTranslation(at);
    ModelNode* head = mt::Child(root, "@Bone_head");
    head->m_world.SetTranslation(Vec4::Vec4XYZ(3.0f, 4.2f, 2.3f));
    leader.motion.model = root;
    leader.xform.headNode = r.head ? head : nullptr;
    // Built once the tree, its places and its attributes are complete, because the list is made
    // from the model's nodes.
    leader.BuildAtariList(0x11 | 0x200);
    leader.dodgeCount = r.chain;
    leader.dodgeCooldown = r.cooldown;
    // Empties the record, so a volume from the row before cannot pass for one of this row.
    leader.flashMove = {};

    InjectActionPress("Avoid", 0);
    leader.Control(0);
    // A recording dodge sets the cooldown to 4. Otherwise the tick just takes 1 off and stops at
    // 0: 3 becomes 2, and 0 stays 0.
    EXPECT_EQ(leader.dodgeCooldown, r.records ? 4.0f : std::max(0.0f, r.cooldown - 1.0f));
    // The recorded place is that of the volume, at height 1.25, and not that of the root at 0.5.
    EXPECT_TRUE(SameXYZ(leader.flashMove.position, r.records ? at : Vec4{}));
    EXPECT_FLOAT_EQ(leader.flashMove.size, r.size);
    EXPECT_FLOAT_EQ(leader.flashMove.height, r.height);

    // The list and the leader's two node pointers are let go before the tree is freed, so nothing
    // on the leader refers to freed nodes.
    leader.FreeAtariList();
    leader.motion.model = nullptr;
    leader.xform.headNode = nullptr;
    mt::Free(root);
    leader.ChangeAnimationByName("ANI_WAIT", -1, 1);
    PollInput();
  }
}

TEST_F(ControlTest, ADodgeStepsBackOnlyBeyond135DegreesFromTheFacing) {
  Vec4 right = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  right.RotateZ(main.camera.GetYaw());
  const float dir = std::remainder(CalcAngle2D(right.x, right.y) + kPi, 2.0f * kPi);
  struct Row {
    float turn;  // the facing, away from the stick's direction
    // The limit of 135 degrees is about 2.356 radians. 2.3 is about 131.8 degrees and steps
    // forward, 2.4 is about 137.5 and steps back, and both signs are tried because the turn can be
    // to either side.
    const char* step;
  } const rows[] = {{2.3f, "ANI_STEP_F"}, {-2.3f, "ANI_STEP_F"}, {2.4f, "ANI_STEP_B"}, {-2.4f, "ANI_STEP_B"}};
  Hold("Right", true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.turn);
    // Makes each row the first dodge of a chain, so the rows do not affect one another through the
    // count.
    leader.dodgeCount = 0;
    leader.motion.yaw = leader.motion.targetYaw = dir + r.turn;
    Poll();
    InjectActionPress("Avoid", 0);
    leader.Control(0);
    EXPECT_EQ(Playing(), r.step);
  }
}

TEST_F(ControlTest, ACentredDodgeTurnsToAMonsterTargetWithin12Units) {
  struct Row {
    float distance;
    bool turns;
  } const rows[] = {{11.9f, true}, {12.1f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    leader.dodgeCount = 0;
    // A starting yaw away from the target's direction lets the check tell a turn from a facing
    // that was simply kept.
    leader.motion.yaw = leader.motion.targetYaw = 1.0f;
    monster.SetPos(0.0f, r.distance, 0.0f);
    leader.motion.target = &monster;
    InjectActionPress("Avoid", 0);
    leader.Control(0);
    // The target stands along positive y, so this is the yaw a turned leader must have. It uses
    // the same half-turn and wrap as the stick directions in the other dodge tests.
    const float toTarget = std::remainder(CalcAngle2D(0.0f, 1.0f) + kPi, 2.0f * kPi);
    EXPECT_EQ(std::fabs(std::remainder(leader.motion.yaw - toTarget, 2.0f * kPi)) < 1e-4f, r.turns);
    EXPECT_EQ(Playing(), "ANI_STEP_F");
    leader.motion.target = nullptr;
    PollInput();
  }
}

TEST_F(ControlTest, APressThatTalksStartsNoAttack) {
  CCharMgr partner;
  std::strcpy(partner.talkLabel, "town:talk");
  leader.motion.linked = &partner;
  struct Row {
    uint8_t monsterFar;
    const char* label;
    bool talks;
  } const rows[] = {{1, "town:talk", true}, {0, "town:talk", false}, {1, "-", false}};
  // Talking needs both a label other than "-" and monsterFar set. The second and third rows each
  // take one of these away, and the press becomes an attack.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    std::strcpy(partner.talkLabel, r.label);
    leader.monsterFar = r.monsterFar;
    leader.attacks = 0;
    main.tapSuppress = 0;
    InjectActionPress("Attack", 0);
    leader.Control(0);
    EXPECT_EQ(leader.attacks, r.talks ? 0 : 1);
    EXPECT_EQ(main.tapSuppress, r.talks ? 0 : 1) << "an attack's tap draws no ripple";
    char name[kEventNameBytes] = {};
    CArrangeBase* caller = nullptr;
    // Taking the event also removes it from the game: the second row expects none although the
    // first one queued a talk.
    EXPECT_EQ(game.TakeEvent(name, &caller), r.talks);
    if (r.talks) {
      EXPECT_STREQ(name, "town:talk");
    }
    PollInput();
    // A charge left ready would turn the next press into a charged attack, which does not go
    // through StartAttack and would leave the count at 0.
    main.chargeReady = 0;
  }
  // The partner is a local object, so the link is cut before it is destroyed.
  leader.motion.linked = nullptr;
}

TEST_F(ControlTest, MashingShortensTheStruggle) {
  // The held act flag: a struggle runs while a monster holds the leader.
  leader.layers[0].actFlags = 0x100000;
  leader.motion.ailments.timers[kAilmentFear] = 100.0f;
  InjectActionPress("Attack", 0);
  leader.Control(0);
  // The press brings the power to 3 and takes the same 3 off the fear timer, 100 to 97. On the
  // next tick, without a press, the power falls to 1.5 and the timer stays at 97.
  EXPECT_EQ(main.mashPower, 3.0f);
  EXPECT_FLOAT_EQ(leader.motion.ailments.timers[kAilmentFear], 97.0f);
  PollInput();
  leader.Control(0);
  EXPECT_EQ(main.mashPower, 1.5f);
  EXPECT_FLOAT_EQ(leader.motion.ailments.timers[kAilmentFear], 97.0f);
}

TEST_F(ControlTest, AControlLockIgnoresTheStickAndPressesWithoutALeaderChange) {
  // Zeroes the queue's kinds, so a 0 in the first entry after the ticks proves that no leader
  // change was asked for.
  std::memset(game.global->atode_kinds[kAtodeImmediateSlot], 0, sizeof game.global->atode_kinds[kAtodeImmediateSlot]);
  leader.controlLockTime = 999999.0f;
  Hold("Right", true);
  Hold("Attack", true);
  Tick(2);
  EXPECT_EQ(Playing(), "ANI_WAIT");
  EXPECT_EQ(leader.motion.runFlag, 0);
  EXPECT_EQ(leader.attacks, 0);
  EXPECT_EQ(game.global->atode_kinds[kAtodeImmediateSlot][0], 0u);

  leader.controlLockTime = 0.0f;
  // "Right" has been held since before the lock, so the first tick without the lock must start the
  // run with no new press of the stick.
  Hold("Attack", false);
  Tick();
  EXPECT_EQ(Playing(), "ANI_RUN");
  EXPECT_EQ(leader.motion.runFlag, 1);
}

TEST_F(ControlTest, ALeaderThatCannotActAsksForALeaderChange) {
  struct Row {
    const char* what;
    float hp;
    float hold;
    const char* anim;
    uintptr_t value;
  } const rows[] = {
      {"held by an ailment", 100.0f, 5.0f, "ANI_WAIT", 0},
      {"lying dead", 0.0f, 0.0f, "ANI_DEAD2", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // With the queue emptied, this row's request lands in entry 0, where the checks look for it.
    std::memset(game.global->atode_kinds[kAtodeImmediateSlot], 0, sizeof game.global->atode_kinds[kAtodeImmediateSlot]);
    leader.status.hp = r.hp;
    leader.motion.ailments.timers[kAilmentHalt] = r.hold;
    leader.ChangeAnimationByName(r.anim, -1, 1);
    leader.Control(0);
    // Both cases queue the same kind, 33. The value tells them apart: 0 for a leader held by an
    // ailment, 1 for one lying dead.
    EXPECT_EQ(game.global->atode_kinds[kAtodeImmediateSlot][0], 33u);
    EXPECT_EQ(game.global->atode_values[kAtodeImmediateSlot][0], r.value);
  }
}

}  // namespace

namespace {

TEST_F(ControlTest, TheMinimapAndZoomButtonsFollowTheirConditions) {
  struct Row {
    const char* what;
    bool mapNode;
    uint32_t flag446;
    bool boss;
    uint32_t stateBits;
    uint8_t hidden;      // a timed event hides the minimap
    int16_t shownMode;   // the game's shown minimap mode
    uint32_t sinceZoom;  // ms
    bool minimap;
    bool zoom;
  } const rows[] = {
      {"minimap drawn, a zoom just now", true, 0, false, 0, 0, 1, 0, true, true},
      {"no map node, zoom 2499 ms ago", false, 0, false, 0, 0, 1, 2499, false, true},
      {"flag 446, zoom 2500 ms ago", true, 1, false, 0, 0, 1, 2500, false, false},
      {"a boss fight", true, 0, true, 0, 0, 1, 2500, false, false},
      {"state bit 0x10", true, 0, false, 0x10, 0, 1, 2500, false, false},
      {"the minimap hidden", true, 0, false, 0, 2, 1, 2500, false, false},
      {"the big map shown", true, 0, false, 0, 0, 2, 2500, false, false},
      {"shown mode 3", true, 0, false, 0, 0, 3, 2500, true, false},
      {"shown mode 4", true, 0, false, 0, 0, 4, 2500, false, false},
  };
  TouchGesture& g = game.global->gesture;
  // A still clock, so that 2499 ms stays 2499 ms by the time Control reads it.
  platform::UseManualClock(true, 10'000'000);
  // Gives the real clock back when the scope ends, even if one of the ASSERTs in the loop leaves
  // the test early.
  struct RealClockAgain {
    ~RealClockAgain() { platform::UseManualClock(false); }
  } realClockAgain;
  // The zoom buttons stay enabled for less than 2500 ms after a zoom, so 2499 shows them and 2500
  // does not. They do not depend on the minimap: the second row has no map node and still shows
  // them.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.mapRecord.models[2] = r.mapNode ? &node1 : nullptr;
    game.flags.words[446] = r.flag446;
    game.currentBoss = r.boss ? &monster : nullptr;
    game.EventStateBits = r.stateBits;
    main.timerMode = r.hidden;
    game.minimapMode = r.shownMode;
    g.lastZoomTime = platform::TickMs() - r.sinceZoom;
    leader.Control(0);
    // These three regions are enabled in all rows, whatever happens to the minimap and zoom
    // buttons. The null check comes first because the next line reads through the pointer.
    for (int32_t id : {6501, 6502, 6503}) {
      ASSERT_NE(g.FindTouchRegion(id), nullptr);
      EXPECT_EQ(g.FindTouchRegion(id)->enabled, 1);
    }
    EXPECT_EQ(g.FindTouchRegion(6504)->enabled, r.minimap ? 1 : 0);
    EXPECT_EQ(g.FindTouchRegion(6505)->enabled, r.zoom ? 1 : 0);
    EXPECT_EQ(g.FindTouchRegion(6506)->enabled, r.zoom ? 1 : 0);
  }
  main.mapRecord.models[2] = nullptr;
  main.timerMode = 0;
  game.minimapMode = 1;
  game.currentBoss = nullptr;
  game.EventStateBits = 0;
  // The regions live in the global gesture object, so they are removed here and do not stay for
  // later tests.
  g.ClearTouchRegions();
}

}  // namespace

namespace {

TEST_F(ControlTest, AGimmickAnswersItsOwnTypeCodeOrAnyoneAndElseFallsThrough) {
  CArrangeBase object;
  object.position = Vec4{0.0f, 5.0f, 0.0f, 1.0f};
  struct Row {
    int32_t typeCode;
    bool used;    // the leader works the gimmick
    bool event;   // the gimmick's event runs
  } const rows[] = {{1, true, false}, {-1, false, true}, {2, false, false}};
  // The leader's type code is 1. A gimmick of type 1 is worked by the leader, with the animation,
  // the busy mark and state bit 0x400, and queues no event on this tick. Type -1 queues its event
  // at once without any of these, and type 2 does neither.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typeCode);
    main.gimmick = GameMain::GimmickSlot{};
    main.gimmick.object = &object;
    main.gimmick.typeCode = r.typeCode;
    std::strcpy(main.gimmick.event, "gim:open");
    // The first row leaves 0x400 set, which would make the check in the later rows fail.
    game.EventStateBits = 0;
    leader.asked.clear();
    leader.attacks = 0;
    InjectActionPress("Action", 0);
    leader.Control(0);
    EXPECT_EQ(leader.Asked("ANI_GIMMICK"), r.used);
    EXPECT_EQ(main.gimmick.busy, r.used ? 1 : 0);
    EXPECT_EQ((game.EventStateBits & 0x400) != 0, r.used);
    char name[kEventNameBytes] = {};
    CArrangeBase* caller = nullptr;
    EXPECT_EQ(game.TakeEvent(name, &caller), r.event);
    PollInput();
  }
  // The slot points at the local object, so it is emptied before that object is destroyed.
  main.gimmick = GameMain::GimmickSlot{};
  game.EventStateBits = 0;
}

TEST_F(ControlTest, TheWorldMapPressIsBlockedByAnyOfItsFourFlags) {
  // The 0 stands for no flag and is the case in which the map press is taken. The other values are
  // set one at a time and put back after the check, which shows that a single one of them is
  // enough to block it.
  for (uint32_t blocking : {0u, 412u, 557u, 521u, 522u}) {
    SCOPED_TRACE(blocking);
    if (blocking != 0) game.flags.words[blocking] = 1;
    leader.attacks = 0;
    InjectActionPress("WorldMap", 0);
    InjectActionPress("Attack", 0);
    leader.Control(0);
    // A taken world-map press leaves the attack press unrecorded.
    EXPECT_EQ(leader.attacks, blocking == 0 ? 0 : 1);
    if (blocking != 0) game.flags.words[blocking] = 0;
    PollInput();
    main.chargeReady = 0;
  }
}

}  // namespace
