// What the map screen builds at opening: the marker groups with the free
// list, and the revealed-area mesh with the cursor bounds and the ratio.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "actor/map_markers.h"
#include "core/memory/mem_alloc.h"
#include "core/table/item_table.h"
#include "field/map_explore.h"
#include "field/map_screen.h"
#include "graphics/texture/draw_2d.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "game/scene/game.h"

namespace {

constexpr int32_t kGroupReach = 64;  // world units on each axis
constexpr int32_t kAnchorKind = 42;
constexpr int32_t kUngroupedKind = 12;
constexpr uint32_t kFirstSlotBit = 1u << 24;
constexpr uint32_t kSecondSlotBit = 1u << 25;

// An id of 0 means the marker is placed by map pixels; the distance test in BuildMarkerGroups
// still reads its world position from value1 and value2.
bool Anchor(const MapMarker& m) { return m.kind >= kAnchorKind && m.id == 0; }

// The display rank of a member's kind; the highest stands for the group.
int32_t Rank(int32_t kind) {
  switch (kind) {
    case 4: return 5;
    case 11: return 4;
    case 9:
    case 10: return 3;
    case 1: return 2;
    default: return 1;
  }
}

// Keeps one entry per type with the count in its value: the first member creates it with 1 and
// later ones raise it.
void AddCount(MarkerGroup& g, int32_t type) {
  for (int32_t i = 0; i < g.entryCount; ++i) {
    if (g.entries[i].type == type) {
      ++g.entries[i].value;
      return;
    }
  }
  if (g.entryCount < kMarkerGroupEntries) g.entries[g.entryCount++] = {type, 1};
}

void AddEntry(MarkerGroup& g, int32_t type, int32_t value) {
  if (g.entryCount < kMarkerGroupEntries) g.entries[g.entryCount++] = {type, value};
}

bool Listed(const MarkerGroup& g, int32_t item) {
  for (int32_t i = 0; i < g.entryCount; ++i)
    if (g.entries[i].type == 1 && g.entries[i].value == item) return true;
  return false;
}

// Turns the members of one place into sorted entries and picks the icon kind. It reads the scene's
// markers, so the caller must hold the marker lock. Members left over once the list is full are
// ignored, for the icon as well.
void BuildGroup(MarkerGroup& g, const GameMain* scene, const int32_t* members, int32_t count) {
  int32_t bestRank = 0;
  for (int32_t n = 0; n < count && g.entryCount < kMarkerGroupEntries; ++n) {
    const MapMarker& m = scene->mapMarkers[members[n]];
    const int32_t kind = m.kind;
    // Ranks start at 1, so the first member sets a kind, and only a higher rank replaces it.
    // Members of kinds 1, 10 and 4 move the icon from 1 to 9 to 4.
    if (Rank(kind) > bestRank) {
      bestRank = Rank(kind);
      g.displayKind = kind == 10 ? 9 : kind;
    }
    if (kind == 1) {
      AddCount(g, 2);
    } else if (kind == 9 || kind == 10) {
      AddCount(g, 3);
    } else if (kind == 4 || kind == 11) {
      AddEntry(g, 0, members[n]);
    } else {
      const ItemPtRecord* record = scene->GetItemPtRecord(m.extra);
      const int32_t items[2] = {record != nullptr ? record->firstItem : -1, record != nullptr ? record->secondItem : -1};
      const uint32_t bits[2] = {kFirstSlotBit, kSecondSlotBit};
      for (int32_t s = 0; s < 2; ++s) {
        // A cleared bit adds an unknown slot each time, so two unknown slots stay two entries,
        // while a known item is listed once per group.
        if ((m.extra & bits[s]) == 0) {
          AddEntry(g, 1, -1);
        } else if (!Listed(g, items[s])) {
          AddEntry(g, 1, items[s]);
        }
      }
    }
  }
  // The sort is stable, so entries that compare equal keep the order in which the markers were
  // read.
  std::stable_sort(g.entries, g.entries + g.entryCount,
                   [](const MarkerGroupEntry& a, const MarkerGroupEntry& b) {
                     return CompareMarkerGroupEntry(&a, &b) < 0;
                   });
}

}  // namespace

