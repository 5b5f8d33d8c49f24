// Picture panels: opening and closing flights, the border band, moves,
// shakes and flags; and the drawing of panels with the portraits clipped to
// them, read back from the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/cue/command_cue.h"
#include "platform/crt.h"
#include "shell/global.h"
#include "tests/graphics/texture/itp_expect.h"
#include "tests/render/draw_world.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/render_state_log.h"
#include "tests/support/texture_writer.h"
#include "ui/picture_layers.h"
#include "ui/portrait.h"

namespace {

// Tests the panels' numbers alone: nothing is drawn, and the quadrilaterals, flags and counters
// are read straight from the structure.
class PanelTest : public ::testing::Test {
protected:
  void SetUp() override {
    PortraitTableInit(&portraits);
    PictureLayersInit(&layers, &portraits);
  }
  // Panels are numbered from 1 in the calls and stored from 0, so panel 1 is the first entry. The
  // tests must pass 1 to 20 here.
  PicturePanel& Panel(int32_t n) { return layers.panels[n - 1]; }
  // Corners clockwise from the top-left of (100, 100)-(300, 200).
  void Open(int32_t n, int32_t borderDir, int32_t fillDir, int32_t ticks) {
    const float xs[4] = {100, 300, 300, 100}, ys[4] = {100, 100, 200, 200};
    // The border flies in over 50 units and the fill over 80, so that a mix-up of the two
    // distances shows in the results.
    PanelCreate(&layers, n, xs, ys, borderDir, fillDir, 50.0f, 80.0f, ticks);
  }
  void Steps(int32_t n) {
    for (int32_t i = 0; i < n; ++i) PanelStep(&layers);
  }
  PortraitTable portraits;
  PictureLayers layers;
};

// Direction 0 starts above the corners and 4 below them. Both parts fly in vertically, so the x
// values stay fixed while the y values close in.
TEST_F(PanelTest, BorderFromAboveAndFillFromBelowMeetAtTheCornersOnTheLastOpeningTick) {
  Open(2, 0, 4, 10);
  EXPECT_EQ(Panel(2).borderColour, 0xFF000000u);
  EXPECT_EQ(Panel(2).fillColour, 0xFFFFFFFFu);
  EXPECT_EQ(Panel(2).panelFlags, 7u);
  Steps(1);
  // k = 1 - (1/10)^0.65 of the fly distances.
  EXPECT_NEAR(Panel(2).borderQuad[1], 61.19f, 0.01f);
  EXPECT_NEAR(Panel(2).fillQuad[1], 162.09f, 0.01f);
  EXPECT_EQ(Panel(2).borderQuad[0], 100.0f);
  // At nine ticks the flight is almost over, with the border near 96.7 and the fill near 105.3.
  // The tenth tick makes k zero, which is why the corners can then be compared exactly.
  Steps(8);
  EXPECT_LT(Panel(2).borderQuad[1], 100.0f);
  EXPECT_GT(Panel(2).fillQuad[1], 100.0f);
  Steps(1);
  const float corners[8] = {100, 100, 300, 100, 300, 200, 100, 200};
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(Panel(2).borderQuad[i], corners[i]) << i;
    EXPECT_EQ(Panel(2).fillQuad[i], corners[i]) << i;
  }
  Steps(5);
  // Further ticks must not count past the length, since the count is also the measure of the
  // flight.
  EXPECT_EQ(Panel(2).openCount, 10) << "held open";
}

TEST_F(PanelTest, AnAxisAlignedBorderIsSixDeepAboveAndBelowAndThreeAtTheSides) {
  Open(1, 0, 4, 1);
  Steps(1);
  // The strip holds an outer and an inner point for each corner, clockwise from the top-left, and
  // repeats the first pair to close the band. The first outer point is (97, 94): 3 to the left of
  // the corner and 6 above it.
  const float expected[20] = {97, 94, 100, 100, 303, 94, 300, 100, 303, 206, 300, 200, 97, 206, 100, 200, 97, 94, 100, 100};
  for (int32_t i = 0; i < 20; ++i) EXPECT_NEAR(Panel(1).borderStrip[i], expected[i], 1e-3f) << i;
}

