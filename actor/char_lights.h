// A character's light entry: a point light that follows one node of the
// character's model. The character keeps an array of them (motion.lights,
// motion.lightCount) from the arena.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct ModelNode;

struct LightSetCalc {
  ModelNode* node;  // the light sits at this node's world translation
  Vec4 colour;
  float intensity;
  uint8_t always;  // set: shines also while flag 516 turns the unmarked lights off
};
