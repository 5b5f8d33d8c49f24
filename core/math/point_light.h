// The current map's table of up to 64 named point lights. The map loader
// and event scripts make them; placed objects that own a light hold its
// index, move it and remove it. Once a frame the table follows each light's
// bound node, advances its three pulses, fades it in and out by the time
// of day and hides what is dark or out of the camera's reach. Used slots
// always form the run 0 to count - 1; a free slot's intensity is -1.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct Mat44;

// A periodic value: a triangle wave (mode 0) or a cosine wave (mode 1) of
// period 30 / speed ticks between base and base + amplitude; any other mode
// gives 0.
struct LightPulse {
  uint32_t mode;
  float base;
  float amplitude;
  float phase;
  float speed;
};

constexpr int32_t kLightNameChars = 11;

struct PointLight {
  Vec4 position;
  Vec4 colour;                // the colour given, halved
  const Mat44* node;          // the bound node's world matrix, null none
  uint32_t phaseOn[4];        // morning, day, evening, night: non-zero on
  uint32_t hidden;            // dark, or farther from the camera than its radius
  char name[kLightNameChars + 1];
  float radiusSq;
  float pulseAValue;
  float pulseBValue;
  float intensity;            // -1.0: free
  LightPulse colourPulse;
  LightPulse pulseA;
  LightPulse pulseB;
};

class PointLightTable {
public:
  static constexpr int32_t kCapacity = 64;

  // Every slot free; Init keeps the default value, Clear forgets it.
  void Init(const Vec4& defaultValue);
  void Clear();
  // A new light of the name (its first 11 characters) in the next slot:
  // its index, or -1 when the table is full.
  int32_t Add(const char* name);
  // The first used light whose name equals the text, or -1.
  int32_t Find(const char* name) const;
  // Removes light n; later lights move down one index. An index outside
  // 0 to 63 does nothing.
  void Remove(int32_t index);
  // The setters ignore an index outside 0 to 63, so that the -1 of a full
  // table's Add passes through them harmlessly.
  void SetPos(int32_t index, float x, float y, float z);
  void SetColor(int32_t index, const Vec4& colour);
  void SetNode(int32_t index, const Mat44* worldMatrix);
  void SetState(int32_t index, uint32_t morning, uint32_t day, uint32_t evening, uint32_t night);
  void SetRadius(int32_t index, float radius);
  void SetColorPulse(int32_t index, const LightPulse& pulse);
  void SetPulseA(int32_t index, const LightPulse& pulse);
  void SetPulseB(int32_t index, const LightPulse& pulse);
  // Once a frame with the tick's step, the camera's look-at point, the hour
  // and the whole-hour marks: morning, day, evening and night start, and
  // the evening and morning middles.
  void Update(float step, const Vec4* lookAt, float hour, int32_t morning, int32_t day, int32_t evening,
              int32_t night, int32_t eveningMiddle, int32_t morningMiddle);

  const PointLight* Get(int32_t index) const;
  int32_t Count() const { return count_; }

private:
  PointLight* Slot(int32_t index);
  void FreeAll();

  PointLight slots_[kCapacity]{};
  Vec4 default_{};
  uint32_t hasDefault_ = 0;
  int32_t count_ = 0;
};
