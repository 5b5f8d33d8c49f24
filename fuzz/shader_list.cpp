// The shader list "pcshader/shdlist.csv" and the shader-set files it names.
//
// The list alone, parsed over any text: nothing is read or written outside
// the text and its terminating zero (the input is copied to a block of
// exactly that size), every name points into the text and ends inside it,
// and the set records take only their flag bytes, values and the 16
// layout-flag bits.
//
// Then the whole load on a started graphics system on the headless gpu: the
// list and the shader files with their declarations are read from the
// program folder, each file through the container reader of the device
// (chunks, signatures, program and checksum) and its declaration into an
// input layout; every set's constant buffers are made from the files'
// reflection, and a stand-alone program is loaded as the game's passes load
// theirs. Every id a set holds is an entry of its stage used once per
// holder, holding the file's bytes; once all is released the cache is empty
// and no device object is left.
//
// Input, as parts: the list; the files "a.shd", "b.shd", "c.shd" (also the
// built-in sets' "basic_v.shd", "basic_p.shd" and "ntex2dv.shd"); the
// declarations "a.ssf" (also "basic_v.ssf") and "b.ssf" (also
// "ntex2dv.ssf"); an options byte whose bits 0 to 2 give files a to c a
// right checksum, so that the reader's later checks are reached.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/harness.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/shader.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader_container.h"
#include "platform/window/window.h"
#include "tests/support/fake_graphics_host.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;

namespace {

enum Part { kList, kFileA, kFileB, kFileC, kDeclA, kDeclB, kOptions, kParts };

struct World {
  FakeGraphicsHost host;
  GraphicSystem* gs = nullptr;
  CTexMgr* tex = nullptr;
  ShaderSetRecord sets[kShaderSets];  // as the start-up left them
  size_t device_objects = 0;
};

World* g_world = nullptr;

void CheckListParse(std::string_view list) {
  std::vector<char> text(list.begin(), list.end());
  text.push_back('\0');
  ShaderSetRecord sets[kShaderSets];
  std::memset(sets, 0, sizeof(sets));
  ShaderListNames names;
  std::memset(&names, 0, sizeof(names));
  ParseShaderList(text.data(), static_cast<uint32_t>(list.size()), sets, &names);

  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const auto& stage : names.names) {
    for (const char* name : stage) {
      if (name == nullptr) continue;
      FuzzCheck(name >= begin && name < end, "a name outside the text");
      FuzzCheck(std::memchr(name, 0, static_cast<size_t>(end - name)) != nullptr, "a name that does not end");
      FuzzCheck(*name != '\0', "an empty name kept");
    }
  }
  for (int32_t n = 0; n < kShaderSets; ++n) {
    const ShaderSetRecord& s = sets[n];
    FuzzCheck(s.vertex == 0 && s.hull == 0 && s.domain == 0 && s.geometry == 0 && s.pixel == 0,
              "the list changed a shader id");
    FuzzCheck(s.flag_a <= 1 && s.flag_b <= 1 && s.flag_c <= 1, "a flag byte other than 0 or 1");
    FuzzCheck(s.layout_flags <= 0xFFFF, "a layout flag above bit 15");
    if (n < kFirstListedSet) FuzzCheck(s.value == 0 && s.layout_flags == 0 && s.flag_a == 0, "a built-in set changed");
  }
}

// A file's bytes, with the right checksum when asked.
std::vector<uint8_t> FileBytes(std::string_view part, bool right_checksum) {
  std::vector<uint8_t> bytes(part.begin(), part.end());
  if (right_checksum && bytes.size() >= gpu::kContainerHashedFrom)
    gpu::ComputeContainerChecksum(bytes.data(), bytes.size(), bytes.data() + gpu::kContainerChecksumAt);
  return bytes;
}

std::string_view Text(const std::vector<uint8_t>& bytes) { return AsText(bytes); }

int32_t HeldBy(const ShaderSetRecord (&sets)[kShaderSets], const ShaderSet& program, int32_t id) {
  int32_t holders = 0;
  for (const ShaderSetRecord& s : sets)
    for (int32_t held : {s.vertex, s.hull, s.domain, s.geometry, s.pixel}) holders += held == id;
  for (int32_t held : {program.vertex, program.pixel, program.hull, program.domain, program.geometry})
    holders += held == id;
  return holders;
}

