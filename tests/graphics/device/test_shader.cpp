// Shaders: the cache shared by file name and stage, stand-alone programs,
// the shader list's grammar, and the sets loaded at start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "graphics/device/vertex_decl.h"
#include "tests/graphics/device/shader_fixture.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

const std::vector<SsfElement> kMeshElements = {{"F32", 4, "position", "POSITION"},
                                               {"S8N", 4, "normal", "NORMAL"},
                                               {"U8N", 4, "color", "COLOR"},
                                               {"U8N", 4, "color2", "COLOR1"},
                                               {"F32", 4, "uv", "TEXCOORD"}};

std::vector<uint32_t> Offsets(gpu::InputLayout* layout) {
  std::vector<uint32_t> offsets;
  for (const gpu::InputElement& e : hl::LayoutElements(layout)) offsets.push_back(e.offset);
  return offsets;
}

class ShaderCacheTest : public ShaderTest {
protected:
  void SetUp() override {
    ShaderTest::SetUp();
    ASSERT_EQ(Start(), 1);
  }
  ShaderCache& Cache() { return *gs->shader_cache; }
};

TEST_F(ShaderCacheTest, OneFileIsSharedPerStageAndGoesWithItsLastUse) {
  WritePixelShader("lit.shd");
  const int32_t first = Cache().ShaderId(kStagePixel, ShaderPath("lit.shd").c_str(), 0);
  ASSERT_GE(first, 0);
  // The key is the lower-case file name, whatever folder or case names it.
  const int32_t again = Cache().ShaderId(kStagePixel, (dir.Path() + "/pcshader/../pcshader/LIT.SHD").c_str(), 0);
  EXPECT_EQ(again, first);
  const ShaderCacheEntry& e = *Cache().GetShaderEntry(first);
  EXPECT_STREQ(e.key, "lit.shd");
  EXPECT_EQ(e.uses, 2);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(e.bytecode), static_cast<uint8_t*>(e.bytecode) + e.bytecode_size),
            dir.Read("pcshader/lit.shd"));
  EXPECT_EQ(hl::Bytecode(Cache().GetShaderObject(first)), dir.Read("pcshader/lit.shd"));

  // The same name as a vertex shader is an entry of its own; the device
  // refuses a pixel program there, and the entry stays without an object.
  const int32_t vertex = Cache().ShaderId(kStageVertex, ShaderPath("lit.shd").c_str(), 0);
  ASSERT_GE(vertex, 0);
  EXPECT_NE(vertex, first);
  EXPECT_EQ(Cache().GetShaderObject(vertex), nullptr);
  EXPECT_EQ(Cache().GetShaderLayout(vertex), nullptr);
  EXPECT_EQ(Cache().GetShaderEntry(vertex)->stage, kStageVertex);

  EXPECT_TRUE(Cache().ReleaseShader(first));
  EXPECT_EQ(e.uses, 1);
  EXPECT_NE(Cache().GetShaderObject(first), nullptr);
  EXPECT_TRUE(Cache().ReleaseShader(first));
  EXPECT_EQ(e.stage, kStageFree);
  EXPECT_EQ(e.bytecode, nullptr);
  EXPECT_FALSE(Cache().ReleaseShader(first));
  EXPECT_TRUE(Cache().ReleaseShader(vertex));
  EXPECT_EQ(EntriesInUse(), 0);
}

TEST_F(ShaderCacheTest, WhatGivesNoShader) {
  WritePixelShader("lit.shd");
  WriteShader("empty.shd", {});
  const std::string lit = ShaderPath("lit.shd");
  struct Case {
    const char* what;
    int32_t stage;
    std::string path;
  } cases[] = {
      {"a missing file", kStagePixel, ShaderPath("none.shd")},
      {"an empty file", kStagePixel, ShaderPath("empty.shd")},
      {"stage 1", 1, lit},
      {"stage 8", 8, lit},
      {"the free-entry code", kStageFree, lit},
  };
  for (const Case& c : cases) EXPECT_EQ(Cache().ShaderId(c.stage, c.path.c_str(), 0), -1) << c.what;
  EXPECT_EQ(Cache().ShaderId(kStagePixel, nullptr, 0), -1);
  EXPECT_EQ(EntriesInUse(), 0);
  EXPECT_EQ(Cache().GetShaderEntry(-1), nullptr);
  EXPECT_EQ(Cache().GetShaderEntry(256), nullptr);
  EXPECT_EQ(Cache().GetShaderObject(256), nullptr);
  EXPECT_EQ(Cache().GetShaderLayout(-1), nullptr);
  EXPECT_FALSE(Cache().ReleaseShader(256));
}

