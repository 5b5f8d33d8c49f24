#include "shell/frame_step.h"

#include <cstdint>

#include "shell/system_data.h"

namespace {

uint32_t g_frame_rate = 0;  // frames per second, 0 for unlimited
float g_measured_rate = 0.0f;

}  // namespace

void DecodeFrameRate() {
  switch (GetSystemData().Byte(kSysFrameRate)) {
    case 1: g_frame_rate = 60; break;
    case 2: g_frame_rate = 120; break;
    case 3: g_frame_rate = 0; break;
    default: g_frame_rate = 30; break;
  }
}

double GetFrameStep() { return g_measured_rate <= 30.0f ? 1.0 : 30.0 / g_measured_rate; }

void SetMeasuredFrameRate(float rate) { g_measured_rate = rate; }

bool IsFrameRateUnlimited() { return g_frame_rate == 0; }
bool IsFrameRate120() { return g_frame_rate == 120; }
bool IsFrameRate60() { return g_frame_rate == 60; }
bool IsFrameRate30() { return g_frame_rate == 30; }
