#include "field/map_release.h"

#include "shell/game.h"
#include "shell/game_main.h"
#include "ui/msg_window.h"
#include "ui/window_pool.h"

// So far what a release must not leave behind: the title card's picture and
// the windows and the event picture.
void ReleaseMap(GameMain* scene) {
  if (scene != nullptr) WindowDestroyAll();
  if (scene != nullptr) EventStillRelease(&scene->eventStill);
  if (scene != nullptr && scene->game != nullptr) scene->game->visualName.ReleaseBoundTexture();
}
