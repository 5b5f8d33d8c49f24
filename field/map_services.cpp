#include "field/map_services.h"

#include "shell/game_main.h"

void ApplySaveImage(GameMain*, const uint8_t*) {}

void CloseMapScreen(GameMain* scene) {
  scene->window = nullptr;
  scene->windowKind = 0;
}

void GroupObjClassifyNodes(GameMain*) {}
