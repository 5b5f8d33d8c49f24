/*
 * Makes and frees colour targets and depth buffers that live in texture-manager slots, and records
 * the rectangle drawing is limited to. Creating a target goes in steps: scale the size, take the
 * arena block, make the texture and its view, then attach a depth buffer. A failure after the
 * block is taken ends in ReleaseUserRenderTarget, which therefore has to accept a half-made
 * target. Views are created under the device semaphore.
 */
#include "graphics/texture/render_target.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"

namespace gpu = platform::gpu;

namespace {

constexpr const char* kTargetTag = "rendtginfo";
constexpr const char* kDepthTag = "czbuffer";
constexpr int32_t kMinTargetSide = 32;
constexpr int32_t kNameNumbers = 1000;
// Fifteen characters and the terminator fill the 16-byte name buffers.
constexpr size_t kCallerNameChars = 15;
// These are format codes for CTexMgr::Create, not device formats; the views get theirs separately.
constexpr int32_t kColourFormat = 5;
constexpr int32_t kAlphaColourFormat = 6;
constexpr int32_t kMultisampleColourFormat = 14;
constexpr int32_t kDepthFormat = 9;
constexpr int32_t kMultisampleDepthFormat = 15;
// Beyond this no texture can be made; a larger request fails.
constexpr int64_t kMaxTextureSide = 16384;

// The next name of the pattern no slot holds, counting on from the counter
// (0 to 999, wrapping). The table has fewer slots than numbers, so one is
// always free.
void NextFreeName(const CTexMgr& tex, const char* pattern, int32_t& counter, char (&name)[16]) {
  // The counter moves on even past a taken name, so the next call starts after the last number
  // tried. With the counter at 999, "urz%03d" gives "urz999" and leaves 0.
  for (int32_t tries = 0; tries < kNameNumbers; ++tries) {
    std::snprintf(name, sizeof(name), pattern, counter);
    counter = (counter + 1) % kNameNumbers;
    if (tex.FindByName(name) < 0) return;
  }
}

// Truncated to a whole number of pixels; what no texture can hold becomes
// too large to make.
int64_t ScaledSide(int32_t side, float factor) {
  // The comparison comes before the conversion because a float outside the integer's range has no
  // defined result. A side of 33 at factor 2.5 is 82.5 and gives 82.
  const float scaled = static_cast<float>(side) * factor;
  return scaled < static_cast<float>(kMaxTextureSide) ? static_cast<int64_t>(scaled) : kMaxTextureSide + 1;
}

void* AllocBlock(uint32_t bytes, const char* tag, int32_t mode) {
  if (mode < kMemFront || mode > kMemBelow) return nullptr;
  return MemAlloc(bytes, tag, mode, nullptr);
}

}  // namespace

// ---- depth buffers --------------------------------------------------------------

int32_t DepthBuffer::Create(int32_t w, int32_t h, int32_t multisample) {
  // The caller must set gs before the call, as CreateUserRenderTarget does.
  if (gs == nullptr || gs->tex_mgr == nullptr || gs->device == nullptr) return 0;
  // A non-null texture marks a buffer already made, so its slot and view go before the members are
  // overwritten.
  if (texture != nullptr) Release();
  CTexMgr& tex = *gs->tex_mgr;
  char name[16];
  NextFreeName(tex, "urz%03d", gs->depth_name_counter, name);
  const TexSlot made =
      tex.Create(name, w, h, nullptr, nullptr, multisample != 0 ? kMultisampleDepthFormat : kDepthFormat, 0);
  if (made < 0) return 0;
  gpu::Texture2D* made_texture = tex.GetTexture(made);
  gpu::Texture2DDesc desc;
  made_texture->GetDesc(&desc);
  gpu::DepthStencilViewDesc view_desc;
  view_desc.format = gpu::Format::D24_UNORM_S8_UINT;
  // The dimension follows the sample count the texture really has, not the argument, since a view
  // must match its texture.
  view_desc.dimension = desc.sample.count > 1 ? gpu::ViewDimension::Texture2DMS : gpu::ViewDimension::Texture2D;
  gpu::DepthStencilView* made_view = nullptr;
  {
    SemaGuard lock(gs->device_sema);
    if (gpu::Failed(gs->device->CreateDepthStencilView(made_texture, &view_desc, &made_view))) made_view = nullptr;
  }
  // No member has been set yet, so dropping the new slot is enough to leave the buffer empty.
  if (made_view == nullptr) {
    tex.Release(made, 0);
    return 0;
  }
  slot = made;
  texture = made_texture;
  view = made_view;
  width = static_cast<uint16_t>(w);
  height = static_cast<uint16_t>(h);
  return 1;
}

