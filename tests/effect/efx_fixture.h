// An effect library over a started core and file layer, with a texture
// manager on the headless gpu (whose shared model tables the model code
// uses) and a host whose texture and model folders lie in kEfxFolder, where
// tests mount their files. At the end the library is shut down, and the
// arena, the texture slots, the shared tables and the file cache must be as
// they began.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/tex_mgr.h"
#include "model/shared_tables.h"
#include "platform/file.h"
#include "platform/gpu/gpu.h"
#include "tests/support/arena_check.h"
#include "tests/support/efx_writer.h"
#include "tests/support/fake_graphics_host.h"

inline constexpr char kEfxFolder[] = "/kestrova-efx-test";

class EfxTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(CoreSystemInit(), 1);
    FileSystemInit();
    host_.paths.Init();
    host_.paths.SetTexDir((std::string(kEfxFolder) + "/tex").c_str());
    host_.paths.SetObjDir((std::string(kEfxFolder) + "/obj").c_str());
    SetGraphicsHost(&host_);
    gs_ = std::make_unique<GraphicSystem>();
    const platform::gpu::FeatureLevel level = platform::gpu::FeatureLevel::Level11_0;
    ASSERT_EQ(platform::gpu::CreateDevice(&level, 1, &gs_->device, nullptr, &gs_->context), platform::gpu::kOk);
    tex_ = std::make_unique<CTexMgr>();
    tex_->Init(gs_.get());
    free_at_start_ = GetMemHeap().FreeBytes();
  }

  void TearDown() override {
    EfxShutdown(lib.get());
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start_) << "arena blocks left behind";
    EXPECT_EQ(CheckArena(GetMemHeap()), "");
    for (int slot = 0; slot < kTexSlots; ++slot) EXPECT_EQ(tex_->names_[slot][0], '\0') << "texture slot " << slot;
    for (const SharedMeshEntry& e : g_sharedModelTables.mesh->mesh) EXPECT_EQ(e.key[0], '\0') << "shared mesh left";
    for (uint32_t slot = 0; slot < kFileCacheSlots; ++slot) EXPECT_EQ(FileCache::Slot(slot).name[0], '\0') << slot;
    tex_->Shutdown();
    g_texMgr = nullptr;
    g_sharedModelTables = {};
    platform::gpu::ReleaseAndClear(gs_->context);
    platform::gpu::ReleaseAndClear(gs_->device);
    SetGraphicsHost(nullptr);
    FileSystemExit();
    CoreSystemExit();
  }

  // Mounts the bytes as a file below kEfxFolder and gives its full path.
  std::string Mount(const std::string& name, ByteVector bytes) {
    const std::string path = std::string(kEfxFolder) + "/" + name;
    files_.push_back(std::move(bytes));
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
    return path;
  }

  // Mounts the file as efx/<name>.ite and loads it.
  int Load(const std::string& name, const ByteVector& bytes) {
    return EfxLoadFile(lib.get(), Mount("efx/" + name + ".ite", bytes).c_str());
  }

  // The ids of the table, in table order.
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const EfxDef* def : lib->sorted)
      if (def != nullptr) ids.push_back(def->Id());
    return ids;
  }

  // Definition records in use.
  int32_t InUse() const {
    int32_t used = 0;
    for (const EfxDef& def : lib->defs) used += def.head != nullptr ? 1 : 0;
    return used;
  }

  std::unique_ptr<EfxLibrary> lib = std::make_unique<EfxLibrary>();
  FakeGraphicsHost host_;
  std::unique_ptr<GraphicSystem> gs_;
  std::unique_ptr<CTexMgr> tex_;
  uint32_t free_at_start_ = 0;

private:
  std::list<ByteVector> files_;
  std::vector<std::string> mounted_;
};
