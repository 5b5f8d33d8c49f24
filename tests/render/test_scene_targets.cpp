// The scene render targets on the headless recorder: what each anti-aliasing
// setting makes at 1920 x 1080, the shadow map's side, the release order,
// and the remaking after a display-mode change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/texture/render_target.h"
#include "render/scene_targets.h"
#include "shell/display.h"
#include "shell/system_data.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "tests/support/test_game.h"

namespace {

// Makes and releases the scene's render targets under various settings and compares each one with
// a Shape: its name, size, multisampling and alpha. Expect reads these from the target and from
// the texture manager's tables at the target's colour slot. The first three tests call the free
// functions on targets_, while the last goes through CGame and its own sceneTargets. The fixture
// saves the system data and screen size, which are global, and puts them back afterwards.
struct Shape {
  const char* name;
  int32_t w, h;
  bool multisample;
  bool alpha;
};

class SceneTargetsTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    saved_ = GetSystemData();
    saved_w_ = GetScreenWidth();
    saved_h_ = GetScreenHeight();
    SetScreenWidth(1920);
    SetScreenHeight(1080);
    // The CGame methods take no graphics system as an argument, so the game is given the fixture's
    // here.
    game_.game->kernel = gs.get();
  }
  void TearDown() override {
    // These run before the base teardown and matter when a failed assertion ends a test early.
    // After a normal run the pointers are already null and nothing happens.
    ReleaseSceneTargets(gs.get(), &targets_);
    ReleaseShadowTarget(gs.get(), &targets_);
    game_.game->ReleaseMiniMapTarget();
    GetSystemData() = saved_;
    SetScreenWidth(saved_w_);
    SetScreenHeight(saved_h_);
    // CreateSceneTargets writes this global, and setting 4 leaves it at 2, which would carry over
    // into later tests.
    SuperSampleFactor = 1;
    TextureTest::TearDown();
  }

  std::string Name(const UserRenderTarget* t) const { return tex->names_[t->color_slot]; }
  bool Multisampled(const UserRenderTarget* t) const { return tex->records_[t->color_slot].format == 14; }
  void Expect(const UserRenderTarget* t, const Shape& s) const {
    SCOPED_TRACE(s.name);
    // A fatal assertion in a helper returns from the helper alone, so the caller still goes on to
    // check its other targets.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Name(t), s.name);
    EXPECT_EQ(t->width, s.w);
    EXPECT_EQ(t->height, s.h);
    EXPECT_EQ(Multisampled(t), s.multisample);
    EXPECT_EQ(t->option != 0, s.alpha);
  }

  SceneTargets targets_;
  TestGame game_;

private:
  SystemData saved_{};
  int32_t saved_w_ = 0, saved_h_ = 0;
};

// Sizes are pixels whatever the coordinate mode, which is clear afterwards.
// A device that gives one sample draws the scene single-sampled, with
// nothing to resolve.
TEST_F(SceneTargetsTest, TargetsPerAntiAliasingSetting) {
  struct Case {
    int8_t setting;
    uint32_t samples;  // what the device gives
    bool msaa;
    int32_t factor;
  };
  // Settings 1 to 3 multisample if the device gives more than one sample. Setting 4 doubles both
  // sides instead, and the remaining values, -1 included, fall back to plain targets.
  const Case cases[] = {{0, 4, false, 1}, {-1, 4, false, 1}, {1, 2, true, 1},  {2, 4, true, 1},
                        {3, 8, true, 1},  {4, 4, false, 2},  {5, 4, false, 1}, {7, 4, false, 1},
                        {1, 1, false, 1}, {3, 1, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << int(c.setting) << ", " << c.samples << " samples");
    // The byte is unsigned, so -1 is stored as 255.
    GetSystemData().SetByte(kSysAntiAlias, static_cast<uint8_t>(c.setting));
    gs->msaa_count = c.samples;
    targets_.lumiIndex = 2;
    // Stale values are planted in lumiIndex and the factor, so the checks below pass only if the
    // call writes both. A factor already at 1 would hide a missing write.
    SuperSampleFactor = 7;
    host.pixel_coord = false;
    CreateSceneTargets(gs.get(), &targets_);
    EXPECT_FALSE(host.pixel_coord);
    EXPECT_EQ(SuperSampleFactor, c.factor);
    EXPECT_EQ(targets_.lumiIndex, 0);
    // Setting 4 gives a scene of 3840 x 2160 and half-size targets of 1920 x 1080.
    const int32_t w = 1920 * c.factor, h = 1080 * c.factor;
    EXPECT_EQ(targets_.sceneWidth, w);
    EXPECT_EQ(targets_.sceneHeight, h);
    Expect(targets_.scene, {"rt_3d_0", w, h, c.msaa, false});
    if (c.msaa)
      Expect(targets_.msaaFix, {"msaa_fix", w, h, false, false});
    else
      EXPECT_EQ(targets_.msaaFix, nullptr);
    Expect(targets_.post, {"rt_3d_1", w, h, false, false});
    // The final target keeps the screen's size whatever the factor; the luminance targets below
    // are likewise fixed, at 128 x 128.
    Expect(targets_.final, {"rt_final", 1920, 1080, false, false});
    Expect(targets_.light, {"rt_light", w, h, false, false});
    Expect(targets_.reduc, {"rt_reduc", w / 2, h / 2, false, true});
    Expect(targets_.hdr[0], {"rt_hdr_0", w / 2, h / 2, false, false});
    Expect(targets_.hdr[1], {"rt_hdr_1", w / 2, h / 2, false, false});
    const char* lumi[] = {"rt_lumi0", "rt_lumi1", "rt_lumi2"};
    for (int32_t i = 0; i < 3; ++i) Expect(targets_.lumi[i], {lumi[i], 128, 128, false, true});
    EXPECT_EQ(targets_.shadow, nullptr);
    // The light target draws against the scene's depth and does not own it.
    EXPECT_EQ(targets_.light->depth, targets_.scene->depth);
    EXPECT_EQ(targets_.light->depth_owned, 0);
    EXPECT_EQ(targets_.scene->depth_owned, 1);
    ReleaseSceneTargets(gs.get(), &targets_);
    EXPECT_EQ(targets_.scene, nullptr);
    EXPECT_EQ(targets_.light, nullptr);
    EXPECT_EQ(targets_.lumi[2], nullptr);
  }
}

