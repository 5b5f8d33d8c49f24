// The game scene's queries of the current map's collision geometry: the
// segment test against chosen groups, the camera's two line tests and the
// ground height. They run many times a tick for every actor: everything
// lives on the stack and the lists are walked once.
#include <cstdint>

#include "field/collision_mask.h"
#include "field/map_record.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/hit_test.h"
#include "model/model_node.h"

namespace {

// HitTestModelSegment's attribute selector.
constexpr int kPlainNodes = 0;
constexpr int kAttributedNodes = 1;

constexpr float kNoHitDistance = 999999.0f;
constexpr float kNoGround = -100000.0f;
constexpr float kGroundProbeTop = 30000.0f;
constexpr float kGroundProbeBottom = -300000.0f;

// The groups of TestMapCollision in the order they are visited. A mask bit
// may cover up to three lists.
using MaskGroup = CollisionMaskGroup;
constexpr MaskGroup kMaskGroups[] = {
    {0x80, 3, {kGroupCD}, 1},
    {0x01, 1, {kGroupCA, kGroupMNA, kGroupMSA}, 3},
    {0x400, 1, {kGroupLA}, 1},
    {0x02, 1, {kGroupCT}, 1},
    {0x08, 1, {kGroupCM}, 1},
    {0x10, 2, {kGroupCE}, 1},
    {0x800, 1, {kGroupCC}, 1},
};

// The first hit of a group's models in list order, the far point first as
// the segment test takes it; its node to node when given.
int32_t FirstHitInGroup(const CollisionGroup& group, const Vec4& farPoint, const Vec4& nearPoint, int selector,
                        ModelNode** node) {
  for (int32_t i = 0; i < group.count; ++i) {
    ModelNode* model = group.models[i];
    if (model == nullptr) continue;
    if (node == nullptr) {
      if (HitTestModelSegment(model, kCollisionNodes, &farPoint, &nearPoint, nullptr, selector, 1) != 0) return 1;
      continue;
    }
    ModelHit hit{};
    if (HitTestModelSegment(model, kCollisionNodes, &farPoint, &nearPoint, &hit, selector, 1) != 0) {
      *node = hit.node;
      return 1;
    }
  }
  return 0;
}

}  // namespace

int32_t GameMain::TestMapCollision(const Vec4* start, const Vec4* move, Vec4* hitPoint, Vec4* normal, uint32_t mask,
                                   ModelNode** hitModel) {
  const Vec4 end = start->Add(*move);
  const bool firstHit = hitPoint == nullptr;
  float best = kNoHitDistance;
  Vec4 bestPoint{};
  Vec4 bestNormal{};
  int32_t result = 0;
  for (const MaskGroup& g : kMaskGroups) {
    if ((mask & g.bit) == 0) continue;
    if (g.bit == 0x400 && ActiveFieldItem == kFieldItemShrink) continue;
    const bool conditional = g.bit == 0x10;
    const int selector = conditional ? kAttributedNodes : kPlainNodes;
    for (int32_t l = 0; l < g.listCount; ++l) {
      const CollisionGroup& group = mapRecord.Group(g.lists[l]);
      for (int32_t i = 0; i < group.count; ++i) {
        ModelNode* model = group.models[i];
        if (model == nullptr || (conditional && !CollisionConditionHolds(model, ActiveFieldItem))) continue;
        if (firstHit) {
          if (HitTestModelSegment(model, kCollisionNodes, &end, start, nullptr, selector, 1) == 0) continue;
          if (conditional && hitModel != nullptr) *hitModel = model;
          return g.result;
        }
        ModelHit hit{};
        if (HitTestModelSegment(model, kCollisionNodes, &end, start, &hit, selector, 0) == 0) continue;
        // The answer is the last group hit, the point the nearest hit: the
        // two may come from different groups.
        result = g.result;
        if (conditional && hitModel != nullptr) *hitModel = model;
        if (hit.distance < best) {
          best = hit.distance;
          bestPoint = hit.point;
          bestNormal = hit.normal;
        }
      }
    }
  }
  if (result != 0) {
    *hitPoint = bestPoint;
    if (normal != nullptr) *normal = bestNormal;
  }
  return result;
}

int32_t GameMain::TestCameraHit(const Vec4* a, const Vec4* b, ModelNode** node) {
  if ((game->EventStateBits & kStateCameraNoCollide) != 0) return 0;
  return FirstHitInGroup(mapRecord.Group(kGroupCH), *b, *a, kAttributedNodes, node);
}

int32_t GameMain::TestCameraHitOffset(const Vec4* offset, const Vec4* origin, ModelNode** node) {
  if ((game->EventStateBits & kStateCameraNoCollide) != 0) return 0;
  return FirstHitInGroup(mapRecord.Group(kGroupCHS), *origin, origin->Add(*offset), kAttributedNodes, node);
}

float GameMain::GetGroundHeight(const Vec4* point) {
  const Vec4 top = Vec4::Vec4XYZ(point->x, point->y, kGroundProbeTop);
  const Vec4 bottom = Vec4::Vec4XYZ(point->x, point->y, kGroundProbeBottom);
  const CollisionGroup& water = mapRecord.Group(kGroupWL);
  for (int32_t i = 0; i < water.count; ++i) {
    ModelNode* model = water.models[i];
    if (model == nullptr) continue;
    // The first face in the model's own order, which need not be the
    // highest one under the point.
    ModelHit hit{};
    if (HitTestModelSegment(model, kCollisionNodes, &bottom, &top, &hit, kPlainNodes, 1) != 0) return hit.point.z;
  }
  return kNoGround;
}
