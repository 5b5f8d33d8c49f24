// The mesh object of a model node: the device side of its drawn parts,
// shared by every instance of the node. The model code allocates it, clears
// it and initialises it with InitCpMCObj; SetMeshData builds its buffers
// from the node's packs and DrawMesh records the drawing of its parts.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "graphics/device/shader.h"
#include "model/mesh_data/mesh_part.h"
#include "platform/gpu/gpu.h"

class CTexMgr;
struct CpMCObj;
struct GraphicSystem;
struct ModelMaterial;
struct RenderStateCache;
struct VertexPack;
struct VertexPackIndex;

// What the constant caches hold before anything was uploaded, so that the
// first comparison always sends (bits 0xC973DDDB).
constexpr float kConstantUnset = -998877.6875f;

// The object's constant buffers, in the order they are created: thirteen
// single ones, two groups of five, and (after the per-part records) three
// more. Sizes in bytes.
constexpr int kMeshConstantBuffers = 26;
constexpr int kMeshConstantGroup1 = 13;  // first of the first group of five
constexpr int kMeshConstantGroup2 = 18;  // first of the second group of five
constexpr int kMeshConstantTail = 23;    // first of the three made after the per-part records
constexpr uint32_t kMeshConstantBytes[kMeshConstantBuffers] = {
    192, 16, 32, 16, 12, 16, 12, 16, 48, 4, 16, 64, 64,  //
    64,  64, 64, 64, 64,                                  //
    64,  64, 64, 64, 64,                                  //
    16,  16, 192};
// Each buffer's cached copy lies in one array, in buffer order.
constexpr uint32_t MeshConstantCacheAt(int buffer) {
  uint32_t floats = 0;
  for (int i = 0; i < buffer; ++i) floats += kMeshConstantBytes[i] / 4;
  return floats;
}
constexpr uint32_t kMeshConstantCacheFloats = MeshConstantCacheAt(kMeshConstantBuffers);

// Per part, three constant buffers of 32 bytes with the bytes last uploaded
// into each. From the runtime heap.
struct MeshPartConstants {
  struct Pair {
    float cache[8];
    platform::gpu::Buffer* buffer;
  };
  Pair pair[3];
};

// The part's corners: x, y, z of the source pack's box minimum and maximum.
struct MeshCorners {
  float min[3];
  float max[3];
};

// What DrawMesh hands to the draw callbacks.
struct MeshDrawContext {
  int32_t set;        // the shader set drawn with
  int32_t listedSet;  // list index + 9, the set asked for
  const Mat44* world;
  const Mat44* view;
  const Mat44* projection;
  const Vec4* extra;           // or null
  const Vec4* materialColour;  // or null: (1, 1, 1, 1)
  const Vec4* additiveColour;  // or null: (0, 0, 0, 0)
  int32_t forcedBlend;         // -1 none
  int32_t forcedCull;          // -1 none
  int32_t overrideArg1;
  // Of the set drawn with, in the order vertex, hull, domain, geometry,
  // pixel: shader ids (-1 none) and stage codes (0 for an absent stage).
  int32_t shaderIds[5];
  int32_t stageCodes[5];
  GraphicSystem* gs;
  CTexMgr* texMgr;
  CpMCObj* mesh;
};

// What the per-part callbacks receive.
struct MeshPartRecord {
  const MeshDrawContext* context;
  int32_t part;
  int32_t newMaterial;  // 1: the first part of a material in this draw
  MeshPart copy;
};

// The question the culling hook answers for one part.
struct MeshCullQuery {
  int32_t kind;  // 1: a part of a mesh
  const Mat44* world;
  const Mat44* view;
  const Mat44* projection;
  const CpMCObj* mesh;
  int32_t part;
};

struct CpMCObj {
  int32_t sharedIndex;  // index in the shared mesh table; -1 unregistered
  int32_t partCount;

  // ---- per part, in the "SetData" block ----
  platform::gpu::Buffer** vertexBuffers;  // null for a part without vertices
  platform::gpu::Buffer** indexBuffers;   // null for a part without indices
  uint32_t* layoutFlags;                  // what each vertex buffer was built with
  VertexPack* packs;                      // the object's own copies in its layout
  VertexPackIndex* indices;               // the object's own copies of the index lists
  MeshPart* parts;
  MeshCorners* corners;
  Vec4* spheres;           // centre x, y, z and radius in the node's space
  int16_t* materialIndex;  // into the node's materials; -1 for none
  Mat44* boneMatrices;     // B + 1: the bones, then the identity for vertices without one
  uint8_t (*boneMap)[8];   // the first eight bone numbers of each part's palette; with bones only
  void* setData;

