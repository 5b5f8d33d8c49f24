// The field step's time accumulator and tracked point, the scene tint's
// low-HP pulse, the menu dim and the capture's release, and the scrolling
// overlay's band.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/timers/field_overlay.h"
#include "tests/support/game_scene_fixture.h"

namespace {

using SceneTintTest = GameSceneTest;

// At full speed a step adds 1 and halves what is left of the fraction: 0.3 becomes 1.3 and then
// 1.15. After 21 steps the rest is 0.3 / 2^21, far below the tolerance. At half speed there must
// be no such pull, or the halves would never be reached exactly.
TEST_F(SceneTintTest, TheTimeAccumulatorSettlesOnWholeTicksAtFullSpeedAndStepsInHalvesAtHalf) {
  AddLeader();
  main.mapAnimTime = 0.3f;
  main.timeScale = 1.0f;
  EXPECT_EQ(main.GameFieldStep(1), 1);
  EXPECT_FLOAT_EQ(main.mapAnimTime, 1.15f);
  for (int i = 0; i < 20; ++i) main.GameFieldStep(1);
  EXPECT_NEAR(main.mapAnimTime, 21.0f, 1e-4f);
  main.mapAnimTime = 0.0f;
  main.timeScale = 0.5f;
  const float halves[] = {0.5f, 1.0f, 1.5f};
  for (const float h : halves) {
    main.GameFieldStep(1);
    EXPECT_FLOAT_EQ(main.mapAnimTime, h);
  }
  // Paused, it stands.
  game.EventStateBits = 0x8;
  main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(main.mapAnimTime, 1.5f);
  game.EventStateBits = 0;
}

// The point starts at 0 and covers a twentieth of the distance, so 100 gives 5 and -40 gives -2.
// Had it still followed in mode 0, the second step would have brought x to 5 + 0.05 * 95 = 9.75. A
// held step returns 0 and leaves the time where it was.
TEST_F(SceneTintTest, TheTrackedPointClosesFivePercentATickAndHoldBitsStopTheStep) {
  AddLeader();
  main.trackMode = -1;
  main.mapRecord.referencePoint = Vec4{100.0f, -40.0f, 20.0f, 1.0f};
  main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(main.trackedPoint.x, 5.0f);
  EXPECT_FLOAT_EQ(main.trackedPoint.y, -2.0f);
  main.trackMode = 0;
  main.GameFieldStep(1);
  EXPECT_FLOAT_EQ(main.trackedPoint.x, 5.0f) << "a point of its own stays";
  main.holdBits = 0x1;
  main.mapAnimTime = 0.0f;
  EXPECT_EQ(main.GameFieldStep(1), 0);
  EXPECT_EQ(main.mapAnimTime, 0.0f);
}

TEST_F(SceneTintTest, TheLowHpPulseRunsBelowAQuarterOfTheWholeMaximumWithPeriodThirtyTwo) {
  struct Case {
    float maxHp, hp;
    bool pulses;
  };
  // The limit is a quarter of the maximum cut to a whole number, and the HP must be strictly below
  // it. A maximum of 7 gives 1, not 1.75, so 0.9 pulses and 1.0 does not; a maximum of 8 gives 2,
  // so 1.9 pulses and 2.0 does not.
  const Case cases[] = {{7.0f, 0.9f, true}, {7.0f, 1.0f, false}, {8.0f, 1.9f, true}, {8.0f, 2.0f, false}};
  TickChar* leader = AddLeader();
  main.sceneTint[0] = main.sceneTint[1] = main.sceneTint[2] = main.sceneTint[3] = 1.0f;
  for (const Case& c : cases) {
    leader->status.maxHp = c.maxHp;
    leader->status.hp = c.hp;
    // Ticks 15 and 47 sit at the pulse's faint end, 0 and 32 at its deep end.
    const float ticks[][3] = {{15.0f, 252.0f, 249.0f}, {47.0f, 252.0f, 249.0f}, {0.0f, 242.0f, 230.0f},
                              {32.0f, 242.0f, 230.0f}};
    // A row holds the tick, then the expected channel 2, then channel 1. The ticks run out of
    // order, so the pulse has to come from the game clock and not from a count of steps.
    for (const auto& t : ticks) {
      // Back to full before each step, so that the result of one tick or case does not carry over
      // into the next.
      for (float& channel : main.sceneMulState[0]) channel = 255.0f;
      game.time.GameTicks = t[0];
      main.StepSceneTint();
      EXPECT_EQ(main.sceneMul[0][2], c.pulses ? t[1] : 255.0f) << c.maxHp << " " << c.hp << " at " << t[0];
      EXPECT_EQ(main.sceneMul[0][1], c.pulses ? t[2] : 255.0f) << c.maxHp << " " << c.hp << " at " << t[0];
    }
  }
}

TEST_F(SceneTintTest, TheMenuDimComesInThreeTicksAndGoesInFourAndTheCaptureGoesAtAlphaZero) {
  AddLeader();
  int32_t ended = 0;
  main.window = TickWindow::Make(&ended);
  main.windowKind = kWindowKindMenu;
  main.menuDim.current[0] = main.menuDim.current[1] = main.menuDim.current[2] = 255.0f;
  main.menuDim.current[3] = 0.0f;
  // The alpha rises by 100 a step and stops at 255, so the third step adds only 55. Over the same
  // three steps the first colour channel falls from 255 to 63.
  const float alphaIn[] = {100.0f, 200.0f, 255.0f};
  for (const float a : alphaIn) {
    main.StepSceneTint();
    EXPECT_EQ(main.menuDim.current[3], a);
  }
  EXPECT_EQ(main.menuDim.current[0], 63.0f);
  main.CloseMenuWindow();
  // With no menu window left, the same step now takes the dim away again.
  main.window = nullptr;
  main.windowKind = 0;
  game.thumbnailTexture = 5;
  // The way out is 70 a step, and the fourth step stops at 0 instead of going to -25.
  const float alphaOut[] = {185.0f, 115.0f, 45.0f, 0.0f};
  for (const float a : alphaOut) {
    // Checked before each step, so the texture must outlast the step that leaves alpha 45 and go
    // in the very step that reaches 0.
    EXPECT_EQ(game.thumbnailTexture, 5) << "kept while the dim shows";
    main.StepSceneTint();
    EXPECT_EQ(main.menuDim.current[3], a);
  }
  EXPECT_EQ(main.menuDim.current[0], 255.0f);
  EXPECT_EQ(game.thumbnailTexture, -1) << "released once the dim has cleared";
}

class ScrollOverlayTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    overlay.owner = &main;
    // With current already at its target there is no fade under way, and 10 corresponds to an
    // intensity of 1.
    overlay.target = overlay.current = 10.0f;
  }
  const OverlayVertex* Vertices() const { return reinterpret_cast<const OverlayVertex*>(overlay.work); }
  // The depth of the wavy edge at each column point: every strip starts
  // with its left edge (strip c at vertex 8c), the last strip's right edge
  // follows its left.
  std::vector<float> Edges() const {
    std::vector<float> out;
    const OverlayVertex* v = Vertices();
    // The count in spare is 8 vertices a strip less 2 for the last one, so 62 gives 72 / 8 - 1 = 8
    // strips and nine edge points. A count of 0 gives no strips, and the check below then keeps
    // the last strip's index from going negative.
    const int32_t strips = (overlay.spare + 10) / 8 - 1;
    for (int32_t c = 0; c < strips; ++c) out.push_back(v[8 * c].y);
    if (strips > 0) out.push_back(v[8 * (strips - 1) + 1].y);
    return out;
  }
  FieldOverlay overlay{};
};

