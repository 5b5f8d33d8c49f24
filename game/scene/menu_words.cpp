/*
 * Holds the menu flow's shared words; the reset leaves MenuOpenedByScript as it is.
 */
#include "game/scene/menu_words.h"

int32_t MenuOpenedByScript = 0;
int32_t SavingDisabledWord = 0;
int32_t SaveWarningWord = 0;
int32_t DifficultyLockWord = 0;
int32_t ExOptionLastLine = 0;

void ResetMenuWords() {
  SavingDisabledWord = 0;
  SaveWarningWord = 0;
  DifficultyLockWord = 0;
  ExOptionLastLine = 0;
}
