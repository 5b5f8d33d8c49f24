// The map markers' search, the explored area that the leader's walk fills
// in, with the world map's trail, and the map record's set-up after the
// arrangement is read.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/map_markers.h"
#include "core/table/number.h"
#include "model/model_node.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "game/scene/game.h"
#include "game/maps/explored_map_image.h"
#include "game/scene/game_main.h"

namespace {

constexpr int16_t kWideExploreItem = 9999;  // held, the explored circle widens
constexpr int32_t kExploreRadius = 4;
constexpr int32_t kWideExploreRadius = 6;
constexpr float kTrailSpacingSquared = 256.0f;  // a trail entry every 16 units
constexpr int32_t kStateEnteredAtLeader = 102;  // the map was entered where the leader stands
constexpr float kParkedX = -50000.0f;
constexpr float kMemberSpacing = 0.1f;
constexpr float kBoundsMargin = 10.0f;
constexpr float kBoundsStart = 999999.0f;
constexpr float kEdgeStep = 50.0f;

int32_t MapOffset(const CGame& game, uint32_t flag) { return static_cast<int32_t>(game.flags.GetFlag(flag)); }

// A float truncated into 16 bits as a save's trail stores it.
int16_t TrailCoordinate(float v) {
  if (std::isnan(v)) return 0;
  const float clamped = std::clamp(v, -2147483648.0f, 2147483520.0f);
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(clamped))));
}

// Every node below the root, children first in list order.
template <class Visit>
void ForEachNodeBelow(ModelNode* node, Visit&& visit) {
  for (int32_t i = 0; i < node->m_numchild; ++i) {
    ModelNode* child = node->m_child != nullptr ? node->m_child[i] : nullptr;
    if (child == nullptr) continue;
    visit(*child);
    ForEachNodeBelow(child, visit);
  }
}

}  // namespace

bool GetExploreRegion(const MapRecord& map, ExploreRegion* grid) {
  if (map.exploreIndex < 0) return false;
  if (map.exploreIndex == 0) {
    *grid = {0, kWorldMapPixelsWide, kWorldMapPixelsHigh, true};
    return true;
  }
  *grid = {kFieldGridBase + kFieldGridStride * map.exploreIndex,
           RoundToInt(static_cast<float>(map.width) / kExploreCell),
           RoundToInt(static_cast<float>(map.height) / kExploreCell), false};
  return grid->width > 0 && grid->height > 0;
}

int32_t GameMain::FindMapMarker(int32_t kind, uint32_t id, int32_t subId, int32_t x, int32_t y) {
  const int32_t mx = x + MapOffset(*game, kMapOffsetXFlag) / 3;
  const int32_t my = y - MapOffset(*game, kMapOffsetYFlag) / 3;
  const auto key0 = static_cast<uint32_t>(mapRecord.areaPair[0]);
  const auto key1 = static_cast<uint32_t>(mapRecord.areaPair[1]);
  int32_t found = -1;
  markerLock.ReadLock();
  for (int32_t i = 0; i < kMapMarkerCount && found < 0; ++i) {
    const MapMarker& m = mapMarkers[i];
    if (m.kind != kind) continue;
    if (subId != -1) {
      if (m.subId == subId) found = i;
      continue;
    }
    if (m.id != id || m.x != mx || m.y != my) continue;
    const bool everyMap = m.mapKey[0] == 0 && m.mapKey[1] == 0;
    if (everyMap || (m.mapKey[0] == key0 && m.mapKey[1] == key1)) found = i;
  }
  markerLock.ReadUnlock();
  return found;
}

void GameMain::UpdateExploration() {
  if (game->flags.GetFlag(kExploreOffFlag) != 0 || mapRecord.name[0] == '\0') return;
  CCharMgr* leader = game->ControlledCharacter;
  ExploreRegion grid{};
  if (leader == nullptr || !GetExploreRegion(mapRecord, &grid)) return;
  const Vec4& p = *leader->GetPos();
  const auto ox = static_cast<float>(MapOffset(*game, kMapOffsetXFlag));
  const auto oy = static_cast<float>(MapOffset(*game, kMapOffsetYFlag));
  // The offset counts twice here, as in the trail below: the bits and the
  // trail of saved games were made that way.
  const int32_t cx = RoundToInt((2.0f * ox + p.x) / kExploreCell);
  const int32_t cy = RoundToInt((2.0f * oy + p.y) / kExploreCell);
  int32_t column = 0, row = 0;
  if (grid.worldMap) {
    column = cx + kWorldMapPixelsWide / 2;
    row = kWorldMapPixelsHigh / 2 - cy;
    lastWorldPos[0] = ox + p.x;
    lastWorldPos[1] = oy + p.y;
  } else {
    column = cx - RoundToInt(static_cast<float>(mapRecord.leftEdge) / kExploreCell);
    row = grid.height - cy + RoundToInt(static_cast<float>(mapRecord.topEdge) / kExploreCell);
  }
  if (column >= 0 && column < grid.width && row >= 0 && row < grid.height)
    PaintExploredDisc(ExploreMask, grid, column, row, ActiveFieldItem == kWideExploreItem ? kWideExploreRadius : kExploreRadius);

  if (!grid.worldMap) return;
  const int16_t* q = LeaderTrail[(LeaderTrailIndex + kWorldTrailEntries - 1) % kWorldTrailEntries];
  const float dx = ox + p.x - q[0] + ox;
  const float dy = oy + p.y - q[1] + oy;
  if (dx * dx + dy * dy <= kTrailSpacingSquared) return;
  int16_t* entry = LeaderTrail[LeaderTrailIndex];
  entry[0] = TrailCoordinate(ox + p.x + 0.5f + ox);
  entry[1] = TrailCoordinate(oy + p.y + 0.5f + oy);
  LeaderTrailIndex = (LeaderTrailIndex + 1) % kWorldTrailEntries;
}

