// The order in which the pad's 16 console buttons are shown, following the
// player's button assignment.
#pragma once

#include <cstdint>

struct ButtonAssign;

constexpr int32_t kPadButtonMapEntries = 16;

// For each position: the position whose console button the player has put
// there (the identity with the default assignment); positions 12 to 15 stay.
void BuildPadButtonMap(const ButtonAssign& assign, int32_t out[kPadButtonMapEntries]);

// The eight console buttons the settings assign, applied to the record.
void ApplyStoredButtonAssigns(ButtonAssign* assign);
// Gives logical button 0..7 the value in the record and in the settings;
// other buttons are left alone.
void StoreButtonAssign(ButtonAssign* assign, int32_t logical, int32_t value);
