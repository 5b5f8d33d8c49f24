/*
 * Reads the explored-area bits, the map markers and the player's records, and turns them into
 * ratios, bounds and coordinates for the map and menu screens. The world ratio first reduces the
 * bits to a coarse grid and counts its cells, while the view bounds scan the current map's own
 * stretch of the same bits. The collection ratios share one per-mille rounding. Markers are shared
 * state: counting them takes the read lock and removing them the write lock. Removal is the one
 * operation here that changes the markers, and it keeps the world-map pin in step with them.
 */
#include "field/map_explore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/map_markers.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "graphics/texture/tex_mgr.h"
#include "menu/diary_tables.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/maps/explored_map_image.h"

namespace {

// 46 columns and 26 rows of this size cover the 368 x 208 world map exactly, so a change here
// needs new grid dimensions too.
constexpr int32_t kCellPixels = 8;
constexpr uint8_t kExploredCell = 127;
// This many explored cells count as the whole world.
constexpr int32_t kWholeWorldCells = 730;
constexpr int32_t kFullRatio = 1000;

// The world-map image: 736 x 416 pixels, two to a mask pixel.
constexpr float kWorldWide = 2300.0f;
constexpr float kWorldHigh = 1300.0f;
constexpr float kImageWide = 736.0f;
constexpr float kImageHigh = 416.0f;
constexpr float kClampReach = 0.1f;

// The explored bounds' margins (world units) and the square round the
// stored centre when nothing is explored.
constexpr float kLeftMargin = 115.0f;
constexpr float kRightMargin = 96.0f;
constexpr float kNearMargin = 63.0f;
constexpr float kFarMargin = 56.0f;
constexpr int32_t kFallbackHalf = 100;

// Also serves as the number of rows, since the sheet is square.
constexpr int32_t kIconColumns = 8;

constexpr int32_t kGatherPoints = 286;
constexpr uint32_t kFirstCollectFlag = 1301;
constexpr uint32_t kLastCollectFlag = 1336;
constexpr int32_t kMaterialIds = 1000;

// collected out of counted in single precision, truncated and kept within
// 0..1000.
int32_t PerMille(int32_t collected, int32_t counted) {
  // The count must not be 0: LibraryRatio checks for that first, and the other callers pass
  // constants. 1 of 3 gives 333.
  const float ratio = static_cast<float>(collected) * 1000.0f / static_cast<float>(counted);
  return std::clamp(static_cast<int32_t>(ratio), 0, kFullRatio);
}

// A library's ratio: rows the judge answers -1 for are not counted, 1
// counts as collected; 1000 for a library without counted rows.
template <class Row, class Judge>
int32_t LibraryRatio(const Row* rows, int32_t count, Judge&& judge) {
  // The judge's result is added to the total as it is, so it must stay at -1, 0 or 1.
  int32_t counted = 0, collected = 0;
  for (int32_t i = 0; rows != nullptr && i < count; ++i) {
    const int32_t verdict = judge(rows[i]);
    if (verdict < 0) continue;
    ++counted;
    collected += verdict;
  }
  // A null table ends here as well and reads as complete.
  return counted == 0 ? kFullRatio : PerMille(collected, counted);
}

int32_t MapOffset(const GameMain& scene, uint32_t flag) {
  // Without a game the offset counts as 0.
  return scene.game != nullptr ? static_cast<int32_t>(scene.game->flags.GetFlag(flag)) : 0;
}

}  // namespace

void BuildExploreGrid(const GameMain* scene, ExploreGrid* grid) {
  std::memset(grid->cells, 0, kExploreGridBytes);
  if (scene == nullptr) return;
  const uint8_t* image = scene->ExploreMask;
  for (int32_t r = 0; r < kExploreGridRows; ++r) {
    for (int32_t c = 0; c < kExploreGridColumns; ++c) {
      uint8_t& cell = grid->cells[r * kExploreGridColumns + c];
      // The break below leaves just the pixel row; the test for cell == 0 then ends the scan of
      // the whole cell at its first explored pixel.
      for (int32_t y = r * kCellPixels; y < (r + 1) * kCellPixels && y < kWorldMapPixelsHigh && cell == 0; ++y) {
        for (int32_t x = c * kCellPixels; x < (c + 1) * kCellPixels && x < kWorldMapPixelsWide; ++x) {
          // Pixel (10, 2) is bit 2 x 368 + 10 = 746 and marks the second cell of the first row.
          if (ExploredBit(image, int64_t{y} * kWorldMapPixelsWide + x)) {
            cell = kExploredCell;
            break;
          }
        }
      }
    }
  }
}

int32_t GetMapExploreRatio(const GameMain* scene) {
  if (scene == nullptr) return 0;
  // Scratch memory for this call alone; it must be freed before the return.
  auto* grid = static_cast<ExploreGrid*>(MemAllocBack(sizeof(ExploreGrid), "grid4424"));
  if (grid == nullptr) return 0;
  BuildExploreGrid(scene, grid);
  const auto explored =
      static_cast<int32_t>(std::count_if(grid->cells, grid->cells + kExploreGridBytes, [](uint8_t v) { return v != 0; }));
  MemFree(grid);
  // 365 cells give 500. The grid has 1196 cells, more than the 730 that count as everything, hence
  // the cap.
  return std::min(explored * kFullRatio / kWholeWorldCells, kFullRatio);
}

