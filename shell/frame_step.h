// The frame rate the display runs at, and the helpers that keep per-frame
// motion at the speed of 30 Hz ticks: game logic always advances in ticks of
// 1/30 second, whatever the frame rate.
#pragma once

#include <cstdint>

struct GraphicSystem;

// The frame-rate value from settings byte 10: 1 gives 60, 2 gives 120, 3
// gives 0 (unlimited), any other value 30.
void DecodeFrameRate();

bool IsFrameRateUnlimited();
bool IsFrameRate120();
bool IsFrameRate60();
bool IsFrameRate30();
// The kernel's frame-rate code (units of 1/120 second a frame) for the
// frame-rate value: unlimited 0, 120 gives 1, 60 gives 2, anything else 4.
int32_t FrameRateCode();
// Stores FrameRateCode in the global object's kernel.
void ApplyFrameRateCode();
// The kernel's vertical-sync flag from settings byte 18; returns it.
int32_t ApplySysFlag18();

// Stored by the end of every frame (0 before any).
void SetMeasuredFrameRate(float rate);
void SetMeasuredFrameTime(uint64_t micro);

// The share of a 30 Hz tick that one displayed frame takes: 1.0 at 30
// frames per second or fewer, else 30 / measured rate. Amounts given per
// tick are multiplied by it where they are applied once per frame.
double GetFrameStep();
// Its inverse: 1.0 at 30 or fewer, else measured rate / 30.
double GetFrameRatio();
// The last frame's time in ticks (1.0 at a frame rate of 30).
double GetFrameStepMeasured();
// Multiplying by factor once a tick, done once a frame: v + (factor - 1) v step.
float StepScale(float v, float factor);
// Moving current toward target keeping the share keep of the distance a
// tick, done once a frame.
float StepTowards(float current, float keep, float target);

// Ends the frame (EndFrame with 0) and draws one number from the runtime's
// generator, which game logic expects once a frame. EndFrame's result.
int32_t EndFrameAndDrawRandom(GraphicSystem& kernel);

// Set by the title's quit entry: the frame step ends the program at the next
// frame. Cleared by GlobalInit.
void SetQuitRequest(uint8_t quit);
uint8_t GetQuitRequest();

// When settings byte 110 asks for it, shows the system cursor while the
// input manager wants it seen and hides it otherwise, calling the system
// only on a change.
void UpdateCursorVisibility();

// The game object's clocks, advanced once a tick in this order.
struct TimeAccumulators {
  float GameTicks;          // adds GetFrameStep
  uint32_t tick_count;     // adds 1
  double measured;         // adds GetFrameStepMeasured, minus 1.0 when it reaches 1.0
  uint32_t measured_pulse; // 1 on a tick where measured reached 1.0
  float pulse_a, pulse_b;  // add GetFrameStep, minus 1.0 when they reach 1.0
  uint32_t WholeTickCount, count_b;
  uint32_t WholeTickFlag, flag_b;
  float pulse_c, pulse_d;
  float flag_c, flag_d;    // 1.0 on a tick where they reached 1.0, else 0.0
};
void AdvanceTimeAccumulators(TimeAccumulators& time);

// Forgets what earlier runs left: measurements, the quit request, the
// cursor state and the keep-awake timer (tests run many starts per process).
void ResetFrameStepValues();
