// The effect subsystem's per-tick services that the game scene's tick calls:
// target sights, orb sprites, bounce texts, effect containers, particles,
// weather and the notice popups. Least bodies until their own work lands.
#pragma once

#include <cstdint>

class CGame;
struct Vec4;

// Places (or keeps) the lock-on sight of the name at the position with the
// extent.
void TargetSightSet(const char* name, const Vec4* position, float size, int32_t style, int32_t flag);
void TargetSightUpdate();
void OrbSpriteUpdate(CGame* game);
void UpdateBounceText();
void EfxContUpdate();
void PSystemBuildVertices(const Vec4* lookAt, float timeScale, const Vec4* eye, const Vec4* lookAt2);
void PSystemFreeDead();
void WeatherUpdate();
void PopupQueueUpdate();
