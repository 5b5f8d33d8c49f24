// A started core with a game object and scene (TestGame) and the effect
// pools, at 30 frames per second: the popups, orbs, weather and emitters
// run as in play. Queued deferred entries are run by kind, as the flush
// would run them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/maps/engine_message.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "tests/support/core_fixture.h"
#include "tests/support/effect_pools.h"
#include "tests/support/test_game.h"

class HudEffectTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetFrameStepValues();
    SetMeasuredFrameRate(30.0f);
    play_ = std::make_unique<TestGame>();
    global().atode_sema.Create("atodesema");
    global().tick_decrement = 1.0f;
    pools_ = std::make_unique<EffectPools>();
    ASSERT_TRUE(pools_->Made());
    crt::srand(5);
  }
  void TearDown() override {
    pools_.reset();
    global().atode_sema.Delete();
    play_.reset();
    CoreTest::TearDown();
  }

  CGLOBAL& global() { return *GetGlobalObject(); }
  CGame& game() { return *play_->game; }
  GameMain& scene() { return *play_->main; }

  // Queued, not yet run entries of the kind (for one record when given).
  int Queued(uint32_t kind, const void* record = nullptr) {
    int n = 0;
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
      for (int32_t e = 0; e < kAtodeEntries; ++e)
        if (global().atode_kinds[slot][e] == kind &&
            (record == nullptr || global().atode_values[slot][e] == reinterpret_cast<uintptr_t>(record)))
          ++n;
    return n;
  }
  // Runs the queued entries of the kind through the game's handler, as the
  // flush does (an entry revoked meanwhile is skipped); how many ran.
  int RunQueued(uint32_t kind) {
    int ran = 0;
    for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
      for (int32_t e = 0; e < kAtodeEntries; ++e) {
        if (global().atode_kinds[slot][e] != kind) continue;
        global().atode_kinds[slot][e] = kAtodeRun;
        EngineMessageProc(kind, global().atode_values[slot][e]);
        ++ran;
      }
    return ran;
  }

private:
  std::unique_ptr<TestGame> play_;
  std::unique_ptr<EffectPools> pools_;
};
