// The game scene's draw passes on the headless recording: the order of the
// passes (their marks and the neighbours' draws), the targets they bind and
// what they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/mesh_hooks.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/shader.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/render_target.h"
#include "model/model_node.h"
#include "game/scene/profile_mark.h"
#include "model/model_load.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "tests/render/draw_world.h"
#include "tests/shell/model_draws.h"
#include "tests/support/actor_world.h"
#include "tests/support/camera_at_origin.h"
#include "tests/support/mesh_node.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/model_nodes.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "ui/menu_window.h"
#include "ui/picture_layers.h"
#include "ui/portrait.h"

namespace {

// The profile marks and the marked windows' draws, in order.
std::vector<std::string>& TraceLog() {
  static std::vector<std::string> log;
  return log;
}
void NoteInTrace(const char* label) { TraceLog().emplace_back(label); }

// A window whose draw leaves its mark in the trace.
class TracedWindow : public CKrQuiWindowBase {
public:
  void Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) override {
    NoteInTrace("window draw");
    CKrQuiWindowBase::Draw(graphics, tex, text);
  }
};

class GameDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    scene->game = game;
    game->ControlledCharacter = &leader_;
    global->last_update_result = 1;
    ProfileSink() = &NoteInTrace;
    TraceLog().clear();
    Mark();
    targetsFrom_ = gs->cues.cue[0].write;
  }
  void TearDown() override {
    ProfileSink() = nullptr;
    game->ControlledCharacter = nullptr;
    game->thumbnailTexture = -1;
    DrawWorldTest::TearDown();
  }

  void Restart() {
    TraceLog().clear();
    Mark();
    targetsFrom_ = gs->cues.cue[0].write;
  }
  // The marks and the windows' draws since the last restart, in order.
  static std::vector<std::string> Trace() { return TraceLog(); }
  // The targets bound since the last restart by name ("back" the back
  // buffer).
  std::vector<std::string> Targets() const {
    const SceneTargets& t = game->sceneTargets;
    std::vector<std::string> out;
    for (const ::CueCommand& c : WaitingCommands(*gs, 0, targetsFrom_)) {
      if (c.code != kCueTarget || c.payload == nullptr) continue;
      const auto& p = *static_cast<const CueTarget*>(c.payload);
      if (p.kind == 0) out.emplace_back("back");
      else if (p.target == t.final) out.emplace_back("rt_final");
      else if (p.target == game->miniMapTarget) out.emplace_back("rt_mmp");
      else if (p.target == game->iconTarget) out.emplace_back("rt_icon0");
      else if (p.target == t.shadow) out.emplace_back("rtshadow");
      else if (p.target == t.scene) out.emplace_back("rt_3d_0");
      else out.emplace_back("other");
    }
    return out;
  }
  // The untextured rectangles (strips of four) since the last restart, in
  // render pixels.
  std::vector<DrawnRect> Filled() const {
    std::vector<DrawnRect> out;
    for (const RecordedDraw& d : Draws()) {
      if (d.stride != 16 || d.vertices.size() != 4) continue;
      const RecordedVertex& a = d.vertices[0];
      const RecordedVertex& b = d.vertices[3];
      out.push_back({-1, PixelX(a.x), PixelY(a.y), PixelX(b.x), PixelY(b.y), 0, 0, 0, 0, a.r, a.g, a.b, a.a});
    }
    return out;
  }
  void OpenWindow(int32_t kind, CKrQuiWindowBase* window) {
    scene->window = window;
    scene->windowKind = kind;
  }

  CPlayer leader_;
  ModelNode minimap_{};
  int32_t targetsFrom_ = 0;
};

TEST_F(GameDrawTest, PlayDrawsTheSceneThenTheMinimapBackBufferGlowAndOverlays) {
  WindowPoolScope windows;
  CKrQuiWindowBase* window = MakeWindow<TracedWindow>(WindowBlock("W"));
  window->drawPending = 1;
  scene->mapRecord.models[2] = &minimap_;
  game->GameDraw3D();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"DRAW_GAME3D", "RENDER_SHADOWMAP", "DRAW_MAP", "DRAW_CHR",
                                               "DRAW_DELAYGROUP", "DRAW_MINIMAP", "DRAW_BACKBUFF", "DRAW_GLOW",
                                               "DRAW_OVERLAYS", "window draw"}));
  EXPECT_EQ(Targets(),
            (std::vector<std::string>{"rtshadow", "rt_3d_0", "rt_mmp", "rt_final", "rt_final", "back"}));
  EXPECT_EQ(scene->camera.cullKind, 0) << "the frustum is the view's again";
  EXPECT_EQ(minimap_.m_attr & 0x20u, 0x20u) << "the minimap attribute is back";
  EXPECT_EQ(gs->GetRenderStateValue(0), 0);
  EXPECT_EQ(gs->GetRenderStateValue(9), 0) << "the overlays leave depth off";

  // With the leader effect gauge the warp draws its strip in the kind of
  // the leader's last applied screen state: kinds 3 and 4 (under water)
  // tint its top blue, the others leave it white.
  for (int16_t kind : {3, 1}) {
    Restart();
    scene->leaderEffectGauge = 50;
    leader_.kind = 1;
    leader_.prevScreenState = kind;
    game->GameDraw3D();
    std::vector<RecordedDraw> draws = Draws();
    std::erase_if(draws, [](const RecordedDraw& d) { return d.vertices.size() != 58; });
    ASSERT_EQ(draws.size(), 1u) << kind;
    EXPECT_EQ(draws[0].vertices[0].r == 255, kind == 1) << kind;
  }
}

