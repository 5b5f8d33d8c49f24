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

class CCharMgr;
struct ColorFade;

// One step of a light's flicker: the clock moves by the time scale, the
// three current values swing about their bases, and the light dims with
// the hour unless it ignores the time of day or the scene forces lights on.
void UpdateLightWobble(LightSetCalc* light, float timeScale, float hour, int32_t lightsOn);

// 0.3 at night (hour below 4 or above 18), else 0.
float GetNightFactor(float hour);

// Pulses: flag set starts the current colour at white and keeps new
// colours as given; clear starts at zero and scales them by 0.75.
void ResetColorFade(ColorFade* record, uint32_t flag);
void SetColorFade(ColorFade* record, float r1, float g1, float b1, float r2, float g2, float b2, float fadeIn,
                  float hold, float fadeOut);
void SetColorFadeEx(ColorFade* record, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                    float fadeIn, float hold, float fadeOut);

// Setters of a light record.
void SetCharLightState(LightSetCalc* light, int32_t state, int32_t dayIndependent);
void SetCharLightRadius(LightSetCalc* light, float base, float amplitude, float rate);
void SetCharLightAttenuation(LightSetCalc* light, float base, float amplitude, float rate);
void SetCharLightBrightness(LightSetCalc* light, float base, float amplitude, float rate);
void SetCharLightColor(LightSetCalc* light, int32_t red, int32_t green, int32_t blue);
