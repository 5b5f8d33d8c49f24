// What the post-processing passes of the 3D draw read from the game scene:
// the HDR tone parameters with their scripted transitions, and the
// screen-distortion ("zap") effect. So far their records and defaults; the
// passes come with the 3D draw.
#pragma once

#include <cstdint>

#include "graphics/device/shader.h"

// A scripted move of one parameter from one value to another.
struct ParamTransition {
  uint32_t frames;  // 0 idle
  float counter;    // ticks left
  int32_t kind;
  float from;
  float to;
};

struct PostFilterParams {
  float lumAverage;
  float lumSmoothed;
  uint32_t autoToneOff;  // non-zero: the three tone values keep their values
  float baseLum;
  float adaptMax;
  float adaptMin;
  float brightThreshold;
  float toneLevelA;
  float toneLevelB;
  float softFocus;
  float dofLevel;
  ParamTransition transitions[3];  // baseLum, softFocus, dofLevel
};
static_assert(sizeof(PostFilterParams) == 26 * 4);

// The defaults the game scene starts with.
void InitPostFilterParams(PostFilterParams* params);

// The screen distortion: two timed effects, a third offset and the
// sustained zap that drives them.
struct ZapEffect {
  ShaderSet shaders;     // "pcshader/zap_vv.shd" with "pcshader/zap_p.shd"
  int32_t textures[3];   // "system/m_stripe.itp", "system/m_noise.itp", a picture or -1
  float strengthA, offsetXA, offsetYA, phaseA;
  int32_t counterA, durationA;  // duration -1 runs without end, 0 stopped
  float strengthB, offsetXB, offsetYB;
  int32_t counterB, durationB;
  float thirdOffsetX, thirdOffsetY, thirdPhase;
  int32_t sustainedOn;
  int32_t sustainedLevel;
  int32_t sustainedRamp;
  float sustainedStrength;
};