TEST_F(GameDrawTest, AKindTwoWindowShowsTheMenuBackOnlyWhenItAsksForIt) {
  game->thumbnailTexture = tex->Create("mencap", 64, 64, nullptr, nullptr, 0, 0);
  ASSERT_GE(game->thumbnailTexture, 0);
  scene->menuDim.current[3] = 255.0f;
  WindowPoolScope windows;
  CKrQuiWindowBase& window = *MakeWindow<TracedWindow>(WindowBlock("W"));
  OpenWindow(kWindowKindMenu, &window);
  for (int32_t userState : {0, 1}) {
    Restart();
    window.userWord = userState;
    window.drawPending = 1;
    game->GameDraw3D();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"DRAW_GAME3D", "DRAW_MENU", "window draw"}))
        << userState;
    EXPECT_EQ(Targets(), std::vector<std::string>{"back"}) << "the scene is not drawn again";
    int32_t backs = 0;
    for (const DrawnRect& s : Sprites()) backs += s.slot == game->thumbnailTexture;
    EXPECT_EQ(backs, userState) << userState;
  }
  scene->window = nullptr;
  tex->Release(game->thumbnailTexture, 0);
}

// The big map is drawn into "rt_final" in place of the scene, without the
// overlays, and "rt_final" then reaches the screen.
TEST_F(GameDrawTest, TheBigMapFillsTheFinalTargetThatTheGlowPassShows) {
  scene->mapRecord.models[2] = &minimap_;
  game->flags.words[434] = 1;
  game->GameDraw3D();
  const std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "DRAW_MINIMAP"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "DRAW_GLOW"), trace.end());
  for (const char* absent : {"DRAW_BACKBUFF", "DRAW_OVERLAYS"})
    EXPECT_EQ(std::find(trace.begin(), trace.end(), absent), trace.end()) << absent;
  EXPECT_EQ(Targets(), (std::vector<std::string>{"rtshadow", "rt_3d_0", "rt_final", "back"}));
}

TEST_F(GameDrawTest, StateBit0x1000DrawsOnlyTheBaseStates) {
  game->EventStateBits = 0x1000;
  gs->SetRenderState(11, 0, 0);
  gs->SetRenderState(5, 0, 0);
  game->GameDraw3D();
  EXPECT_EQ(Trace(), std::vector<std::string>{"DRAW_GAME3D"});
  EXPECT_EQ(Targets(), std::vector<std::string>{});
  EXPECT_EQ(gs->GetRenderStateValue(11), 1);
  EXPECT_EQ(gs->GetRenderStateValue(5), 1);
  game->EventStateBits = 0;
}

TEST_F(GameDrawTest, AFalseLastUpdateLeavesTheTwoDPassEmpty) {
  global->last_update_result = 0;
  scene->mashGauge.duration = 5;
  scene->mashGauge.maximum = 10;
  scene->mashGauge.value = 5.0f;
  game->GameDraw2D();
  EXPECT_EQ(Trace(), std::vector<std::string>{"DRAW_GAME2D"});
  EXPECT_TRUE(Draws().empty());
  // A last update that ran: the 2D layers follow.
  global->last_update_result = 1;
  Restart();
  game->GameDraw2D();
  const std::vector<std::string> trace = Trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[1], "DRAW_OTHER2D");
  // The mash gauge closes the pass's rectangles: its black well, then the
  // yellow bar half across it.
  const std::vector<DrawnRect> filled = Filled();
  ASSERT_GE(filled.size(), 2u);
  const DrawnRect& well = filled[filled.size() - 2];
  const DrawnRect& bar = filled.back();
  EXPECT_EQ(well.r + well.g + well.b, 0);
  EXPECT_EQ(bar.r, 255);
  EXPECT_EQ(bar.g, 255);
  EXPECT_EQ(bar.b, 0);
  EXPECT_EQ(bar.x0, well.x0);
  EXPECT_NEAR(bar.x1 - bar.x0, (well.x1 - well.x0) / 2.0f, 1.0f);
}

TEST_F(GameDrawTest, TheHudIsDrawnOnlyWhileItsListsAreReady) {
  size_t drawn[2] = {};
  for (int32_t ready : {0, 1}) {
    Restart();
    scene->hudReady = ready;
    scene->cinemaLevel = 1.0f;
    game->GameDraw2D();
    drawn[ready] = Draws().size();
  }
  EXPECT_GT(drawn[1], drawn[0]) << "the cinema bars come with the HUD";
  scene->hudReady = 0;
  scene->cinemaLevel = 0.0f;
}

