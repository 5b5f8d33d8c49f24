// The game scene's sphere and swept-sphere queries of the current map's
// collision groups, and the big map's scroll that the "@MC_" group bounds.
// Movement asks the queries several times a tick for every active
// character: everything lives on the stack and each group's list is walked
// once.
#include <algorithm>
#include <cstdint>

#include "actor/char_mgr.h"
#include "field/collision_mask.h"
#include "field/map_record.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "model/hit_test.h"
#include "model/model_node.h"
#include "shell/frame_step.h"

namespace {

constexpr float kNoContact = 999999.0f;
constexpr float kNoScrollStop = 9999999.0f;
constexpr float kZoomSteps = 40.0f;   // a zoom step is 1/40 of the eye-height range
constexpr float kMinZoomStep = 0.1f;
constexpr float kWallGap = 0.01f;  // how far short of an "@MC_" wall the view stops

using MaskGroup = CollisionMaskGroup;

// The sphere query's groups in the order they are visited.
constexpr MaskGroup kSphereGroups[] = {
    {0x80, 3, {kGroupCD}, 1},
    {0x01, 1, {kGroupCA, kGroupMNA, kGroupMSA}, 3},
    {0x400, 1, {kGroupLA}, 1},
    {0x02, 1, {kGroupCT}, 1},
    {0x08, 1, {kGroupCM}, 1},
    {0x10, 2, {kGroupCE}, 1},
    {0x40, 2, {kGroupCC}, 1},
    {0x100, 1, {kGroupMNA}, 1},
    {0x200, 1, {kGroupMSA}, 1},
};

// The swept query's wall groups after "@CD_", all answering 1.
constexpr MaskGroup kSweepWalls[] = {
    {0x01, 1, {kGroupCA, kGroupMNA, kGroupMSA}, 3},
    {0x400, 1, {kGroupLA}, 1},
    {0x02, 1, {kGroupCT}, 1},
    {0x08, 1, {kGroupCM}, 1},
};

}  // namespace

int32_t GameMain::MapHitSphere(const Vec4* centre, float radius, Vec4* hitPoint, uint32_t mask, ModelNode** hitModel,
                               Vec4* normal) {
  const bool nearest = hitPoint != nullptr;
  float best = kNoContact;
  Vec4 bestPoint{};
  Vec4 bestNormal{};
  int32_t result = 0;
  for (const MaskGroup& g : kSphereGroups) {
    if ((mask & g.bit) == 0) continue;
    if (g.bit == 0x400 && ActiveFieldItem == kFieldItemShrink) continue;
    const bool conditional = g.bit == 0x10;
    for (int32_t l = 0; l < g.listCount; ++l) {
      const CollisionGroup& group = mapRecord.Group(g.lists[l]);
      for (int32_t i = 0; i < group.count; ++i) {
        ModelNode* model = group.models[i];
        if (model == nullptr || (conditional && !CollisionConditionHolds(model, ActiveFieldItem))) continue;
        const int includeClassed = conditional ? 1 : 0;
        if (!nearest) {
          if (HitTestModelSphere(model, kCollisionNodes, centre, radius, nullptr, nullptr, 0, includeClassed, 0, 0) ==
              0)
            continue;
          if (conditional && hitModel != nullptr) *hitModel = model;
          return g.result;
        }
        ModelHit hit{};
        if (HitTestModelSphere(model, kCollisionNodes, centre, radius, &hit, nullptr, 0, includeClassed, 0, 0) == 0)
          continue;
        // The answer is the last group touched, the point the nearest
        // contact: the two may come from different groups.
        result = g.result;
        if (conditional && hitModel != nullptr) *hitModel = model;
        if (hit.distance < best) {
          best = hit.distance;
          bestPoint = hit.point;
          bestNormal = hit.normal;
          bestNormal.w = 0.0f;
          bestNormal.Normalize3();
        }
      }
    }
  }
  if (nearest) {
    if (result != 0) *hitPoint = bestPoint;
    if (normal != nullptr) *normal = bestNormal;
  }
  return result;
}

