// Portraits without drawing: immediate and animated changes, flights,
// easing curves, shakes with their bounds and random selection, and slot
// numbers from outside the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "ui/portrait.h"

namespace {

// Drives the portrait table through its functions and checks the fields they leave behind. Create
// fills a slot, PortraitAnimate or PortraitShake starts a change, and Steps advances the whole
// table in ticks of 1 before the fields are compared. Animations live in one pool shared by the
// portraits, so several tests look at table.anims as well as at the portrait. Loops whose cases
// change a portrait initialise the table again, so that no case inherits what the last one left
// running. The easing curves need no table and are tested as a plain function.
class PortraitTest : public ::testing::Test {
protected:
  void SetUp() override { PortraitTableInit(&table); }
  // Indexes with no range check, so pass valid slots only; the test of outside numbers calls the
  // table functions instead.
  Portrait& P(int32_t slot) { return table.portraits[slot]; }
  void Create(int32_t slot, float x = 0.0f, float y = 0.0f) {
    PortraitCreate(&table, slot, x, y, 0.0f, 0.0f, 64.0f, 64.0f, 0xFF808080u, 0);
  }
  void Steps(int32_t n) {
    for (int32_t i = 0; i < n; ++i) PortraitStep(&table, 1.0f);
  }
  // Scans the whole pool, not one portrait's entries; kind 0 marks a free entry.
  bool AnyAnim() const {
    for (const PortraitAnim& a : table.anims)
      if (a.kind != 0) return true;
    return false;
  }
  PortraitTable table;
};

TEST_F(PortraitTest, ALengthBelowOneSetsTheEndStateAtOnce) {
  // The meaning of a to d depends on the kind: a position for 1, a scale for 2, red, green, blue
  // and alpha for 3 and 4. Fractions become bytes by cutting, not rounding: 0.5 x 255 = 127.5
  // gives 0x7F in the glow and alpha rows.
  struct Case {
    int32_t kind;
    float a, b, c, d;
    float x, y, scaleX, scaleY;
    uint32_t tint, glow;
    float rect[4];
  };
  // From position (5, 6), scale 1, tint 0xFF808080, no glow, rect 0,0-64,64.
  const Case cases[] = {
      {1, 10, 20, 0, 0, 10, 20, 1, 1, 0xFF808080u, 0, {0, 0, 64, 64}},
      {6, 11, 21, 2, 0, 11, 21, 1, 1, 0xFF808080u, 0, {0, 0, 64, 64}},
      {7, 12, 22, 2, 0, 12, 22, 1, 1, 0xFF808080u, 0, {0, 0, 64, 64}},
      {2, 2, 0.5f, 0, 0, 5, 6, 2, 0.5f, 0xFF808080u, 0, {0, 0, 64, 64}},
      {3, 1, 0, 0, 1, 5, 6, 1, 1, 0xFFFF0000u, 0, {0, 0, 64, 64}},  // red at once
      {4, 0, 1, 0.5f, 1, 5, 6, 1, 1, 0xFF808080u, 0xFF00FF7Fu, {0, 0, 64, 64}},
      {5, 8, 16, 40, 48, 5, 6, 1, 1, 0xFF808080u, 0, {8, 16, 40, 48}},
      {10, 0.5f, 0, 0, 0, 5, 6, 1, 1, 0x7F808080u, 0, {0, 0, 64, 64}},
      {8, 100, 100, 6, 100, 5, 6, 1, 1, 0xFF808080u, 0, {0, 0, 64, 64}},  // flights: nothing
      {9, 100, 100, 6, 100, 5, 6, 1, 1, 0xFF808080u, 0, {0, 0, 64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PortraitTableInit(&table);
    Create(4, 5, 6);
    PortraitAnimate(&table, 4, c.kind, c.a, c.b, c.c, c.d, 0);
    EXPECT_FALSE(AnyAnim());
    EXPECT_EQ(P(4).x, c.x);
    EXPECT_EQ(P(4).y, c.y);
    EXPECT_EQ(P(4).scaleX, c.scaleX);
    EXPECT_EQ(P(4).scaleY, c.scaleY);
    EXPECT_EQ(P(4).tint, c.tint);
    EXPECT_EQ(P(4).glow, c.glow);
    EXPECT_EQ(P(4).texLeft, c.rect[0]);
    EXPECT_EQ(P(4).texTop, c.rect[1]);
    EXPECT_EQ(P(4).texRight, c.rect[2]);
    EXPECT_EQ(P(4).texBottom, c.rect[3]);
  }
}

TEST_F(PortraitTest, FlightsStartOffTheBaseAndEndExactly) {
  // In: 100 pixels in direction 6 (left) towards the base (300, 200).
  Create(0, 0, 0);
  PortraitAnimate(&table, 0, 8, 300, 200, 6, 100, 30);
  // (1/30)^0.65 is about 0.1096, so 89.04 of the 100 pixels are still to go: 300 - 89.04 = 210.96.
  Steps(1);
  // 1 - (1/30)^0.65 of the way out.
  EXPECT_NEAR(P(0).x, 210.96f, 0.01f);
  EXPECT_EQ(P(0).y, 200.0f);
  Steps(28);
  EXPECT_LT(P(0).x, 300.0f);
  // The last tick must land on the base itself; a position short by a rounding error would fail
  // the exact comparison.
  Steps(1);
  EXPECT_EQ(P(0).x, 300.0f);
  EXPECT_EQ(P(0).y, 200.0f);
  EXPECT_FALSE(AnyAnim());

  // Out: from where it stands, 100 pixels down-right by 0.7071 a side.
  PortraitAnimate(&table, 0, 9, 0, 0, 3, 100, 10);
  // The base arguments are 0, 0, yet the end is 300 + 70.71 and 200 + 70.71: a flight out starts
  // from the portrait's own position.
  Steps(10);
  EXPECT_NEAR(P(0).x, 370.71f, 0.01f);
  EXPECT_NEAR(P(0).y, 270.71f, 0.01f);
  EXPECT_FALSE(AnyAnim());
}

TEST_F(PortraitTest, AnimationsBlendFromTheCurrentValueAndFreeTheirSlot) {
  Create(1, 0, 0);
  PortraitAnimate(&table, 1, 3, 0, 0, 1, 0, 4);  // to transparent blue
  PortraitAnimate(&table, 1, 1, 40, 80, 0, 0, 4);
  PortraitAnimate(&table, 1, 10, 1, 2, 0, 0, 4);  // alpha 0xFF -> 1, eased by t^4
  Steps(2);
  EXPECT_EQ(P(1).x, 20.0f);
  EXPECT_EQ(P(1).y, 40.0f);
  Steps(2);
  // The colour animation ends with alpha 0, the alpha animation with 0xFF. Both finish on the same
  // tick, so the order in which they were added decides the top byte.
  EXPECT_EQ(P(1).tint, 0xFF0000FFu) << "the later alpha animation ends last";
  EXPECT_FALSE(AnyAnim());

  // A full table ignores the next animation; closing frees the slot's own.
  Create(2);
  // Even turns go to portrait 1 and odd ones to 2, so each owns half the pool when portrait 1
  // closes.
  for (int32_t i = 0; i < kPortraitAnims; ++i) PortraitAnimate(&table, i % 2 == 0 ? 1 : 2, 1, 9, 9, 0, 0, 5);
  PortraitAnimate(&table, 3, 1, 9, 9, 0, 0, 5);
  for (const PortraitAnim& a : table.anims) EXPECT_NE(a.portrait, 3);
  PortraitClose(&table, 1);
  EXPECT_EQ(P(1).shown, 0u);
  int32_t left = 0;
  for (const PortraitAnim& a : table.anims) {
    if (a.kind == 0) continue;
    EXPECT_EQ(a.portrait, 2);
    ++left;
  }
  EXPECT_EQ(left, kPortraitAnims / 2);
}

TEST(PortraitEasing, CurvesAtTheEndsAndTheMiddle) {
  struct Case {
    int32_t kind;
    float p, t, expected;
  };
  // For kind 7 the rows at 0.25 and 0.75 mirror each other around the middle: 0.0429 + 0.9571 = 1.
  // Kinds 1 and 2 return t whatever p is.
  const Case cases[] = {
      {6, 2.0f, 0.0f, 0.0f},    {6, 2.0f, 0.5f, 0.0625f}, {6, 2.0f, 1.0f, 1.0f},     // t^(2p)
      {6, 0.5f, 0.0f, 0.0f},    {6, 0.5f, 0.5f, 0.9375f}, {6, 0.5f, 1.0f, 1.0f},     // 1-(1-t)^(2/p)
      {6, 1.0f, 0.5f, 0.25f},                                                        // p = 1: t^2
      {6, 0.0f, 0.3f, 0.3f},    {6, -2.0f, 0.3f, 0.3f},                              // no parameter: linear
      {7, 2.0f, 0.0f, 0.0f},    {7, 2.0f, 0.5f, 0.5f},    {7, 2.0f, 1.0f, 1.0f},
      {7, 2.0f, 0.25f, 0.0429f}, {7, 2.0f, 0.75f, 0.9571f},
      {7, 0.5f, 0.0f, 0.0f},    {7, 0.5f, 0.5f, 0.5f},    {7, 0.5f, 1.0f, 1.0f},   {7, 0.5f, 0.25f, 0.2706f},
      {1, 5.0f, 0.3f, 0.3f},    {2, 5.0f, 0.7f, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " p " << c.p << " t " << c.t);
    // The call takes t before p, while the rows hold p before t.
    const float e = EaseFraction(c.kind, c.t, c.p);
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_NEAR(e, c.expected, 1e-4f);
  }
}

TEST_F(PortraitTest, AShakeReflectsAtBothBoundsAndSettlesToZero) {
  struct Case {
    const char* name;
    int32_t ax, ay, speedX, speedY, ticks;
    int8_t ampX, stepX, ampY, stepY;  // tenths
    std::vector<int8_t> xs, ys;       // offsets after each tick
  };
  // In the first row 8 + 4 = 12 passes the bound of 10 by 2 and reflects to 8. The 8 ticks end at
  // -8, and the offset then walks home by its step, through -4 to 0. Each list runs past the ticks
  // to show this return.
  const Case cases[] = {
      // 1 pixel = 10 tenths; step 10 x 2 / 5 = 4.
      {"swing", 1, 0, 2, 0, 8, 10, 4, 0, 0, {4, 8, 8, 4, 0, -4, -8, -8, -4, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      // 20 pixels at speed 5 (200 tenths, step 200) and 13 at speed 1 (130,
      // step 26): held to 127 tenths.
      {"held to 127", 20, 13, 5, 1, 3, 127, 127, 127, 26, {127, 0, -127, 0, 0, 0, 0, 0, 0, 0, 0},
       {26, 52, 78, 52, 26, 0, 0, 0, 0, 0, 0}},
      // A step of 40 over a swing of 10 stays within the bounds.
      {"step past the swing", 1, 0, 20, 0, 3, 10, 40, 0, 0, {-10, 10, -10, 0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PortraitTableInit(&table);
    Create(5);
    PortraitShake(&table, 5, 0, c.ax, c.ay, c.speedX, c.speedY, 1, 1, c.ticks);
    EXPECT_EQ(P(5).shakeAmpX, c.ampX);
    EXPECT_EQ(P(5).shakeStepX, c.stepX);
    EXPECT_EQ(P(5).shakeAmpY, c.ampY);
    EXPECT_EQ(P(5).shakeStepY, c.stepY);
    std::vector<int8_t> xs, ys;
    for (size_t i = 0; i < c.xs.size(); ++i) {
      Steps(1);
      xs.push_back(P(5).shakeX);
      ys.push_back(P(5).shakeY);
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(ys, c.ys);
    EXPECT_EQ(P(5).shakeTicks, 0);
  }
}

TEST_F(PortraitTest, ShakesByLayerSelectShownPortraitsWithRandomValues) {
  struct Case {
    // Zero and above match a layer exactly. -2 takes the shown portraits except those at layers 0
    // and 999, and -3 takes every shown one.
    int32_t selector;
    std::vector<int32_t> shaken;
  };
  // Slots 0..3 at layers 0, 3, 999, 7; slot 4 at layer 3 but hidden.
  const Case cases[] = {
      {3, {1}}, {0, {0}}, {999, {2}}, {-2, {1, 3}}, {-3, {0, 1, 2, 3}}, {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    PortraitTableInit(&table);
    const int32_t layers[] = {0, 3, 999, 7, 3};
    for (int32_t s = 0; s < 5; ++s) {
      Create(s);
      P(s).layer = layers[s];
    }
    P(4).shown = 0;
    crt::srand(77);
    // 4 pixels: 40 tenths, step 40 x 5 / 5 = 40.
    PortraitShake(&table, -1, c.selector, 4, 4, 5, 5, 1, 1, 9);
    std::vector<int32_t> shaken;
    for (int32_t s = 0; s < 5; ++s) {
      if (P(s).shakeTicks == 0) continue;
      shaken.push_back(s);
      for (int8_t amp : {P(s).shakeAmpX, P(s).shakeAmpY}) {
        EXPECT_GE(amp, 30);
        EXPECT_LT(amp, 40);
      }
      for (int8_t step : {P(s).shakeStepX, P(s).shakeStepY}) {
        EXPECT_GE(step, 30);
        EXPECT_LT(step, 50);
      }
    }
    EXPECT_EQ(shaken, c.shaken);
  }
  // The same seed gives the same shake.
  PortraitTableInit(&table);
  Create(0);
  // Seeded directly before the call both times, since a draw in between would shift the sequence.
  crt::srand(5);
  PortraitShake(&table, -1, -3, 4, 4, 5, 5, 1, 1, 9);
  const Portrait first = P(0);
  PortraitTableInit(&table);
  Create(0);
  crt::srand(5);
  PortraitShake(&table, -1, -3, 4, 4, 5, 5, 1, 1, 9);
  EXPECT_EQ(std::memcmp(&first, &P(0), sizeof first), 0);
  // A single slot is shaken without randomness, starting towards +.
  PortraitShake(&table, 0, 0, 4, 4, 5, 5, 1, 1, 9);
  // Exactly 4 x 10 tenths, which the random amplitudes of 30 to 39 cannot give, so this also tells
  // the two paths apart.
  EXPECT_EQ(P(0).shakeAmpX, 40);
  EXPECT_EQ(P(0).shakeStepY, 40);
}

TEST_F(PortraitTest, SlotNumbersOutsideTheTableDoNothing) {
  Create(0);
  PortraitTable before;
  // Copies raw bytes, padding included, because memcmp compares the padding too.
  std::memcpy(&before, &table, sizeof table);
  for (int32_t slot : {-1, 32, 1000, -7}) {
    SCOPED_TRACE(slot);
    PortraitLoad(&table, slot, "x");
    PortraitChange(&table, slot, "x", 5);
    PortraitUnload(&table, slot);
    PortraitCreate(&table, slot, 1, 1, 0, 0, 1, 1, 0, 0);
    PortraitClose(&table, slot);
    // Both lengths are tried: 4 would take a pool entry, 0 would write the portrait at once.
    PortraitAnimate(&table, slot, 1, 1, 1, 0, 0, 4);
    PortraitAnimate(&table, slot, 1, 1, 1, 0, 0, 0);
    // -1 is left out because PortraitShake reads it as a request to select by layer.
    if (slot != -1) PortraitShake(&table, slot, 0, 1, 1, 1, 1, 0, 0, 5);
    EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0);
  }
  // Slot 0 is valid and created, so only the kind can be the reason for refusal.
  PortraitAnimate(&table, 0, 11, 1, 1, 0, 0, 4);
  PortraitAnimate(&table, 0, 0, 1, 1, 0, 0, 4);
  EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0) << "kinds outside 1..10";
}

}  // namespace
