// Pacing commands: waits on time and on the motion frame, the landing and
// jumping waits, label waits and "Process", and the attack-input window
// with "WaitKey".
#include <gtest/gtest.h>

#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "game/scene/game.h"
#include "input/input_mgr.h"
#include "tests/support/action_call.h"
#include "tests/support/action_char.h"
#include "tests/support/action_marks.h"
#include "tests/support/action_script_writer.h"
#include "tests/chardef/action_codes.h"

namespace {

using W = ActionScriptWriter;

// Runs the pacing commands in two ways: through call, which gives one command's result directly,
// and through RunActionScript, which plays a written script tick by tick. With call, 0 means that
// the wait holds, while 1 and 2 both mean that it is over.
class WaitTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The marks live outside the fixture, so those of the previous test are cleared before kMark
    // is given its handler.
    actionMarks.clear();
    Handle(kMark, &MarkStatement);
  }
  // A party character on the script's animation (layer 0).
  int32_t Start(CCharMgr& c, std::vector<uint8_t> script, bool twoLayers = false) {
    const int32_t a = Anim("ANI_T", std::move(script));
    Bind(c, twoLayers);
    c.kind = 1;
    // The change starts the script at its first statement, so it must come after Bind has tied the
    // character to the kind that has the animation.
    c.ChangeAnimation(a, -1, 1);
    return a;
  }
  ActionCall call;
};

TEST_F(WaitTest, WaitZeroPassesButEndsTheRun) {
  CCharMgr c;
  Start(c, W().Word(kWait).Int(0).Word(kMark).Int(1).Word(kWait).Int(2).Word(kMark).Int(2).End());
  std::vector<std::vector<int32_t>> seen;
  for (int i = 0; i < 4; ++i) {
    c.RunActionScript(1.0f, 1.0f, 0);
    // A copy is kept after every tick, so the comparison covers when each mark appeared and not
    // just the final list.
    seen.push_back(actionMarks);
  }
  // Tick 1 passes the first wait; tick 2 marks 1 and starts waiting 2.
  // Tick 4 finds waitTime 2 >= 2: it passes and ends the run.
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{}, {1}, {1}, {1}}));
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(actionMarks, (std::vector<int32_t>{1, 2}));
}

TEST_F(WaitTest, FrameWaitsOnAMotionFromTenToForty) {
  // Over 10 to 40, Wait3 takes a percentage of the length: 50 means 10 + 30 * 50 / 100 = 25. Wait4
  // counts frames from where the motion starts, so 5 means 15, and Wait5 counts back from where it
  // ends, so 5 means 35. Played backwards the two ends swap, and 5 for Wait5 means 15. Targets
  // beyond the motion are clamped to its ends.
  kind->Motion("MOT", 10, 40);
  const struct {
    const char* name;
    uint16_t op;
    int32_t n;
    // Backwards, a Wait2 for frame 20 already passes at 20.4 but not at 20.6; forward, 39.6 does
    // not yet count as 40. While a blend is left, Wait2 holds even at frame 30 with a target of
    // 10, whereas Wait4 goes by the blend's frame.
    float speed, frame, blendLeft;
    int32_t result;
  } cases[] = {
      {"Wait2 backwards at the frame", kWait2, 20, -1.0f, 20.4f, 0.0f, 1},
      {"Wait2 backwards above it", kWait2, 20, -1.0f, 20.6f, 0.0f, 0},
      {"Wait2 forward at the end", kWait2, 100, 1.0f, 40.0f, 0.0f, 1},
      {"Wait2 forward short of the end", kWait2, 100, 1.0f, 39.6f, 0.0f, 0},
      {"Wait2 standing still", kWait2, 100, 0.0f, 12.0f, 0.0f, 1},
      {"Wait2 while blending", kWait2, 10, 1.0f, 30.0f, 2.0f, 0},
      {"Wait3 100 short of 40", kWait3, 100, 1.0f, 39.0f, 0.0f, 0},
      {"Wait3 100 at 40", kWait3, 100, 1.0f, 40.0f, 0.0f, 1},
      {"Wait3 50 at 25", kWait3, 50, 1.0f, 25.0f, 0.0f, 1},
      {"Wait3 50 at 24", kWait3, 50, 1.0f, 24.0f, 0.0f, 0},
      {"Wait3 0 at the start", kWait3, 0, 1.0f, 10.0f, 0.0f, 1},
      {"Wait4 clamped to the last frame", kWait4, 100, 1.0f, 39.0f, 0.0f, 0},
      {"Wait4 at the last frame", kWait4, 100, 1.0f, 40.0f, 0.0f, 1},
      {"Wait4 5 frames in", kWait4, 5, 1.0f, 15.0f, 0.0f, 1},
      {"Wait4 backwards clamped to the first", kWait4, 100, -1.0f, 11.0f, 0.0f, 0},
      {"Wait4 backwards at the first", kWait4, 100, -1.0f, 10.0f, 0.0f, 1},
      {"Wait4 counts the blend's frame", kWait4, 5, 1.0f, 15.0f, 2.0f, 1},
      {"Wait5 5 from the end, short", kWait5, 5, 1.0f, 34.0f, 0.0f, 0},
      {"Wait5 5 from the end", kWait5, 5, 1.0f, 35.0f, 0.0f, 1},
      {"Wait5 clamped to the first", kWait5, 100, 1.0f, 10.0f, 0.0f, 1},
      {"Wait5 backwards clamped to the last", kWait5, 100, -1.0f, 40.0f, 0.0f, 1},
      {"Wait5 backwards 5 from the start", kWait5, 5, -1.0f, 16.0f, 0.0f, 0},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c, W().End());
    AnimLayer& l = c.layers[0];
    // Index 0 is the motion added at the top of the test.
    l.motionIndex = 0;
    l.motionSpeed = r.speed;
    // During a blend the frame goes into blendFrame and motionFrame keeps its old value, so a wait
    // that reads the wrong one of the two gives another result.
    l.blendLeft = r.blendLeft;
    (r.blendLeft != 0.0f ? l.blendFrame : l.motionFrame) = r.frame;
    EXPECT_EQ(call(r.op, c, 0, {r.n}), r.result) << r.name;
  }
  // Without a motion every frame wait passes.
  for (const uint16_t op : {kWaitAnimation, kWait2, kWait3, kWait4, kWait5}) {
    // motionIndex is left as Start leaves it, so there is no motion to wait on.
    CCharMgr c;
    Start(c, W().End());
    EXPECT_EQ(call(op, c, 0, {5}), 1) << std::hex << op;
  }
}

