/*
 * Turns plain vertex, index and material specs into the engine's own structures. The builder's
 * constructor goes through the specs in order, so pack i and index list i belong to the same spec,
 * and it writes vertices through Put, which finds each element's place in the pack's format. The
 * destructor gives both arrays back for release, while MakeMaterial fills a material on its own,
 * without the builder.
 */
#include "tests/support/mesh_builder.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the element's bytes when the pack's mask holds it.
void Put(VertexPack& pack, int vertex, uint32_t bit, const void* bytes, size_t size) {
  const int e = FindPackElement(&pack, bit);
  if (e < 0) return;
  // With a stride of 24 and an element offset of 16, vertex 2 is written at byte 2 * 24 + 16 = 64.
  std::memcpy(pack.vertices + static_cast<size_t>(vertex) * pack.stride + pack.elementOffset[e], bytes, size);
}

void CopyName(char* out, size_t size, const std::string& name) {
  // Clearing the field and copying at most size - 1 bytes keeps the name terminated: a 64-byte
  // field takes 63 characters of a longer one.
  std::memset(out, 0, size);
  std::memcpy(out, name.data(), std::min(name.size(), size - 1));
}

}  // namespace

MeshDataBuilder::MeshDataBuilder(const std::vector<MeshPackSpec>& specs)
    : packs_(specs.size()), indices_(specs.size()) {
  for (size_t i = 0; i < specs.size(); ++i) {
    const MeshPackSpec& spec = specs[i];
    VertexPack& pack = packs_[i];
    ConstructVertexPack(&pack);
    const auto count = static_cast<int32_t>(spec.vertices.size());
    if (count > 0) SetPackFormat(&pack, count, spec.mask, kPackBufferFront);
    // The pointer test skips the writes when the pack got no vertex buffer; the fields below are
    // still set.
    for (size_t v = 0; v < spec.vertices.size() && pack.vertices != nullptr; ++v) {
      const MeshVertexSpec& s = spec.vertices[v];
      const float position[4] = {s.pos[0], s.pos[1], s.pos[2], 1.0f};
      const int n = static_cast<int>(v);
      Put(pack, n, kElemPosition, position, sizeof(position));
      Put(pack, n, kElemColour, s.colour.data(), 4);
      Put(pack, n, kElemWeights, s.weights.data(), 4);
      Put(pack, n, kElemIndices, s.bones.data(), 4);
    }
    pack.material = spec.material;
    pack.boxMin = {spec.boxMin[0], spec.boxMin[1], spec.boxMin[2], 0.0f};
    pack.boxMax = {spec.boxMax[0], spec.boxMax[1], spec.boxMax[2], 0.0f};
    pack.paletteCount = static_cast<uint8_t>(spec.palette.size());
    for (size_t k = 0; k < spec.palette.size() && k < kPackPaletteEntries; ++k) pack.palette[k] = spec.palette[k];

    VertexPackIndex& list = indices_[i];
    list = {};
    // The record is zeroed first, so a spec without indices leaves it blank; a result of 0 from
    // the allocation skips the copy too.
    if (spec.indices.empty() || AllocIndexList(&list, static_cast<int32_t>(spec.indices.size()), spec.indices16) == 0)
      continue;
    for (size_t k = 0; k < spec.indices.size(); ++k) {
      if (spec.indices16)
        static_cast<uint16_t*>(list.indices)[k] = static_cast<uint16_t>(spec.indices[k]);
      else
        static_cast<uint32_t*>(list.indices)[k] = spec.indices[k];
    }
  }
}

MeshDataBuilder::~MeshDataBuilder() {
  ReleasePartBuffers(packs_.data(), Count());
  ReleaseIndexRecords(indices_.data(), Count());
}

ModelMaterial MakeMaterial(const MaterialSpec& spec) {
  ModelMaterial material;
  InitModelMaterial(&material);
  MeshPart& part = material.part;
  part.blend = spec.blend;
  part.drawValues[0] = spec.opaque;
  part.drawValues[1] = spec.hidden;
  part.drawValues[2] = spec.strictAlpha;
  part.drawValues[3] = spec.cull;
  for (int k = 0; k < kMeshPartStages; ++k) {
    part.stages[k].mode = spec.stages[k].mode;
    part.stages[k].addressU = spec.stages[k].addressU;
    part.stages[k].addressV = spec.stages[k].addressV;
    CopyName(material.textureName[k], sizeof(material.textureName[k]), spec.textures[k]);
  }
  CopyName(material.name, sizeof(material.name), spec.name);
  return material;
}
