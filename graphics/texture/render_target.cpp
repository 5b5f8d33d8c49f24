#include "graphics/texture/render_target.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr int32_t kMinTargetSide = 32;
constexpr int32_t kFormatColour = 5;
constexpr int32_t kFormatColourAlpha = 6;
constexpr int32_t kFormatMultisample = 14;
constexpr int32_t kNameCounterWrap = 1000;

int32_t g_name_counter = 0;

void* AllocByMode(uint32_t size, int32_t mode, const char* tag) {
  switch (mode) {
    case 0: return MemAlloc(size, tag);
    case 1: return MemAllocBack(size, tag);
    case 2: return MemAllocBelow(size, tag, nullptr);
    default: return nullptr;
  }
}

int32_t NextPow2(int32_t v) {
  int32_t p = 1;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

UserRenderTarget* CreateUserRenderTarget(GraphicSystem* gs, const char* name, int32_t width, int32_t height,
                                         int32_t alloc_mode, int32_t, int32_t option, int32_t multisample, int32_t,
                                         int32_t, DepthBuffer* shared_depth) {
  if (gs == nullptr || gs->tex_mgr == nullptr) return nullptr;
  CTexMgr& tex = *gs->tex_mgr;
  width = width > kMinTargetSide ? width : kMinTargetSide;
  height = height > kMinTargetSide ? height : kMinTargetSide;
  auto* target = static_cast<UserRenderTarget*>(AllocByMode(sizeof(UserRenderTarget), alloc_mode, "rendtginfo"));
  if (target == nullptr) return nullptr;
  std::memset(target, 0, sizeof(*target));
  target->color_slot = -1;
  target->option = option != 0 ? 1 : 0;
  target->color_write = 1;

  char generated[16];
  if (name == nullptr || name[0] == '\0') {
    // The counter keeps going for the whole run and skips names in use.
    for (int32_t tries = 0; tries < kNameCounterWrap; ++tries) {
      StrFormat(generated, sizeof(generated), "urtg%03d", g_name_counter);
      g_name_counter = (g_name_counter + 1) % kNameCounterWrap;
      if (tex.FindByName(generated) < 0) break;
    }
    name = generated;
  }
  const int32_t format = multisample != 0 ? kFormatMultisample : option != 0 ? kFormatColourAlpha : kFormatColour;
  target->color_slot = tex.Create(name, NextPow2(width), height, nullptr, nullptr, format, 0);
  if (target->color_slot < 0) {
    MemFree(target);
    return nullptr;
  }
  target->width = width;
  target->height = height;
  target->depth = shared_depth;
  target->depth_owned = 0;
  return target;
}

void ReleaseUserRenderTarget(GraphicSystem* gs, UserRenderTarget* target) {
  if (target == nullptr) return;
  if (gs != nullptr && gs->tex_mgr != nullptr) gs->tex_mgr->Release(target->color_slot, 0);
  MemFree(target);
}
