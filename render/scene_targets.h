// The render targets the 3D scene is drawn through: the scene colour target
// (multisampled when asked), its resolve copy, the post-processing targets,
// the final screen-size target, the light target and the shadow map. The
// game object holds them from its start to its shut-down; a display-mode
// change makes all but the shadow map again.
#pragma once

#include <cstdint>

struct GraphicSystem;
struct UserRenderTarget;

constexpr int32_t kLumiTargets = 3;
constexpr int32_t kLumiSide = 128;

struct SceneTargets {
  int32_t sceneWidth = 0;   // render width x SuperSampleFactor
  int32_t sceneHeight = 0;
  UserRenderTarget* scene = nullptr;    // "rt_3d_0": colour and depth, multisampled with MSAA
  UserRenderTarget* post = nullptr;     // "rt_3d_1": output of the tone pass
  UserRenderTarget* msaaFix = nullptr;  // "msaa_fix": resolve of "rt_3d_0"; null without MSAA
  UserRenderTarget* final = nullptr;    // "rt_final": screen size
  UserRenderTarget* reduc = nullptr;    // "rt_reduc": half scene size
  UserRenderTarget* hdr[2] = {};        // "rt_hdr_0", "rt_hdr_1": half scene size
  int32_t lumiIndex = 0;                // the luminance map of this frame
  UserRenderTarget* lumi[kLumiTargets] = {};  // "rt_lumi0..2", read back three frames later
  UserRenderTarget* shadow = nullptr;   // "rtshadow": four cascades in its quadrants
  UserRenderTarget* light = nullptr;    // "rt_light": shares the depth buffer of "rt_3d_0"
};

// 1, or 2 while the scene is drawn at twice the screen size each way; set
// when the targets are made.
extern int32_t SuperSampleFactor;

// Every target but the shadow map, sized by the render size and the
// anti-aliasing setting; the luminance rotation restarts. A target that
// could not be made stays null and the passes that read it draw nothing.
void CreateSceneTargets(GraphicSystem* gs, SceneTargets* targets);
// The shadow map, its side by the shadow-size setting.
void CreateShadowTarget(GraphicSystem* gs, SceneTargets* targets);
// All targets but the shadow map, in a fixed order; null ones are skipped.
void ReleaseSceneTargets(GraphicSystem* gs, SceneTargets* targets);
void ReleaseShadowTarget(GraphicSystem* gs, SceneTargets* targets);

// "rtshadow", whose depth texture holds the four shadow cascades; null
// without a game object or before the target is made.
UserRenderTarget* GetShadowTarget();