TEST_F(GameDrawTest, TheShownMinimapModeFollowsFlag434TwoPassesLate) {
  scene->mapRecord.models[2] = &minimap_;
  game->minimapMode = 1;
  struct Step {
    uint32_t flag;
    int16_t shown;
  };
  const Step steps[] = {{1, 1}, {1, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 1}};
  for (const Step& s : steps) {
    game->flags.words[434] = s.flag;
    game->GameDraw3D();
    EXPECT_EQ(game->minimapMode, s.shown);
  }
  EXPECT_EQ(game->minimapModeDelay, 0);
}

TEST_F(GameDrawTest, MoviesDrawInStripsSixtyFourPixelsWide) {
  const TexSlot movie = tex->Create("___mmv0", 256, 128, nullptr, nullptr, 0, 0);
  ASSERT_GE(movie, 0);
  struct Case {
    uint8_t layout;
    std::vector<float> lefts;
    float top, height;
    float uStep;
  };
  const Case cases[] = {
      {0, {338, 402}, 8, 64, 0.5f},
      {1, {112, 176, 240, 304}, 8, 128, 0.25f},
      {2, {0, 64, 128, 192}, 0, 128, 0.25f},
  };
  for (const Case& c : cases) {
    scene->moviePlayers[0] = SceneMoviePlayer{reinterpret_cast<Mmv3Player*>(&minimap_), movie, 0, c.layout, 0};
    Restart();
    game->GameDraw2D();
    std::vector<DrawnRect> strips;
    for (const DrawnRect& s : Sprites())
      if (s.slot == movie) strips.push_back(s);
    ASSERT_EQ(strips.size(), c.lefts.size()) << int{c.layout};
    for (size_t k = 0; k < strips.size(); ++k) {
      EXPECT_NEAR(strips[k].x0, c.lefts[k], 1e-3f) << int{c.layout} << " " << k;
      EXPECT_NEAR(strips[k].x1 - strips[k].x0, 64.0f, 1e-3f);
      EXPECT_NEAR(strips[k].y0, c.top, 1e-3f);
      EXPECT_NEAR(strips[k].y1 - strips[k].y0, c.height, 1e-3f);
      EXPECT_NEAR(strips[k].u1 - strips[k].u0, c.uStep, 1e-5f);
    }
  }
  scene->moviePlayers[0] = SceneMoviePlayer{nullptr, -1, 0, 0, 0};
  tex->Release(movie, 0);
}

TEST_F(GameDrawTest, TheMashBarFillsItsShareOfFourHundredSeventyTwoPixels) {
  struct Case {
    float value;
    int32_t maximum;
    float right;
  };
  const Case cases[] = {{50.0f, 100, 480.0f}, {100.0f, 100, 716.0f}, {1.0f, 3, 401.0f}};
  for (const Case& c : cases) {
    scene->mashGauge.duration = 10;
    scene->mashGauge.value = c.value;
    scene->mashGauge.maximum = c.maximum;
    Restart();
    game->GameDraw2D();
    std::vector<DrawnRect> rects = Filled();
    // The gauge's three boxes, from its white frame on.
    auto frame = std::find_if(rects.begin(), rects.end(),
                              [](const DrawnRect& r) { return r.x0 == 240.0f && r.y0 == 376.0f; });
    rects.erase(rects.begin(), frame);
    ASSERT_GE(rects.size(), 3u);
    EXPECT_EQ(rects[0].x0, 240.0f);
    EXPECT_EQ(rects[0].y1, 440.0f);
    EXPECT_EQ(rects[1].x1, 716.0f);
    EXPECT_EQ(rects[2].x0, 244.0f);
    EXPECT_EQ(rects[2].x1, c.right) << c.value;
    EXPECT_EQ(rects[2].b, 0) << "yellow";
  }
  scene->mashGauge.duration = 0;
}

TEST_F(GameDrawTest, GameOverLayersDarkenWithTheFade) {
  scene->gameOverPicture = tex->Create("gameover", 512, 256, nullptr, nullptr, 0, 0);
  struct Case {
    uint8_t state;
    int8_t fade;
    uint8_t layer, picture;
  };
  const Case cases[] = {{2, 15, 175, 255}, {2, 6, 70, 102}, {5, 15, 175, 255}, {6, 0, 255, 0}, {6, 9, 207, 153}};
  for (const Case& c : cases) {
    scene->gameOverState = c.state;
    scene->gameOverFade = c.fade;
    Restart();
    game->GameDraw2D();
    const std::vector<DrawnRect> layers = Filled();
    ASSERT_FALSE(layers.empty());
    EXPECT_NEAR(layers.back().a, c.layer, 1) << int{c.state} << " " << int{c.fade};
    std::vector<DrawnRect> pictures;
    for (const DrawnRect& s : Sprites())
      if (s.slot == scene->gameOverPicture) pictures.push_back(s);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_NEAR(pictures[0].a, c.picture, 1);
    EXPECT_NEAR(pictures[0].x0, 120.0f, 1e-3f);
    EXPECT_NEAR(pictures[0].x1, 488.0f, 1e-3f);
  }
  scene->gameOverState = 0;
  tex->Release(scene->gameOverPicture, 0);
}