TEST_F(SceneTargetsTest, ShadowMapSideBySetting) {
  // Settings 0 to 3 double the side each time, from 1024 up to 8192. A value past them, such as 5,
  // gets the same 2048 as setting 1.
  const std::pair<uint8_t, int32_t> cases[] = {{0, 1024}, {1, 2048}, {2, 4096}, {3, 8192}, {5, 2048}};
  for (const auto& [setting, side] : cases) {
    SCOPED_TRACE(::testing::Message() << "byte 26 = " << int(setting));
    GetSystemData().SetByte(26, setting);
    CreateShadowTarget(gs.get(), &targets_);
    Expect(targets_.shadow, {"rtshadow", side, side, false, false});
    EXPECT_FALSE(host.pixel_coord);
    // The target is released in each round, before the next setting makes another under the same
    // name.
    ReleaseShadowTarget(gs.get(), &targets_);
    EXPECT_EQ(targets_.shadow, nullptr);
  }
}

// The scene's depth buffer goes with "rt_3d_0", which is released first;
// "rt_light" only forgets it. Without MSAA the null "msaa_fix" is skipped.
TEST_F(SceneTargetsTest, ReleaseOrderFreesEachTextureOnce) {
  // Setting 0 makes no "msaa_fix", so its null entry is left out of the names collected below.
  for (int8_t setting : {0, 2}) {
    SCOPED_TRACE(int(setting));
    GetSystemData().SetByte(kSysAntiAlias, static_cast<uint8_t>(setting));
    CreateSceneTargets(gs.get(), &targets_);
    std::vector<std::string> names;
    for (UserRenderTarget* t : {targets_.scene, targets_.post, targets_.msaaFix, targets_.final, targets_.light,
                                targets_.reduc, targets_.hdr[0], targets_.hdr[1], targets_.lumi[0], targets_.lumi[1],
                                targets_.lumi[2]})
      if (t != nullptr) names.push_back(Name(t));
    // The names are copied as strings before the release, because the target pointers are null
    // afterwards and can't be followed to their slots.
    const std::string scene_depth = tex->names_[targets_.scene->depth->slot];
    ReleaseSceneTargets(gs.get(), &targets_);
    // FindByName gives a negative slot once no texture has the name.
    for (const std::string& name : names) EXPECT_LT(tex->FindByName(name.c_str()), 0) << name;
    EXPECT_LT(tex->FindByName(scene_depth.c_str()), 0);
    ReleaseSceneTargets(gs.get(), &targets_);  // all null now: nothing happens
  }
}

// A display-mode change remakes every target but the shadow map at the new
// size, restarts the luminance rotation, remakes the minimap target and
// drops the captured filter picture.
TEST_F(SceneTargetsTest, RecreateAfterModeChange) {
  CGame& game = *game_.game;
  GetSystemData().SetByte(kSysAntiAlias, 0);
  game.CreateSceneTargets();
  game.CreateShadowTarget();
  game.CreateMiniMapTarget();
  UserRenderTarget* shadow = game.sceneTargets.shadow;
  ASSERT_NE(shadow, nullptr);
  game.sceneTargets.lumiIndex = 2;
  const TexSlot capture = tex->Create("blur_cap", 64, 64, nullptr, nullptr, 0, 0);
  ASSERT_GE(capture, 0);
  game_.main->screenFade.texture = capture;

  SetScreenWidth(1280);
  SetScreenHeight(720);
  // The new size and setting must both be in place before the remake. With factor 2 the scene
  // becomes 2560 wide, while the final target follows the screen at 1280.
  GetSystemData().SetByte(kSysAntiAlias, 4);
  game.RecreateSceneTargets();
  // The same pointer as before the change: the shadow map was kept, not remade at an equal size.
  EXPECT_EQ(game.sceneTargets.shadow, shadow);
  EXPECT_EQ(game.sceneTargets.lumiIndex, 0);
  EXPECT_EQ(game.sceneTargets.sceneWidth, 2560);
  const SceneTargets& t = game.sceneTargets;
  for (const UserRenderTarget* made :
       {t.scene, t.post, t.final, t.light, t.reduc, t.hdr[0], t.hdr[1], t.lumi[0], t.lumi[1], t.lumi[2]})
    EXPECT_NE(made, nullptr);
  EXPECT_EQ(t.msaaFix, nullptr);
  ASSERT_NE(game.sceneTargets.final, nullptr);
  EXPECT_EQ(game.sceneTargets.final->width, 1280);
  ASSERT_NE(game.miniMapTarget, nullptr);
  EXPECT_EQ(Name(game.miniMapTarget), "rt_mmp");
  EXPECT_EQ(game_.main->screenFade.texture, -1);

  // TearDown releases the fixture's targets_ and the minimap target, so the game's own scene and
  // shadow targets have to be released here.
  game.ReleaseSceneTargets();
  game.ReleaseShadowTarget();
  tex->Release(capture, 1);
}

}  // namespace
