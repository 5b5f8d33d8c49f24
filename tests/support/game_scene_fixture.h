// The game scene in play for a test of its tick: a game object and its scene
// made the run's (TestGame), the actor pools, the window pool, the input
// manager with the start-up key configuration, and characters of the actor
// classes without models that count what the tick asks of them. Ticks run as
// the frame step runs them, with the first- and last-tick flags, after an
// input poll. The stand-in services' calls start from zero; the frame rate
// is 30.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "field/map_services.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "menu/memory_battle.h"
#include "shell/frame_step.h"
#include "tests/support/actor_world.h"
#include "tests/support/arena_check.h"
#include "tests/support/camera_at_origin.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/menu_window.h"

// A character that records the tick's calls and answers as the test sets.
class TickChar : public CPlayer {
public:
  int Update(int32_t a, int32_t b, int32_t c) override {
    ++updates;
    return ownUpdate ? CPlayer::Update(a, b, c) : 1;
  }
  // The pose of the second update pass: its models are stand-ins, never
  // posed.
  int UpdatePose(int32_t) override {
    ++poses;
    return 1;
  }
  int Control(int32_t) override {
    ++controls;
    if (onControl) onControl();
    return 1;
  }
  int RequestAnimationByName(const char* name, int32_t, int32_t) override {
    animations.emplace_back(name);
    return 1;
  }
  void AddHP(float, int32_t, CCharMgr*) override { ++heals; }
  int RunsWhileFrozen() override { return runsFrozen; }

  int32_t updates = 0;
  int32_t poses = 0;
  int32_t controls = 0;
  int32_t heals = 0;
  int32_t runsFrozen = 0;
  bool ownUpdate = false;  // set: the character's own per-tick update runs
  std::vector<std::string> animations;
  std::function<void()> onControl;
};

// A window over play that counts its refreshes and its deletion; with
// poolUpdates 0 the window pool's pass leaves it to its owner.
class TickWindow : public CKrQuiWindowBase {
public:
  ~TickWindow() override {
    if (ended != nullptr) ++*ended;
  }
  void Refresh() override {
    ++refreshes;
    CKrQuiWindowBase::Refresh();
  }
  int32_t IsPoolUpdated() const override { return poolUpdates; }
  // Made in the window pool, created with a block of the name, and shown,
  // active and enabled at once.
  static TickWindow* Make(int32_t* endCounter, const char* name = "TICKWINDOW") {
    auto* w = MakeWindow<TickWindow>(WindowBlock(name));
    if (w == nullptr) return nullptr;
    w->ended = endCounter;
    w->Show(1, 1, 1);
    w->SetActive(1, 1, 1);
    w->SetEnabled(1, 1, 1);
    return w;
  }
  int32_t* ended = nullptr;
  int32_t refreshes = 0;
  int32_t poolUpdates = 1;
};

class GameSceneTest : public InputTest {
protected:
  void SetUp() override {
    ASSERT_EQ(CoreSystemInit(), 1);
    InputTest::SetUp();
    Start();
    windows_.emplace(&game);
    ASSERT_TRUE(windows_->Made());
    freeAtStart_ = GetMemHeap().FreeBytes();
    pools_ = std::make_unique<ActorPools>(1);
    ASSERT_TRUE(pools_->Made());
    SetMeasuredFrameRate(30.0f);
    InitCameraAtOrigin(main);
    TriggerLatchClear();
    // A replayed boss fight is a process-wide mark; a test that starts one
    // must not turn the next test's menus into the quit menu.
    ClearMemoryBattle();
  }

  void TearDown() override {
    // The windows go as a map change takes them, and the lists' channels
    // (the choice menu's) with their items.
    WindowDestroyAll();
    // A boss's special camera holds its previous-camera block until the
    // boss's end leaves the mode.
    main.camera.ClearSpecialMode();
    game.global->touch.lists.CloseListChannel(-1);
    for (uint32_t i = GetArrangeObjectCount(); i > 0; --i) {
      if (auto* c = dynamic_cast<CCharMgr*>(GetArrangeObject(i - 1)); c != nullptr) c->motion.model = nullptr;
    }
    pools_.reset();
    EXPECT_EQ(GetMemHeap().FreeBytes(), freeAtStart_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    windows_.reset();
    InputTest::TearDown();
    CoreSystemExit();
    ResetFrameStepValues();
    ClearMemoryBattle();
  }

  static void TriggerLatchClear() { TriggerLatch[0] = TriggerLatch[1] = 0; }

  // A character of the kind word placed at x, alive.
  TickChar* AddChar(uint32_t kind, float x = 0.0f) {
    auto* c = new TickChar;
    c->kind = kind;
    c->motion.position = Vec4{x, 0.0f, 0.0f, 1.0f};
    c->status.hp = c->status.maxHp = 100.0f;
    return c;
  }
  // Member m's character, in active slot `slot` (-1: not active).
  TickChar* AddMember(int32_t member, int32_t slot) {
    TickChar* c = AddChar(1);
    game.partyChars.entries[member].character = c;
    if (slot >= 0) main.ActiveParty[slot] = member;
    return c;
  }
  // Member 0 leading from active slot 0.
  TickChar* AddLeader() {
    TickChar* c = AddMember(0, 0);
    game.ControlledCharacter = c;
    return c;
  }

  // One frame of `ticks` ticks; the results, stopping at a false one as the
  // frame step does.
  std::vector<int> Frame(int ticks = 1) {
    std::vector<int> results;
    for (int i = 0; i < ticks; ++i) {
      PollInput();
      results.push_back(game.GameCalc(i == ticks - 1 ? 1 : 0, i == 0 ? 1 : 0));
      if (results.back() == 0) break;
    }
    return results;
  }
  // Holds the key for the next polls (a first poll makes it a new press).
  static void Hold(uint8_t code, bool down) { SetKey(code, down); }

  // The deferred entries of the immediate slot, as (kind, value) pairs.
  std::vector<std::pair<uint32_t, uintptr_t>> Queued() const {
    std::vector<std::pair<uint32_t, uintptr_t>> out;
    CGLOBAL& g = *game.global;
    for (int32_t i = 0; i < kAtodeSeparator; ++i) {
      const uint32_t kind = g.atode_kinds[kAtodeImmediateSlot][i];
      if (kind == 0) break;
      out.emplace_back(kind, g.atode_values[kAtodeImmediateSlot][i]);
    }
    return out;
  }

  TestGame world;
  CGame& game = *world.game;
  GameMain& main = *world.main;

private:
  size_t freeAtStart_ = 0;
  std::unique_ptr<ActorPools> pools_;
  std::optional<WindowPoolScope> windows_;
};