TEST_F(GameDrawTest, TheCaptureAtSlotZeroIsDrawnIntoTheIconTarget) {
  ASSERT_NE(game->iconTarget, nullptr);
  game->EventStateBits = 0x1000;
  game->thumbnailTexture = 0;
  game->captureState[0] = -1;
  game->captureState[1] = 1;
  game->GameDraw3D();
  EXPECT_EQ(Targets(), (std::vector<std::string>{"rt_icon0", "back"}));
  EXPECT_EQ(game->captureState[0], game->iconTarget->color_slot);
  EXPECT_EQ(game->captureState[1], 0);
  // The whole capture fills the top-left 256 x 144 of the 256 x 256 target,
  // which the save reads: in a target of 256 pixels the half extents are 128
  // and 135 x 256 / 272 units.
  std::vector<RecordedDraw> draws = Draws();
  std::erase_if(draws, [](const RecordedDraw& d) { return d.slot != 0; });
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_EQ(draws[0].vertices.size(), 4u);
  const RecordedVertex& a = draws[0].vertices[0];  // top left
  const RecordedVertex& b = draws[0].vertices[3];  // bottom right
  const float halfH = 135.0f * 256.0f / 272.0f;
  EXPECT_FLOAT_EQ((a.x + 1.0f) * 128.0f, 0.0f);
  EXPECT_FLOAT_EQ((a.y + 1.0f) * halfH, 0.0f);
  EXPECT_FLOAT_EQ((b.x + 1.0f) * 128.0f, 256.0f);
  EXPECT_NEAR((b.y + 1.0f) * halfH, 144.0f, 1e-3f);
  // Drawn once: the pending mark is spent.
  Restart();
  game->GameDraw3D();
  EXPECT_EQ(Targets(), std::vector<std::string>{});
  // Flag 412 holds the icon back.
  game->captureState[1] = 1;
  game->flags.words[412] = 1;
  game->GameDraw3D();
  EXPECT_EQ(Targets(), std::vector<std::string>{});
  game->EventStateBits = 0;
}

// The overlay's band goes to the polygon path as one strip in screen space:
// each vertex taken field by field (position, ARGB colour, texels become
// texels, colour bytes, position) with the overlay's screen and flip
// matrices and an identity after them.
TEST_F(GameDrawTest, TheOverlayBandIsDrawnAsOneStripOnTheScreen) {
  FieldOverlay& o = scene->overlay;
  o.InitFieldOverlay(scene.get());
  const TexSlot snow = tex->Create("snlig", 256, 256, nullptr, nullptr, 0, 0);
  ASSERT_GE(snow, 0);
  o.textures[1] = snow;
  o.kind = 1;
  o.stopping = 0;
  o.current = o.target = 10.0f;
  o.StepScrollOverlay(1.0f);
  ASSERT_EQ(o.spare, 62);
  // One vertex whose channels all differ, to see each byte land in place.
  const OverlayVertex marked{12.0f, 34.0f, 0.5f, 0x80123456u, 0.25f, 0.75f};
  std::memcpy(o.work, &marked, sizeof(marked));
  game->GameDraw3D();

  std::vector<RecordedDraw> strips = Draws();
  std::erase_if(strips, [&](const RecordedDraw& d) { return d.slot != snow; });
  ASSERT_EQ(strips.size(), 1u);
  const RecordedDraw& d = strips[0];
  EXPECT_EQ(d.stride, 24u);
  ASSERT_EQ(d.vertices.size(), 62u);
  const RecordedVertex& v0 = d.vertices[0];
  EXPECT_EQ(v0.u, 0.25f);
  EXPECT_EQ(v0.v, 0.75f);
  EXPECT_EQ(v0.r, 0x12);
  EXPECT_EQ(v0.g, 0x34);
  EXPECT_EQ(v0.b, 0x56);
  EXPECT_EQ(v0.a, 0x80);
  EXPECT_EQ(v0.x, 12.0f);
  EXPECT_EQ(v0.y, 34.0f);
  EXPECT_EQ(v0.z, 0.5f);
  for (size_t i = 1; i < d.vertices.size(); ++i) {
    OverlayVertex in;
    std::memcpy(&in, o.work + i * sizeof(OverlayVertex), sizeof(in));
    const RecordedVertex& out = d.vertices[i];
    EXPECT_TRUE(out.u == in.u && out.v == in.v && out.x == in.x && out.y == in.y && out.z == in.z &&
                out.a == (in.colour >> 24) && out.r == ((in.colour >> 16) & 0xFFu))
        << i;
  }
  // The three matrices: the screen's, the flip, the identity.
  ASSERT_FALSE(d.constants[kStageVertex].empty());
  const std::vector<float>& m = d.constants[kStageVertex][0];
  ASSERT_EQ(m.size(), 48u);
  EXPECT_FLOAT_EQ(m[0], 1.0f / 240.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f / 136.0f);
  EXPECT_EQ(m[12], -1.0f);
  EXPECT_EQ(m[13], -1.0f);
  EXPECT_EQ(m[16 + 5], -1.0f) << "the flip turns y up";
  EXPECT_EQ(m[16 + 0], 1.0f);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(m[32 + i], i % 5 == 0 ? 1.0f : 0.0f) << i;

  // Nothing of the band without a mode of its own, a texture or alpha.
  struct Case {
    int32_t kind;
    float intensity;
    TexSlot texture;
  };
  const Case cases[] = {{3, 1.0f, snow}, {-1, 1.0f, snow}, {1, 0.0009f, snow}, {1, 1.0f, -1}};
  for (const Case& c : cases) {
    o.kind = c.kind;
    o.intensity = c.intensity;
    o.textures[1] = c.texture;
    Restart();
    game->GameDraw3D();
    int32_t bands = 0;
    for (const RecordedDraw& r : Draws()) bands += r.vertices.size() == 62u;
    EXPECT_EQ(bands, 0) << c.kind << " " << c.intensity << " " << c.texture;
  }
  o.textures[1] = -1;
  tex->Release(snow, 0);
}