TEST_F(ShaderCacheTest, AFullCacheLoadsNothingNewButStillShares) {
  for (const char* name : {"a.shd", "b.shd", "c.shd"}) WritePixelShader(name);
  ShaderCache small{};
  small.Init(gs.get(), 2);
  const int32_t a = small.ShaderId(kStagePixel, ShaderPath("a.shd").c_str(), 0);
  EXPECT_GE(small.ShaderId(kStagePixel, ShaderPath("b.shd").c_str(), 0), 0);
  EXPECT_EQ(small.ShaderId(kStagePixel, ShaderPath("c.shd").c_str(), 0), -1);
  EXPECT_EQ(small.ShaderId(kStagePixel, ShaderPath("a.shd").c_str(), 0), a);
  small.Exit();  // gives back what its entries hold
}

// Names that differ only past the 31 characters of a key are two files.
TEST_F(ShaderCacheTest, NamesTooLongForAKeyAreNeverShared) {
  const std::string stem(40, 'x');
  WritePixelShader(stem + "1.shd");
  WriteShader(stem + "2.shd", ShaderContainerWriter().Program(gpu::ProgramType::Pixel, 4, 1).Build());
  const int32_t one = Cache().ShaderId(kStagePixel, ShaderPath(stem + "1.shd").c_str(), 0);
  const int32_t two = Cache().ShaderId(kStagePixel, ShaderPath(stem + "2.shd").c_str(), 0);
  ASSERT_GE(one, 0);
  ASSERT_GE(two, 0);
  EXPECT_NE(one, two);
  EXPECT_EQ(hl::Bytecode(Cache().GetShaderObject(two)), dir.Read("pcshader/" + stem + "2.shd"));
  EXPECT_NE(Cache().ShaderId(kStagePixel, ShaderPath(stem + "1.shd").c_str(), 0), one);
  for (int32_t id = 0; id < Cache().capacity; ++id)
    if (Cache().entries[id].stage != kStageFree) Cache().ReleaseShader(id);
}

// A vertex shader gets its input layout from the declaration beside it.
TEST_F(ShaderCacheTest, AVertexShaderHasTheLayoutOfItsDeclaration) {
  WriteVertexShader("mesh", kMeshElements);
  const int32_t id = Cache().ShaderId(kStageVertex, ShaderPath("mesh.shd").c_str(), kMeshLayoutFlags);
  ASSERT_NE(Cache().GetShaderLayout(id), nullptr);
  EXPECT_EQ(Offsets(Cache().GetShaderLayout(id)), (std::vector<uint32_t>{0, 16, 20, 24, 28}));
  EXPECT_EQ(hl::Bytecode(Cache().GetShaderLayout(id)), dir.Read("pcshader/mesh.shd"));
  Cache().ReleaseShader(id);

  // The extension of the file name is replaced, not text after a dot in a
  // folder; a name without one gets ".ssf" added.
  TempDir other;
  const std::string folder = other / "data.v2/pcshader/";
  other.Write("data.v2/pcshader/plain", dir.Read("pcshader/mesh.shd"));
  other.Write("data.v2/pcshader/plain.ssf", dir.Read("pcshader/mesh.ssf"));
  const int32_t plain = Cache().ShaderId(kStageVertex, (folder + "plain").c_str(), 0);
  EXPECT_EQ(Offsets(Cache().GetShaderLayout(plain)),
            std::vector<uint32_t>(kMeshElements.size(), gpu::kAppendAligned));
  Cache().ReleaseShader(plain);

  // Without a usable declaration, or with one the device refuses, the
  // shader is made without a layout.
  struct Case {
    const char* what;
    std::string ssf;  // empty: none
  } cases[] = {
      {"no declaration", ""},
      {"no [INPUT] section", "[OUTPUT]\r\nF32,4,position,POSITION\r\n"},
      {"no usable line", "[INPUT]\r\nF32N,4,position,POSITION\r\n"},
      {"a signature element without a source", SsfText({kMeshElements[0], kMeshElements[1]})},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(ShaderPath("mesh.ssf"));
    if (!c.ssf.empty()) dir.Write("pcshader/mesh.ssf", c.ssf);
    const int32_t again = Cache().ShaderId(kStageVertex, ShaderPath("mesh.shd").c_str(), kMeshLayoutFlags);
    EXPECT_NE(Cache().GetShaderObject(again), nullptr) << c.what;
    EXPECT_EQ(Cache().GetShaderLayout(again), nullptr) << c.what;
    Cache().ReleaseShader(again);
  }
}

