// A synthetic terrain for the map-query benches: a square grid of unit
// cells on a gentle wave, two triangles a cell, cut into nodes of 8 x 8
// cells as map models are.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/collision_map.h"

namespace bench_terrain {

inline float Height(float x, float y) { return 0.3f * std::sin(x * 0.3f) * std::cos(y * 0.2f); }

constexpr int kBlockCells = 8;  // a map node holds 8 x 8 cells, as map models are cut into nodes

// A square grid of unit cells centred on the origin, two triangles a cell,
// in nodes of kBlockCells x kBlockCells cells.
inline std::vector<CollisionNodeSpec> Terrain(int32_t triangles) {
  const int n = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));
  const float half = static_cast<float>(n) / 2.0f;
  const int blocks = (n + kBlockCells - 1) / kBlockCells;
  std::vector<CollisionNodeSpec> nodes(static_cast<size_t>(blocks * blocks));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const float x0 = static_cast<float>(i) - half, y0 = static_cast<float>(j) - half;
      const float x1 = x0 + 1.0f, y1 = y0 + 1.0f;
      const Vec4 a = {x0, y0, Height(x0, y0), 1}, b = {x1, y0, Height(x1, y0), 1};
      const Vec4 c = {x1, y1, Height(x1, y1), 1}, d = {x0, y1, Height(x0, y1), 1};
      std::vector<CollisionFace>& faces = nodes[static_cast<size_t>((i / kBlockCells) * blocks + j / kBlockCells)].faces;
      faces.push_back({{a, c, b}});
      faces.push_back({{a, d, c}});
    }
  }
  return nodes;
}

}  // namespace bench_terrain
