// Animation commands: the node motion of a layer, switches to another
// animation in this tick, the two-layer forms, blocked changes with the
// special-attack rule, the Synchro link and event registrations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actor/char_mgr.h"
#include "chardef/action_script.h"
#include "tests/support/action_call.h"
#include "tests/support/action_char.h"
#include "tests/support/action_marks.h"
#include "tests/support/action_script_writer.h"
#include "tests/chardef/action_codes.h"

namespace {

using W = ActionScriptWriter;

// The scripts of ANI_A and ANI_C only hold, while ANI_B first records mark 2. A 2 in actionMarks
// therefore shows that ANI_B's script has run, not merely that it was selected.
class AnimCommandTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The marks are shared between tests, so those of an earlier test must go first.
    actionMarks.clear();
    Handle(kMark, &MarkStatement);
    Handle(kHold, &HoldStatement);
    a = Anim("ANI_A", W().Word(kHold).End());
    b = Anim("ANI_B", W().Word(kMark).Int(2).Word(kHold).End());
    c2 = Anim("ANI_C", W().Word(kHold).End());
  }
  // A party character with both layers on ANI_A.
  void Start(CCharMgr& c) {
    // Layer -1 in ChangeAnimation addresses both layers, so each test begins with the two in step.
    Bind(c, true);
    c.kind = 1;
    c.ChangeAnimation(a, -1, 1);
  }
  int32_t a = -1, b = -1, c2 = -1;
  // Runs a single statement on a given layer without a whole tick. Its next member then holds the
  // position at which the script goes on.
  ActionCall call;
};

// ANI_S issues the switch and then records mark 1. Marks of {2} mean the rest of ANI_S was skipped
// and ANI_B ran in the same call; {1} means the switch failed and ANI_S simply went on.
TEST_F(AnimCommandTest, NextRunsTheNewScriptInTheSameTickOrGoesOn) {
  const struct {
    const char* name;
    uint16_t op;
    const char* target;
    std::vector<int32_t> marks;
    bool switched;
  } cases[] = {
      {"Next to a known name", kNext, "ANI_B", {2}, true},
      {"Change to a known name", kChange, "ANI_B", {2}, true},
      {"Next to an unknown name", kNext, "ANI_NONE", {1}, false},
      {"Change to an unknown name", kChange, "ANI_NONE", {1}, false},
  };
  for (const auto& r : cases) {
    const int32_t s = Anim("ANI_S", W().Word(r.op).Text(r.target).Word(kMark).Int(1).Word(kHold).End());
    CCharMgr c;
    Bind(c);
    c.kind = 1;
    c.ChangeAnimation(s, 0, 1);
    actionMarks.clear();
    c.RunActionScript(1.0f, 1.0f, 0);
    EXPECT_EQ(actionMarks, r.marks) << r.name;
    const AnimLayer& l = c.layers[0];
    // Nothing may stay pending: a leftover request could switch the layer again later.
    EXPECT_EQ(l.requestAnim, -1) << r.name;
    // lastAnim follows the animation whose script runs, curAnim the one being played, which is how
    // a Next can be told from a Change.
    EXPECT_EQ(l.lastAnim, r.switched ? b : s) << r.name;
    // Next keeps the playing animation; Change replaces it.
    EXPECT_EQ(l.curAnim, r.switched && r.op == kChange ? b : s) << r.name;
  }
}

TEST_F(AnimCommandTest, TwoLayerFormsSwitchTheOtherLayerOnlyWhenBothRunTheSame) {
  const struct {
    const char* name;
    uint16_t op;
    bool same;
  } cases[] = {
      {"Next2, same timed animation", kNext2, true},
      {"Next2, other timed animation", kNext2, false},
      {"Change2, same animation", kChange2, true},
      {"Change2, other animation", kChange2, false},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c);
    // Moving only layer 1 to ANI_C makes the layers differ; otherwise both are still on ANI_A from
    // Start.
    if (!r.same) c.ChangeAnimation(c2, 1, 1);
    AnimLayer& o = c.layers[1];
    // Puts the other layer one 16-bit word into its script with a wait running. A switch must
    // reset both values, and a layer left alone must keep both, so either outcome is visible.
    o.scriptPos = o.scriptBase + 2;
    o.waitTime = 5.0f;
    const uint8_t* otherBase = o.scriptBase;
    EXPECT_EQ(call(r.op, c, 0, {"ANI_B"}), 2) << r.name;
    // The calling layer switches in every row and continues at the start of the new script; only
    // the other layer depends on the comparison.
    EXPECT_EQ(call.next, c.layers[0].scriptBase) << r.name;
    EXPECT_EQ(c.layers[0].lastAnim, b) << r.name;
    if (r.same) {
      EXPECT_EQ(o.lastAnim, b) << r.name;
      EXPECT_EQ(o.curAnim, r.op == kChange2 ? b : a) << r.name;
      EXPECT_EQ(o.scriptPos, o.scriptBase) << r.name;
      EXPECT_EQ(o.waitTime, 0.0f) << r.name;
    } else {
      EXPECT_EQ(o.curAnim, c2) << r.name;
      EXPECT_EQ(o.scriptBase, otherBase) << r.name;
      EXPECT_EQ(o.scriptPos, otherBase + 2) << r.name;
      EXPECT_EQ(o.waitTime, 5.0f) << r.name;
    }
  }
}

