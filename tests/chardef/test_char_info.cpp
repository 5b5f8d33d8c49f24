// Character information by index: what each index reads of party
// characters and monsters, the distances cached for a tick, and indices
// that write nothing.
#include <gtest/gtest.h>

#include <functional>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "script/expr/script_value.h"
#include "tests/actor/actor_fixture.h"

namespace {

// Checks what GetInfo writes and returns for an index, given a character whose fields the test has
// just set. Read seeds the output with a marker, calls GetInfo and hands the value back, and the
// two Expect helpers compare its type tag as well as its number. A read can have effects of its
// own: it may put a weapon away, or keep a distance until ClearFrameFlags, so the order of reads
// and changes matters in those tests.
class CharInfoTest : public ActorTest {
protected:
  void TearDown() override {
    // The distance test points this at a character on its stack, so it must be cleared before
    // anything later follows it.
    game.ControlledCharacter = nullptr;
    game.flags.words[409] = 0;
    ActorTest::TearDown();
  }
  // The value the index gives, starting from a marker the read may leave.
  static ScriptValue Read(CCharMgr& c, int32_t index, int32_t* result = nullptr) {
    ScriptValue v{};
    // No table row sets a property to -777, so finding it afterwards means that nothing was
    // written.
    v.SetInt(-777);
    const int32_t r = c.GetInfo(&v, index);
    if (result != nullptr) *result = r;
    return v;
  }
  static void ExpectInt(const ScriptValue& v, int32_t i) {
    EXPECT_EQ(v.isFloat, 0u);
    EXPECT_EQ(v.i, i);
  }
  static void ExpectFloat(const ScriptValue& v, float f) {
    EXPECT_EQ(v.isFloat, 1u);
    EXPECT_FLOAT_EQ(v.f, f);
  }
};

TEST_F(CharInfoTest, IndicesReadTheirPropertyWithTheirTypeAndResult) {
  struct Case {
    const char* name;
    uint32_t kind;
    std::function<void(CCharMgr&)> set;
    int32_t index;
    bool isFloat;
    // Holds the expected integers too; they are small enough to be exact in a float and are cast
    // back for the comparison.
    float value;
    int32_t result;
  };
  // Leaving the value alone and returning 0 are separate things: kind 2 at index 1 keeps the
  // marker yet returns 1, while the missing equipment of a monster writes -1 and returns 0. For
  // index 60 a captureWord of 0 means held, so a fresh character must start with another value to
  // read as free.
  const Case cases[] = {
      {"monster engaged", 4, [](CCharMgr& c) { c.thinkState.alertState = kAlertEngaged; }, 1, false, 1, 1},
      {"monster noticed", 4, [](CCharMgr& c) { c.thinkState.alertState = kAlertNoticed; }, 1, false, 1, 1},
      {"monster back from a chant", 4, [](CCharMgr& c) { c.thinkState.alertState = kAlertChantDone; }, 1, false, 1,
       1},
      {"monster idle", 4, [](CCharMgr& c) { c.thinkState.alertState = kAlertIdle; }, 1, false, 0, 1},
      {"another kind leaves the value", 2, [](CCharMgr&) {}, 1, false, -777, 1},
      {"monster without a target", 4, [](CCharMgr&) {}, 54, true, 999999.0f, 0},
      {"monster with kinds 24 and 26", 4,
       [](CCharMgr& c) {
         // Index 52 is a bit mask: kind 24 gives 1, kind 25 gives 2 and kind 26 gives 4. Here 26
         // and 24 make 4 + 1 = 5, kind 60 adds nothing, and the amount of 50 counts like 100.
         c.status.attrs[1] = {26, 100};
         c.status.attrs[4] = {24, 50};
         c.status.attrs[5] = {60, 100};
       },
       52, false, 5, 0},
      {"monster with kind 25", 4, [](CCharMgr& c) { c.status.attrs[0] = {25, 100}; }, 52, false, 2, 0},
      {"monster with kind 24", 4, [](CCharMgr& c) { c.status.attrs[2] = {24, 100}; }, 52, false, 1, 0},
      {"kinds of a party character are not read", 1, [](CCharMgr& c) { c.status.attrs[0] = {25, 100}; }, 52, false,
       0, 0},
      {"weapon of a monster", 4, [](CCharMgr&) {}, 15, false, -1, 0},
      {"second accessory of a monster", 4, [](CCharMgr&) {}, 18, false, -1, 0},
      {"first shortcut of a monster", 4, [](CCharMgr&) {}, 19, false, -1, 0},
      {"last shortcut of a monster", 4, [](CCharMgr&) {}, 22, false, -1, 0},
      {"invulnerable: the larger layer", 4,
       [](CCharMgr& c) {
         // The larger time is put in the second layer, so reading the first layer alone would give
         // 3 and fail.
         c.layers[0].mutekiTime = 3.0f;
         c.layers[1].mutekiTime = 8.5f;
       },
       23, true, 8.5f, 0},
      {"poison", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentPoison] = 1.0f; }, 62, false, 1, 0},
      {"paralysis", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentParalyze] = 0.5f; }, 63, false, 1, 0},
      {"misfortune", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentMisfortune] = 9.0f; }, 64, false, 1, 0},
      {"curse", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentCurse] = 9.0f; }, 65, false, 1, 0},
      {"heavy", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentHeavy] = 9.0f; }, 66, false, 1, 0},
      {"freeze", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentFreeze] = 9.0f; }, 67, false, 1, 0},
      {"flame", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentFlame] = 9.0f; }, 68, false, 1, 0},
      {"flame not running", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentFreeze] = 9.0f; }, 68, false, 0,
       0},
      {"poison run out", 4, [](CCharMgr& c) { c.motion.ailments.timers[kAilmentPoison] = -1.0f; }, 62, false, 0, 0},
      {"work float", 4, [](CCharMgr& c) { c.motion.propFloat[2] = 2.5f; }, 31, true, 2.5f, 1},
      {"work integer 5", 4, [](CCharMgr& c) { c.motion.propWordB[1] = 12; }, 34, false, 12, 1},
      {"home point z", 4, [](CCharMgr& c) { c.objFlags.revivePos.z = -4.0f; }, 43, true, -4.0f, 1},
      {"the next order of a monster", 4, [](CCharMgr& c) { c.thinkState.order.defaultCode = 3; }, 57, false, 3, 0},
      {"the order of a monster", 4,
       [](CCharMgr& c) {
         // Both codes are set to show which wins: code 7 is read in place of the default 3, which
         // the row before gets when no order is set.
         c.thinkState.order.defaultCode = 3;
         c.thinkState.order.code = 7;
       },
       57, false, 7, 0},
      {"facing mode of a monster", 4, [](CCharMgr& c) { c.thinkState.facingMode = kFacingTarget; }, 58, false, 2, 0},
      {"held by a monster", 4, [](CCharMgr& c) { c.captureWord = 0; }, 60, false, 1, 0},
      {"free", 4, [](CCharMgr&) {}, 60, false, 0, 0},
      {"swimming ground", 4, [](CCharMgr& c) { c.motion.stateBits = 0x80000; }, 61, false, 8, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The object is a CPlayer for the monster rows as well, so the kind field, not the C++ type,
    // decides what GetInfo reads.
    CPlayer c;
    c.kind = k.kind;
    k.set(c);
    // No row expects -1, so a result that was not filled in shows up.
    int32_t result = -1;
    const ScriptValue v = Read(c, k.index, &result);
    if (k.isFloat)
      ExpectFloat(v, k.value);
    else
      ExpectInt(v, static_cast<int32_t>(k.value));
    EXPECT_EQ(result, k.result);
  }
}

