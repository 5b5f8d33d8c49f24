// The game scene's message windows and choice menu on their own: the game
// scene fixture with the manual µs clock, the SE table logging what plays
// with the play limit, a texture manager that records the pictures asked
// for, the per-frame scratch for deferred releases, and actions pressed by
// name for one tick or held.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "input/key_binding.h"
#include "platform/os.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/support/frame_scratch.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/temp_dir.h"
#include "ui/msg_window.h"
#include "ui/script_menu.h"

// Slots from 200 on; a path holding "f_00009" does not load.
class StillTextures final : public CTexMgr {
public:
  TexSlot LoadFile(const char* path, int32_t, int32_t) override {
    paths.emplace_back(path);
    return std::string(path).find("f_00009") != std::string::npos ? -1 : next++;
  }
  std::vector<std::string> paths;
  TexSlot next = 200;
};

class MsgWindowTest : public GameSceneTest {
protected:
  static constexpr uint64_t kClockStart = 1000000;
  static constexpr uint64_t kTickMicros = 33333;

  void SetUp() override {
    GameSceneTest::SetUp();
    platform::UseManualClock(true, kClockStart);
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    scratch_.emplace(*game.global);
    ASSERT_TRUE(scratch_->Made());
    sounds_.emplace(game.soundTable);
    for (int32_t i = 0; i < kMessageWindows; ++i) MsgWinInit(&main.messageWindows[i], i, &textures);
    EventStillInit(&main.eventStill, &textures);
    textures.next = 200;  // the pictures' slots from here
  }
  void TearDown() override {
    for (uint8_t code : held_) SetKey(code, false);
    sounds_.reset();
    scratch_.reset();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    platform::UseManualClock(false);
    GameSceneTest::TearDown();
  }

  MsgWindow& Talk() { return main.messageWindows[0]; }
  MsgWindow& Notice() { return main.messageWindows[1]; }
  MsgWindow& Plain() { return main.messageWindows[2]; }

  static uint8_t KeyOf(const char* action) {
    for (int32_t slot = 0; slot < 3; ++slot) {
      uint8_t kind = 0;
      uint32_t code = 0;
      if (GetKeyBinding(action, slot, &kind, &code, 0) && kind == 1) return static_cast<uint8_t>(code);
    }
    ADD_FAILURE() << "no key is bound to " << action;
    return 0;
  }
  void Press(const char* action) { pressed_.insert(KeyOf(action)); }
  void Hold(const char* action) { held_.insert(KeyOf(action)); }
  void Release(const char* action) {
    const uint8_t code = KeyOf(action);
    held_.erase(code);
    SetKey(code, false);
  }

  // One tick: the keys, the clock, the input poll, then the step given
  // (the window's or the menu's); the sounds with the play limit are logged.
  template <class StepFn>
  void TickWith(StepFn step, uint64_t micros = kTickMicros) {
    for (uint8_t code : held_) SetKey(code, true);
    for (uint8_t code : pressed_) SetKey(code, true);
    platform::AdvanceManualClock(micros);
    PollInput();
    step();
    for (uint8_t code : pressed_) SetKey(code, held_.count(code) != 0);
    pressed_.clear();
    for (int32_t id : sounds_->Ids()) sounds.push_back(id);
    sounds_->Clear();
    sounds_->Tick();
  }
  void Tick(MsgWindow& w, int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) TickWith([&w] { MsgWinUpdate(&w); });
  }
  // Ticks until the window has closed (at most 20).
  void TickClosed(MsgWindow& w) {
    for (int32_t i = 0; i < 20 && MsgWinIsVisible(&w); ++i) Tick(w);
  }

  // The texture slots queued for a deferred release, in every frame slot.
  std::vector<int32_t> ReleasedSlots() const {
    const CGLOBAL& g = *game.global;
    std::vector<int32_t> slots;
    for (int32_t s = 0; s < kAtodeSlots; ++s) {
      for (int32_t e = 0; e < kAtodeSeparator; ++e) {
        if (g.atode_kinds[s][e] != 3 || g.atode_values[s][e] == 0) continue;
        slots.push_back(*reinterpret_cast<const int32_t*>(g.atode_values[s][e]));
      }
    }
    return slots;
  }

  // The pictures asked for (the windows' own texture left out).
  std::vector<std::string> Pictures() const {
    std::vector<std::string> out;
    for (const std::string& p : textures.paths)
      if (p.find("/visual/") != std::string::npos) out.push_back(p);
    return out;
  }

  StillTextures textures;
  std::vector<int32_t> sounds;

private:
  TempDir dir_;
  std::optional<FrameScratchScope> scratch_;
  std::string previousBase_;
  std::optional<PlayedSounds> sounds_;
  std::set<uint8_t> pressed_;
  std::set<uint8_t> held_;
};
