// The game the monster harnesses share: the global object, the game object
// and its scene, the actor pools, and the scratch block the death rewards
// queue their pieces in, emptied after each input.
#pragma once

#include <cstdint>

#include "actor/actor_pools.h"
#include "core/memory/mem_alloc.h"
#include "fuzz/harness.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
#include "shell/global.h"

struct FuzzMonsterWorld {
  CGLOBAL* global = nullptr;
  CGame* game = nullptr;
  GameMain* scene = nullptr;

  // Once, in FuzzSetUp.
  static FuzzMonsterWorld SetUp() {
    FuzzMonsterWorld w;
    w.global = new CGLOBAL;
    SetGlobalObject(w.global);
    w.game = new CGame;
    w.scene = new GameMain;
    w.game->gameMain = w.scene;
    w.scene->game = w.game;
    w.global->game = w.game;
    w.game->global = w.global;
    for (int32_t& slot : w.scene->ActiveParty) slot = -1;
    FuzzCheck(CreateActorPools(1), "no actor pools");
    w.Scratch().Init(kAtodeImmediateScratchBytes, nullptr);
    FuzzCheck(w.Scratch().base != nullptr, "no scratch block");
    SetMeasuredFrameRate(30.0f);
    return w;
  }
  VFMemory& Scratch() const { return global->scratch[kAtodeImmediateSlot]; }
  // The pieces queued by the rewards leave the queue.
  void DrainDrops() const {
    for (int32_t i = 0; i < kAtodeSeparator && global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i)
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    Scratch().Reset();
    scene->LiveDebrisCount = 0;
  }
};
