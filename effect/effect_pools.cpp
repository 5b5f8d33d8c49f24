/*
 * Defines the effect system's shared pools, value-initialised until they are made.
 */
#include "effect/effect_pools.h"

ObjectPool TargetSightPool{};
ObjectPool RipplePool{};
ObjectPool OrbSpritePool{};
ObjectPool ParticlePool{};
ObjectPool NoticePool{};
ObjectPool StrPopupPool{};
ObjectPool EfxContPool{};
ObjectPool PSEContPool{};
