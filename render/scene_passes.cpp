// The passes of the 3D draw: the shadow map's four cascades, the map
// models, the HDR pass, the zap pass and the screen warp. The 2D panels of
// the 2D pass have least bodies that note their calls.
#include "render/scene_passes.h"

#include <algorithm>
#include <cstring>

#include "core/math/matrix.h"
#include "field/group_obj.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/mesh_hooks.h"
#include "game/scene/profile_mark.h"
#include "game/scene/render_states.h"
#include "game/scene/update_passes.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/render_target.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_draw.h"
#include "model/model_tree.h"
#include "model/shadow_flags.h"
#include "render/post_filter.h"
#include "render/scene_targets.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/system_data.h"

namespace {

// Passed with kRsBlend for the full-target draws, which replace what the target holds; the passes
// go back to blend 0 where ordinary drawing follows.
constexpr int32_t kBlendOpaque = 4;
constexpr int32_t kAddressWrap = 0;
constexpr int32_t kAddressClamp = 1;
constexpr int32_t kUserTarget = 4;
// DrawMapModels hands this mask to DrawModel while altView is set; the ordinary view passes all
// bits.
constexpr uint32_t kAltViewMask = 0x40000000u;
constexpr uint32_t kPhaseHidden = 0x20;
constexpr int32_t kCascades = 4;

struct Scene {
  CGame* game;
  GameMain* main;
  GraphicSystem* gs;
  CTexMgr* tex;
};

// Returns true only when main, gs and tex are all set. A null game makes those three null, so
// after true the callers use s->game without a check of their own.
bool GetScene(Scene* s) {
  s->game = GetGame();
  s->main = s->game != nullptr ? s->game->gameMain : nullptr;
  s->gs = s->game != nullptr ? s->game->kernel : nullptr;
  s->tex = s->game != nullptr ? s->game->texMgr : nullptr;
  return s->main != nullptr && s->gs != nullptr && s->tex != nullptr;
}

// The result is at least 1, so callers can divide by it when they turn pixels into texture
// coordinates.
float Size(const CTexMgr& tex, int32_t slot, bool width) {
  const int32_t n = width ? tex.GetWidth(slot) : tex.GetHeight(slot);
  return static_cast<float>(std::max(1, n));
}

// The picture the warp and the zap pass read: "rt_3d_1" after the HDR pass,
// else the resolve copy with multisampling, else "rt_3d_0".
const UserRenderTarget* ScenePicture(const SceneTargets& t) {
  if (IsOption23On()) return t.post;
  if (IsMsaaOn() && t.msaaFix != nullptr) return t.msaaFix;
  return t.scene;
}

}  // namespace

