// User render targets: off-screen colour targets in a texture-manager slot
// (so that they can be sampled like any texture) with a render-target view,
// and the depth buffers they own or share. The cue's render-target command
// binds them.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphicSystem;

// A depth-stencil texture in a texture-manager slot ("urz%03d") with its
// view. Arena block "czbuffer".
struct DepthBuffer {
  uint16_t width, height;
  platform::gpu::Texture2D* texture;  // the slot's texture
  GraphicSystem* gs;
  int32_t slot;  // -1 none
  platform::gpu::DepthStencilView* view;
  int32_t spare;

  // (Re)makes the texture and its view: 24-bit depth with 8-bit stencil,
  // multisampled as the device is when asked. 1, or 0 with nothing made.
  int32_t Create(int32_t width, int32_t height, int32_t multisample);
  // Drops the slot and the view.
  void Release();
};

// Arena block "rendtginfo".
struct UserRenderTarget {
  int32_t color_slot;     // -1 while none
  int32_t width, height;  // the size asked for, scaled; the texture may be wider
  DepthBuffer* depth;
  int32_t depth_owned;    // 1: made by this target, which frees it
  uint8_t option;         // alpha is written while the target is bound
  uint8_t flag;           // 1 once made
  platform::gpu::RenderTargetView* view;
};

// A target of at least 32 x 32, scaled by the render width / 480 on both
// axes unless the program is in pixel-coordinate mode; its texture is the
// width rounded up to a power of two. The colour slot takes the name given
// (at most 15 characters) or the next free "urtg%03d"; its format is 14
// (multisampled), 6 (option) or 5. Without a shared depth buffer the target
// makes and owns one of its texture's size. Blocks come from the arena's
// front (mode 0), back (1) or below no bound (2); another mode gives null.
// a5, a8 and a9 are not read. Null on any failure, with nothing left made.
UserRenderTarget* CreateUserRenderTarget(GraphicSystem* gs, const char* name, int32_t width, int32_t height,
                                         int32_t mode, int32_t a5, int32_t option, int32_t multisample, int32_t a8,
                                         int32_t a9, DepthBuffer* shared_depth);
// Frees an owned depth buffer, drops the colour slot, releases the view and
// frees the block. Nothing for null.
void ReleaseUserRenderTarget(GraphicSystem* gs, UserRenderTarget* target);
// A render-target view of the texture in its format (multisampled when the
// texture is). False when none was made.
bool CreateTargetView(GraphicSystem* gs, platform::gpu::RenderTargetView** view, platform::gpu::Texture2D* texture);
// Restricts the drawing that follows to the rectangle (virtual-screen units
// scaled by the render ratios and the render width / 480 on both axes,
// unless the program is in pixel-coordinate mode), stores its pixel size as
// the viewport size and records the scissor and viewport command.
void SetViewRect(GraphicSystem* gs, float left, float top, float right, float bottom);
