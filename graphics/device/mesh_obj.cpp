#include "graphics/device/mesh_obj.h"

#include <algorithm>
#include <cstring>

#include "core/math/matrix.h"
#include "model/mesh_data/mesh_part.h"

int CpMCObj::InitCpMCObj() {
  partCount = 0;
  parts = nullptr;
  materialIndex = nullptr;
  usesBones = 0;
  boneCount = 0;
  boneMatrices = nullptr;
  return 0;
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
