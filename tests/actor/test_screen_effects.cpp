// Screen-effect requests and the colour helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "actor/screen_effects.h"
#include "graphics/texture/tex_mgr.h"
#include "render/post_filter.h"

namespace {

TEST(ScreenEffects, PostFilterResetsKeepWhatTheirKindKeeps) {
  PostFilterParams p;
  // Fills every float with the bytes 0x40404040, about 3.004. That equals none of the reset
  // values, so a field that was kept can be told from one that was written.
  std::memset(&p, 0x40, sizeof p);
  const float kept = p.lumSmoothed;
  ResetPostFilterParams(&p, 0);
  EXPECT_EQ(p.lumSmoothed, kept);
  EXPECT_EQ(p.toneLevelA, kept) << "a map load keeps the tone levels";
  EXPECT_EQ(p.transitions[2].to, 0.0f);
  EXPECT_EQ(p.baseLum, 0.3f);
  EXPECT_EQ(p.dofLevel, 15.0f);

  ResetPostFilterParams(&p, 1);
  const float want[11] = {0.2f, 0, 0, 0.3f, 1.3f, 0.7f, 0.35f, 1.0f, 0.5f, 0.1f, 15.0f};
  float words[26];
  // Reads the record as 26 floats in a row, so the check depends on the order of the fields:
  // moving one means reordering the expected values too.
  std::memcpy(words, &p, sizeof words);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(words[i], want[i]) << i;
  for (int i = 11; i < 26; ++i) EXPECT_EQ(words[i], 0.0f) << i;
}

TEST(ScreenEffects, OverlayKeepsItsOpacityWhenRetimed) {
  OverlayController o{};
  o.fadeTime = 20.0f;
  o.fadeCounter = 10.0f;
  o.stopping = 1;
  // The overlay is half shown, 10 of 20 frames. The new time of 30 keeps that half by moving the
  // counter to 15, so the picture does not jump.
  o.SetOverlay(3, 30, 1, 0.5f, -0.5f, 4, 7, 8);
  EXPECT_EQ(o.fadeCounter, 15.0f);
  EXPECT_EQ(o.fadeTime, 30.0f);
  EXPECT_EQ(o.stopping, 0u);
  EXPECT_EQ(o.picture, 3u);
  EXPECT_EQ(o.frameCount, 4);

  OverlayController fresh{};
  // A fresh overlay has a fade time of 0 and no ratio to carry over, so its counter has to start
  // at 0.
  fresh.SetOverlay(1, 12, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(fresh.fadeCounter, 0.0f);
  EXPECT_EQ(fresh.fadeTime, 12.0f);

  // Stopping rescales in the same way: 30 of 30 becomes 10 of 10, and 5 of 10 becomes 10 of 20.
  o.fadeCounter = 30.0f;
  o.StopOverlay(10);
  EXPECT_EQ(o.fadeCounter, 10.0f) << "fully shown";
  EXPECT_EQ(o.fadeTime, 10.0f);
  EXPECT_EQ(o.stopping, 1u);
  o.fadeCounter = 5.0f;
  o.StopOverlay(20);
  EXPECT_EQ(o.fadeCounter, 10.0f) << "half shown";
}

TEST(ScreenEffects, ZappingNoiseAndRoll) {
  // The timer begins at a stale 9 to show that a start resets it.
  ZappingRecord z{0, 9.0f, 0, 0};
  StartZapping(&z, 40, 0.5f);
  EXPECT_EQ(z.active, 1u);
  EXPECT_EQ(z.timer, 0.0f);
  EXPECT_EQ(z.frames, 40);

  ScreenNoise n{};
  n.cleared[0] = 4;
  StartScreenNoise(&n, 1.0f, 10, 3);
  EXPECT_EQ(n.mode, 3u);
  EXPECT_EQ(n.cleared[0], 0);
  EXPECT_EQ(n.one, 1.0f);
  EXPECT_GE(n.offsets[0], 0.0f);
  EXPECT_LT(n.offsets[1], 1.0f);

  ScreenRoll r{};
  StartScreenRoll(&r, 0.25f, 10);
  EXPECT_EQ(r.intensity, 0.25f);
  EXPECT_EQ(r.frames, 10);
  EXPECT_EQ(r.one, 1.0f);
}

TEST(ScreenEffects, ColourStepsNeverPassTheTarget) {
  // One step is the rate times the time, 5 * 1. It takes 250 up to 255 and 10 down to 5, and the
  // record stays active until every channel has arrived.
  ColorStepRecord c{{250, 10, 100, 255}, {255, 0, 100, 255}, 1, 5.0f};
  StepColorTowards(&c, 1.0f);
  EXPECT_EQ(c.current[0], 255.0f);
  EXPECT_EQ(c.current[1], 5.0f);
  EXPECT_EQ(c.active, 1u);
  // The step is now 10 but only 5 remain, so the channel stops at 0 instead of passing to -5.
  StepColorTowards(&c, 2.0f);
  EXPECT_EQ(c.current[1], 0.0f);
  EXPECT_EQ(c.active, 0u);
  c.current[0] = 0.0f;
  StepColorTowards(&c, 1.0f);
  EXPECT_EQ(c.current[0], 0.0f) << "an inactive record stays";

  // Matching whole bytes end the fade before the fractions meet.
  ColorStepRecord f{{99.5f, 0, 0, 0}, {99.9f, 0, 0, 0}, 1, 0.1f};
  // One step gives 99.6 against a target of 99.9. Both are 99 as whole bytes, which is enough to
  // end the fade.
  StepColorTowards(&f, 1.0f);
  EXPECT_EQ(f.active, 0u);
}

TEST(ScreenEffects, PackAndMultiplyColours) {
  const float colour[4] = {255.9f, 0.5f, 16.0f, 200.0f};
  // Fractions are cut off, so 255.9 becomes 0xFF and 0.5 becomes 0. The fourth value, 200, does
  // not reach the result: the top byte stays 0.
  EXPECT_EQ(PackColor(colour), 0x00FF0010);

  const struct {
    uint32_t packed, multiplier, want;
  } cases[] = {
      {0x80808080u, 0xFFFFFFFFu, 0x80808080u},
      {0xFFFFFFFFu, 0x04030201u, 0x04030201u},
      {0x000000C8u, 0x00000080u, 0x00000064u},
      {0xC8000000u, 0x80000000u, 0x64000000u},
      {0x12345678u, 0x00000000u, 0x00000000u},
  };
  // Each byte is scaled by its own multiplier byte over 255: 200 * 128 / 255 is 100, or 0x64. The
  // same pair in the lowest and the highest byte shows that no carry leaks between them.
  for (const auto& c : cases) {
    uint32_t v = c.packed;
    MulColor(&v, c.multiplier);
    EXPECT_EQ(v, c.want) << std::hex << c.packed << " x " << c.multiplier;
  }
}

TEST(ScreenEffects, StripPositionsAndRotatingUploads) {
  float v[20][6];
  for (auto& vertex : v)
    for (float& f : vertex) f = -7.0f;
  // Point i lies at x = 120 * ((i + 1) / 2) in whole numbers, at the top for even i and the bottom
  // for odd. Point 15 gives 120 * 8 = 960. The count of 20 is larger than the strip, and the extra
  // points stay as they were.
  FillStripPositions(v, 20);
  const float want[4][2] = {{0, 0}, {120, 540}, {120, 0}, {240, 540}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i][0], want[i][0]) << i;
    EXPECT_EQ(v[i][1], want[i][1]) << i;
  }
  EXPECT_EQ(v[15][0], 960.0f);
  EXPECT_EQ(v[15][1], 540.0f);
  EXPECT_EQ(v[0][2], -7.0f) << "only x and y change";
  EXPECT_EQ(v[16][0], -7.0f) << "the strip has sixteen points";

  CTexMgr textures;
  RotatingTexture r{};
  r.slots[0] = r.slots[1] = r.slots[2] = -1;
  r.UploadRotatingTexture(textures);
  EXPECT_EQ(r.next, 0) << "nothing without a picture";
  static uint8_t image[512 * 512];
  r.image = image;
  int32_t written[4];
  // Four uploads over three slots: the fourth comes back to slot 0.
  for (int32_t& w : written) {
    r.UploadRotatingTexture(textures);
    w = r.lastUploaded;
  }
  EXPECT_EQ(written[0], 0);
  EXPECT_EQ(written[1], 1);
  EXPECT_EQ(written[2], 2);
  EXPECT_EQ(written[3], 0);
}

}  // namespace