TEST_F(WaitTest, WaitAnimationOnAOneFrameMotionNeedsMoreThanATick) {
  const struct {
    int16_t first, last;
    // Both motions are placed on their last frame. The one from 5 to 6 passes at once, while the
    // one from 5 to 5, whose first frame is also its last, is held until the third tick.
    int32_t passTick;  // the tick on which the wait passes
  } cases[] = {{5, 5, 3}, {5, 6, 1}};
  for (const auto& r : cases) {
    // The count before the motion is added is the index the new motion gets. Both rows use the
    // same name, so the index tells them apart.
    const int32_t mot = kind->set->motionCount;
    kind->Motion("MOT", r.first, r.last);
    CCharMgr c;
    Start(c, W().Word(kWaitAnimation).Word(kMark).Int(1).End());
    AnimLayer& l = c.layers[0];
    l.motionIndex = mot;
    l.motionSpeed = 1.0f;
    l.motionFrame = static_cast<float>(r.last);
    int32_t passed = 0;
    // The limit of five ticks lets a wait that never passes fail the check with 0 instead of
    // looping forever.
    for (int32_t tick = 1; tick <= 5 && passed == 0; ++tick) {
      c.RunActionScript(1.0f, 1.0f, 0);
      // The wait is the first statement, so the script position leaves the base as soon as the
      // wait has passed.
      if (l.scriptPos != l.scriptBase) passed = tick;
    }
    EXPECT_EQ(passed, r.passTick) << r.first << ".." << r.last;
  }
}

TEST_F(WaitTest, WaitKeyTakesOnlyTheLeadersPress) {
  kind->Motion("MOT", 0, 10);
  const struct {
    const char* name;
    bool controlled, press, atEnd;
    int32_t layerArg;
    int32_t result, input;
  } cases[] = {
      {"leader presses", true, true, false, -1, 2, 1},
      {"leader presses for its layer", true, true, false, 0, 2, 1},
      {"leader presses for the other layer", true, true, false, 1, 0, 0},
      {"leader without a press", true, false, false, -1, 0, 0},
      {"AI member presses, mid motion", false, true, false, -1, 0, 0},
      {"AI member at the motion's end", false, true, true, -1, 1, 0},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c, W().End());
    // Without a controlled character, c stands for a member led by the AI: its press is ignored,
    // and its wait ends with the motion at frame 10.
    game.ControlledCharacter = r.controlled ? &c : nullptr;
    AnimLayer& l = c.layers[0];
    l.motionIndex = 0;
    l.motionSpeed = 1.0f;
    l.motionFrame = r.atEnd ? 10.0f : 4.0f;
    // The input starts at 1, so a 0 afterwards shows that the command itself cleared it.
    l.attackInput = 1;
    // Drops the press of the row before, which would otherwise count for a row without one.
    ClearInputEdges();
    if (r.press) Press("Attack");
    EXPECT_EQ(call(kWaitKey, c, 0, {r.layerArg}), r.result) << r.name;
    EXPECT_EQ(l.attackInput, r.input) << r.name;
    // c ends with this pass of the loop, so the pointer to it must not stay.
    game.ControlledCharacter = nullptr;
  }
  {
    // With flag 409 set the leader's press is not taken either.
    CCharMgr c;
    Start(c, W().End());
    game.ControlledCharacter = &c;
    game.flags.words[409] = 1;
    Press("Attack");
    // With no motion the wait is over anyway, with result 1. A press that was taken would have
    // given 2, so the result shows that the flag held it back.
    EXPECT_EQ(call(kWaitKey, c, 0, {-1}), 1) << "no motion: done";
    EXPECT_EQ(c.layers[0].attackInput, 0);
    game.flags.words[409] = 0;
    game.ControlledCharacter = nullptr;
  }
}

