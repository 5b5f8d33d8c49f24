/*
 * Keeps the lights packed in a fixed array and works out each one's brightness and visibility. The
 * sign of intensity marks a slot as used or free, so the field Update writes is also the one Find
 * and Remove test. Add takes the slot at count_, which is free because Remove closes its gap.
 * Update turns the hour into a phase and a part of the day, then handles each light in a fixed
 * order: position, pulses, fade, and last the distance test, which needs the first three.
 */
#include "core/math/point_light.h"

#include <cmath>
#include <cstring>

#include "core/math/matrix.h"

namespace {

constexpr float kFree = -1.0f;
constexpr float kPulsePeriod = 30.0f;
constexpr float kPi = 3.141593f;

enum DayPhase : int32_t { kMorning, kDay, kEvening, kNight };

float PulseValue(LightPulse& pulse, float step) {
  pulse.phase += pulse.speed * step;
  const float turns = pulse.phase / kPulsePeriod;
  const float f = turns - std::floor(turns);
  switch (pulse.mode) {
    case 0:
      return std::fabs(2.0f * f - 1.0f) * pulse.amplitude + pulse.base;
    case 1:
      return (std::cos(2.0f * f * kPi) + 1.0f) * pulse.amplitude * 0.5f + pulse.base;
    default:
      return 0.0f;
  }
}

}  // namespace

void PointLightTable::FreeAll() {
  std::memset(static_cast<void*>(slots_), 0, sizeof slots_);
  // The zero fill alone would leave the slots looking used, since an intensity of 0 means taken
  // but dark.
  for (PointLight& slot : slots_) slot.intensity = kFree;
  count_ = 0;
}

void PointLightTable::Init(const Vec4& defaultValue) {
  FreeAll();
  default_ = defaultValue;
  hasDefault_ = 1;
}

void PointLightTable::Clear() {
  FreeAll();
  hasDefault_ = 0;
}

int32_t PointLightTable::Add(const char* name) {
  if (count_ >= kCapacity) return -1;
  PointLight& slot = slots_[count_];
  // A zeroed light is off in all four phases, so it stays dark until SetState and SetColorPulse
  // have been called.
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  if (name != nullptr) std::strncpy(slot.name, name, kLightNameChars);
  slot.name[kLightNameChars] = '\0';
  slot.intensity = 0.0f;
  return count_++;
}

int32_t PointLightTable::Find(const char* name) const {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < count_; ++i) {
    if (slots_[i].intensity >= 0.0f && std::strcmp(slots_[i].name, name) == 0) return i;
  }
  return -1;
}

void PointLightTable::Remove(int32_t index) {
  if (index < 0 || index >= kCapacity) return;
  if (slots_[index].intensity >= 0.0f && count_ > 0) --count_;
  // With five lights, removing 2 brings 3 and 4 down to 2 and 3, so a holder of a later index must
  // lower it by one. Index 63 moves zero bytes.
  std::memmove(static_cast<void*>(&slots_[index]), &slots_[index + 1],
               sizeof(PointLight) * static_cast<size_t>(kCapacity - 1 - index));
  std::memset(static_cast<void*>(&slots_[kCapacity - 1]), 0, sizeof(PointLight));
  slots_[kCapacity - 1].intensity = kFree;
}

// Checks the capacity, not the count, so a setter can write into a free slot; Add wipes such
// values when it takes the slot.
PointLight* PointLightTable::Slot(int32_t index) {
  return index >= 0 && index < kCapacity ? &slots_[index] : nullptr;
}

const PointLight* PointLightTable::Get(int32_t index) const {
  return index >= 0 && index < kCapacity ? &slots_[index] : nullptr;
}

void PointLightTable::SetPos(int32_t index, float x, float y, float z) {
  if (PointLight* light = Slot(index)) light->position = Vec4{x, y, z, light->position.w};
}

void PointLightTable::SetColor(int32_t index, const Vec4& colour) {
  if (PointLight* light = Slot(index))
    light->colour = Vec4{colour.x * 0.5f, colour.y * 0.5f, colour.z * 0.5f, colour.w * 0.5f};
}

void PointLightTable::SetNode(int32_t index, const Mat44* worldMatrix) {
  // The pointer is kept and read on each Update, so the matrix must outlive the binding; null
  // unbinds.
  if (PointLight* light = Slot(index)) light->node = worldMatrix;
}

