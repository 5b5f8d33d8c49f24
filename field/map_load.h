// Loading a map into the game scene: what belongs to the map left is
// cleared (and, for another map, released), the arrangement read, the party
// lined up at the entry point and the arrival event started.
#pragma once

#include <cstdint>

class GameMain;

// The escorted member (fourth party slot) on a map load.
constexpr int32_t kEscortNone = 0;
constexpr int32_t kEscortPresent = 1;
constexpr int32_t kEscortFollows = 2;
constexpr int32_t kEscortKept = 3;
constexpr int32_t kEscortSlot = 3;
// Two maps of the game's data with a placement and a flag of their own.
constexpr int32_t kSpecialMapA = 736;
constexpr int32_t kSpecialMapB = 739;
// The camera's elevation on entering a map.
constexpr float kEntryPitch = 0.40492f;
// Flags 0 to this one belong to the map and go with it.
constexpr uint32_t kLastMapFlag = 307;

// fullPath is the arrangement file's path in the data folder
// ("<data>/map/<name>/<name>.arg"); keep is 1 when a saved state is
// loaded (the entry index kept, no exit check).
void LoadMap(GameMain* scene, const char* fullPath, int32_t keep);
void LoadMap(GameMain* scene, const char* fullPath);
// The distance of the party's line from the entry centre: half extent +
// 0.45 per member - 0.5, 0.8 more while the escort follows, 0.5 more on
// the special map.
float EntryLineOffset(float halfExtentY, int32_t members, bool escortFollows, bool specialMap);
