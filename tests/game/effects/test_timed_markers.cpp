// The battle number popups on the headless recording: the table, their
// fades and drifts, detaching from an owner, and the digit sprites.
#include <gtest/gtest.h>

#include <vector>

#include "actor/char_mgr.h"
#include "shell/frame_step.h"
#include "tests/render/draw_world.h"

namespace {

// Works on the scene's marker table directly: tests add markers, step them with Update() or set
// their screen place by hand, then read the entries or the recorded sprites.
class TimedMarkerTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // At a rate of 30 one Update() is one step of a marker's age, which the fade and drift numbers
    // below count on. The rate is global, so TearDown resets it.
    SetMeasuredFrameRate(30.0f);
    scene->hudTint = 0xFF808080u;
  }
  void TearDown() override {
    ResetFrameStepValues();
    DrawWorldTest::TearDown();
  }
  void Update() { scene->UpdateTimedMarkers(1, &identity_, &identity_); }
  TimedMarker& Entry(int i) { return scene->timedMarkers.entries[i]; }
  // A drawn sprite's texture area without the half-texel shift of the
  // 256-texel sheet.
  static float U(float u) { return u - 0.5f / 256.0f; }

  Mat44 identity_ = [] {
    Mat44 m{};
    m.SetIdentity();
    return m;
  }();
};

TEST_F(TimedMarkerTest, TheFirstFreeEntryTakesAMarkerAndAFullTableDropsIt) {
  for (int i = 0; i < 128; ++i) scene->AddTimedMarker(2, i, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1, 1, 1);
  scene->AddTimedMarker(2, 999, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1, 1, 1);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(Entry(i).value, i);
  // Kind 0 marks an entry as free. The 129th marker above was dropped without touching the 128 in
  // place; now the new one lands in the gap at 40. Its screen x of -9999999 stands for a place not
  // yet projected.
  Entry(40).kind = 0;
  scene->AddTimedMarker(5, 77, 1, 2, 3, 0.5f, nullptr, nullptr, 0, 0.1f, 0.2f, 0.3f);
  const TimedMarker& m = Entry(40);
  EXPECT_EQ(m.kind, 5);
  EXPECT_EQ(m.value, 77);
  EXPECT_EQ(m.alpha, 1.0f);
  EXPECT_EQ(m.scaleFactor, 1.0f);
  EXPECT_EQ(m.age, 0.0f);
  EXPECT_EQ(m.screen[0], -9999999.0f);
  EXPECT_EQ(m.colour[2], 0.3f);
}

TEST_F(TimedMarkerTest, NumbersFadeInRiseFallBackAndGoAtTwenty) {
  scene->AddTimedMarker(2, 10, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 0.5f, 0.5f, 0.5f);
  scene->AddTimedMarker(20, 0, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1, 1, 1);
  struct Seen {
    int age;
    float numberAlpha, wordAlpha;
  };
  const Seen seen[] = {{0, 0.0f, 0.0f}, {5, 1.0f, 1.0f}, {10, 1.0f, 1.0f}, {15, 0.5f, 0.5f}, {19, 0.1f, 0.1f}};
  int age = 0;
  for (const Seen& s : seen) {
    // Runs s.age + 1 updates in total, as the first one handles age 0. The fade out follows (20 -
    // age) / 10: 0.5 at 15 and 0.1 at 19. The update after that frees both entries.
    for (; age <= s.age; ++age) Update();
    EXPECT_NEAR(Entry(0).alpha, s.numberAlpha, 1e-5f) << s.age;
    EXPECT_NEAR(Entry(1).alpha, s.wordAlpha, 1e-5f) << s.age;
  }
  // Kind 2's colour is its kind's; ages 0-4 rise by 15 / 1.5, 5-9 fall
  // back by 10 / 1.5.
  EXPECT_EQ(Entry(0).colour[1], 0.25f);
  // Negative is up: -15 / 1.5 + 10 / 1.5 leaves -5 / 1.5.
  EXPECT_NEAR(Entry(0).drift[1], -5.0f / 1.5f, 1e-4f);
  EXPECT_NEAR(Entry(1).drift[1], -7.5f, 1e-4f) << "the word image drifts up only";
  Update();
  EXPECT_EQ(Entry(0).kind, 0);
  EXPECT_EQ(Entry(1).kind, 0);
}

TEST_F(TimedMarkerTest, AMarkerStaysWhereItsRemovedOwnerWas) {
  CCharMgr owner;
  owner.motion.position = Vec4{10.0f, 20.0f, 30.0f, 1.0f};
  scene->AddTimedMarker(8, 5, 0, 0, 0.5f, 1.0f, owner.GetPos(), &owner, 0, 1, 1, 1);
  scene->AddTimedMarker(8, 6, 0, 0, 0.5f, 1.0f, nullptr, nullptr, 0, 1, 1, 1);
  // Has to run while the owner still exists, because the marker follows a pointer into it. The
  // owner's position is added to the marker's own offset, 30 + 0.5 = 30.5 in height, and both
  // pointers are cleared, so moving the owner afterwards changes nothing.
  scene->ShiftOwnerMarkers(&owner);
  owner.motion.position.x = 500.0f;
  EXPECT_EQ(Entry(0).owner, nullptr);
  EXPECT_EQ(Entry(0).follow, nullptr);
  EXPECT_EQ(Entry(0).position[0], 10.0f);
  EXPECT_EQ(Entry(0).position[2], 30.5f);
  EXPECT_EQ(Entry(1).position[0], 0.0f) << "another marker keeps its place";
}