// A corner has no usable direction when its neighbour lies on the same spot or its two edges run
// on in one line. The outer point then falls back to the corner itself.
TEST_F(PanelTest, DegenerateCornersKeepTheCornerAsTheirOuterPoint) {
  struct Case {
    const char* name;
    float xs[4], ys[4];
    std::vector<int32_t> degenerate;  // corners whose outer point is the corner
  };
  const Case cases[] = {
      {"two equal corners", {100, 100, 300, 100}, {100, 100, 200, 200}, {0, 1}},
      {"three on a line", {100, 200, 300, 200}, {100, 100, 100, 200}, {1}},
      {"all in one point", {50, 50, 50, 50}, {60, 60, 60, 60}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no fly distance and a single tick, one step puts the panel exactly on its corners, so
    // the strip can be compared with the input.
    PanelCreate(&layers, 4, c.xs, c.ys, 0, 0, 0.0f, 0.0f, 1);
    Steps(1);
    const PicturePanel& p = Panel(4);
    // A division by an edge of no length would show up here as an infinite value or as not a
    // number.
    for (float v : p.borderStrip) EXPECT_TRUE(std::isfinite(v));
    for (int32_t corner : c.degenerate) {
      // Each corner takes four floats in the strip, the outer x and y and then the inner x and y,
      // so the outer point of corner 1 starts at index 4.
      EXPECT_EQ(p.borderStrip[4 * corner], c.xs[corner]);
      EXPECT_EQ(p.borderStrip[4 * corner + 1], c.ys[corner]);
    }
  }
}

// Closing uses the same counter as opening but runs it down. It takes the new length 4, and after
// three ticks 1 is left. An open length of 0 is what marks a panel as free.
TEST_F(PanelTest, ClosingFliesOutAndFreesThePanel) {
  Open(3, 0, 4, 2);
  Steps(2);
  // The shake is started first so that the closing has something to clear. It also moves the
  // quadrilaterals, so the positions checked below have to include it.
  PanelShake(&layers, 3, 1, 1, 2, 2, 0, 0, 50);
  PanelClose(&layers, 3, 2, 6, 40.0f, 40.0f, 4);
  EXPECT_EQ(Panel(3).closing, 1u);
  Steps(3);
  EXPECT_EQ(Panel(3).openCount, 1);
  EXPECT_EQ(Panel(3).openLength, 4);
  // Out to the right and the left: 1 - (1/4)^0.65 of 40.
  const float k = 1.0f - std::pow(0.25f, 0.65f);
  // k is about 0.594, so the border is 23.8 to the right and the fill 23.8 to the left. The shake
  // is kept in tenths of a pixel and is divided by ten for the position.
  EXPECT_NEAR(Panel(3).borderQuad[0], 100.0f + Panel(3).shakeX / 10 + 40.0f * k, 1e-3f);
  EXPECT_NEAR(Panel(3).fillQuad[0], 100.0f + Panel(3).shakeX / 10 - 40.0f * k, 1e-3f);
  Steps(1);
  EXPECT_EQ(Panel(3).openLength, 0) << "free";
  EXPECT_EQ(Panel(3).shakeTicks, 0);
  EXPECT_EQ(Panel(3).shakeX, 0);
  EXPECT_EQ(Panel(3).shakeY, 0);
  // A free panel is not shaken, singly or with all.
  PanelShake(&layers, 3, 1, 1, 2, 2, 0, 0, 50);
  PanelShake(&layers, kShakeAllPanels, 1, 1, 2, 2, 1, 1, 50);
  EXPECT_EQ(Panel(3).shakeTicks, 0);
  // Closing over no ticks frees at once.
  Open(5, 0, 4, 3);
  // This panel has not had a single opening tick, so closing must also work on one that is still
  // on its way in.
  PanelClose(&layers, 5, 0, 0, 0.0f, 0.0f, 0);
  EXPECT_EQ(Panel(5).openLength, 0);
}

// Shaking all the panels must pass over those that are free. Panels 1 and 2 are open and panel 3
// is not.
TEST_F(PanelTest, ShakesReachOnlyPanelsInUseAndMoveTheirQuadrilaterals) {
  Open(1, 0, 0, 1);
  Open(2, 0, 0, 1);
  Steps(1);
  // A fixed seed makes the random amplitudes the same on each run. The checks still ask for ranges
  // and not for the exact numbers.
  crt::srand(11);
  // 2 pixels: 20 tenths, step 20 x 5 / 5 = 20; random: 15..19 and 15..24.
  PanelShake(&layers, kShakeAllPanels, 2, 2, 5, 5, 1, 1, 10);
  for (int32_t n : {1, 2}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Panel(n).shakeTicks, 10);
    for (int8_t amp : {Panel(n).shakeAmpX, Panel(n).shakeAmpY}) {
      EXPECT_GE(amp, 15);
      EXPECT_LT(amp, 20);
    }
    for (int8_t step : {Panel(n).shakeStepX, Panel(n).shakeStepY}) {
      EXPECT_GE(step, 15);
      EXPECT_LT(step, 25);
    }
  }
  EXPECT_EQ(Panel(3).shakeTicks, 0) << "free";
  // A single panel without randomness: 10 tenths a tick, whole pixels drawn.
  PanelShake(&layers, 2, 2, 0, 5, 0, 1, 1, 10);
  // The amplitude is exactly 20, which the random range of 15 to 19 cannot give. The single call
  // therefore does not vary it, although it passes the same two ones before the length.
  EXPECT_EQ(Panel(2).shakeAmpX, 20);
  EXPECT_EQ(Panel(2).shakeStepX, 20);
  Steps(1);
  EXPECT_EQ(Panel(2).shakeX, 20);
  // A shake of 20 tenths moves both quadrilaterals by 2 pixels: the left edge goes from 100 to 102
  // and the right one from 300 to 302.
  EXPECT_EQ(Panel(2).borderQuad[0], 102.0f);
  EXPECT_EQ(Panel(2).fillQuad[2], 302.0f);
}

