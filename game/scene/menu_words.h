// Words of the menu flow and of the game work area that the system and
// option menus read, and the game scene's remembered extra-option line. The
// work-area words and the line start at 0 with every game scene
// (ResetMenuWords).
#pragma once

#include <cstdint>

// 0 menus opened by the player; 1 the camp or the gallery opened by a
// script command; 2 the system menu opened by "CampMenu". Cleared when the
// last menu window has closed.
extern int32_t MenuOpenedByScript;
// Non-zero: saving is refused (the save button is disabled).
extern int32_t SavingDisabledWord;
// Non-zero: the save button warns with a notice before the save screen.
extern int32_t SaveWarningWord;
// Non-zero: the sound-option menu refuses difficulty changes.
extern int32_t DifficultyLockWord;
// The extra-option line the cursor was on when that menu last updated.
extern int32_t ExOptionLastLine;

void ResetMenuWords();
