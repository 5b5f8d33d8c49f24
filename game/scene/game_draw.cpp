// The game scene's draw callbacks. They only record commands into the open
// cue: the 3D pass draws the scene through the scene targets into the back
// buffer with the minimap, the overlays and the menus; the 2D pass draws
// the screen's 2D layers. Draws of neighbours still to come are marked
// "gap" where they belong.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actor/arrange_base.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "effect/efx_draw.h"
#include "effect/bounce_text.h"
#include "effect/emotion_balloon.h"
#include "effect/notice_popup.h"
#include "effect/orb_sprite.h"
#include "effect/ripple.h"
#include "effect/target_sight.h"
#include "effect/weather.h"
#include "field/camera_system.h"
#include "field/map_screen_draw.h"
#include "graphics/cue/command_cue.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/render_target.h"
#include "model/model_draw.h"
#include "model/model_tree.h"
#include "render/hud_draw.h"
#include "render/mesh_shader.h"
#include "render/message_log.h"
#include "render/minimap_panel.h"
#include "render/post_filter.h"
#include "render/scene_fade_draw.h"
#include "render/scene_passes.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "shell/display.h"
#include "game/saves/save_requests.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/mesh_hooks.h"
#include "shell/global.h"
#include "game/scene/profile_mark.h"
#include "game/scene/render_states.h"
#include "shell/system_data.h"
#include "game/scene/update_passes.h"
#include "ui/menu_window.h"
#include "ui/script_menu.h"
#include "ui/head_popup.h"
#include "ui/window_draw.h"

namespace {

constexpr uint32_t kMoneyCap = 9999999;
constexpr uint32_t kStateNoMinimap = 0x10;
constexpr uint32_t kStateNo3D = 0x1000;
constexpr uint32_t kHoldQuitMenu = 0x8;
constexpr uint32_t kFlagNo2D = 408;
constexpr uint32_t kFlagNoCapture = 412;
constexpr uint32_t kFlagBigMap = 434;
constexpr uint32_t kFlagMinimapOff = 446;
constexpr uint32_t kFlagNoMapImage = 530;
constexpr uint32_t kFlagBigMapX = 532;
constexpr uint32_t kFlagBigMapY = 533;
// The extra pass of the 3D draw: ground shadows and light volumes.
constexpr uint32_t kSettingCharShadows = 47;
constexpr uint32_t kMinimapAttr = 0x20;
constexpr float kParkedX = -50000.0f;
constexpr int32_t kMinimapModeDelay = 2;
constexpr int32_t kMovieStrip = 64;
constexpr int32_t kTitleSize = 14;
// SetRenderTarget kinds.
constexpr int32_t kBackBufferTarget = 0;
constexpr int32_t kUserTarget = 4;

void Depth(GraphicSystem& gs, int32_t on) {
  gs.SetRenderState(kRsDepthTest, on, 0);
  gs.SetRenderState(kRsDepthCompare, on, 0);
  gs.SetRenderState(kRsDepthWrite, on, 0);
}

void AlphaRef(GraphicSystem& gs, int32_t reference) { gs.SetRenderState(kRsAlphaTest, 1, reference); }

void BaseStates(GraphicSystem& gs) {
  gs.SetRenderState(kRsClear, 0, 0);
  gs.SetRenderState(kRsDepthTest, 1, 0);
  gs.SetRenderState(kRsDepthCompare, 1, 0);
  gs.SetRenderState(kRsDepthWrite, 1, 0);
  gs.SetRenderState(kRsDepthFunc, 0, 0);
  gs.SetRenderState(kRsCulling, 0, 0);
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsState11, 1, 0);
}

void States2D(GraphicSystem& gs) {
  Depth(gs, 0);
  gs.SetRenderState(kRsDepthFunc, 0, 0);
  gs.SetRenderState(kRsCulling, 0, 0);
  gs.SetRenderState(kRsBlend, 0, 0);
  AlphaRef(gs, 15);
}

void ClampMoney(GameMain* scene) {
  if (scene == nullptr) return;
  scene->PartyMoney = std::min(scene->PartyMoney, kMoneyCap);
  scene->CheckAchievement13();
}

