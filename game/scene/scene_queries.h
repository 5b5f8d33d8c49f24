// The camera mode that the camera and the player controls follow.
#pragma once

#include <cstdint>

// The camera's mode byte when it is 0, 1 or 2. Otherwise the camera's focus
// decides (0x2: 2, 0x8: 1, 0x800000: 0); else 0 while a boss is current or
// flag 409 or 411 is set; else the player's setting (settings byte 0, signed:
// -1 is the free camera).
int32_t GetCameraMode();

class CGame;
class GameMain;
// The scene's hour of the day, worked out again only when the field clock
// has moved since the last call.
float CachedDayHour(CGame& game, GameMain& scene);