TEST_F(TimedMarkerTest, DigitsSitCentredWithTheirTextureCells) {
  struct Case {
    int32_t value;
    std::vector<float> lefts;  // units digit first
    std::vector<float> u0s;
  };
  const Case cases[] = {
      {407, {107, 93, 79}, {0.8125f, 0.375f, 0.625f}},
      {0, {93}, {0.375f}},
      {-25, {100, 86}, {0.6875f, 0.5f}},
  };
  // Digits are drawn from the units up, 14 apart although each is 16 wide. The units digit starts
  // at 100 + 7 * (n - 2) for n digits: 107 for three, 100 for two, 93 for one. A digit's cell
  // begins at 0.375 + digit * 0.0625, so 7 gives 0.8125. Zero still draws one digit, and -25 draws
  // as 25 without a sign.
  for (const Case& c : cases) {
    Mark();
    DrawPopupNumber(c.value, 100.0f, 50.0f, 16.0f, 14.0f, 0.375f, 0.0f, 1.0f, 0.0625f, 1.0f, 0xFF804020u);
    const std::vector<DrawnRect> s = Sprites();
    ASSERT_EQ(s.size(), c.lefts.size()) << c.value;
    for (size_t k = 0; k < s.size(); ++k) {
      EXPECT_NEAR(s[k].x0, c.lefts[k], 1e-3f) << c.value << " " << k;
      EXPECT_NEAR(s[k].x1, c.lefts[k] + 16.0f, 1e-3f);
      EXPECT_NEAR(s[k].y0, 43.0f, 1e-3f);
      EXPECT_NEAR(s[k].y1, 57.0f, 1e-3f);
      EXPECT_NEAR(U(s[k].u0), c.u0s[k], 1e-5f);
      EXPECT_NEAR(U(s[k].u1), c.u0s[k] + 0.0625f, 1e-5f);
      EXPECT_EQ(s[k].a, 255);
    }
  }
}

TEST_F(TimedMarkerTest, KindsThreeAndSixGetABackingAndSomeKindsDrawTwiceAdditively) {
  struct Case {
    int32_t kind;
    size_t sprites;  // backing + digits (twice for the additive kinds)
    bool backing;
    float v0;
  };
  const Case cases[] = {{2, 3, false, 0.0f},  {3, 4, true, 0.0f},   {6, 4, true, 0.0f},
                        {4, 6, false, 0.0f},  {15, 6, false, 0.0625f}, {13, 3, false, 0.0625f}};
  for (const Case& c : cases) {
    // A fresh table puts each case's marker in entry 0. Its screen place and alpha are set by
    // hand, as no update runs to project or fade it.
    scene->timedMarkers = TimedMarkerTable{};
    scene->AddTimedMarker(c.kind, 407, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1.0f, 0.5f, 0.25f);
    Entry(0).screen[0] = 100.0f;
    Entry(0).screen[1] = 50.0f;
    Entry(0).alpha = 0.5f;
    Mark();
    scene->DrawTimedMarkers();
    const std::vector<DrawnRect> s = Sprites();
    ASSERT_EQ(s.size(), c.sprites) << c.kind;
    if (c.backing) {
      // With w = 42 / 36 the backing runs from about 66.2 to 140.8, so it reaches further right of
      // the centre than left. Its texture rows 48 to 79 of 256 match the 31 pixels between 36 and
      // 67.
      const float w = 14.0f * 3.0f / 36.0f;
      EXPECT_NEAR(s[0].x0, 100.0f - 29.0f * w, 1e-3f);
      EXPECT_NEAR(s[0].x1, 100.0f + 35.0f * w, 1e-3f);
      EXPECT_NEAR(s[0].y0, 36.0f, 1e-3f);
      EXPECT_NEAR(s[0].y1, 67.0f, 1e-3f);
      EXPECT_NEAR(U(s[0].v0), 0.1875f, 1e-5f);
      EXPECT_NEAR(U(s[0].v1), 0.30859375f, 1e-5f);
    }
    // The backing is recorded first and so lies under the digits, which moves the first digit to
    // index 1. Its alpha is 0.5 * 255 = 127.5, cut to 127.
    const DrawnRect& digit = s[c.backing ? 1 : 0];
    for (const DrawnRect& sprite : s)
      EXPECT_EQ(sprite.slot, game->gameTextures[kGameTexSystem01]) << "the game's sprite sheet";
    EXPECT_NEAR(U(digit.v0), c.v0, 1e-5f) << c.kind;
    EXPECT_EQ(digit.a, 127) << "the entry's alpha";
  }
  EXPECT_EQ(gs->GetRenderStateValue(0), 0) << "blending back to normal";
}

TEST_F(TimedMarkerTest, WordImagesAndUnprojectedEntries) {
  scene->AddTimedMarker(20, 0, 0, 0, 0, 2.0f, nullptr, nullptr, 0, 1, 1, 1);
  scene->AddTimedMarker(21, 0, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1, 1, 1);
  scene->AddTimedMarker(2, 5, 0, 0, 0, 1.0f, nullptr, nullptr, 0, 1, 1, 1);  // never projected
  // Only the two word images get a screen place. The number keeps its unprojected value and is
  // skipped, which is why two sprites are expected from three markers.
  for (int i = 0; i < 2; ++i) {
    Entry(i).screen[0] = 200.0f;
    Entry(i).screen[1] = 100.0f;
  }
  Mark();
  scene->DrawTimedMarkers();
  const std::vector<DrawnRect> s = Sprites();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[0].x0, 200.0f - 66.0f, 1e-3f);
  EXPECT_NEAR(s[0].y1, 116.0f, 1e-3f);
  EXPECT_NEAR(U(s[0].v0), 0.0625f, 1e-5f);
  EXPECT_NEAR(s[1].x1, 219.0f, 1e-3f);
  EXPECT_NEAR(U(s[1].u1), 0.15625f, 1e-5f);
}

}  // namespace
