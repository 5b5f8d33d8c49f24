// Windows on their own: the engine core, a game object made the run's (its
// state word is what the windows test, its global object keeps the touch
// regions), the window pool, and the frame step 1.0 (30 frames a second).
// Windows made here go at the end with the pool.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/touch_region.h"
#include "shell/frame_step.h"
#include "tests/support/core_fixture.h"
#include "tests/support/test_game.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/menu_window.h"
#include "ui/window_draw.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

// A window that logs its releases and its deletion in a shared log, and the
// clip rectangle and origin of its last update.
class LoggingWindow : public CKrQuiWindowBase {
public:
  ~LoggingWindow() override {
    if (log != nullptr) log->push_back(std::string("delete ") + params.name);
  }
  void Release(int32_t recursive) override {
    if (log != nullptr) log->push_back(std::string("release ") + params.name);
    CKrQuiWindowBase::Release(recursive);
  }
  int32_t Update(float x, float y, CKrQuiWindowBase* by, float l, float t, float r, float b, int32_t e) override {
    origin[0] = x;
    origin[1] = y;
    clip[0] = l;
    clip[1] = t;
    clip[2] = r;
    clip[3] = b;
    return CKrQuiWindowBase::Update(x, y, by, l, t, r, b, e);
  }
  std::vector<std::string>* log = nullptr;
  float origin[2] = {};
  float clip[4] = {};
};

class WindowTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    world_ = std::make_unique<TestGame>();
    windows_.emplace(world_->game.get());
    ASSERT_TRUE(windows_->Made());
    SetMeasuredFrameRate(30.0f);
  }
  void TearDown() override {
    windows_.reset();
    Game().global->gesture.ClearTouchRegions();
    world_.reset();
    ResetFrameStepValues();
    CoreTest::TearDown();
  }

  CGame& Game() { return *world_->game; }

  // A window created with the block and shown, active and enabled at once.
  template <class T = CKrQuiWindowBase>
  static T* Shown(const WindowBlock& block) {
    T* w = MakeWindow<T>(block);
    if (w == nullptr) return nullptr;
    w->Show(1, 1, 1);
    w->SetActive(1, 1, 1);
    w->SetEnabled(1, 1, 1);
    return w;
  }
  // A logging window of the name in the log.
  LoggingWindow* Logged(const char* name) {
    auto* w = MakeWindow<LoggingWindow>(WindowBlock(name));
    w->log = &log;
    return w;
  }
  // One tick of a window on its own: its update at the origin with the whole
  // plane as clip rectangle, after its last one was drawn.
  static void Step(CKrQuiWindowBase* w) {
    w->ClearDrawn();
    w->Update(0.0f, 0.0f, nullptr, -9999.0f, -9999.0f, 9999.0f, 9999.0f, 0);
  }
  // One frame of the pool: the pass, then the draw walk.
  static void Pass() {
    UpdateAllWindows();
    DrawAllWindows(nullptr, nullptr, nullptr);
  }

  std::vector<std::string> log;

private:
  std::unique_ptr<TestGame> world_;
  std::optional<WindowPoolScope> windows_;
};
