/*
 * Reaches the shared scene fields through the game's global pointer, which must be set.
 */
#include "shell/game_fields.h"

#include "shell/game.h"
#include "shell/global.h"

GameSceneFields& SceneFields(CGame& game) { return game.global->scene_fields; }
