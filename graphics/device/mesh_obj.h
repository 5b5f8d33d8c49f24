// The mesh object of a model node: the device side of its drawn parts,
// shared by every instance of the node. The model code allocates it, clears
// it and initialises it with InitCpMCObj.
#pragma once

#include <cstdint>

struct MeshPart;
struct Mat44;
struct ModelMaterial;
struct VertexPack;
struct VertexPackIndex;

struct CpMCObj {
  int32_t sharedIndex;     // index in the shared mesh table; -1 unregistered
  int32_t partCount;
  MeshPart* parts;         // partCount records
  int16_t* materialIndex;  // per part, into the node's materials; -1 for a part without vertices
  uint8_t (*boneMap)[8];   // per part, the first eight bone numbers of its palette; with bones only
  int32_t boneCount;
  uint8_t usesBones;
  uint8_t setUp;           // 1 once SetMeshData has completed
  void* setData;           // "SetData": the block under the part arrays
  Mat44* boneMatrices;     // B + 1: the bones, then the identity for vertices without one

  // The start state of a cleared object: no parts. Returns 0.
  int InitCpMCObj();
  // Sets the object up from a node's packs, index lists and materials:
  // per part its mesh part (the material's, by the pack's material number)
  // and, with bones, its bone map. Nothing when already set up and not
  // forced, or for a part count below 1. Returns 0.
  int SetMeshData(const VertexPack* packs, const VertexPackIndex* indices, int32_t partCount,
                  const ModelMaterial* materials, int32_t force, int32_t listIndex, int32_t unused, int32_t boneCount);
  // Frees the part arrays; the object is back in its start state.
  void ReleaseCpMCObj();
  // Each part's four stage textures, loaded by the names of its material
  // (slot -1 for an empty name). 0 for an object without parts, else 1.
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
};
