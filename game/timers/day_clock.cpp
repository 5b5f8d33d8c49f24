// The day clock and its daylight: flag 514 counts the game's time in units
// of 4 seconds (900 an hour, -7200 midnight, 0 eight o'clock); hour zones
// on the map can steer it toward a target hour as the leader walks
// through them. The sun's colour follows the map's four day-phase colours
// and its direction sweeps across the sky over the day.
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "core/math/vector.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
#include "ui/window_tick.h"

namespace {

constexpr uint32_t kFlagClockCopy = 536;
constexpr uint32_t kStateEventHolds = 0x1;

constexpr float kUnitsPerHour = 900.0f;
constexpr int32_t kMidnight = -7200;
constexpr int32_t kDayUnits = 21600;
constexpr int32_t kZoneFastStep = 20;
constexpr int32_t kZoneMostStep = 180;
constexpr float kZoneShare = 0.05f;

constexpr float kPi = 3.14159f;

Vec4 Lerp(const Vec4& a, const Vec4& b, float f) {
  return Vec4{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f};
}

float HourOf(int32_t clock) { return static_cast<float>(clock) / kUnitsPerHour + 8.0f; }

// The sun's sweep from the morning (0) to the night (1) runs from 18:00 on
// past midnight.
float NightSweep(float h) { return ((h < 12.0f ? h + 24.0f : h) - 18.0f) / 12.0f; }

// The clock's step inside an hour zone: toward the target, faster the
// farther the leader walks.
int32_t ZoneStep(int32_t clock, float moved) {
  float target = HourZoneTargetHour();
  const float hour = HourOf(clock);
  if (hour > target) target += 24.0f;
  if (moved > 0.0f) {
    const float need = (target - hour) * kUnitsPerHour * kZoneShare;
    const float distance = HourZoneDistance();
    if (distance / std::max(moved, 0.01f) > need) {
      clock += kZoneFastStep;
    } else {
      clock += std::min(RoundToInt(need / std::max(moved, 1.0f)), kZoneMostStep);
    }
    float after = HourOf(clock);
    if (hour >= after) after += 24.0f;
    if (after > target) {
      if (target >= 24.0f) target -= 24.0f;
      clock = RoundToInt((target - 8.0f) * kUnitsPerHour);
    }
  } else if (std::fabs(hour - HourZoneTargetHour()) > 0.01f) {
    ++clock;
  }
  return clock;
}

}  // namespace

void GameMain::StepDayClock(int32_t advance) {
  CGame& g = *game;
  uint32_t* flags = g.flags.words;
  const bool nearZone = hourZone >= 0;
  if (flags[kClockOnFlag] != 0 || nearZone) {
    clockAccum += static_cast<float>(GetFrameStep());
    if (advance != 0 && (g.EventStateBits & kStateEventHolds) == 0 && clockAccum >= 1.0f) {
      clockAccum -= 1.0f;
      auto clock = static_cast<int32_t>(flags[kClockFlag]);
      if (!nearZone) {
        ++clock;
      } else {
        const CCharMgr* leader = g.ControlledCharacter;
        float moved = 0.0f;
        if (leader != nullptr) {
          const Vec4& a = leader->motion.previousPosition;
          const Vec4& b = leader->motion.position;
          moved = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
        }
        clock = ZoneStep(clock, moved);
      }
      if (clock - kMidnight >= kDayUnits) clock = kMidnight;
      flags[kClockFlag] = static_cast<uint32_t>(clock);
      flags[kFlagClockCopy] = static_cast<uint32_t>(clock);
    }
  }

  if (flags[kDaylightOffFlag] != 0) {
    sunColour = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    currentLightColour = lightColour;
    ModelLightVector = lightDirection;
  } else {
    const float h = HourOf(static_cast<int32_t>(flags[kClockFlag]));
    const Vec4* phases = mapRecord.fogColours;
    const Vec4& dawn = phases[0];
    const Vec4& day = phases[1];
    const Vec4& dusk = phases[2];
    const Vec4& night = phases[3];
    float brightness = 1.0f;
    float sweep = (h - 4.0f) * 0.0625f;
    if (h >= 8.0f && h <= 16.0f) {
      sunColour = day;
    } else if (h > 16.0f && h <= 18.0f) {
      sunColour = Lerp(dusk, day, (18.0f - h) * 0.5f);
    } else if (h >= 6.0f && h < 8.0f) {
      sunColour = Lerp(dawn, day, (h - 6.0f) * 0.5f);
    } else if ((h > 4.0f && h < 6.0f) || (h > 18.0f && h < 20.0f)) {
      const bool morning = h < 6.0f;
      const float f = morning ? (6.0f - h) * 0.5f : (h - 18.0f) * 0.5f;
      sunColour = Lerp(morning ? dawn : dusk, night, f);
      if (f < 0.5f) {
        brightness = 1.0f - 2.0f * f;
      } else {
        brightness = f - 0.5f;
        sweep = NightSweep(h);
      }
    } else {
      sunColour = night;
      brightness = 0.5f;
      sweep = NightSweep(h);
    }
    currentLightColour = Lerp(Vec4{1.0f, 1.0f, 1.0f, 1.0f}, lightColour, brightness);
    lightIntensity = 1.0f;
    Vec4 direction{0.0f, 1.0f, 0.0f, 0.0f};
    direction.RotateX(0.2618f + 0.87266f * std::sin(kPi * sweep));
    direction.RotateZ(-(2.44346f * sweep - 1.22173f));
    ModelLightVector = direction;
  }
  // The shadow cascades follow the light just set.
  camera.SetupShadowCascades(4);
}
