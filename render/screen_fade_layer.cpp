#include "render/screen_fade_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/render_states.h"
#include "render/vertex2d.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr const char* kCaptureName = "blur_cap";
constexpr uint32_t kNoTint = 0xFFFFFFFFu;
constexpr int32_t kBlendAdd = 1;
constexpr int32_t kBlendReverseSubtract = 14;

// Easing: the share of the distance kept per tick going up, and the share
// taken per tick going down; below the floor a falling level is off.
constexpr float kRiseKeep = 0.75f;
constexpr float kFallShare = 0.15f;
constexpr float kLevelFloor = 0.01f;
constexpr float kCountdownEnd = 0.01f;
constexpr float kHolding = -1.0f;
constexpr uint32_t kKindBuildUp = 6;
constexpr uint32_t kKindDieAway = 7;

// The zoom of the trails: each texel pulled 2 % toward the centre.
constexpr float kPull = 0.02f;

// The 960 x 540 layout the afterimage strip spans.
constexpr int32_t kLayoutWidth = 960;
constexpr int32_t kLayoutHeight = 540;
constexpr int32_t kAfterimageRecords = 16;

// The edge trail: a 9 x 3 grid over the 480 x 272 virtual screen drawn as
// eight column bands of six vertices, joined by two repeated vertices.
constexpr int32_t kTrailColumns = 9;
constexpr int32_t kTrailRows = 3;
constexpr float kTrailStepX = 60.0f;
constexpr float kTrailStepY = 136.0f;
constexpr float kTrailCentreX = 240.0f;
constexpr float kTrailCentreY = 136.0f;
constexpr float kTrailAlphaX = 0.004167f;
constexpr float kTrailAlphaY = 0.0073529f;
constexpr int32_t kTrailVertices = 62;
constexpr int32_t kTrailPrimitives = 60;

// The wave: 9 columns by 32 rows over the virtual screen.
constexpr int32_t kWaveColumns = 9;
constexpr int32_t kWaveRows = 32;
constexpr int32_t kWaveStepX = 64;
constexpr int32_t kWaveStepY = 9;  // 272 / 31 rounded up
constexpr int32_t kWaveVertices = 526;
constexpr int32_t kWavePrimitives = 524;
constexpr float kWaveAmplitude = 320.0f;
constexpr int32_t kWavePeriod = 60;
constexpr float kWavePi = 3.1415930f;
constexpr float kWaveMinU = 1.0f;
constexpr float kWaveMaxU = 479.0f;

constexpr float kVirtualWidth = 480.0f;
constexpr float kStripHeight = 272.0f;
constexpr int32_t kStripRight = 480;
constexpr int32_t kStripBottom = 272;

uint8_t ClampedByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The pixel-coordinate flag as it was when the draw began, back on every way
// out.
class PixelModeKeeper {
public:
  explicit PixelModeKeeper(uint32_t& flag) : flag_(flag), saved_(flag) {}
  ~PixelModeKeeper() { flag_ = saved_; }
  PixelModeKeeper(const PixelModeKeeper&) = delete;
  PixelModeKeeper& operator=(const PixelModeKeeper&) = delete;

private:
  uint32_t& flag_;
  uint32_t saved_;
};

template <class Vertex>
void PullTowardCentre(Vertex& v, float width, float height) {
  v.u -= (v.u - width * 0.5f) * kPull;
  v.v -= (v.v - height * 0.5f) * kPull;
}

template <class Vertex, size_t N>
void SetAlpha(Vertex (&vertices)[N], uint8_t alpha) {
  for (Vertex& v : vertices) v.a = alpha;
}

// The column bands (c, c + 1) of a grid of points (rows of `columns`) as one
// triangle strip: each band runs down its rows pairing its two columns;
// repeating the last vertex of a band and the first of the next joins them
// with triangles of no area.
void WriteBandStrip(SpriteVertex* strip, const SpriteVertex* grid, int32_t columns, int32_t rows) {
  int32_t n = 0;
  for (int32_t c = 0; c + 1 < columns; ++c) {
    if (c > 0) {
      strip[n] = strip[n - 1];
      strip[n + 1] = grid[c];
      n += 2;
    }
    for (int32_t r = 0; r < rows; ++r) {
      strip[n++] = grid[r * columns + c];
      strip[n++] = grid[r * columns + c + 1];
    }
  }
}

