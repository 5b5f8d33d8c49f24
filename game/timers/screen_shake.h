// The screen shake that the camera reads: a requested shake ramping up and
// down, which keeps restarting two random generators. Generator A gives
// short bursts of jitter with a marker when it starts or ends; generator B
// a longer wobble with a drifting speed.
#pragma once

#include <cstdint>

struct ScreenShake {
  // The request events and effects make: while on the ramp count rises to
  // the length; once off it falls back and the request ends.
  int32_t requested;
  int32_t rampCount;
  int32_t rampLength;
  float strength;

  struct GeneratorA {
    int32_t tick;
    int32_t duration;  // ticks; -1 endless; 0 stopped
    float strength;
    float offsets[2];
    float phase;  // 0 to 1
    float speed;
    int32_t cleared;
    int32_t marker;  // -1 when the generator starts or ends
  } a;
  struct GeneratorB {
    int32_t tick;
    int32_t duration;  // ticks; -1 endless; 0 stopped
    float strengthSq;
    float phase;  // 0 to 1
    float speed;
    int32_t cleared;
  } b;

  // One tick: the request's ramp, then generators B and A.
  void Step();
};