void DepthBuffer::Release() {
  // Makes a second call harmless, and also a call after a failed Create. The texture pointer is
  // only cleared, because the slot owns the texture.
  if (texture == nullptr) return;
  if (gs != nullptr && gs->tex_mgr != nullptr) gs->tex_mgr->Release(slot, 0);
  slot = -1;
  gpu::ReleaseAndClear(view);
  texture = nullptr;
}

// ---- user render targets ----------------------------------------------------------------

bool CreateTargetView(GraphicSystem* gs, gpu::RenderTargetView** view, gpu::Texture2D* texture) {
  if (gs == nullptr || gs->device == nullptr || view == nullptr || texture == nullptr) return false;
  gpu::Texture2DDesc desc;
  texture->GetDesc(&desc);
  gpu::RenderTargetViewDesc view_desc;
  view_desc.format = desc.format;
  view_desc.dimension = desc.sample.count > 1 ? gpu::ViewDimension::Texture2DMS : gpu::ViewDimension::Texture2D;
  SemaGuard lock(gs->device_sema);
  // The null matters to the caller: ReleaseUserRenderTarget looks at the view even when making it
  // failed.
  if (gpu::Failed(gs->device->CreateRenderTargetView(texture, &view_desc, view))) {
    *view = nullptr;
    return false;
  }
  return true;
}

