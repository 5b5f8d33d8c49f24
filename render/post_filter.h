// What the post-processing passes of the 3D draw read from the game scene:
// the HDR tone parameters with their scripted transitions, and the
// screen-distortion ("zap") effect; and the arithmetic of those passes that
// does not touch the device: the luminance measurement and the tone
// adaptation, the zap strengths and the screen-warp grid.
#pragma once

#include <cstdint>

#include "graphics/device/shader.h"

struct GraphicSystem;
struct PolygonVertex;
struct UserRenderTarget;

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

// The screen distortion: two timed effects and a third offset. The
// sustained zap that drives them is the game scene's zapping record.
struct ZapEffect {
  ShaderSet shaders;     // "pcshader/zap_vv.shd" with "pcshader/zap_p.shd"
  int32_t textures[3];   // "system/m_stripe.itp", "system/m_noise.itp", a picture or -1
  float strengthA, offsetXA, offsetYA, phaseA;
  int32_t counterA, durationA;  // duration -1 runs without end, 0 stopped
  float strengthB, offsetXB, offsetYB;
  int32_t counterB, durationB;
  float thirdOffsetX, thirdOffsetY, thirdPhase;
};

// ---- HDR ---------------------------------------------------------------------

// Red, green and blue weights of the luminance.
constexpr float kLumRed = 0.298912f;
constexpr float kLumGreen = 0.586611f;
constexpr float kLumBlue = 0.114478f;

struct LumMeasure {
  float min = 1.0f;
  float max = 0.0f;
  float weightSum = 0.0f;
  float weightedLum = 0.0f;  // sum of weight x luminance
};

// The centre-weighted luminance of a map read back from the GPU: rows of
// width x 4 bytes (blue, green, red, alpha) pitch bytes apart. A map of
// fewer than 2 x 2 pixels weighs every pixel alike on its short axis.
LumMeasure MeasureLuminance(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);

// One frame of the parameters from a measurement: the range widened to at
// least 0.05, the averages, the scripted transitions by the frame step, and,
// unless auto tone is off, the adaptation towards the key of the time-of-day
// colour (already multiplied by any override). Gives the widened range.
void UpdatePostFilter(PostFilterParams* params, const LumMeasure& measure, const float dayColour[4], float* minOut,
                      float* maxOut);

// Each running transition moves its value by the frame step.
void StepParamTransitions(PostFilterParams* params, float frameStep);

// ---- zap ---------------------------------------------------------------------

// The two effects' shader strengths; false when both have run out, so the
// plain copy takes over.
bool ZapStrengths(const ZapEffect& zap, float* strengthA, float* strengthB);

// The 16 vertex constants of the zap shaders: scene size sw x sh, the
// source texture's size, textures 1 and 2's sizes and the render size.
void ZapVertexConstants(const ZapEffect& zap, float strengthA, float strengthB, float sceneW, float sceneH,
                        float texW, float texH, float tex1W, float tex1H, float tex2W, float tex2H, float renderW,
                        float renderH, float out[16]);

// ---- screen warp -------------------------------------------------------------

struct WarpColours {
  uint8_t pulse;       // P
  uint8_t top[3];      // red, green, blue
  uint8_t bottom[3];
  uint8_t alpha;
};

// The warp's colours for kind, strength and phase angle (radians).
WarpColours ComputeWarpColours(int32_t kind, float strength, float phase);

// The warp's phase angle in radians from the frame-step sum and the phase
// rate: whole degrees, four per step, within one turn.
float WarpPhase(float stepSum, float rate);

// Vertices of a columns x rows warp grid: (rows + 1) x columns x 2 - 2.
int32_t WarpVertexCount(int32_t columns, int32_t rows);

struct WarpGrid {
  int32_t kind, columns, rows;
  float a0, a1, a2, a3;
  float strength;
  float phase;            // radians
  float su, sv, fullV;    // texture scales per grid unit and the full height
};

// Fills WarpVertexCount vertices of a triangle strip in the 480 x 272 grid
// space; false (nothing written) for fewer than 1 column or 2 rows.
bool BuildWarpGrid(const WarpGrid& grid, PolygonVertex* out);

// ---- copy --------------------------------------------------------------------

// Clears the bound target and draws the used part of the target's colour
// over the whole render size, opaque; a missing target draws nothing. The
// pixel-coordinate mode is as it was afterwards.
void CopyTargetToScreen(GraphicSystem* gs, const UserRenderTarget* target);
