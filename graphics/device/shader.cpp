/*
 * Turns shader files into device shaders and gathers them into the numbered sets used for drawing.
 * LoadShaderSets reads the list; parsing puts flags straight into the set records and file names
 * into a temporary table, from which each set then asks the cache for one id per stage. An id is
 * the index of a cache entry and is the handle for looking up its shader and layout. Entries count
 * their uses, so each successful load needs one release. The cache must exist before sets are
 * loaded, and the list text must outlive the names.
 */
#include "graphics/device/shader.h"

#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/sema.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "core/table/whole_file.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/device/vertex_decl.h"

namespace gpu = platform::gpu;

namespace {

constexpr char kShaderFolder[] = "pcshader/";
constexpr char kShaderList[] = "pcshader/shdlist.csv";
// Same order as the name columns and the id pointers in LoadListedShaderSet; the three are indexed
// together and must change together.
constexpr int32_t kStageCodes[kSetStages] = {kStageVertex, kStageHull, kStageDomain, kStageGeometry, kStagePixel};
constexpr int32_t kListColumns = 26;
// Columns 10 to 25 map to layout flag bits 0 to 15.
constexpr int32_t kFirstLayoutColumn = 10;

// The files of the built-in sets (vertex, pixel); sets 0 and 2 have none.
constexpr const char* kBuiltInSets[kFirstListedSet][2] = {
    {nullptr, nullptr},
    {"ntex2dv.shd", "ntex2dp.shd"},
    {nullptr, nullptr},
    {"basic_v.shd", "basic_p.shd"},
    {"basic3v.shd", "basic3p.shd"},
    {"disp_v.shd", "disp_p.shd"},
    {"glow02_v.shd", "glow02_p.shd"},
    {"glows_v.shd", "glows_p.shd"},
    {"disp_v.shd", "disp_p.shd"},
};

// The zero fill also sets the stage to kStageFree, which makes the slot available again.
void EmptyEntry(ShaderCacheEntry& e) {
  if (e.layout != nullptr) e.layout->Release();
  if (e.shader != nullptr) e.shader->Release();
  MemFree(e.bytecode);
  std::memset(&e, 0, sizeof(e));
}

// Translates a cache stage code for the device. False for kStageFree and unknown codes, which
// keeps ShaderId from ever matching a free entry.
bool DeviceStageOf(int32_t code, gpu::Stage* stage) {
  switch (code) {
    case kStageHull: *stage = gpu::Stage::Hull; return true;
    case kStageDomain: *stage = gpu::Stage::Domain; return true;
    case kStageGeometry: *stage = gpu::Stage::Geometry; return true;
    case kStageVertex: *stage = gpu::Stage::Vertex; return true;
    case kStagePixel: *stage = gpu::Stage::Pixel; return true;
    case kStageCompute: *stage = gpu::Stage::Compute; return true;
    default: return false;
  }
}

// The path of a shader file named by data: it must stay inside
// "pcshader/" and fit a path.
bool ShaderFilePath(const char* name, char (&path)[kPathChars]) {
  if (!PathStaysInside(name)) return false;
  const char* folder = GetGraphicsHost().GetProgramFolder();
  // Counts the folder, a slash, the 9 characters of "pcshader/" and the name. The sum must stay
  // below kPathChars to leave room for the terminating zero.
  if (std::strlen(folder) + 1 + sizeof(kShaderFolder) - 1 + std::strlen(name) >= kPathChars) return false;
  StrFormat(path, kPathChars, "%s/%s%s", folder, kShaderFolder, name);
  return true;
}

// One cell of the list applied to the set of the last index cell.
void ApplyCell(char* cell, int32_t column, int32_t* current, ShaderSetRecord (&sets)[kShaderSets],
               ShaderListNames* names) {
  // Quotes go by moving the start and cutting the end, so the cell stays inside the list text and
  // nothing is copied.
  if (*cell == '"') ++cell;
  const size_t length = std::strlen(cell);
  if (length > 0 && cell[length - 1] == '"') cell[length - 1] = '\0';
  // An empty index cell also ends here, so such a line carries on with the set of the line before.
  if (*cell == '\0' || column >= kListColumns) return;
  if (column == 0) {
    const int32_t index = StrToIntDecimal(cell);
    *current = index >= 0 && index < kListedSets ? index : -1;
    // Later columns only add bits, so the flags start from zero each time an index is read. Index
    // 5 stands for set 14.
    if (*current >= 0) sets[*current + kFirstListedSet].layout_flags = 0;
    return;
  }
  if (*current < 0) return;
  ShaderSetRecord& set = sets[*current + kFirstListedSet];
  if (column <= kSetStages) {
    // Only the pointer is kept. Should two lines name the same stage of a set, the later one wins.
    names->names[column - 1][*current] = cell;
    return;
  }
  const int32_t value = StrToIntDecimal(cell);
  switch (column) {
    case 6: set.flag_a = value != 0; break;
    case 7: set.flag_b = value != 0; break;
    case 8: set.flag_c = value != 0; break;
    case 9: set.value = value; break;
    default:
      // Column 12, for example, sets bit 2, which is the value 4.
      if (value != 0) set.layout_flags |= 1u << (column - kFirstLayoutColumn);
      break;
  }
}

}  // namespace