void GetExploredViewBounds(GameMain* scene, float bounds[4]) {
  if (scene == nullptr) return;
  const MapRecord& map = scene->mapRecord;
  ExploreRegion region{};
  // These start values make the first explored pixel set all four; a maximum still at -1 means
  // none was found, or that the map has no region.
  int32_t minColumn = INT32_MAX, maxColumn = -1, minRow = INT32_MAX, maxRow = -1;
  if (GetExploreRegion(map, &region)) {
    for (int32_t y = 0; y < region.height; ++y) {
      for (int32_t x = 0; x < region.width; ++x) {
        // A map's pixels lie row by row from its region's start; the 64-bit product keeps a large
        // region from overflowing.
        if (!ExploredBit(scene->ExploreMask, region.start + int64_t{y} * region.width + x)) continue;
        minColumn = std::min(minColumn, x);
        maxColumn = std::max(maxColumn, x);
        minRow = std::min(minRow, y);
        maxRow = std::max(maxRow, y);
      }
    }
  }
  if (maxColumn < 0) {
    // The centre is cut to whole units before the square is laid round it.
    const auto cx = static_cast<int32_t>(scene->minimapCentre[0]);
    const auto cy = static_cast<int32_t>(scene->minimapCentre[1]);
    bounds[0] = static_cast<float>(cx - kFallbackHalf);
    bounds[1] = static_cast<float>(cy - kFallbackHalf);
    bounds[2] = static_cast<float>(cx + kFallbackHalf);
    bounds[3] = static_cast<float>(cy + kFallbackHalf);
    return;
  }
  const auto areaX = static_cast<float>(map.leftEdge);
  const auto areaZ = static_cast<float>(map.topEdge);
  const auto areaHeight = static_cast<float>(map.height);
  // Edges are rounded outward to whole units first, then the margins pull them inward.
  auto left = static_cast<int32_t>(std::floor(static_cast<float>(minColumn) * kExploreCell + areaX) + kLeftMargin);
  auto right = static_cast<int32_t>(std::ceil(static_cast<float>(maxColumn) * kExploreCell + areaX) - kRightMargin);
  // Rows count down from the north edge while world z grows towards it, so the row is subtracted
  // from the area's height and the largest row gives the near edge.
  auto nearEdge = static_cast<int32_t>(
      std::floor(areaHeight - static_cast<float>(maxRow + 1) * kExploreCell + areaZ) + kNearMargin);
  auto farEdge = static_cast<int32_t>(
      std::ceil(areaHeight - static_cast<float>(minRow + 1) * kExploreCell + areaZ) - kFarMargin);
  // A region narrower than the margins collapses to its middle.
  if (left > right) left = right = (left + right) >> 1;
  if (nearEdge > farEdge) nearEdge = farEdge = (nearEdge + farEdge) >> 1;
  bounds[0] = static_cast<float>(left);
  bounds[1] = static_cast<float>(nearEdge);
  bounds[2] = static_cast<float>(right);
  bounds[3] = static_cast<float>(farEdge);
}

