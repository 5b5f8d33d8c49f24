#include "graphics/device/mesh_obj.h"

#include <algorithm>
#include <cstring>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "graphics/texture/tex_mgr.h"
#include "model/mesh_data/mesh_part.h"
#include "model/mesh_data/vertex_pack.h"

int CpMCObj::InitCpMCObj() {
  partCount = 0;
  parts = nullptr;
  materialIndex = nullptr;
  boneMap = nullptr;
  boneCount = 0;
  usesBones = 0;
  setUp = 0;
  setData = nullptr;
  boneMatrices = nullptr;
  return 0;
}

// The device buffers and constant buffers come with mesh drawing; the set-up
// here gives the parts, material numbers and bone maps the model code reads.
int CpMCObj::SetMeshData(const VertexPack* packs, const VertexPackIndex*, int32_t n, const ModelMaterial* materials,
                         int32_t force, int32_t, int32_t, int32_t bones) {
  if ((force == 0 && setUp == 1) || n < 1 || packs == nullptr) return 0;
  if (setData != nullptr) ReleaseCpMCObj();
  setUp = 0;
  usesBones = packs[0].paletteCount != 0 ? 1 : 0;
  boneCount = bones;
  if (bones <= 0) usesBones = 0;

  const size_t count = static_cast<size_t>(n);
  const size_t part_bytes = count * sizeof(MeshPart);
  const size_t index_bytes = (count * sizeof(int16_t) + 15) / 16 * 16;
  const size_t map_bytes = bones > 0 ? count * 8 : 0;
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(part_bytes + index_bytes + map_bytes), "SetData"));
  if (block == nullptr) return 0;
  setData = block;
  parts = reinterpret_cast<MeshPart*>(block);
  materialIndex = reinterpret_cast<int16_t*>(block + part_bytes);
  boneMap = bones > 0 ? reinterpret_cast<uint8_t(*)[8]>(block + part_bytes + index_bytes) : nullptr;

  for (size_t i = 0; i < count; ++i) {
    const VertexPack& pack = packs[i];
    InitMeshPart(&parts[i]);
    materialIndex[i] = -1;
    if (boneMap != nullptr) {
      std::memset(boneMap[i], 0, 8);
      const int entries = pack.paletteCount < 8 ? pack.paletteCount : 8;
      for (int k = 0; k < entries; ++k) boneMap[i][k] = static_cast<uint8_t>(pack.palette[k]);
    }
    if (pack.vertexCount < 1) continue;
    const int16_t m = pack.material;
    materialIndex[i] = m;
    if (materials != nullptr && m >= 0) CopyMeshPart(&parts[i], &materials[m].part);
  }
  partCount = n;
  setUp = 1;
  return 0;
}

void CpMCObj::ReleaseCpMCObj() {
  MemFree(setData);
  InitCpMCObj();
}

int CpMCObj::LoadMeshTextures(const ModelMaterial* materials, int32_t count, int32_t) {
  if (partCount < 1 || parts == nullptr) return 0;
  for (int32_t i = 0; i < partCount; ++i) {
    const int16_t m = materialIndex != nullptr ? materialIndex[i] : -1;
    if (materials == nullptr || m < 0 || m >= count) continue;
    for (int stage = 0; stage < kMeshPartStages; ++stage) {
      const char* name = GetStageTextureName(&materials[m], stage);
      const int32_t slot = name[0] != '\0' && g_texMgr != nullptr ? g_texMgr->LoadFile(name, 0, 0) : -1;
      SetPartStageTexture(&parts[i], stage, slot);
    }
  }
  return 1;
}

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
  for (int32_t i = 0; i < partCount; ++i) {
    SetPartBlend(&parts[i], blend);
    parts[i].drawValues[0] = opaque;
  }
  return 1;
}

int CpMCObj::SetMeshPartTexture(int32_t part, int32_t slot, int32_t, int32_t stage) {
  if (part >= 0 && part < partCount) SetPartStageTexture(&parts[part], stage, slot);
  return 0;
}

void CpMCObj::CopyBoneMatrices(const Mat44* matrices, int32_t count) {
  if (usesBones == 0 || boneMatrices == nullptr || matrices == nullptr) return;
  const int32_t copied = std::min(count, boneCount);
  if (copied > 0) std::memcpy(boneMatrices, matrices, static_cast<size_t>(copied) * sizeof(Mat44));
}
