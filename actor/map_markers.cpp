// Adding map markers, and the shared pieces of the explored-area bitmap.
#include "actor/map_markers.h"

#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// Kinds 2 and 3 count towards the marker achievement: 286 of them earn it.
constexpr int32_t kMarkerAchievement = 4;
constexpr int32_t kMarkersForAchievement = 286;
// Kinds from 43 on mark the world map's explored area around their place.
constexpr int16_t kFirstAreaKind = 43;
constexpr int32_t kAreaMarkRadius = 6;
constexpr uint32_t kMarkerValueMask = 0xFFFFFF;
constexpr uint32_t kMarkerGatheredNormal = 1u << 24;
constexpr uint32_t kMarkerGatheredRare = 1u << 25;

}  // namespace

// The cast through uint8_t keeps a character above 0x7F from sign-extending over the bytes after
// it. A null name gives 0, 0, the key that stands for every map.
void PackMapKey(const char* name, uint32_t key[2]) {
  key[0] = key[1] = 0;
  for (int32_t i = 0; name != nullptr && i < 8 && name[i] != '\0'; ++i)
    key[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * (i % 4));
}

bool ExploredBit(const uint8_t* bits, int64_t bit) {
  if (bit < 0 || bit >= static_cast<int64_t>(kExploredBits)) return false;
  return (bits[bit >> 3] >> (bit & 7) & 1) != 0;
}

void SetExploredBit(uint8_t* bits, int64_t bit) {
  if (bit < 0 || bit >= static_cast<int64_t>(kExploredBits)) return;
  bits[bit >> 3] = static_cast<uint8_t>(bits[bit >> 3] | 1u << (bit & 7));
}

void PaintExploredDisc(uint8_t* bits, const ExploreRegion& grid, int32_t column, int32_t row, int32_t r) {
  // The limit lies above r squared, so the cell straight out at distance r is included. For r 6 it
  // is 42: offset (6, 2) with 40 is painted, (6, 3) with 45 is not. An r of 0 paints nothing.
  const int32_t limit = r * (r + 1);
  for (int32_t dy = -r; dy <= r; ++dy) {
    const int64_t y = int64_t{row} + dy;
    if (y < 0 || y >= grid.height) continue;
    for (int32_t dx = -r; dx <= r; ++dx) {
      const int64_t x = int64_t{column} + dx;
      if (x < 0 || x >= grid.width || dx * dx + dy * dy >= limit) continue;
      SetExploredBit(bits, grid.start + y * grid.width + x);
    }
  }
}

// Answers 1 when a marker was added, 0 when FindMapMarker finds one already or no entry is free.
// The scene's game must be set, as it is read without a check.
int32_t GameMain::AddMapMarker(int32_t kind, uint32_t id, int32_t subId, int32_t x, int32_t y, float value1,
                               float value2, uint32_t extra, int32_t noMap) {
  if (FindMapMarker(kind, id, subId, x, y) >= 0) return 0;
  const int32_t ox = static_cast<int32_t>(game->flags.GetFlag(kMapOffsetXFlag));
  const int32_t oy = static_cast<int32_t>(game->flags.GetFlag(kMapOffsetYFlag));

  int32_t added = -1;
  // The lock spans the search and the filling: kind is written first, so without it a reader could
  // take a half-filled entry for a finished one.
  markerLock.WriteLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i) {
    MapMarker& m = mapMarkers[i];
    if (m.kind != 0) continue;
    m.kind = static_cast<int16_t>(kind);
    m.subId = static_cast<int16_t>(subId);
    // The offset is divided in whole numbers: x 50 with an offset of 100 is stored as 83.
    m.x = x + ox / 3;
    m.y = y - oy / 3;
    m.id = id;
    m.value1 = value1;
    m.value2 = value2;
    if (noMap != 0) {
      m.mapKey[0] = m.mapKey[1] = 0;
    } else {
      m.mapKey[0] = static_cast<uint32_t>(mapRecord.areaPair[0]);
      m.mapKey[1] = static_cast<uint32_t>(mapRecord.areaPair[1]);
    }
    m.extra = extra;
    added = i;
    break;
  }
  markerLock.WriteUnlock();
  if (added < 0) return 0;

  if (kind == 4 || kind == 11) return 1;
  if (kind < kFirstAreaKind) {
    if (kind == 12 || game->achievementQueueOff != 0) return 1;
    int32_t count = 0;
    markerLock.ReadLock();
    for (const MapMarker& m : mapMarkers) count += m.kind == 2 || m.kind == 3 ? 1 : 0;
    markerLock.ReadUnlock();
    if (count >= kMarkersForAchievement) game->QueueAchievement(kMarkerAchievement);
    return 1;
  }
  const ExploreRegion world{0, kWorldMapPixelsWide, kWorldMapPixelsHigh, true};
  // Rows shrink as value2 grows, hence the minus. With value1 and value2 both 625, 100 cells each,
  // the centre is column 284, row 4 of the 368 x 208 grid, and the disc's rows above the edge are
  // skipped.
  PaintExploredDisc(ExploreMask, world, kWorldMapPixelsWide / 2 + RoundToInt(value1 / kExploreCell),
                    kWorldMapPixelsHigh / 2 - RoundToInt(value2 / kExploreCell), kAreaMarkRadius);
  return 1;
}

void MarkMapMarker(uint32_t id, int32_t normal, int32_t rare) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr) return;
  const uint32_t marks = (normal != 0 ? kMarkerGatheredNormal : 0u) | (rare != 0 ? kMarkerGatheredRare : 0u);
  const auto key = static_cast<uint32_t>(scene->mapRecord.areaPair[0]);
  scene->markerLock.WriteLock();
  // The top byte of extra is left out of the comparison, so marks set earlier do not hide a
  // marker. Marks are only added, and the walk goes on past the first match.
  for (MapMarker& m : scene->mapMarkers)
    if ((m.kind == 2 || m.kind == 3) && m.id == key && (m.extra & kMarkerValueMask) == (id & kMarkerValueMask))
      m.extra |= marks;
  scene->markerLock.WriteUnlock();
}
