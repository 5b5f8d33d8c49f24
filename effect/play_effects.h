// The effect subsystem's per-tick services that the game scene's tick calls:
// orb sprites, bounce texts, effect containers, particles,
// weather and the notice popups. Least bodies until their own work lands.
#pragma once

#include <cstdint>

class CGame;
struct Vec4;

void OrbSpriteUpdate(CGame* game);
void UpdateBounceText();
void EfxContUpdate();
void PSystemBuildVertices(const Vec4* lookAt, float timeScale, const Vec4* eye, const Vec4* lookAt2);
void PSystemFreeDead();
void WeatherUpdate();
void PopupQueueUpdate();