TEST_F(PanelTest, FlagsAndColoursFromTheirCommandForms) {
  struct Case {
    int32_t border, mode;
    uint32_t flags;
  };
  // The border gives bit 1. Mode 0 adds nothing, mode 2 adds 2, and the other modes tried here, 1
  // and 5, add 6. Border 1 with mode 1 therefore gives 7, the flags a new panel starts with.
  const Case cases[] = {{1, 0, 1}, {0, 0, 0}, {0, 2, 2}, {1, 2, 3}, {1, 1, 7}, {0, 5, 6}};
  Open(6, 0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.border << " " << c.mode);
    PanelSetFlags(&layers, 6, c.border, c.mode);
    EXPECT_EQ(Panel(6).panelFlags, c.flags);
  }
  // Six colour parts, three for the border and then three for the fill. The alpha is not passed
  // and comes out full in both.
  PanelSetColours(&layers, 6, 0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF);
  EXPECT_EQ(Panel(6).borderColour, 0xFF123456u);
  EXPECT_EQ(Panel(6).fillColour, 0xFFABCDEFu);
}

TEST_F(PanelTest, MovesAtOnceOrThroughAnEasedAnimation) {
  Open(1, 0, 0, 1);
  // With no ticks a move of kind 1 is added to the corners at once: x goes from 100 to 110, and
  // the bottom-left y from 200 to 180.
  PanelMove(&layers, 1, 1, 10.0f, -20.0f, 0.0f, 0);
  EXPECT_EQ(Panel(1).corners[0], 110.0f);
  EXPECT_EQ(Panel(1).corners[7], 180.0f);
  PanelMove(&layers, 1, 2, 50.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(Panel(1).corners[0], 110.0f) << "kind 2 moves only through an animation";

  const float xs[4] = {0, 100, 100, 0}, ys[4] = {0, 0, 100, 100};
  PanelMoveTo(&layers, 1, 6, xs, ys, 1.0f, 10);  // t^2
  Steps(5);
  // Halfway through, t is 0.5 and t^2 is 0.25, so a quarter of the way is done. The first x is at
  // 82.5 on its way from 110 to 0, and the third corner's y is at 160 on its way from 180 to 100.
  EXPECT_NEAR(Panel(1).corners[0], 110.0f - 110.0f * 0.25f, 1e-3f);
  EXPECT_NEAR(Panel(1).corners[5], 180.0f - 80.0f * 0.25f, 1e-3f);
  Steps(5);
  for (int32_t i = 0; i < 4; ++i) {
    // The end must be met exactly, without rounding left over from the steps.
    EXPECT_EQ(Panel(1).corners[2 * i], xs[i]);
    EXPECT_EQ(Panel(1).corners[2 * i + 1], ys[i]);
  }
  // A full table ignores the next move.
  for (int32_t i = 0; i < kPanelAnims; ++i) PanelMove(&layers, 1, 1, 1.0f, 0.0f, 0.0f, 100);
  PanelMove(&layers, 2, 1, 1.0f, 0.0f, 0.0f, 100);
  // The animations store the panel counted from 0, so 0 here is panel 1. An entry for panel 2
  // would hold 1.
  for (const PanelAnim& a : layers.anims) EXPECT_EQ(a.panel, 0);
}

// An index made from such a number would fall outside the twenty panels. The whole structure is
// compared byte by byte around the calls, so a write to any field in it would be seen.
TEST_F(PanelTest, PanelNumbersOutsideOneToTwentyDoNothing) {
  Open(20, 0, 0, 2);
  EXPECT_EQ(Panel(20).openLength, 2) << "the last panel";
  PictureLayers before;
  // Copied as raw memory and not by assignment, so that padding bytes are equal too and memcmp can
  // be used.
  std::memcpy(&before, &layers, sizeof layers);
  const float xs[4] = {}, ys[4] = {};
  for (int32_t n : {0, 21, -1, -3, 1000}) {
    SCOPED_TRACE(n);
    PanelCreate(&layers, n, xs, ys, 0, 0, 1.0f, 1.0f, 5);
    PanelClose(&layers, n, 0, 0, 1.0f, 1.0f, 5);
    PanelSetColours(&layers, n, 1, 2, 3, 4, 5, 6);
    PanelSetFlags(&layers, n, 0, 0);
    PanelMove(&layers, n, 1, 5.0f, 5.0f, 0.0f, 0);
    PanelMove(&layers, n, 1, 5.0f, 5.0f, 0.0f, 5);
    PanelMoveTo(&layers, n, 1, xs, ys, 0.0f, 5);
    // The number that stands for all panels is a valid argument to the shake, and panel 20 is
    // open, so that one call would rightly change something.
    if (n != kShakeAllPanels) PanelShake(&layers, n, 1, 1, 1, 1, 0, 0, 5);
    EXPECT_EQ(std::memcmp(&before, &layers, sizeof layers), 0);
  }
}

// ---- drawing ---------------------------------------------------------------------

class PictureLayersDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    // The base fixture has to come first: the game, whose layers and portraits are used here, and
    // the graphics state the log attaches to are members it sets up.
    DrawWorldTest::SetUp();
    PictureLayersInit(&game->pictureLayers, &game->portraits);
    PortraitTableInit(&game->portraits);
    layers = &game->pictureLayers;
    table = &game->portraits;
    states_.Attach(*gs);
  }
  void TearDown() override {
    // Taken down in the reverse order: the log lets go of the graphics state and the portraits
    // give back their pictures while the base fixture's world still stands.
    states_.Detach();
    PortraitReleaseAll(table);
    DrawWorldTest::TearDown();
  }
  TexSlot Picture(const char* name, int32_t w, int32_t h) {
    // The name given here is the one Commands prints for a draw, which is how the tests tell the
    // pictures apart.
    const TexSlot slot = tex->Create(name, w, h, nullptr, nullptr, 0, 0);
    EXPECT_GE(slot, 0);
    return slot;
  }
  void Show(int32_t slot, TexSlot picture, int32_t layer, float x, float y, uint32_t glow = 0) {
    // The picture is set before the portrait is created and the layer after it. All portraits
    // shown this way are 32 by 16, whatever the size of their texture.
    table->portraits[slot].picture = picture;
    PortraitCreate(table, slot, x, y, 0.0f, 0.0f, 32.0f, 16.0f, 0xFF80FF40u, glow);
    table->portraits[slot].layer = layer;
  }
  void OpenPanel(int32_t n, float x0, float y0, float x1, float y1) {
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    // The panel opens over two ticks, so a test calls PanelStep twice to have it fully in place.
    PanelCreate(layers, n, xs, ys, 0, 4, 30.0f, 30.0f, 2);
  }
  // Marks the place from which Commands reads. Called after the setup and right before the
  // drawing, it keeps earlier draws and states out of the result.
  void Begin() {
    Mark();
    from_ = gs->cues.cue[0].write;
    states_.sent.clear();
    states_.cueWrite.clear();
  }
  // Every render state sent and every draw since Begin(), in order: a state
  // as "sN=V"; a draw as its texture, primitive, index count and vertices at
  // layout (x, y) with depth and colour RRGGBBAA.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    const std::vector<RecordedDraw> draws = Draws();
    // Two logs are merged here, the draws from the command queue and the states from their own
    // log. These two positions only move forwards, so no entry comes out twice.
    size_t next = 0, state = 0;
    char line[128];
    auto statesUpTo = [&](int32_t index) {
      // A state is logged with the queue's write position at that moment, which is the place the
      // next command will take. A state with the same index as a draw was therefore sent before
      // it. A negative index lets all the remaining states through.
      for (; state < states_.sent.size() && (index < 0 || states_.cueWrite[state] <= index); ++state) {
        std::snprintf(line, sizeof line, "s%d=%d", states_.sent[state].state, states_.sent[state].value1);
        out.emplace_back(line);
      }
    };
    int32_t index = from_;
    for (const CueCommand& c : WaitingCommands(*gs, 0, from_)) {
      const int32_t at = index;
      // The queue is a ring, so the index starts again at 0 after its last place.
      index = (index + 1) % kCueCommands;
      // Other commands still count for the index but produce no line. The recorded draws are
      // matched with the draw commands purely by their order.
      if (c.code != kCueDraw || c.payload == nullptr || next >= draws.size()) continue;
      statesUpTo(at);
      const RecordedDraw& d = draws[next++];
      // Draws with a stride of 24 and a texture slot get the texture's name. The others, such as
      // the panels' fills and borders, appear as a dash.
      std::string s = d.stride == 24 && d.slot >= 0 ? tex->names_[d.slot] : "-";
      std::snprintf(line, sizeof line, " p%u n%u:", unsigned{d.primitive}, d.count);
      s += line;
      // The sprite path's y runs downwards.
      const bool sprite = d.stride == 24;
      for (const RecordedVertex& v : d.vertices) {
        // On the sprite path -1 is the top edge and gives 0, and 0 gives half the height. The
        // other path goes through PixelY.
        const float y = sprite ? (v.y + 1.0f) * (kHeight / 2) : PixelY(v.y);
        std::snprintf(line, sizeof line, " (%g,%g %.4f %02x%02x%02x%02x)", PixelX(v.x), y, v.z, v.r, v.g, v.b,
                      v.a);
        s += line;
      }
      out.push_back(s);
    }
    // States sent after the last draw belong to no draw and are added here, so that the settings
    // left behind by the drawing can be checked too.
    statesUpTo(-1);
    return out;
  }
  // The draws of the texture, as their lines.
  std::vector<std::string> DrawsOf(const char* name) const {
    std::vector<std::string> out;
    for (const std::string& line : Commands())
      if (line.rfind(std::string(name) + " ", 0) == 0) out.push_back(line);
    return out;
  }

  PictureLayers* layers = nullptr;
  PortraitTable* table = nullptr;

