/*
 * Sets up, copies, compares and reads the draw settings of mesh parts and the materials built
 * around them. A part is plain data copied as bytes, texture slots included, while names are
 * copied field by field so that each ends in a terminator. Accessors that take a stage share one
 * range check and answer a bad index with a fixed value.
 */
#include "model/mesh_data/mesh_part.h"

#include <cstring>

namespace {

bool IsStage(int stage) { return stage >= 0 && stage < kMeshPartStages; }

// Cleared, then at most size bytes up to the terminator, the last byte
// forced to 0.
void CopyName(char* dst, const char* src, size_t size) {
  // The field is cleared before src is read, so CopyMaterial must not be given the same material
  // twice: its names would be wiped.
  std::memset(dst, 0, size);
  std::strncpy(dst, src, size);
  dst[size - 1] = '\0';
}

}  // namespace

void InitMeshPart(MeshPart* part) {
  std::memset(part, 0, sizeof(*part));
  part->drawValues[4] = 255;
  for (MeshStage& stage : part->stages) stage = {1, 0, 0, -1};
}

MeshPart* ConstructMeshPart(MeshPart* part) {
  InitMeshPart(part);
  return part;
}

void CopyMeshPart(MeshPart* dst, const MeshPart* src) { std::memcpy(dst, src, sizeof(*dst)); }

// Stages are compared word by word because a memcmp over them would take in the texture slot.
bool SameMeshPart(const MeshPart* a, const MeshPart* b) {
  if (a->blend != b->blend || std::memcmp(a->drawValues, b->drawValues, sizeof(a->drawValues)) != 0) return false;
  for (int k = 0; k < kMeshPartStages; ++k) {
    const MeshStage& x = a->stages[k];
    const MeshStage& y = b->stages[k];
    if (x.mode != y.mode || x.addressU != y.addressU || x.addressV != y.addressV) return false;
  }
  return true;
}

// 0 is also a value a stage can hold, so the result alone does not reveal a bad index.
uint32_t GetStageMode(const MeshPart* part, int stage) { return IsStage(stage) ? part->stages[stage].mode : 0; }
uint32_t GetStageU(const MeshPart* part, int stage) { return IsStage(stage) ? part->stages[stage].addressU : 0; }
uint32_t GetStageV(const MeshPart* part, int stage) { return IsStage(stage) ? part->stages[stage].addressV : 0; }

void CopyMaterial(ModelMaterial* dst, const ModelMaterial* src) {
  CopyMeshPart(&dst->part, &src->part);
  CopyName(dst->name, src->name, sizeof(dst->name));
  for (int k = 0; k < kMeshPartStages; ++k) CopyName(dst->textureName[k], src->textureName[k], sizeof(dst->textureName[k]));
}

void InitModelMaterial(ModelMaterial* material) {
  InitMeshPart(&material->part);
  std::memset(material->name, 0, sizeof(material->name));
  std::memset(material->textureName, 0, sizeof(material->textureName));
}

const char* GetMaterialName(const ModelMaterial* material) { return material->name; }

// The pointer leads into the material itself and shows later changes to the name.
const char* GetStageTextureName(const ModelMaterial* material, int stage) {
  return IsStage(stage) ? material->textureName[stage] : nullptr;
}

int32_t GetPartStageTexture(const MeshPart* part, int stage) {
  return IsStage(stage) ? part->stages[stage].texture : -1;
}

// The slot is stored unchecked; -1 takes the texture away.
void SetPartStageTexture(MeshPart* part, int stage, int32_t slot) {
  if (IsStage(stage)) part->stages[stage].texture = slot;
}

void SetPartBlend(MeshPart* part, uint32_t blend) { part->blend = blend; }
