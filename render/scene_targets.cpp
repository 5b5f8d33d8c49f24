#include "render/scene_targets.h"

void CreateSceneTargets() {}
void CreateShadowTarget() {}
void ReleaseSceneTargets() {}
void ReleaseShadowTarget() {}
