// A started graphics system on the headless backends with the file layer
// and a texture folder of its own, for the texture manager's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_heap.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texture_writer.h"

class TextureTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    FileSystemInit();
    host.paths.Init();
    host.paths.SetTexDir(dir.Path().c_str());
    host.paths.SetDataDir(dir.Path().c_str());
    host.settings[kSettingTexScale] = 0;
    free_before_start = GetMemHeap().FreeBytes();
    ASSERT_EQ(Start(), 1);
  }

  void TearDown() override {
    if (started) Stop();
    // Every copy, palette and work block went back with the manager.
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_before_start);
    FileSystemExit();
    GraphicsTest::TearDown();
  }

  // Lets the frame counter run past the GPU's last use of every texture.
  void Settle() { gs->frame_counter += 2; }

  TexRecord& Record(TexSlot slot) { return tex->records_[slot]; }
  // The texture's first level as the device holds it: red, green, blue, alpha.
  std::vector<uint8_t> Rgba8(TexSlot slot) { return platform::gpu::headless::Contents(tex->records_[slot].texture); }

  // Writes the bytes to a file of the folder and opens it through the file layer.
  void OpenBytes(const std::string& file_name, const std::vector<uint8_t>& bytes, CSafeFile& file) {
    dir.Write(file_name, bytes);
    ASSERT_EQ(file.Open((dir / file_name).c_str(), "rb"), 1) << file_name;
  }

  // Reads an ITP file through the file layer, as the model reader does.
  TexSlot LoadItpBytes(const std::string& name, const std::vector<uint8_t>& bytes, int32_t scale = 0, int32_t mips = 0,
                       int32_t* consumed = nullptr) {
    CSafeFile file;
    OpenBytes("mem/" + name + ".bin", bytes, file);
    int32_t ignored = 0;
    return tex->LoadEx(name.c_str(), 0, &file, consumed != nullptr ? consumed : &ignored, scale, mips);
  }

  TempDir dir;
  size_t free_before_start = 0;
};

inline std::vector<uint8_t> ToBytes(const std::vector<Rgba>& pixels) {
  std::vector<uint8_t> out;
  for (const Rgba& p : pixels) out.insert(out.end(), {p.r, p.g, p.b, p.a});
  return out;
}