bool Parked(CArrangeBase* o) { return o->GetPos()->x < kParkedX; }

// The character shadows of settings byte 47: every object of kind 0 or in
// play.
void DrawGroundShadows(GraphicSystem& gs, GameMain& scene, const Mat44* view, const Mat44* projection) {
  scene.sceneLit = 0;
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  gs.SetRenderState(kRsAlphaTest, 7, 0);
  Mat44 identity{};
  identity.SetIdentity();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* o = GetArrangeObject(i);
    if (o != nullptr && (o->kind == 0 || !Parked(o))) o->DrawShadow(&identity, view, projection, 1.0f);
  }
  AlphaRef(gs, 31);
  gs.SetRenderState(kRsDepthWrite, 1, 0);
  scene.sceneLit = 1;
}

// The characters' lights as volumes over what is drawn so far: each light's
// sphere marks the scene's surfaces inside it and adds its colour to them.
// The pass hands the lights the scene's size in pixels (and its
// reciprocals) for their pixel stage.
void DrawLightVolumes(CGame& game, GraphicSystem& gs, GameMain& scene) {
  scene.sceneLit = 0;
  const SceneTargets& t = game.sceneTargets;
  const float w = static_cast<float>(std::max(1, t.sceneWidth)), h = static_cast<float>(std::max(1, t.sceneHeight));
  const Vec4 pixels{w, h, 1.0f / w, 1.0f / h};
  const uint32_t pair[2] = {0, 0};
  // The volumes only mark and brighten: their spheres must not stand in the
  // depth that later draws test against.
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c != nullptr && !Parked(c)) c->DrawExtra(&gs, game.texMgr, &pixels, pair, 0);
  }
  // Back to the scene's states: depth tested and written, the stencil
  // always passes and keeps.
  Depth(gs, 1);
  gs.SetRenderState(kRsStencilFunc, kStencilAlways, kStencilAlways);
  for (int32_t op : {kRsStencilOpA, kRsStencilOpB, kRsStencilOpC}) gs.SetRenderState(op, kStencilKeep, kStencilKeep);
  gs.SetRenderState(kRsColourWritesOff, 0, 0);
  gs.SetRenderState(kRsCulling, 0, 0);
  gs.SetRenderState(kRsDepthFunc, 0, 0);
  scene.sceneLit = 1;
}

// The overlay's band as one strip. Its vertices are screen pixels (y down)
// at depth 0: its screen matrix maps them to -1..1 and its flip matrix turns
// y up, so the band lies on the screen whatever the camera does. The step
// keeps them as position, colour, texels; the polygon path takes texels,
// colour bytes, position.
void DrawOverlayStrip(CTexMgr& tex, const FieldOverlay& o) {
  constexpr int32_t kMostVertices = static_cast<int32_t>(sizeof(o.work) / sizeof(OverlayVertex));
  const int32_t count = std::min(o.spare, kMostVertices);
  if (count < 3) return;
  PolygonVertex strip[kMostVertices];
  for (int32_t i = 0; i < count; ++i) {
    OverlayVertex in;
    std::memcpy(&in, o.work + sizeof(OverlayVertex) * static_cast<size_t>(i), sizeof(in));
    PolygonVertex& out = strip[i];
    out.u = in.u;
    out.v = in.v;
    out.r = static_cast<uint8_t>(in.colour >> 16);
    out.g = static_cast<uint8_t>(in.colour >> 8);
    out.b = static_cast<uint8_t>(in.colour);
    out.a = static_cast<uint8_t>(in.colour >> 24);
    out.x = in.x;
    out.y = in.y;
    out.z = in.z;
  }
  Mat44 identity{};
  identity.SetIdentity();
  tex.DrawPolygon3D(o.textures[o.kind], &o.screen, &o.flip, &identity, strip, count, kPrimTriangleStrip, nullptr,
                    nullptr, nullptr, 0);
}

