// Effect commands: what the started effect carries (owner, side, the
// layer's hit values, attach matrices, scale and extra value, flags), the
// missing-node fallback, named owners and hidden members.
#include <gtest/gtest.h>

#include "actor/char_mgr.h"
#include "model/model_node.h"
#include "tests/game/effects/effect_scene_fixture.h"
#include "tests/support/action_call.h"

namespace {

// Runs effect statements on characters in a scene with one defined effect, then finds the started
// object among the effect slots and checks what it carries. Character() makes an owner with known
// hit values on both layers, the call helper runs one opcode with its arguments, and Last() finds
// the slot taken since it was last asked. Because Last() remembers the slots it has seen, it has
// to be called after each effect that a test wants to tell from the next.
constexpr int32_t kFx = 500;
constexpr uint16_t kChrEffect = 0xC044, kChrEffect2 = 0xC045, kEffect = 0xC046, kEffect2 = 0xC047,
                   kEffect3 = 0xC048, kEffectX = 0xC064, kSystemEffect = 0xC049, kSystemEffect2 = 0xC04A;

class EffectCommandTest : public EffectSceneTest {
protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    Define({{}}, {kFx});
    // The zeroing has to come first, as it would wipe out whatever InitModelNode sets.
    std::memset(static_cast<void*>(&root), 0, sizeof root);
    InitModelNode(&root);
  }
  void TearDown() override {
    for (CCharMgr* c : made) c->motion.model = nullptr;  // the root is the test's own
    EffectSceneTest::TearDown();
  }
  std::vector<CCharMgr*> made;
  int32_t Live() const {
    int32_t n = 0;
    for (const EfxSlot& s : game.efx.slots) n += s.def != nullptr ? 1 : 0;
    return n;
  }
  // The effect the last call started: a slot taken since the one before.
  const EfxObject* Last() {
    const EfxObject* found = nullptr;
    for (int32_t i = 0; i < kEfxSlotCount; ++i) {
      const bool live = game.efx.slots[i].def != nullptr;
      // If several slots were taken since the last call, the one with the highest index is
      // returned. The seen flags are refreshed for free slots too, so a slot that was seen free
      // counts as new once it is taken again.
      if (live && !seen[i]) found = game.efx.slots[i].object;
      seen[i] = live;
    }
    return found;
  }
  bool seen[kEfxSlotCount] = {};
  // A character with the model root and the layer's hit values.
  CCharMgr* Character(uint32_t kind) {
    CCharMgr* c = Make(kind, Vec4::Vec4XYZ(1.0f, 2.0f, 0.0f));
    c->motion.model = &root;
    made.push_back(c);
    c->layers[0].hitStopTime = 7;
    c->layers[0].hitSlowTime = 0x12345;  // kept to 16 bits
    c->layers[0].hitFloatPow = 1.0f;
    c->layers[1].hitFloatPow = 2.5f;
    return c;
  }
  ModelNode root{};
  ActionCall call;
};

