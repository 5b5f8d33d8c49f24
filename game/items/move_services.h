// What the character movement keeps in the game's flags.
#pragma once

#include <cstdint>

// The flag word that counts the leader's walked distance in hundredths of a
// unit, capped at 999999999 (GameMain::CheckAchievement18 reads it).
constexpr uint32_t kWalkedDistanceFlag = 4976;
constexpr uint32_t kWalkedDistanceCap = 999999999;