struct Frame {
  CGLOBAL& global;
  float width, height;  // the render size in pixels
};

// Kinds 0 and 2: the last frame as eight rectangles of the 960 x 540
// layout, at the level's alpha; kind 2 pulls the texels toward the centre.
void DrawAfterimage(const Frame& f, int32_t texture, float level, bool zoom) {
  SpriteVertex strip[kAfterimageRecords];
  BuildScreenStrip(strip, kAfterimageRecords);
  const uint8_t alpha = ClampedByte(RoundToInt(level * 255.0f));
  for (SpriteVertex& v : strip) {
    v.a = alpha;
    if (zoom) PullTowardCentre(v, f.width, f.height);
  }
  f.global.kernel.SetRenderState(kRsBlend, 0, 0);
  f.global.pixel_coord = 1;
  PushHiResLayout();
  f.global.tex_mgr.DrawSpritesTinted(texture, strip, kAfterimageRecords / 2, kPrimRectangles, kNoTint);
  PopHiResLayout();
}

// Kinds 3, 4 and 5: the last frame magnified, clear at the centre and
// stronger toward the edges.
void DrawEdgeTrail(const Frame& f, int32_t texture, float level, uint32_t kind) {
  auto* strip = static_cast<SpriteVertex*>(f.global.kernel.AllocCuePayload(kTrailVertices * sizeof(SpriteVertex), 16));
  if (strip == nullptr) return;
  // Both texel axes are scaled by the render width: the bottom row samples
  // at 269.28 units of it.
  const float scale = f.width / kVirtualWidth;
  SpriteVertex grid[kTrailRows][kTrailColumns];
  for (int32_t row = 0; row < kTrailRows; ++row) {
    for (int32_t column = 0; column < kTrailColumns; ++column) {
      const float x = static_cast<float>(column) * kTrailStepX;
      const float y = static_cast<float>(row) * kTrailStepY;
      const float weight =
          std::fabs(x - kTrailCentreX) * kTrailAlphaX + std::fabs(y - kTrailCentreY) * kTrailAlphaY;
      const auto alpha = static_cast<uint8_t>(std::clamp(weight * level, 0.0f, 1.0f) * 255.0f);
      SpriteVertex& v = grid[row][column];
      SetSpriteVertexFD(&v, x, y, 0.0f, 255, 255, 255, alpha, scale * (x - (x - kTrailCentreX) * kPull),
                        scale * (y - (y - kTrailCentreY) * kPull));
      v.reserved = 0;
    }
  }
  WriteBandStrip(strip, &grid[0][0], kTrailColumns, kTrailRows);
  if (kind == 4) f.global.kernel.SetRenderState(kRsBlend, kBlendAdd, 0);
  if (kind == 5) f.global.kernel.SetRenderState(kRsBlend, kBlendReverseSubtract, 0);
  f.global.pixel_coord = 0;
  f.global.tex_mgr.DrawSpritesTinted(texture, strip, kTrailPrimitives, kPrimTriangleStrip, kNoTint);
  f.global.kernel.SetRenderState(kRsBlend, 0, 0);
}

// Kinds 6 and 7: the strip table's rectangles over the last frame, once
// alpha-blended at q^0.25 and once added at q^4.
void DrawFlash(const Frame& f, int32_t texture, float q) {
  SpriteVertex20 corners[kStripVertices];
  std::copy(std::begin(StripTable), std::end(StripTable), corners);
  for (SpriteVertex20& v : corners) {
    v.u = static_cast<float>(v.x) * f.width / kVirtualWidth;
    v.v = static_cast<float>(v.y) * f.height / kStripHeight;
    PullTowardCentre(v, f.width, f.height);
  }
  f.global.pixel_coord = 0;
  SetAlpha(corners, ClampedByte(RoundToInt(std::pow(q, 0.25f) * 255.0f)));
  f.global.kernel.SetRenderState(kRsBlend, 0, 0);
  f.global.tex_mgr.DrawSprites20Tinted(texture, corners, kStripVertices / 2, kPrimRectangles, kNoTint);
  SetAlpha(corners, ClampedByte(RoundToInt(std::pow(q, 4.0f) * 255.0f)));
  f.global.kernel.SetRenderState(kRsBlend, kBlendAdd, 0);
  f.global.tex_mgr.DrawSprites20Tinted(texture, corners, kStripVertices / 2, kPrimRectangles, kNoTint);
}

