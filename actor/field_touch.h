// Touches on the field: tapping a monster's touch region targets it,
// tapping a dropped item sends the party to pick it up, and the HUD's touch
// buttons set the press flags that player control reads.
#pragma once

#include <cstdint>

class CArrangeBase;
class CCharMgr;
class GameMain;

// What player control and the game update read and clear.
struct FieldTouchWords {
  CArrangeBase* tapTarget;  // null none
  int32_t held;             // touch button 6502 held
  uint8_t hudTouchAction[4];       // touch buttons 6501 to 6504
};

// A monster the player may target: alive, active, not a part.
bool IsTargetableMonster(const CCharMgr* character);
// The field's share of a touch: regions 2000 to 2499 carry their object in
// the parameter; 6501 to 6507 are the HUD's buttons. Nothing while an
// event holds the field.
void HandleFieldTouch(GameMain& scene, int32_t regionId, uintptr_t object, int32_t kind, uint32_t state,
                      uint32_t dragMoved);