private:
  int32_t from_ = 0;
  RenderStateLog states_;
};

// Three portraits on layers 0, 1 and 999 and two open panels cover the whole order in one picture,
// from the back portraits through the panels to the front.
TEST_F(PictureLayersDrawTest, DrawOrderAndRenderStates) {
  Show(0, Picture("back", 64, 32), 0, 10, 20);
  Show(1, Picture("inner", 64, 32), 1, 110, 110);
  Show(2, Picture("front", 64, 32), 999, 400, 300, 0x00102030u);
  OpenPanel(1, 100, 100, 200, 150);
  OpenPanel(2, 300, 100, 400, 150);
  PanelSetFlags(layers, 2, 0, 0);  // no border, the fill only the mask
  PanelStep(layers);
  PanelStep(layers);
  Begin();
  PictureLayersDraw(layers);
  // Portraits of layer 0 over everything; panel 1 fills (at 0.625 alpha)
  // writing its depth, its portrait tested greater against it, its border;
  // panel 2's fill only writes the mask (blend 3) and has no border; the
  // glowing front portrait is drawn again added.
  const std::vector<std::string> golden = {
      "s5=0",
      "s9=0",
      "s7=0",
      "s22=65535",
      "s0=0",
      "s9=0",
      "s5=0",
      "s7=0",
      "s11=0",
      "back p1 n4: (10,20 0.0000 ffffffff) (42,20 0.0000 ffffffff) (10,36 0.0000 ffffffff) (42,36 0.0000 ffffffff)",
      "s8=4",
      "s5=1",
      "s9=0",
      "s7=1",
      "- p1 n4: (100,100 0.9985 ffffff9f) (100,150 0.9985 ffffff9f) (200,100 0.9985 ffffff9f) (200,150 0.9985 ffffff9f)",
      "s0=0",
      "s5=0",
      "s9=1",
      "s7=1",
      "s8=2",
      "s0=0",
      "s0=0",
      "s9=1",
      "s5=0",
      "s7=1",
      "s11=0",
      "inner p1 n4: (110,110 0.9992 ffffffff) (142,110 0.9992 ffffffff) (110,126 0.9992 ffffffff) (142,126 0.9992 ffffffff)",
      "s5=0",
      "s9=0",
      "s7=0",
      "s8=0",
      "- p1 n10: (97,94 0.0000 000000ff) (100,100 0.0000 000000ff) (203,94 0.0000 000000ff) (200,100 0.0000 000000ff) (203,156 0.0000 000000ff) (200,150 0.0000 000000ff) (97,156 0.0000 000000ff) (100,150 0.0000 000000ff) (97,94 0.0000 000000ff) (100,100 0.0000 000000ff)",
      "s0=3",
      "s8=4",
      "s5=1",
      "s9=0",
      "s7=1",
      "- p1 n4: (300,100 0.9969 ffffffff) (300,150 0.9969 ffffffff) (400,100 0.9969 ffffffff) (400,150 0.9969 ffffffff)",
      "s5=0",
      "s9=1",
      "s7=1",
      "s8=2",
      "s0=0",
      "s0=0",
      "s9=1",
      "s5=0",
      "s7=1",
      "s11=0",
      "s5=0",
      "s9=0",
      "s7=0",
      "s8=0",
      "s0=0",
      "s9=0",
      "s5=0",
      "s7=0",
      "s11=0",
      "front p1 n4: (400,300 0.0000 ffffffff) (432,300 0.0000 ffffffff) (400,316 0.0000 ffffffff) (432,316 0.0000 ffffffff)",
      "s0=1",
      "front p1 n4: (400,300 0.0000 ffffffff) (432,300 0.0000 ffffffff) (400,316 0.0000 ffffffff) (432,316 0.0000 ffffffff)",
      "s0=0",
  };
  // The list is compared as a whole, so a swapped or additional state fails as well. The depths in
  // it explain the clipping: panel 1's fill lies at 0.9985 and its portrait at 0.9992, so the
  // portrait passes a greater test inside the fill.
  EXPECT_EQ(Commands(), golden);
  EXPECT_EQ(global->pixel_coord, 0u);
  EXPECT_FALSE(IsHiResLayout());
}