// The wave of the flash kinds: rows of the frame just captured shifted
// sideways by a sine that runs down the screen with the tick clock.
void DrawWave(const Frame& f, int32_t texture, float g, float total, float clock) {
  float amplitude = kWaveAmplitude;
  uint8_t alpha = 255;
  if (g > 0.0f && total > 0.0f) {
    const int32_t m = RoundToInt((g * 4.0f / total + 1.0f) * 60.0f);
    const float p = (total - g) / total;
    alpha = ClampedByte(RoundToInt(std::pow(p, 0.25f) * 255.0f));
    amplitude = p * kWaveAmplitude * 60.0f / static_cast<float>(m);
  }
  auto* strip = static_cast<SpriteVertex*>(f.global.kernel.AllocCuePayload(kWaveVertices * sizeof(SpriteVertex), 16));
  if (strip == nullptr) return;

  // Every point of a row is shifted alike; each point serves two bands.
  const int64_t ticks = TruncToInt(clock);
  const float uScale = f.width / kVirtualWidth;
  const float vScale = f.height / kStripHeight;
  SpriteVertex grid[kWaveRows][kWaveColumns];
  for (int32_t r = 0; r < kWaveRows; ++r) {
    const int32_t y = std::min(kWaveStepY * r, kStripBottom);
    const float phase = static_cast<float>((y + ticks) % kWavePeriod) / static_cast<float>(kWavePeriod);
    const float shift = std::sin(2.0f * kWavePi * phase) * amplitude;
    for (int32_t c = 0; c < kWaveColumns; ++c) {
      const int32_t x = std::min(kWaveStepX * c, kStripRight);
      const float u = std::clamp(static_cast<float>(x) + shift, kWaveMinU, kWaveMaxU) * uScale;
      SpriteVertex& v = grid[r][c];
      SetSpriteVertex(&v, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 255, 255, 255, alpha, u,
                      static_cast<float>(y) * vScale);
      v.reserved = 0;
    }
  }
  WriteBandStrip(strip, &grid[0][0], kWaveColumns, kWaveRows);
  f.global.kernel.SetRenderState(kRsBlend, 0, 0);
  f.global.pixel_coord = 0;
  f.global.tex_mgr.DrawSpritesTinted(texture, strip, kWavePrimitives, kPrimTriangleStrip, kNoTint);
}

}  // namespace

void ScreenFadeLayer::InitScreenFade() {
  level = 0.0f;
  targetLevel = 0.0f;
  framesLeft = 0.0f;
  texture = -1;
  kind = 0;
  priority = -1;
}

namespace {

void StartFilter(ScreenFadeLayer& layer, uint32_t kind, float targetLevel, int32_t frames) {
  if (frames == 0) frames = 1;
  const float duration = frames >= 1 ? static_cast<float>(frames) : 0.0f;
  layer.framesLeft = duration;
  layer.totalFrames = duration;
  layer.kind = kind;
  layer.targetLevel = targetLevel;
}

}  // namespace

void ScreenFadeLayer::SetScreenFade(uint32_t newKind, float newTarget, int32_t frames) {
  if (priority >= 1) return;
  StartFilter(*this, newKind, newTarget, frames);
  priority = 0;
}

void ScreenFadeLayer::SetScreenFadePrio(uint32_t newKind, float newTarget, int32_t frames, int32_t newPriority) {
  if (newPriority < priority) return;
  StartFilter(*this, newKind, newTarget, frames);
  priority = newPriority;
}

