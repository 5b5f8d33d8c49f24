// A started graphics system with a mesh object to set up and draw, shader
// sets given shader ids without files (enough for recording), and the
// commands recorded into cue 0 read back as short texts.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "tests/graphics/cue/cue_fixture.h"
#include "tests/support/mesh_builder.h"

class MeshTest : public CueTest {
protected:
  void SetUp() override {
    CueTest::SetUp();
    GetMeshDrawHooks() = {};
    std::memset(static_cast<void*>(&mesh), 0, sizeof(mesh));
    mesh.InitCpMCObj();
    ClearConstantCache();
    // The two fallback sets draw; the others have no shaders until a test gives them some.
    GiveShaders(9);
    GiveShaders(17);
    live_at_start = platform::gpu::headless::LiveObjectCount();
    from = Cue().write;
  }
  void TearDown() override {
    mesh.ReleaseCpMCObj();
    GetMeshDrawHooks() = {};
    CueTest::TearDown();
  }

  // Shader ids for the set's stages: vertex and pixel always, the others when asked.
  void GiveShaders(int32_t set, bool hull = false, bool domain = false, bool geometry = false, bool flagA = false,
                   uint32_t layout = 0) {
    ShaderSetRecord& r = gs->shader_sets[set];
    r.vertex = 100 + set;
    r.pixel = 200 + set;
    r.hull = hull ? 300 + set : -1;
    r.domain = domain ? 400 + set : -1;
    r.geometry = geometry ? 500 + set : -1;
    r.flag_a = flagA ? 1 : 0;
    r.layout_flags = layout;
  }

  // Sets the mesh up from the builder's packs with set 17 (list index 8).
  void Build(MeshDataBuilder& data, const std::vector<ModelMaterial>& materials = {}, int32_t bones = 0,
             int32_t listIndex = 8) {
    mesh.SetMeshData(data.Packs(), data.Indices(), data.Count(), materials.empty() ? nullptr : materials.data(), 1,
                     listIndex, 0, bones, static_cast<int32_t>(materials.size()));
    from = Cue().write;
  }

  // The commands recorded since the last call, as texts: "3 table", "3 none",
  // "2 s,v1,v2", "7 set,stage", "4 stage/reg/words", "1 stage/reg", "0 count".
  std::vector<std::string> Recorded() {
    std::vector<std::string> out;
    for (int32_t i = from; i != Cue().write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& c = Cue().commands[i];
      out.push_back(Text(c));
      commands.push_back(c);
    }
    from = Cue().write;
    return out;
  }
  static std::string Text(const ::CueCommand& c) {
    const void* p = c.payload;
    switch (c.code) {
      case kCueConstantTable:
        return static_cast<const CueConstantTable*>(p)->table != nullptr ? "3 table" : "3 none";
      case kCueRenderState: {
        const auto& s = *static_cast<const CueRenderState*>(p);
        return "2 " + std::to_string(s.state) + "," + std::to_string(s.value1) + "," + std::to_string(s.value2);
      }
      case kCueShaderBind: {
        const auto& s = *static_cast<const CueShaderBind*>(p);
        return "7 " + std::to_string(s.index) + "," + std::to_string(s.stage);
      }
      case kCueConstants: {
        const auto& s = *static_cast<const CueConstants*>(p);
        return "4 " + std::to_string(s.stage) + "/" + std::to_string(s.reg) + "/" + std::to_string(s.count);
      }
      case kCueTextureBind: {
        const auto& s = *static_cast<const CueTextureBind*>(p);
        return "1 " + std::to_string(s.stage) + "/" + std::to_string(s.reg);
      }
      case kCueDraw: return "0 " + std::to_string(static_cast<const CueDraw*>(p)->index_count);
      default: return std::to_string(c.code);
    }
  }
  // The payload of the nth recorded command of the code.
  template <class T>
  const T* Nth(uint32_t code, int nth = 0) const {
    for (const ::CueCommand& c : commands)
      if (c.code == code && nth-- == 0) return static_cast<const T*>(c.payload);
    return nullptr;
  }
  int CountOf(const std::vector<std::string>& texts, const std::string& prefix) const {
    int n = 0;
    for (const std::string& t : texts) n += t.rfind(prefix, 0) == 0;
    return n;
  }

  CpMCObj mesh;
  size_t live_at_start = 0;
  int32_t from = 0;
  std::vector<::CueCommand> commands;
};

// A triangle whose corners are at the points, drawn with the material.
inline MeshPackSpec Triangle(int16_t material = 0, std::array<float, 3> a = {0, 0, 0},
                             std::array<float, 3> b = {1, 0, 0}, std::array<float, 3> c = {0, 1, 0}) {
  MeshPackSpec spec;
  spec.vertices = {{.pos = a}, {.pos = b}, {.pos = c}};
  spec.indices = {0, 1, 2};
  spec.material = material;
  return spec;
}