// An open panel alone is not enough to start the drawing. One portrait has no picture and the
// other is closed, so not even a render state may be sent.
TEST_F(PictureLayersDrawTest, NothingIsDrawnWithoutAShownPicture) {
  OpenPanel(1, 100, 100, 200, 150);
  PanelStep(layers);
  PanelStep(layers);
  Show(0, -1, 0, 10, 20);
  Show(1, Picture("hidden", 64, 32), 0, 10, 20);
  PortraitClose(table, 1);
  Begin();
  PictureLayersDraw(layers);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(PictureLayersDrawTest, ALayerThreePortraitShowsOnlyWhilePanelThreeIsOpen) {
  Show(0, Picture("inner", 64, 32), 3, 110, 110);
  Begin();
  PictureLayersDraw(layers);
  EXPECT_TRUE(DrawsOf("inner").empty()) << "panel 3 free";
  OpenPanel(3, 100, 100, 200, 150);
  PanelStep(layers);
  PanelStep(layers);
  Begin();
  PictureLayersDraw(layers);
  const std::vector<std::string> lines = Commands();
  // The fill writes its depth, then the portrait is tested (greater) against it.
  size_t fill = lines.size(), inner = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    // A panel's border is printed with a dash as well and comes after the fill, so the first match
    // is kept.
    if (lines[i].rfind("- ", 0) == 0 && fill == lines.size()) fill = i;
    if (lines[i].rfind("inner ", 0) == 0) inner = i;
  }
  ASSERT_LT(fill, inner);
  std::vector<std::string> between(lines.begin() + static_cast<long>(fill) + 1, lines.begin() + static_cast<long>(inner));
  EXPECT_NE(std::find(between.begin(), between.end(), "s8=2"), between.end());
}