void ScreenFadeLayer::UpdateScreenFade() {
  const auto step = static_cast<float>(GetFrameStep());
  if (targetLevel > level) {
    level = StepTowards(level, kRiseKeep, targetLevel);
  } else if (level > targetLevel) {
    const float v = level + step * (targetLevel - level) * kFallShare;
    level = v < kLevelFloor ? 0.0f : v;
  }
  if (framesLeft > 0.0f) {
    framesLeft -= step;
    if (framesLeft <= kCountdownEnd) {
      if (kind == kKindBuildUp) {
        framesLeft = kHolding;
      } else {
        // The filter fades out and anyone may start the next one.
        targetLevel = 0.0f;
        priority = -1;
      }
    }
  }
  if (level <= 0.0f) captured = 0;
}

void ScreenFadeLayer::ClearScreenFade() {
  level = 0.0f;
  targetLevel = 0.0f;
  framesLeft = 0.0f;
  kind = 0;
  priority = -1;
}

void ScreenFadeLayer::TexRelease() {
  if (texture == -1) return;
  if (CGLOBAL* global = GetGlobalObject()) global->AtodeReleaseTexture(texture);
  texture = -1;
}

void ScreenFadeLayer::ScreenBlur() {
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr) return;
  const PixelModeKeeper keep(global->pixel_coord);
  GraphicSystem& gs = global->kernel;
  const Frame f{*global, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())};
  const CGame* game = global->game;

  bool flashed = false;
  if (texture != -1 && game != nullptr && captured == 1) {
    gs.SetRenderState(kRsDepthWrite, 0, 0);
    gs.SetRenderState(kRsDepthCompare, 0, 0);
    gs.SetRenderState(kRsDepthTest, 0, 0);
    switch (kind) {
      case 0:
      case 2:
        DrawAfterimage(f, texture, level, kind == 2);
        break;
      case 3:
      case 4:
      case 5:
        DrawEdgeTrail(f, texture, level, kind);
        break;
      case kKindBuildUp:
      case kKindDieAway: {
        // Without a duration the filter never counts down: it shows at full
        // strength. A countdown past 0 counts as ended.
        float q = 1.0f;
        if (totalFrames > 0.0f) {
          const float done = kind == kKindBuildUp ? (framesLeft < 0.0f ? totalFrames : totalFrames - framesLeft)
                                                  : framesLeft;
          q = std::clamp(done / totalFrames, 0.0f, 1.0f);
        }
        DrawFlash(f, texture, q);
        flashed = true;
        break;
      }
      default:
        break;
    }
  }

  if (texture == -1 && level > 0.0f) {
    texture = gs.CreateScreenTexture(kCaptureName);
  } else if (texture != -1 && level == 0.0f) {
    TexRelease();
  }
  if (texture != -1) {
    gs.CaptureScreen(texture, nullptr);
    captured = 1;
  }

  if (flashed && texture != -1) {
    const float g = kind == kKindBuildUp ? framesLeft : (framesLeft < 0.0f ? framesLeft : totalFrames - framesLeft);
    DrawWave(f, texture, g, totalFrames, game->time.GameTicks);
  }
}

void BuildScreenStrip(SpriteVertex* records, int32_t count) {
  // Pairs of corners: fewer than two rectangles, or half a pair, would leave
  // the step undefined or a corner unwritten.
  if (records == nullptr || count < 4 || count % 2 != 0) return;
  const auto width = static_cast<float>(GetScreenWidth());
  const auto height = static_cast<float>(GetScreenHeight());
  const int32_t step = kLayoutWidth / (count / 2 - 1);
  int32_t x = 0;
  for (int32_t i = 0; i < count; ++i) {
    const bool bottom = i % 2 != 0;
    if (bottom) x = std::min(x + step, kLayoutWidth);
    SetSpriteVertex(&records[i], static_cast<int16_t>(x), static_cast<int16_t>(bottom ? kLayoutHeight : 0), 0, 255,
                    255, 255, 255, static_cast<float>(x) * width / static_cast<float>(kLayoutWidth),
                    bottom ? height : 0.0f);
    records[i].reserved = 0;
    if (i + 1 > count - 2) x = kLayoutWidth;
  }
}
