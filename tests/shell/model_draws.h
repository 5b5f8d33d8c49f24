// A flattened model's mesh draws picked out of the draws read back from a
// cue: each by the node whose mesh it draws from, whether the vertex stage
// held the node's world matrix for it (register 0: world, view,
// projection) and the colours it held (register 2: the multiplier, then the
// addend).
#pragma once

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/math/vector.h"
#include "graphics/device/mesh_obj.h"
#include "model/model_node.h"
#include "tests/support/recorded_draws.h"

struct ModelDraw {
  std::string node;
  bool placed = false;
  std::vector<float> colours;
  bool operator==(const ModelDraw&) const = default;
};

inline void PrintTo(const ModelDraw& d, std::ostream* out) {
  *out << d.node << (d.placed ? "" : " unplaced") << " (";
  for (size_t i = 0; i < d.colours.size(); ++i) *out << (i != 0 ? ", " : "") << d.colours[i];
  *out << ")";
}

// The vertex buffers of the drawable nodes' meshes, each with its node.
inline std::map<const platform::gpu::Buffer*, const ModelNode*> NodesByVertexBuffer(const ModelNode& root) {
  std::map<const platform::gpu::Buffer*, const ModelNode*> nodes;
  for (int32_t i = 0; i < root.m_numdrawnode; ++i) {
    const ModelNode* node = root.m_drawnodes[i];
    const CpMCObj* mesh = node->m_mesh;
    if (mesh == nullptr || mesh->vertexBuffers == nullptr) continue;
    for (int32_t part = 0; part < mesh->partCount; ++part)
      if (mesh->vertexBuffers[part] != nullptr) nodes[mesh->vertexBuffers[part]] = node;
  }
  return nodes;
}

// The screen's x (clip x over w) of a world point through a mesh draw's
// vertex register 0: world, view and projection, row vectors.
inline float ClipX(const std::vector<float>& reg0, const Vec4& point) {
  float v[4] = {point.x, point.y, point.z, 1.0f};
  for (int m = 0; m < 3; ++m) {
    const float* k = reg0.data() + 16 * m;
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = v[0] * k[c] + v[1] * k[4 + c] + v[2] * k[8 + c] + v[3] * k[12 + c];
    for (int c = 0; c < 4; ++c) v[c] = out[c];
  }
  return v[3] != 0.0f ? v[0] / v[3] : 0.0f;
}

inline std::vector<ModelDraw> ModelDraws(const ModelNode& root, const std::vector<VertexConstantReader::Draw>& draws) {
  const auto nodes = NodesByVertexBuffer(root);
  std::vector<ModelDraw> out;
  for (const VertexConstantReader::Draw& d : draws) {
    const auto found = nodes.find(d.vertex_buffer);
    if (found == nodes.end()) continue;
    const ModelNode& node = *found->second;
    const bool placed = d.reg[0].size() == 48 && std::memcmp(d.reg[0].data(), node.m_world.m, sizeof(Mat44)) == 0;
    out.push_back({node.m_name, placed, d.reg[2]});
  }
  return out;
}

// What each drawable node of the sample "system/title.it3" draws with at a
// grey: its world matrix, the multiplier (grey, grey, grey, 1) and no
// addend.
inline std::vector<ModelDraw> TitleModelDraws(float grey) {
  const std::vector<float> colours = {grey, grey, grey, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  return {{"logo", true, colours}, {"emblem", true, colours}, {"figure", true, colours}};
}
