// The screen distortion's tick: effects A and B run out over their
// durations with their offsets moving, and the sustained zap that the event
// scripts start and stop keeps both going at a strength that follows its
// level.
#include <cmath>

#include "core/table/number.h"
#include "game/scene/game_main.h"

namespace {

// A running effect's offset moves by its phase a tick, kept in 0..1.
constexpr float kOffsetStep = 1.0f / 32.0f;
// The sustained zap restarts B for two ticks and A for ten.
constexpr int32_t kSustainedB = 2;
constexpr int32_t kSustainedA = 10;

float Wrapped(float v) { return v - std::floor(v); }

bool Runs(int32_t duration) { return duration > 0 || duration == -1; }

}  // namespace

void GameMain::StartZapA(float strength, int32_t duration) {
  zap.strengthA = strength;
  zap.durationA = duration;
  zap.phaseA = 1.0f;
  zap.offsetXA = 0.0f;
  zap.offsetYA = RandFloat();
  zap.counterA = 0;
}

void GameMain::StartZapB(float strength, int32_t duration, int32_t texture3) {
  zap.strengthB = strength;
  zap.durationB = duration;
  zap.textures[2] = texture3;
  zap.counterB = 0;
  zap.offsetXB = RandFloat();
  zap.offsetYB = RandFloat();
  zap.thirdOffsetX = zap.thirdOffsetY = 0.0f;
  zap.thirdPhase = 1.0f;
}

void GameMain::UpdateZapEffect() {
  ZapEffect& z = zap;
  if (Runs(z.durationA)) {
    ++z.counterA;
    z.offsetYA = Wrapped(z.offsetYA + z.phaseA * kOffsetStep);
    if (z.durationA > 0 && z.counterA >= z.durationA) {
      z.durationA = z.counterA = 0;
      z.strengthA = z.offsetXA = z.offsetYA = 0.0f;
    }
  }
  if (Runs(z.durationB)) {
    ++z.counterB;
    // B is noise: its picture jumps; the third offset drifts.
    z.offsetXB = RandFloat();
    z.offsetYB = RandFloat();
    z.thirdOffsetY = Wrapped(z.thirdOffsetY + z.thirdPhase * kOffsetStep);
    if (z.durationB > 0 && z.counterB >= z.durationB) {
      z.durationB = z.counterB = 0;
      z.strengthB = z.offsetXB = z.offsetYB = 0.0f;
      z.thirdOffsetX = z.thirdOffsetY = 0.0f;
    }
  }

  // The level climbs to the ramp length while the zap is on and falls to 0
  // once it is off.
  ZappingRecord& s = zapping;
  const auto ramp = static_cast<float>(s.frames);
  if (s.active != 0) {
    if (s.timer < ramp) s.timer = std::fmin(s.timer + 1.0f, ramp);
  } else if (s.timer > 0.0f) {
    s.timer = std::fmax(s.timer - 1.0f, 0.0f);
  }
  if (s.timer <= 0.0f || ramp <= 0.0f) return;
  const float q = s.timer / ramp * s.strength;
  StartZapB(q, kSustainedB, -1);
  StartZapA(q * q, kSustainedA);
}
