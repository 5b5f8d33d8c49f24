// The game scene's sphere query against the current map's collision groups.
#include <cstdint>

#include "field/map_record.h"
#include "model/hit_test.h"
#include "model/model_node.h"
#include "shell/game_main.h"

namespace {

constexpr uint32_t kCollisionNodes = 0x4;
constexpr float kNoHitDistance = 999999.0f;

struct SphereGroup {
  uint32_t bit;
  int32_t result;
  CollisionGroupId lists[3];
  int32_t listCount;
};
// The row order decides the result: with mask 0x81 and no hit point asked for, a hit in the first
// row returns 3 before the second row is looked at.
constexpr SphereGroup kSphereGroups[] = {
    {0x80, 3, {kGroupCD}, 1},  {0x01, 1, {kGroupCA, kGroupMNA, kGroupMSA}, 3},
    {0x400, 1, {kGroupLA}, 1}, {0x02, 1, {kGroupCT}, 1},
    {0x08, 1, {kGroupCM}, 1},  {0x10, 2, {kGroupCE}, 1},
    {0x40, 2, {kGroupCC}, 1},  {0x100, 1, {kGroupMNA}, 1},
    {0x200, 1, {kGroupMSA}, 1},
};

}  // namespace

// With a hit point asked for, the search runs to the end: point and normal come from the nearest
// hit, the result from the last row hit. Without one, the first hit returns at once and leaves the
// normal unwritten.
int32_t GameMain::MapHitSphere(const Vec4* centre, float radius, Vec4* hitPoint, uint32_t mask, ModelNode** hitModel,
                               Vec4* normal) {
  float best = kNoHitDistance;
  ModelHit nearest{};
  int32_t result = 0;
  for (const SphereGroup& g : kSphereGroups) {
    if ((mask & g.bit) == 0) continue;
    if (g.bit == 0x400 && heldItem == kFieldItemShrink) continue;
    // With both bits set, the 0x100 row is used and this one is skipped.
    if (g.bit == 0x200 && (mask & 0x100) != 0) continue;
    // Only models of the 0x10 row must meet a condition, and only they are reported through
    // hitModel.
    const bool conditional = g.bit == 0x10;
    for (int32_t l = 0; l < g.listCount; ++l) {
      const CollisionGroup& group = mapRecord.Group(g.lists[l]);
      for (int32_t i = 0; i < group.count; ++i) {
        ModelNode* model = group.models[i];
        if (model == nullptr || (conditional && !MapModelConditionHolds(model, heldItem))) continue;
        ModelHit hit{};
        if (HitTestModelSphere(model, kCollisionNodes, centre, radius, hitPoint != nullptr ? &hit : nullptr, nullptr,
                               0, conditional ? 1 : 0, 0, 0) == 0)
          continue;
        if (conditional && hitModel != nullptr) *hitModel = model;
        if (hitPoint == nullptr) return g.result;
        result = g.result;
        if (hit.distance < best) {
          best = hit.distance;
          nearest = hit;
        }
      }
    }
  }
  // The result is nonzero here only with a hit point given, so null is never written through.
  if (result != 0) *hitPoint = nearest.point;
  if (normal != nullptr) *normal = result != 0 ? nearest.normal : Vec4{};
  return result;
}
