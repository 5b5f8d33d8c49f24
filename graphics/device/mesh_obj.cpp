/*
 * Builds, changes and frees the device side of a mesh. SetMeshData lays the per-part arrays out in
 * one zeroed block, copies the source packs and index lists into it, uploads them, and then fills
 * in materials, bounds and constant buffers. LoadMeshTextures and SetMeshBlendMode work on the
 * parts it leaves behind, so they come after it; both write the flag that decides between blended
 * and unblended drawing, so their order matters. ReleaseCpMCObj frees everything through the same
 * arrays and ends in InitCpMCObj, which must also have run on a new object before SetMeshData
 * tests its fields.
 */
#include "graphics/device/mesh_obj.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "graphics/cue/vram_buf.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/vertex_decl.h"
#include "graphics/texture/tex_mgr.h"
#include "model/mesh_data/vertex_pack.h"

namespace {

// Sizes are computed in 64 bits and held against this limit before they are narrowed, so the
// 32-bit casts lose nothing.
constexpr uint32_t kMaxDeviceBytes = 1000000000;
constexpr uint32_t kBlockAlign = 16;
constexpr float kBoundsStart = 999999.0f;
// A little more than half the box diagonal: a box of 3 by 4 by 12 has a diagonal of 13 and gets
// the radius 6.76 instead of 6.5.
constexpr float kRadiusFactor = 0.52f;
// Colour alphas from here up count as opaque.
constexpr uint32_t kOpaqueAlpha = 0xFE;

namespace gpu = platform::gpu;

// Offsets of the arrays in the "SetData" block, each on a 16-byte boundary.
struct SetDataLayout {
  uint64_t vertexBuffers, indexBuffers, layoutFlags, packs, indices, parts, corners, spheres, materials;
  uint64_t bones, boneMaps;  // with bones only
  uint64_t bytes;

