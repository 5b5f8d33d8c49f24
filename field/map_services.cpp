#include "field/map_services.h"

#include "shell/game_main.h"

void CloseMapScreen(GameMain* scene) {
  scene->window = nullptr;
  scene->windowKind = 0;
}

void GroupObjClassifyNodes(GameMain*) {}