// The scrolling overlay's states around its strip.
void DrawScrollOverlay(GraphicSystem& gs, CTexMgr& tex, GameMain& scene) {
  const FieldOverlay& o = scene.overlay;
  if (o.kind < 0 || o.kind > 2) return;
  gs.SetRenderState(kRsBlend, o.kind == 0 ? 0 : 1, 0);
  if (o.textures[o.kind] < 0 || o.intensity < 0.001f) return;
  gs.SetRenderState(kRsAlphaTest, 3, 0);
  gs.SetRenderState(kRsDepthCompare, 0, 0);
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  gs.SetRenderState(kRsDepthTest, 0, 0);
  gs.SetRenderState(kRsCulling, 1, 0);
  DrawOverlayStrip(tex, o);
  gs.SetRenderState(kRsCulling, 0, 0);
  Depth(gs, 1);
  AlphaRef(gs, 15);
}

// The big map's title in the top left corner, slanted, on a dark blue box
// with a faint white frame.
void DrawMapTitle(CGame& game, GameMain& scene) {
  if (scene.mapTitle[0] == '\0') return;
  char line[sizeof(scene.mapTitle) + 2];
  std::snprintf(line, sizeof(line), "#i%.*s", static_cast<int>(sizeof(scene.mapTitle)), scene.mapTitle);
  TextRenderer* text = &game.global->text;
  int32_t width = 0;
  MeasureTaggedText(text, line, kTitleSize, 1.0f, &width, nullptr, nullptr);
  const int32_t right = width + 5;
  CTexMgr_Y& tex = *game.texMgr;
  tex.FillRect(3, 3, right, 19, 0xFF00003Fu, 0.0f, 0.75f, 0.0f);
  const int16_t corners[4][2] = {{3, 3}, {static_cast<int16_t>(right), 3}, {static_cast<int16_t>(right), 19}, {3, 19}};
  ColorVertex frame[8];
  for (int32_t i = 0; i < 4; ++i) {
    const int16_t* a = corners[i];
    const int16_t* b = corners[(i + 1) % 4];
    SetColorVertex(&frame[2 * i], a[0], a[1], 0, 255, 255, 255, 127);
    SetColorVertex(&frame[2 * i + 1], b[0], b[1], 0, 255, 255, 255, 127);
  }
  tex.DrawColorSpritesTinted(frame, 4, kPrimLineList, 0xFFFFFFFFu);
  DrawTaggedText(text, 4, 4, line, kTitleSize, 1.0f, 1.0f, -1, 0, 0xFFFFFFu, 0);
}

