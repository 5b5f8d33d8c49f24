/*
 * The first Get sets up the host paths, the device and the texture manager in that order, and
 * Clear empties that same manager for reuse.
 */
#include "fuzz/texture_world.h"

#include <string>

#include "platform/gpu/gpu.h"

FuzzTextures& FuzzTextures::Get() {
  // Never deleted, so no destructor runs at exit, and the static pointer keeps the object
  // reachable.
  static FuzzTextures* const world = new FuzzTextures;
  return *world;
}

FuzzTextures::FuzzTextures() : gs_(new GraphicSystem()), tex_(new CTexMgr()) {
  host_.paths.Init();
  const std::string folder(kFuzzFolder, sizeof(kFuzzFolder) - 2);  // without the last "/"
  host_.paths.SetTexDir(folder.c_str());
  host_.paths.SetDataDir(folder.c_str());
  host_.screen_h = 270;
  SetGraphicsHost(&host_);
  const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
  FuzzCheck(platform::gpu::CreateDevice(&level, 1, &gs_->device, nullptr, &gs_->context) == platform::gpu::kOk,
            "no headless device");
  tex_->Init(gs_);
  // Gives the first user the same scale setting, 0, that a later Clear leaves.
  Clear();
}

void FuzzTextures::Clear() {
  for (TexSlot slot = 0; slot < kTexSlots; ++slot) tex_->Release(slot, 1);
  tex_->palettes_.FreeAll();
  host_.settings[kSettingTexScale] = 0;
  gs_->frame_counter += 2;
}