TEST_F(WaitTest, LandingAndJumpingWaits) {
  const struct {
    const char* name;
    uint16_t op;
    int32_t arg;
    uint8_t grounded;
    // vertical is the vertical speed and waited the ticks already spent. A wait gives up once
    // waited is above its limit, not at it: 90 holds and 90.5 passes. WaitFling and WaitJumping
    // use 90, and the variants ending in 2 take the limit from arg.
    float vertical, waited;
    // The bit 0x80000 ends WaitFling in mid air but does not end WaitJumping, which goes on while
    // the character rises.
    uint32_t state;
    int32_t result;
  } cases[] = {
      {"WaitFling in the air", kWaitFling, 0, 0, -1.0f, 0.0f, 0, 0},
      {"WaitFling landed", kWaitFling, 0, 1, 0.0f, 0.0f, 0, 2},
      {"WaitFling in water", kWaitFling, 0, 0, -1.0f, 0.0f, 0x80000, 2},
      {"WaitFling at 90 ticks", kWaitFling, 0, 0, -1.0f, 90.0f, 0, 0},
      {"WaitFling past 90 ticks", kWaitFling, 0, 0, -1.0f, 90.5f, 0, 2},
      {"WaitFling2 past its limit", kWaitFling2, 10, 0, -1.0f, 10.5f, 0, 2},
      {"WaitFling2 within its limit", kWaitFling2, 10, 0, -1.0f, 10.0f, 0, 0},
      {"WaitJumping rising", kWaitJumping, 0, 0, 1.0f, 0.0f, 0, 0},
      {"WaitJumping falling", kWaitJumping, 0, 0, -0.1f, 0.0f, 0, 2},
      {"WaitJumping landed", kWaitJumping, 0, 1, 1.0f, 0.0f, 0, 2},
      {"WaitJumping past 90 ticks", kWaitJumping, 0, 0, 1.0f, 90.5f, 0, 2},
      {"WaitJumping2 past its limit", kWaitJumping2, 3, 0, 1.0f, 3.5f, 0, 2},
      {"WaitJumping in water rising", kWaitJumping, 0, 0, 1.0f, 0.0f, 0x80000, 0},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c, W().End());
    c.motion.grounded = r.grounded;
    c.motion.verticalSpeed = r.vertical;
    c.motion.stateBits = r.state;
    c.layers[0].waitTime = r.waited;
    EXPECT_EQ(call(r.op, c, 0, {r.arg}), r.result) << r.name;
  }
}

TEST_F(WaitTest, WaitProcessComparesTheLabel) {
  const struct {
    // The label is compared with the value by test: 0 passes when they are equal, 1 when they
    // differ, 2 when the label is not above the value, 3 when it is above and 4 when it is not
    // below. 5 and -1 are no known tests and hold even on equal values.
    int32_t label, value, test, layerArg, result;
  } cases[] = {
      {3, 3, 0, -1, 2}, {2, 3, 0, -1, 0}, {2, 3, 1, -1, 2}, {3, 3, 1, -1, 0}, {3, 3, 2, -1, 2}, {4, 3, 2, -1, 0},
      {4, 3, 3, -1, 2}, {3, 3, 3, -1, 0}, {3, 3, 4, -1, 2}, {2, 3, 4, -1, 0}, {3, 3, 5, -1, 0}, {3, 3, -1, -1, 0},
      {2, 3, 0, 1, 2},  // another layer's test is passed over
      {2, 3, 0, 0, 0},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c, W().End());
    c.layers[0].label = r.label;
    EXPECT_EQ(call(kWaitProcess, c, 0, {r.layerArg, r.value, r.test}), r.result)
        << r.label << " " << r.test << " " << r.value << " layer " << r.layerArg;
  }
}