  // The order of the calls below fixes the offsets. SetMeshData must use the same part and bone
  // counts for the pointers it derives from them.
  SetDataLayout(uint64_t n, int32_t boneCount) {
    uint64_t at = 0;
    auto take = [&at](uint64_t size) {
      const uint64_t start = at;
      // The end is rounded up to the next boundary: 24 bytes taken at 0 put the next array at 32.
      at = (at + size + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
      return start;
    };
    vertexBuffers = take(n * sizeof(gpu::Buffer*));
    indexBuffers = take(n * sizeof(gpu::Buffer*));
    layoutFlags = take(n * sizeof(uint32_t));
    packs = take(n * sizeof(VertexPack));
    indices = take(n * sizeof(VertexPackIndex));
    parts = take(n * sizeof(MeshPart));
    corners = take(n * sizeof(MeshCorners));
    spheres = take(n * sizeof(Vec4));
    materials = take(n * sizeof(int16_t));
    // The extra matrix is for the identity after the last bone. Without bones the offset 0 stands
    // for no array and must not be used as one.
    bones = boneCount > 0 ? take((static_cast<uint64_t>(boneCount) + 1) * sizeof(Mat44)) : 0;
    boneMaps = boneCount > 0 ? take(n * 8) : 0;
    bytes = at;
  }
};

// Null is an ordinary result here, for a missing graphics system, an empty request or one over the
// limit; callers leave the slot null and carry on.
gpu::Buffer* AllocDeviceBuffer(GraphicSystem* gs, uint64_t bytes, int32_t kind) {
  if (gs == nullptr || bytes == 0 || bytes > kMaxDeviceBytes) return nullptr;
  return gs->vram.Alloc(static_cast<uint32_t>(bytes), kind, 0);
}

// The pointer is cleared through the reference, so releasing the same slot again does nothing.
void ReleaseDeviceBuffer(GraphicSystem* gs, gpu::Buffer*& buffer) {
  if (buffer != nullptr && gs != nullptr) gs->vram.Release(buffer);
  buffer = nullptr;
}

// The index buffer of a part: 32-bit indices, widened from a 16-bit list.
gpu::Buffer* UploadIndices(GraphicSystem* gs, const VertexPackIndex& list, uint32_t* uploaded) {
  // An index takes four bytes on the device whatever the source width, so 300 indices need 1200
  // bytes.
  const uint64_t bytes = static_cast<uint64_t>(list.count) * 4;
  gpu::Buffer* buffer = AllocDeviceBuffer(gs, bytes, kVramVertexIndex);
  if (buffer == nullptr) return nullptr;
  if (list.kind != kIndexOwn16) {
    UpdateBufferNow(buffer, list.indices, static_cast<uint32_t>(bytes));
  } else {
    auto* wide = static_cast<uint32_t*>(MemAllocBack(static_cast<uint32_t>(bytes), "tmpbuf"));
    if (wide == nullptr) {
      // A buffer that cannot be filled would draw garbage: leave the part without one.
      ReleaseDeviceBuffer(gs, buffer);
      return nullptr;
    }
    for (int32_t k = 0; k < list.count; ++k) wide[k] = IndexAt(&list, k);
    UpdateBufferNow(buffer, wide, static_cast<uint32_t>(bytes));
    // The temporary list is freed at once, which relies on the update above having finished with
    // it.
    MemFree(wide);
  }
  *uploaded += static_cast<uint32_t>(bytes);
  return buffer;
}

// Bounding sphere of the source pack's positions, and whether every vertex
// colour is opaque (a pack without colours is not).
bool MeasurePart(const VertexPack& pack, Vec4* sphere) {
  uint32_t positionAt = 0, colourAt = 0;
  const bool hasData = pack.vertices != nullptr;
  // Without vertex data both lookups count as failed, which keeps the loop below from reading
  // through a null pointer.
  const int position = hasData ? FindPackElement(&pack, kElemPosition) : -1;
  const int colour = hasData ? FindPackElement(&pack, kElemColour) : -1;
  GetPackElement(&pack, position, nullptr, nullptr, nullptr, &positionAt);
  GetPackElement(&pack, colour, nullptr, nullptr, nullptr, &colourAt);
  // An element that would run past the end of the vertex is treated as absent: three floats need
  // 12 bytes and a colour 4.
  const bool positions = position >= 0 && positionAt + 12 <= pack.stride;
  const bool colours = colour >= 0 && colourAt + 4 <= pack.stride;

  float lo[3] = {kBoundsStart, kBoundsStart, kBoundsStart};
  float hi[3] = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
  bool opaque = true;
  // The caller passes packs with at least one vertex; with none, the sphere would be made from the
  // start values of the bounds.
  for (int32_t v = 0; v < pack.vertexCount; ++v) {
    // If positions cannot be read, each vertex counts as the origin and the sphere ends up there
    // with radius 0.
    float p[3] = {0.0f, 0.0f, 0.0f};
    const uint8_t* vertex = hasData ? pack.vertices + static_cast<size_t>(v) * pack.stride : nullptr;
    if (positions) std::memcpy(p, vertex + positionAt, sizeof(p));
    for (int k = 0; k < 3; ++k) {
      if (p[k] < lo[k]) lo[k] = p[k];
      if (p[k] > hi[k]) hi[k] = p[k];
    }
    // Alpha is the fourth byte of the colour: 254 still counts as opaque, 253 does not, and one
    // such vertex decides for the whole part.
    const uint32_t alpha = colours ? vertex[colourAt + 3] : 0;
    if (alpha < kOpaqueAlpha) opaque = false;
  }
  const Vec4 min = {lo[0], lo[1], lo[2], 0.0f};
  const Vec4 max = {hi[0], hi[1], hi[2], 0.0f};
  *sphere = min.Add(max).Scale(0.5f);
  // The radius is written after the centre, since the scaling above also fills w.
  sphere->w = kRadiusFactor * max.Sub(min).Length3();
  return opaque;
}

}  // namespace

// Pointers are overwritten without being released, so this is for a cleared object or the end of
// ReleaseCpMCObj. The shared-table index is left untouched.
int CpMCObj::InitCpMCObj() {
  partCount = 0;
  vertexBuffers = nullptr;
  indexBuffers = nullptr;
  layoutFlags = nullptr;
  packs = nullptr;
  indices = nullptr;
  parts = nullptr;
  corners = nullptr;
  spheres = nullptr;
  materialIndex = nullptr;
  boneMatrices = nullptr;
  boneMap = nullptr;
  setData = nullptr;
  deviceBytes = 0;
  boneCount = 0;
  usesBones = 0;
  setUp = 0;
  frameStamp = 0;
  std::fill(std::begin(constantBuffers), std::end(constantBuffers), nullptr);
  std::fill(std::begin(constantCache), std::end(constantCache), kConstantUnset);
  partConstantCount = 0;
  partConstants = nullptr;
  return 0;
}

// The result is 0 on success and failure alike; callers can tell them apart by `setUp`, which
// becomes 1 at the very end.
int CpMCObj::SetMeshData(const VertexPack* srcPacks, const VertexPackIndex* srcIndices, int32_t n,
                         const ModelMaterial* materials, int32_t force, int32_t listIndex, int32_t, int32_t bones,
                         int32_t materialCount) {
  // Bad arguments return before the release below, so an object that was already set up keeps its
  // contents.
  if ((force == 0 && setUp == 1) || n < 1 || srcPacks == nullptr) return 0;
  if (setData != nullptr) ReleaseCpMCObj();
  setUp = 0;

  const int32_t b = std::max(bones, 0);
  const SetDataLayout layout(static_cast<uint64_t>(n), b);
  // A block that cannot be had leaves the object as released: not set up,
  // holding nothing.
  if (layout.bytes > kMaxDeviceBytes) return 0;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(layout.bytes), "SetData"));
  if (block == nullptr) return 0;
  // The zeros matter: a part whose upload is skipped or fails keeps null buffers, which drawing
  // and releasing both test for.
  std::memset(block, 0, layout.bytes);
  setData = block;
  vertexBuffers = reinterpret_cast<gpu::Buffer**>(block + layout.vertexBuffers);
  indexBuffers = reinterpret_cast<gpu::Buffer**>(block + layout.indexBuffers);
  layoutFlags = reinterpret_cast<uint32_t*>(block + layout.layoutFlags);
  packs = reinterpret_cast<VertexPack*>(block + layout.packs);
  indices = reinterpret_cast<VertexPackIndex*>(block + layout.indices);
  parts = reinterpret_cast<MeshPart*>(block + layout.parts);
  corners = reinterpret_cast<MeshCorners*>(block + layout.corners);
  spheres = reinterpret_cast<Vec4*>(block + layout.spheres);
  materialIndex = reinterpret_cast<int16_t*>(block + layout.materials);
  partCount = n;

  // The first pack decides for the whole mesh. The bone arrays depend on the bone count alone and
  // can exist while this is 0.
  usesBones = srcPacks[0].paletteCount != 0 && b > 0 ? 1 : 0;
  boneCount = b;
  if (b > 0) {
    boneMatrices = reinterpret_cast<Mat44*>(block + layout.bones);
    // Until the first bone copy the mesh draws unposed.
    for (int32_t k = 0; k <= b; ++k) boneMatrices[k].SetIdentity();
    boneMap = reinterpret_cast<uint8_t(*)[8]>(block + layout.boneMaps);
  }

  GraphicSystem* gs = GetGraphicSystem();
  // The buffer layout follows the listed set, not one that a hook may pick later while drawing.
  const int32_t set = ListedSet(listIndex);
  const uint32_t flags =
      (gs != nullptr && set >= 0 && set < kShaderSets ? gs->shader_sets[set].layout_flags : 0) | kMeshLayoutFlags;

  for (int32_t i = 0; i < n; ++i) {
    const VertexPack& src = srcPacks[i];
    VertexPack& own = packs[i];
    ConstructVertexPack(&own);
    CopyVertexPack(&own, &src, flags, kPackBufferFront);
    if (usesBones != 0) {
      // The bone numbers must be remapped before the upload below, which sends this copy to the
      // device.
      RemapPackBoneIndices(&own, b);
      const int entries = std::min<int>(src.paletteCount, kPackPaletteEntries);
      for (int k = 0; k < entries; ++k) boneMap[i][k] = static_cast<uint8_t>(src.palette[k]);
    }
    if (src.vertexCount >= 1) {
      // The object's copy is already in the buffer's layout: it is uploaded as it stands.
      const uint64_t bytes = static_cast<uint64_t>(std::max(own.vertexCount, 0)) * own.stride;
      // The size comes from the object's copy, because its stride can differ from that of the
      // source pack.
      vertexBuffers[i] = own.vertices != nullptr ? AllocDeviceBuffer(gs, bytes, kVramVertexIndex) : nullptr;
      if (vertexBuffers[i] != nullptr) {
        UpdateBufferNow(vertexBuffers[i], own.vertices, static_cast<uint32_t>(bytes));
        deviceBytes += static_cast<uint32_t>(bytes);
      }
      layoutFlags[i] = flags;
    }
    const VertexPackIndex* list = srcIndices != nullptr ? &srcIndices[i] : nullptr;
    // Without a usable list the index buffer stays null, and DrawMesh passes the part over.
    if (list != nullptr && list->count >= 1 && list->indices != nullptr)
      indexBuffers[i] = UploadIndices(gs, *list, &deviceBytes);
    InitVertexPackIndex(&indices[i]);
    CopyIndexList(&indices[i], list);
  }

  for (int32_t i = 0; i < n; ++i) {
    const VertexPack& src = srcPacks[i];
    // A part without vertices is never drawn; a material number outside the
    // records given names nothing. Either way the part keeps a fresh mesh
    // part and no material, so that neither drawing nor texture loading
    // takes them for valid.
    InitMeshPart(&parts[i]);
    materialIndex[i] = -1;
    if (src.vertexCount < 1) continue;
    const int16_t m = src.material;
    if (materials != nullptr && m >= 0 && m < materialCount) {
      materialIndex[i] = m;
      CopyMeshPart(&parts[i], &materials[m].part);
    }
    corners[i] = {{src.boxMin.x, src.boxMin.y, src.boxMin.z}, {src.boxMax.x, src.boxMax.y, src.boxMax.z}};
    // The flag is only raised here: a part that does not measure as opaque keeps the value copied
    // from its material. The source pack is measured, not the converted copy.
    if (MeasurePart(src, &spheres[i])) parts[i].drawValues[0] = 1;
  }

  for (int k = 0; k < kMeshConstantTail; ++k)
    constantBuffers[k] = AllocDeviceBuffer(gs, kMeshConstantBytes[k], kVramConstant);
  // If the heap has no room the count stays 0 and the set-up still completes.
  partConstants = new (std::nothrow) MeshPartConstants*[static_cast<size_t>(n)];
  if (partConstants != nullptr) {
    partConstantCount = n;
    for (int32_t i = 0; i < n; ++i) {
      auto* record = new (std::nothrow) MeshPartConstants;
      // The entry is stored even when null, so that the release can find and skip it.
      partConstants[i] = record;
      if (record == nullptr) continue;
      for (MeshPartConstants::Pair& pair : record->pair) {
        std::fill(std::begin(pair.cache), std::end(pair.cache), 0.0f);
        // One unset value at the front is enough to make the first comparison of the whole cache
        // fail.
        pair.cache[0] = kConstantUnset;
        pair.buffer = AllocDeviceBuffer(gs, sizeof(pair.cache), kVramConstant);
      }
    }
  }
  for (int k = kMeshConstantTail; k < kMeshConstantBuffers; ++k)
    constantBuffers[k] = AllocDeviceBuffer(gs, kMeshConstantBytes[k], kVramConstant);

  setUp = 1;
  return 0;
}

