// Shaders: the cache that keeps each compiled shader file's device object
// once, shared by file name and stage, and the numbered shader sets that
// model and 2D drawing use.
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

  // The vertex shader at the first path, then, when it loaded, the pixel
  // shader at the second; no hull, domain or geometry stage. 1, or 0 when
  // the vertex shader did not load (the pixel id is then -1).
  int32_t Load(GraphicSystem* gs, const char* vertex_path, const char* pixel_path);
};

// Releases each stage the program holds and clears all six words. 1.
int32_t ReleaseShaderSet(ShaderSet* set, GraphicSystem* gs);

struct ShaderCacheEntry {
  char key[32];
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

  // The shader of the stage (2 to 7) at the path, shared with an earlier
  // load of the same file name and stage; -1 for a bad stage, a full cache
  // or a file that cannot be opened.
  int32_t ShaderId(int32_t stage, const char* path, uint32_t layout_flags);
  ShaderCacheEntry* GetShaderEntry(int32_t id);
  platform::gpu::InputLayout* GetShaderLayout(int32_t id);
  platform::gpu::Shader* GetShaderObject(int32_t id);
  // Drops one use; at none the entry's objects and bytecode go.
  bool ReleaseShader(int32_t id);
};