int32_t CompareMarkerGroupEntry(const MarkerGroupEntry* a, const MarkerGroupEntry* b) {
  // Type 0 first, then 3, 2, 1; known items before empty slots.
  const auto order = [](int32_t type) { return type == 0 ? 4 : type; };
  // Type 0 counts as 4 here. With type 0 in a and type 2 in b the result is 2 - 4 = -2, and a goes
  // first.
  if (a->type != b->type) return order(b->type) - order(a->type);
  if (a->type == 1 && (a->value == -1) != (b->value == -1)) return a->value == -1 ? 1 : -1;
  return 0;
}

// The entry lists go before the array that holds their pointers. Resetting pointers and counts
// lets the build start from an empty state and keeps loops over the counts off freed memory.
void FreeMarkerGroups(MapScreenState* screen) {
  for (int32_t i = 0; i < screen->groupCount; ++i) MemFree(screen->groups[i].entries);
  MemFree(screen->groups);
  MemFree(screen->freeMarkers);
  screen->groups = nullptr;
  screen->freeMarkers = nullptr;
  screen->groupCount = screen->freeMarkerCount = 0;
}

// Works in two passes under the marker lock: the first assigns each world-position marker to its
// nearest anchor or to the loose list, the second allocates the groups, now that their number is
// known. If a scratch array cannot be allocated, the screen is left with no groups and no free
// markers.
void BuildMarkerGroups(MapScreenState* screen, GameMain* scene) {
  if (screen == nullptr || scene == nullptr) return;
  FreeMarkerGroups(screen);
  // A square table with one row per anchor. A row has room for every marker, so it cannot overflow
  // even when one place gathers them all.
  auto* lists = static_cast<int32_t*>(MemAllocBack(sizeof(int32_t) * kMapMarkerCount * kMapMarkerCount, "tmpconlist"));
  auto* counts = static_cast<int32_t*>(MemAllocBack(sizeof(int32_t) * kMapMarkerCount, "tmpconnum"));
  auto* loose = static_cast<int32_t*>(MemAllocBack(sizeof(int32_t) * kMapMarkerCount, "tmpconlist2"));
  if (lists != nullptr && counts != nullptr && loose != nullptr) {
    std::memset(counts, 0, sizeof(int32_t) * kMapMarkerCount);
    int32_t looseCount = 0;
    int32_t groups = 0;
    scene->markerLock.ReadLock();
    const MapMarker* markers = scene->mapMarkers;
    for (int32_t i = 0; i < kMapMarkerCount; ++i) {
      const MapMarker& m = markers[i];
      // Markers with id 0 already have a map position and need no grouping. Kind 12 is skipped as
      // well and reaches neither a group nor the free list.
      if (m.kind <= 0 || m.id == 0 || m.kind == kUngroupedKind) continue;
      int32_t nearest = -1;
      float best = 999999.0f;
      for (int32_t j = 0; j < kMapMarkerCount; ++j) {
        const MapMarker& a = markers[j];
        if (j == i || !Anchor(a)) continue;
        const float dx = a.value1 - m.value1;
        const float dz = a.value2 - m.value2;
        // The reach is a square and excludes its edge: offsets of 63 and 63 pass, an offset of 64
        // on either axis fails.
        if (std::fabs(dx) >= kGroupReach || std::fabs(dz) >= kGroupReach) continue;
        const float d = dx * dx + dz * dz;
        // On equal distance the anchor with the lower index keeps the marker.
        if (d < best) {
          best = d;
          nearest = j;
        }
      }
      if (nearest < 0) {
        loose[looseCount++] = i;
      } else {
        // Counted at an anchor's first member, so the groups allocated below match the rows in
        // use.
        if (counts[nearest] == 0) ++groups;
        lists[nearest * kMapMarkerCount + counts[nearest]++] = i;
      }
    }
    screen->groups = groups > 0 ? static_cast<MarkerGroup*>(MemAlloc(sizeof(MarkerGroup) * groups, "IID")) : nullptr;
    for (int32_t j = 0; j < kMapMarkerCount && screen->groups != nullptr; ++j) {
      if (counts[j] == 0) continue;
      // MemAlloc returns raw memory; constructing the group here zeroes entryCount, which the Add
      // functions rely on.
      MarkerGroup& g = *new (&screen->groups[screen->groupCount]) MarkerGroup{};
      g.anchor = j;
      g.entries = static_cast<MarkerGroupEntry*>(MemAlloc(sizeof(MarkerGroupEntry) * kMarkerGroupEntries, "IIDLIST"));
      // Leaving before groupCount rises keeps a group without a list out of the count, so later
      // readers do not meet its null entries.
      if (g.entries == nullptr) break;
      ++screen->groupCount;
      BuildGroup(g, scene, &lists[j * kMapMarkerCount], counts[j]);
    }
    if (looseCount > 0)
      screen->freeMarkers = static_cast<FreeMapMarker*>(MemAlloc(sizeof(FreeMapMarker) * looseCount, "IInD"));
    for (int32_t n = 0; n < looseCount && screen->freeMarkers != nullptr; ++n) {
      FreeMapMarker& f = screen->freeMarkers[screen->freeMarkerCount++];
      f.index = loose[n];
      WorldToMapPos(markers[f.index].value1, markers[f.index].value2, &f.x, &f.y, 1);
    }
    scene->markerLock.ReadUnlock();
  }
  MemFree(loose);
  MemFree(counts);
  MemFree(lists);
}