  uint32_t deviceBytes;  // vertex and index bytes uploaded by the last set-up
  int32_t boneCount;
  uint8_t usesBones;
  uint8_t setUp;  // 1 once SetMeshData has completed
  uint32_t frameStamp;  // the graphics frame counter at the last draw

  // ---- for the draw callbacks ----
  platform::gpu::Buffer* constantBuffers[kMeshConstantBuffers];
  float constantCache[kMeshConstantCacheFloats];
  int32_t partConstantCount;
  MeshPartConstants** partConstants;  // null entries where the heap had no room

  // The start state of a cleared object: no parts, no buffers, every
  // constant cache unset. Returns 0.
  int InitCpMCObj();
  // Sets the object up from a node's packs, index lists and materials:
  // per part its vertex and index buffer, material and bounds; for the
  // whole object the bone data and the constant buffers. Nothing when
  // already set up and not forced, or for a part count below 1. Material
  // numbers outside the `materialCount` records given give no material.
  // Returns 0.
  int SetMeshData(const VertexPack* packs, const VertexPackIndex* indices, int32_t partCount,
                  const ModelMaterial* materials, int32_t force, int32_t listIndex, int32_t unused, int32_t boneCount,
                  int32_t materialCount);
  // Releases every buffer and the part arrays; the object is back in its
  // start state (its shared-table index kept).
  void ReleaseCpMCObj();
  // Records the drawing of every part with the shader set of the list index
  // (the hooks may choose another). Callers test the draw mask first.
  // Returns 1.
  int DrawMesh(const Mat44* world, const Mat44* view, const Mat44* projection, int32_t listIndex,
               int32_t overrideArg1, int32_t overrideArg2, const Vec4* extra, const Vec4* materialColour,
               const Vec4* additiveColour, int32_t forcedBlend, int32_t forcedCull, int32_t unused1,
               int32_t unused2);
  // Each part's four stage textures, loaded by the names of its material
  // (slot -1 for an empty name); a part with a translucent texture is no
  // longer opaque. 0 for an object without parts, else 1.
  int LoadMeshTextures(const ModelMaterial* materials, int32_t count, int32_t unused);
  // Blend value and opaque flag of every part by a blend code: 1, 2, 3, 14
  // and 15 blend 1, 2, 5, 3 and 4; 4 draws unblended where it may (opaque
  // flag 1); any other code blends 0. Returns 1.
  int SetMeshBlendMode(int32_t code);
  // The slot goes to the stage of the part; nothing for a part or stage
  // outside the object. Returns 0.
  int SetMeshPartTexture(int32_t part, int32_t slot, int32_t unused, int32_t stage);
  // Copies the matrices of the bones into the bone matrices, when the mesh
  // uses bones; never more than its bone count, so the identity after the
  // last bone stays.
  void CopyBoneMatrices(const Mat44* matrices, int32_t count);

  float* ConstantCache(int buffer) { return constantCache + MeshConstantCacheAt(buffer); }
};

// The shader set a list index names (index + 9); -1 for an index that
// names none.
inline int32_t ListedSet(int32_t listIndex) {
  return listIndex >= -kFirstListedSet && listIndex < kListedSets ? listIndex + kFirstListedSet : -1;
}

// The part's render states: blend (forced, else by its blend value and
// opaque flag against the material colour's alpha), cull, alpha test,
// texture addressing and filter. True when the part set the cull state.
bool ApplyMeshPartStates(GraphicSystem& gs, const MeshPart& part, int32_t forcedBlend, int32_t forcedCull,
                         const Vec4* materialColour);
// Puts the states a draw may have changed back to the saved values,
// recording only those that differ.
void RestoreRenderStates(GraphicSystem& gs, const RenderStateCache& saved);

// The engine's constant callbacks: matrices, colours, bones and the fog,
// light and shadow blocks by set for the vertex stage; the alpha-test and
// blend words and the stage textures for the pixel stage.
void DefaultVertexConstants(const MeshDrawContext* context);
void DefaultPixelConstants(const MeshPartRecord* part);