void PointLightTable::SetState(int32_t index, uint32_t morning, uint32_t day, uint32_t evening, uint32_t night) {
  if (PointLight* light = Slot(index)) {
    light->phaseOn[kMorning] = morning;
    light->phaseOn[kDay] = day;
    light->phaseOn[kEvening] = evening;
    light->phaseOn[kNight] = night;
  }
}

void PointLightTable::SetRadius(int32_t index, float radius) {
  if (PointLight* light = Slot(index)) light->radiusSq = radius * radius;
}

void PointLightTable::SetColorPulse(int32_t index, const LightPulse& pulse) {
  if (PointLight* light = Slot(index)) light->colourPulse = pulse;
}

void PointLightTable::SetPulseA(int32_t index, const LightPulse& pulse) {
  if (PointLight* light = Slot(index)) light->pulseA = pulse;
}

void PointLightTable::SetPulseB(int32_t index, const LightPulse& pulse) {
  if (PointLight* light = Slot(index)) light->pulseB = pulse;
}

void PointLightTable::Update(float step, const Vec4* lookAt, float hour, int32_t morning, int32_t day,
                             int32_t evening, int32_t night, int32_t eveningMiddle, int32_t morningMiddle) {
  const float t = hour;
  const auto m = static_cast<float>(morning), d = static_cast<float>(day), e = static_cast<float>(evening),
             n = static_cast<float>(night), em = static_cast<float>(eveningMiddle),
             mm = static_cast<float>(morningMiddle);
  int32_t phase = kEvening;
  if (t < m || t >= n) {
    phase = kNight;
  } else if (t < d) {
    phase = kMorning;
  } else if (t < e) {
    phase = kDay;
  }
  // Parts 1 and 2 are the halves of the morning, 3 the day, 4 and 5 the halves of the evening, 0
  // the night. The bounds that select a part also make its divisor below positive, even when marks
  // coincide.
  int32_t part = 0;
  if (phase != kNight) {
    if (t < mm) {
      part = 1;
    } else if (t < d) {
      part = 2;
    } else if (t < e) {
      part = 3;
    } else if (t < em) {
      part = 4;
    } else {
      part = 5;
    }
  }
  // Adding 3 steps back one phase without a negative remainder: morning (0) gives night (3).
  const int32_t previous = (phase + 3) % 4;
  const int32_t next = (phase + 1) % 4;

  for (int32_t i = 0; i < count_; ++i) {
    PointLight& light = slots_[i];
    if (light.intensity < 0.0f) continue;
    if (light.node != nullptr) {
      const float* row = &light.node->m[12];
      light.position = Vec4{row[0], row[1], row[2], row[3]};
    }
    float intensity = PulseValue(light.colourPulse, step);
    light.pulseAValue = PulseValue(light.pulseA, step);
    light.pulseBValue = PulseValue(light.pulseB, step);

    const bool on = light.phaseOn[phase] != 0;
    const bool previousOn = light.phaseOn[previous] != 0;
    const bool nextOn = light.phaseOn[next] != 0;
    // The morning and the evening blend from the phase before over their
    // first half and toward the phase after over their second.
    if (on) {
      // With morning at 6, its middle at 7 and day at 8, a light off at night has factor 0.5 at
      // 6.5, and one off by day has 0.25 at 7.75. If the neighbouring phase is on too, no factor
      // applies.
      if (part == 1 && !previousOn) intensity *= (t - m) / (mm - m);
      if (part == 2 && !nextOn) intensity *= 1.0f - (t - mm) / (d - mm);
      if (part == 4 && !previousOn) intensity *= (t - e) / (em - e);
      if (part == 5 && !nextOn) intensity *= 1.0f - (t - em) / (n - em);
    } else if (part == 1 && previousOn) {
      intensity *= 1.0f - (t - m) / (mm - m);
    } else if (part == 2 && nextOn) {
      intensity *= (t - mm) / (d - mm);
    } else if (part == 4 && previousOn) {
      intensity *= 1.0f - (t - e) / (em - e);
    } else if (part == 5 && nextOn) {
      intensity *= (t - em) / (n - em);
    } else {
      intensity = 0.0f;
    }
    light.intensity = intensity;

    if (intensity <= 0.0f || lookAt == nullptr) {
      light.hidden = intensity <= 0.0f ? 1u : 0u;
      continue;
    }
    const float dx = light.position.x - lookAt->x;
    const float dy = light.position.y - lookAt->y;
    const float dz = light.position.z - lookAt->z;
    light.hidden = dx * dx + dy * dy + dz * dz > light.radiusSq ? 1u : 0u;
  }
}
