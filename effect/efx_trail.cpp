#include "effect/efx_trail.h"

// No buffers yet: every trail effect runs without its ribbon.
int32_t EfxTrailAlloc(EfxLibrary*, const EfxDef*) { return -1; }

void EfxTrailAddPair(LocusTrail*, const Vec4*, const Vec4*, int32_t) {}

void EfxTrailAddRibbon(EfxLibrary*, int32_t, float, EfxSlot*, int32_t) {}

int32_t EfxTrailFade(LocusTrail*, float, int32_t) { return 1; }
