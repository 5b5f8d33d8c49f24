// Actor services the game scene calls: the flag setter and the item pick-up.
// Least bodies until the actor core has them whole.
#pragma once

#include <cstdint>

// Stores the game flag; ids outside 0 to 4999 (taken as unsigned) and a run
// without a game object change nothing. GetFlag reads it back.
void SetFlag(int32_t id, uint32_t value);

// Gains the item, shows the item-get dialog and runs the item's script label.
// Does nothing yet.
void PickUpItem(int32_t itemId, int32_t count);
