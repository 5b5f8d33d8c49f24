/*
 * Turns places on the current map into map markers once the controlled character comes within
 * their radius. Creation shifts a place by the map origin held in two scene flags and keeps its
 * world-map image position with it. The tick measures the distance to each, hands a hit to the
 * scene's marker table and frees the entry. Walks over the pool run from the last entry to the
 * first, because entries are removed on the way.
 */
#include "ui/arg_marker.h"

#include "actor/char_mgr.h"
#include "field/map_explore.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/ui_pools.h"

namespace {

ArgMarker* At(uint32_t i) { return static_cast<ArgMarker*>(ArgMarkerPool.items[i]); }

uint32_t MarkerGroup(const GameMain& scene) { return static_cast<uint32_t>(scene.mapRecord.areaPair[0]); }

}  // namespace

void ArgMarkerCreate(int32_t mapMarkerId, int32_t argId, float x, float y, float z, float radius, int32_t extra) {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || ArgMarkerPool.items == nullptr) return;
  // The flags are read as signed numbers, so 0xFFFFFF9C shifts the place by -100.
  x += static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetXFlag)));
  y += static_cast<float>(static_cast<int32_t>(scene->GetFlag(kMapOffsetYFlag)));
  int32_t u = 0, v = 0;
  if (WorldToMapPos(x, y, &u, &v, 1) == 0) return;
  if (ArgMarkerPool.count > 0 && scene->FindMapMarker(mapMarkerId, MarkerGroup(*scene), -1, u, v) >= 0) return;
  auto* marker = static_cast<ArgMarker*>(ArgMarkerPool.Add(sizeof(ArgMarker), "ArgMark"));
  if (marker == nullptr) return;
  *marker = ArgMarker{Vec4{x, y, z, radius * radius}, argId, u, v, mapMarkerId, extra};
}

void ArgMarkerClearAll() {
  for (uint32_t i = ArgMarkerPool.count; i > 0; --i) ArgMarkerPool.Remove(At(i - 1));
}

void ArgMarkerDelete(int32_t argId) {
  for (uint32_t i = ArgMarkerPool.count; i > 0; --i)
    if (At(i - 1)->argId == argId) ArgMarkerPool.Remove(At(i - 1));
}

void ArgMarkerUpdate() {
  GameMain* scene = GetGameMain();
  if (scene == nullptr || scene->game->ControlledCharacter == nullptr) return;
  const Vec4 p = *scene->game->ControlledCharacter->GetPos();
  for (uint32_t i = ArgMarkerPool.count; i > 0; --i) {
    ArgMarker* m = At(i - 1);
    const float dx = m->point.x - p.x, dy = m->point.y - p.y, dz = m->point.z - p.z;
    // Squares are compared: with a radius of 5, w is 25, and a character 3 and 4 away on two axes
    // has 25 and is still outside.
    if (dx * dx + dy * dy + dz * dz >= m->point.w) continue;
    const uint32_t group = MarkerGroup(*scene);
    float a = scene->worldMapPos[0], b = scene->worldMapPos[1];
    if (group == 0) WorldMapToWorld(m->mapU, m->mapV, &a, &b);
    scene->AddMapMarker(m->mapMarkerId, group, m->argId, m->mapU, m->mapV, static_cast<float>(static_cast<int32_t>(a)),
                        static_cast<float>(static_cast<int32_t>(b)), static_cast<uint32_t>(m->extra), 0);
    // A discovery happens once.
    ArgMarkerPool.Remove(m);
  }
}