void DrawMinimap(CGame& game, GameMain& scene, bool bigMap) {
  GraphicSystem& gs = *game.kernel;
  ModelNode* model = scene.mapRecord.models[2];
  if ((game.EventStateBits & kStateNoMinimap) != 0 || model == nullptr || scene.timerMode != 0 ||
      game.flags.words[kFlagMinimapOff] != 0)
    return;
  ProfileMark("DRAW_MINIMAP");
  UserRenderTarget* target = bigMap ? game.sceneTargets.final : game.miniMapTarget;
  if (target != nullptr) {
    gs.SetRenderTarget(kUserTarget, target);
    gs.SetRenderState(kRsClear, static_cast<int32_t>(bigMap ? 0xff000010u : 0u), 0);
    Depth(gs, 1);
    ClearModelAttrFlags(model, kMinimapAttr);
    if (bigMap) scene.camera.RefreshTopDownView();
    const Vec4 tint{1.0f, 1.0f, 1.0f, bigMap ? 0.6f : 1.0f};
    gs.SetRenderState(kRsBlend, 0, 0);
    scene.minimapMark = 1;
    scene.camera.SetCullFrustum(1, 0);
    gs.SetRenderState(kRsAlphaTest, 1, 1);
    // The top-down camera; the big map pans its view by its offset.
    Mat44 view = scene.camera.blocks[kCameraTopDownView];
    if (bigMap) {
      view.m[12] += static_cast<float>(static_cast<int32_t>(game.flags.words[kFlagBigMapX]));
      view.m[13] += static_cast<float>(static_cast<int32_t>(game.flags.words[kFlagBigMapY]));
    }
    DrawModel(model, nullptr, &view, &scene.camera.blocks[kCameraTopDownProjection], nullptr, 0xFFFFFFFFu, &tint,
              nullptr, -1, -1, nullptr);
    AlphaRef(gs, 15);
    scene.camera.SetCullFrustum(0, 0);
    scene.minimapMark = 0;
    SetModelAttrFlags(model, kMinimapAttr);
  }
  // The shown mode follows the big-map flag two passes late.
  const auto wanted = static_cast<int16_t>(game.flags.words[kFlagBigMap] + 1);
  if (game.minimapMode != wanted) {
    if (++game.minimapModeDelay >= kMinimapModeDelay) game.minimapMode = wanted;
  } else {
    game.minimapModeDelay = 0;
  }
  CTexMgr_Y& tex = *game.texMgr;
  // The image spans twice the half-extents the builder is given (45 round
  // the minimap, 120 x 130 on the big map) and the top-down camera shows
  // about one half-extent each way, so it covers twice the target, centred
  // on the look-at point as the camera is.
  if (game.flags.words[kFlagNoMapImage] == 0 && target != nullptr) {
    float hx = 0.0f, hy = 0.0f;
    GetTargetHalfExtent(target->width, target->height, &hx, &hy);
    const float x0 = -hx, y0 = -hy, x1 = 3.0f * hx, y1 = 3.0f * hy;
    if (bigMap) {
      tex.DrawSpriteEx(scene.exploredImageSlot, x0, y0, x1, y1, 0.0f, -0.234375f, 1.0f, -0.765625f, 0.0f, 1.0f, 0.0f,
                       0xFFFFFFFFu, 0);
    } else {
      AlphaRef(gs, 15);
      tex.DrawSpriteEx(scene.exploredImageSlot, x0, y0, x1, y1, 0.0f, -0.75f, 0.25f, -1.0f, 0.0f, 1.0f, 0.0f,
                       0xFFFFFFFFu, 0);
    }
  }
  if (bigMap) DrawMapTitle(game, scene);
  if (!bigMap && game.sceneTargets.final != nullptr) gs.SetRenderTarget(kUserTarget, game.sceneTargets.final);
}

// The scene target the later passes read: "rt_3d_1" after the HDR pass,
// else the resolve copy with multisampling, else "rt_3d_0".
UserRenderTarget* ResolveScene(CGame& game) {
  GraphicSystem& gs = *game.kernel;
  SceneTargets& t = game.sceneTargets;
  const bool msaa = IsMsaaOn() && t.msaaFix != nullptr && t.scene != nullptr;
  if (msaa) gs.ResolveMultisample(&t.scene->color_slot, &t.msaaFix->color_slot);
  if (IsOption23On()) {
    DrawHdrPass();
    return t.post;
  }
  return msaa ? t.msaaFix : t.scene;
}

// The scene into "rt_final" (not in the big-map view, which drew its map
// there), then "rt_final" onto the back buffer.
void DrawBackBuffer(CGame& game, bool bigMap) {
  GraphicSystem& gs = *game.kernel;
  UserRenderTarget* final = game.sceneTargets.final;
  if (!bigMap) {
    ProfileMark("DRAW_BACKBUFF");
    Depth(gs, 1);
    gs.SetRenderState(kRsDepthFunc, 4, 0);
    UserRenderTarget* source = ResolveScene(game);
    if (final != nullptr) {
      gs.SetRenderTarget(kUserTarget, final);
      gs.SetRenderState(kRsClear, 0, 0);
      game.global->pass2d = 1;
      // A source that could not be made, or has no texture, leaves the
      // target cleared.
      if (source != nullptr && source->color_slot >= 0 && DrawZapPass(source->color_slot) == 0)
        CopyTargetToScreen(&gs, source);
    }
    Depth(gs, 0);
  }
  ProfileMark("DRAW_GLOW");
  gs.SetRenderTarget(kBackBufferTarget, nullptr);
  if (final != nullptr) CopyTargetToScreen(&gs, final);
}

