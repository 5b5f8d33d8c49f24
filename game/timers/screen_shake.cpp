/*
 * Steps the screen shake once a tick. A ramp rises while a shake is requested and falls
 * afterwards, and as long as it is above zero it restarts two motions: a short burst with random
 * offsets and a longer wobble. Both then advance in the same call, so they outlast the ramp by
 * their own durations.
 */
#include "game/timers/screen_shake.h"

#include <cmath>

#include "core/table/number.h"
#include "game/scene/game_main.h"
#include "game/scene/tick_services.h"
#include "platform/crt.h"

namespace {

constexpr int32_t kEndless = -1;
constexpr int32_t kBurstTicks = 2;
constexpr int32_t kWobbleTicks = 10;
constexpr int32_t kChanceRange = 10000;
constexpr int32_t kWobbleJumpChance = 10;
constexpr int32_t kBurstJumpChance = 5;

// Keeps the fraction, also for negative phases: 1.25 gives 0.25 and -0.25 gives 0.75.
float Wrap(float phase) { return phase - std::floor(phase); }

// An endless motion never ends by itself, because its tick counts up from 0 and does not meet -1.
bool Running(int32_t duration) { return duration > 0 || duration == kEndless; }

// A jump of 0.35 to 0.65 with a random sign: the lowest bit of a draw, 1
// for up.
float RandomJump() {
  const float size = RandFloat() * 0.3f + 0.35f;
  return (crt::rand() & 1) != 0 ? size : -size;
}

}  // namespace

void ScreenShake::Step() {
  if (requested == 0) {
    if (rampCount > 0 && --rampCount == 0) {
      rampLength = 0;
      strength = 0.0f;
    }
  } else if (rampCount < rampLength) {
    ++rampCount;
  }
  if (rampCount > 0 && rampLength > 0) {
    a.tick = 0;
    a.duration = kBurstTicks;
    // Three steps into a ramp of 12 with strength 2 give 0.5, and the wobble takes its square,
    // 0.25.
    a.strength = static_cast<float>(rampCount) / static_cast<float>(rampLength) * strength;
    a.offsets[0] = RandFloat();
    a.offsets[1] = RandFloat();
    a.marker = -1;
    a.phase = 0.0f;
    a.speed = 1.0f;
    b.tick = 0;
    b.duration = kWobbleTicks;
    b.strengthSq = a.strength * a.strength;
    b.phase = RandFloat();
    b.speed = 1.0f;
  }

  if (Running(b.duration)) {
    // Restarted at 0 on every ramp tick, the wobble reaches 10 only nine ticks after the last
    // restart; the burst ends after one.
    if (++b.tick == b.duration) {
      b.duration = 0;
      b.tick = 0;
      b.phase = 0.0f;
      b.strengthSq = 0.0f;
      b.speed = 1.0f;
    } else {
      b.phase = Wrap(b.phase + b.speed);
      b.speed += RandFloat() * 0.1f - 0.05f;
      // A chance of 10 in 10000, or one tick in a thousand on average; the burst's is half that.
      if (crt::rand() % kChanceRange < kWobbleJumpChance) b.speed += RandomJump();
    }
  }

  if (Running(a.duration)) {
    if (++a.tick == a.duration) {
      a.offsets[0] = a.offsets[1] = 0.0f;
      a.strength = 0.0f;
      a.duration = 0;
      a.marker = -1;
      a.speed = 1.0f;
      a.phase = 0.0f;
    } else {
      a.offsets[0] = RandFloat();
      a.offsets[1] = RandFloat();
      a.phase = Wrap(a.phase + a.speed);
      const float c = std::fmin(0.05f, std::fmax(-0.05f, 1.0f - a.speed));
      a.speed += RandFloat() * 0.1f - (c + 0.05f);
      if (crt::rand() % kChanceRange < kBurstJumpChance) a.speed += RandomJump();
    }
  }
}

void StepScreenShake() {
  if (GameMain* scene = GetGameMain(); scene != nullptr) scene->screenShake.Step();
}
