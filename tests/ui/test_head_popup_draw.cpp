// Head popups drawn on the headless recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "actor/char_mgr.h"
#include "tests/render/draw_world.h"
#include "tests/support/head_popups.h"
#include "ui/head_popup.h"

namespace {

class HeadPopupDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // Separate textures let the tests tell the balloon's sheet from the plain white quads in the
    // recording.
    game->gameTextures[kGameTexSystem01] = tex->Create("t_sys01", 512, 512, nullptr, nullptr, 0, 0);
    global->system_textures[kTexWhite] = tex->Create("t_white", 8, 8, nullptr, nullptr, 0, 0);
    for (Mat44& block : scene->camera.blocks) block.SetIdentity();
    popups = std::make_unique<HeadPopups>();
  }
  void TearDown() override {
    popups.reset();
    DrawWorldTest::TearDown();
  }
  std::unique_ptr<HeadPopups> popups;
  CCharMgr owner;
};

TEST_F(HeadPopupDrawTest, TheBannersAlphaCarriesTheHudFade) {
  HeadPopupShow(1, &owner, "Fire", nullptr, nullptr, 60);
  // Set by hand in place of ten fade-in ticks, so that the HUD alpha is the only fade that varies.
  popups->At(0).appear = 1.0f;
  const struct {
    float hud;
    // The highest alpha among the quad's four corners. Half of 175 is 87.5, which is cut to 87.
    uint8_t bottom;
  } cases[] = {{1.0f, 175}, {0.5f, 87}, {0.0f, 0}};
  for (const auto& c : cases) {
    scene->hudAlpha = c.hud;
    Mark();
    HeadPopupDraw();
    uint8_t strongest = 255;
    bool seen = false;
    for (const RecordedDraw& d : Draws()) {
      // The first white quad of four vertices is taken as the banner's background; later ones
      // aren't looked at.
      if (d.slot != Sheet(kTexWhite) || d.vertices.size() != 4) continue;
      strongest = 0;
      for (const RecordedVertex& v : d.vertices) strongest = std::max(strongest, v.a);
      seen = true;
      break;
    }
    // At a HUD alpha of 0 the banner may be left undrawn, so a missing quad passes in that case
    // alone.
    EXPECT_TRUE(seen || c.hud == 0.0f) << c.hud;
    if (seen) { EXPECT_EQ(strongest, c.bottom) << c.hud; }
  }
}

TEST_F(HeadPopupDrawTest, ABalloonOfFifteenRectanglesHangsBelowNearTheTop) {
  HeadPopupShow(0, &owner, "hello", nullptr, nullptr, 90);
  popups->At(0).appear = 1.0f;
  const struct {
    float worldY;  // identity camera: 1 the screen's top edge
    bool tailAbove;
  } cases[] = {{0.9f, true}, {-0.5f, false}};
  for (const auto& c : cases) {
    owner.motion.position = Vec4{0.0f, c.worldY, 0.0f, 1.0f};
    Mark();
    HeadPopupDraw();
    const std::vector<DrawnRect> rects = ListRects(game->gameTextures[kGameTexSystem01]);
    ASSERT_EQ(rects.size(), 15u) << c.worldY;
    // The first rectangle belongs to the body, so one that starts higher can only be the tail
    // pointing up.
    const float bodyTop = rects[0].y0;
    float highest = bodyTop;
    for (const DrawnRect& r : rects) highest = std::min(highest, r.y0);
    EXPECT_EQ(highest < bodyTop, c.tailAbove) << c.worldY;
    EXPECT_EQ(rects[0].a, 255) << "the balloon's own fade";
  }
}

}  // namespace