UserRenderTarget* CreateUserRenderTarget(GraphicSystem* gs, const char* name, int32_t width, int32_t height,
                                         int32_t mode, int32_t, int32_t option, int32_t multisample, int32_t, int32_t,
                                         DepthBuffer* shared_depth) {
  if (gs == nullptr || gs->tex_mgr == nullptr) return nullptr;
  CTexMgr& tex = *gs->tex_mgr;
  GraphicsHost& host = GetGraphicsHost();
  // The minimum applies before scaling. At a render width of 960 a request for 10 x 100 becomes 32
  // x 100 and then 64 x 200; a render width below 480 can still bring a side under 32.
  int64_t w = std::max(width, kMinTargetSide), h = std::max(height, kMinTargetSide);
  if (!host.IsPixelCoordMode()) {
    // Both axes follow the render width.
    const float factor = static_cast<float>(host.GetScreenWidth()) / 480.0f;
    w = ScaledSide(static_cast<int32_t>(w), factor);
    h = ScaledSide(static_cast<int32_t>(h), factor);
  }

  auto* target = static_cast<UserRenderTarget*>(AllocBlock(sizeof(UserRenderTarget), kTargetTag, mode));
  if (target == nullptr) return nullptr;
  *target = UserRenderTarget{};
  // Zero is a valid slot, so the cleared block needs -1 here, or a failure further down would
  // release slot 0.
  target->color_slot = -1;
  target->option = option != 0 ? 1 : 0;
  target->flag = 1;

  // Zero-filled so that a copied name of up to 15 characters stays terminated.
  char slot_name[16] = {};
  if (name != nullptr && *name != '\0')
    std::memcpy(slot_name, name, strnlen(name, kCallerNameChars));
  else
    NextFreeName(tex, "urtg%03d", gs->target_name_counter, slot_name);

  // A width of 300 gives 512. The 64-bit type keeps the doubling from overflowing for a width near
  // the 32-bit limit, which pixel-coordinate mode lets through unscaled.
  int64_t texture_width = 1;
  while (texture_width < w) texture_width *= 2;
  // Multisampling outranks the alpha option here, though the option field still records the
  // request.
  const int32_t format = multisample != 0 ? kMultisampleColourFormat
                         : option != 0    ? kAlphaColourFormat
                                          : kColourFormat;
  // Must precede the narrowing casts below.
  bool ok = texture_width <= kMaxTextureSide && h <= kMaxTextureSide;
  if (ok) {
    target->color_slot = tex.Create(slot_name, static_cast<int32_t>(texture_width), static_cast<int32_t>(h), nullptr,
                                    nullptr, format, 0);
    ok = target->color_slot >= 0 && CreateTargetView(gs, &target->view, tex.GetTexture(target->color_slot));
  }
  if (ok) {
    target->width = static_cast<int32_t>(w);
    target->height = static_cast<int32_t>(h);
    // A shared buffer stays the caller's: with depth_owned 0 the release only forgets the pointer.
    if (shared_depth != nullptr) {
      target->depth = shared_depth;
      target->depth_owned = 0;
      return target;
    }
    auto* depth = static_cast<DepthBuffer*>(AllocBlock(sizeof(DepthBuffer), kDepthTag, mode));
    if (depth != nullptr) {
      *depth = DepthBuffer{};
      depth->slot = -1;
      depth->gs = gs;
      // Attached before Create runs, so that on failure ReleaseUserRenderTarget finds the block
      // and frees it.
      target->depth = depth;
      target->depth_owned = 1;
      // Takes the texture's rounded width, not the target's, so that colour and depth have equal
      // sizes.
      ok = depth->Create(static_cast<int32_t>(texture_width), static_cast<int32_t>(h), multisample) != 0;
    } else {
      ok = false;
    }
  }
  if (ok) return target;
  ReleaseUserRenderTarget(gs, target);
  return nullptr;
}

void ReleaseUserRenderTarget(GraphicSystem* gs, UserRenderTarget* target) {
  if (target == nullptr) return;
  // DepthBuffer::Release drops the slot and view but not the block itself, hence the separate
  // MemFree.
  if (target->depth_owned != 0 && target->depth != nullptr) {
    target->depth->Release();
    MemFree(target->depth);
  }
  target->depth = nullptr;
  if (target->color_slot >= 0 && gs != nullptr && gs->tex_mgr != nullptr) gs->tex_mgr->Release(target->color_slot, 0);
  target->color_slot = -1;
  gpu::ReleaseAndClear(target->view);
  MemFree(target);
}

void SetViewRect(GraphicSystem* gs, float left, float top, float right, float bottom) {
  if (gs == nullptr) return;
  GraphicsHost& host = GetGraphicsHost();
  float sx = 1.0f, sy = 1.0f;
  if (!host.IsPixelCoordMode()) {
    // Both axes follow the render width.
    const float per_unit = static_cast<float>(host.GetScreenWidth()) / 480.0f;
    sx = gs->ratio_x * per_unit;
    sy = gs->ratio_y * per_unit;
  }
  const auto pixel = [](float v) { return TruncToInt(v + 0.5f); };
  // Edges are rounded, not the size, so rectangles that share an edge also share its pixel. With a
  // scale of 2.5, left 1 and right 3 become 3 and 8, a width of 5.
  const int32_t l = pixel(left * sx), t = pixel(top * sy), r = pixel(right * sx), b = pixel(bottom * sy);
  // Subtracted in 64 bits because far-apart edges could overflow 32.
  gs->viewport_width = static_cast<int32_t>(int64_t{r} - l);
  gs->viewport_height = static_cast<int32_t>(int64_t{b} - t);
  // The viewport size above is stored even when the cue gives no room for the command.
  if (auto* p = static_cast<CueViewRect*>(gs->CueCommand(kCueViewRect, sizeof(CueViewRect)))) *p = {l, t, r, b};
}