TEST_F(AnimCommandTest, CheckChangeCarriesOutAPendingRequest) {
  CCharMgr c;
  Start(c);
  // Kept to show that without a request the statement leaves the position alone. After the request
  // for ANI_B the position must instead be the start of the new script.
  const uint8_t* before = c.layers[0].scriptPos;
  EXPECT_EQ(call(kCheckChange, c, 0), 2);
  EXPECT_EQ(call.next, before) << "no request: the script goes on";
  c.layers[0].requestAnim = b;
  EXPECT_EQ(call(kCheckChange, c, 0), 2);
  EXPECT_EQ(c.layers[0].curAnim, b);
  EXPECT_EQ(call.next, c.layers[0].scriptBase);
}

TEST_F(AnimCommandTest, AnimationStartsTheMotionAtItsEndForItsDirection) {
  // MOT gets index 0 with frames 10 to 40, and MOT2 index 1 with frames 100 to 120. The from and
  // index columns below refer to these.
  kind->Motion("MOT", 10, 40);
  kind->Motion("MOT2", 100, 120);
  const struct {
    const char* name;
    int32_t from;  // the motion playing before; -1 none
    const char* motion;
    const char* mode;
    float speed;
    int32_t blend;
    int32_t index;
    // While blending, frame is -1 and blendFrame holds the new motion's first frame. The starting
    // tick already counts: a blend of 4 leaves 3, and a blend of 1 leaves 0. Without a blend the
    // frame is set directly, for example to 40 for MOT in reverse.
    float frame, motionSpeed, blendLeft, blendFrame;
  } cases[] = {
      {"same motion: no blend, first frame", 0, "MOT", "", 1.0f, 5, 0, 10.0f, 1.0f, 0.0f, 0.0f},
      {"reverse starts at the last frame", 0, "MOT", "reverse", 1.0f, 5, 0, 40.0f, -1.0f, 0.0f, 0.0f},
      {"negative speed starts at the last frame", -1, "MOT", "", -2.0f, 5, 0, 40.0f, -2.0f, 0.0f, 0.0f},
      {"from no motion: no blend", -1, "MOT2", "", 1.0f, 4, 1, 100.0f, 1.0f, 0.0f, 0.0f},
      {"another motion blends", 0, "MOT2", "", 1.0f, 4, 1, -1.0f, 1.0f, 3.0f, 100.0f},
      {"a one-tick blend ends at once", 0, "MOT2", "", 1.0f, 1, 1, -1.0f, 1.0f, 0.0f, 100.0f},
      {"an unknown motion keeps the frame", -1, "NONE", "", 1.0f, 4, -1, 25.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c);
    AnimLayer& l = c.layers[0];
    l.motionIndex = r.from;
    // 25 is neither end of a motion, so a frame still at 25 proves that the unknown name did not
    // touch it.
    l.motionFrame = 25.0f;
    EXPECT_EQ(call(kAnimation, c, 0, {r.motion, r.mode, r.speed, r.blend}), 2) << r.name;
    EXPECT_EQ(l.motionIndex, r.index) << r.name;
    EXPECT_EQ(l.motionFrame, r.frame) << r.name;
    EXPECT_EQ(l.motionSpeed, r.motionSpeed) << r.name;
    EXPECT_EQ(l.blendLeft, r.blendLeft) << r.name;
    // A zero in this column means the row makes no claim about blendFrame.
    if (r.blendFrame != 0.0f) {
      EXPECT_EQ(l.blendFrame, r.blendFrame) << r.name;
    }
  }
  CCharMgr c;
  Start(c);
  // The mode gives the sign and the number the size: reverse at 0.5 becomes -0.5. Stop then sets
  // the speed to 0.
  EXPECT_EQ(call(kStart, c, 0, {"reverse", 0.5f}), 2);
  EXPECT_EQ(c.layers[0].motionSpeed, -0.5f);
  EXPECT_EQ(call(kStop, c, 0), 2);
  EXPECT_EQ(c.layers[0].motionSpeed, 0.0f);
}

