// What the texture harnesses share: a texture manager on the headless gpu,
// without a window, whose texture folder is the fuzz folder (so that every
// name an input gives stays below it), and a scale setting an input chooses.
#pragma once

#include <cstdint>

#include "fuzz/harness.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "tests/support/fake_graphics_host.h"

class FuzzTextures {
public:
  // Made once by FuzzSetUp; lives for the run.
  static FuzzTextures& Get();

  CTexMgr& Manager() { return *tex_; }
  GraphicSystem& Graphics() { return *gs_; }
  void SetScale(uint8_t setting) { host_.settings[kSettingTexScale] = setting; }
  // Whatever an input left behind: every slot and palette, and the frame
  // counter moved on so that read-backs are allowed.
  void Clear();

private:
  FuzzTextures();

  FakeGraphicsHost host_;
  GraphicSystem* gs_;
  CTexMgr* tex_;
};