TEST_F(GameDrawTest, TheBigMapShowsTheMapTitleOnAFramedDarkBlueBox) {
  scene->mapRecord.models[2] = &minimap_;
  game->flags.words[434] = 1;
  std::strcpy(scene->mapTitle, "Vellmoor");
  int32_t width = 0;
  MeasureTaggedText(&global->text, "#iVellmoor", 14, 1.0f, &width, nullptr, nullptr);
  ASSERT_GT(width, 0);
  game->GameDraw3D();

  // The box from (3, 3) to (width + 5, 19), two render pixels a unit.
  std::vector<DrawnRect> boxes = Filled();
  std::erase_if(boxes, [](const DrawnRect& r) { return r.r != 0 || r.g != 0 || r.b != 0x3F; });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x0, 6.0f);
  EXPECT_EQ(boxes[0].y0, 6.0f);
  EXPECT_EQ(boxes[0].x1, 2.0f * static_cast<float>(width + 5));
  EXPECT_EQ(boxes[0].y1, 38.0f);
  EXPECT_NEAR(boxes[0].a, 191, 1);
  // The frame: four white lines at half alpha round the same corners.
  std::vector<RecordedDraw> frames = Draws();
  std::erase_if(frames, [](const RecordedDraw& d) { return d.stride != 16 || d.vertices.size() != 8; });
  ASSERT_EQ(frames.size(), 1u);
  const float right = 2.0f * static_cast<float>(width + 5);
  const float corners[8][2] = {{6, 6}, {right, 6}, {right, 6}, {right, 38}, {right, 38}, {6, 38}, {6, 38}, {6, 6}};
  for (int32_t i = 0; i < 8; ++i) {
    const RecordedVertex& v = frames[0].vertices[static_cast<size_t>(i)];
    EXPECT_EQ(PixelX(v.x), corners[i][0]) << i;
    EXPECT_EQ(PixelY(v.y), corners[i][1]) << i;
    EXPECT_TRUE(v.r == 255 && v.g == 255 && v.b == 255 && v.a == 127) << i;
  }
  // The title itself, slanted, in white.
  bool title = false;
  for (const TextQuad& q : TextQuads())
    title = title || (q.text == "Vellmoor" && q.rgb == 0xFFFFFFu && q.slant > 0.0f && q.y == 8.0f);
  EXPECT_TRUE(title);

  // No title, no box.
  scene->mapTitle[0] = '\0';
  Restart();
  game->GameDraw3D();
  boxes = Filled();
  std::erase_if(boxes, [](const DrawnRect& r) { return r.r != 0 || r.g != 0 || r.b != 0x3F; });
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(TextQuads().empty());
}

// Over the big map the 2D pass draws the leader's green arrow where the
// leader stands and the height gauge's words, once the shown mode has
// followed the view.
TEST_F(GameDrawTest, TheBigMapShowsTheLeadersArrowAndTheHeightGauge) {
  scene->mapRecord.models[2] = &minimap_;
  scene->hudAlpha = 1.0f;
  *scene->camera.GetLookAtPtr() = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  leader_.kind = 1;
  leader_.status.hp = 10.0f;
  leader_.SetPos(0.0f, 0.0f, 0.0f);
  leader_.motion.yaw = 0.0f;
  game->partyChars.entries[0].character = &leader_;
  for (int32_t& slot : scene->ActiveParty) slot = -1;
  scene->ActiveParty[0] = 0;
  game->flags.words[434] = 1;
  for (int32_t pass = 0; pass < 2; ++pass) game->GameDraw3D();
  ASSERT_EQ(game->minimapMode, 2);
  Restart();
  game->GameDraw2D();
  // The arrow: its tip below the centre (240, 136) of the virtual screen,
  // two render pixels a unit.
  std::vector<RecordedDraw> arrows = Draws();
  std::erase_if(arrows, [](const RecordedDraw& d) { return d.stride != 16 || d.vertices.size() != 3; });
  ASSERT_EQ(arrows.size(), 1u);
  const RecordedVertex& tip = arrows[0].vertices[0];
  EXPECT_NEAR(PixelX(tip.x), 480.0f, 0.01f);
  EXPECT_NEAR(PixelY(tip.y), 280.0f, 0.01f);
  EXPECT_TRUE(tip.r == 0 && tip.g == 255 && tip.b == 0);
  std::vector<std::string> words;
  for (const TextQuad& q : TextQuads()) words.push_back(q.text);
  EXPECT_NE(std::find(words.begin(), words.end(), "High"), words.end());
  EXPECT_NE(std::find(words.begin(), words.end(), "Low"), words.end());
  game->partyChars.entries[0].character = nullptr;
}