TEST_F(WaitTest, AnUnknownLabelTestHoldsUntilTheAnimationChanges) {
  CCharMgr c;
  Start(c, W().Word(kWaitProcess).Int(-1).Int(0).Int(5).Word(kMark).Int(1).End());
  for (int i = 0; i < 3; ++i) c.RunActionScript(1.0f, 1.0f, 0);
  // A held statement does not move the script position, so the same wait is tried again on the
  // next tick.
  EXPECT_EQ(c.layers[0].scriptPos, c.layers[0].scriptBase);
  // Each held tick adds its step of 1.0 to the wait time.
  EXPECT_EQ(c.layers[0].waitTime, 3.0f);
  const int32_t b = Anim("ANI_B", W().Word(kMark).Int(2).End());
  // The change leaves the first script for good, so its mark 1 never appears.
  c.ChangeAnimation(b, 0, 1);
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(actionMarks, (std::vector<int32_t>{2}));
}

TEST_F(WaitTest, LabelsPrioritiesAndInputWindows) {
  CCharMgr c;
  Start(c, W().End(), true);
  EXPECT_EQ(call(kProcess, c, 1, {7}), 2);
  EXPECT_EQ(c.layers[1].label, 7);
  // A label belongs to the layer that ran the command, so layer 0 still has none.
  EXPECT_EQ(c.layers[0].label, -1);
  EXPECT_EQ(call(kPriority, c, 0, {9}), 2);
  EXPECT_EQ(c.layers[0].priority, 9);

  const struct {
    const char* name;
    uint16_t op;
    // window and input are the values expected afterwards. InputStart meant for the other layer
    // still clears the input, but does not open the window; InputEnd closes the window and leaves
    // the input alone.
    int32_t layerArg, window, input;
  } cases[] = {
      {"InputStart for any layer", kInputStart, -1, 1, 0},
      {"InputStart for this layer", kInputStart, 0, 1, 0},
      {"InputStart for the other layer clears the input only", kInputStart, 1, 0, 0},
      {"InputEnd for the other layer", kInputEnd, 1, 1, 1},
      {"InputEnd for this layer", kInputEnd, 0, 0, 1},
  };
  for (const auto& r : cases) {
    AnimLayer& l = c.layers[0];
    // The window starts in the state opposite to the one the command would write, so a command
    // that did nothing shows up.
    l.inputWindow = r.op == kInputEnd ? 1 : 0;
    l.attackInput = 1;
    EXPECT_EQ(call(r.op, c, 0, {r.layerArg}), 2) << r.name;
    EXPECT_EQ(l.inputWindow, r.window) << r.name;
    EXPECT_EQ(l.attackInput, r.input) << r.name;
  }
}

TEST_F(WaitTest, AnOpenWindowTakesTheLeadersPressEachTick) {
  CCharMgr c;
  // The long wait keeps the script from ending while the window is open.
  Start(c, W().Word(kInputStart).Int(-1).Word(kWait).Int(99).End());
  game.ControlledCharacter = &c;
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].inputWindow, 1);
  EXPECT_EQ(c.layers[0].attackInput, 0);
  // On this tick the script just stands on its wait, so the press is taken because the window is
  // open and not by a statement.
  Press("Attack");
  c.RunActionScript(1.0f, 1.0f, 0);
  EXPECT_EQ(c.layers[0].attackInput, 1);
  game.ControlledCharacter = nullptr;
}

TEST_F(WaitTest, AFollowerFindingTheSoughtLabelRunsOnFromThere) {
  kind->Motion("MOT", 0, 100);
  // Layer 1 follows layer 0, which stands at label 5; WaitFling is no wait
  // of the catch-up list, so it is skipped only while the label is sought.
  CCharMgr c;
  const int32_t a = Start(c,
                          W().Word(kWaitFling)
                              .Word(kProcess)
                              .Int(5)
                              .Word(kWaitFling)
                              .Word(kMark)
                              .Int(1)
                              .End(),
                          true);
  // With the character off the ground, a WaitFling that is really executed holds. Layer 0 stops at
  // the first one, while layer 1 passes it during its search and stops at the second.
  c.motion.grounded = 0;
  for (AnimLayer& l : c.layers) {
    l.motionIndex = 0;
    l.motionSpeed = 1.0f;
  }
  c.layers[0].label = 5;
  // Makes layer 1 follow the animation that layer 0 is playing, so it looks for layer 0's label 5
  // in the script.
  c.layers[1].syncAnim = a;
  c.RunActionScript(1.0f, 1.0f, -1);
  const AnimLayer& f = c.layers[1];
  EXPECT_EQ(f.label, 5);
  EXPECT_EQ(f.seekLabel, -1) << "the search ended at the label";
  // The first WaitFling takes 2 bytes and the Process statement with its number takes 8, so the
  // position is at the second WaitFling.
  EXPECT_EQ(f.scriptPos - f.scriptBase, 2 + 8) << "held on the wait after the label";
  // The mark comes after the second wait, which neither layer gets past.
  EXPECT_EQ(actionMarks, (std::vector<int32_t>{}));
  (void)kSynchro;
}

}  // namespace