int32_t GameMain::MapHitCapsule(const Vec4* from, const Vec4* to, float radius, CCharMgr* character, uint32_t mask,
                                ModelNode** hitModel, Vec4* hitPoint, Vec4* normal, int32_t wallsOnly) {
  if ((mask & 0x80) != 0) {
    const CollisionGroup& group = mapRecord.Group(kGroupCD);
    for (int32_t i = 0; i < group.count; ++i) {
      ModelNode* model = group.models[i];
      if (model == nullptr) continue;
      ModelHit hit{};
      if (HitTestModelCapsule(model, kCollisionNodes, from, to, radius, wallsOnly, &hit) == 0) continue;
      if (hitPoint != nullptr) *hitPoint = hit.point;
      if (normal != nullptr) {
        Vec4 n = hit.normal;
        n.w = 0.0f;
        *normal = n.Normalize3();
      }
      return 3;
    }
  }
  for (const MaskGroup& g : kSweepWalls) {
    if ((mask & g.bit) == 0) continue;
    if (g.bit == 0x400 && ActiveFieldItem == kFieldItemShrink) continue;
    for (int32_t l = 0; l < g.listCount; ++l) {
      const CollisionGroup& group = mapRecord.Group(g.lists[l]);
      for (int32_t i = 0; i < group.count; ++i) {
        ModelNode* model = group.models[i];
        if (model != nullptr && HitTestModelCapsule(model, kCollisionNodes, from, to, radius, wallsOnly, nullptr) != 0)
          return g.result;
      }
    }
  }
  if ((mask & 0x10) != 0) {
    const CollisionGroup& group = mapRecord.Group(kGroupCE);
    for (int32_t i = 0; i < group.count; ++i) {
      ModelNode* model = group.models[i];
      if (model == nullptr || !CollisionConditionHolds(model, ActiveFieldItem)) continue;
      if (HitTestModelCapsule(model, kCollisionNodes, from, to, radius, wallsOnly, nullptr) == 0) continue;
      if (hitModel != nullptr) *hitModel = model;
      return 2;
    }
  }
  if (character == nullptr) return 0;
  if (ModelNode* model = character->motion.model) {
    const Vec4 origin = Vec4::Vec4XYZ(model->m_world.m[12], model->m_world.m[13], model->m_world.m[14]);
    const Vec4 offset = to->Sub(origin);
    if (character->ContactStep(0x20, 1, &offset, 0xF, 0, nullptr, 0) != 0) return 1;
  }
  const int32_t exit = character->CheckEntryPointsLeader(to);
  return exit > 0 ? exit : 0;
}

void ScrollBigMap(float dx, float dy, float dz, float dw) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  if (scene == nullptr || game == nullptr) return;
  Vec4& p = *scene->camera.GetLookAtPtr();
  // The view rectangle is kept in world units; the look-at point lives in
  // the map's own, shifted by the map offset.
  const auto ox = static_cast<float>(static_cast<int32_t>(game->flags.GetFlag(kMapOffsetXFlag)));
  const auto oy = static_cast<float>(static_cast<int32_t>(game->flags.GetFlag(kMapOffsetYFlag)));
  const float* limits = scene->bigMapBounds;
  dx = std::clamp(p.x + dx, limits[0] - ox, std::max(limits[0], limits[2]) - ox) - p.x;
  dy = std::clamp(p.y + dy, limits[1] - oy, std::max(limits[1], limits[3]) - oy) - p.y;

  const MapRecord& map = scene->mapRecord;
  if (dz != 0.0f) {
    const auto low = static_cast<float>(map.heightMin);
    const auto high = static_cast<float>(std::max(map.heightMin, map.heightMax));
    p.z += std::max(kMinZoomStep, (high - low) / kZoomSteps) * dz;
    p.z = std::clamp(p.z, low, high);
  }

  // The "@MC_" walls stop the view where the move would cross them.
  const Vec4 from = p;
  const Vec4 to = Vec4::Vec4XYZW(p.x + dx, p.y + dy, p.z + dz, p.w + dw);
  float best = kNoScrollStop;
  Vec4 stop{};
  const CollisionGroup& walls = map.Group(kGroupMC);
  for (int32_t i = 0; i < walls.count; ++i) {
    ModelNode* model = walls.models[i];
    ModelHit hit{};
    if (model == nullptr || HitTestModelSegment(model, kCollisionNodes, &to, &from, &hit, 0, 0) == 0) continue;
    if (hit.distance < best) {
      best = hit.distance;
      stop = hit.point;
    }
  }
  if (best < kNoScrollStop) {
    // Stop a hair short of the wall: a point left on its face would meet
    // it at the very start of every later segment, whichever way it
    // moved, and could never leave the wall again.
    const float keep = best > kWallGap ? (best - kWallGap) / best : 0.0f;
    p.x = from.x + (stop.x - from.x) * keep;
    p.y = from.y + (stop.y - from.y) * keep;
    return;
  }
  const auto step = static_cast<float>(GetFrameStep());
  p.x += dx * step;
  p.y += dy * step;
}