// The big map looks straight down from higher up over a wider field (the
// screen's aspect) than the minimap's; north stays at the top.
TEST_F(GameDrawTest, TheBigMapCameraLooksDownFromItsOwnHeight) {
  scene->mapRecord.models[2] = &minimap_;
  game->flags.words[434] = 1;
  scene->camera.lookAt = Vec4{100.0f, 200.0f, 30.0f, 1.0f};
  game->GameDraw3D();
  const Mat44& projection = scene->camera.blocks[3];
  EXPECT_NEAR(projection.m[5] / projection.m[0], 1.76471f, 1e-4f);
  EXPECT_NEAR(projection.m[10], 15000.0f / 14970.0f, 1e-5f);
  EXPECT_NEAR(projection.m[14], -30.0f * 15000.0f / 14970.0f, 1e-3f);
  const Mat44& view = scene->camera.blocks[4];
  Vec4 below{}, north{};
  Vec3Transform(below, Vec4{100.0f, 200.0f, 30.0f, 1.0f}, view);
  Vec3Transform(north, Vec4{100.0f, 201.0f, 30.0f, 1.0f}, view);
  EXPECT_NEAR(below.x, 0.0f, 1e-2f);
  EXPECT_NEAR(below.y, 0.0f, 1e-2f);
  EXPECT_NEAR(below.z, 10309.1f, 1e-1f);
  EXPECT_NEAR(north.y - below.y, 1.0f, 1e-3f) << "north is up";
}

TEST_F(GameDrawTest, ThePictureLayersDrawInTheHiResLayout) {
  PictureLayersInit(&game->pictureLayers, &game->portraits);
  const TexSlot picture = tex->Create("portrait", 64, 64, nullptr, nullptr, 0, 0);
  PortraitCreate(&game->portraits, 5, 100.0f, 50.0f, 0.0f, 0.0f, 32.0f, 32.0f, 0xFFFFFFFFu, 0);
  global->pass2d = 0;
  for (const bool withPicture : {false, true}) {
    SCOPED_TRACE(withPicture);
    game->portraits.portraits[5].picture = withPicture ? picture : -1;
    Restart();
    game->GameDraw2D();
    std::vector<DrawnRect> drawn;
    for (const DrawnRect& s : Sprites())
      if (s.slot == picture) drawn.push_back(s);
    ASSERT_EQ(drawn.size(), withPicture ? 1u : 0u);
    if (withPicture) {
      // Layout units of the 960-wide layout, half of them in virtual units.
      EXPECT_NEAR(drawn[0].x0, 50.0f, 0.01f);
      EXPECT_NEAR(drawn[0].y0, 25.0f, 0.01f);
      EXPECT_NEAR(drawn[0].x1, 66.0f, 0.01f);
    }
    EXPECT_EQ(global->pass2d, 0u);
    EXPECT_FALSE(IsHiResLayout());
  }
  game->portraits.portraits[5].picture = -1;
  tex->Release(picture, 0);
}

// The minimap model is drawn with the top-down view and projection in that
// order; the big map pans the view by flags 532 and 533.
TEST_F(GameDrawTest, TheMinimapDrawsThroughTheTopDownViewPannedOnTheBigMap) {
  ModelNode* root = NewArenaModel("mmp", "mp0101");
  ModelNode* node = AddNamedChild(root, "floor");
  ASSERT_NE(node, nullptr);
  node->m_group = 0;
  const CpMCObj* mesh = GiveNodeMesh(node);
  FlattenModelTree(root, nullptr, 0, 0, 0);
  scene->mapRecord.models[2] = root;

  struct Case {
    uint32_t bigMap;
    int32_t panX, panY;
  };
  for (const Case c : {Case{0, 7, -3}, Case{1, 7, -3}}) {
    game->flags.words[434] = c.bigMap;
    game->flags.words[532] = static_cast<uint32_t>(c.panX);
    game->flags.words[533] = static_cast<uint32_t>(c.panY);
    scene->camera.blocks[3].SetIdentity();
    scene->camera.blocks[3].m[0] = 3.0f;  // a projection to tell apart
    scene->camera.blocks[4].SetIdentity();
    scene->camera.blocks[4].m[12] = 11.0f;  // a view to tell apart
    for (int32_t i = 0; i < root->m_numdrawnode; ++i) root->m_drawnodes[i]->m_state |= kStateUpdated;
    Restart();
    const int32_t from = gs->cues.cue[0].write;
    game->GameDraw3D();
    VertexConstantReader reader;
    const std::vector<VertexConstantReader::Draw> draws = reader.Read(*gs, 0, from);
    const VertexConstantReader::Draw* drawn = nullptr;
    for (const VertexConstantReader::Draw& d : draws)
      if (d.vertex_buffer != nullptr && mesh->vertexBuffers != nullptr && d.vertex_buffer == mesh->vertexBuffers[0])
        drawn = &d;
    ASSERT_NE(drawn, nullptr) << c.bigMap;
    ASSERT_EQ(drawn->reg[0].size(), 48u);
    Mat44 view{}, projection{};
    std::memcpy(view.m, drawn->reg[0].data() + 16, sizeof(view.m));
    std::memcpy(projection.m, drawn->reg[0].data() + 32, sizeof(projection.m));
    const Mat44& topView = scene->camera.blocks[4];
    const Mat44& topProjection = scene->camera.blocks[3];
    EXPECT_EQ(std::memcmp(projection.m, topProjection.m, sizeof(Mat44)), 0) << c.bigMap;
    EXPECT_EQ(view.m[12], topView.m[12] + (c.bigMap != 0 ? 7.0f : 0.0f)) << c.bigMap;
    EXPECT_EQ(view.m[13], topView.m[13] + (c.bigMap != 0 ? -3.0f : 0.0f)) << c.bigMap;
    EXPECT_EQ(view.m[0], topView.m[0]) << c.bigMap;
  }
  scene->mapRecord.models[2] = nullptr;
  ReleaseModel(root, 0);
  MemFree(root);
}