// The statement takes a layer, -1 for whichever layer runs it, and an enable value; changeBlocked
// ends up as the opposite of enable. tickLimited is also set on a disable, except for GARN during
// ANI_SP_B2_1, where it becomes 0. The name is matched without regard to case, as the "garn" row
// shows.
TEST_F(AnimCommandTest, EnableChangeBlocksAndPacesExceptDuringASpecialAttack) {
  const int32_t sp2 = Anim("ANI_SP_B2_1", W().Word(kHold).End());
  const struct {
    const char* name;
    const char* who;
    int32_t anim, layerArg, enable;
    int32_t blocked, limited;
  } cases[] = {
      {"disable", "ERK", -1, -1, 0, 1, 1},
      {"enable", "ERK", -1, 0, 1, 0, 0},
      {"for the other layer", "ERK", -1, 1, 0, 0, 5},
      {"GARN in its special attack", "garn", sp2, -1, 0, 1, 0},
      {"VARO does not run on GARN's attack", "VARO", sp2, -1, 0, 1, 1},
      {"GARN outside it", "GARN", -1, -1, 0, 1, 1},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c);
    std::strncpy(c.name, r.who, sizeof c.name - 1);
    if (r.anim != -1) c.ChangeAnimation(r.anim, -1, 1);
    // No row that takes effect leaves 5, so a 5 afterwards shows that the statement was skipped
    // for this layer.
    c.tickLimited = 5;
    c.statementTicks = 0.5;
    EXPECT_EQ(call(kEnableChange, c, 0, {r.layerArg, r.enable}), 2) << r.name;
    EXPECT_EQ(c.layers[0].changeBlocked, r.blocked) << r.name;
    EXPECT_EQ(c.tickLimited, r.limited) << r.name;
  }
}

TEST_F(AnimCommandTest, SynchroNamesTheAnimationToFollow) {
  CCharMgr c;
  Start(c);
  // The statement runs on layer 1 but names layer 0, so it must leave syncAnim at its unset value
  // of -1.
  EXPECT_EQ(call(kSynchro, c, 1, {0, "ANI_B"}), 2);
  EXPECT_EQ(c.layers[1].syncAnim, -1) << "for the other layer";
  EXPECT_EQ(call(kSynchro, c, 1, {-1, "ANI_B"}), 2);
  EXPECT_EQ(c.layers[1].syncAnim, b);
}

