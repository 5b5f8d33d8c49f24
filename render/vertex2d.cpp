#include "render/vertex2d.h"

#include <cmath>

#include "core/math/vector.h"
#include "core/memory/mem_alloc.h"

namespace {

// One single-precision step above the values nearest to pi and 2 pi: the
// strips of the light volumes close on these angles.
constexpr float kSpherePi = 3.1415930f;
constexpr float kSphereTwoPi = 6.2831860f;

// Arena requests above this are refused by the arena itself.
constexpr int64_t kMaxSphereBytes = 1000000000;

void PutVertex(PolygonVertex& out, float x, float y, float z) {
  out.u = 0.0f;
  out.v = 0.0f;
  out.r = out.g = out.b = out.a = 255;
  out.x = x;
  out.y = y;
  out.z = z;
}

}  // namespace

int32_t MakeSphereMesh(PolygonVertex** out, int32_t slices, int32_t stacks, const Vec4& centre, float radius) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (stacks < 1 || slices < 0) return 0;
  const int64_t count = 2 * (static_cast<int64_t>(slices) + 1) * stacks;
  if (count * static_cast<int64_t>(sizeof(PolygonVertex)) > kMaxSphereBytes) return 0;
  auto* vertices = static_cast<PolygonVertex*>(
      MemAllocBack(static_cast<uint32_t>(count * static_cast<int64_t>(sizeof(PolygonVertex))), "tmpspvtx"));
  if (vertices == nullptr) return 0;

  PolygonVertex* v = vertices;
  for (int32_t i = 0; i < stacks; ++i) {
    const float a0 = static_cast<float>(i) * kSpherePi / static_cast<float>(stacks);
    const float a1 = static_cast<float>(i + 1) * kSpherePi / static_cast<float>(stacks);
    const float z0 = std::cos(a0) * radius + centre.z;
    const float z1 = std::cos(a1) * radius + centre.z;
    const float r0 = std::sin(a0) * radius;
    // The last ring closes exactly on the pole.
    const float r1 = i + 1 == stacks ? 0.0f : std::sin(a1) * radius;
    for (int32_t j = 0; j <= slices; ++j) {
      float c = 1.0f, s = 0.0f;
      if (j != slices) {
        const float b = static_cast<float>(j) * kSphereTwoPi / static_cast<float>(slices);
        c = std::cos(b);
        s = std::sin(b);
      }
      PutVertex(*v++, c * r0 + centre.x, s * r0 + centre.y, z0);
      PutVertex(*v++, c * r1 + centre.x, s * r1 + centre.y, z1);
    }
  }
  *out = vertices;
  return static_cast<int32_t>(count);
}

void MemFreeIfSet(void* block) {
  if (block != nullptr) MemFree(block);
}
