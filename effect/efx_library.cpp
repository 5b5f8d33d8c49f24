#include "effect/efx_library.h"

int32_t EfxUnmarkTextures(EfxLibrary*, int32_t) { return 0; }

int32_t EfxResetAll(EfxLibrary* library) {
  if (library != nullptr) library->live_count = 0;
  return 0;
}

void EfxAttachModels(EfxLibrary*, const Mat44*, const Mat44*) {}

// Live effects come with the effect system; none has a model to refresh yet.
void EfxRefreshShadows(EfxLibrary*) {}