void CpMCObj::ReleaseCpMCObj() {
  GraphicSystem* gs = GetGraphicSystem();
  // The buffer pointers and the pack and index records lie inside the block, so they must be
  // released before it is freed.
  for (int32_t i = 0; setData != nullptr && i < partCount; ++i) {
    ReleaseDeviceBuffer(gs, vertexBuffers[i]);
    ReleaseDeviceBuffer(gs, indexBuffers[i]);
    ReleasePartBuffer(&packs[i]);
    ReleaseIndexRecord(&indices[i]);
  }
  MemFree(setData);
  for (gpu::Buffer*& buffer : constantBuffers) ReleaseDeviceBuffer(gs, buffer);
  // This array has its own count, as it is allocated apart from the block and may be missing when
  // the parts are not.
  for (int32_t i = 0; partConstants != nullptr && i < partConstantCount; ++i) {
    MeshPartConstants* record = partConstants[i];
    if (record == nullptr) continue;
    for (MeshPartConstants::Pair& pair : record->pair) ReleaseDeviceBuffer(gs, pair.buffer);
    delete record;
  }
  delete[] partConstants;
  InitCpMCObj();
}

int CpMCObj::LoadMeshTextures(const ModelMaterial* materials, int32_t count, int32_t) {
  if (partCount < 1 || parts == nullptr) return 0;
  CTexMgr* tex = g_texMgr;
  for (int32_t i = 0; i < partCount; ++i) {
    const int16_t m = materialIndex[i];
    // A part without a valid material keeps the textures and flag it has.
    if (materials == nullptr || m < 0 || m >= count) continue;
    MeshPart& part = parts[i];
    for (int stage = 0; stage < kMeshPartStages; ++stage) {
      const char* name = GetStageTextureName(&materials[m], stage);
      SetPartStageTexture(&part, stage, name[0] != '\0' && tex != nullptr ? tex->LoadFile(name, 0, 0) : -1);
    }
    // A stage without a texture makes nothing translucent.
    if (part.drawValues[0] != 1 || tex == nullptr) continue;
    for (int stage = 0; stage < kMeshPartStages; ++stage) {
      const int32_t slot = GetPartStageTexture(&part, stage);
      // One texture with alpha is enough to clear the flag, after which ApplyMeshPartStates alpha
      // blends the part if its blend value is 0.
      if (slot >= 0 && tex->HasAlpha(slot) != 0) part.drawValues[0] = 0;
    }
  }
  return 1;
}