void DrawOverlays(CGame& game, GameMain& scene) {
  ProfileMark("DRAW_OVERLAYS");
  GraphicSystem& gs = *game.kernel;
  Depth(gs, 0);
  gs.SetRenderState(kRsBlend, 0, 0);
  AlphaRef(gs, 15);
  const auto g = static_cast<float>(scene.leaderEffectGauge);
  if (g > 0.0f) {
    // The warp takes the kind of the leader's screen state as it was applied
    // last tick.
    const CPlayer* leader = AsPlayer(game.ControlledCharacter);
    const int32_t kind = leader != nullptr ? leader->prevScreenState : 0;
    if (kind == 3 || kind == 4) {
      DrawScreenWarp(kind, 5, 5, 5.0f, 3.0f, 0.04f * g, 6.0f, 0.85f);
    } else {
      DrawScreenWarp(kind, 5, 5, 0.025f * g, 0.015f * g, 0.02f * g, 3.0f, 0.65f);
    }
  }
  if (scene.IsScreenFadeActive()) scene.ScreenBlur();
}

// The texels of the screen's picture in a screen capture: the capture is
// as large as the square screen target, the picture its top-left corner.
void CapturedScreenUV(const CGame& game, float* right, float* bottom) {
  const int32_t width = game.texMgr->GetWidth(game.thumbnailTexture);
  const int32_t height = game.texMgr->GetHeight(game.thumbnailTexture);
  *right = width > 0 ? std::min(1.0f, static_cast<float>(GetScreenWidth()) / static_cast<float>(width)) : 1.0f;
  *bottom = height > 0 ? std::min(1.0f, static_cast<float>(GetScreenHeight()) / static_cast<float>(height)) : 1.0f;
}

// The captured menu back over the whole back buffer, dimmed.
void DrawMenuBack(CGame& game, GameMain& scene) {
  const auto alpha = static_cast<int32_t>(scene.menuDim.current[3]);
  if (game.thumbnailTexture < 0 || alpha == 0) return;
  const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(scene.menuDim.current[0]) << 16 |
                          static_cast<uint32_t>(scene.menuDim.current[1]) << 8 | static_cast<uint32_t>(scene.menuDim.current[2]);
  const uint32_t pass2d = game.global->pass2d;
  game.global->pass2d = 1;
  float right = 1.0f, bottom = 1.0f;
  CapturedScreenUV(game, &right, &bottom);
  game.texMgr->DrawSpriteEx(game.thumbnailTexture, 0.0f, 0.0f, 480.0f, 272.0f, 0.0f, 0.0f, right, bottom, 0.0f,
                            static_cast<float>(alpha) / 255.0f, 0.0f, colour, 0);
  game.global->pass2d = pass2d;
}

// The save icon: the whole capture scaled into the top-left 256 x 144 of
// "rt_icon0", which the save reads. In a target, sprite units are the
// target's pixels across. Slot 0 is a texture like any other.
void DrawSaveIcon(CGame& game) {
  if (game.thumbnailTexture < 0 || game.captureState[1] == 0 || game.flags.words[kFlagNoCapture] != 0 ||
      game.iconTarget == nullptr)
    return;
  GraphicSystem& gs = *game.kernel;
  const uint32_t pass2d = game.global->pass2d;
  game.global->pass2d = 1;
  gs.SetRenderTarget(kUserTarget, game.iconTarget);
  float right = 1.0f, bottom = 1.0f;
  CapturedScreenUV(game, &right, &bottom);
  game.texMgr->DrawSpriteEx(game.thumbnailTexture, 0.0f, 0.0f, static_cast<float>(kSaveIconWidth),
                            static_cast<float>(kSaveIconHeight), 0.0f, 0.0f, right, bottom, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu,
                            0);
  gs.SetRenderTarget(kBackBufferTarget, nullptr);
  game.global->pass2d = pass2d;
  game.captureState[0] = game.iconTarget->color_slot;
  game.captureState[1] = 0;
}