// The wave repeats every four columns. For direction 1 each depth is measured from the bottom of a
// 272 pixel screen, so 76 becomes 196 and 36 becomes 236.
TEST_F(ScrollOverlayTest, TheWavyEdgeRunsThirtySixToSeventySixAndMirrorsFromTheBottom) {
  overlay.StepScrollOverlay(1.0f);
  EXPECT_EQ(overlay.intensity, 1.0f);
  EXPECT_EQ(overlay.spare, 62) << "nine column points";
  EXPECT_EQ(Edges(), (std::vector<float>{76, 56, 36, 56, 76, 56, 36, 56, 76}));
  overlay.direction = 1;
  overlay.StepScrollOverlay(1.0f);
  EXPECT_EQ(Edges(), (std::vector<float>{196, 216, 236, 216, 196, 216, 236, 216, 196}));
  // The band fades in from its edge over 160 pixels to the overlay's alpha.
  EXPECT_EQ(Vertices()[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(Vertices()[2].y, 272.0f - 76.0f - 160.0f);
}

TEST_F(ScrollOverlayTest, APeriodShiftsTheWaveAndANegativeOneTheOtherWay) {
  struct Case {
    int32_t period;
    float time;
    int32_t count;
    float firstX;
  };
  // The shift is the elapsed part of the period times a column of 64 pixels: 32 of 64 ticks move
  // the start to -32 and 16 ticks to -16. At -32 the ninth point lies at -32 + 512 = 480, and a
  // tenth point brings the count to 70. After a whole period x is back at 0.
  const Case cases[] = {{64, 32.0f, 70, -32.0f}, {64, 16.0f, 62, -16.0f}, {-64, 16.0f, 62, 16.0f},
                        {64, 64.0f, 62, 0.0f}};
  for (const Case& c : cases) {
    overlay.period = c.period;
    game.time.GameTicks = c.time;
    overlay.StepScrollOverlay(1.0f);
    EXPECT_EQ(overlay.spare, c.count) << c.period << " " << c.time;
    EXPECT_EQ(Vertices()[0].x, c.firstX) << c.period << " " << c.time;
  }
  // One whole period on, the wave has moved on by one column.
  overlay.period = 64;
  game.time.GameTicks = 64.0f;
  overlay.StepScrollOverlay(1.0f);
  // 56 is the second depth of the unshifted wave. The column that was one place to the right now
  // stands at x 0, so the wave runs on without a jump when the shift starts over.
  EXPECT_EQ(Vertices()[0].y, 56.0f);
}

TEST_F(ScrollOverlayTest, ParallaxMovesTheTextureOnlyWithoutItsLocks) {
  overlay.viewOffsets[0] = 0.25f;
  overlay.viewOffsets[1] = 0.5f;
  // The stored vector equals the camera point, so there is no camera movement between them and the
  // offsets set above are expected back unchanged in all three cases.
  overlay.vector = game.global->kernel.camera_point;
  struct Case {
    int32_t uLock, vLock;
    float u, v;  // of the first vertex at x 0, y 76
  };
  // A lock removes the offset of its own axis only. The vertex's own share of v stays either way:
  // 76 / 256 = 0.296875, or 0.796875 with the offset.
  const Case cases[] = {{0, 0, 0.25f, 76.0f / 256.0f + 0.5f},
                        {1, 0, 0.0f, 76.0f / 256.0f + 0.5f},
                        {0, 1, 0.25f, 76.0f / 256.0f}};
  for (const Case& c : cases) {
    overlay.params[0] = c.uLock;
    overlay.params[1] = c.vLock;
    overlay.StepScrollOverlay(1.0f);
    EXPECT_FLOAT_EQ(Vertices()[0].u, c.u) << c.uLock << c.vLock;
    EXPECT_FLOAT_EQ(Vertices()[0].v, c.v) << c.uLock << c.vLock;
  }
}

TEST_F(ScrollOverlayTest, FadingOutEndsBelowZeroAndHidesTheBand) {
  overlay.stopping = 1;
  // One step takes 1 off, leaving 0.5 and an intensity of a tenth of that. The next would reach
  // -0.5, so current, target and intensity all end at exactly 0.
  overlay.current = 1.5f;
  overlay.StepScrollOverlay(1.0f);
  EXPECT_FLOAT_EQ(overlay.intensity, 0.05f);
  // Clears the count of the first step, so that a band built by the second would show.
  overlay.spare = 0;
  overlay.StepScrollOverlay(1.0f);
  EXPECT_EQ(overlay.current, 0.0f);
  EXPECT_EQ(overlay.target, 0.0f);
  EXPECT_EQ(overlay.intensity, 0.0f);
  EXPECT_EQ(overlay.spare, 0) << "no band without alpha";
}

}  // namespace
