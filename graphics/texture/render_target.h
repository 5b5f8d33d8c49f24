// User render targets: off-screen colour targets in a texture-manager slot
// with a render-target view, and the depth buffers they own or share. The
// cue's render-target command binds them.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphicSystem;

struct DepthBuffer {
  uint16_t width, height;
  platform::gpu::Texture2D* texture;
  GraphicSystem* gs;
  int32_t slot;  // -1 none
  platform::gpu::DepthStencilView* view;
  int32_t spare;
};

struct UserRenderTarget {
  int32_t color_slot;     // -1 while none
  int32_t width, height;  // the size asked for; the texture may be wider
  DepthBuffer* depth;
  int32_t depth_owned;
  uint8_t option;
  uint8_t color_write;  // set at creation: alpha is written into the target
  platform::gpu::RenderTargetView* view;
};
