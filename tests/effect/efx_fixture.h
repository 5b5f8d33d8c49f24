// An effect library over the model tests' world (a started core and file
// layer, a texture manager on the headless gpu whose shared model tables
// the model code uses), with the texture and model folders in kEfxFolder,
// where tests mount their files. At the end the library is shut down, and
// the arena, the texture slots, the shared tables and the file cache must be
// as they began.
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file_cache.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "platform/file.h"
#include "tests/model/model_file_fixture.h"
#include "tests/support/efx_writer.h"
#include "tests/support/texture_writer.h"

inline constexpr char kEfxFolder[] = "/kestrova-efx-test";

class EfxTest : public ModelFileTest {
protected:
  void SetUp() override {
    ModelFileTest::SetUp();
    host_.paths.SetTexDir((std::string(kEfxFolder) + "/tex").c_str());
    host_.paths.SetObjDir((std::string(kEfxFolder) + "/obj").c_str());
  }

  void TearDown() override {
    EfxShutdown(lib.get());
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    for (uint32_t slot = 0; slot < kFileCacheSlots; ++slot) EXPECT_EQ(FileCache::Slot(slot).name[0], '\0') << slot;
    ModelFileTest::TearDown();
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

private:
  std::list<ByteVector> files_;
  std::vector<std::string> mounted_;
};