// The codes are the render-state modes that ApplyMeshPartStates sets, translated back to part
// values: code 14 is stored as blend 3, which draws with mode 14 again.
int CpMCObj::SetMeshBlendMode(int32_t code) {
  uint32_t blend = 0;
  uint32_t opaque = 0;
  switch (code) {
    case 1: blend = 1; break;
    case 2: blend = 2; break;
    case 3: blend = 5; break;
    case 4: opaque = 1; break;
    case 14: blend = 3; break;
    case 15: blend = 4; break;
    default: break;
  }
  for (int32_t i = 0; parts != nullptr && i < partCount; ++i) {
    SetPartBlend(&parts[i], blend);
    // This overwrites what the vertex colours and textures had decided, so any code but 4 marks
    // the parts as not opaque.
    parts[i].drawValues[0] = opaque;
  }
  return 1;
}

int CpMCObj::SetMeshPartTexture(int32_t part, int32_t slot, int32_t, int32_t stage) {
  if (parts != nullptr && part >= 0 && part < partCount) SetPartStageTexture(&parts[part], stage, slot);
  return 0;
}

void CpMCObj::CopyBoneMatrices(const Mat44* matrices, int32_t count) {
  if (usesBones == 0 || boneMatrices == nullptr || matrices == nullptr) return;
  // With 20 bones, a count of 30 copies 20 matrices and leaves the identity at index 20; a count
  // of 5 leaves bones 5 to 19 in their earlier pose.
  const int32_t copied = std::min(count, boneCount);
  if (copied > 0) std::memcpy(boneMatrices, matrices, static_cast<size_t>(copied) * sizeof(Mat44));
}