void DrawScene(CGame& game, GameMain& scene, bool bigMap) {
  GraphicSystem& gs = *game.kernel;
  const Mat44* view = scene.camera.GetViewMatrix();
  const Mat44* projection = &scene.camera.blocks[0];
  BaseStates(gs);
  ClearConstantCache();
  DrawShadowMapPass();
  ClearConstantCache();
  scene.sceneLit = 1;
  BaseStates(gs);
  EfxDraw(&game.efx, 1, view, projection, 0);
  AlphaRef(gs, 63);
  gs.SetRenderState(kRsBlend, 0, 0);
  ProfileMark("DRAW_MAP");
  BeginMeshCullPass(&game, 1);
  DrawMapModels(-1);
  DrawCharactersPass();
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  TargetSightDraw(0);
  gs.SetRenderState(kRsDepthWrite, 1, 0);

  ProfileMark("DRAW_DELAYGROUP");
  AlphaRef(gs, 31);
  FlushModelDrawList(nullptr, view, projection, nullptr, 0);
  if (GetSystemData().UByte(kSettingCharShadows) != 0) {
    DrawGroundShadows(gs, scene, view, projection);
    DrawLightVolumes(game, gs, scene);
  }
  AlphaRef(gs, 7);
  EfxDraw(&game.efx, 0, view, projection, 0);
  AlphaRef(gs, 15);
  FlushModelDrawList(nullptr, view, projection, nullptr, 1);
  AlphaRef(gs, 7);
  EfxDraw(&game.efx, 0, view, projection, 1);
  AlphaRef(gs, 1);
  FlushModelDrawList(nullptr, view, projection, nullptr, 2);
  gs.SetRenderState(kRsBlend, 0, 0);
  RippleDraw(gs, *game.texMgr, *view, *projection);
  PSystemDraw(gs, *game.texMgr, *view, *projection);
  DrawScrollOverlay(gs, *game.texMgr, scene);

  EfxDraw(&game.efx, 2, view, projection, 0);
  scene.sceneLit = 0;
  ResetDrawListTint();
  scene.sceneLit = 1;
  AlphaRef(gs, 15);
  FlushModelDrawList(nullptr, view, projection, nullptr, 4);
  scene.sceneLit = 0;
  gs.SetRenderState(kRsAlphaTest, 0, 0);
  Depth(gs, 0);
  gs.SetRenderState(kRsBlend, 0, 0);
  AlphaRef(gs, 15);
  FlushModelDrawList(nullptr, view, projection, nullptr, 3);
  EfxDraw(&game.efx, 3, view, projection, 0);
  EndMeshCullPass(&game);
  ClearConstantCache();

  DrawMinimap(game, scene, bigMap);
  DrawBackBuffer(game, bigMap);
  if (!bigMap) DrawOverlays(game, scene);
  DrawMenuBack(game, scene);
  DrawAllWindows(game.kernel, game.texMgr, game.text);
}

void DrawMenu(CGame& game, GameMain& scene) {
  ProfileMark("DRAW_MENU");
  GraphicSystem& gs = *game.kernel;
  gs.SetRenderState(kRsClear, 0, 0);
  States2D(gs);
  switch (scene.windowKind) {
    case kWindowKindMapScreen:
      MapScreenDraw();
      break;
    case kWindowKindMenu:
      if (auto* w = static_cast<CKrQuiWindowBase*>(scene.window); w != nullptr && w->GetUserState() != 0)
        DrawMenuBack(game, scene);
      break;
    case kWindowKindPuzzle:
      game.puzzle.DrawPuzzle();
      break;
    default:
      DrawMenuBack(game, scene);
      break;
  }
  DrawAllWindows(game.kernel, game.texMgr, game.text);
}

