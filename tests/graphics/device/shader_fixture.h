// A graphics system on the headless backends whose program folder is a
// fresh temporary folder, with helpers that write shader files into its
// "pcshader/".
#pragma once

#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/shader_writer.h"
#include "tests/support/temp_dir.h"

class ShaderTest : public GraphicsTest {
protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    FileSystemInit();
    host.program_folder = dir.Path();
  }

  void TearDown() override {
    if (started) Stop();
    FileSystemExit();
    GraphicsTest::TearDown();
  }

  std::string ShaderPath(const std::string& name) const { return dir / ("pcshader/" + name); }
  void WriteShader(const std::string& name, const std::vector<uint8_t>& code) const {
    dir.Write("pcshader/" + name, code);
  }
  // A vertex program whose input signature and declaration ("<stem>.ssf")
  // hold the elements.
  void WriteVertexShader(const std::string& stem, const std::vector<SsfElement>& elements) const {
    WriteShader(stem + ".shd", ShaderContainerWriter()
                                   .InputSignature(SsfInputSignature(elements))
                                   .Program(platform::gpu::ProgramType::Vertex, 4, 0)
                                   .Build());
    dir.Write("pcshader/" + stem + ".ssf", SsfText(elements));
  }
  void WritePixelShader(const std::string& name) const {
    WriteShader(name, MinimalShader(platform::gpu::ProgramType::Pixel));
  }
  // Cache entries in use.
  int32_t EntriesInUse() const {
    int32_t n = 0;
    for (int32_t id = 0; id < gs->shader_cache->capacity; ++id) n += gs->shader_cache->entries[id].stage != kStageFree;
    return n;
  }

  TempDir dir;
};