// ---- the revealed-area mesh ----------------------------------------------------

namespace {

constexpr int32_t kWorldCells = 730;

// Leaves the caller's values alone when there is no texture or no positive size; the default of 1
// then keeps the divisions for the texture coordinates valid.
void OverlaySize(const GameMain* scene, int16_t slot, float* w, float* h) {
  CTexMgr* tex = scene->game != nullptr ? scene->game->texMgr : nullptr;
  if (tex == nullptr || slot < 0) return;
  const int32_t tw = tex->GetWidth(slot), th = tex->GetHeight(slot);
  if (tw > 0) *w = static_cast<float>(tw);
  if (th > 0) *h = static_cast<float>(th);
}

void Extend(float* bounds, float x, float y) {
  bounds[0] = std::min(bounds[0], x);
  bounds[1] = std::max(bounds[1], x);
  bounds[2] = std::min(bounds[2], y);
  bounds[3] = std::max(bounds[3], y);
}

}  // namespace

// Each explored cell becomes four triangles round its centre, 12 vertices in all. The mode, the
// cursor, the warp points and the overlay texture must be set beforehand, since the bounds and the
// texture coordinates depend on them.
void BuildWorldMapMesh(MapScreenState* screen, GameMain* scene) {
  if (screen == nullptr || scene == nullptr) return;
  if (screen->meshVertices != nullptr) MemFree(screen->meshVertices);
  screen->meshVertices = nullptr;
  screen->vertexCount = 0;
  float* b = screen->bounds;
  // The limits start inverted, so the first point given to Extend sets both ends, and an unchanged
  // pair shows later that nothing was added.
  b[0] = b[2] = 99999.0f;
  b[1] = b[3] = -99999.0f;

  auto* grid = static_cast<ExploreGrid*>(MemAllocBack(sizeof(ExploreGrid), "grid4424"));
  std::vector<PolygonVertex> vertices;
  int32_t cells = 0;
  if (grid != nullptr) {
    BuildExploreGrid(scene, grid);
    // Cells outside the grid count as unexplored, which lets the corners at c + 1 and r + 1 be
    // asked for on the last column and row.
    const auto explored = [&](int32_t c, int32_t r) {
      return c >= 0 && c < kExploreGridColumns && r >= 0 && r < kExploreGridRows &&
             grid->cells[r * kExploreGridColumns + c] != 0;
    };
    // The overlay texture's size sets the texture coordinates.
    float texW = 1.0f, texH = 1.0f;
    OverlaySize(scene, screen->textures[1], &texW, &texH);
    const auto vertex = [&](float x, float y, bool on) {
      PolygonVertex v{};
      v.x = x;
      v.y = y;
      v.r = v.g = v.b = 255;
      // An unexplored corner is transparent, so the overlay fades out across the rim of the
      // explored area.
      v.a = on ? 255 : 0;
      v.u = x * 2.0f / texW;
      v.v = y * 2.0f / texH;
      return v;
    };
    // A corner takes the alpha of the cell whose top-left it is.
    const auto corner = [&](int32_t c, int32_t r) { return vertex(16.0f + 16.0f * c, 16.0f + 16.0f * r, explored(c, r)); };
    for (int32_t r = 0; r < kExploreGridRows; ++r) {
      for (int32_t c = 0; c < kExploreGridColumns; ++c) {
        if (!explored(c, r)) continue;
        ++cells;
        const PolygonVertex centre = vertex(24.0f + 16.0f * c, 24.0f + 16.0f * r, true);
        // Corners run round the cell from the top left. Cell (0, 0) has its centre at 24, 24 and
        // its corners between 16 and 32.
        const PolygonVertex k[4] = {corner(c, r), corner(c + 1, r), corner(c + 1, r + 1), corner(c, r + 1)};
        for (int32_t t = 0; t < 4; ++t) {
          vertices.push_back(centre);
          vertices.push_back(k[t]);
          // The mask wraps the fourth triangle from corner 3 back to corner 0.
          vertices.push_back(k[(t + 1) & 3]);
        }
        const float x = 16.0f + 16.0f * c, y = 16.0f + 16.0f * r;
        Extend(b, x, y);
        // Reaches 32 and not 16 because the tick takes 16 off the upper limit: cell (0, 0) alone
        // gives 16..48, and the cursor may move within 16..32.
        Extend(b, x + 32.0f, y + 32.0f);
      }
    }
    MemFree(grid);
  }

  scene->markerLock.ReadLock();
  for (const MapMarker& m : scene->mapMarkers) {
    // Markers of kind 42 and above do not widen the cursor's range.
    if (m.kind < 1 || m.kind > 41) continue;
    int32_t x = m.x, y = m.y;
    if (m.id != 0) WorldToMapPos(m.value1, m.value2, &x, &y, 1);
    Extend(b, static_cast<float>(x), static_cast<float>(y));
  }
  scene->markerLock.ReadUnlock();
  if (screen->mode != 0) {
    for (const WarpPointRecord& r : screen->warpPoints) {
      if (r.unlocked == 0 || r.arrangementPath[0] == '\0') continue;
      Extend(b, r.mapX + 16.0f, r.mapY + 16.0f);
      Extend(b, r.mapX + 32.0f, r.mapY + 32.0f);
    }
  }
  // With nothing to show, the range closes round the cursor; less the 16 taken off by the tick, it
  // stays where it is.
  if (b[1] < b[0]) {
    b[0] = screen->cursor[0];
    b[1] = screen->cursor[0] + 16.0f;
    b[2] = screen->cursor[1];
    b[3] = screen->cursor[1] + 16.0f;
  }
  // In per mille: 365 explored cells give 365000 / 730 = 500. The cap holds the ratio at 1000 when
  // more cells than that are explored.
  screen->exploreRatio = std::min(cells * 1000 / kWorldCells, 1000);

  if (!vertices.empty()) {
    const size_t bytes = vertices.size() * sizeof(PolygonVertex);
    screen->meshVertices = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes), "wm_vtx"));
    // If the allocation fails, vertexCount stays 0 and matches the null mesh.
    if (screen->meshVertices != nullptr) {
      std::memcpy(screen->meshVertices, vertices.data(), bytes);
      screen->vertexCount = static_cast<int32_t>(vertices.size());
    }
  }
}
