// In-memory mesh data as the model reader leaves it: vertex packs in a
// vertex-format mask (the file layout 0x51D1 unless asked otherwise) with
// positions, colours, blend weights and indices and a bone palette; their
// index lists, 32- or 16-bit; and materials with their part settings and
// stage texture names. The arena must be running while packs live.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/mesh_data/mesh_part.h"
#include "model/mesh_data/vertex_pack.h"

struct MeshVertexSpec {
  std::array<float, 3> pos = {};
  std::array<uint8_t, 4> colour = {255, 255, 255, 255};  // r, g, b, a
  std::array<uint8_t, 4> weights = {255, 0, 0, 0};
  std::array<uint8_t, 4> bones = {};  // 0 no bone, k the k-th palette entry
};

struct MeshPackSpec {
  std::vector<MeshVertexSpec> vertices = {};
  std::vector<uint32_t> indices = {};
  bool indices16 = false;  // a list of 16-bit indices
  int16_t material = 0;
  std::vector<int32_t> palette = {};  // 1-based model bones, at most 8 kept
  uint32_t mask = kFileVertexMask;    // elements the mask lacks are not written
  std::array<float, 3> boxMin = {};
  std::array<float, 3> boxMax = {};
};

// Builds the packs and index lists and releases them when it goes.
class MeshDataBuilder {
public:
  explicit MeshDataBuilder(const std::vector<MeshPackSpec>& specs);
  ~MeshDataBuilder();
  MeshDataBuilder(const MeshDataBuilder&) = delete;
  MeshDataBuilder& operator=(const MeshDataBuilder&) = delete;

  VertexPack* Packs() { return packs_.data(); }
  VertexPackIndex* Indices() { return indices_.data(); }
  int32_t Count() const { return static_cast<int32_t>(packs_.size()); }

private:
  std::vector<VertexPack> packs_;
  std::vector<VertexPackIndex> indices_;
};

struct MeshStageSpec {
  uint32_t mode = 1;  // filter: 0 point
  uint32_t addressU = 0;
  uint32_t addressV = 0;
};

struct MaterialSpec {
  uint32_t blend = 0;
  uint32_t opaque = 0;
  uint32_t hidden = 0;
  uint32_t strictAlpha = 0;
  uint32_t cull = 0;  // 2: drawn from both sides
  std::array<MeshStageSpec, 4> stages = {};
  std::array<std::string, 4> textures = {};
  std::string name = {};
};

// A material in its start state with the spec's fields set.
ModelMaterial MakeMaterial(const MaterialSpec& spec);