TEST_F(ShaderCacheTest, AProgramLoadsItsVertexShaderFirst) {
  WriteVertexShader("post_v", kMeshElements);
  WritePixelShader("post_p.shd");
  const std::string v = ShaderPath("post_v.shd"), p = ShaderPath("post_p.shd");
  ShaderSet program;
  std::memset(&program, 0x55, sizeof(program));
  ASSERT_EQ(program.Load(gs.get(), v.c_str(), p.c_str()), 1);
  EXPECT_EQ(Cache().GetShaderEntry(program.vertex)->stage, kStageVertex);
  EXPECT_EQ(Cache().GetShaderEntry(program.pixel)->stage, kStagePixel);
  EXPECT_EQ(program.hull, -1);
  EXPECT_EQ(program.domain, -1);
  EXPECT_EQ(program.geometry, -1);
  EXPECT_EQ(program.hull_param, 0);
  // Programs load with layout flags 0: the device places the elements.
  EXPECT_EQ(Offsets(Cache().GetShaderLayout(program.vertex)),
            std::vector<uint32_t>(kMeshElements.size(), gpu::kAppendAligned));

  // The ten-value form, as the game calls it; it shares the entries.
  ShaderSet same;
  ASSERT_EQ(same.Load(gs.get(), v.c_str(), 0, p.c_str(), 0, 0, 0, 0, 0, 1), 1);
  EXPECT_EQ(same.vertex, program.vertex);
  EXPECT_EQ(Cache().GetShaderEntry(program.pixel)->uses, 2);

  EXPECT_EQ(ReleaseShaderSet(&same, gs.get()), 1);
  EXPECT_EQ(ReleaseShaderSet(&program, gs.get()), 1);
  const ShaderSet zero{};
  EXPECT_EQ(std::memcmp(&program, &zero, sizeof(zero)), 0);
  EXPECT_EQ(EntriesInUse(), 0);

  // Without its vertex shader a program loads nothing more.
  ShaderSet broken;
  EXPECT_EQ(broken.Load(gs.get(), ShaderPath("none.shd").c_str(), p.c_str()), 0);
  EXPECT_EQ(broken.vertex, -1);
  EXPECT_EQ(broken.pixel, -1);
  EXPECT_EQ(EntriesInUse(), 0);
}

// ---- the list ----

struct ListedSet {
  int32_t set;
  const char* names[kSetStages];  // null: none
  uint8_t flag_a, flag_b, flag_c;
  int32_t value;
  uint32_t layout;
};

class ShaderListTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::memset(sets, 0, sizeof(sets));
    for (int32_t n : {9, 10, 11, 12, 13, 14, 15}) sets[n].flag_a = 1;
    for (ShaderSetRecord& s : sets) s.layout_flags = 0xDEAD0000;  // cleared by an index cell
    std::memset(&names, 0, sizeof(names));
  }
  void Parse(const std::string& text) {
    buffer.assign(text.begin(), text.end());
    buffer.push_back('\0');
    ParseShaderList(buffer.data(), static_cast<uint32_t>(text.size()), sets, &names);
  }
  void Expect(const ListedSet& want) {
    SCOPED_TRACE(want.set);
    for (int32_t s = 0; s < kSetStages; ++s) {
      const char* got = names.names[s][want.set - kFirstListedSet];
      if (want.names[s] == nullptr) {
        EXPECT_EQ(got, nullptr) << s;
      } else {
        EXPECT_STREQ(got, want.names[s]) << s;
      }
    }
    const ShaderSetRecord& r = sets[want.set];
    EXPECT_EQ(r.flag_a, want.flag_a);
    EXPECT_EQ(r.flag_b, want.flag_b);
    EXPECT_EQ(r.flag_c, want.flag_c);
    EXPECT_EQ(r.value, want.value);
    EXPECT_EQ(r.layout_flags, want.layout);
  }

  ShaderSetRecord sets[kShaderSets];
  ShaderListNames names;
  std::vector<char> buffer;  // exactly the text and its zero: a read past shows
};