// An event whose condition already holds switches at once; otherwise it waits in the layer's first
// free slot. The rows pair each kind with its condition: 9 with grounded, 11 with a negative
// vertical speed, 12 with state bit 0x2000000.
TEST_F(AnimCommandTest, EventAnimationsSwitchAtOnceOrAreRegistered) {
  const struct {
    const char* name;
    uint16_t op;
    int32_t kind;
    uint8_t grounded;
    float vertical;
    uint32_t state;
    bool atOnce;
  } cases[] = {
      {"landing while grounded", kEventChange, 9, 1, 0.0f, 0, true},
      {"landing in the air", kEventChange, 9, 0, 0.0f, 0, false},
      {"state event with its bit", kEventChange, 12, 0, 0.0f, 0x2000000, true},
      {"state event without it", kEventChange, 12, 0, 0.0f, 0, false},
      {"falling", kEventChange, 11, 0, -1.0f, 0, true},
      {"rising", kEventChange, 11, 0, 1.0f, 0, false},
      {"next form, grounded", kEventNext, 9, 1, 0.0f, 0, true},
      {"next form, in the air", kEventNext, 9, 0, 0.0f, 0, false},
  };
  for (const auto& r : cases) {
    CCharMgr c;
    Start(c);
    c.motion.grounded = r.grounded;
    c.motion.verticalSpeed = r.vertical;
    c.motion.stateBits = r.state;
    // Cleared after Start, so that a 1 at the end comes from the statement under test.
    c.animChanged = 0;
    const uint8_t* before = c.layers[0].scriptPos;
    EXPECT_EQ(call(r.op, c, 0, {-1, r.kind, "ANI_B"}), 2) << r.name;
    const AnimLayer& l = c.layers[0];
    const bool keep = r.op == kEventNext;
    if (r.atOnce) {
      EXPECT_EQ(call.next, l.scriptBase) << r.name;
      EXPECT_EQ(l.scriptBase, kind->set->anims[b].script) << r.name;
      // The switch reaches layer 1 too, although the statement ran on layer 0.
      EXPECT_EQ(c.layers[1].scriptBase, kind->set->anims[b].script) << r.name;
      EXPECT_EQ(l.curAnim, keep ? a : b) << r.name;
      EXPECT_EQ(l.eventKind[0], 0) << r.name;
    } else {
      EXPECT_EQ(call.next, before) << r.name;
      EXPECT_EQ(l.eventKind[0], r.kind) << r.name;
      // The slot remembers which form registered it, so a later firing can keep the playing
      // animation for EventNext.
      EXPECT_EQ(l.eventKeep[0], keep ? 1 : 0) << r.name;
      EXPECT_EQ(l.eventAnim[0], b) << r.name;
      EXPECT_EQ(c.layers[1].eventKind[0], 0) << r.name << ": this layer only";
    }
    // EventNext sets the mark even when it only registers; EventChange sets it only when it
    // switches.
    EXPECT_EQ(c.animChanged, keep || r.atOnce ? 1 : 0) << r.name;
  }
}

TEST_F(AnimCommandTest, RegistrationsFillFourSlotsAndKindZeroClearsThem) {
  CCharMgr c;
  Start(c);
  c.motion.grounded = 0;
  // Five registrations meet four slots, which fill in call order, so kinds 1 to 4 stay and 5 finds
  // no room.
  for (int32_t k = 1; k <= 5; ++k) call(kEventChange, c, 0, {-1, k, "ANI_B"});
  const AnimLayer& l = c.layers[0];
  EXPECT_EQ(std::vector<int32_t>(l.eventKind, l.eventKind + 4), (std::vector<int32_t>{1, 2, 3, 4}))
      << "the fifth is dropped";
  call(kEventChange, c, 0, {-1, 0, "ANI_B"});
  EXPECT_EQ(std::vector<int32_t>(l.eventKind, l.eventKind + 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(l.eventAnim[0], -1);
  // An unknown name, or another layer, stores nothing.
  call(kEventChange, c, 0, {-1, 3, "ANI_NONE"});
  // Names layer 1 while running on layer 0, so layer 0's slots stay empty.
  call(kEventChange, c, 0, {1, 3, "ANI_B"});
  EXPECT_EQ(l.eventKind[0], 0);
  // Kind 15 clears act flag 0x1 of both layers first.
  c.SetActFlag(-1, 0x1);
  call(kEventChange, c, 0, {-1, 15, "ANI_B"});
  EXPECT_EQ(c.layers[0].actFlags & 0x1u, 0u);
  EXPECT_EQ(c.layers[1].actFlags & 0x1u, 0u);
  // Slot 0 was free again after the clearing, so kind 15 lands there.
  EXPECT_EQ(l.eventKind[0], 15);
}

// Two scripts that keep switching to each other could run forever inside one tick, so the run must
// end by itself and still return 1.
TEST_F(AnimCommandTest, EntriesThatKeepFiringEndWithinTheTick) {
  // Each animation registers a wall-contact switch to the other; against a
  // wall both entries fire on every run.
  const int32_t x = Anim("ANI_X", W().Word(kEventChange).Int(-1).Int(13).Text("ANI_Y").Word(kHold).End());
  // Names are stored as text, so ANI_X can name ANI_Y before ANI_Y is registered.
  const int32_t y = Anim("ANI_Y", W().Word(kEventChange).Int(-1).Int(13).Text("ANI_X").Word(kHold).End());
  CCharMgr c;
  Bind(c);
  c.kind = 1;
  c.motion.grounded = 0;
  c.motion.wallCounter = 2;
  c.ChangeAnimation(x, -1, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.RunActionScript(1.0f, 1.0f, -1), 1);
  // Which of the two is current when the run ends is left open; it must only be one of them.
  EXPECT_TRUE(c.layers[0].curAnim == x || c.layers[0].curAnim == y);
}

}  // namespace