// A movie picture in vertical strips 64 pixels wide: layout 0 half size at
// the right, 1 full size centred, 2 full size at the top left.
void DrawMovie(CTexMgr_Y& tex, const SceneMoviePlayer& movie) {
  const int32_t w = tex.GetWidth(movie.texture), h = tex.GetHeight(movie.texture);
  if (w <= 0 || h <= 0) return;
  const bool half = movie.layout == 0;
  const int32_t texels = half ? 2 * kMovieStrip : kMovieStrip;
  const float drawnW = half ? static_cast<float>(w) / 2.0f : static_cast<float>(w);
  const float drawnH = half ? static_cast<float>(h) / 2.0f : static_cast<float>(h);
  float x = 0.0f, y = 0.0f;
  if (movie.layout == 0) x = 402.0f - drawnW / 2.0f, y = 8.0f;
  if (movie.layout == 1) x = 240.0f - drawnW / 2.0f, y = 8.0f;
  for (int32_t t = 0, k = 0; t < w; t += texels, ++k) {
    const float x0 = x + static_cast<float>(k * kMovieStrip);
    const float u0 = static_cast<float>(t) / static_cast<float>(w);
    const float u1 = static_cast<float>(std::min(t + texels, w)) / static_cast<float>(w);
    const float x1 = x0 + (u1 - u0) * drawnW;
    tex.DrawSpriteEx(movie.texture, x0, y, x1, y + drawnH, u0, 0.0f, u1, 1.0f, 0.0f, 1.0f, 0.0f, 0xFFFFFFFFu, 0);
  }
}

void DrawMovies(CGame& game, GameMain& scene) {
  const int32_t order[2][2] = {{0, 1}, {1, 0}};
  for (int32_t i : order[scene.moviePlayers[1].order != 0 ? 1 : 0]) {
    const SceneMoviePlayer& m = scene.moviePlayers[i];
    if (m.player == nullptr || m.texture < 0) continue;
    game.kernel->SetRenderState(kRsBlend, i, 0);
    DrawMovie(*game.texMgr, m);
  }
}

// The attack-mash gauge in the 960 x 540 layout, with its blinking prompt.
void DrawMashGauge(CGame& game, GameMain& scene) {
  const MashGauge& m = scene.mashGauge;
  if (m.duration <= 0) return;
  CTexMgr_Y& tex = *game.texMgr;
  tex.FillRect(240, 376, 720, 440, 0xFFFFFFFFu, 0.0f, 1.0f, 0.0f);
  tex.FillRect(244, 380, 716, 436, 0xFF000000u, 0.0f, 1.0f, 0.0f);
  const int32_t bar = m.maximum > 0 ? RoundToInt(m.value / static_cast<float>(m.maximum) * 472.0f) : 0;
  tex.FillRect(244, 380, 244 + bar, 436, 0xFFFFFF00u, 0.0f, 1.0f, 0.0f);
  const auto time = static_cast<int64_t>(game.GameTickClock());
  DrawButtonPrompt(448.0f, 176.0f, 1.0f, 4.0f, time % 8 != 0 ? 0xFF7F7F0Fu : 0xFFFFFFFFu);
}

void DrawOther2D(CGame& game, GameMain& scene) {
  ProfileMark("DRAW_OTHER2D");
  GraphicSystem& gs = *game.kernel;
  TargetSightDraw(-1);
  EmoBalloonDraw(&scene.balloons);
  gs.SetRenderState(kRsFilter, 1, 1);
  AlphaRef(gs, 3);
  DrawMovies(game, scene);
  AlphaRef(gs, 15);
  CGLOBAL& global = *game.global;
  const uint32_t pass2d = global.pass2d;
  global.pass2d = 1;
  PushHiResLayout();
  PictureLayersDraw(&game.pictureLayers);
  PopHiResLayout();
  global.pass2d = pass2d;
  HeadPopupDraw();
  gs.SetRenderState(kRsAddressing, 1, 0);
  // Lists built for a member who has left are not drawn until the next
  // build sets the word again.
  if (scene.hudReady != 0) DrawHud(&game, 0, &scene);
  const uint32_t pixels = global.pixel_coord;
  global.pixel_coord = 1;
  PushHiResLayout();
  DrawMessageLog(scene.messageLog, scene.hudAlpha);
  OrbSpriteDraw(gs, *game.texMgr, global.system_textures[kTexEffectGlow]);
  DrawBounceText();
  if (scene.headPopupFrames > 0) --scene.headPopupFrames;
  DrawMashGauge(game, scene);
  PopHiResLayout();
  global.pixel_coord = pixels;
}