// ---- the cache ---------------------------------------------------------------

void ShaderCache::Init(GraphicSystem* owner, int32_t entry_count) {
  gs = owner;
  // Stays 0 until the block is allocated and zeroed, so after a failed allocation each id is out
  // of range.
  capacity = 0;
  entries = entry_count > 0 ? static_cast<ShaderCacheEntry*>(
                                  MemAlloc(static_cast<uint32_t>(entry_count) * sizeof(ShaderCacheEntry), "XLibShd"))
                            : nullptr;
  if (entries == nullptr) return;
  std::memset(entries, 0, static_cast<size_t>(entry_count) * sizeof(ShaderCacheEntry));
  capacity = entry_count;
}

// Empties each used entry whatever its use count, so no id may be used afterwards.
void ShaderCache::Exit() {
  for (int32_t id = 0; id < capacity; ++id) {
    if (entries[id].stage != kStageFree) EmptyEntry(entries[id]);
  }
  MemFree(entries);
  entries = nullptr;
  capacity = 0;
}

// Looks for a shared entry first and loads the file only when there is none. The caller owns one
// use of the returned id and gives it back through ReleaseShader.
int32_t ShaderCache::ShaderId(int32_t stage, const char* path, uint32_t layout_flags) {
  gpu::Stage device_stage;
  if (!DeviceStageOf(stage, &device_stage) || path == nullptr) return -1;
  // A file name too long for a key shares no entry: two such names could
  // only be told apart past the key's end.
  char key[sizeof(ShaderCacheEntry::key)];
  const bool keyed = MakeFileKey(key, path) == 0 && key[0] != '\0';
  if (keyed) {
    for (int32_t id = 0; id < capacity; ++id) {
      ShaderCacheEntry& e = entries[id];
      // The layout flags take no part in the match: a shared vertex shader keeps the layout made
      // with the flags of its first load.
      if (e.stage == stage && std::strcmp(e.key, key) == 0) {
        ++e.uses;
        return id;
      }
    }
  }
  int32_t id = 0;
  while (id < capacity && entries[id].stage != kStageFree) ++id;
  // The table does not grow, since ids are indexes into it.
  if (id >= capacity) return -1;
  ShaderCacheEntry& e = entries[id];
  std::memset(&e, 0, sizeof(e));
  uint32_t size = 0;
  // The entry is filled in only after the read succeeds, so a file that cannot be read leaves the
  // slot free.
  void* code = ReadWholeFile(path, 0, "tmpshdbuf", kMemFront, &size);
  if (code == nullptr) return -1;
  if (keyed) std::memcpy(e.key, key, sizeof(e.key));
  e.uses = 1;
  e.stage = stage;
  e.bytecode = code;
  e.bytecode_size = size;

  // Without a device, or when it refuses the code, the entry still holds the bytes and has an id;
  // only its shader pointer is null.
  if (gs != nullptr && gs->device != nullptr) {
    SemaGuard lock(gs->device_sema);
    if (gpu::Failed(gs->device->CreateShader(device_stage, code, size, &e.shader))) {
      e.shader = nullptr;
      ReportBadData(path, "the device takes no shader from its %u bytes", size);
    }
    // The layout is built with the vertex shader's bytecode, because the device checks it against
    // the shader's inputs.
    if (stage == kStageVertex) e.layout = VertexDecl(path, code, size, layout_flags);
  }
  return id;
}

// Checks the range only: a free entry is returned too, with null shader and layout.
ShaderCacheEntry* ShaderCache::GetShaderEntry(int32_t id) {
  return id >= 0 && id < capacity ? &entries[id] : nullptr;
}

gpu::InputLayout* ShaderCache::GetShaderLayout(int32_t id) {
  const ShaderCacheEntry* e = GetShaderEntry(id);
  return e != nullptr ? e->layout : nullptr;
}

gpu::Shader* ShaderCache::GetShaderObject(int32_t id) {
  const ShaderCacheEntry* e = GetShaderEntry(id);
  return e != nullptr ? e->shader : nullptr;
}

bool ShaderCache::ReleaseShader(int32_t id) {
  ShaderCacheEntry* e = GetShaderEntry(id);
  // A free entry is turned away, so its count cannot drop below zero.
  if (e == nullptr || e->stage == kStageFree) return false;
  // With two uses the first release leaves the entry alone and the second empties it. The id can
  // then go to another shader, so the holder must forget it.
  if (--e->uses <= 0) EmptyEntry(*e);
  return true;
}

// ---- stand-alone programs ---------------------------------------------------------

