#include "field/map_load.h"

#include <cstring>

#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/paths.h"
#include "ui/window_pool.h"

void LoadMap(GameMain* scene, const char* fullPath) {
  if (scene == nullptr || fullPath == nullptr) return;
  // The old map's windows go, with no fade.
  WindowDestroyAll();
  // The save keeps the path relative to the data folder.
  const char* base = GetPathRing().BaseFolder();
  const size_t baseLength = std::strlen(base);
  const char* relative = fullPath;
  if (baseLength > 0 && std::strncmp(fullPath, base, baseLength) == 0 && fullPath[baseLength] == '/')
    relative = fullPath + baseLength + 1;
  StrCopyTrunc(scene->argPath, relative, sizeof scene->argPath);
  for (MemberBlock& member : scene->members) member.hidden = 0;
  scene->footstepTimer = 0.0f;
  scene->footstepType = -1;
  // The previous map's pop groups go; the new arrangement makes its own.
  scene->pops.FreeRandomPops();
  if (scene->game != nullptr) {
    scene->game->popHold = 0;
    scene->game->scriptSoundMute = 0;
    scene->game->visualName.ReleaseBoundTexture();
  }
  if (scene->game != nullptr) scene->game->RunEventQueue(0, 0);
}
