// The record of the current map that the game scene keeps at its start: its
// world matrix, the day-phase light, its models and the collision models of
// its groups. The map loader fills it. So far the fields the scene's start,
// the ground query and the shadow refresh read.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"
#include "core/math/vector.h"

struct ModelNode;

struct MapRecord {
  Mat44 world;        // reset to identity before each model update
  uint8_t lightMode;  // 0 none, 1 the map's phase light, 2 the script's override
  Vec4 phaseColours[4];
  float phaseFogNear[4];
  float phaseFogFar[4];
  ModelNode* models[3];  // "MAP0", "MAP1" or null, the node "MAP" or null
  ModelNode** phaseNodes;
  uint8_t* phaseVisible[4];
  int8_t phaseNodeCount;
  // The collision models of the "@FA_" nodes, whose class word is the kind
  // of ground a character stands on.
  ModelNode** groundModels;
  int8_t groundModelCount;
};
