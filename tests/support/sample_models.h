// The sample data's character models: small figures of coloured boxes, each
// part a key-animated node, whose key tracks hold one stretch of frames per
// motion (the motion's index times the frames per motion on), so that the
// definition file's motions play them: waiting, walking, running,
// attacking, being hit, dying and the rest.
#pragma once

#include <string>
#include <vector>

#include "tests/support/byte_writer.h"
#include "tests/support/map_model_writer.h"

// The figures the sample draws.
enum class SampleFigure {
  kLeader,  // a swordsman in blue
  kMage,    // the second member: a robed figure in purple with a staff
  kWalker,  // a villager in yellow with a brown hat
  kSlime,   // the monster: a red mound with white eyes
  kBeetle,  // the arena's beetle: a green shell on six legs with a horn
  kWisp,    // the arena's wisp: a floating blue orb with a pale core
  kGolem,   // the arena's boss: a grey stone giant twice a man's height
  kChest,      // a blue chest with an iron band, its lid hinged at the back
  kGate,       // two stone posts and an iron wing that swings open
  kLever,      // a stone base with a handle that leans back (off) or forward (on)
  kWarpPoint,  // a pale plate under a floating blue crystal
};

// The figure's model file: its root named `root` over its parts, animated
// through the motions in this order, `frames` frames each. The extra
// nodes (hit spheres, for one) hang from the root as they are.
ByteVector SampleFigureModel(SampleFigure figure, const std::string& root, const std::vector<std::string>& motions,
                             int frames, std::vector<MapNodeSpec> extra = {});

// The texture the figures' parts are drawn with: plain white, coloured by
// their vertices.
constexpr const char* kSampleFigureTexture = "smp_white";

// A room's minimap picture (the "MAP" node): the floor from (x0, y0) to
// (x1, y1) at height z in its colour, in a dark rim, on a darker backing
// that reaches beyond the floor by more than the minimap's half width, so
// that the round map shows no part of the field behind it wherever the
// leader stands.
MapNodeSpec SampleMinimapPicture(float x0, float y0, float x1, float y1, float z, std::array<uint8_t, 3> floor);