TEST_F(ShaderListTest, CellsFillTheSetOfTheirIndex) {
  Parse(
      "index,vertex,hull,domain,geometry,pixel,a,b,c,value,l0\r\n"
      "3,v.shd,,,,p.shd\r\n"
      "\"0\",\"quoted.shd\",\",\"\"\",h.shd,d.shd,0,2,-1,-5,1,0,1,,,,,,,,,,,,,1,1\n"
      "61,,,,,g.shd\r"
      ",late.shd\r\n");
  // Three empty cells leave the middle stages without shaders.
  Expect({12, {"v.shd", nullptr, nullptr, nullptr, "p.shd"}, 1, 0, 0, 0, 0});
  // Quotes go, one at each end; a lone quote leaves an empty cell. Flag
  // cells set or clear, the value is signed, layout cells set bits 0 to 15
  // and nothing past column 25 counts.
  Expect({9, {"quoted.shd", nullptr, "\"", "h.shd", "d.shd"}, 0, 1, 1, -5, 0x8005});
  // A line without an index cell goes on with the set of the last one.
  Expect({70, {"late.shd", nullptr, nullptr, nullptr, "g.shd"}, 0, 0, 0, 0, 0});
  // Sets no line names keep what they had.
  EXPECT_EQ(sets[10].layout_flags, 0xDEAD0000u);
  EXPECT_EQ(sets[10].flag_a, 1);
}

TEST_F(ShaderListTest, LinesOfOtherIndicesAreIgnored) {
  Parse(
      "a header, with, commas\n"
      "62,x.shd\n"
      ",y.shd\n"
      "-1,,,,,z.shd\n"
      "text,w.shd\n");  // other text reads as 0
  for (int32_t i = 0; i < kListedSets; ++i) {
    for (int32_t s = 0; s < kSetStages; ++s) {
      if (i != 0 || s != 0) {
        EXPECT_EQ(names.names[s][i], nullptr) << i << " " << s;
      }
    }
  }
  EXPECT_STREQ(names.names[0][0], "w.shd");
}

TEST_F(ShaderListTest, TheHeaderFillsNothing) {
  Parse("0,header.shd\r\n1,a.shd");
  EXPECT_EQ(names.names[0][0], nullptr);
  EXPECT_STREQ(names.names[0][1], "a.shd");
}

// Damaged lists end where their text ends (the buffer is exactly the text
// and its zero, so a read past it shows under the sanitizers).
TEST_F(ShaderListTest, ATextEndsWhereItEnds) {
  for (const char* text : {"", "header", "header\r", "h\n5", "h\n5,", "h\n5,\"", "h\n\"", "h\n,,,,,,,,,,,,,,,,,,,,,,,,,,,,"})
    Parse(text);
  std::string with_zero = "h\n4,a.shd";
  with_zero += '\0';
  with_zero += "\n5,b.shd";
  Parse(with_zero);
  EXPECT_STREQ(names.names[0][4], "a.shd");
  EXPECT_EQ(names.names[0][5], nullptr);
}

// ---- the sets loaded at start-up ----

class ShaderSetsTest : public ShaderTest {};

TEST_F(ShaderSetsTest, StartUpLoadsTheSampleShaders) {
  ASSERT_TRUE(WriteSampleShaders(dir.Path()));
  ASSERT_EQ(Start(), 1);
  ShaderCache& cache = *gs->shader_cache;
  for (int32_t n : {1, 3, 4, 9, 17}) {
    SCOPED_TRACE(n);
    const ShaderSetRecord& set = gs->shader_sets[n];
    ASSERT_GE(set.vertex, 0);
    ASSERT_GE(set.pixel, 0);
    EXPECT_EQ(set.hull, -1);
    EXPECT_EQ(set.domain, -1);
    EXPECT_EQ(set.geometry, -1);
    EXPECT_NE(cache.GetShaderObject(set.vertex), nullptr);
    EXPECT_NE(cache.GetShaderObject(set.pixel), nullptr);
    EXPECT_NE(cache.GetShaderLayout(set.vertex), nullptr);
  }
  // The 2D sets let the device place their elements; the mesh sets take
  // the offsets of the model vertices.
  EXPECT_EQ(Offsets(cache.GetShaderLayout(gs->shader_sets[3].vertex)),
            (std::vector<uint32_t>{gpu::kAppendAligned, gpu::kAppendAligned, gpu::kAppendAligned}));
  EXPECT_EQ(Offsets(cache.GetShaderLayout(gs->shader_sets[9].vertex)),
            (std::vector<uint32_t>{0, 16, 20, 24, 28, 44, 48}));
  EXPECT_EQ(Offsets(cache.GetShaderLayout(gs->shader_sets[17].vertex)),
            (std::vector<uint32_t>{0, 16, 20, 24, 28}));
  // One pixel shader serves both mesh sets.
  EXPECT_EQ(gs->shader_sets[9].pixel, gs->shader_sets[17].pixel);
  EXPECT_EQ(cache.GetShaderEntry(gs->shader_sets[9].pixel)->uses, 2);
  EXPECT_EQ(gs->shader_sets[9].flag_a, 1);
  EXPECT_EQ(gs->shader_sets[17].flag_a, 0);
  // Their constant buffers are those the draws fill.
  ConstantTable* table = gs->GetConstantTable(4);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count[kExecVertex], 4u);
  const uint32_t sizes[] = {192, 32, 16, 32};  // 48, 8, 2 and 7 words
  for (uint32_t i = 0; i < 4; ++i) {
    gpu::BufferDesc desc;
    table->buffers[kExecVertex][i]->GetDesc(&desc);
    EXPECT_EQ(desc.byte_width, sizes[i]) << i;
  }
  ASSERT_EQ(gs->GetConstantTable(1)->count[kExecPixel], 1u);
  // Sets the list does not name, and built-in sets whose files are missing, have none.
  for (int32_t n : {0, 2, 5, 8, 10, 16, 18, 70}) {
    const ShaderSetRecord& set = gs->shader_sets[n];
    EXPECT_EQ(set.vertex, -1) << n;
    EXPECT_EQ(set.pixel, -1) << n;
  }
  // The names went with the list's text.
  for (const auto& stage : gs->listed_names.names)
    for (const char* name : stage) EXPECT_EQ(name, nullptr);
  // The shut-down gives back every shader: the fixture checks the device.
}