int32_t GameMain::SetupMapRecord() {
  MapRecord& map = mapRecord;
  // 1. The map's models in place, at the origin unturned: no step gives
  // them another matrix (a zero one would fold them to a point).
  map.world.SetIdentity();
  for (int32_t i = 0; i < 2; ++i) {
    if (map.models[i] != nullptr)
      UpdateModel(map.models[i], &map.world, GetCurCameraView(), &camera, mapAnimTime, nullptr, 0);
  }

  // 2. Extents and zoom limits from the nodes of the minimap's model, which
  // covers the whole map.
  if (ModelNode* bounds = map.models[2]; bounds != nullptr) {
    float lo[3] = {kBoundsStart, kBoundsStart, kBoundsStart};
    float hi[3] = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
    ForEachNodeBelow(bounds, [&](const ModelNode& node) {
      const float* at = &node.m_local.m[12];
      const float low[3] = {node.m_bbox[0].x, node.m_bbox[0].y, node.m_bbox[0].z};
      const float high[3] = {node.m_bbox[1].x, node.m_bbox[1].y, node.m_bbox[1].z};
      for (int32_t k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], at[k] + low[k]);
        hi[k] = std::max(hi[k], at[k] + high[k]);
      }
    });
    map.bounds[0] = lo[0] - kBoundsMargin;
    map.bounds[1] = lo[1] - kBoundsMargin;
    map.bounds[2] = hi[0] + kBoundsMargin;
    map.bounds[3] = hi[1] + kBoundsMargin;
    const float left = std::floor(map.bounds[0] / kEdgeStep) * kEdgeStep;
    const float top = std::floor(map.bounds[1] / kEdgeStep) * kEdgeStep;
    // A map file's boxes can lie beyond the 32-bit range: the edges hold at its ends.
    map.leftEdge = TruncSaturated(left);
    map.topEdge = TruncSaturated(top);
    map.width = TruncSaturated(std::floor((map.bounds[2] - left) / kEdgeStep + 0.9999f) * kEdgeStep);
    map.height = TruncSaturated(std::floor((map.bounds[3] - top) / kEdgeStep + 0.9999f) * kEdgeStep);
    map.heightMin = TruncSaturated(std::floor(lo[2] - 1.0f));
    map.heightMax = TruncSaturated(std::ceil(hi[2] + 1.0f));
    map.exploreIndex = -1;
    map.exploreWord = 0;
    // The field's own drawing leaves it out; the minimap draws it alone.
    SetModelAttrFlags(bounds, kAttrHidden);
  }

  // 3. The party at the entry, or where the leader stands.
  Vec4 start = map.entryPos;
  CCharMgr* leader = game->ControlledCharacter;
  if (leader != nullptr && (game->flags.GetFlag(kGameStateFlag) == kStateEnteredAtLeader ||
                            game->flags.GetFlag(kAreaItemFlag) != 0))
    start = *leader->GetPos();
  for (int32_t m = 0; m < kPcCount; ++m) {
    CCharMgr* member = game->partyChars.entries[m].character;
    if (member == nullptr || member->GetPos()->x < kParkedX) continue;
    member->SetPos(start.x + kMemberSpacing * static_cast<float>(m), start.y, start.z);
  }

  // 4, 5.
  if (map.models[0] != nullptr && std::strcmp(map.models[0]->m_name, "fogset") == 0)
    std::copy(std::begin(map.fog), std::end(map.fog), fogParams);
  uint32_t key[2];
  PackMapKey(map.name, key);
  map.areaPair[0] = static_cast<int32_t>(key[0]);
  map.areaPair[1] = static_cast<int32_t>(key[1]);
  return 1;
}

void GameMain::SetMapExploreIndex() {
  MapRecord& map = mapRecord;
  map.exploreIndex = -1;
  if (mapNumber < 0 || kFieldGridBase + kFieldGridStride * mapNumber >= static_cast<int64_t>(kExploredBits)) return;
  // A field map's grid is measured from its minimap model; the world map's
  // is fixed.
  if (mapNumber == 0 || map.models[2] != nullptr) map.exploreIndex = mapNumber;
}
