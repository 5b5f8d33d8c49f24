// The effect library: effect definitions loaded from effect files and the
// live effects made from them. So far the calls the run function and the
// frame step make; definitions and live effects come with the effect system.
#pragma once

#include <cstdint>

struct Mat44;

struct EfxLibrary {
  int32_t live_count;
};

// Clears the texture keep marks above the level on every definition's textures.
int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level);
// Releases every live effect. Returns 0.
int32_t EfxResetAll(EfxLibrary* library);
// After every frame: gives effects made this frame their model instances.
void EfxAttachModels(EfxLibrary* library, const Mat44* view, const Mat44* projection);
// Re-applies the shadow option to the live effects' models.
void EfxRefreshShadows(EfxLibrary* library);
