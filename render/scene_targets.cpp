#include "render/scene_targets.h"

#include "shell/game.h"

void CreateSceneTargets() {}
void CreateShadowTarget() {}
void ReleaseSceneTargets() {}
void ReleaseShadowTarget() {}

UserRenderTarget* GetShadowTarget() {
  const CGame* game = GetGame();
  return game != nullptr ? game->shadowTarget : nullptr;
}
