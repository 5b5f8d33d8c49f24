/*
 * Runs CCharMgr::Update tick by tick on characters whose virtual steps are replaced by recorders,
 * then compares the recorded calls, the activity state and the fields the tick leaves behind. A
 * test places a character, sets the game, camera or setting values the update reads, ticks, and
 * inspects the record. The call list is not cleared between ticks, so later checks count
 * occurrences or look for names not seen before. Game and main are shared with the update, and a
 * test that points them at a local character takes the pointer back before that character goes out
 * of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "graphics/device/graphic_system.h"
#include "model/model_node.h"
#include "platform/os.h"
#include "script/expr/script_value.h"
#include "shell/frame_step.h"
#include "game/maps/engine_message.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/queued_deletions.h"
#include "tests/support/camera_at_origin.h"
#include "tests/support/collision_map.h"

namespace {

// A character that records the virtual steps the update calls, in order.
// Its script marks layer 0 as changed when asked to (as a change of
// animation would), and the immediate re-run of a layer keeps the mark when
// the layer's animation sticks.
template <class Base>
class Recording : public Base {
public:
  // Layer -1 stands for the pass over all layers, 0 or more for the re-run of that one layer. A
  // mark set in the first pass therefore leads to one re-run, which clears it again unless
  // stickyLayers holds it; with the mark held, the update has to end the repetition itself.
  int RunActionScript(float rate, float, int32_t layer) override {
    calls.push_back("script " + std::to_string(layer));
    rates.push_back(rate);
    if (layer < 0 && changeOnScript) this->layers[0].actFlags |= 0x800;
    if (layer >= 0 && !stickyLayers) this->layers[layer].actFlags &= ~0x800u;
    return 0;
  }
  int AIStep(int32_t) override {
    calls.push_back("think");
    return 0;
  }
  // A result of 0 says the death is still going on; 1 says it is over, and the update then queues
  // the character for deletion.
  int ProcessDeath(int32_t) override {
    calls.push_back("death");
    return deathDone;
  }
  int ContactStep(uint32_t entryMask, int32_t, const Vec4*, uint32_t classMask, int32_t, CCharMgr**,
                  int32_t) override {
    calls.push_back("contact " + std::to_string(entryMask) + " " + std::to_string(classMask));
    return 0;
  }
  int Move(int32_t guest, int32_t lastTick) override {
    calls.push_back("move " + std::to_string(guest) + " " + std::to_string(lastTick));
    return 1;
  }
  int MoveVertical() override {
    calls.push_back("vertical");
    return 1;
  }
  void UpdateLightPos() override { calls.push_back("light"); }
  // Samples the lock count before and after the base call, so each change adds two entries to
  // heldDuringChange but one to ownerDuringChange. Equal counts on both sides show that the base
  // gave back what it took.
  int ChangeAnimation(int32_t index, int32_t layer, int32_t blend) override {
    calls.push_back("change " + std::to_string(index) + " " + std::to_string(layer) + " " + std::to_string(blend));
    heldDuringChange.push_back(this->lockHeld);
    ownerDuringChange.push_back(this->lockOwner);
    // The animation change takes the character's lock again.
    const int result = Base::ChangeAnimation(index, layer, blend);
    heldDuringChange.push_back(this->lockHeld);
    return result;
  }
  // Records the bare name and leaves the layers alone. A test that wants the animation to count as
  // playing has to set the cached index and the layer's curAnim itself.
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    calls.push_back(name);
    return 0;
  }
  void OnSighted() override { calls.push_back("sighted"); }
  int WantsSightNotice() override { return wantsNotice; }
  int SetInfo(const ScriptValue*, int32_t index) override {
    calls.push_back("info " + std::to_string(index));
    return 1;
  }
  // Index 1 answers with weaponDrawn; for another index, out keeps its value although the result
  // is still 1.
  int GetInfo(ScriptValue* out, int32_t index) override {
    if (index == 1) out->SetInt(weaponDrawn);
    return 1;
  }

  bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  std::vector<std::string> calls;
  std::vector<float> rates;
  std::vector<int32_t> heldDuringChange;
  std::vector<uint32_t> ownerDuringChange;
  bool changeOnScript = false;
  bool stickyLayers = false;
  int deathDone = 0;
  int wantsNotice = 0;
  int32_t weaponDrawn = 0;
};
using RecordingChar = Recording<CCharMgr>;
using RecordingPlayer = Recording<CPlayer>;

// Gives each test the same camera and settings and puts the settings and frame step back
// afterwards, so that one test's changes do not shift the ranges or clocks of the next.
class CharUpdateTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    InitCameraAtOrigin(main);  // the identity: the screen box is the world's box
    // Copied before the bytes below change, because GetSystemData hands out the live object;
    // TearDown writes this copy back over it.
    settings_ = GetSystemData();
    // Byte 24 is the activity setting that the range tests vary; with 1 the limits by kind and
    // size apply.
    GetSystemData().SetByte(24, 1);
    GetSystemData().SetByte(27, 1);
  }
  void TearDown() override {
    GetSystemData() = settings_;
    // A test may have set a measured frame rate, which would change how much of a tick the next
    // test's updates cover.
    ResetFrameStepValues();
    ActorTest::TearDown();
  }

  // One tick: the update, then the game's tick clock moves on.
  static int Tick(CCharMgr& c, int32_t alwaysActive = 0) {
    // The clock moves after the update, so the first tick sees GameTicks exactly as the test set
    // it. Tests that call Update directly keep the clock still.
    const int result = c.Update(0, 1, alwaysActive);
    GetGame()->time.GameTicks += 1.0f;
    return result;
  }
  // A monster of the size class at the point, wound down (activity 0).
  template <class T = RecordingChar>
  static void Place(T& c, uint32_t kind, Vec4 at, int16_t sizeClass = 0) {
    // Activity starts at 0 so that a character does not stay active on a level still winding down;
    // a range, the screen, a flag or a setting has to wake it.
    c.kind = kind;
    c.status.sizeClass = sizeClass;
    c.SetPosV(&at);
    c.motion.activityLevel = 0.0f;
  }

private:
  SystemData settings_{};
};

TEST_F(CharUpdateTest, AnActiveCharacterRunsItsStepsInOrderUnderItsLock) {
  RecordingChar c;
  Place(c, 4, {0.5f, 0, 0, 1});
  // The mark this puts on layer 0 is what brings the "script 0" entry after the vertical move.
  c.changeOnScript = true;
  c.motion.pointLightSlot = 0;
  c.motion.grounded = 1;
  c.layers[1].eventKind[0] = 9;  // on landing: animation 7, with a blend
  c.layers[1].eventAnim[0] = 7;
  // Both layers stand in the middle of a script with a wait under way.
  const uint8_t script[8] = {};
  // An offset of 4 and a wait of 12 differ from the restarted state, so the checks below fail if a
  // layer is left where it stood.
  for (AnimLayer& l : c.layers) {
    l.scriptBase = script;
    l.scriptPos = script + 4;
    l.scriptSize = sizeof script;
    l.waitTime = 12.0f;
  }
  c.motion.tintPulse.fadeOut = 100;
  c.motion.specularPulse.fadeOut = 100;

  EXPECT_EQ(Tick(c), 1);
  // The pass over all layers comes ahead of thinking, contact and movement. 48 and 15 are the
  // masks 0x30 and 0xF printed in decimal. Layer 1's landing event asks for its animation with
  // layer -1, which reaches both layers, and with blend 1.
  const std::vector<std::string> expected = {"script -1", "think",   "contact 48 15", "move 0 1", "vertical",
                                             "script 0",  "light",   "change 7 -1 1", "change 7 -1 1"};
  EXPECT_EQ(c.calls, expected);
  EXPECT_EQ(c.layers[0].requestAnim, 7);
  EXPECT_EQ(c.layers[1].requestAnim, 7);
  for (const AnimLayer& l : c.layers) {
    EXPECT_EQ(l.scriptPos, script) << "the trigger starts each layer's script again";
    EXPECT_EQ(l.waitTime, 0.0f);
  }
  EXPECT_EQ(c.motion.tintPulse.clock, 1.0f) << "every colour pulse advances";
  EXPECT_EQ(c.motion.specularPulse.clock, 1.0f);

  // The update held the lock once, the change took it once more and let it
  // go again; afterwards nobody holds it.
  EXPECT_EQ(c.heldDuringChange, (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(c.ownerDuringChange[0], platform::CurrentThreadId());
  EXPECT_EQ(c.lockHeld, 0);
  EXPECT_EQ(c.lockOwner, kNoSpinOwner);
}

// The tick ends with the grounded byte it leaves behind, which the next
// tick's scripts compare with, also when the object stood frozen.
TEST_F(CharUpdateTest, TheTickKeepsTheGroundedByteItEndsWith) {
  for (const bool active : {true, false}) {
    for (const uint8_t grounded : {0, 1}) {
      RecordingChar c;
      // 500 lies far beyond the near range, so that character stays frozen, while 0.5 is well
      // inside it.
      Place(c, 4, active ? Vec4{0.5f, 0, 0, 1} : Vec4{500.0f, 0, 0, 1});
      c.motion.grounded = grounded;
      // Starts as the opposite of grounded, so the check can pass only if the tick has written the
      // value.
      c.groundedSeen = grounded == 0 ? 1 : 0;
      Tick(c);
      EXPECT_EQ(c.groundedSeen, grounded) << (active ? "active" : "frozen");
    }
  }
}

// Activity 0 and off screen: only the near range makes the object active.
TEST_F(CharUpdateTest, TheNearRangeByKindSizeAndMap) {
  // Distances run from the look-at point, and several limits have to hold at once. Size 0 needs
  // |x| + |y| under 15, so 7.5 + 7.5 just fails. The height is scaled by 0.75 before it is
  // squared: 14² + 5.25² = 223.6 stays under 15² = 225, while z 8 gives 14² + 6² = 232. Height has
  // its own limit as well: {2, 0, 15} comes to about 131 in D2 and still fails.
  struct Row {
    const char* why;
    uint32_t kind;
    int16_t size;
    Vec4 at;
    bool active;
    const char* map = "";
    // Goes into layer 0's attackFlag. A 1 there takes away the wider range of an m?8 map, so 25 is
    // too far again.
    int32_t actValue = 0;
    uint32_t gameBits = 0;
    uint8_t setting = 1;
    int32_t alwaysActive = 0;
    uint32_t state = 0;
  } const rows[] = {
      {"size 0 inside 15", 4, 0, {14.9f, 0, 0, 1}, true},
      {"size 0 outside 15", 4, 0, {15.1f, 0, 0, 1}, false},
      {"size 0 at 15 across the diagonal", 4, 0, {7.5f, 7.5f, 0, 1}, false},
      {"size 1 inside 22", 4, 1, {21.9f, 0, 0, 1}, true},
      {"size 1 outside 22", 4, 1, {22.1f, 0, 0, 1}, false},
      {"size 2 inside 30", 4, 2, {29.9f, 0, 0, 1}, true},
      {"Manhattan, not straight", 4, 0, {8, 7.5f, 0, 1}, false},
      {"height weighs 0.75 in D2", 4, 0, {14, 0, 7, 1}, true},
      {"... and breaks D2 at 8", 4, 0, {14, 0, 8, 1}, false},
      {"height 14.9", 4, 0, {2, 0, 14.9f, 1}, true},
      {"height 15", 4, 0, {2, 0, 15, 1}, false},
      {"kind 2 inside 17.5", 2, 0, {17.4f, 0, 0, 1}, true},
      {"kind 2 outside 17.5", 2, 0, {17.6f, 0, 0, 1}, false},
      {"field object inside 30", 8, 0, {29.9f, 0, 0, 1}, true},
      {"field object outside 30", 8, 0, {30.1f, 0, 0, 1}, false},
      {"map m?8, act value 0", 4, 0, {25, 0, 0, 1}, true, "m08"},
      {"map m?8, act value 1", 4, 0, {25, 0, 0, 1}, false, "m08", 1},
      {"map m?0", 4, 0, {25, 0, 0, 1}, false, "m80"},
      {"map m?8 short of the third letter", 4, 0, {25, 0, 0, 1}, false, "m"},
      {"state bits set: 30 for all", 4, 0, {25, 0, 0, 1}, true, "", 0, 0x10},
      {"activity setting 3", 4, 0, {1000, 0, 0, 1}, true, "", 0, 0, 3},
      {"activity setting 3 keeps the height rule", 4, 0, {2, 0, 20, 1}, false, "", 0, 0, 3},
      {"always active", 4, 0, {1000, 0, 0, 1}, true, "", 0, 0, 1, 1},
      {"state bit 0x400", 4, 0, {1000, 0, 0, 1}, true, "", 0, 0, 1, 0, 0x400},
      {"state bit 0x400 out of play", 4, 0, {-30000, 0, 0, 1}, false, "", 0, 0, 1, 0, 0x400},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    RecordingChar c;
    Place(c, row.kind, row.at, row.size);
    c.layers[0].attackFlag = row.actValue;
    c.motion.stateBits = row.state;
    // strncpy fills the rest of the copied length with zeros, so the row "m" leaves no digits of
    // the "m80" before it for a look at the third letter to find.
    std::strncpy(main.mapRecord.name, row.map, sizeof(main.mapRecord.name) - 1);
    game.EventStateBits = row.gameBits;
    GetSystemData().SetByte(24, row.setting);
    c.Update(0, 1, row.alwaysActive);
    EXPECT_EQ(c.motion.inactive, row.active ? 0 : 1);
    EXPECT_EQ(c.Called("script -1"), row.active);
    EXPECT_EQ(c.motion.activityLevel, row.active ? 1.0f : 0.0f) << "a tick's worth up, or nothing";
  }
  game.EventStateBits = 0;
}

TEST_F(CharUpdateTest, AFarMonsterWindsDownForTenTicksUnlessEverythingIsNear) {
  RecordingChar c;
  Place(c, 4, {20, 0, 0, 1});
  // Ten ticks at 1 a tick bring the level to 0, and the tenth still runs in full. The eleventh
  // finds the level at 0 and freezes the character. At 20 it is outside the 15 of size 0, so
  // nothing raises the level in between.
  c.motion.activityLevel = 10.0f;
  for (int t = 1; t <= 10; ++t) {
    Tick(c);
    EXPECT_EQ(c.motion.inactive, 0) << t;
    EXPECT_EQ(c.motion.activityLevel, 10.0f - t);
  }
  EXPECT_EQ(c.Count("move 0 1"), 10);
  Tick(c);
  EXPECT_EQ(c.motion.inactive, 1) << "the eleventh tick";
  EXPECT_EQ(c.motion.outOfView, 1);
  EXPECT_EQ(c.Count("move 0 1"), 10) << "a frozen object stays where it is";
  EXPECT_EQ(c.Count("script -1"), 10);

  // A field object does not wind down: it freezes at once.
  RecordingChar box;
  // 35 is beyond the 30 that kind 8 gets, so the level of 10 is the one thing that could have kept
  // it active.
  Place(box, 8, {35, 0, 0, 1});
  box.motion.activityLevel = 10.0f;
  Tick(box);
  EXPECT_EQ(box.motion.inactive, 1);

  GetSystemData().SetByte(24, 3);
  RecordingChar far;
  Place(far, 4, {20, 0, 0, 1});
  far.motion.activityLevel = 10.0f;
  // After thirty active ticks the level still reads 10, so it neither drains nor grows past that
  // value.
  for (int t = 0; t < 30; ++t) Tick(far);
  EXPECT_EQ(far.motion.inactive, 0);
  EXPECT_EQ(far.motion.activityLevel, 10.0f);
}

// Beyond the near range an object on screen wakes, looked at every eighth
// tick by its arrangement id; near, an object that wants it is announced
// inside the tighter box.
TEST_F(CharUpdateTest, SightingsOnScreenAndNear) {
  // Moves the point that distances are measured from, while the identity view still shows the
  // world's origin at the screen's centre. A character at the origin is thus beyond the near range
  // of 15 and on screen at once.
  main.camera.lookAt = {20, 0, 0, 0};
  const struct {
    const char* why;
    int32_t id;
    int32_t suppress;
    bool active;
    bool sighted;
  } rows[] = {
      {"on the tick of its id", 8, 0, true, true},
      {"off its tick", 3, 0, false, false},
      {"announcements held back", 16, 1, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    RecordingChar c;
    Place(c, 4, {0, 0, 0, 1});  // 20 away, at the screen's centre
    c.arrangeId = row.id;
    // Holding announcements back does not keep the character asleep: in that row it wakes, and
    // OnSighted alone stays out.
    game.sightingSuppression = row.suppress;
    // The clock decides whose turn it is. At 0, the ids 8 and 16 are multiples of eight and are
    // looked at, while 3 has to wait for another tick.
    game.time.GameTicks = 0.0f;
    c.Update(0, 1, 0);
    EXPECT_EQ(c.motion.inactive, row.active ? 0 : 1);
    EXPECT_EQ(c.Called("sighted"), row.sighted);
  }
  game.sightingSuppression = 0;

  // With the look-at point back at the origin, the three places are near, at Manhattan distances
  // 1.5, 1.5 and 3. The last is active, but at y -2 it lies outside the tighter box. Near objects
  // are announced on request, whereas the far rows above expect the call with wantsNotice left at
  // 0.
  main.camera.lookAt = {0, 0, 0, 0};
  const struct {
    Vec4 at;
    int wants;
    bool sighted;
  } near[] = {{{0.5f, 0.5f, 0.5f, 1}, 1, true}, {{0.5f, 0.5f, 0.5f, 1}, 0, false}, {{0.5f, -2, 0.5f, 1}, 1, false}};
  for (const auto& n : near) {
    RecordingChar c;
    Place(c, 4, n.at);
    c.wantsNotice = n.wants;
    c.Update(0, 1, 0);
    EXPECT_EQ(c.motion.inactive, 0);
    EXPECT_EQ(c.Called("sighted"), n.sighted) << n.at.y << " " << n.wants;
  }
}

TEST_F(CharUpdateTest, AHaltedMonsterWaitsAndAHaltedPlayerStillRunsItsScript) {
  RecordingChar monster;
  Place(monster, 4, {1, 0, 0, 1});
  monster.motion.ailments.timers[kAilmentHalt] = 5.0f;
  // A level of 10 would otherwise carry a monster through ten more ticks; the halt takes it to 0
  // at once.
  monster.motion.activityLevel = 10.0f;
  Tick(monster);
  EXPECT_EQ(monster.calls, (std::vector<std::string>{"ANI_WAIT"}));
  EXPECT_EQ(monster.motion.activityLevel, 0.0f);
  EXPECT_EQ(monster.motion.inactive, 1);
  EXPECT_EQ(monster.motion.ailments.timers[kAilmentHalt], 5.0f) << "halted, its ailments are not cleared";
  // The recorder changed no layer, so the wait animation is made to play by hand, with index 4
  // both in the cache and on layer 0. That match is what keeps the update from asking again.
  monster.cachedAnims[kAnimWait] = 4;
  monster.layers[0].curAnim = 4;
  Tick(monster);
  EXPECT_EQ(monster.Count("ANI_WAIT"), 1) << "not again while it plays";

  RecordingPlayer hero;
  Place(hero, 1, {1, 0, 0, 1});
  hero.motion.ailments.timers[kAilmentHalt] = 5.0f;
  Tick(hero);
  EXPECT_TRUE(hero.Called("script -1"));
  EXPECT_TRUE(hero.Called("think")) << "a living player thinks while halted";
  // Move's guest argument may be 0 or 1, so both spellings have to be ruled out.
  EXPECT_FALSE(hero.Called("move 1 1"));
  EXPECT_FALSE(hero.Called("move 0 1"));

  // Frozen without a halt, the ailments are cleared.
  RecordingChar frozen;
  Place(frozen, 4, {1000, 0, 0, 1});
  frozen.motion.ailments.timers[0] = 3.0f;
  Tick(frozen);
  EXPECT_EQ(frozen.motion.ailments.timers[0], 0.0f);
}

// The script marks layer 0, and each re-run leaves the mark on with animation 5 unchanged. Waiting
// for the mark to clear would loop without end, so the update counts how often it meets the same
// animation: three re-runs, then the tick goes on. The pass over all layers is not repeated.
TEST_F(CharUpdateTest, ImmediateReRunsEndAtTheThirdSightOfTheAnimation) {
  RecordingChar c;
  Place(c, 4, {1, 0, 0, 1});
  c.changeOnScript = true;
  c.stickyLayers = true;
  c.layers[0].curAnim = 5;
  Tick(c);
  EXPECT_EQ(c.Count("script 0"), 3);
  EXPECT_EQ(c.Count("script -1"), 1);
}

TEST_F(CharUpdateTest, MonstersWithoutAFloorAreParkedOnTheTickTheirIdPicks) {
  // For active characters the fall counts from the ground point: z -1200 over -3000 is 1800 and
  // parks, over -2000 is 800 and does not. From -900 the drop is 2100, yet a z above -1000 rules
  // parking out.
  struct Row {
    const char* why;
    Vec4 at;
    bool nearCamera;   // active: the fall test, else the floor probe
    float groundZ;     // a floor under the character there, 0 none
    int32_t parkedAt;  // the tick it goes, -1 never within 16
  } const rows[] = {
      {"frozen, nothing below", {1000, 0, -1200, 1}, false, 0, 13},
      {"frozen over a floor", {1500, 0, -1200, 1}, false, 0, -1},
      {"active, falling 1800 over its ground", {1000, 0, -1200, 1}, true, -3000, 13},
      {"active, 800 over its ground", {1000, 0, -1200, 1}, true, -2000, -1},
      {"active, above z -1000", {1000, 0, -900, 1}, true, -3000, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    CollisionMap map(main.mapRecord);
    // This floor lies 100 under the character at x 1500 and does not reach the one at x 1000, so
    // it can be present in every row.
    map.Add("@CA_far", FloorFaces(1490, -10, 1510, 10, -1300));
    // The ground point is found under the character each active tick.
    if (row.groundZ != 0) map.Add("@CA_deep", FloorFaces(990, -10, 1010, 10, row.groundZ));
    RecordingChar c;
    Place(c, 4, row.at);
    // 13 XOR t is 0 at t = 13 and lies between 1 and 15 for the other ticks below 16, so sixteen
    // ticks cover one full turn.
    c.arrangeId = 13;  // 13 XOR the tick: a multiple of 16 first at tick 13
    // Looking straight at the character makes its distance 0 and keeps it active; looking at the
    // origin leaves it 1000 or more away and frozen.
    main.camera.lookAt = row.nearCamera ? row.at : Vec4{0, 0, 0, 0};
    game.time.GameTicks = 0.0f;
    int32_t parked = -1;
    for (int32_t t = 0; t < 16 && parked < 0; ++t) {
      Tick(c);
      // Parking puts the character at x -100000. t equals the clock value the update saw, since
      // Tick advances the clock afterwards.
      if (c.GetPos()->x == -100000.0f) parked = t;
    }
    EXPECT_EQ(parked, row.parkedAt);
  }
}

TEST_F(CharUpdateTest, ADeadCharacterIsQueuedForDeletionAndTheUpdateStillAnswersOne) {
  // Allocated with new because the deletion message at the end destroys it; a local would be
  // destroyed a second time at the end of its scope.
  auto* c = new RecordingChar();
  Place(*c, 4, {1, 0, 0, 1});
  c->status.hp = 0.0f;
  EXPECT_EQ(Tick(*c), 1);
  EXPECT_TRUE(c->Called("death"));
  EXPECT_EQ(QueuedDeletions(c), 0) << "not while its death goes on";

  c->deathDone = 1;
  EXPECT_EQ(Tick(*c), 1);
  EXPECT_EQ(Tick(*c), 1);
  // Each tick after the death is over adds an entry, so the queue can hold the same character more
  // than once.
  EXPECT_EQ(QueuedDeletions(c), 2);
  EXPECT_FALSE(c->Called("think"));
  EXPECT_EQ(GetArrangeObjectCount(), 1u) << "it stays until the queue runs";

  // The first entry deletes it; the others are revoked with it.
  EngineMessageProc(kAtodeDeleteObject, reinterpret_cast<uintptr_t>(static_cast<CArrangeBase*>(c)));
  // c dangles from here on. It serves as a value to search the queue for and must not be
  // dereferenced.
  EXPECT_EQ(GetArrangeObjectCount(), 0u);
  EXPECT_EQ(QueuedDeletions(c), 0);
}

TEST_F(CharUpdateTest, EventsResetTimeScaleControlAndFear) {
  RecordingPlayer hero;
  Place(hero, 1, {1, 0, 0, 1});
  // Makes hero the controlled character and leaves follower an ordinary party member; the dash bit
  // 0x100 set on both shows where the update treats them differently.
  game.ControlledCharacter = &hero;
  hero.timeScale = 0.5f;
  hero.actionState = 3;
  hero.swayOn = 1;
  hero.swayTime = 70.0f;
  hero.motion.ailments.timers[kAilmentFear] = 9.0f;
  hero.motion.stateBits = 0x100;
  main.controlTimer = 4.0f;
  main.controlFlag = 1;
  RecordingPlayer follower;
  Place(follower, 1, {2, 0, 0, 1});
  follower.motion.stateBits = 0x100;

  game.EventStateBits = 0x400;  // the scene's framing holds the party
  Tick(hero);
  Tick(follower);
  EXPECT_EQ(hero.timeScale, 1.0f);
  EXPECT_TRUE(hero.Called("info 3"));
  EXPECT_EQ(hero.actionState, -1);
  EXPECT_EQ(hero.swayOn, 0);
  EXPECT_EQ(hero.swayTime, 0.0f);
  EXPECT_EQ(hero.motion.ailments.timers[kAilmentFear], 0.0f);
  EXPECT_EQ(main.controlTimer, 0.0f);
  EXPECT_EQ(main.controlFlag, 0);
  EXPECT_EQ(hero.motion.stateBits & 0x100, 0x100u) << "the controlled character keeps its dash";
  EXPECT_EQ(follower.motion.stateBits & 0x100, 0u);
  EXPECT_FALSE(hero.Called("think")) << "the party does not think while held";

  // A monster is held by events only, not by the party's framing.
  RecordingChar monster;
  Place(monster, 4, {1, 0, 0, 1});
  monster.timeScale = 0.5f;
  Tick(monster);
  EXPECT_EQ(monster.timeScale, 0.5f);
  EXPECT_TRUE(monster.Called("think"));
  game.EventStateBits = 0;
  // A state word of 1 holds the monster too, which the framing bit 0x400 did not: its time scale
  // now returns to 1.
  game.GameStateWord = 1;
  Tick(monster);
  EXPECT_EQ(monster.timeScale, 1.0f);
  // The one entry comes from the tick before; the record is not cleared in between.
  EXPECT_EQ(monster.Count("think"), 1) << "no thinking during a map change";
  game.GameStateWord = 0;
  // hero is a local, so the shared pointer has to be gone before it is.
  game.ControlledCharacter = nullptr;
}

TEST_F(CharUpdateTest, UnderWaterTheScreenCrossFadesOnlyOnItsEdges) {
  GraphicSystem& kernel = GetGlobalObject()->kernel;
  game.kernel = &kernel;
  RecordingPlayer hero;
  Place(hero, 1, {1, 0, 0, 1});
  game.ControlledCharacter = &hero;
  const struct {
    // The steps share one player and run in order, because each fade depends on the state the step
    // before left. Going under with no fade running starts one of 5, the same change with 2 left
    // does not, and coming up replaces the 2 with 5.
    uint8_t underWater;
    int16_t item;
    float remaining;  // the kernel's fade before the tick
    int16_t state;
    float after;
  } steps[] = {
      {1, -1, 0, 4, 5},    // going under
      {1, 738, 2, 3, 2},   // 4 to 3: no fade
      {0, -1, 2, 0, 5},    // coming up always fades
      {1, -1, 2, 4, 2},    // a fade still running: none
      {1, -1, 0, 4, 0},    // staying under
  };
  for (const auto& s : steps) {
    main.camera.underWater = s.underWater;
    main.ActiveFieldItem = s.item;
    // Written anew for each step, so the value after the tick is either this one, untouched, or
    // the 5 of a new fade.
    kernel.crossfade_remaining = s.remaining;
    // The old state has to be read before the tick, which moves it into prevScreenState.
    const int16_t before = hero.screenState;
    Tick(hero);
    EXPECT_EQ(hero.screenState, s.state);
    EXPECT_EQ(hero.prevScreenState, before);
    EXPECT_EQ(kernel.crossfade_remaining, s.after);
  }
  game.ControlledCharacter = nullptr;
  game.kernel = nullptr;
  main.ActiveFieldItem = -1;
}

TEST_F(CharUpdateTest, APlayersClocksWeaponsFearAndLookAt) {
  // Four updates advance playClock by 4 × 0.5 = 2, and every second one completes a tick and
  // raises the flag. 0.5 adds up without rounding, so the exact comparisons hold.
  SetMeasuredFrameRate(60.0f);  // half a tick a frame
  RecordingPlayer hero;
  Place(hero, 1, {1, 0, 0, 1});
  ModelNode hand{};
  hand.m_attr = kAttrHidden;
  hero.weaponNodes[1] = &hand;

  const float flags[] = {0.0f, 1.0f, 0.0f, 1.0f};
  for (float flag : flags) {
    hero.Update(0, 1, 0);
    EXPECT_EQ(hero.wholeTickFlag, flag);
  }
  EXPECT_EQ(hero.wholeTicks, 2);
  EXPECT_EQ(hero.playClock, 2.0f);

  // The update learns of the drawn weapon through GetInfo index 1, which the recorder answers from
  // this field; the node in weapon slot 1 then follows it both ways.
  hero.weaponDrawn = 1;
  hero.Update(0, 1, 0);
  EXPECT_EQ(hand.m_attr & kAttrHidden, 0u) << "drawn: shown";
  hero.weaponDrawn = 0;
  hero.Update(0, 1, 0);
  EXPECT_EQ(hand.m_attr & kAttrHidden, kAttrHidden);

  hero.playerAnims[kPlayerAnimFear] = 30;
  hero.layers[0].curAnim = 30;
  hero.motion.ailments.timers[kAilmentFear] = 2.0f;
  hero.Update(0, 1, 0);
  // Has to come before the timer is set to 0, as the call list would keep the entry from then on.
  EXPECT_FALSE(hero.Called("ANI_FEAR_E")) << "the fear still runs";
  hero.motion.ailments.timers[kAilmentFear] = 0.0f;
  hero.Update(0, 1, 0);
  EXPECT_TRUE(hero.Called("ANI_FEAR_E"));
  hero.layers[0].curAnim = 31;
  hero.motion.ailments.timers[kAilmentFear] = 2.0f;
  hero.Update(0, 1, 0);
  EXPECT_EQ(hero.motion.ailments.timers[kAilmentFear], 0.0f) << "another animation ends the fear";

  // The look-at point keeps its height through a step while it is close.
  hero.playerAnims[kPlayerAnimStepB] = 40;
  hero.layers[0].curAnim = 40;
  // The character moves to (3, 4, 0) while the step animation plays. x follows at once, but the
  // height 0.4 is kept; 0.6 is too far from the character's 0 and is replaced by it.
  hero.motion.lookAt = {0, 0, 0.4f, 0};
  hero.SetPos(3, 4, 0);
  hero.Update(0, 1, 0);
  EXPECT_EQ(hero.motion.lookAt.x, 3.0f);
  EXPECT_EQ(hero.motion.lookAt.z, 0.4f);
  hero.motion.lookAt.z = 0.6f;
  hero.Update(0, 1, 0);
  EXPECT_EQ(hero.motion.lookAt.z, 0.0f);
}

TEST_F(CharUpdateTest, TheOutOfViewFlagByViewRange) {
  // View-range setting 1: characters 50, field objects 40.
  const struct {
    uint32_t kind;
    int16_t size;
    float x;
    // The limit itself counts as out, so size 0 loses view at exactly 50. Sizes 1 and 2 are still
    // in view at 60, where kind 2 of size 0 is not.
    uint8_t outOfView;
  } rows[] = {{4, 0, 45, 0}, {8, 0, 45, 1}, {4, 0, 50, 1}, {4, 1, 60, 0}, {4, 2, 60, 0}, {2, 0, 60, 1}};
  for (const auto& row : rows) {
    RecordingChar c;
    Place(c, row.kind, {row.x, 0, 0, 1}, row.size);
    // Forced active, because a frozen object carries the flag even at a distance of 20 and would
    // hide the effect of the view range.
    c.Update(0, 1, 1);
    EXPECT_EQ(c.motion.outOfView, row.outOfView) << row.kind << " " << row.x;
  }
}

TEST_F(CharUpdateTest, TheEasedValueMovesByItsRateWithoutPassingTheTarget) {
  RecordingChar c;
  Place(c, 4, {1, 0, 0, 1});
  c.motion.easedValue = 0.0f;
  c.motion.alphaTarget = 1.0f;
  // The sign of the step does not matter, as the target gives the direction: 0, 0.375, 0.75, and
  // then 1.125 is cut to 1.
  c.motion.alphaStep = -0.375f;
  const float values[] = {0.375f, 0.75f, 1.0f};
  for (float v : values) {
    Tick(c);
    EXPECT_EQ(c.motion.easedValue, v);
  }
  c.motion.alphaTarget = 0.25f;
  c.motion.alphaStep = 0.000001f;
  Tick(c);
  EXPECT_EQ(c.motion.easedValue, 0.25f) << "a rate too small to move takes the target";
}

TEST_F(CharUpdateTest, AFallenBodyLiesDownOnceFrozen) {
  RecordingChar c;
  // At 1000 the body is frozen, which is the state in which the update asks for the lying
  // animation and raises the hold from 1 to 1200.
  Place(c, 4, {1000, 0, 0, 1});
  c.status.hp = 0.0f;
  c.motion.deathFade = 0.5f;
  c.motion.corpseHold = 1.0f;
  Tick(c);
  EXPECT_TRUE(c.Called("ANI_DEAD2"));
  EXPECT_EQ(c.motion.corpseHold, 1200.0f);
  // Makes the lying animation count as playing, since the recorder changes no layer; the second
  // tick must then add no further request.
  c.cachedAnims[kAnimDead2] = 2;
  c.layers[0].curAnim = 2;
  Tick(c);
  EXPECT_EQ(c.Count("ANI_DEAD2"), 1);
}

}  // namespace
