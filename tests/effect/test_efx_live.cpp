/*
 * Checks how effects are created, updated, stopped, looked up and released, and how model effects
 * borrow instances from a cache. A test writes definitions with Define, creates effects from them,
 * moves them on with Tick and DrawFrame, then reads the slots, the live lists and the recorded
 * hook calls. Order matters: definitions come before creations, and a stopped effect goes only
 * after a frame has been drawn since it was made. The live lists are reached without naming a
 * library, so they are shared state that a failed call must leave as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "model/model_node.h"
#include "tests/effect/live_fixture.h"

namespace {

using EfxLiveTest = LiveEffectTest;

// The tolerance is absolute. Around 30, the largest translation given here, neighbouring floats
// lie about 2e-6 apart, so this leaves room for about five such steps of rounding.
constexpr float kNear = 1e-5f;

// Compares element by element without stopping at the first difference, so one run shows whether a
// rotation, a scale or the translation in elements 12 to 14 is off.
void ExpectMatrix(const Mat44& actual, const Mat44& expected) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], kNear) << "element " << i;
}

TEST_F(EfxLiveTest, SixHundredLiveEffectsRefuseTheNextUntilOneIsGone) {
  // The length of 1000 keeps the effects from ending by themselves during the single tick of this
  // test.
  Define({Def(1, {.length = 1000})});
  std::vector<int32_t> slots;
  for (int i = 0; i < 600; ++i) slots.push_back(Create(1));
  std::vector<int32_t> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  // Sorting first makes the check independent of the order in which the search hands out slots:
  // 600 results that read 0 to 599 leave no gap and no duplicate.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(sorted[i], i) << "each slot once";
  // This is a copy, while the call in the comparison below reads the lists as they are then. The
  // comparison covers the group and serial counters too, so a refused creation must not use up a
  // number.
  const EfxLiveLists before = GetEfxLiveLists();
  EXPECT_EQ(Create(1), -1);
  EXPECT_EQ(std::memcmp(&before, &GetEfxLiveLists(), sizeof(before)), 0) << "a refused creation changes nothing";

  // The effect where the refused search ended goes (stopped at once, after a
  // drawn frame): the next search starts after it and reaches it last.
  const int32_t freed = lib->slotCursor;
  // The fields are set by hand to end this one effect. EfxStopById would stop all 600, as they
  // share id 1.
  Obj(freed).time = Obj(freed).endCountdown = 0.0f;
  Obj(freed).endTime = 99999.9f;
  DrawFrame();
  Tick();
  ASSERT_FALSE(IsLive(freed));
  // The freed slot is the only free one, so the search has to come round to it; the creation after
  // it finds the library full again.
  EXPECT_EQ(Create(1), freed);
  EXPECT_EQ(Create(1), -1);
}

TEST_F(EfxLiveTest, UnknownNegativeAndUndrawableIdsCreateNothing) {
  Define({Def(-4, {}), Def(2, {.drawList = 5}), Def(3, {.drawList = 4})});
  // Definition -4 does exist, so this refusal comes from the negative id and not from a failed
  // look-up. Id 9 below covers the missing definition.
  EXPECT_EQ(Create(-4), -1);
  EXPECT_EQ(Create(2), -1);
  EXPECT_EQ(Create(9), -1);
  EXPECT_GE(Create(3), 0) << "list 4 is the last";
  EXPECT_EQ(LiveCount(), 1);
}

TEST_F(EfxLiveTest, ALibraryWithoutItsEffectObjectsCreatesNothing) {
  EfxLibrary bare;  // never initialised: no object block
  std::vector<ByteVector> bodies = {Def(1, {}).Bytes()};
  // The load succeeds and definition 1 is there, which leaves the absent object block as the
  // reason for the refused creation below.
  ASSERT_EQ(EfxLoadFile(&bare, Mount("efx/bare.ite", EfxFileOf(bodies)).c_str()), 1);
  const EfxLiveLists before = GetEfxLiveLists();
  const Vec4 at{};
  EXPECT_EQ(EfxCreate(&bare, 1, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, -1, 1), -1);
  EXPECT_EQ(std::memcmp(&before, &GetEfxLiveLists(), sizeof(before)), 0);
  EXPECT_EQ(EfxUpdateAll(&bare, 1, nullptr, nullptr), 0);
  EfxShutdown(&bare);
}

// Both counters hand out 0x3ffffffe and then start again at 0, so 0x3fffffff is not given out. The
// second effect takes group 0, which leaves 1 as the next number.
TEST_F(EfxLiveTest, GroupAndSerialCountersWrapBeforeTheirLimit) {
  Define({Def(1, {})});
  // This has to be a reference: the counters set below must reach the real lists, not a copy.
  EfxLiveLists& lists = GetEfxLiveLists();
  lists.nextGroup = 0x3ffffffe;
  lists.nextSerial = 0x3ffffffe;
  const int32_t a = Create(1);
  const int32_t b = Create(1);
  EXPECT_EQ(Obj(a).groupId, 0x3ffffffe);
  EXPECT_EQ(Obj(a).serial, 0x3ffffffe);
  EXPECT_EQ(Obj(b).groupId, 0);
  EXPECT_EQ(Obj(b).serial, 0);
  EXPECT_EQ(lists.nextGroup, 1);

  // A given group is kept and uses no number.
  const Vec4 at{};
  // The argument before the last is the group. The other direct calls pass -1 there to get a new
  // number.
  const int32_t c = EfxCreate(lib.get(), 1, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, 77, 1);
  EXPECT_EQ(Obj(c).groupId, 77);
  EXPECT_EQ(lists.nextGroup, 1);
}

TEST_F(EfxLiveTest, ChildrenOfHitFlag8ShareTheirParentsGroup) {
  // Definition 2 carries 0x8 in the second parameter of its hit track. Definition 3 has no hit
  // track, so its child shows the default, a group of its own.
  Define({Def(1, {}), Def(2, {}).Track("COLL", {1, 0x8, 0}, {}), Def(3, {})});
  const int32_t parent = Create(1);
  const int32_t shared = EfxCreateChild(lib.get(), 2, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent),
                                        0, nullptr, nullptr);
  const int32_t own = EfxCreateChild(lib.get(), 3, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent), 0,
                                     nullptr, nullptr);
  EXPECT_EQ(Obj(shared).groupId, Obj(parent).groupId);
  EXPECT_NE(Obj(own).groupId, Obj(parent).groupId);
  // This slot lies on the stack, outside the library's own slots. Definition 3 was just created
  // under a real parent, so only the parent can be the reason for the -1.
  EfxSlot outside{};
  EXPECT_EQ(EfxCreateChild(lib.get(), 3, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, &outside, 0, nullptr,
                           nullptr),
            -1);
}

TEST_F(EfxLiveTest, CreationSetsTheStartMatrixByParentAndDrawScale) {
  Define({Def(1, {}), Def(2, {.attachMode = 1}), Def(3, {.attachMode = 3}), Def(4, {.attachMode = 0, .drawFlags = 0x8})});
  Mat44 turned;
  MatRotationZ(turned, 0.5f);
  turned.SetTranslation(Vec4::Vec4XYZ(10, 20, 30));
  const int32_t parent = Create(1, {}, &turned, 0, -1, nullptr, nullptr, 2.0f);
  Mat44 expected;
  // Mul writes its product to its first argument, so the scaling is the left factor and is then
  // overwritten by the result.
  MatScaling(expected, 2, 2, 2).Mul(expected, turned);
  ExpectMatrix(Obj(parent).base, expected);
  // The flag judges the matrix as it was given. The base already has axes of length 2 from the
  // draw scale, yet the effect does not count as scaled.
  EXPECT_EQ(Obj(parent).scaled, 0) << "the start matrix has unit axes";

  // A start matrix given with a parent is kept as it is, without the draw scale.
  Mat44 start;
  MatTranslation(start, 1, 2, 3);
  const int32_t kept = EfxCreateChild(lib.get(), 2, nullptr, nullptr, nullptr, &start, 0, nullptr, 0, &Slot(parent), 0,
                                      nullptr, nullptr);
  ExpectMatrix(Obj(kept).base, start);
  EXPECT_EQ(Obj(kept).matrixGiven, 1);

  // Attach mode 1 without one starts on the parent's world matrix, unscaled.
  const Vec4 offset = Vec4::Vec4XYZ(1, 0, 0);
  const int32_t onParent = EfxCreateChild(lib.get(), 2, &offset, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                          &Slot(parent), 0, nullptr, nullptr);
  Mat44 move;
  MatTranslation(move, 1, 0, 0);
  // The parent's world matrix is read here with no Tick in between, and the child's creation
  // depends on it in the same way.
  Obj(parent).world.Mul(expected, move);
  ExpectMatrix(Obj(onParent).base, expected);

  // Mode 3 takes the parent's position only, then the draw scale.
  const int32_t moved = EfxCreateChild(lib.get(), 3, &offset, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent),
                                       0, nullptr, nullptr);
  // The call for a child has no scale argument, so the 2 comes from the parent. Element 1 being 0
  // shows that the parent's turn of 0.5 was left out, and the offset of 1 is added without being
  // scaled.
  EXPECT_NEAR(Obj(moved).base.m[0], 2.0f, kNear);
  EXPECT_NEAR(Obj(moved).base.m[1], 0.0f, kNear);
  EXPECT_NEAR(Obj(moved).base.m[12], Obj(parent).world.m[12] + 1.0f, kNear);
  EXPECT_NEAR(Obj(moved).base.m[14], Obj(parent).world.m[14], kNear);

  // A screen-space child of mode 0 starts from the identity.
  const int32_t screen = EfxCreateChild(lib.get(), 4, &offset, nullptr, nullptr, nullptr, 0, nullptr, 0, &Slot(parent),
                                        0, nullptr, nullptr);
  // The offset is passed here as well, but it does not show up in the start matrix.
  ExpectMatrix(Obj(screen).base, Mat44{}.SetIdentity());

  // A start matrix whose axes are not of unit length marks the effect scaled.
  Mat44 big;
  MatScaling(big, 3, 3, 3);
  // Axes of length 3 set the flag, in contrast to the turned matrix above, whose axes have length
  // 1.
  EXPECT_EQ(Obj(Create(1, {}, &big)).scaled, 1);
}

TEST_F(EfxLiveTest, UserDataIsCopiedUpToItsBlock) {
  Define({Def(1, {})});
  uint8_t bytes[sizeof(EffectParamBlock) + 16];
  // Starting at 1 keeps the first bytes from being zero, so copied data can be told from a block
  // that was only cleared.
  for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  const Vec4 at{};
  // The size passed is 16 bytes more than the block holds, so the copy must be cut at the block
  // and not follow the caller's size.
  const int32_t slot = EfxCreate(lib.get(), 1, &at, nullptr, nullptr, nullptr, 0, bytes, sizeof(bytes), -1, 0, nullptr,
                                 nullptr, -1, 1);
  EXPECT_EQ(std::memcmp(&Obj(slot).userData, bytes, sizeof(EffectParamBlock)), 0);
  const int32_t part = EfxCreate(lib.get(), 1, &at, nullptr, nullptr, nullptr, 0, bytes, 8, -1, 0, nullptr, nullptr, -1, 1);
  EXPECT_EQ(std::memcmp(&Obj(part).userData, bytes, 8), 0);
  // This element lies past the eight bytes copied, so it shows that a short copy leaves no old
  // data behind it.
  EXPECT_EQ(Obj(part).userData.attack[2], 0u) << "the rest stays clear";
}

TEST_F(EfxLiveTest, StopsCountWhatTheyStop) {
  // Behaviour flag 0x400 binds an effect to its owner. Definition 1 lacks it, so its effects can
  // have an owner without being bound to it.
  Define({Def(1, {.length = 100}), Def(2, {.length = 100, .behaviourFlags = 0x400})});
  int owner = 0, other = 0;
  const int32_t a = Create(1, {}, nullptr, 0, -1, nullptr, &owner);
  Create(2, {}, nullptr, 0, -1, nullptr, &owner);
  Create(2, {}, nullptr, 0, -1, nullptr, &other);
  const Vec4 at{};
  EfxCreate(lib.get(), 1, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, 500, 1);

  EXPECT_EQ(EfxStopByGroup(lib.get(), 12345, 0), 0);
  EXPECT_EQ(EfxStopByGroup(lib.get(), 500, 0), 1);
  EXPECT_EQ(EfxStopByOwner(lib.get(), &owner, 0, 1), 1) << "only the effect bound to its owner";
  // Without the restriction to bound effects both effects of this owner count, including the one
  // stopped by the line before: an effect already put at its end is counted again while it is
  // live.
  EXPECT_EQ(EfxStopByOwner(lib.get(), &owner, 0, 0), 2);
  // One effect of id 2 belongs to each owner, and the stop by id looks at neither owner.
  EXPECT_EQ(EfxStopById(lib.get(), 2, 0, 0), 2);
  EXPECT_EQ(EfxStopById(lib.get(), 99, 0, 10), 0);

  // With steps 0 an effect is only put at its end: its next update starts
  // the ending phase.
  EXPECT_FLOAT_EQ(Obj(a).time, 100.0f);
  EXPECT_FLOAT_EQ(Obj(a).endCountdown, 0.0f);
  EXPECT_EQ(LiveCount(), 4);
  Tick();
  // The update turns the stop into an ending: the time had been set to the length of 100, the
  // countdown was still 0, and only now does it run.
  EXPECT_GT(Obj(a).endCountdown, 0.0f);
  EXPECT_FLOAT_EQ(Obj(a).endTime, 0.0f);
}

TEST_F(EfxLiveTest, QuickUpdatesOfAStopShareOneBudget) {
  Define({Def(1, {.length = 100})});
  const int32_t slots[3] = {Create(1), Create(1), Create(1)};
  // Counts the recorded calls of hook 8 for one slot, which stand for the updates that slot
  // received.
  auto updates = [&](int32_t slot) {
    int n = 0;
    for (const HookCall& call : CallsOf(8)) n += call.slot == slot ? 1 : 0;
    return n;
  };
  // Just made, the effects cannot go before a frame is drawn: the first
  // one takes the whole budget.
  EXPECT_EQ(EfxStopById(lib.get(), 1, 0, 10), 3);
  EXPECT_EQ(updates(slots[0]), 10);
  EXPECT_EQ(updates(slots[1]), 0);
  EXPECT_EQ(updates(slots[2]), 0);
  EXPECT_EQ(LiveCount(), 3);

  // Once a frame has been drawn, an immediate stop takes one update each.
  DrawFrame();
  calls.clear();
  EXPECT_EQ(EfxStopById(lib.get(), 1, 1, 1), 3);
  EXPECT_EQ(LiveCount(), 0);

  // A budget that never runs out still ends with effects that must wait.
  for (int i = 0; i < 3; ++i) Create(1);
  // No frame has been drawn since these three were made, so they cannot go however many updates
  // they get. The call must give up on them instead of looping until they are gone.
  EXPECT_EQ(EfxStopById(lib.get(), 1, 0, -1), 3);
  EXPECT_EQ(LiveCount(), 3);
}

TEST_F(EfxLiveTest, FindBySerialSkipsEffectsWaitingOrEnding) {
  Define({Def(1, {.length = 100})});
  // The delay of 5 keeps this effect waiting, and the five ticks below use it up.
  const int32_t waiting = Create(1, {}, nullptr, 5.0f);
  const int32_t running = Create(1);
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(waiting).serial), nullptr);
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(running).serial), &Slot(running));
  EXPECT_EQ(EfxFindBySerial(lib.get(), 987654), nullptr);
  Ticks(5);
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(waiting).serial), &Slot(waiting)) << "its delay is over";
  // With steps 0 the effects are only put at their end, so the tick after it is needed before the
  // look-up treats them as ending.
  EfxStopById(lib.get(), 1, 0, 0);
  Tick();
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(running).serial), nullptr);
}

// The index is a position in the walk over all lists and also counts effects without a hit sphere.
// That is why a caller can pass the index plus one to go on.
TEST_F(EfxLiveTest, EnumLiveWalksTheDrawListsForHitSpheres) {
  EfxDefWriter hitting = Def(3, {.drawList = 1, .length = 100});
  hitting.Track("COLL", {1, 0, 0}, {{.frame = 0, .value = {2, 0, 0, 0}}});
  Define({Def(1, {.drawList = 0, .length = 100}), Def(2, {.drawList = 2, .length = 100}), hitting});
  Create(1);
  Create(2);
  // The odd start value makes it visible that a failed search writes -1 to the index.
  int32_t index = 7;
  EXPECT_EQ(EfxEnumLive(lib.get(), 0, &index), nullptr);
  EXPECT_EQ(index, -1);

  const int32_t hit = Create(3);
  Create(1);
  // Walk: list 0 (two effects), list 1 (the hit sphere), list 2.
  EXPECT_EQ(EfxEnumLive(lib.get(), 0, &index), &Slot(hit));
  // The two effects of list 0 take positions 0 and 1, so the hit sphere in list 1 is at 2. A
  // search from 2 still includes it, one from 3 is left with list 2 and finds nothing.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(EfxEnumLive(lib.get(), 2, nullptr), &Slot(hit));
  EXPECT_EQ(EfxEnumLive(lib.get(), 3, &index), nullptr);
  EXPECT_EQ(index, -1);
}

// An ending effect still hits, but it is live to neither look-up: what one
// binds by enumeration the other finds for as long as it lasts.
TEST_F(EfxLiveTest, AnEndingEffectIsLiveToNeitherLookUp) {
  EfxDefWriter hitting = Def(3, {.length = 100, .events = {{{2, 20, 0, 0}}}});
  hitting.Track("COLL", {1, 0, 0}, {{.frame = 0, .value = {2, 0, 0, 0}}});
  Define({hitting});
  const int32_t natural = Create(3);
  const int32_t immediate = Create(3);
  Tick();
  // Each of the two effects got its own group number when it was created, so a stop by group
  // reaches just one of them.
  EfxStopByGroup(lib.get(), Obj(natural).groupId, 0);
  Tick();  // its ending phase starts; it still has its hit sphere
  // If the effect were not ending yet, the look-ups below would prove nothing, so the test stops
  // here.
  ASSERT_TRUE(EfxIsEnding(&Obj(natural)));
  // The sphere is still there, so the enumeration must pass over this effect because it is ending,
  // not because it has nothing to hit with.
  EXPECT_GT(Obj(natural).hitSphere[0], 0.0f);
  // No tick follows this stop: the effect must be hidden from both look-ups as soon as the call
  // returns.
  EfxStopByGroup(lib.get(), Obj(immediate).groupId, 1);
  int32_t index = 7;
  EXPECT_EQ(EfxEnumLive(lib.get(), 0, &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(natural).serial), nullptr);
  EXPECT_EQ(EfxFindBySerial(lib.get(), Obj(immediate).serial), nullptr) << "stopped at once";
}

// A walk that goes on from its last find gives what a walk from the heads
// gives, also when effects start or go between two of its steps.
TEST_F(EfxLiveTest, EnumLiveGoesOnFromItsLastFindAsAWalkFromTheHeads) {
  // Steps through the enumeration while the lists change, and compares each answer with a plain
  // walk that keeps no memory of earlier finds. A remembered position goes stale when effects
  // before it come or go, or when the found effect itself is removed.
  std::vector<EfxDefWriter> defs;
  for (uint8_t list = 0; list < 3; ++list) {
    EfxDefWriter d = Def(10 + list, {.drawList = list, .length = 100});
    d.Track("COLL", {1, 0, 0}, {{.frame = 0, .value = {2, 0, 0, 0}}});
    defs.push_back(d);
  }
  defs.push_back(Def(20, {.drawList = 0, .length = 100}));  // no hit sphere
  Define(defs);
  for (int32_t id : {10, 20, 11, 12, 10, 11, 20, 12, 11}) Create(id);
  // The reference walk counts each effect passed across all lists, and returns the first one from
  // the start position on that has been updated, has a hit sphere and is not ending.
  const auto fromHeads = [&](int32_t start) -> std::pair<EfxSlot*, int32_t> {
    int32_t walked = 0;
    for (int32_t list = 0; list < kEfxDrawLists; ++list)
      for (int32_t at = GetEfxLiveLists().head[list]; at >= 0; at = Slot(at).next, ++walked)
        if (walked >= start && Obj(at).updated != 0 && Obj(at).hitSphere[0] > 0.0f && !EfxIsEnding(&Obj(at)))
          return {&Slot(at), walked};
    return {nullptr, -1};
  };
  // The effects made so far must have been drawn once, or the immediate stop in the third step
  // could not remove them.
  DrawFrame();
  // Between the steps: nothing, a new effect in the first list, the first
  // list's effects gone at once, one of the last list's ending.
  const std::function<void()> between[] = {
      [] {}, [&] { Create(10); }, [&] { EfxStopById(lib.get(), 10, 1, -1); },
      [&] { EfxStopById(lib.get(), 12, 0, 1); }, [] {}, [] {}, [] {}, [] {}};
  int32_t index = -1;
  int steps = 0;
  // The loop repeats the question already checked in its body, so the walk moves on by the same
  // call that was compared with the reference.
  for (EfxSlot* slot = EfxEnumLive(lib.get(), 0, &index); slot != nullptr;
       slot = EfxEnumLive(lib.get(), index + 1, &index)) {
    // There are eight entries in the table of changes; this keeps the index inside it and also
    // ends a walk that would go round for ever.
    ASSERT_LT(steps, 8);
    const int32_t found = index;
    between[steps++]();
    const auto expected = fromHeads(found + 1);
    // The value -2 is neither a position nor the -1 of a failed search, so an index that was not
    // written is noticed.
    int32_t next = -2;
    EXPECT_EQ(EfxEnumLive(lib.get(), found + 1, &next), expected.first) << "after step " << steps;
    EXPECT_EQ(next, expected.second);
    index = found;
  }
  // The four changes sit in the first four entries, so fewer steps would mean that some of them
  // were not tried.
  EXPECT_GE(steps, 4);
}

// No frame is drawn here between creating and releasing or resetting, so neither call may wait for
// one as a normal stop does.
TEST_F(EfxLiveTest, ResettingAndReleasingAFileEndEveryEffect) {
  EfxDefWriter other = Def(2, {.length = 100});
  Define({Def(1, {.length = 100})}, "first");
  Define({other, Def(3, {.length = 100})}, "second");
  for (int id : {1, 2, 3, 1}) Create(id);
  EXPECT_EQ(EfxReleaseFile(lib.get(), "second"), 0);
  EXPECT_EQ(LiveCount(), 0) << "every live effect goes, not only the file's";
  EXPECT_EQ(GetEfxLiveLists().createdHead, -1);
  EXPECT_EQ(EfxFindDef(lib.get(), 2), nullptr);
  EXPECT_EQ(EfxFindDef(lib.get(), 3), nullptr);
  // The first file stays loaded and only its effects are gone, which the creation below relies on.
  ASSERT_NE(EfxFindDef(lib.get(), 1), nullptr);

  const int32_t slot = Create(1);
  EXPECT_GE(slot, 0);
  EXPECT_EQ(EfxResetAll(lib.get()), 0);
  EXPECT_EQ(LiveCount(), 0);
  // The slot's object can still be read after the reset and holds its cleared values, not those of
  // the effect that was there.
  EXPECT_EQ(Obj(slot).groupId, -1);
  EXPECT_EQ(Obj(slot).drawPass, 255);
  for (int list = 0; list < kEfxDrawLists; ++list) EXPECT_EQ(GetEfxLiveLists().head[list], -1);
  EXPECT_FALSE(EfxAnyLive(lib.get()));
}

// The effects keep bare pointers to objects of the game. Before such an object goes away it has to
// be forgotten here, or later updates would read freed memory.
TEST_F(EfxLiveTest, ForgettingAnObjectClearsItsReferences) {
  Define({Def(1, {.length = 100}), Def(2, {.length = 100, .behaviourFlags = 0x400})});
  float scale = 1.0f;
  Mat44 bone = Mat44{}.SetIdentity();
  int owner = 0;
  const Vec4 at{};
  // The same matrix is given for both attachments, so one call has to clear two pointers in one
  // effect.
  const int32_t plain =
      EfxCreate(lib.get(), 1, &at, &bone, &bone, nullptr, 0, nullptr, 0, -1, 0, &scale, &owner, -1, 1);
  const int32_t bound = Create(2, {}, nullptr, 0, -1, nullptr, &owner);
  Obj(plain).hitATimeScale = Obj(plain).hitBTimeScale = &scale;

  EXPECT_EQ(EfxForgetReference(lib.get(), &bone), 1);
  EXPECT_EQ(Obj(plain).attachA, nullptr);
  EXPECT_EQ(Obj(plain).attachB, nullptr);
  EXPECT_EQ(Obj(plain).owner, &owner);
  EfxForgetReference(lib.get(), &scale);
  EXPECT_EQ(Obj(plain).timeScale, nullptr);
  EXPECT_EQ(Obj(plain).hitATimeScale, nullptr);
  EXPECT_EQ(Obj(plain).hitBTimeScale, nullptr);

  // Drops the hook calls recorded so far, so the count at the end belongs to forgetting the owner
  // alone.
  calls.clear();
  EfxForgetReference(lib.get(), &owner);
  EXPECT_EQ(Obj(plain).owner, nullptr);
  EXPECT_FLOAT_EQ(Obj(plain).endCountdown, 0.0f) << "not bound to its owner: it goes on";
  EXPECT_EQ(Obj(bound).owner, nullptr);
  EXPECT_FLOAT_EQ(Obj(bound).endCountdown, 1.0f) << "bound: the ending starts";
  // Both live effects are reported, the bound one and the plain one.
  EXPECT_EQ(CallsOf(10).size(), 2u) << "the game forgets it for every effect";
}

// ---- the model cache ----

class EfxModelTest : public LiveEffectTest {
protected:
  // The base set-up comes first because the library and the mounting used below belong to it. Both
  // files hold the same model under two names, so the cache tests can tell entries apart by name
  // alone. The three sizes differ so that mixed-up axes would show.
  void SetUp() override {
    LiveEffectTest::SetUp();
    Mount("obj/orb.it3", OrbModel());
    Mount("obj/ball.it3", OrbModel());
    EfxDefWriter orb = Def(1, {.type = 4, .length = 100});
    orb.Name("OBJ_", "orb.it3").Track("SIZE", {1}, {{.frame = 0, .value = {2, 3, 4, 1}}});
    EfxDefWriter ball = Def(2, {.type = 4, .length = 100});
    ball.Name("OBJ_", "ball.it3");
    Define({orb, ball});
    EfxLoadDefResources(lib.get(), 1, 0);
  }
  const EfxDef* Orb() { return EfxFindDef(lib.get(), 1); }
  const EfxDef* Ball() { return EfxFindDef(lib.get(), 2); }
  EfxModelCache& cache() { return lib->modelCache; }
};

// Follows the ages through a full cache of 64 entries. The first entry is aged by the 63 additions
// after it, the one before the last by a single addition, and the last not at all.
TEST_F(EfxModelTest, TheCacheAgesIdleEntriesAndReusesTheOldest) {
  EXPECT_EQ(cache().Take("orb.it3"), nullptr);
  for (int i = 0; i < kEfxModelCacheEntries; ++i) ASSERT_EQ(cache().Add(Orb()), 1);
  // Each addition aged the idle entries before it.
  EXPECT_EQ(cache().entries[0].idleAge, 63);
  EXPECT_EQ(cache().entries[62].idleAge, 1);
  EXPECT_EQ(cache().entries[63].idleAge, 0);
  EXPECT_STREQ(cache().entries[0].name, "orb.it3");

  ModelNode* taken = cache().Take("orb.it3");
  EXPECT_EQ(taken, cache().entries[0].instance) << "the first idle entry of the name";
  EXPECT_EQ(cache().entries[0].inUse, 1u);
  EXPECT_EQ(cache().Take("ball.it3"), nullptr);
  // The age was 62 after the additions. Taking an orb left it alone, and the failed search for a
  // ball added one.
  EXPECT_EQ(cache().entries[1].idleAge, 63) << "entries of other names age";

  // Full: the oldest idle entry (the first among equals) makes room.
  ASSERT_EQ(cache().Add(Ball()), 1);
  // Entry 1 is the oldest idle one: entry 2 stands one lower, and entry 0 is in use.
  EXPECT_STREQ(cache().entries[1].name, "ball.it3");
  EXPECT_EQ(cache().entries[1].idleAge, 0);
  EXPECT_EQ(cache().entries[0].instance, taken) << "an entry in use is never reused";

  EXPECT_EQ(cache().Return(taken), 1);
  // The three results differ: 1 for an instance handed back, -1 for one that is already idle, and
  // 0 for a pointer the cache does not know.
  EXPECT_EQ(cache().Return(taken), -1);
  int outsider = 0;
  // The pointer really leads to an int, so the cache may compare it with its entries but must not
  // read through it.
  EXPECT_EQ(cache().Return(reinterpret_cast<ModelNode*>(&outsider)), 0);

  for (EfxModelCacheEntry& entry : cache().entries) entry.inUse = 1;
  EXPECT_EQ(cache().Add(Orb()), 0) << "every entry in use";
}

TEST_F(EfxModelTest, ModelEffectsTakeCachedInstancesAfterTheFrame) {
  const int32_t a = Create(1);
  const int32_t b = Create(1);
  EXPECT_EQ(Obj(a).modelInstance, nullptr);
  const Mat44 identity = Mat44{}.SetIdentity();
  // Creation leaves the instance empty; this separate pass hands them out. Two effects of one
  // definition need an instance each, because each is posed by its own matrix, while the mesh is
  // shared.
  EfxAttachModels(lib.get(), &identity, &identity);
  ASSERT_NE(Obj(a).modelInstance, nullptr);
  ASSERT_NE(Obj(b).modelInstance, nullptr);
  EXPECT_NE(Obj(a).modelInstance, Obj(b).modelInstance);
  EXPECT_EQ(cache().entries[0].instance, Obj(a).modelInstance);
  EXPECT_EQ(cache().entries[0].inUse, 1u);
  EXPECT_EQ(Obj(a).modelInstance->m_mesh, Orb()->model->m_mesh) << "it shares the definition's mesh";
  // Each tick poses the instance on the effect's matrix scaled by its size.
  Obj(a).velocity = Vec4::Vec4XYZ(3, 0, 0);
  Tick();
  const Mat44& root = Obj(a).modelInstance->m_world;
  EXPECT_FLOAT_EQ(root.m[0], 2.0f);
  EXPECT_FLOAT_EQ(root.m[5], 3.0f);
  EXPECT_FLOAT_EQ(root.m[10], 4.0f);
  // The effect starts at the origin and moves 3 along x in one tick, and the size scales only the
  // axes, not this position.
  EXPECT_FLOAT_EQ(root.m[12], 3.0f);

  // When the effect goes, its instance is idle in the cache for the next one.
  ModelNode* instance = Obj(a).modelInstance;
  // Both effects have id 1, so both are stopped. With steps 0 the call runs no updates itself, so
  // a drawn frame and a tick must follow before they go.
  EfxStopById(lib.get(), 1, 1, 0);
  DrawFrame();
  Tick();
  EXPECT_FALSE(IsLive(a));
  EXPECT_EQ(cache().entries[0].inUse, 0u);
  const int32_t c = Create(1);
  EfxAttachModels(lib.get(), &identity, &identity);
  // Entry 0 is again the first idle entry of that name, so the new effect gets the very instance
  // the first one gave back.
  EXPECT_EQ(Obj(c).modelInstance, instance);
}

}  // namespace
