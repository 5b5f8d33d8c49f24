// Character lights: the flicker, the hour rule and the setters; and the
// colour pulses a character's model is drawn with.
#include "actor/char_light.h"

#include "actor/char_mgr.h"
#include "core/math/math_constants.h"

namespace {

// The flicker reads the coarse table: the 20 pi offset keeps small negative
// phases positive, the 0.006135 rounds to the nearest step.
float FlickerSine(float phase) {
  return SinTable[SinTableIndex(phase + 20.0f * kPi + 0.006135f)];
}

}  // namespace

// Advances the light's clock and swings radius, attenuation and brightness around their base
// values, each with its own rate and amplitude. State and hour then act on brightness alone. With
// a node present, brightness is rebuilt from its base on each call, so the dusk and dawn scaling
// does not build up.
void UpdateLightWobble(LightSetCalc* light, float timeScale, float hour, int32_t lightsOn) {
  light->clock += timeScale;
  if (light->node != nullptr) {
    light->radius = FlickerSine(light->rate[0] * light->clock) * light->amplitude[0] + light->baseRadius;
    light->attenuation = FlickerSine(light->rate[1] * light->clock) * light->amplitude[1] + light->baseAttenuation;
    light->brightness = FlickerSine(light->rate[2] * light->clock) * light->amplitude[2] + light->baseBrightness;
  }
  if (light->state == 0) {
    light->brightness = 0.0f;
    return;
  }
  // Either flag exempts the light from the hour rule and leaves the flickering brightness as
  // computed.
  if (light->dayIndependent != 0 || lightsOn != 0) return;
  // Dark from 6 to 18, rising until 20, full through the night and falling from 4 to 6: both 19:00
  // and 5:00 give half brightness.
  if (hour >= 6.0f && hour < 18.0f)
    light->brightness = 0.0f;
  else if (hour >= 18.0f && hour < 20.0f)
    light->brightness *= (hour - 18.0f) * 0.5f;
  else if (hour >= 4.0f && hour < 6.0f)
    light->brightness *= 1.0f - (hour - 4.0f) * 0.5f;
}

// Switches without a ramp; exactly 4.0 and 18.0 still count as day.
float GetNightFactor(float hour) { return hour < 4.0f || hour > 18.0f ? 0.3f : 0.0f; }

// Clears the whole record, so call it before setting a fade. The flag kept here also decides how
// SetColorFadeEx scales its colours.
void ResetColorFade(ColorFade* record, uint32_t flag) {
  const float c = flag != 0 ? 1.0f : 0.0f;
  *record = ColorFade{};
  record->current = {c, c, c, c};
  record->flag = flag;
}

void SetColorFadeEx(ColorFade* record, float r1, float g1, float b1, float a1, float r2, float g2, float b2, float a2,
                    float fadeIn, float hold, float fadeOut) {
  // With flag 0 the colour channels drop to three quarters, so 1.0 is stored as 0.75; alpha is not
  // scaled.
  const float s = record->flag == 0 ? 0.75f : 1.0f;
  record->colourA = {r1 * s, g1 * s, b1 * s, a1};
  record->colourB = {r2 * s, g2 * s, b2 * s, a2};
  record->fadeIn = fadeIn;
  record->hold = hold;
  record->fadeOut = fadeOut;
  // Restarts the pulse from its beginning, even if an earlier one was still running.
  record->clock = 0.0f;
}

void SetColorFade(ColorFade* record, float r1, float g1, float b1, float r2, float g2, float b2, float fadeIn,
                  float hold, float fadeOut) {
  SetColorFadeEx(record, r1, g1, b1, 1.0f, r2, g2, b2, 1.0f, fadeIn, hold, fadeOut);
}

// Brightness itself changes only at the next UpdateLightWobble.
void SetCharLightState(LightSetCalc* light, int32_t state, int32_t dayIndependent) {
  light->state = state;
  light->dayIndependent = dayIndependent;
}

namespace {
// The index q must match the one UpdateLightWobble reads: 0 for radius, 1 for attenuation, 2 for
// brightness. An amplitude of 0 gives a steady value.
void SetWave(float* base, LightSetCalc* light, int32_t q, float value, float amplitude, float rate) {
  *base = value;
  light->amplitude[q] = amplitude;
  light->rate[q] = rate;
}
}  // namespace

void SetCharLightRadius(LightSetCalc* light, float base, float amplitude, float rate) {
  SetWave(&light->baseRadius, light, 0, base, amplitude, rate);
}
void SetCharLightAttenuation(LightSetCalc* light, float base, float amplitude, float rate) {
  SetWave(&light->baseAttenuation, light, 1, base, amplitude, rate);
}
void SetCharLightBrightness(LightSetCalc* light, float base, float amplitude, float rate) {
  SetWave(&light->baseBrightness, light, 2, base, amplitude, rate);
}

void SetCharLightColor(LightSetCalc* light, int32_t red, int32_t green, int32_t blue) {
  // The casts keep only the low eight bits, so 256 becomes 0; the vector below is built from these
  // stored bytes, and 255 becomes 0.5.
  light->colour[0] = static_cast<uint8_t>(red);
  light->colour[1] = static_cast<uint8_t>(green);
  light->colour[2] = static_cast<uint8_t>(blue);
  light->colourVector = {light->colour[0] / 255.0f * 0.5f, light->colour[1] / 255.0f * 0.5f,
                         light->colour[2] / 255.0f * 0.5f, 1.0f};
}

// Returns a pointer into the character's own light array, the first match if ids repeat, or null
// when there is no array or no match.
LightSetCalc* CCharMgr::FindLight(int32_t id) {
  for (int32_t i = 0; motion.lights != nullptr && i < motion.lightCount; ++i)
    if (motion.lights[i].id == id) return &motion.lights[i];
  return nullptr;
}