// A character that asks the installed culling hook, as its model's drawing
// does, about spheres around it, and notes the answers of each pass it is
// drawn in (true while the shadow view draws).
class CullProbe : public CCharMgr {
public:
  struct Answer {
    bool shadow;
    std::vector<int32_t> drawn;
  };
  int Draw(void*, CTexMgr*, int32_t) override {
    const MeshDrawHooks& hooks = GetMeshDrawHooks();
    Answer a{GetGameMain()->altView != 0, {}};
    for (Vec4 sphere : spheres) a.drawn.push_back(hooks.cull != nullptr ? hooks.cull(&sphere, nullptr, hooks.cull_user) : -1);
    answers.push_back(a);
    return 1;
  }
  std::vector<Vec4> spheres;
  std::vector<Answer> answers;
};

// A map model's node callback asks the hook the same, for a sphere behind
// the eye and one far beyond any view.
std::vector<std::pair<bool, std::vector<int32_t>>>& MapAnswers() {
  static std::vector<std::pair<bool, std::vector<int32_t>>> answers;
  return answers;
}
void AskForTheMap(const Mat44*, const Mat44*, const Mat44*, void*, uint32_t, const Vec4*, const Vec4*) {
  const MeshDrawHooks& hooks = GetMeshDrawHooks();
  std::vector<int32_t> drawn;
  for (Vec4 sphere : {Vec4{0.0f, 0.0f, -20.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0e7f, 1.0f}})
    drawn.push_back(hooks.cull(&sphere, nullptr, hooks.cull_user));
  MapAnswers().emplace_back(GetGameMain()->altView != 0, drawn);
}

// The main view culls characters against the camera's frustum and the
// shadow view never does, while map pieces are culled only in the shadow
// view; the never-cull flag of a large monster keeps it;
// in the second special mode settings byte 27 sets how far across a
// character near the eye is still drawn. Nothing is culled once the pass
// is over.
TEST_F(GameDrawTest, TheMainViewCullsCharactersAgainstTheCamerasFrustum) {
  InitCameraAtOrigin(*scene);
  scene->camera.current.nearZ = 1.0f;
  scene->camera.current.farZ = 100.0f;
  // Wide, so that the sides let through what lies far across but near.
  scene->camera.current.fov = 2.3f;
  GetSystemData().SetByte(28, 1);  // the shadow cascades are drawn
  ActorPools pools;
  ASSERT_TRUE(pools.Made());
  auto* made = new CullProbe;
  ASSERT_NE(made, nullptr);
  CullProbe& probe = *made;
  probe.kind = 1;
  probe.motion.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const Vec4 ahead{0.0f, 0.0f, 20.0f, 1.0f};
  const Vec4 behind{0.0f, 0.0f, -20.0f, 1.0f};
  const Vec4 farAhead{0.0f, 0.0f, 200.0f, 1.0f};
  const Vec4 acrossNear{100.0f, 40.0f, 20.0f, 1.0f};  // |dx| + |dy| = 140, 20 deep
  probe.spheres = {ahead, behind, farAhead, acrossNear};
  struct Case {
    uint32_t kind;
    int16_t sizeClass;
    int32_t specialMode;
    uint8_t drawRange;  // settings byte 27
    std::vector<int32_t> main;
  };
  const Case cases[] = {
      {1, 0, 0, 0, {1, 0, 0, 1}},
      {4, 1, 0, 0, {1, 1, 1, 1}},  // a large monster
      {4, 0, 0, 0, {1, 0, 0, 1}},
      {1, 0, 1, 0, {1, 0, 0, 0}},  // beyond 135 across
      {1, 0, 1, 3, {1, 0, 0, 1}},  // no limit
  };
  ModelNode* map = model_tree::Root("MAP0");
  map->m_drawcb = &AskForTheMap;
  ASSERT_NE(FlattenModelTree(map, nullptr, 0, 0, 0), 0);
  scene->mapRecord.models[0] = map;
  for (const Case& c : cases) {
    MapAnswers().clear();
    probe.kind = c.kind;
    probe.status.sizeClass = c.sizeClass;
    scene->specialDrawModes[1] = c.specialMode;
    GetSystemData().SetByte(27, c.drawRange);
    probe.answers.clear();
    game->GameDraw3D();
    ASSERT_EQ(probe.answers.size(), 5u) << "four cascades and the main view";
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(probe.answers[i].shadow);
      EXPECT_EQ(probe.answers[i].drawn, (std::vector<int32_t>{1, 1, 1, 1})) << "cascade " << i;
    }
    EXPECT_FALSE(probe.answers[4].shadow);
    EXPECT_EQ(probe.answers[4].drawn, c.main) << "kind " << c.kind << " size " << c.sizeClass << " mode "
                                             << c.specialMode << " range " << int{c.drawRange};
    ASSERT_EQ(MapAnswers().size(), 5u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(MapAnswers()[i].second[1], 0) << "beyond the cascade " << i;
    EXPECT_EQ(MapAnswers()[4].second, (std::vector<int32_t>{1, 1})) << "the main view keeps map pieces";
    const MeshDrawHooks& hooks = GetMeshDrawHooks();
    Vec4 sphere = behind;
    EXPECT_EQ(hooks.cull(&sphere, nullptr, hooks.cull_user), 1) << "after the pass";
  }
  delete made;
  scene->specialDrawModes[1] = 0;
  scene->mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
  GetSystemData().SetByte(27, 0);
  GetSystemData().SetByte(28, 0);
}

