// The scrolling overlay's per-tick step: its fade, the parallax of the
// camera's movement, and the band with the wavy edge rebuilt into the
// overlay's vertex array for the draw pass.
#include <cmath>
#include <cstring>

#include "core/math/vector.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/timers/field_overlay.h"
#include "graphics/device/graphic_system.h"
#include "shell/global.h"

namespace {

constexpr float kColumnWidth = 64.0f;
constexpr int32_t kColumns = 9;
constexpr int32_t kWideShift = 32;  // from this shift on one more column is needed
constexpr float kEdgeTop = 36.0f;
constexpr float kEdgeStep = 20.0f;
constexpr float kBandDepth = 160.0f;
constexpr float kScreenBottom = 272.0f;
constexpr float kTexelScale = 1.0f / 256.0f;
constexpr float kParallaxU = 0.1f;
constexpr float kParallaxV = 0.125f;

float Fraction(float value) { return value - std::trunc(value); }
float Wrap01(float value) { return value - std::floor(value); }

// The wavy edge of point c: 36, 56 or 76 pixels from the band's edge of
// the screen.
float EdgeDepth(int32_t c, int32_t phase) {
  const int32_t step = (c + phase) % 4;
  return static_cast<float>(std::abs(step - 2)) * kEdgeStep + kEdgeTop;
}

}  // namespace

void FieldOverlay::StepScrollOverlay(float timeScale) {
  // 1. The fade.
  if (stopping == 0) {
    current = std::fmin(current + timeScale, target);
  } else {
    current -= timeScale;
    if (current < 0.0f) current = target = 0.0f;
  }
  intensity = target > 0.0f ? current / target : 0.0f;

  // 2. Parallax: the camera's movement in its own frame.
  CGLOBAL* global = GetGlobalObject();
  if (global != nullptr && owner != nullptr) {
    const Vec4& eye = global->kernel.camera_point;
    Vec4 moved{eye.x - vector.x, eye.y - vector.y, eye.z - vector.z, 0.0f};
    moved.RotateZ(-owner->camera.GetYaw());
    moved.RotateX(-owner->camera.GetPitch());
    viewOffsets[0] = Fraction(viewOffsets[0] + moved.x * kParallaxU);
    viewOffsets[1] = Fraction(viewOffsets[1] - moved.z * kParallaxV);
    vector = eye;
  }

  // 3. The band.
  if (!(intensity > 0.0f)) return;
  scroll[0] = Wrap01(scroll[0] + timeScale * speeds[0]);
  scroll[1] = Wrap01(scroll[1] + timeScale * speeds[1]);
  const CGame* game = owner != nullptr ? owner->game : nullptr;
  const float time = game != nullptr ? game->GameTickClock() : 0.0f;
  int32_t phase = 0;
  int32_t shift = 0;
  if (period != 0) {
    const auto length = static_cast<float>(std::abs(period));
    phase = TruncToInt(time / length);
    shift = RoundToInt(std::fmod(time, length) / static_cast<float>(period) * kColumnWidth);
  }
  const int32_t columns = shift >= kWideShift ? kColumns + 1 : kColumns;
  const bool fromBottom = direction == 1;
  const auto opaque = static_cast<uint32_t>(TruncToInt(intensity * 255.0f)) << 24 | 0x00FFFFFFu;

  auto* vertices = reinterpret_cast<OverlayVertex*>(work);
  int32_t n = 0;
  auto put = [&](float x, float depth, uint32_t colour) {
    const float y = fromBottom ? kScreenBottom - depth : depth;
    OverlayVertex& v = vertices[n++];
    v.x = x;
    v.y = y;
    v.z = 0.0f;
    v.colour = colour;
    v.u = x * kTexelScale + scroll[0] + (params[0] == 0 ? viewOffsets[0] : 0.0f);
    v.v = params[1] != 0 ? y * kTexelScale : y * kTexelScale + scroll[1] + viewOffsets[1];
  };
  // One strip per column between points c and c + 1: the edge, the end of
  // the fade and the screen's edge; the strips joined by repeated vertices.
  for (int32_t c = 0; c + 1 < columns; ++c) {
    const float left = static_cast<float>(c) * kColumnWidth - static_cast<float>(shift);
    const float right = left + kColumnWidth;
    const float edgeL = EdgeDepth(c, phase);
    const float edgeR = EdgeDepth(c + 1, phase);
    if (c > 0) put(left, edgeL, 0x00FFFFFFu);
    put(left, edgeL, 0x00FFFFFFu);
    put(right, edgeR, 0x00FFFFFFu);
    put(left, edgeL + kBandDepth, opaque);
    put(right, edgeR + kBandDepth, opaque);
    put(left, kScreenBottom, opaque);
    put(right, kScreenBottom, opaque);
    if (c + 2 < columns) put(right, kScreenBottom, opaque);
  }
  spare = n;
}
