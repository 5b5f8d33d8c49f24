// A view for the culling hook: looking down +z through a 90-degree frustum
// whose four side planes pass through the eye, normals pointing inwards.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/scene/mesh_hooks.h"

inline MeshCullView FrustumCullView(int32_t mode, float nearZ, float farZ) {
  MeshCullView v{};
  v.mode = mode;
  MatIdentity(v.view);
  v.nearZ = nearZ;
  v.farZ = farZ;
  const float k = std::sqrt(0.5f);
  v.planes[0] = Vec4{k, 0.0f, k, 0.0f};
  v.planes[1] = Vec4{-k, 0.0f, k, 0.0f};
  v.planes[2] = Vec4{0.0f, k, k, 0.0f};
  v.planes[3] = Vec4{0.0f, -k, k, 0.0f};
  return v;
}