void CheckCache(GraphicSystem& gs, const ShaderSet& program) {
  static constexpr int32_t kStages[] = {kStageVertex, kStageHull, kStageDomain, kStageGeometry, kStagePixel};
  for (const ShaderSetRecord& s : gs.shader_sets) {
    const int32_t ids[] = {s.vertex, s.hull, s.domain, s.geometry, s.pixel};
    for (int32_t i = 0; i < kSetStages; ++i) {
      if (ids[i] < 0) {
        FuzzCheck(ids[i] == -1, "an id below -1");
        continue;
      }
      const ShaderCacheEntry* e = gs.shader_cache->GetShaderEntry(ids[i]);
      FuzzCheck(e != nullptr && e->stage == kStages[i], "a set holds an entry of another stage");
    }
  }
  ShaderCache& cache = *gs.shader_cache;
  for (int32_t id = 0; id < cache.capacity; ++id) {
    const ShaderCacheEntry& e = cache.entries[id];
    if (e.stage == kStageFree) continue;
    FuzzCheck(e.uses == HeldBy(gs.shader_sets, program, id), "an entry's uses are not its holders");
    FuzzCheck(e.bytecode != nullptr && e.bytecode_size > 0, "an entry without the file's bytes");
    FuzzCheck(std::memchr(e.key, 0, sizeof(e.key)) != nullptr, "a key without its end");
    FuzzCheck(e.layout == nullptr || e.stage == kStageVertex, "a layout on another stage than the vertex one");
  }
}

void ReleaseEverything(GraphicSystem& gs, ShaderSet& program) {
  ReleaseShaderSet(&program, &gs);
  for (ShaderSetRecord& set : gs.shader_sets) {
    for (int32_t* id : {&set.vertex, &set.hull, &set.domain, &set.geometry, &set.pixel}) {
      if (*id >= 0) FuzzCheck(gs.shader_cache->ReleaseShader(*id), "a held id cannot be released");
      *id = -1;
    }
  }
  for (int32_t id = 0; id < gs.shader_cache->capacity; ++id)
    FuzzCheck(gs.shader_cache->entries[id].stage == kStageFree, "an entry outlived its last holder");
}

}  // namespace

