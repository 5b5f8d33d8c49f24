// What the character movement asks of the game scene beside GameMain's
// own queries.
#pragma once

#include <cstdint>

// The flag word that counts the leader's walked distance in hundredths of a
// unit, capped at 999999999.
constexpr uint32_t kWalkedDistanceFlag = 4976;
constexpr uint32_t kWalkedDistanceCap = 999999999;
// Achievement 18 is earned at 200000 units.
constexpr int32_t kWalkAchievement = 18;
constexpr uint32_t kWalkAchievementDistance = 20000000;

// Queues the walking achievement once the walked distance reaches it.
void CheckWalkAchievement();