// Follows one portrait through load, change, fade and release. The two names also show the
// big-picture mark: b_old sets it and new clears it again.
TEST_F(PictureLayersDrawTest, ACrossFadeDrawsBothPicturesThenOnlyTheNewOne) {
  dir_.Write("visual/portrait/b_old.itp",
             WriteItp(PixelSpec(ItpWord(kItpKind32, true, 0), 32, 32, Noise(32 * 32 * 4, 1))));
  dir_.Write("visual/portrait/new.itp",
             WriteItp(PixelSpec(ItpWord(kItpKind32, true, 0), 32, 32, Noise(32 * 32 * 4, 2))));
  PortraitLoad(table, 7, (dir_.Path() + "/visual/portrait/b_old").c_str());
  const TexSlot old = table->portraits[7].picture;
  ASSERT_GE(old, 0);
  EXPECT_EQ(table->portraits[7].bigPicture, 1);
  PortraitCreate(table, 7, 0, 0, 0, 0, 16, 16, 0xFFFFFFFFu, 0);
  PortraitChange(table, 7, (dir_.Path() + "/visual/portrait/new").c_str(), 20);
  const TexSlot next = table->portraits[7].picture;
  ASSERT_GE(next, 0);
  EXPECT_EQ(table->portraits[7].previousPicture, old);
  EXPECT_EQ(table->portraits[7].bigPicture, 0);
  // One tick gives the old picture 0.9994 of 255, cut to 254 or fe, and the new one 0.120 of 255,
  // cut to 30 or 1e.
  PortraitStep(table, 1.0f);
  Begin();
  PictureLayersDraw(layers);
  // One tick into 20: the old picture at 1 - 0.05^2.5, the new one at
  // 1 - 0.95^2.5 of the alpha.
  EXPECT_EQ(DrawsOf("b_old"), std::vector<std::string>{"b_old p1 n4: (0,0 0.0000 fffffffe) (16,0 0.0000 fffffffe) "
                                                       "(0,16 0.0000 fffffffe) (16,16 0.0000 fffffffe)"});
  EXPECT_EQ(DrawsOf("new"), std::vector<std::string>{"new p1 n4: (0,0 0.0000 ffffff1e) (16,0 0.0000 ffffff1e) "
                                                     "(0,16 0.0000 ffffff1e) (16,16 0.0000 ffffff1e)"});
  // Together with the tick above this makes 20, the full length, and the portrait must then let go
  // of the old picture.
  for (int32_t i = 0; i < 19; ++i) PortraitStep(table, 1.0f);
  EXPECT_EQ(table->portraits[7].previousPicture, -1);
  EXPECT_EQ(table->portraits[7].changeLength, 0);
  // The old texture is checked after this flush, since letting go of a picture does not promise
  // that its slot is empty at once. A width of 0 shows that it is.
  global->AtodeFlush(1);
  EXPECT_EQ(tex->GetWidth(old), 0) << "the old picture released";
  Begin();
  PictureLayersDraw(layers);
  EXPECT_TRUE(DrawsOf("b_old").empty());
  EXPECT_EQ(DrawsOf("new"), std::vector<std::string>{"new p1 n4: (0,0 0.0000 ffffffff) (16,0 0.0000 ffffffff) "
                                                     "(0,16 0.0000 ffffffff) (16,16 0.0000 ffffffff)"});

  // A change over no ticks lets the old picture go at once.
  PortraitChange(table, 7, (dir_.Path() + "/visual/portrait/b_old").c_str(), 0);
  EXPECT_EQ(table->portraits[7].previousPicture, -1);
  EXPECT_EQ(table->portraits[7].bigPicture, 1);
  global->AtodeFlush(1);
  EXPECT_EQ(tex->GetWidth(next), 0) << "the replaced picture released";
}

}  // namespace