TEST_F(CharInfoTest, AnIndexOutsideTheTableWritesNothing) {
  CCharMgr c;
  c.kind = 1;
  // One index below the table, two gaps inside its range, the first one past index 68, and one far
  // beyond.
  for (int32_t index : {-1, 37, 40, 69, 1000}) {
    int32_t result = -1;
    ExpectInt(Read(c, index, &result), -777);
    EXPECT_EQ(result, 0) << index;
  }
}

TEST_F(CharInfoTest, TheWeaponIsPutAwayWhileFlag409IsSet) {
  CPlayer p;
  p.kind = 1;
  p.motion.weaponDrawn = 1;
  ExpectInt(Read(p, 1), 1);
  // The flag does more than hide the weapon: the next read clears weaponDrawn itself, which is why
  // lifting the flag does not bring the weapon back.
  game.flags.words[409] = 1;
  ExpectInt(Read(p, 1), 0);
  EXPECT_EQ(p.motion.weaponDrawn, 0);
  game.flags.words[409] = 0;
  ExpectInt(Read(p, 1), 0);  // until the byte is set again
  p.motion.weaponDrawn = 1;
  ExpectInt(Read(p, 1), 1);
}

TEST_F(CharInfoTest, RisingAndFallingFollowAJump) {
  CCharMgr c;
  c.kind = 4;
  c.motion.grounded = 1;
  auto expect = [&](int32_t rising, int32_t falling) {
    ExpectInt(Read(c, 44), rising);
    ExpectInt(Read(c, 45), falling);
  };
  // On the ground a vertical speed of 0 is neither rising nor falling; the same speed in the air
  // counts as falling further down.
  expect(0, 0);
  ASSERT_EQ(c.Jump(0.5f), 1);
  expect(1, 0);
  // The top of the jump: rising needs a speed above 0, so this already reads as falling although
  // the latch is not set yet.
  c.motion.verticalSpeed = 0.0f;
  expect(0, 1);
  c.motion.verticalSpeed = -0.3f;
  c.motion.falling = 1;
  expect(0, 1);
  c.motion.verticalSpeed = 0.2f;
  expect(0, 1);  // the latch holds while it is set
  // Contact, latch and speed are all reset, as after a landing; a latch left set would still read
  // as falling.
  c.motion.grounded = 1;
  c.motion.falling = 0;
  c.motion.verticalSpeed = 0.0f;
  expect(0, 0);
}

TEST_F(CharInfoTest, DistancesAreMeasuredOncePerTick) {
  CCharMgr leader, c, target;
  // A 3-4-5 triangle from the origin, where the other characters stand, so the distance is exactly
  // 5.
  leader.SetPos(3.0f, 4.0f, 0.0f);
  game.ControlledCharacter = &leader;
  ExpectFloat(Read(leader, 53), 0.0f);
  ExpectFloat(Read(c, 53), 5.0f);
  // Moves the leader 12 units away along z, which also shows that height counts in the distance.
  leader.SetPos(0.0f, 0.0f, 12.0f);
  ExpectFloat(Read(c, 53), 5.0f);  // cached for the tick
  target.SetPos(0.0f, 0.0f, 2.0f);
  c.motion.target = &target;
  ExpectFloat(Read(c, 54), 2.0f);  // each index has its own bit
  c.ClearFrameFlags();
  ExpectFloat(Read(c, 53), 12.0f);
  // Index 54 has not been read since the flags were cleared, so the missing target is seen at once
  // and not hidden by the cached 2.
  c.motion.target = nullptr;
  ExpectFloat(Read(c, 54), 999999.0f);
}

}  // namespace
