/*
 * Draws a full-screen tint whose opacity follows the fade's count, and starts cross-fades. The
 * draw only reads the fade: its mode picks black or the stored colour and one of three opacity
 * ranges, and the vertices come from the kernel's cue payload. A cross-fade is handed to the
 * kernel instead, so the draw returns early in that mode.
 */
#include "render/scene_fade_draw.h"

#include <algorithm>

#include "game/scene/render_states.h"
#include "graphics/device/graphic_system.h"
#include "render/tex_mgr_y.h"
#include "render/vertex2d.h"

namespace {

constexpr int32_t kCrossfadeMode = 4;
constexpr int32_t kStripVerticesDrawn = 10;
constexpr int32_t kStripTriangles = 8;
constexpr int32_t kStripStepX = 256;
constexpr int32_t kStripBottom = 540;

bool IsDim(int32_t mode) { return mode == 6 || mode == 10 || mode == 8 || mode == 12; }
bool IsHalf(int32_t mode) { return mode == 5 || mode == 7 || mode == 9 || mode == 11; }
bool IsBlack(int32_t mode) {
  switch (mode) {
    case 0: case 2: case 5: case 6: case 7: case 8:
      return true;
    default:
      return false;
  }
}

}  // namespace

void SceneFadeCrossfade(SceneFade* fade, int32_t frames) {
  fade->mode = kCrossfadeMode;
  fade->count = static_cast<float>(frames);
  fade->total = static_cast<float>(frames + 1);
  if (fade->kernel != nullptr) fade->kernel->ScreenCrossfadeStart(frames);
}

void SceneFadeDraw(SceneFade* fade) {
  if (fade->mode == kCrossfadeMode || fade->kernel == nullptr || fade->texMgr == nullptr) return;
  // These two modes end at a lasting tint, so a count of 0 must not stop them.
  const bool stays = fade->mode == 6 || fade->mode == 10;
  if (fade->count <= 0.0f && !stays) return;
  auto* strip = static_cast<SpriteVertex*>(
      fade->kernel->AllocCuePayload(kStripVerticesDrawn * sizeof(SpriteVertex), 16));
  if (strip == nullptr) return;

  int32_t alpha = 255;
  // total is one more than the starting count, so a fade begins at full opacity. A total of 1 or
  // less skips the division and stays at 255.
  const float span = fade->total - 1.0f;
  if (span > 0.0f) alpha = static_cast<int32_t>(std::clamp(fade->count / span * 255.0f, 0.0f, 255.0f));
  if (IsHalf(fade->mode)) alpha /= 2;
  // As the count falls, plain modes go from 255 to 0, half modes from 127 to 0 and dims from 254
  // to 127. Count 15 with total 31 gives 127, 63 or 190.
  if (IsDim(fade->mode)) alpha = alpha / 2 + 127;
  const bool black = IsBlack(fade->mode);
  const uint8_t r = black ? 0 : fade->colour[0];
  const uint8_t g = black ? 0 : fade->colour[1];
  const uint8_t b = black ? 0 : fade->colour[2];

  // Bottom and top of each step across: a strip of 8 triangles past the
  // right edge of the layout.
  for (int32_t i = 0; i < kStripVerticesDrawn; ++i) {
    // Five steps reach x = 1024, past the 960 layout.
    const auto x = static_cast<int16_t>(kStripStepX * (i / 2));
    const auto y = static_cast<int16_t>(i % 2 == 0 ? kStripBottom : 0);
    SetSpriteVertex(&strip[i], x, y, 0, r, g, b, static_cast<uint8_t>(alpha), 0.0f, 0.0f);
  }
  GraphicSystem& gs = *fade->kernel;
  // These states are not put back, so a later draw that needs depth must set its own.
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsDepthCompare, 0, 0);
  gs.SetRenderState(kRsDepthWrite, 0, 0);
  gs.SetRenderState(kRsDepthTest, 0, 0);
  fade->texMgr->DrawSpritesTinted(fade->texture, strip, kStripTriangles, kPrimTriangleStrip, 0xFFFFFFFFu);
}