void FullScreenLayer(CTexMgr_Y& tex, uint32_t colour, float alpha) {
  tex.FillRect(0, 0, 480, 272, colour, 0.0f, alpha, 0.0f);
}

// Game over: the dark layer (deeper while the choice fades in), then the
// picture.
void DrawGameOver(CGame& game, GameMain& scene) {
  if (scene.gameOverState == 0) return;
  CTexMgr_Y& tex = *game.texMgr;
  const auto fade = static_cast<float>(scene.gameOverFade);
  const float layer = scene.gameOverState < 5 ? fade * 175.0f / 15.0f : 175.0f + (15.0f - fade) * 80.0f / 15.0f;
  FullScreenLayer(tex, 0xFF000000u, layer / 255.0f);
  if (scene.gameOverPicture >= 0)
    tex.DrawSpriteEx(scene.gameOverPicture, 120.0f, 0.0f, 488.0f, 136.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                     std::min(1.0f, fade / 15.0f), 0.0f, 0xFFFFFFFFu, 0);
}

}  // namespace

void CGame::GameDraw3D() {
  ProfileMark("DRAW_GAME3D");
  ClampMoney(gameMain);
  if (gameMain == nullptr || ControlledCharacter == nullptr || kernel == nullptr || global == nullptr) return;
  GameMain& scene = *gameMain;
  GraphicSystem& gs = *kernel;
  // The white texture stays alive for the 2D layers recorded this frame.
  if (texMgr != nullptr) texMgr->TouchSlot(global->system_textures[kTexWhite], 0, 0, 0);
  const bool bigMap = flags.words[kFlagBigMap] == 1;
  const bool windowOpen = scene.window != nullptr;
  if ((EventStateBits & kStateNo3D) != 0) {
    BaseStates(gs);
  } else if (!windowOpen) {
    DrawScene(*this, scene, bigMap);
  } else {
    ResolveScene(*this);
    gs.SetRenderTarget(kBackBufferTarget, nullptr);
  }
  if (windowOpen) DrawMenu(*this, scene);
  DrawSaveIcon(*this);
  if (!bigMap && (!windowOpen || scene.windowKind != kWindowKindMenu)) {
    PreUpdatePass();
    ResetModelDrawList();
  }
}

void CGame::GameDraw2D() {
  ProfileMark("DRAW_GAME2D");
  ClampMoney(gameMain);
  if (gameMain == nullptr || ControlledCharacter == nullptr || kernel == nullptr || global == nullptr ||
      global->last_update_result == 0)
    return;
  GameMain& scene = *gameMain;
  GraphicSystem& gs = *kernel;
  const bool bigMap = flags.words[kFlagBigMap] == 1;
  const bool windowOpen = scene.window != nullptr;
  States2D(gs);
  if (flags.words[kFlagNo2D] == 0 && !windowOpen) {
    if (bigMap) {
      // The big map's markers, icons with their names, monsters, the
      // party with the leader's arrow and the height gauge over the map.
      ProfileMark("DRAW_MINIMAP");
      DrawMinimapPanel(*this);
    } else {
      DrawOther2D(*this, scene);
    }
  }
  visualName.DrawVisualName();
  const uint32_t pixels = global->pixel_coord;
  global->pixel_coord = 1;
  PushHiResLayout();
  SceneFadeDraw(&sceneFade);
  PopHiResLayout();
  global->pixel_coord = pixels;
  if (!windowOpen && !bigMap) EfxDraw(&efx, 4, scene.camera.GetViewMatrix(), &scene.camera.blocks[0], 0);
  Depth(gs, 0);
  for (MsgWindow& w : scene.messageWindows) MsgWinDraw(&w);
  EventStillDraw(&scene.eventStill);
  if ((scene.holdBits & kHoldQuitMenu) != 0) FullScreenLayer(*texMgr, 0xFF000000u, 127.0f / 255.0f);
  DrawGameOver(*this, scene);
  Depth(gs, 0);
  ScriptMenuDraw(&scriptMenu);
  PopupDraw();
}