int32_t ShaderSet::Load(GraphicSystem* gs, const char* vertex_path, const char* pixel_path) {
  // All ids start at -1 so that a failed load leaves nothing to release. Ids held before the call
  // are overwritten, not released.
  vertex = pixel = hull = domain = geometry = -1;
  hull_param = 0;
  ShaderCache* cache = gs != nullptr ? gs->shader_cache : nullptr;
  if (cache == nullptr) return 0;
  vertex = cache->ShaderId(kStageVertex, vertex_path, 0);
  if (vertex < 0) return 0;
  // A pixel shader that fails leaves -1 and the result is still 1; callers that need it must test
  // the id.
  pixel = cache->ShaderId(kStagePixel, pixel_path, 0);
  return 1;
}

int32_t ShaderSet::Load(GraphicSystem* gs, const char* vertex_path, int32_t, const char* pixel_path, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int32_t) {
  return Load(gs, vertex_path, pixel_path);
}

int32_t ReleaseShaderSet(ShaderSet* program, GraphicSystem* gs) {
  if (program == nullptr) return 1;
  ShaderCache* cache = gs != nullptr ? gs->shader_cache : nullptr;
  for (int32_t id : {program->vertex, program->pixel, program->hull, program->domain, program->geometry})
    if (id >= 0 && cache != nullptr) cache->ReleaseShader(id);
  std::memset(program, 0, sizeof(*program));
  return 1;
}

// ---- the shader list and the sets ---------------------------------------------------

void ParseShaderList(char* text, uint32_t length, ShaderSetRecord (&sets)[kShaderSets], ShaderListNames* names) {
  char* p = text;
  char* const end = text + strnlen(text, length);
  // The header line goes whole, commas and all.
  while (p < end && *p != '\r' && *p != '\n') ++p;
  // Lives across lines, which is what lets a line without an index add to the set before it.
  int32_t current = -1;
  while (p < end) {
    // Skips blank lines and the second half of a CR LF pair.
    if (*p == '\r' || *p == '\n') {
      ++p;
      continue;
    }
    for (int32_t column = 0;; ++column) {
      char* cell = p;
      while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
      // The separator is kept before it is overwritten, because it decides whether the line goes
      // on. A comma at the end of a line gives one last empty cell, which ApplyCell ignores.
      const char stop = p < end ? *p : '\0';
      *p = '\0';  // at the text's end this is its terminating zero
      ApplyCell(cell, column, &current, sets, names);
      if (stop != ',') break;
      ++p;
    }
    if (p < end) ++p;
  }
}

// Loads all sets. When the list cannot be read, the built-in sets still load and the listed ones
// end up without shaders.
void GraphicSystem::LoadShaderSets() {
  std::memset(&listed_names, 0, sizeof(listed_names));
  char path[kPathChars];
  const char* folder = GetGraphicsHost().GetProgramFolder();
  uint8_t* text = nullptr;
  uint32_t size = 0;
  // sizeof already counts the terminating zero; the strict comparison leaves the one character for
  // the slash.
  if (std::strlen(folder) + sizeof(kShaderList) < kPathChars) {
    StrFormat(path, kPathChars, "%s/%s", folder, kShaderList);
    text = ReadWholeFile(path, 1, "tmpbuf", kMemBack, &size);
  }
  if (text != nullptr) ParseShaderList(reinterpret_cast<char*>(text), size, shader_sets, &listed_names);
  for (int32_t n = 0; n < kShaderSets; ++n) LoadListedShaderSet(n);
  // The names point into the text: they go with it.
  MemFree(text);
  std::memset(&listed_names, 0, sizeof(listed_names));
}

// Replaces the five shaders of one set. A listed set finds its names only while LoadShaderSets
// runs; at other times the table is empty and the call just releases what the set holds.
void GraphicSystem::LoadListedShaderSet(int32_t n) {
  if (n < 0 || n >= kShaderSets) return;
  ShaderSetRecord& set = shader_sets[n];
  int32_t* const ids[kSetStages] = {&set.vertex, &set.hull, &set.domain, &set.geometry, &set.pixel};
  for (int32_t s = 0; s < kSetStages; ++s) {
    int32_t& id = *ids[s];
    // The old use goes first and the id becomes -1, so a stage whose new file is missing or
    // refused is left with none.
    if (id >= 0 && shader_cache != nullptr) shader_cache->ReleaseShader(id);
    id = -1;
    const char* name = nullptr;
    if (n < kFirstListedSet) {
      // Built-in sets have files for the first and last stage only, vertex and pixel.
      if (s == 0) name = kBuiltInSets[n][0];
      if (s == kSetStages - 1) name = kBuiltInSets[n][1];
    } else {
      name = listed_names.names[s][n - kFirstListedSet];
    }
    char path[kPathChars];
    if (name == nullptr || *name == '\0' || shader_cache == nullptr || !ShaderFilePath(name, path)) continue;
    // Listed sets get the mesh layout bits on top of their own flags; built-in sets pass 0.
    const uint32_t flags = n >= kFirstListedSet ? set.layout_flags | kMeshLayoutFlags : 0;
    id = shader_cache->ShaderId(kStageCodes[s], path, flags);
  }
}
