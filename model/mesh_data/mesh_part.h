// The draw settings of one drawn part of a mesh (`MeshPart`) and a material
// (`ModelMaterial`): a part's settings with the material's name and the
// texture names of its four stages.
#pragma once

#include <cstdint>

constexpr int kMeshPartStages = 4;

// One texture stage of a part: filter mode, U and V addressing, and the
// texture slot (-1 none).
struct MeshStage {
  uint32_t mode;
  uint32_t addressU;
  uint32_t addressV;
  int32_t texture;
};

struct MeshPart {
  uint32_t blend;          // blend value of the part
  uint32_t drawValues[5];  // the first is the opaque flag; the fifth starts at 255
  float colours[16];       // four colour vectors
  MeshStage stages[kMeshPartStages];
};
static_assert(sizeof(MeshPart) == 152, "a part is copied whole between materials and mesh objects");

struct ModelMaterial {
  MeshPart part;
  char name[64];
  char textureName[kMeshPartStages][32];  // empty when the stage has no texture
};

// Start values: everything 0 but the fifth draw value (255) and each stage
// {1, 0, 0, -1}.
void InitMeshPart(MeshPart* part);
// InitMeshPart; returns the part.
MeshPart* ConstructMeshPart(MeshPart* part);
void CopyMeshPart(MeshPart* dst, const MeshPart* src);
// Blend mode, the five draw values and each stage's mode, U and V agree;
// colours and texture slots are not compared.
bool SameMeshPart(const MeshPart* a, const MeshPart* b);
// The stage's mode, U or V word; 0 for a stage outside 0..3.
uint32_t GetStageMode(const MeshPart* part, int stage);
uint32_t GetStageU(const MeshPart* part, int stage);
uint32_t GetStageV(const MeshPart* part, int stage);
// InitMeshPart, then empty name and texture names.
void InitModelMaterial(ModelMaterial* material);

// The part, and the names cut to their fields.
void CopyMaterial(ModelMaterial* dst, const ModelMaterial* src);

const char* GetMaterialName(const ModelMaterial* material);
// The stage's 32-byte texture name; null for a stage outside 0..3.
const char* GetStageTextureName(const ModelMaterial* material, int stage);
// -1 for a stage outside 0..3.
int32_t GetPartStageTexture(const MeshPart* part, int stage);
// Nothing for a stage outside 0..3.
void SetPartStageTexture(MeshPart* part, int stage, int32_t slot);
void SetPartBlend(MeshPart* part, uint32_t blend);