// altView and shadowMapPass stay 1 for the whole pass, and DrawMapModels reads altView to choose
// its mask and node handling. Past GetScene there is no early return, so both flags reach their
// reset at the end; a return added in between would leave later draws in the shadow view.
void DrawShadowMapPass() {
  ProfileMark("RENDER_SHADOWMAP");
  Scene s{};
  if (!GetScene(&s)) return;
  GameMain& scene = *s.main;
  GraphicSystem& gs = *s.gs;
  SceneTargets& targets = s.game->sceneTargets;
  scene.altView = 1;
  scene.shadowMapPass = 1;
  if (targets.shadow != nullptr) gs.SetRenderTarget(kUserTarget, targets.shadow);
  gs.SetRenderState(kRsClear, 0, 0);
  gs.SetSharedConstants(scene.camera.shadowMatrices, sizeof(scene.camera.shadowMatrices));
  const int32_t side = targets.shadow != nullptr ? targets.shadow->width : 0;
  const int32_t half = side / 2;
  // With the setting at 0 no cascade is drawn, but the bind above and the state reset below still
  // run.
  if (GetSystemData().UByte(kSettingShadowMode) != 0 && targets.shadow != nullptr) {
    GraphicsHost& host = GetGraphicsHost();
    for (int32_t c = 0; c < kCascades; ++c) {
      // Bit 0 of the cascade picks the column and bit 1 the row. With a side of 2048, half is
      // 1024, and cascade 2 gives right = false and bottom = true: x from 0 to 1024, y from 1024
      // to 2048.
      const bool right = (c & 1) != 0, bottom = (c & 2) != 0;
      // The rectangle is in texels of the shadow map, so pixel mode is on just for SetViewRect,
      // and the earlier mode is back before a model is drawn.
      const bool pixels = host.IsPixelCoordMode();
      host.SetPixelCoordMode(true);
      SetViewRect(&gs, static_cast<float>(right ? half : 0), static_cast<float>(bottom ? half : 0),
                  static_cast<float>(right ? side : half), static_cast<float>(bottom ? side : half));
      host.SetPixelCoordMode(pixels);
      // The cascade's view has to be selected before DrawMapModels and the flush below ask the
      // scene for its current camera matrices.
      scene.camera.SelectShadowView(c);
      scene.camera.SetCullFrustum(2, c);
      BeginMeshCullPass(s.game, 2);
      gs.SetDepthBias(2, 1);
      gs.SetRenderState(kRsDepthCompare, 1, 0);
      gs.SetRenderState(kRsDepthTest, 1, 0);
      gs.SetRenderState(kRsDepthWrite, 1, 0);
      gs.SetRenderState(kRsDepthFunc, 0, 0);
      gs.SetRenderState(kRsAlphaTest, 1, 63);
      gs.SetRenderState(kRsState11, 1, 0);
      DrawMapModels(-1);
      const Mat44* view = scene.GetCurCameraView();
      const Mat44* camera = scene.GetCurCamera();
      DrawObjects();
      gs.SetRenderState(kRsBlend, 0, 0);
      // The models above are drawn at alpha reference 63; the queued ones are flushed three times,
      // each pass with its own lower reference.
      const int32_t references[3] = {31, 15, 1};
      for (int32_t pass = 0; pass < 3; ++pass) {
        gs.SetRenderState(kRsAlphaTest, 1, references[pass]);
        FlushModelDrawList(nullptr, view, camera, nullptr, pass);
      }
      // The reset waits until all three passes have read the list, and comes before the next
      // cascade queues its own models.
      ResetModelDrawList();
      EndMeshCullPass(s.game);
    }
  }
  // From here the ordinary view is put back: cull frustum, flags, scene target, depth bias and
  // shadow view 0. This runs even when no cascade was drawn.
  scene.camera.SetCullFrustum(0, 0);
  scene.altView = 0;
  scene.shadowMapPass = 0;
  if (targets.scene != nullptr) gs.SetRenderTarget(kUserTarget, targets.scene);
  gs.SetDepthBias(0, 0);
  scene.camera.SelectShadowView(0);
}