// The explored-area image the post-frame update uploads is drawn over the
// minimap target and, on the big map, over the screen: twice the target
// each way, centred on it as the top-down camera is, with the image's
// used square. Corners in the target's layout units (480 x 272 for the
// screen, 128 x 128 for the minimap), from the clip-space vertices.
TEST_F(GameDrawTest, TheExploredImageIsDrawnOverTheMinimapAndTheBigMap) {
  scene->mapRecord.models[2] = &minimap_;
  // What the scene's start makes: the image buffer and its three textures.
  scene->rotatingTexture.image = static_cast<uint8_t*>(MemAllocBack(512 * 512, "mmpBuf"));
  ASSERT_NE(scene->rotatingTexture.image, nullptr);
  std::memset(scene->rotatingTexture.image, 0, 512 * 512);
  for (int32_t i = 0; i < 3; ++i) {
    const std::string name = "_mmptex" + std::to_string(i);
    scene->rotatingTexture.slots[i] = tex->Create(name.c_str(), 512, 512, nullptr, nullptr, 0, 0);
    ASSERT_GE(scene->rotatingTexture.slots[i], 0);
  }
  struct Case {
    uint32_t bigMap;
    float halfW, halfH;  // the target's half size in layout units
    float x0, y0, x1, y1, u0, v0, u1, v1;
  };
  const Case cases[] = {
      {0, 64.0f, 64.0f, -64.0f, -64.0f, 192.0f, 192.0f, 0.0f, -0.75f, 0.25f, -1.0f},
      {1, 240.0f, 136.0f, -240.0f, -136.0f, 720.0f, 408.0f, 0.0f, -0.234375f, 1.0f, -0.765625f},
  };
  for (const Case& c : cases) {
    game->flags.words[434] = c.bigMap;
    game->GameRCalc(1);
    const int32_t slot = scene->exploredImageSlot;
    ASSERT_GE(slot, 0) << "the post-frame update uploads the image";
    Restart();
    game->GameDraw3D();
    std::vector<RecordedDraw> draws = Draws();
    std::erase_if(draws, [slot](const RecordedDraw& d) { return d.slot != slot; });
    ASSERT_EQ(draws.size(), 1u) << c.bigMap;
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    const RecordedVertex& a = draws[0].vertices[0];  // top left
    const RecordedVertex& b = draws[0].vertices[3];  // bottom right
    EXPECT_FLOAT_EQ((a.x + 1.0f) * c.halfW, c.x0) << c.bigMap;
    EXPECT_FLOAT_EQ((a.y + 1.0f) * c.halfH, c.y0) << c.bigMap;
    EXPECT_FLOAT_EQ((b.x + 1.0f) * c.halfW, c.x1) << c.bigMap;
    EXPECT_FLOAT_EQ((b.y + 1.0f) * c.halfH, c.y1) << c.bigMap;
    // Half a texel in, on the 512-texel texture.
    EXPECT_FLOAT_EQ(a.u, c.u0 + 0.5f / 512.0f) << c.bigMap;
    EXPECT_FLOAT_EQ(a.v, c.v0 + 0.5f / 512.0f) << c.bigMap;
    EXPECT_FLOAT_EQ(b.u, c.u1 + 0.5f / 512.0f) << c.bigMap;
    EXPECT_FLOAT_EQ(b.v, c.v1 + 0.5f / 512.0f) << c.bigMap;
  }
  // Flag 530 leaves the image out.
  game->flags.words[530] = 1;
  game->GameRCalc(1);
  const int32_t slot = scene->exploredImageSlot;
  Restart();
  game->GameDraw3D();
  for (const RecordedDraw& d : Draws()) EXPECT_NE(d.slot, slot);
  game->flags.words[530] = 0;
  game->flags.words[434] = 0;
  for (int32_t& s : scene->rotatingTexture.slots) tex->Release(s, 0);
  MemFree(scene->rotatingTexture.image);
  scene->rotatingTexture.image = nullptr;
  scene->mapRecord.models[2] = nullptr;
}

}  // namespace