void FuzzSetUp() {
  g_world = new World;
  World& w = *g_world;
  const std::string folder(kFuzzFolder, sizeof(kFuzzFolder) - 2);  // without the last "/"
  w.host.program_folder = folder;
  w.host.ApplyWindowSize(1280, 720);
  SetGraphicsHost(&w.host);
  w.gs = new GraphicSystem();
  w.tex = new CTexMgr();
  FuzzCheck(w.gs->Init(w.tex, 0) == 1, "the graphics system does not start");
  std::memcpy(w.sets, w.gs->shader_sets, sizeof(w.sets));
  w.device_objects = gpu::headless::LiveObjectCount();
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<SsfElement> mesh = {{"F32", 4, "position", "POSITION"}, {"S8N", 4, "normal", "NORMAL"},
                                        {"U8N", 4, "color", "COLOR"},       {"U8N", 4, "color2", "COLOR1"},
                                        {"F32", 2, "uv", "TEXCOORD"},       {"U8N", 4, "weights", "BLENDWEIGHT"},
                                        {"U8", 4, "bones", "BLENDINDICES"}};
  const std::vector<SsfElement> flat = {{"U8N", 4, "color", "COLOR"}, {"F32", 3, "position", "POSITION"}};
  const std::vector<uint8_t> vertex = ShaderContainerWriter()
                                          .Reflection({{"Transforms", 192}, {"Colours", 32}, {"Bones", 16384}})
                                          .InputSignature(SsfInputSignature(mesh))
                                          .OutputSignature({{"SV_Position", 0, kSystemPosition, 3, 0, 0xF, 0xF}})
                                          .Program(gpu::ProgramType::Vertex, 4, 0)
                                          .Build();
  const std::vector<uint8_t> pixel = ShaderContainerWriter()
                                         .Reflection({{"PixelConstants", 16}})
                                         .InputSignature({{"SV_Position", 0, kSystemPosition, 3, 0, 0xF, 0xF}})
                                         .OutputSignature({{"SV_Target", 0, kSystemTarget, 3, 0, 0xF, 0xF}})
                                         .Program(gpu::ProgramType::Pixel, 4, 0)
                                         .Build();
  const std::vector<uint8_t> hull = MinimalShader(gpu::ProgramType::Hull);
  const std::vector<uint8_t> flat_vertex = ShaderContainerWriter()
                                               .InputSignature(SsfInputSignature(flat))
                                               .Program(gpu::ProgramType::Vertex, 5, 0)
                                               .Build();
  const std::string decl = SsfText(mesh);
  const std::string flat_decl = SsfText(flat, "\n");
  const std::string options(1, '\0');

  ShaderListRow skinned{0, "a.shd", "", "", "", "b.shd", 1, 0, 1, 7, 0x5001};
  ShaderListRow tessellated{8, "a.shd", "c.shd", "c.shd", "", "b.shd"};
  ShaderListRow swapped{61, "b.shd", "", "", "a.shd", "a.shd", 0, 1, 0, -3, 0xFFFF};
  const std::string list = ShaderListText({skinned, tessellated, swapped});
  seeds.Add(FuzzJoin({list, Text(vertex), Text(pixel), Text(hull), decl, flat_decl, options}));
  seeds.Add(FuzzJoin({ShaderListText({{3, "\"a.shd\"", "", "", "", "b.shd"}, {3, "", "", "", "", "c.shd"}}),
                      Text(flat_vertex), Text(pixel), Text(vertex), flat_decl, decl, options}));
  // Checksums left for the harness to put right.
  std::vector<uint8_t> unsummed = vertex;
  std::memset(unsummed.data() + gpu::kContainerChecksumAt, 0, gpu::kContainerChecksumBytes);
  seeds.Add(FuzzJoin({list, Text(unsummed), Text(pixel), Text(hull), decl, flat_decl, std::string(1, '\x07')}));
  seeds.Add(std::string_view("head,er\r\n\"3\",\"v.shd\",,,,\"p.shd\"\r,late.shd\n62,x\n-1,y\n61,,,,,,1,1,1,-5,1,1,1,1,1"));
  seeds.Add(FuzzJoin({"h\n0,../a.shd,,,,b.shd\n1,a.shd,a.shd,a.shd,a.shd,a.shd", Text(vertex), Text(pixel)}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, kParts);
  CheckListParse(parts[kList]);

  World& w = *g_world;
  GraphicSystem& gs = *w.gs;
  const uint8_t options = parts[kOptions].empty() ? 0 : static_cast<uint8_t>(parts[kOptions][0]);
  const std::vector<uint8_t> a = FileBytes(parts[kFileA], (options & 1) != 0);
  const std::vector<uint8_t> b = FileBytes(parts[kFileB], (options & 2) != 0);
  const std::vector<uint8_t> c = FileBytes(parts[kFileC], (options & 4) != 0);
  const FuzzFile files[] = {
      {"pcshader/shdlist.csv", parts[kList]}, {"pcshader/a.shd", Text(a)},       {"pcshader/b.shd", Text(b)},
      {"pcshader/c.shd", Text(c)},            {"pcshader/a.ssf", parts[kDeclA]}, {"pcshader/b.ssf", parts[kDeclB]},
      {"pcshader/basic_v.shd", Text(a)},      {"pcshader/basic_p.shd", Text(b)}, {"pcshader/ntex2dv.shd", Text(c)},
      {"pcshader/basic_v.ssf", parts[kDeclA]}, {"pcshader/ntex2dv.ssf", parts[kDeclB]},
  };

  std::memcpy(gs.shader_sets, w.sets, sizeof(w.sets));
  gs.LoadShaderSets();
  ShaderSet program;
  const std::string folder = FuzzPath("pcshader/");
  program.Load(&gs, (folder + "b.shd").c_str(), (folder + "a.shd").c_str());
  CheckCache(gs, program);
  for (int32_t n = 0; n < kShaderSets; ++n) gs.GetConstantTable(n);
  gs.FreeConstantTables();
  ReleaseEverything(gs, program);
  FuzzCheck(gpu::headless::LiveObjectCount() == w.device_objects, "device objects outlived their shaders");
}
