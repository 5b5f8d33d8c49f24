#include "effect/target_sight.h"

#include <algorithm>
#include <cstring>

#include "effect/effect_pools.h"

namespace {

constexpr size_t kNameChars = 63;

}  // namespace

TargetSight* FindTargetSight(const char* name) {
  for (uint32_t i = 0; i < TargetSightPool.count; ++i) {
    auto* sight = static_cast<TargetSight*>(TargetSightPool.items[i]);
    if (std::strncmp(sight->name, name, kNameChars) == 0) return sight;
  }
  return nullptr;
}

int32_t TargetSightSet(const char* name, const Vec4* position, float size, int32_t kind, int32_t mode) {
  if (name == nullptr) return 0;
  TargetSight* sight = FindTargetSight(name);
  const bool created = sight == nullptr;
  if (created) {
    sight = static_cast<TargetSight*>(TargetSightPool.Add(sizeof(TargetSight), "CTargetSight"));
    if (sight == nullptr) return 0;
    *sight = TargetSight{};
    sight->size = 0.5f;
    sight->kind = -1;
  }
  if (created && mode == 1) {
    sight->alpha = 0.0f;
    sight->age = 0.0f;
    sight->appear = 1;
  }
  if (position != nullptr) {
    if (created) {
      sight->position = *position;
    } else {
      Vec4& p = sight->position;
      p = {0.6f * p.x + 0.4f * position->x, 0.6f * p.y + 0.4f * position->y, 0.6f * p.z + 0.4f * position->z,
           0.6f * p.w + 0.4f * position->w};
    }
  }
  if (size > 0.0f) sight->size = size;
  if (kind != -1) sight->kind = kind;
  if (sight->name[0] == '\0') {
    std::strncpy(sight->name, name, kNameChars);
    sight->name[kNameChars] = '\0';
  }
  sight->alpha = std::min(sight->alpha + 0.1f, 1.0f);
  sight->refreshed = 1;
  return 1;
}