// The layer is ignored, and the result is 1 even when there is no scene to draw. DrawShadowMapPass
// calls this once per cascade, so the same code serves both views and altView alone tells them
// apart.
int32_t DrawMapModels(int32_t /*layer*/) {
  Scene s{};
  if (!GetScene(&s)) return 1;
  GameMain& scene = *s.main;
  const bool alt = scene.altView != 0;
  const Mat44* view = scene.GetCurCameraView();
  const Mat44* camera = scene.GetCurCamera();
  const uint32_t mask = alt ? kAltViewMask : 0xFFFFFFFFu;
  // The packed colour has alpha in the top byte, then red, green and blue. 0x80FF4000 unpacks to
  // red 1.0, green 64 / 255 = 0.251, blue 0 and alpha 128 / 255 = 0.502.
  const uint32_t c = scene.modelColour;
  Vec4 colour{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
              static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
  // The day colour and the override multiply red, green and blue only; alpha keeps the value from
  // modelColour.
  colour.x *= scene.dayColour[0];
  colour.y *= scene.dayColour[1];
  colour.z *= scene.dayColour[2];
  if (scene.colourOverrideOn != 0) {
    colour.x *= scene.colourOverride[0];
    colour.y *= scene.colourOverride[1];
    colour.z *= scene.colourOverride[2];
  }
  MapRecord& map = scene.mapRecord;
  SetMeshCullObject(s.game, 0, 0);
  if (ModelNode* first = map.models[0]) {
    // In the ordinary view the node sets carry kPhaseHidden just while the first model is drawn.
    // The second loop must visit the same entries as this one, or a set would keep the flag after
    // the draw. The shadow view leaves the flags alone.
    if (!alt) {
      for (int32_t i = 0; i < map.nodeSetCount; ++i)
        if (map.nodeSets[i] != nullptr) SetModelAttrFlags(map.nodeSets[i], kPhaseHidden);
    }
    DrawModel(first, nullptr, view, camera, nullptr, mask, &colour, nullptr, -1, -1, nullptr);
    if (!alt) {
      for (int32_t i = 0; i < map.nodeSetCount; ++i)
        if (map.nodeSets[i] != nullptr) ClearModelAttrFlags(map.nodeSets[i], kPhaseHidden);
    }
  }
  if (ModelNode* second = map.models[1]) {
    DrawModel(second, nullptr, view, camera, nullptr, mask, &colour, nullptr, -1, -1, nullptr);
    // The flush and reset happen only when there is a second model. Without one the list is left
    // as it stands for the caller, which in the shadow pass flushes it with its own alpha
    // references.
    for (int32_t pass = 0; pass < 4; ++pass) FlushModelDrawList(nullptr, view, camera, nullptr, pass);
    ResetModelDrawList();
  }
  GroupObjDraw();
  ClearMeshCullObject(s.game);
  return 1;
}

void DrawHdrPass() {
  Scene s{};
  if (!GetScene(&s)) return;
  GameMain& scene = *s.main;
  GraphicSystem& gs = *s.gs;
  CTexMgr& tex = *s.tex;
  SceneTargets& t = s.game->sceneTargets;
  const UserRenderTarget* source = IsMsaaOn() && t.msaaFix != nullptr ? t.msaaFix : t.scene;
  // The clamp keeps the index inside the array, from 0 to 2, whatever lumiIndex holds.
  UserRenderTarget* lumi = t.lumi[std::clamp(t.lumiIndex, 0, kLumiTargets - 1)];
  // A target that could not be made leaves the pass undrawn and the
  // rotation where it is.
  if (source == nullptr || t.reduc == nullptr || t.hdr[0] == nullptr || t.hdr[1] == nullptr || lumi == nullptr ||
      t.post == nullptr || source->color_slot < 0 || lumi->color_slot < 0)
    return;
  GraphicsHost& host = GetGraphicsHost();
  host.SetPixelCoordMode(true);
  TexReadLock lock{};
  // This must come before the map is drawn over further down: until then it holds the picture
  // written three frames ago.
  if (tex.LockForRead(lumi->color_slot, &lock) == 0 || lock.data == nullptr) return;
  // The measuring is done before UnlockRead because lock.data is only good while the lock is held.
  const LumMeasure measure =
      MeasureLuminance(lock.data, lock.width, lock.height, static_cast<int32_t>(lock.row_pitch));
  tex.UnlockRead(lumi->color_slot, &lock);
  float day[4] = {scene.dayColour[0], scene.dayColour[1], scene.dayColour[2], scene.dayColour[3]};
  // All four components are scaled here, whereas DrawMapModels scales three.
  if (scene.colourOverrideOn != 0)
    for (int32_t i = 0; i < 4; ++i) day[i] *= scene.colourOverride[i];
  float lo = 0.0f, hi = 0.0f;
  PostFilterParams& p = scene.postFilter;
  // The filter is updated before the draws because the levels and the threshold they send to the
  // shaders are read from p.
  UpdatePostFilter(&p, measure, day, &lo, &hi);

  const int32_t f = SuperSampleFactor;
  const int32_t halfW = GetScreenWidth() * f / 2, halfH = GetScreenHeight() * f / 2;
  const auto hw = static_cast<float>(halfW), hh = static_cast<float>(halfH);
  const auto scaledW = static_cast<float>(GetScreenWidth() * f), scaledH = static_cast<float>(GetScreenHeight() * f);
  // The texture can be larger than the part drawn into, so coordinates end at used size / texture
  // size. A width of 1280 in a 2048 texture ends at u = 0.625.
  const float srcW = Size(tex, source->color_slot, true), srcH = Size(tex, source->color_slot, false);
  const int32_t depth = source->depth != nullptr ? source->depth->slot : -1;
  const float nearClip = scene.camera.current.nearZ, farClip = scene.camera.current.farZ;
  auto bind = [&gs](const UserRenderTarget* target) {
    gs.SetRenderTarget(kUserTarget, const_cast<UserRenderTarget*>(target));
    gs.SetRenderState(kRsClear, 0, 0);
  };
  // Draws the slot from the target's top left corner to (x1, y1), sampling from (0, 0) to (u1,
  // v1).
  auto draw = [&tex](int32_t slot, float x1, float y1, float u1, float v1) {
    tex.DrawSpriteSnapped(slot, 0.0f, 0.0f, x1, y1, 0.0f, 0.0f, u1, v1, 0.0f, 1.0f, 0.0f, 0x00FFFFFFu);
  };

  // Reduction to half size, with the depth of field's constants.
  bind(t.reduc);
  gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
  gs.SetRenderState(kRsFilter, 1, 0);
  gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
  gs.SetShaderSet(&s.game->shaderSets[kShaderDowns]);
  gs.SetTexture(kStagePixel, depth, 1);
  // The last value grows with camera distance up to 14 and is at least 1. With dofLevel 3,
  // distance 7 gives 3 * 0.5 = 1.5, distance 28 gives 3, and distance 2 gives 0.43, raised to 1.
  const float reduce[4] = {-(nearClip * farClip), farClip, nearClip,
                           std::max(1.0f, p.dofLevel * std::min(1.0f, scene.camera.GetDistance() / 14.0f))};
  gs.SetConstantData(kStagePixel, 0, reduce, sizeof(reduce));
  draw(source->color_slot, hw, hh, scaledW / srcW, scaledH / srcH);
  gs.SetRenderState(kRsAddressing, kAddressWrap, 0);
  gs.SetShaderSet(nullptr);

  // The luminance map of this frame, read back three frames on.
  const int32_t reduc = t.reduc->color_slot;
  const float reducW = Size(tex, reduc, true), reducH = Size(tex, reduc, false);
  bind(lumi);
  gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
  gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
  // The alpha test is off for this draw so that no texel is dropped for its alpha. The reference
  // is read first because the call that turns the test off also overwrites it.
  const int32_t reference = gs.GetRenderStateValue(kRsAlphaTest);
  gs.SetRenderState(kRsAlphaTest, 0, 0);
  draw(reduc, static_cast<float>(kLumiSide), static_cast<float>(kLumiSide), hw / reducW, hh / reducH);
  gs.SetRenderState(kRsAlphaTest, 1, reference);

  // Bright pass.
  bind(t.hdr[0]);
  gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
  gs.SetRenderState(kRsFilter, 0, 0);
  gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
  gs.SetShaderSet(&s.game->shaderSets[kShaderLumi1]);
  // The zero fills the fourth place, so the threshold is the first value of the second group of
  // four.
  const float bright[5] = {kLumRed, kLumGreen, kLumBlue, 0.0f, p.brightThreshold};
  gs.SetConstantData(kStagePixel, 0, bright, sizeof(bright));
  // Ending a quarter texel short keeps the last samples inside the drawn part: with hw and reducW
  // both 640, u ends at 639.75 / 640 = 0.9996.
  draw(reduc, hw, hh, (hw - 0.25f) / reducW, (hh - 0.25f) / reducH);

  // Sixteen rounds of blur, across then down.
  gs.SetShaderSet(&s.game->shaderSets[kShaderLumi2]);
  // Offsets of one and two texels along one axis: for hw = 640 they are 0.0015625 and 0.003125.
  // The weights 0.1, 0.3 and 0.6 add up to 1.
  const float across[4] = {1.0f / hw, 0.0f, 2.0f / hw, 0.0f};
  const float down[4] = {0.0f, 1.0f / hh, 0.0f, 2.0f / hh};
  const float weights[4] = {0.1f, 0.3f, 0.6f, 0.0f};
  const int32_t hdr0 = t.hdr[0]->color_slot, hdr1 = t.hdr[1]->color_slot;
  const float hdrW = Size(tex, hdr0, true), hdrH = Size(tex, hdr0, false);
  // A target is not read while it is bound, so each round goes from hdr[0] to hdr[1] across and
  // back again down. The size of hdr[0] serves both draws because CreateSceneTargets makes the two
  // alike.
  for (int32_t round = 0; round < 16; ++round) {
    bind(t.hdr[1]);
    gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
    gs.SetRenderState(kRsFilter, 0, 0);
    gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
    gs.SetConstantData(kStageVertex, 0, across, sizeof(across));
    gs.SetConstantData(kStagePixel, 0, weights, sizeof(weights));
    draw(hdr0, hw, hh, (hw - 0.25f) / hdrW, (hh - 0.25f) / hdrH);
    bind(t.hdr[0]);
    gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
    gs.SetRenderState(kRsFilter, 1, 0);
    gs.SetConstantData(kStageVertex, 0, down, sizeof(down));
    gs.SetConstantData(kStagePixel, 0, weights, sizeof(weights));
    draw(hdr1, hw, hh, (hw - 0.25f) / hdrW, (hh - 0.25f) / hdrH);
  }

  // Tone into "rt_3d_1".
  bind(t.post);
  gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
  gs.SetRenderState(kRsFilter, 2, 0);
  gs.SetRenderState(kRsDepthTest, 0, 0);
  gs.SetRenderState(kRsDepthCompare, 0, 0);
  gs.SetRenderState(kRsDepthFunc, 0, 0);
  gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
  gs.SetShaderSet(&s.game->shaderSets[kShaderTone]);
  gs.SetTexture(kStagePixel, reduc, 1);
  gs.SetTexture(kStagePixel, depth, 2);
  gs.SetTexture(kStagePixel, hdr1, 3);
  // This is the map drawn earlier in this same call, not the older content that was measured at
  // the top.
  gs.SetTexture(kStagePixel, lumi->color_slot, 4);
  // The order differs from the constants of the reduction, so the two arrays can't be shared: here
  // the depth of field level comes fourth, before the clip values, and is not scaled by distance.
  const float tone[8] = {GetPictureFactorA() * p.toneLevelA,
                         GetPictureFactorB() * p.toneLevelB,
                         p.softFocus,
                         std::max(1.0f, p.dofLevel),
                         -(nearClip * farClip),
                         farClip - nearClip,
                         farClip,
                         nearClip};
  gs.SetConstantData(kStagePixel, 0, tone, sizeof(tone));
  // The inverse of the used share: a 2048 texture with 1280 used gives 1.6. The draw below covers
  // the whole texture at one texel per pixel.
  const float toneVertex[2] = {srcW / scaledW, srcH / (scaledH + 0.5f)};
  gs.SetConstantData(kStageVertex, 0, toneVertex, sizeof(toneVertex));
  draw(source->color_slot, srcW, srcH, 1.0f, 1.0f);
  gs.SetRenderState(kRsAddressing, kAddressWrap, 0);
  gs.SetShaderSet(nullptr);
  // The index moves only after a complete pass, 0 to 1 to 2 to 0, which gives the three-frame
  // delay between writing a map and measuring it.
  t.lumiIndex = (t.lumiIndex + 1) % kLumiTargets;
}

// Both returns of 0 come before the first state change, so a caller that gets 0 finds the device
// state as it was.
int32_t DrawZapPass(int32_t sourceSlot) {
  Scene s{};
  if (!GetScene(&s)) return 0;
  const ZapEffect& zap = s.main->zap;
  float sA = 0.0f, sB = 0.0f;
  if (!ZapStrengths(zap, &sA, &sB)) return 0;
  GraphicSystem& gs = *s.gs;
  CTexMgr& tex = *s.tex;
  const SceneTargets& targets = s.game->sceneTargets;
  const auto w = static_cast<float>(GetScreenWidth()), h = static_cast<float>(GetScreenHeight());
  const auto sw = static_cast<float>(targets.sceneWidth), sh = static_cast<float>(targets.sceneHeight);
  const float tw = Size(tex, sourceSlot, true), th = Size(tex, sourceSlot, false);
  gs.SetRenderState(kRsBlend, kBlendOpaque, 0);
  gs.SetShaderSet(&zap.shaders);
  gs.SetRenderState(kRsFilter, 1, 0);
  const int32_t white = s.game->global != nullptr ? s.game->global->system_textures[kTexWhite] : -1;
  // An unset third texture is replaced by the white one, or by -1 when there is no global object.
  const int32_t textures[3] = {zap.textures[0], zap.textures[1], zap.textures[2] >= 0 ? zap.textures[2] : white};
  for (int32_t i = 0; i < 3; ++i) {
    gs.SetRenderState(kRsAddressing, kAddressWrap, 0);
    gs.SetTexture(kStagePixel, textures[i], i + 1);
  }
  // The effect textures are bound with wrapping; clamping is set after them, for the source
  // picture.
  gs.SetRenderState(kRsAddressing, kAddressClamp, 0);
  float constants[16];
  ZapVertexConstants(zap, sA, sB, sw, sh, tw, th, Size(tex, zap.textures[0], true), Size(tex, zap.textures[0], false),
                     Size(tex, zap.textures[1], true), Size(tex, zap.textures[1], false), w, h, constants);
  gs.SetConstantData(kStageVertex, 0, constants, sizeof(constants));
  GraphicsHost& host = GetGraphicsHost();
  host.SetPixelCoordMode(true);
  // The source is read at render size and drawn at screen size. With a 1280 screen and a factor of
  // 2, sw is 2560, and the picture is shrunk to 1280 pixels.
  tex.DrawSpriteSnapped(sourceSlot, 0.0f, 0.0f, w, h, 0.0f, 0.0f, sw / tw, sh / th, 0.0f, 1.0f, 0.0f,
                        s.main->hudTint & 0x00FFFFFFu);
  host.SetPixelCoordMode(false);
  gs.SetShaderSet(nullptr);
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsAddressing, kAddressWrap, 0);
  gs.SetRenderState(kRsFilter, 1, 0);
  if (zap.durationB > 0 && zap.textures[2] >= 0) {
    // The growth is fast at first and then slows. For sB = 0.5, z is 0.75, so on a 1280 wide
    // screen the overlay runs from -480 to 1760 at strength 0.25; at sB = 1 it is twice the screen
    // size.
    const float z = 1.0f - (1.0f - sB) * (1.0f - sB);
    const auto w2 = static_cast<float>(GetScreenWidth() / 2), h2 = static_cast<float>(GetScreenHeight() / 2);
    host.SetPixelCoordMode(true);
    gs.SetRenderState(kRsDepthCompare, 0, 0);
    tex.DrawSpriteSnapped(zap.textures[2], -z * w2, -z * h2, w + z * w2, h + z * h2, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                          sB * 0.5f, 0.0f, 0xFFFFFFFFu);
    gs.SetRenderState(kRsDepthCompare, 1, 0);
    host.SetPixelCoordMode(false);
  }
  return 1;
}

