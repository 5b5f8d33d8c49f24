/*
 * Checks the tick update of live effects: their timing, event entries, hooks, hits, endings,
 * motion and placement. A test defines effects, creates them in slots and moves them on with Tick,
 * then reads the object in the slot, the number of live effects of an id and the recorded hook
 * calls. Creation already runs a first update at time 0, so values and spawns can be checked
 * before any tick. An effect runs in time up to its length and then through an ending phase, and
 * its slot is freed only after frames have been drawn.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>

#include "tests/effect/live_fixture.h"

namespace {

using EfxUpdateTest = LiveEffectTest;

constexpr int32_t kChild = 50;  // a long-lived effect that parents spawn
constexpr float kUpdateTolerance = 1e-4f;

// The base comes in by value, so the caller's own copy stays unchanged. An event is a kind, a
// parameter that is mostly a frame, and two numbers whose meaning depends on the kind. For
// spawning kinds these are the child's id and a count.
EfxBaseSpec WithEvent(EfxBaseSpec base, int entry, std::array<int32_t, 4> event) {
  base.events[entry] = event;
  return base;
}

void ExpectNear(const Vec4& actual, float x, float y, float z) {
  EXPECT_NEAR(actual.x, x, kUpdateTolerance);
  EXPECT_NEAR(actual.y, y, kUpdateTolerance);
  EXPECT_NEAR(actual.z, z, kUpdateTolerance);
}

TEST_F(EfxUpdateTest, AnEffectEndsAtItsLengthAndGoesOnceAFrameWasDrawn) {
  Define({Def(1, {.length = 30})});
  const int32_t slot = Create(1);
  EXPECT_FLOAT_EQ(Obj(slot).time, 0.0f);
  Ticks(29);
  // A countdown of 0 means the effect is not ending yet. Other tests rely on this as their loop
  // condition.
  EXPECT_FLOAT_EQ(Obj(slot).endCountdown, 0.0f);
  Tick();
  EXPECT_FLOAT_EQ(Obj(slot).time, 30.0f);
  // Without ending entries there is no ending phase, but the countdown must be above 0 to mark the
  // effect as ending, hence the tiny value.
  EXPECT_FLOAT_EQ(Obj(slot).endCountdown, 0.000001f);
  EXPECT_EQ(Obj(slot).updated, 1) << "drawn at frame 30";

  Tick();
  EXPECT_TRUE(IsLive(slot)) << "still in use by the frame being drawn";
  EXPECT_EQ(Obj(slot).updated, 0);
  // The tick without a drawn frame and the one after the first counter step both leave the slot in
  // use. It goes on the tick after the second step.
  gs_->frame_counter += 1;
  Tick();
  EXPECT_TRUE(IsLive(slot));
  gs_->frame_counter += 1;
  Tick();
  EXPECT_FALSE(IsLive(slot));
  // A freed slot has also left its group and the list of created effects, so that nothing can
  // reach it by those ways.
  EXPECT_EQ(Obj(slot).groupId, -1);
  EXPECT_EQ(GetEfxLiveLists().createdHead, -1);
}

TEST_F(EfxUpdateTest, AnEffectOfNegativeLengthStillEnds) {
  // Time counts up from 0 and never equals -5, so the end has to be found by comparing and not by
  // meeting the length exactly.
  Define({Def(1, {.length = -5})});
  const int32_t slot = Create(1);
  Tick();
  DrawFrame();
  Tick();
  EXPECT_FALSE(IsLive(slot));
}

TEST_F(EfxUpdateTest, EndingEntriesFireAsTheEndingPhaseGrows) {
  // Entry 0 spawns two children 10 frames into the ending, and entry 1 calls hook 3 with 1 and 33
  // after 5 frames.
  EfxBaseSpec base = WithEvent({.length = 5}, 0, {2, 10, kChild, 2});
  base.events[1] = {7, 5, 1, 33};
  Define({Def(1, base), Def(kChild, {.length = 1000})});
  const int32_t slot = Create(1);
  Ticks(5);
  // This is the parameter of 10 plus the tiny value that marks an ending. The entry at 5 frames
  // does not shorten it.
  EXPECT_FLOAT_EQ(Obj(slot).endCountdown, 10.000001f) << "the ending lasts the kind-2 param";
  Ticks(4);
  // The fifth tick only started the ending, so four more bring the ending time to 4, one short of
  // the entry.
  EXPECT_TRUE(CallsOf(3).empty());
  Tick();
  ASSERT_EQ(CallsOf(3).size(), 1u);
  const HookCall sound = CallsOf(3)[0];
  EXPECT_FLOAT_EQ(sound.endTime, 5.0f);
  EXPECT_EQ(sound.slot, slot);
  EXPECT_EQ(std::make_tuple(sound.a, sound.b, sound.c), std::make_tuple(0, 1, 33));
  Ticks(4);
  EXPECT_EQ(LiveOf(kChild), 0);
  EXPECT_EQ(Obj(slot).updated, 0) << "an ending effect is not drawn";
  Tick();
  EXPECT_FLOAT_EQ(Obj(slot).endTime, 10.0f);
  EXPECT_EQ(LiveOf(kChild), 2);
  DrawFrame();
  // The ending is over and a frame was drawn, yet the slot is held for one more update. Freed
  // here, it could be taken by another effect while the children still read it.
  Tick();
  EXPECT_TRUE(IsLive(slot)) << "its new children read it in their first update";
  Tick();
  EXPECT_FALSE(IsLive(slot));
  EXPECT_EQ(CallsOf(3).size(), 1u);
}

TEST_F(EfxUpdateTest, AnImmediateStopSkipsTheEndingEntries) {
  EfxBaseSpec base = WithEvent({.length = 50}, 0, {2, 10, kChild, 1});
  // The parameter of 0 would make this entry fire as soon as an ordinary ending began, which makes
  // its silence below meaningful.
  base.events[1] = {7, 0, 1, 1};
  Define({Def(1, base), Def(kChild, {.length = 1000})});
  const int32_t slot = Create(1);
  Tick();
  // The third argument of 1 asks for the immediate stop. With 0 the effect would go through its
  // ending phase.
  EfxStopById(lib.get(), 1, 1, 0);
  DrawFrame();
  Tick();
  EXPECT_FALSE(IsLive(slot));
  EXPECT_EQ(LiveOf(kChild), 0);
  EXPECT_TRUE(CallsOf(3).empty());
}

// The parent's frames at which children appeared.
struct SpawnCase {
  const char* what;
  std::array<int32_t, 4> event;
  // The frames a tick moves on. A step above 1 can jump over an entry's frame, which must then
  // fire on the next tick.
  float step;
  std::vector<std::pair<int, int>> spawns;  // (frame, children)
};

TEST_F(EfxUpdateTest, SpawningEntriesFireAtTheirFrames) {
  // In the case of every 3 at step 2, the boundaries 3, 6, 9, 12, 15 and 18 are passed on the
  // ticks that reach 4, 6, 10, 12, 16 and 18. Kind 10 uses its count as the number of rounds with
  // one child each, while kind 11 uses it as a chance, tried at 100 and 0.
  const SpawnCase cases[] = {
      {"kind 1 at its frame", {1, 6, kChild, 2}, 1, {{6, 2}}},
      {"kind 1 at frame 0 spawns at creation", {1, 0, kChild, 1}, 1, {{0, 1}}},
      {"kind 3 every 4", {3, 4, kChild, 1}, 1, {{4, 1}, {8, 1}, {12, 1}, {16, 1}, {20, 1}}},
      {"kind 3 every 4 at step 2", {3, 4, kChild, 1}, 2, {{4, 1}, {8, 1}, {12, 1}, {16, 1}, {20, 1}}},
      {"kind 3 every 3 at step 2 catches each boundary", {3, 3, kChild, 2}, 2,
       {{4, 2}, {6, 2}, {10, 2}, {12, 2}, {16, 2}, {18, 2}}},
      {"kind 3 with param 0 spawns nothing", {3, 0, kChild, 1}, 1, {}},
      {"kind 10 twice", {10, 5, kChild, 2}, 1, {{5, 1}, {10, 1}}},
      {"kind 10 twice at step 2", {10, 5, kChild, 2}, 2, {{6, 1}, {10, 1}}},
      {"kind 11 always at count 100", {11, 4, kChild, 100}, 1, {{4, 1}, {8, 1}, {12, 1}, {16, 1}, {20, 1}}},
      {"kind 11 never at count 0", {11, 4, kChild, 0}, 1, {}},
  };
  // The child lives in a file of its own, so releasing a case's file leaves its definition in
  // place.
  Define({Def(kChild, {.length = 1000})}, "child");
  int n = 0;
  for (const SpawnCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = "spawn" + std::to_string(n++);
    Define({Def(1, WithEvent({.length = 20}, 0, c.event))}, file);
    std::vector<std::pair<int, int>> seen;
    int before = 0;
    auto look = [&](float frame) {
      // Only a change in the count is noted, as the number of children added since the last look.
      if (LiveOf(kChild) != before) seen.emplace_back(static_cast<int>(frame), LiveOf(kChild) - before);
      before = LiveOf(kChild);
    };
    const int32_t slot = Create(1);
    // Looking before the first tick catches children that were spawned by the creation itself.
    look(0.0f);
    while (Obj(slot).endCountdown <= 0.0f) {
      Tick(c.step);
      look(Obj(slot).time);
    }
    EXPECT_EQ(seen, c.spawns);
    // Frees id 1 for the next case. That case starts counting from 0 again, so it also relies on
    // this release to clear the children left over here.
    EfxReleaseFile(lib.get(), file.c_str());
  }
}

TEST_F(EfxUpdateTest, OnceRandomSpawnsOnceBetweenItsFrames) {
  // The two numbers around the child's id are the first and the last frame at which the spawn may
  // happen.
  Define({Def(1, WithEvent({.length = 30}, 0, {12, 10, kChild, 20})), Def(kChild, {.length = 1000})});
  for (float step : {1.0f, 2.0f})
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "step " << step << " seed " << seed);
      // A fixed seed makes a failing run repeatable, and twelve of them try different frames
      // within the range.
      crt::srand(seed);
      const int32_t slot = Create(1);
      int first = -1;
      while (Obj(slot).endCountdown <= 0.0f) {
        Tick(step);
        if (first < 0 && LiveOf(kChild) > 0) first = static_cast<int>(Obj(slot).time);
      }
      // The count is taken after the whole run, so a second spawn would show as well as a missing
      // one.
      EXPECT_EQ(LiveOf(kChild), 1);
      EXPECT_GE(first, 10);
      EXPECT_LE(first, 20);
      // The children live for 1000 frames and would be counted in the next round if they were not
      // cleared.
      EfxResetAll(lib.get());
    }
}

TEST_F(EfxUpdateTest, OnceRandomWithExtremeFramesStaysInRange) {
  // (count - param) x state exceeds 32 bits: the frame is worked out in 64.
  Define({Def(1, WithEvent({.length = 30}, 0, {12, 0, kChild, INT32_MAX})),
          Def(2, WithEvent({.length = 30}, 0, {12, INT32_MIN + 1, kChild, INT32_MAX})),
          Def(kChild, {.length = 1000})});
  for (int32_t id : {1, 2})
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      crt::srand(seed);
      const int32_t slot = Create(id);
      while (Obj(slot).endCountdown <= 0.0f) Tick();
      // Definition 2's range also covers frames before 0, so whether its child appears depends on
      // the seed. No more than one is all that holds for both.
      EXPECT_LE(LiveOf(kChild), 1);
      if (id == 1) { EXPECT_EQ(LiveOf(kChild), 0) << "its frame lies far past the effect's end"; }
      EfxResetAll(lib.get());
    }
}

TEST_F(EfxUpdateTest, HitHooksRunFromTheSecondUpdate) {
  EfxDefWriter def = Def(1, {.length = 100});
  // One key at frame 0 holds the radius at 3 for the whole life, so the first and last calls can
  // expect the same value.
  def.Track("COLL", {1, 0x1 | 0x4, 10}, {{.frame = 0, .value = {3, 0, 0, 0}}});
  EfxDefWriter unkeyed = Def(2, {.length = 100});
  // This track is enabled but has no keys. If it took part, hook 0 would be called ten times in
  // five ticks.
  unkeyed.Track("COLL", {1, 0x1, 10}, {});
  Define({def, unkeyed});
  const int32_t slot = Create(1);
  Create(2);
  EXPECT_TRUE(CallsOf(0).empty()) << "not on the first update";
  EXPECT_TRUE(CallsOf(1).empty());
  // The first update already works out the sphere, although it does not call the hooks.
  EXPECT_FLOAT_EQ(Obj(slot).hitSphere[0], 3.0f);
  Ticks(5);
  ASSERT_EQ(CallsOf(0).size(), 5u) << "only the keyed hit sphere";
  EXPECT_EQ(CallsOf(1).size(), 5u);
  EXPECT_FLOAT_EQ(CallsOf(0)[0].radius, 3.0f);
  EXPECT_FLOAT_EQ(CallsOf(1)[4].radius, 3.0f);
  EXPECT_EQ(CallsOf(0)[0].slot, slot);
}

TEST_F(EfxUpdateTest, AHitEndsTheEffectAndStartsItsChildrenAtTheHitPoint) {
  // Kind 4 children belong to a hit from hook 0 and kind 5 children to one from hook 1. Only hook
  // 0 answers in this test.
  EfxBaseSpec base = WithEvent({.length = 100, .behaviourFlags = 0x10 | 0x200}, 0, {4, 0, kChild, 1});
  base.events[1] = {5, 0, kChild + 1, 1};
  EfxDefWriter def = Def(1, base);
  def.Track("COLL", {1, 0x1 | 0x2, 10}, {{.frame = 0, .value = {1, 0, 0, 0}}});
  Define({def, Def(kChild, {.length = 1000}), Def(kChild + 1, {.length = 1000})});
  // The effect and its child keep a pointer to this number, so it must live as long as they do.
  float hitScale = 0.5f;
  // The game's dispatch writes the point of impact and starts the on-hit
  // children itself; the update must not start them again.
  onHit = [&](int hook, EfxSlot* slot, Vec4* point) {
    if (hook != 0) return;
    *point = Vec4::Vec4XYZ(7, 8, 9);
    slot->object->hitATimeScale = &hitScale;
    EfxSpawnOnHit(lib.get(), slot, point);
  };
  hitAnswer[0] = 1;
  const int32_t slot = Create(1, Vec4::Vec4XYZ(1, 1, 1));
  Tick();
  EXPECT_FLOAT_EQ(Obj(slot).endCountdown, 1.0f) << "a hit ending lasts one frame more";
  EXPECT_FLOAT_EQ(Obj(slot).endTime, 0.0f);
  // Exactly one child shows that only the hook started it; had the update done so too, there would
  // be two.
  ASSERT_EQ(LiveOf(kChild), 1);
  EXPECT_EQ(LiveOf(kChild + 1), 0) << "hook B reported nothing";
  for (int32_t i = 0; i < kEfxSlotCount; ++i) {
    // Nothing hands back the child's slot, so it is looked for among the live slots by its
    // definition's id.
    if (!IsLive(i) || Slot(i).def->Id() != kChild) continue;
    ExpectNear(At(Obj(i).base), 7, 8, 9);
    EXPECT_EQ(Obj(i).matrixGiven, 1);
    // The pointer itself is compared, as the child has to share the time scale set by the hook and
    // follow later changes to it.
    EXPECT_EQ(Obj(i).timeScale, &hitScale);
  }
}

TEST_F(EfxUpdateTest, AnEffectEndedByItsOwnHitHookIsLeftAlone) {
  EfxDefWriter def = Def(1, WithEvent({.length = 100}, 0, {4, 0, kChild, 3}));
  def.Track("COLL", {1, 0x1, 10}, {{.frame = 0, .value = {1, 0, 0, 0}}});
  Define({def, Def(kChild, {.length = 1000})});
  const int32_t slot = Create(1);
  // Whatever the hit sets off clears every effect.
  onHit = [&](int, EfxSlot*, Vec4*) { EfxResetAll(lib.get()); };
  hitAnswer[0] = 1;
  Tick();
  EXPECT_FALSE(IsLive(slot));
  EXPECT_EQ(LiveOf(kChild), 0) << "no children of an effect that is gone";
  // This is the draw pass of a free slot. The update must not write another one after the reset.
  EXPECT_EQ(Obj(slot).drawPass, 255);
  EXPECT_EQ(Obj(slot).updated, 0) << "a free slot is never drawn";
  EXPECT_TRUE(CallsOf(8).empty());
}

TEST_F(EfxUpdateTest, TickHooksGetTheirEntriesArguments) {
  // Kinds 6, 8 and 9 lead to hooks 2, 4 and 5, and the two behaviour flags switch on hooks 6 and
  // 7. The numbers in the entries all differ in each position, so a mixed-up argument would show.
  EfxBaseSpec base = WithEvent({.length = 10, .behaviourFlags = 0x4 | 0x8}, 0, {6, 3, 2, 17});
  base.events[1] = {8, 4, 5, 6};
  base.events[2] = {9, 7, 8, 9};
  EfxBaseSpec screen = base;
  screen.drawFlags = 0x8;
  Define({Def(1, base), Def(2, screen)});
  Create(1);
  Ticks(3);
  ASSERT_EQ(CallsOf(2).size(), 1u);
  EXPECT_FLOAT_EQ(CallsOf(2)[0].time, 3.0f);
  // Kind 6 uses its first number as the frame at which it fires, so the hook gets 0 in that place.
  // Kinds 8 and 9 pass on all three.
  EXPECT_EQ(std::make_tuple(CallsOf(2)[0].a, CallsOf(2)[0].b, CallsOf(2)[0].c), std::make_tuple(0, 2, 17));
  // One call comes from the creation and three from the ticks.
  ASSERT_EQ(CallsOf(4).size(), 4u) << "every advancing update, the first too";
  EXPECT_EQ(std::make_tuple(CallsOf(4)[0].a, CallsOf(4)[0].b, CallsOf(4)[0].c), std::make_tuple(4, 5, 6));
  EXPECT_EQ(std::make_tuple(CallsOf(5)[3].a, CallsOf(5)[3].b, CallsOf(5)[3].c), std::make_tuple(7, 8, 9));
  EXPECT_EQ(CallsOf(6).size(), 4u);
  EXPECT_EQ(CallsOf(7).size(), 4u);

  // Cleared before the creation, because the first update already makes the calls that are counted
  // next.
  calls.clear();
  const int32_t flat = Create(2);
  EXPECT_TRUE(CallsOf(6).empty()) << "no owner hooks for screen-space effects";
  EXPECT_TRUE(CallsOf(7).empty());
  ASSERT_EQ(CallsOf(4).size(), 1u);
  EXPECT_EQ(CallsOf(4)[0].slot, flat);
}

TEST_F(EfxUpdateTest, AStandingStillEffectStillChecksTheGround) {
  Define({Def(1, {.length = 10})});
  // A time scale of 0 makes each step 0 frames long, so the effect is updated without moving on.
  float still = 0.0f;
  const int32_t slot = Create(1, {}, nullptr, 0, -1, &still);
  ASSERT_EQ(CallsOf(9).size(), 1u);
  EXPECT_EQ(std::make_tuple(CallsOf(9)[0].a, CallsOf(9)[0].b, CallsOf(9)[0].c), std::make_tuple(0, 0, 0));
  Ticks(3);
  EXPECT_FLOAT_EQ(Obj(slot).time, 0.0f);
  // One repeating check a tick, although no time passes. Skipping the update for a step of 0 would
  // lose these.
  ASSERT_EQ(CallsOf(8).size(), 3u);
  EXPECT_EQ(CallsOf(8)[0].a, 1) << "the repeating check";
  // The first check belongs to the creation and is not repeated by the ticks.
  EXPECT_EQ(CallsOf(9).size(), 1u);

  // Without hook 9 the first update puts the effect in pass 0.
  lib->hooks.FirstGroundCheckHook = nullptr;
  EXPECT_EQ(Obj(Create(1)).drawPass, 0);
}

TEST_F(EfxUpdateTest, HalfTheTickStepAtSixtyFramesASecond) {
  Define({Def(1, {.length = 10})});
  SetMeasuredFrameRate(60.0f);
  float scale = 3.0f;
  const int32_t slot = Create(1, {}, nullptr, 0, -1, &scale);
  // One tick at 60 frames a second is half a frame, and the scale of 3 makes it 1.5.
  Tick();
  EXPECT_FLOAT_EQ(Obj(slot).time, 1.5f);
}

TEST_F(EfxUpdateTest, ChildrenDetachWhenTheirParentEnds) {
  // Both children follow the parent's matrix. Flag 0x40 is their only difference and decides
  // whether the child ends with its parent.
  Define({Def(1, {.length = 100}), Def(2, {.attachMode = 2, .length = 100, .behaviourFlags = 0x40}),
          Def(3, {.attachMode = 2, .length = 100})});
  const int32_t parent = Create(1, Vec4::Vec4XYZ(5, 0, 0));
  auto child = [&](int32_t id) {
    return EfxCreateChild(lib.get(), id, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent), 0, nullptr,
                          nullptr);
  };
  const int32_t ending = child(2);
  const int32_t staying = child(3);
  Tick();
  ExpectNear(Obj(staying).position, 5, 0, 0);
  EXPECT_EQ(Obj(parent).childRefs, 2) << "both children read it in this tick";

  // The third argument of 0 gives the parent an ordinary ending, so it is still there when the
  // children let go of it.
  EfxStopById(lib.get(), 1, 0, 0);
  Tick();
  EXPECT_GT(Obj(parent).endCountdown, 0.0f);
  EXPECT_EQ(Obj(ending).parentSlot, kEfxDetached);
  EXPECT_FLOAT_EQ(Obj(ending).endCountdown, 1.0f) << "it ends with its parent";
  EXPECT_EQ(Obj(staying).parentSlot, kEfxDetached);
  EXPECT_FLOAT_EQ(Obj(staying).endCountdown, 0.0f);

  // The parent goes and another effect takes its slot: the child stays on
  // the parent's last matrix.
  DrawFrame();
  Ticks(3);
  ASSERT_FALSE(IsLive(parent));
  // Setting the cursor just before the parent's old slot makes the next creation take that slot
  // again. Without this the new effect could land elsewhere and the check would prove nothing.
  lib->slotCursor = parent - 1;
  const int32_t stranger = Create(1, Vec4::Vec4XYZ(100, 0, 0));
  EXPECT_EQ(stranger, parent);
  Tick();
  // A child that still read the slot would now stand at x 100.
  ExpectNear(Obj(staying).position, 5, 0, 0);
}

TEST_F(EfxUpdateTest, EndingsPassToTheParentAndTheSiblings) {
  // Flag 0x80 passes an ending on to the parent and flag 0x2000 passes it on to the parent's other
  // children. Each is tried under a parent of its own, so their effects stay apart.
  Define({Def(1, {.length = 100}), Def(2, {.length = 5, .behaviourFlags = 0x80}),
          Def(3, {.length = 5, .behaviourFlags = 0x2000}), Def(4, {.length = 100})});
  auto child = [&](int32_t id, int32_t parent) {
    return EfxCreateChild(lib.get(), id, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent), 0, nullptr,
                          nullptr);
  };
  const int32_t parent = Create(1);
  const int32_t endsParent = child(2, parent);
  const int32_t other = Create(1);
  const int32_t endsSiblings = child(3, other);
  const int32_t sibling = child(4, other);
  const int32_t cousin = child(4, parent);
  Ticks(5);
  EXPECT_GT(Obj(endsParent).endCountdown, 0.0f);
  EXPECT_FLOAT_EQ(Obj(parent).endCountdown, 1.0f) << "its child's end ends it";
  // The ending jumps from child to sibling without touching the parent they share.
  EXPECT_FLOAT_EQ(Obj(other).endCountdown, 0.0f);
  // The sibling's ending has already moved on in this same tick.
  EXPECT_GT(Obj(sibling).endTime, 0.0f) << "a sibling's end ends it";
  EXPECT_EQ(Obj(endsSiblings).parentSlot, kEfxDetached);
  EXPECT_EQ(Obj(endsParent).parentSlot, kEfxDetached);
  EXPECT_FLOAT_EQ(Obj(cousin).endCountdown, 0.0f) << "no flag 0x40: it only lets go";
}

// ---- motion ----

TEST_F(EfxUpdateTest, VelocityFollowsAccelerationUpToItsLimit) {
  // The velocity grows before the effect moves. With a limit of 2.5 the three steps are 2, 2.5 and
  // 2.5, together 7; without flag 0x1000 they are 2, 3 and 4, together 9. The negative case shows
  // that the limit follows the sign.
  const struct {
    float velocity, acceleration, limit;
    uint32_t flags;
    float after3;
  } cases[] = {
      {1, 1, 2.5f, 0x1000, 7.0f},
      {-1, -1, -2.5f, 0x1000, -7.0f},
      {1, 1, 2.5f, 0, 9.0f},
  };
  int32_t id = 1;
  for (const auto& c : cases) {
    EfxDefWriter def = Def(id, {.length = 100, .behaviourFlags = c.flags});
    def.Vector("FVEC", {c.velocity, 0, 0, 0}).Vector("AVEC", {c.acceleration, 0, 0, 0});
    def.Vector("AVEL", {c.limit, 0, 0, 0});
    Define({def}, "v" + std::to_string(id));
    const int32_t slot = Create(id++);
    Ticks(3);
    EXPECT_FLOAT_EQ(Obj(slot).position.x, c.after3) << "flags " << c.flags;
  }
}

TEST_F(EfxUpdateTest, GravityLowersTheAxisItNames) {
  // Axes 0, 1 and 2 stand for x, y and z. The value 7 names no axis, so the gravity has no effect
  // there.
  const struct {
    uint8_t axis;
    Vec4 after3;
  } cases[] = {{2, {0, 0, -0.09f, 0}}, {0, {-0.09f, 0, 0, 0}}, {1, {0, -0.09f, 0, 0}}, {7, {0, 0, 0, 0}}};
  int32_t id = 1;
  for (const auto& c : cases) {
    Define({Def(id, {.gravityAxis = c.axis, .length = 100, .gravity = 2.0f})}, "g" + std::to_string(id));
    const int32_t slot = Create(id++);
    Ticks(3);
    SCOPED_TRACE(static_cast<int>(c.axis));
    ExpectNear(Obj(slot).position, c.after3.x, c.after3.y, c.after3.z);
  }
}

TEST_F(EfxUpdateTest, RotationTurnsInPlaceAndRevolutionTurnsAboutTheBase) {
  // About x, then z: the local y axis goes to -z and stays; the x axis to -y.
  EfxDefWriter rotating = Def(1, {.type = 3, .length = 100});
  rotating.Vector("POS_", {2, 0, 0, 0}).Track("ROTG", {1}, {{.frame = 0, .value = {90, 0, 90, 0}}});
  EfxDefWriter revolving = Def(2, {.type = 3, .length = 100});
  revolving.Vector("POS_", {2, 0, 0, 0}).Track("REVG", {1}, {{.frame = 0, .value = {90, 0, 90, 0}}});
  EfxDefWriter spinning = Def(3, {.type = 1, .length = 100});
  spinning.Vector("ROT_", {0, 0, 90, 0});
  Define({rotating, revolving, spinning});

  const Mat44& rotated = Obj(Create(1)).world;
  // Elements 0 to 2 of the matrix are where the local x axis points, and 4 to 6 are the same for
  // the y axis.
  ExpectNear(Vec4::Vec4XYZ(rotated.m[0], rotated.m[1], rotated.m[2]), 0, -1, 0);
  ExpectNear(Vec4::Vec4XYZ(rotated.m[4], rotated.m[5], rotated.m[6]), 0, 0, -1);
  ExpectNear(At(rotated), 2, 0, 0);
  const Mat44& revolved = Obj(Create(2)).world;
  ExpectNear(Vec4::Vec4XYZ(revolved.m[4], revolved.m[5], revolved.m[6]), 0, 0, -1);
  // The start position (2, 0, 0) is carried round with the turn. It is twice the local x axis, so
  // it ends at twice (0, -1, 0).
  ExpectNear(At(revolved), 0, -2, 0);

  // Camera-facing quads take the turn about z as their 2D rotation.
  const int32_t quad = Create(3);
  Tick();
  EXPECT_NEAR(Obj(quad).rot2d.x, 90.0f, 1e-3f);
  // The matrix itself must stay unturned, or the quad would be turned twice.
  ExpectNear(Vec4::Vec4XYZ(Obj(quad).world.m[0], Obj(quad).world.m[1], Obj(quad).world.m[2]), 1, 0, 0);
}

TEST_F(EfxUpdateTest, ChildrenFollowTheirParentByAttachMode) {
  const struct {
    int16_t mode;
    Vec4 offset;  // the child's place relative to the parent's position
  } cases[] = {
      {2, {0, -2, 0, 0}},  // the parent's whole matrix: turned and scaled
      {4, {1, 0, 0, 0}},   // its position only
      {6, {0, -1, 0, 0}},  // its heading and position
      {0, {1, 0, 0, 0}},   // not at all: where it started
  };
  Define({Def(1, {.length = 100})}, "parent");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string file = "mode" + std::to_string(c.mode);
    Define({Def(2, {.attachMode = c.mode, .length = 100})}, file);
    Mat44 start;
    // A quarter turn. In this matrix layout it takes the x axis to -y, so an offset of one unit
    // along x ends up at y -1, or at -2 with the scale of 2.
    MatRotationZ(start, 1.5707964f);
    start.ScaleRows4(2, 2, 2);
    start.SetTranslation(Vec4::Vec4XYZ(10, 0, 0));
    const int32_t parent = Create(1, {}, &start);
    // Set after the creation, so the parent begins to move only with the tick below. Its matrix
    // doubles the 0.5 to a full unit along z.
    Obj(parent).velocity = Vec4::Vec4XYZ(0, 0, 0.5f);
    const Vec4 offset = Vec4::Vec4XYZ(1, 0, 0);
    const int32_t child = EfxCreateChild(lib.get(), 2, &offset, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                         &Slot(parent), 0, nullptr, nullptr);
    // With mode 0 the parent plays no part, so the offset is measured from the origin both before
    // and after the tick.
    const Vec4 first = c.mode == 0 ? Vec4{} : Obj(parent).position;
    ExpectNear(Obj(child).position, first.x + c.offset.x, first.y + c.offset.y, first.z + c.offset.z);
    Tick();
    const Vec4 moved = c.mode == 0 ? Vec4{} : Obj(parent).position;
    EXPECT_NEAR(moved.z, c.mode == 0 ? 0.0f : 1.0f, kUpdateTolerance) << "the parent moved up";
    ExpectNear(Obj(child).position, moved.x + c.offset.x, moved.y + c.offset.y, moved.z + c.offset.z);
    EfxReleaseFile(lib.get(), file.c_str());
  }
}

TEST_F(EfxUpdateTest, AttachmentMatricesTakeOverPositioning) {
  // Flag 0x1 takes the first matrix and 0x2 the second. The offset is added to the bone's place:
  // with bone A at (3, 4, 5) the effect stands at (4, 4, 5).
  const struct {
    uint32_t flags;
    bool giveA, giveB;
    Vec4 at;  // where the effect one unit along x stands
    int8_t scaled;
  } cases[] = {
      {0x1, true, true, {4, 4, 5, 0}, 1},
      {0x2, true, true, {0, -2, -3, 0}, 1},
      {0x2, false, true, {0, -2, -3, 0}, 1},
      {0x1, false, true, {1, 0, 0, 0}, 1},  // its matrix missing: placed as usual
      {0x0, true, true, {1, 0, 0, 0}, 0},
  };
  Mat44 boneA, boneB;
  MatTranslation(boneA, 3, 4, 5);
  MatTranslation(boneB, -1, -2, -3);
  int32_t id = 1;
  int32_t first = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(id);
    Define({Def(id, {.length = 100, .behaviourFlags = c.flags})}, "attach" + std::to_string(id));
    const Vec4 offset = Vec4::Vec4XYZ(1, 0, 0);
    const int32_t slot = EfxCreate(lib.get(), id++, &offset, c.giveA ? &boneA : nullptr, c.giveB ? &boneB : nullptr,
                                   nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, -1, 2.0f);
    if (first < 0) first = slot;
    ExpectNear(Obj(slot).position, c.at.x, c.at.y, c.at.z);
    // The last argument of EfxCreate is 2, yet the offset stays one unit long. The mark follows
    // the attachment flags, and it is set even where the matrix is missing.
    EXPECT_EQ(Obj(slot).scaled, c.scaled);
  }
  // The effect keeps a pointer to the bone's matrix and reads it on each update. The matrix must
  // therefore outlive the effect.
  boneA.m[14] = 50;
  Tick();
  ExpectNear(Obj(first).position, 4, 4, 50);  // it follows its bone
}

TEST_F(EfxUpdateTest, TracksWithoutKeysGiveTheirDefaults) {
  EfxDefWriter plain = Def(1, {.length = 100});
  plain.Track("SIZE", {1}, {}).Track("COL_", {1}, {}).Track("UVRE", {1}, {}).Track("ROTG", {1}, {});
  plain.Track("ALTE", {1}, {}).Track("POSG", {1}, {});
  EfxDefWriter keyed = Def(2, {.length = 100});
  // Colour is cut off below 0 but not above 1, so the 2 comes through unchanged while both
  // negative parts become 0.
  keyed.Track("COL_", {1}, {{.frame = 0, .value = {-1, 0.5f, 2, -0.25f}}});
  keyed.Track("ALTE", {1}, {{.frame = 0, .value = {2, 0, 0, 0}}});
  keyed.Track("GLOW", {1}, {{.frame = 0, .value = {-3, 0, 0, 0}}});
  EfxDefWriter low = Def(3, {.length = 100});
  low.Track("ALTE", {1}, {{.frame = 0, .value = {0.5f, 0, 0, 0}}});
  Define({plain, keyed, low});

  const EfxObject& p = Obj(Create(1));
  ExpectNear(p.size, 1, 1, 1);
  EXPECT_FLOAT_EQ(p.size.w, 1.0f);
  ExpectNear(p.colour, 1, 1, 1);
  ExpectNear(p.uvRect, 0, 0, 1);
  EXPECT_FLOAT_EQ(p.uvRect.w, 1.0f);
  ExpectNear(p.trackRotation, 0, 0, 0);
  // Keyed values end up between 0 and 255, so -1 cannot be mistaken for one of them.
  EXPECT_EQ(p.alphaRef, -1);
  ExpectNear(p.position, 0, 0, 0);

  const EfxObject& k = Obj(Create(2));
  EXPECT_EQ(std::make_tuple(k.colour.x, k.colour.y, k.colour.z, k.colour.w), std::make_tuple(0.0f, 0.5f, 2.0f, 0.0f));
  // The keyed 2 would give 510 and is held at 255, while 0.5 gives 127.5, which is cut to 127 in
  // the last check.
  EXPECT_EQ(k.alphaRef, 255);
  EXPECT_FLOAT_EQ(k.glow, 0.0f);
  EXPECT_EQ(Obj(Create(3)).alphaRef, 127);
}

}  // namespace
