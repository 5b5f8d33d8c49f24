// A character's lights: one working record per light of its kind, made when
// the character binds its definition.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct LightSet;
struct ModelNode;

struct LightSetCalc {
  ModelNode* node;  // where the light sits; null when the model has no such node
  // This frame's values, which the flicker works out from the base ones.
  float radius;
  float attenuation;
  float brightness;
  float clock;  // the flicker's phase, from a random start in [0, 2 pi)
  int32_t id;
  char nodeName[40];
  int32_t state;  // 1 on, 0 off
  float baseRadius;
  float baseAttenuation;
  float baseBrightness;
  uint8_t colour[4];  // red, green, blue and the fourth byte of the kind's light
  Vec4 colourVector;
  int32_t dayIndependent;  // non-zero: the time of day does not dim the light
  float amplitude[3];      // radius, attenuation, brightness
  float rate[3];
};

// The working record of one of the kind's lights, switched on, at the node
// of that name in the model (which may be null).
void FillLightSetCalc(LightSetCalc* light, const LightSet& source, ModelNode* model);