void DrawScreenWarp(int32_t kind, int32_t columns, int32_t rows, float a0, float a1, float a2, float a3,
                    float phaseRate) {
  Scene s{};
  if (!GetScene(&s)) return;
  const UserRenderTarget* picture = ScenePicture(s.game->sceneTargets);
  // A grid of fewer than one column or two rows has no strip to draw.
  if (picture == nullptr || picture->color_slot < 0 || columns < 1 || rows < 2) return;
  GraphicSystem& gs = *s.gs;
  CTexMgr& tex = *s.tex;
  const int32_t count = WarpVertexCount(columns, rows);
  // BuildWarpGrid writes straight into this block and DrawPolygon3D takes it from there; without a
  // block nothing is drawn.
  auto* vertices = static_cast<PolygonVertex*>(gs.AllocCuePayload(sizeof(PolygonVertex) * count, 16));
  if (vertices == nullptr) return;
  const int32_t f = SuperSampleFactor;
  const float texW = Size(tex, picture->color_slot, true), texH = Size(tex, picture->color_slot, false);
  const auto scaledW = static_cast<float>(GetScreenWidth() * f), scaledH = static_cast<float>(GetScreenHeight() * f);
  WarpGrid grid{};
  grid.kind = kind;
  grid.columns = columns;
  grid.rows = rows;
  grid.a0 = a0, grid.a1 = a1, grid.a2 = a2, grid.a3 = a3;
  grid.strength = static_cast<float>(s.main->leaderEffectGauge);
  grid.phase = WarpPhase(s.game->GameTickClock(), phaseRate);
  // The grid is in 480 x 272 units, and these factors turn them into texture coordinates. With
  // 1280 of 2048 texels used, x = 480 lands on 0.625.
  grid.su = scaledW / texW / 480.0f;
  grid.sv = scaledH / texH / 272.0f;
  grid.fullV = scaledH / texH;
  if (!BuildWarpGrid(grid, vertices)) return;
  Mat44 world{};
  world.SetIdentity();
  // Maps x from 0..480 and y from 0..272 to -1..1: x = 240 gives 0 and y = 272 gives 1. Depth is
  // flattened to 0.
  world.m[0] = 1.0f / 240.0f;
  world.m[5] = 1.0f / 136.0f;
  world.m[10] = 0.0f;
  world.m[12] = -1.0f;
  world.m[13] = -1.0f;
  Mat44 view{};
  view.SetIdentity();
  // Flips y after the world matrix has centred it, so y = 0 ends at the top of the screen. With an
  // identity projection the result is used as it is.
  view.m[5] = -1.0f;
  Mat44 projection{};
  projection.SetIdentity();
  tex.DrawPolygon3D(picture->color_slot, &world, &view, &projection, vertices, count, kPrimTriangleStrip, nullptr,
                    nullptr, nullptr, 0);
}

// The button prompts are named but never described, so they draw nothing.
void DrawButtonPrompt(float, float, float, float, uint32_t) {}