int32_t WorldToMapPos(float x, float z, int32_t* px, int32_t* py, int32_t clamp) {
  // The world's origin is the middle of the image and z points up it, so v is flipped. Position
  // (575, 325) gives u 0.75 and v 0.25, which is pixel (552, 104).
  float u = x / kWorldWide + 0.5f;
  float v = 1.0f - (z / kWorldHigh + 0.5f);
  // Written as a negated range test so that a NaN counts as outside too.
  if (clamp != 0 && !(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) {
    // The first rule that applies fixes its coordinate; the other is not
    // looked at again.
    if (u < 0.0f && u > -kClampReach) {
      u = 0.0f;
    } else if (u > 1.0f && u < 1.0f + kClampReach) {
      u = 1.0f;
    } else if (v < 0.0f && v > -kClampReach) {
      v = 0.0f;
    } else if (v > 1.0f && v < 1.0f + kClampReach) {
      v = 1.0f;
    } else {
      *px = *py = 0;
      return 0;
    }
  }
  *px = RoundToInt(u * kImageWide);
  *py = RoundToInt(v * kImageHigh);
  return 1;
}

void GetMapIconUV(int32_t texture, int32_t icon, float* uLeft, float* vTop, float* uRight, float* vBottom) {
  // The inset keeps filtering from picking up the neighbouring icon. It stays 0 when the texture's
  // size is not available, and the cell's full edges are used.
  float halfU = 0.0f, halfV = 0.0f;
  const CGame* game = GetGame();
  if (game != nullptr && game->texMgr != nullptr) {
    const int32_t w = game->texMgr->GetWidth(texture);
    const int32_t h = game->texMgr->GetHeight(texture);
    if (w > 0) halfU = 0.5f / static_cast<float>(w);
    if (h > 0) halfV = 0.5f / static_cast<float>(h);
  }
  // Icon 1 gives column 0, row 1; icon 10 gives column 1, row 2; icon 0 gives column 7, row 0. The
  // mask and shift also carry the negative icons into the first row.
  const int32_t column = (icon - 1) & (kIconColumns - 1);
  const int32_t row = (icon + 7) >> 3;
  *uLeft = static_cast<float>(column) / kIconColumns + halfU;
  *vTop = static_cast<float>(row) / kIconColumns + halfV;
  *uRight = static_cast<float>(column + 1) / kIconColumns - halfU;
  *vBottom = static_cast<float>(row + 1) / kIconColumns - halfV;
}

int32_t GetMaterialCollectRatio(const GameMain* scene) {
  if (scene == nullptr || scene->game == nullptr) return kFullRatio;
  const DiaryTables& diary = scene->game->diary;
  return LibraryRatio(diary.materials, diary.materialCount, [&](const MaterialEntry& row) {
    const int32_t id = row.itemId;
    if (id < 0) return -1;  // a heading
    // An id of 1000 or more still counts towards the total but not as collected, and the range
    // test keeps it from reaching the lookup.
    return id < kMaterialIds && scene->obtained.IsSet(id) ? 1 : 0;
  });
}

int32_t GetGatherPointRatio(GameMain* scene) {
  if (scene == nullptr) return 0;
  int32_t found = 0;
  scene->markerLock.ReadLock();
  // Both kinds count as gather points; 143 of the 286 give 500.
  for (const MapMarker& m : scene->mapMarkers) found += m.kind == 2 || m.kind == 3 ? 1 : 0;
  scene->markerLock.ReadUnlock();
  return PerMille(found, kGatherPoints);
}

int32_t GetCollectRatio(const GameMain* scene) {
  if (scene == nullptr) return 0;
  int32_t set = 0;
  for (uint32_t flag = kFirstCollectFlag; flag <= kLastCollectFlag; ++flag) set += scene->GetFlag(flag) != 0 ? 1 : 0;
  // Both end flags are included, so the total is 36 and 9 set flags give 250.
  return PerMille(set, static_cast<int32_t>(kLastCollectFlag - kFirstCollectFlag + 1));
}

int32_t GetMonsterRecordRatio(const GameMain* scene) {
  if (scene == nullptr || scene->game == nullptr) return kFullRatio;
  const DiaryTables& diary = scene->game->diary;
  return LibraryRatio(diary.monsters, diary.monsterCount, [&](const MonsterEntry& row) {
    // Widened to 64 bits so that subtracting the base cannot overflow for a very low id.
    const int64_t number = int64_t{row.id} - int64_t{kMonsterCodeBase};
    if (number < 0) return -1;  // a heading
    // One kill is enough. A number past the kill table counts as not recorded, and the range test
    // has to come before the array access.
    return number < kMonsterKinds && scene->MonsterKillCount[number] >= 1 ? 1 : 0;
  });
}

void RemoveMinimapMarker(GameMain* scene, int32_t kind, uint32_t key, int32_t subId, int32_t x, int32_t y) {
  if (scene == nullptr) return;
  // Markers are stored with the map offset applied, a third of it, added to x and taken from y.
  // With offsets 10 and 20, position (50, 80) is looked up as (53, 74).
  const int32_t mx = x + MapOffset(*scene, kMapOffsetXFlag) / 3;
  const int32_t my = y - MapOffset(*scene, kMapOffsetYFlag) / 3;
  const auto key0 = static_cast<uint32_t>(scene->mapRecord.areaPair[0]);
  const auto key1 = static_cast<uint32_t>(scene->mapRecord.areaPair[1]);
  scene->markerLock.WriteLock();
  // The loop does not stop at a match, so duplicates go in the same call.
  for (int32_t i = 0; i < kMapMarkerCount; ++i) {
    MapMarker& m = scene->mapMarkers[i];
    if (m.kind != kind) continue;
    // A sub-id decides alone: key, position and map are not compared, so a marker belonging to
    // another map goes too.
    if (subId != -1) {
      if (m.subId != subId) continue;
    } else {
      if (m.id != key || m.x != mx || m.y != my) continue;
      // A map key of two zeros marks a marker that belongs to every map.
      const bool everyMap = m.mapKey[0] == 0 && m.mapKey[1] == 0;
      if (!everyMap && (m.mapKey[0] != key0 || m.mapKey[1] != key1)) continue;
    }
    // Kind 0 frees the entry; its other fields keep their old values.
    m.kind = 0;
    // The pin refers to a marker by index, so it is cleared under the same lock, before the entry
    // can be taken by another marker.
    if (scene->mapPinIndex == i) {
      scene->mapPinIndex = GameMain::kNoMapPin;
      scene->mapPinPos[0] = scene->mapPinPos[1] = 0.0f;
    }
  }
  scene->markerLock.WriteUnlock();
}