TEST_F(ShaderSetsTest, WithoutTheListOnlyTheBuiltInSetsLoad) {
  ASSERT_TRUE(WriteSampleShaders(dir.Path()));
  std::filesystem::remove(ShaderPath("shdlist.csv"));
  ASSERT_EQ(Start(), 1);
  EXPECT_GE(gs->shader_sets[1].vertex, 0);
  EXPECT_GE(gs->shader_sets[4].pixel, 0);
  for (int32_t n = kFirstListedSet; n < kShaderSets; ++n) {
    const ShaderSetRecord& set = gs->shader_sets[n];
    for (int32_t id : {set.vertex, set.hull, set.domain, set.geometry, set.pixel}) EXPECT_EQ(id, -1) << n;
  }
}

// Two sets that share a vertex shader file share its entry, and with it
// the layout made with the layout flags of the set loaded first.
TEST_F(ShaderSetsTest, SetsSharingAVertexShareItsLayout) {
  WriteVertexShader("meshv", kMeshElements);
  WritePixelShader("meshp.shd");
  dir.Write("pcshader/shdlist.csv", ShaderListText({{0, "meshv.shd", "", "", "", "meshp.shd", 0, 0, 0, 0, 0x2},
                                                    {1, "meshv.shd", "", "", "", "meshp.shd"}}));
  ASSERT_EQ(Start(), 1);
  const ShaderSetRecord& first = gs->shader_sets[9];
  const ShaderSetRecord& second = gs->shader_sets[10];
  EXPECT_EQ(first.layout_flags, 0x2u);
  EXPECT_EQ(second.vertex, first.vertex);
  EXPECT_EQ(gs->shader_cache->GetShaderEntry(first.vertex)->uses, 2);
  // Bit 1 of set 9 moves everything after the position by 16 bytes.
  EXPECT_EQ(Offsets(gs->shader_cache->GetShaderLayout(second.vertex)),
            (std::vector<uint32_t>{0, 32, 36, 40, 44}));

  // A set loaded again gives back what it held first; the list's names
  // went with its text.
  gs->LoadListedShaderSet(10);
  EXPECT_EQ(second.vertex, -1);
  EXPECT_EQ(gs->shader_cache->GetShaderEntry(first.vertex)->uses, 1);
  gs->LoadListedShaderSet(-1);
  gs->LoadListedShaderSet(71);
}

// Names come from data: they stay inside "pcshader/" and fit a path, or
// the stage has no shader.
TEST_F(ShaderSetsTest, ListedNamesStayInsideTheShaderFolder) {
  WritePixelShader("p.shd");
  dir.Write("pcshader/sub/other.shd", MinimalShader(gpu::ProgramType::Pixel));
  dir.Write("outside.shd", MinimalShader(gpu::ProgramType::Pixel));
  const std::string long_name = std::string(240, 'n') + ".shd";
  dir.Write("pcshader/shdlist.csv", ShaderListText({{0, "", "", "", "", "../outside.shd"},
                                                    {1, "", "", "", "", "sub/../p.shd"},
                                                    {2, "", "", "", "", long_name},
                                                    {3, "", "", "", "", "/p.shd"}}));
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(gs->shader_sets[9].pixel, -1);
  EXPECT_GE(gs->shader_sets[10].pixel, 0);
  EXPECT_EQ(gs->shader_sets[11].pixel, -1);
  EXPECT_EQ(gs->shader_sets[12].pixel, gs->shader_sets[10].pixel);  // joined below the folder
}

}  // namespace
