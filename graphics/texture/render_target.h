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

// A target of at least 32 x 32 whose colour texture is a texture-manager
// slot named by the caller (or "urtg%03d"), its width rounded up to a power
// of two. Blocks come by the allocation mode: 0 front, 1 back, 2 below a
// bound of 0; any other mode, like every failure, gives null and leaves
// nothing behind. The depth buffer and the target view come with the
// device side of the targets; a shared depth buffer is kept, not owned.
UserRenderTarget* CreateUserRenderTarget(GraphicSystem* gs, const char* name, int32_t width, int32_t height,
                                         int32_t alloc_mode, int32_t a5, int32_t option, int32_t multisample,
                                         int32_t a8, int32_t a9, DepthBuffer* shared_depth);
// Drops the colour slot and frees the record; nothing for null.
void ReleaseUserRenderTarget(GraphicSystem* gs, UserRenderTarget* target);
