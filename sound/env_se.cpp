#include "sound/env_se.h"

void EnvSEController::InitEnvSE(SoundTable* table) {
  max_active_ = 2;
  ramp_length_ = 30;
  volume_percent_ = 100;
  option_factor_ = 1.0f;
  table_ = table;
}

void EnvSEController::SetEnvSEVolumeLevel(int32_t level) {
  const int32_t clamped = level < 0 ? 0 : (level > 9 ? 9 : level);
  option_factor_ = static_cast<float>(clamped) / 9.0f;
}
