// A game object with its game scene, made the run's through a global object
// of their own, as play starts them: nobody in the party, nothing worn, no
// shortcuts. The tables stay empty; a test fills what it reads and releases
// it with ReleaseTables. The previous global object comes back at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"

class TestGame {
public:
  TestGame() {
    game->gameMain = main.get();
    main->game = game.get();
    for (int32_t& slot : main->ActiveParty) slot = -1;
    for (MemberBlock& block : main->members) {
      for (int16_t& worn : block.equipIds) worn = -1;
      for (int16_t& shortcut : block.shortcuts) shortcut = -1;
    }
    global_->game = game.get();
    game->global = global_.get();
    previous_ = GetGlobalObject();
    SetGlobalObject(global_.get());
  }
  ~TestGame() { SetGlobalObject(previous_); }
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  // The arena blocks of the tables a test filled.
  void ReleaseTables() {
    game->items.Release();
    game->status.Release();
    game->mixes.Release();
    game->invTable.Release();
    game->itemPts.Release();
  }

  std::unique_ptr<CGame> game = std::make_unique<CGame>();
  std::unique_ptr<GameMain> main = std::make_unique<GameMain>();

private:
  std::unique_ptr<CGLOBAL> global_ = std::make_unique<CGLOBAL>();
  CGLOBAL* previous_ = nullptr;
};

// A member block wearing the four item ids, the rest cleared.
inline MemberBlock WearingBlock(int16_t weapon, int16_t armour, int16_t accessory1, int16_t accessory2) {
  MemberBlock block{};
  block.equipIds[0] = weapon;
  block.equipIds[1] = armour;
  block.equipIds[2] = accessory1;
  block.equipIds[3] = accessory2;
  return block;
}

// The achievement numbers queued in the game object, up to the first free
// entry.
inline std::vector<int> QueuedAchievements(const CGame& game) {
  std::vector<int> numbers;
  for (const uint8_t n : game.achievementQueue) {
    if (n == kAchievementQueueFree) break;
    numbers.push_back(n);
  }
  return numbers;
}
