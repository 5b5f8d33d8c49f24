// The record of the current map that the game scene keeps at its start: its
// world matrix, the day-phase light, its models, its name and the collision
// models of its groups. The map loader fills it. So far the fields the
// scene's start, the collision queries and the shadow refresh read.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct ModelNode;

// The collision groups of a map: the map model's nodes whose names begin
// with the group's prefix, gathered when the map is loaded. The order is
// that of kCollisionPrefixes.
enum CollisionGroupId : int32_t {
  kGroupShade,  // "@SHADE_"
  kGroupCL,     // "@CL_"  camera look-at limits
  kGroupCA,     // "@CA_"  walls and floors
  kGroupCM,     // "@CM_"
  kGroupCT,     // "@CT_"  passed by characters with state bit 0x1000
  kGroupCH,     // "@CH_"  camera line
  kGroupCHS,    // "@CHS_" camera offset line
  kGroupCE,     // "@CE_"  conditional models
  kGroupDM,     // "@DM_"  damage areas
  kGroupFA,     // "@FA_"  ground materials
  kGroupCI,     // "@CI_"
  kGroupWL,     // "@WL_"  water surfaces
  kGroupCC,     // "@CC_"
  kGroupCD,     // "@CD_"
  kGroupLA,     // "@LA_"  switched off by the shrinking field item
  kGroupMNA,    // "@MNA_"
  kGroupMSA,    // "@MSA_"
  kGroupMC,     // "@MC_"  big-map view limits
  kCollisionGroupCount,
};

extern const char* const kCollisionPrefixes[kCollisionGroupCount];

// One group's models in list order. The count is a signed byte: a group
// never holds more than 127 models.
struct CollisionGroup {
  ModelNode** models;
  int8_t count;
};

constexpr int32_t kMapNameBytes = 16;

struct MapRecord {
  Mat44 world;    // reset to identity before each model update
  Vec4 position;  // where the map model stands
  // Two reference points of the map; w 0 marks them not set.
  Vec4 referenceA, referenceB;
  // The four day phases' fog: colour (alpha 1), near and far distance.
  Vec4 fogColours[4];
  Vec4 mapVectors[5];  // w 1
  float fogNear[4];
  float fogFar[4];
  float shadowStart, shadowEnd;
  int32_t frameFlag, frameWord;
  // The minimap's frame: width, height, origin x, origin y.
  int32_t minimapFrame[4];
  // "MAP0", "MAP1" or null, and the node "MAP" of the first or null: the
  // minimap's model, hidden from the field's own drawing.
  ModelNode* models[3];
  // The node sets: a node per entry (null where the name was not found)
  // and four bytes per entry, one array for each of the four words.
  ModelNode** nodeSets;
  uint8_t* nodeSetBytes[4];
  uint8_t fogMode;  // 0 none, 1 the map's phase fog, 2 the script's override
  uint8_t nodeSetCount;
  // The map's name (the main model's texture name; empty when no map is
  // held); the activity ranges read its first and third letters.
  char name[kMapNameBytes];
  char secondName[kMapNameBytes];
  CollisionGroup groups[kCollisionGroupCount];
  // The minimap's view of the map (its model is models[2]: null, the map
  // has none): the map kind (0 a field map), the area pair markers are
  // matched with, and the height range the full-map gauge spans.
  int32_t mapKind = 0;
  int32_t areaPair[2] = {};
  // The same range bounds the big-map view's eye height (its zoom limits).
  int32_t heightMin = 0, heightMax = 0;

  // Exploration and extents. SetupMapRecord fills them after the
  // arrangement is read: the key of the markers (areaPair above) from the
  // short name, the zoom limits (heightMin, heightMax above) and the edges
  // from the minimap's model (models[2]), which bounds the map; the map's
  // number then gives the exploration index (SetMapExploreIndex).
  Vec4 entryPos{};   // where the party stands when the map is entered
  float fog[3] = {};  // taken by the scene when the first model is "fogset"
  int32_t exploreIndex = -1;  // -1 not explored, 0 the world map, else a field map
  int32_t exploreWord = 0;
  int32_t leftEdge = 0, topEdge = 0;  // world units, whole 50s
  int32_t width = 0, height = 0;
  float bounds[4] = {};  // min x, min y, max x, max y of the bounds model
  // Set to 2 when the fog blend changed the map's fog; the map's drawing
  // takes the fog again.
  uint8_t fogRefresh = 0;
  // The point the field's view settles on while it follows the map.
  Vec4 referencePoint{};

  const CollisionGroup& Group(CollisionGroupId id) const { return groups[id]; }
};
