// A graphics system started on the headless backends for the length of one
// benchmark.
#pragma once

#include <memory>
#include <utility>

#include "core/memory/mem_alloc.h"
#include "graphics/device/game_window.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/window/window.h"
#include "tests/support/fake_graphics_host.h"

class Graphics {
public:
  Graphics() : Graphics(std::make_unique<CTexMgr>()) {}
  // With a texture manager of a derived kind (the game's).
  explicit Graphics(std::unique_ptr<CTexMgr> tex) {
    // A window closed by an earlier run leaves its quit message behind.
    platform::window::HeadlessReset();
    CoreSystemInit();
    host_.ApplyWindowSize(1280, 720);
    SetGraphicsHost(&host_);
    gs_.reset(new GraphicSystem());
    tex_ = std::move(tex);
    started_ = gs_->Init(tex_.get(), 0) == 1;
  }
  ~Graphics() {
    if (started_) gs_->Shutdown();
    GameWindow().Destroy();
    SetGraphicsHost(nullptr);
    CoreSystemExit();
  }
  GraphicSystem& gs() { return *gs_; }
  CTexMgr& tex() { return *tex_; }
  bool started() const { return started_; }

  // Opens the frame's pass; closing it runs what was recorded.
  void BeginFrame() {
    gs_->PumpMessages();
    gs_->SetRenderState(24, 0, 0);
  }
  void EndFrame() {
    gs_->SetRenderState(29, 0, 0);
    gs_->SetRenderState(33, 0, 0);
    gs_->EndFrame(0);
  }

private:
  FakeGraphicsHost host_;
  std::unique_ptr<GraphicSystem> gs_;
  std::unique_ptr<CTexMgr> tex_;
  bool started_ = false;
};
