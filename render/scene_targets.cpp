/*
 * Makes and releases the off-screen targets that the 3D passes draw into and read from.
 * CreateSceneTargets first turns the anti-aliasing setting into either multisampling or a doubled
 * render size, then derives the target sizes from that. The shadow map has its own pair of
 * functions because its size comes from a different setting. Pointers live in the caller's
 * SceneTargets, while SuperSampleFactor is shared with the passes, which must see the value the
 * targets were made with.
 */
#include "render/scene_targets.h"

#include <cstdio>

#include "game/scene/game.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/render_target.h"
#include "shell/display.h"
#include "shell/system_data.h"

int32_t SuperSampleFactor = 1;

namespace {

// Sizes below are pixels, not virtual-screen units.
class PixelCoords {
public:
  PixelCoords() { GetGraphicsHost().SetPixelCoordMode(true); }
  // Turns the mode off rather than back to its earlier value, so code after the holder runs in
  // virtual units.
  ~PixelCoords() { GetGraphicsHost().SetPixelCoordMode(false); }
  PixelCoords(const PixelCoords&) = delete;
  PixelCoords& operator=(const PixelCoords&) = delete;
};

UserRenderTarget* Make(GraphicSystem* gs, const char* name, int32_t w, int32_t h, bool alpha, bool multisample,
                       DepthBuffer* shared_depth = nullptr) {
  return CreateUserRenderTarget(gs, name, w, h, 0, 0, alpha ? 1 : 0, multisample ? 1 : 0, 0, 0, shared_depth);
}

// Takes the pointer by reference so that the caller's own field becomes null, and a later check
// sees the target as gone.
void Drop(GraphicSystem* gs, UserRenderTarget*& target) {
  ReleaseUserRenderTarget(gs, target);
  target = nullptr;
}

}  // namespace

void CreateSceneTargets(GraphicSystem* gs, SceneTargets* t) {
  PixelCoords pixels;
  const int8_t aa = GetSystemData().Byte(kSysAntiAlias);
  // A device that gives one sample only draws "rt_3d_0" single-sampled:
  // then there is nothing to resolve, and no "msaa_fix" stands in for it.
  const bool msaa = aa >= 1 && aa <= 3 && gs != nullptr && gs->msaa_count > 1;
  // Must be set before the sizes below. Setting 4 on a 1280 x 720 screen gives a 2560 x 1440 scene
  // and 1280 x 720 half-size targets.
  SuperSampleFactor = aa == 4 ? 2 : 1;
  t->sceneWidth = GetScreenWidth() * SuperSampleFactor;
  t->sceneHeight = GetScreenHeight() * SuperSampleFactor;
  const int32_t w = t->sceneWidth;
  const int32_t h = t->sceneHeight;

  // The old pointers are overwritten without a release, so ReleaseSceneTargets has to run before
  // the targets are made again.
  t->scene = Make(gs, "rt_3d_0", w, h, false, msaa);
  t->msaaFix = msaa ? Make(gs, "msaa_fix", w, h, false, false) : nullptr;
  t->post = Make(gs, "rt_3d_1", w, h, false, false);
  t->final = Make(gs, "rt_final", GetScreenWidth(), GetScreenHeight(), false, false);
  // The light pass tests against the scene's own depth.
  DepthBuffer* scene_depth = t->scene != nullptr ? t->scene->depth : nullptr;
  t->light = scene_depth != nullptr ? Make(gs, "rt_light", w, h, false, false, scene_depth) : nullptr;
  t->reduc = Make(gs, "rt_reduc", w / 2, h / 2, true, false);
  t->hdr[0] = Make(gs, "rt_hdr_0", w / 2, h / 2, false, false);
  t->hdr[1] = Make(gs, "rt_hdr_1", w / 2, h / 2, false, false);
  for (int32_t i = 0; i < kLumiTargets; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "rt_lumi%d", i);
    t->lumi[i] = Make(gs, name, kLumiSide, kLumiSide, true, false);
  }
  t->lumiIndex = 0;
}

void CreateShadowTarget(GraphicSystem* gs, SceneTargets* t) {
  PixelCoords pixels;
  const int32_t side = GetShadowMapSize();
  t->shadow = Make(gs, "rtshadow", side, side, false, false);
}

void ReleaseSceneTargets(GraphicSystem* gs, SceneTargets* t) {
  Drop(gs, t->scene);
  Drop(gs, t->post);
  Drop(gs, t->msaaFix);
  Drop(gs, t->final);
  Drop(gs, t->light);  // does not own the depth buffer it shares
  Drop(gs, t->reduc);
  Drop(gs, t->hdr[0]);
  Drop(gs, t->hdr[1]);
  for (UserRenderTarget*& lumi : t->lumi) Drop(gs, lumi);
}

void ReleaseShadowTarget(GraphicSystem* gs, SceneTargets* t) { Drop(gs, t->shadow); }

UserRenderTarget* GetShadowTarget() {
  const CGame* game = GetGame();
  return game != nullptr ? game->sceneTargets.shadow : nullptr;
}
