#include "field/map_change.h"

#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/stand_in_calls.h"

int32_t ChangeMapResult = 1;
void (*ChangeMapRestore)(GameMain*, int32_t) = nullptr;

// A restored state was saved in play: no reload asked for and no game over.
int32_t GameMain::ChangeMap(int32_t mode) {
  NoteStandInCall("ChangeMap", static_cast<float>(mode));
  if (ChangeMapResult == 0) return 0;
  if (ChangeMapRestore != nullptr) ChangeMapRestore(this, mode);
  if (game != nullptr) game->flags.words[405] = 0;
  gameOverState = 0;
  return ChangeMapResult;
}
