// Shaders: the cache that keeps each compiled shader file's device object
// once, shared by file name and stage, and the numbered shader sets that
// model and 2D drawing use. Sets 0 to 8 are built in; sets 9 to 70 come from
// the shader list "pcshader/shdlist.csv", whose line with list index i
// describes set i + 9.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphicSystem;

// Stage codes of the cache and the command cues.
constexpr int32_t kStageFree = 0;
constexpr int32_t kStageHull = 2;
constexpr int32_t kStageDomain = 3;
constexpr int32_t kStageGeometry = 4;
constexpr int32_t kStageVertex = 5;
constexpr int32_t kStagePixel = 6;
constexpr int32_t kStageCompute = 7;

constexpr int32_t kShaderSets = 71;
constexpr int32_t kShaderCacheEntries = 256;
constexpr int32_t kFirstListedSet = 9;
constexpr int32_t kListedSets = kShaderSets - kFirstListedSet;  // list indices 0 to 61
// The stages of a set in the order of the list's name columns and of the
// record's ids: vertex, hull, domain, geometry, pixel.
constexpr int32_t kSetStages = 5;

struct ShaderSetRecord {
  int32_t vertex, hull, domain, geometry, pixel;  // shader ids, -1 none
  uint8_t flag_a, flag_b, flag_c;
  int32_t value;
  uint32_t layout_flags;
};

// A stand-alone shader program, bound whole by the cue's shader-set command.
struct ShaderSet {
  int32_t vertex, pixel, hull, domain, geometry;  // shader ids, -1 none
  int32_t hull_param;                             // the hull shader's control-point count

  // Loads the vertex shader (layout flags 0) and, when that succeeded, the
  // pixel shader; no hull, domain or geometry shader. 1, or 0 when the
  // vertex shader fails (the pixel id is then -1 as well).
  int32_t Load(GraphicSystem* gs, const char* vertex_path, const char* pixel_path);
  // The same; the other values are not read (callers pass 0).
  int32_t Load(GraphicSystem* gs, const char* vertex_path, int32_t unused1, const char* pixel_path, int32_t unused2,
               int32_t unused3, int32_t unused4, int32_t unused5, int32_t unused6, int32_t unused7);
};

// The stage codes a program's constants and textures go to: 5 for its
// vertex stage, 6 for its pixel stage.
inline int32_t GetVertexStageId(const ShaderSet* /*program*/) { return kStageVertex; }
inline int32_t GetPixelStageId(const ShaderSet* /*program*/) { return kStagePixel; }

// Releases each of the program's five shaders that it holds and sets all
// six words to 0. 1.
int32_t ReleaseShaderSet(ShaderSet* program, GraphicSystem* gs);

struct ShaderCacheEntry {
  char key[32];  // the lower-case file name; empty for a name too long to share
  int32_t stage;  // kStageFree marks a free entry
  int32_t uses;
  platform::gpu::InputLayout* layout;
  platform::gpu::Shader* shader;
  void* bytecode;
  uint32_t bytecode_size;
};

struct ShaderCache {
  ShaderCacheEntry* entries;
  int32_t capacity;
  GraphicSystem* gs;

  // Takes the entry block from the arena; without it the capacity is 0 and
  // every load fails.
  void Init(GraphicSystem* owner, int32_t entry_count);
  // Releases what the entries still hold and the entry block.
  void Exit();

  // The shader of the file for the stage (2 to 7): the entry of the same
  // file name and stage with one use more, else a new entry that holds the
  // file's bytes, the device shader (none when the device refuses it) and,
  // for a vertex shader, its input layout from the declaration beside it
  // with these layout flags. -1 for another stage, a full cache or a file
  // that cannot be read.
  int32_t ShaderId(int32_t stage, const char* path, uint32_t layout_flags);
  ShaderCacheEntry* GetShaderEntry(int32_t id);
  platform::gpu::InputLayout* GetShaderLayout(int32_t id);
  platform::gpu::Shader* GetShaderObject(int32_t id);
  // Drops one use; at none the entry's objects and bytecode go.
  bool ReleaseShader(int32_t id);
};

// The shader file names of the listed sets, by stage and list index; they
// point into the list text and live as long as it.
struct ShaderListNames {
  const char* names[kSetStages][kListedSets];
};

// Parses the shader list: `length` bytes followed by a terminating zero (the
// text ends at its first zero); cells are cut in place. The first line is a
// header. On every other line, cells separated by commas, each with one
// leading and one trailing double quote removed; empty cells change nothing.
// Column 0 names the list index (0 to 61, else the line's cells are ignored)
// and clears the set's layout flags; columns 1 to 5 name the files of the
// vertex, hull, domain, geometry and pixel stages; 6 to 8 the flag bytes
// (non-zero sets); 9 the value; 10 to 25 set the layout flag bits 0 to 15
// when non-zero. A line's cells belong to the set of the last column-0 cell
// read.
void ParseShaderList(char* text, uint32_t length, ShaderSetRecord (&sets)[kShaderSets], ShaderListNames* names);
