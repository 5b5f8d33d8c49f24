// The scene's render targets and the shadow-map target. So far the calls
// the game object makes at start-up and shut-down; the targets themselves
// come with the render passes, and until then none exists.
#pragma once

struct UserRenderTarget;

// Every scene target but the shadow map.
void CreateSceneTargets();
void CreateShadowTarget();
// Releasing a target that does not exist does nothing.
void ReleaseSceneTargets();
void ReleaseShadowTarget();
// "rtshadow", whose depth texture holds the four shadow cascades; null
// without a game object or before the target is made.
UserRenderTarget* GetShadowTarget();
