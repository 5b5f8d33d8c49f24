/*
 * Stores one game flag by index; a negative id becomes a huge unsigned index and fails the range
 * check.
 */
#include "actor/actor_services.h"

#include "game/scene/game.h"
#include "game/scene/game_main.h"

void SetFlag(int32_t id, uint32_t value) {
  CGame* game = GetGame();
  const auto index = static_cast<uint32_t>(id);
  if (game != nullptr && index < kGameFlagCount) game->flags.words[index] = value;
}