TEST_F(EffectCommandTest, EachCommandCarriesTheLayersHitValuesAndItsArguments) {
  struct Case {
    const char* name;
    uint16_t op;
    uint32_t kind;
    std::initializer_list<ActionCall::Arg> args;
    uint8_t side;
    bool attached;
    uint32_t flagsC;
    float scale, extra;
  };
  // Side 12 is expected for kinds 1 and 2, side 3 for kind 4.
  const Case cases[] = {
      {"Effect", kEffect, 1, {kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0x1000, 2.0f, 0.5f, 0x40}, 12, false, 0x40, 2.0f, 0.5f},
      {"EffectX of a monster", kEffectX, 4, {kFx, 0.f, 0.f, 0.f, 10.f, 0.f, 3, 0, 0, 1.5f, 0.25f, 0x8}, 3, false, 0x8,
       1.5f, 0.25f},
      {"Effect2 with missing nodes", kEffect2, 2, {kFx, "nowhere", "none", 0.f, 0, 0, 1.0f, 0.0f, 0x4}, 12, true, 0x4,
       1.0f, 0.0f},
      {"Effect3 following its node", kEffect3, 4, {kFx, "nowhere", 0.f, 0.f, 0.f, 0.f, 1, 0, 0, 1.0f, 0.0f, 0x2}, 3,
       true, 0x2, 1.0f, 0.0f},
      {"SystemEffect: no flags C", kSystemEffect, 4, {kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 3}, 3, false, 0, 1.0f,
       3.0f},
      {"SystemEffect2: no flags C", kSystemEffect2, 4, {kFx, "a", "b", 0.f, 0, 0, 1.0f, 0}, 3, true, 0, 1.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCharMgr* c = Character(k.kind);
    // Left in the records by an earlier statement: never taken as flags C.
    call.args[10].value.SetInt(0x7777);
    // Effect reads flags C from argument 10 and Effect2 from argument 8. SystemEffect passes only
    // arguments 0 to 9 and SystemEffect2 only 0 to 7, so the old 0x7777 stays in place behind them
    // and would show as 0x77 in the flags.
    call.args[8].value.SetInt(0x7777);
    ASSERT_EQ(call(k.op, *c, 0, k.args), 2);
    const EfxObject* o = Last();
    ASSERT_NE(o, nullptr);
    const auto& info = o->hitInfo;
    EXPECT_EQ(info.attacker, c);
    EXPECT_EQ(info.side, k.side);
    EXPECT_EQ(info.valueE, 7);
    EXPECT_EQ(info.valueF, 0x2345);
    EXPECT_EQ(info.valueG, 2.5f);
    EXPECT_EQ(info.valueA, k.extra);
    // Only the low byte is compared; higher attribute bits are left unchecked.
    EXPECT_EQ(info.attributes & 0xFF, k.flagsC);
    EXPECT_EQ(o->attachA, k.attached ? &root.m_world : nullptr) << "a missing node falls back to the root";
    if (k.op == kEffect2 || k.op == kSystemEffect2) { EXPECT_EQ(o->attachB, &root.m_world); }
  }
}

TEST_F(EffectCommandTest, TheCombinedFloatPowerPrefersTheValueThatIsNotOne) {
  // Layer 1's 2.5 is expected whether layer 0 holds 1 or 1.5, and layer 0's 1.5 once layer 1 is
  // back at 1.
  const struct {
    float l0, l1, power;
  } cases[] = {{1.0f, 2.5f, 2.5f}, {1.5f, 2.5f, 2.5f}, {1.5f, 1.0f, 1.5f}};
  for (const auto& k : cases) {
    CCharMgr* c = Character(4);
    c->layers[0].hitFloatPow = k.l0;
    c->layers[1].hitFloatPow = k.l1;
    call(kEffect, *c, 0, {kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 0.0f, 0});
    const EfxObject* o = Last();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->hitInfo.valueG, k.power) << k.l0 << " " << k.l1;
  }
}

TEST_F(EffectCommandTest, HiddenMembersStartNoneOfTheirOwnEffectsAndAbsentOwnersNothing) {
  CCharMgr* c = Character(1);
  c->typeCode = 3;  // member 2
  main.members[2].hidden = 1;
  // Kept in a variable so that the same arguments that start nothing while the member is hidden
  // can be shown to work once it is visible.
  const std::initializer_list<ActionCall::Arg> offsetArgs = {kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 0.0f, 0};
  call(kEffect, *c, 0, offsetArgs);
  call(kEffect2, *c, 0, {kFx, "a", "b", 0.f, 0, 0, 1.0f, 0.0f, 0});
  EXPECT_EQ(Live(), 0);
  call(kSystemEffect, *c, 0, {kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 0});
  EXPECT_EQ(Live(), 1) << "system effects still run";
  call(kChrEffect, *c, 0, {"nobody", kFx, 0.f, 0.f, 0.f, 0.f, 3, 0, 0, 1.0f, 0.0f, 0});
  call(kChrEffect2, *c, 0, {"nobody", kFx, "a", "b", 0.f, 0, 0, 1.0f, 0.0f, 0});
  EXPECT_EQ(Live(), 1) << "no character of that name";
  main.members[2].hidden = 0;
  call(kEffect, *c, 0, offsetArgs);
  // The system effect from before is still live, so 2 means that exactly one more was started.
  EXPECT_EQ(Live(), 2);
}

}  // namespace
