// The pools of the effect system's small objects, made once by the game
// object's resource load and emptied at its shut-down.
#pragma once

#include "game/scene/object_pool.h"

extern ObjectPool TargetSightPool;  // "CTargetSight": target-sight markers
extern ObjectPool RipplePool;       // "CRipple": water and touch ripples
extern ObjectPool OrbSpritePool;    // "CPSprite": gauge orbs and their sparkles
extern ObjectPool ParticlePool;     // "CPSystem": weather particles
extern ObjectPool NoticePool;       // "CPSprite": queued notice popups
extern ObjectPool StrPopupPool;     // "CStrPopup": status-word popups
extern ObjectPool EfxContPool;      // "CEfxCont": node effect emitters
extern ObjectPool PSEContPool;      // "CPSECont": timed sound emitters
