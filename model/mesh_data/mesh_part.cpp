#include "model/mesh_data/mesh_part.h"

#include <cstring>

namespace {

bool IsStage(int stage) { return stage >= 0 && stage < kMeshPartStages; }

}  // namespace

void InitMeshPart(MeshPart* part) {
  std::memset(part, 0, sizeof(*part));
  part->drawValues[4] = 255;
  for (MeshStage& stage : part->stages) stage = {1, 0, 0, -1};
}

void InitModelMaterial(ModelMaterial* material) {
  InitMeshPart(&material->part);
  std::memset(material->name, 0, sizeof(material->name));
  std::memset(material->textureName, 0, sizeof(material->textureName));
}

const char* GetMaterialName(const ModelMaterial* material) { return material->name; }

const char* GetStageTextureName(const ModelMaterial* material, int stage) {
  return IsStage(stage) ? material->textureName[stage] : nullptr;
}

int32_t GetPartStageTexture(const MeshPart* part, int stage) {
  return IsStage(stage) ? part->stages[stage].texture : -1;
}

void SetPartStageTexture(MeshPart* part, int stage, int32_t slot) {
  if (IsStage(stage)) part->stages[stage].texture = slot;
}

void SetPartBlend(MeshPart* part, uint32_t blend) { part->blend = blend; }
