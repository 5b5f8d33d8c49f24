// The boss rail written as a map model file: "Null_bossrail" (its position
// track the rail), "Null_bosspos" (track 0 the boss's place, track 1 the
// attack flags, track 2 the facing flag), a "CameraY." path node and
// "CameraY" (track 0 the camera offset, track 3 the focus lift in its fourth
// value), under "MAP". Keys are linear.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tests/support/map_model_writer.h"

struct RailMapTracks {
  std::vector<KeySpec> rail, bossPlace, flags, facing, cameraPath, cameraOffset, cameraLift;
};

inline MapNodeSpec RailMapNode(const RailMapTracks& t) {
  const auto keyed = [](std::string name, std::array<std::vector<KeySpec>, 5> tracks) {
    for (auto& track : tracks)
      for (KeySpec& k : track) k.kind = 0x4;
    MapNodeSpec n = MapNode(std::move(name), 0x100000);
    n.keys = KeyAnimSpec{.tracks = std::move(tracks)};
    return n;
  };
  return MapNode("MAP", 0,
                 {keyed("Null_bossrail", {t.rail, {}, {}, {}, {}}),
                  keyed("Null_bosspos", {t.bossPlace, t.flags, t.facing, {}, {}}),
                  keyed("CameraY.path", {t.cameraPath, {}, {}, {}, {}}),
                  keyed("CameraY", {t.cameraOffset, {}, {}, t.cameraLift, {}})});
}
