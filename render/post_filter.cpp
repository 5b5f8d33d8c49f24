/*
 * Does the arithmetic of the post-processing passes and one screen copy. Image brightness is
 * measured into a small record, which the tone update then smooths and compares with a key to
 * steer the tone levels and bright threshold kept in the parameters. The zap functions turn timed
 * effects into shader constants. The warp functions go from phase to colours to a triangle strip
 * whose positions bend while its texture coordinates stay on the even grid. The copy is the one
 * function here that draws.
 */
#include "render/post_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/math/vector.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/render_target.h"
#include "graphics/texture/tex_mgr.h"
#include "shell/display.h"
#include "game/scene/render_states.h"
#include "core/table/number.h"
#include "render/vertex2d.h"
#include "shell/frame_step.h"

void InitPostFilterParams(PostFilterParams* params) {
  std::memset(params, 0, sizeof(*params));
  params->lumAverage = 0.2f;
  params->baseLum = 0.3f;
  params->adaptMax = 1.3f;
  params->adaptMin = 0.7f;
  params->brightThreshold = 0.35f;
  params->toneLevelA = 1.0f;
  params->toneLevelB = 0.5f;
  params->softFocus = 0.1f;
  params->dofLevel = 15.0f;
}

namespace {

// The values these passes give the render states.
constexpr int32_t kBlendAlpha = 0;
constexpr int32_t kBlendOpaque = 4;
constexpr int32_t kAddressClamp = 1;
constexpr int32_t kAddressWrap = 0;
constexpr int32_t kFilterLinear = 2;

constexpr float kByteScale = 0.00392157f;  // 1 / 255

// |i - c| / c x 0.9 + 0.1: 0.1 at the centre, 1 at the edges. A one-pixel
// axis has no edge and counts as centre.
float EdgeFactor(int32_t i, float c) { return c > 0.0f ? std::fabs(static_cast<float>(i) - c) / c * 0.9f + 0.1f : 0.1f; }

float Square(float x) { return x * x; }

float Luminance(float r, float g, float b) { return kLumRed * r + kLumGreen * g + kLumBlue * b; }

// The sine tables' reading of an angle in radians, taken a full turn up so
// that small negative angles read right.
float TableSin(float angle) {
  // The table has 512 steps a turn (81.487 per radian). 62.83 is ten turns, so angles down to
  // about -62 still index above zero, 0.006135 is half a step and makes the cast round to the
  // nearest entry, and the mask wraps whole turns away.
  const auto index = static_cast<int32_t>((angle + 62.831852f + 0.006135f) * 81.4873276f);
  return SinTable[index & 511];
}

}  // namespace

namespace {

// Each channel's share of the luminance by byte value, the products the
// sum would make.
struct ChannelShares {
  float red[256], green[256], blue[256];
  ChannelShares() {
    for (int32_t v = 0; v < 256; ++v) {
      red[v] = kLumRed * static_cast<float>(v);
      green[v] = kLumGreen * static_cast<float>(v);
      blue[v] = kLumBlue * static_cast<float>(v);
    }
  }
};

}  // namespace

// The weights' edge factors of the columns are worked out once a call, not
// once a pixel, and the channel products come from a table: the sums run
// in the same order over the same values, so the result is the same to the
// bit.
LumMeasure MeasureLuminance(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
  // A missing or empty map returns these defaults, min 1 and max 0 with no weight.
  // UpdatePostFilter turns them into the range 0.475 to 0.525 and keeps its old average.
  LumMeasure m;
  if (pixels == nullptr || width <= 0 || height <= 0) return m;
  static const ChannelShares shares;
  // Scratch space kept between calls and only ever grown; all calls share it, so two must not run
  // at once.
  static std::vector<float> columns;
  if (columns.size() < static_cast<size_t>(width)) columns.resize(static_cast<size_t>(width));
  const float cx = static_cast<float>(width - 1) * 0.5f;
  const float cy = static_cast<float>(height - 1) * 0.5f;
  for (int32_t x = 0; x < width; ++x) columns[static_cast<size_t>(x)] = EdgeFactor(x, cx);
  const float* edge = columns.data();
  float weightSum = m.weightSum, weightedLum = m.weightedLum, lo = m.min, hi = m.max;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * pitch;
    const float fy = EdgeFactor(y, cy);
    for (int32_t x = 0; x < width; ++x, p += 4) {
      // Bytes are in blue, green, red order. The three weights add up to slightly more than 1 and
      // kByteScale is rounded up, so white needs the cap to stay at 1.
      const float lum = std::min(1.0f, (shares.red[p[2]] + shares.green[p[1]] + shares.blue[p[0]]) * kByteScale);
      // The weight is about 0.97 in the centre (1 - 0.1 x 0.1, cubed), 0.73 at the middle of a
      // side and 0 in a corner. The minimum and maximum below ignore it, so a corner pixel still
      // widens the range.
      const float base = 1.0f - edge[x] * fy;
      const float weight = base * base * base;
      weightSum += weight;
      weightedLum += weight * lum;
      lo = std::min(lo, lum);
      hi = std::max(hi, lum);
    }
  }
  m.weightSum = weightSum;
  m.weightedLum = weightedLum;
  m.min = lo;
  m.max = hi;
  return m;
}

void StepParamTransitions(PostFilterParams* params, float frameStep) {
  // The order must match the transitions array: slot 0 drives baseLum, slot 1 softFocus and slot 2
  // dofLevel.
  float* fields[3] = {&params->baseLum, &params->softFocus, &params->dofLevel};
  for (int32_t i = 0; i < 3; ++i) {
    ParamTransition& t = params->transitions[i];
    if (t.frames == 0) continue;
    t.counter = std::max(0.0f, t.counter - frameStep);
    *fields[i] = (1.0f - t.counter / static_cast<float>(t.frames)) * (t.to - t.from) + t.from;
    // Cleared only after the value is written, so the last step lands on the end value before the
    // slot goes idle. From 0 to 1 over 10 frames, a counter of 5 gives 0.5.
    if (t.counter <= 0.0f) t.frames = 0;
  }
}

void UpdatePostFilter(PostFilterParams* p, const LumMeasure& measure, const float c[4], float* minOut,
                      float* maxOut) {
  float lo = measure.min;
  float hi = measure.max;
  // The range is a divisor further down, so it is kept at least 0.05 wide about its middle and
  // inside 0 to 1. For example 0.99 to 1 first becomes 0.97 to 1.02, then 0.95 to 1.
  if (hi - lo < 0.05f) {
    lo = std::max(0.0f, (lo + hi) * 0.5f - 0.025f);
    hi = lo + 0.05f;
    if (hi > 1.0f) {
      hi = 1.0f;
      lo = 0.95f;
    }
  }
  // A map whose every weight is zero measures nothing: the average stays.
  if (measure.weightSum > 0.0f) p->lumAverage = measure.weightedLum / measure.weightSum;
  // Each call closes 2.5% of the gap, about half of it in 27 calls, whatever the frame step is.
  p->lumSmoothed = p->lumAverage * 0.025f + p->lumSmoothed * 0.975f;
  // Runs even with auto tone off, and before the tone block so that the key uses this frame's
  // baseLum.
  StepParamTransitions(p, static_cast<float>(GetFrameStep()));

  if (p->autoToneOff == 0) {
    // The key lies at most 0.1 below baseLum, lower for a darker day colour. With baseLum 0.3, a
    // luminance of 0.7 gives 0.776 x 0.3 = 0.233, while white gives 0.334 and is clamped to 0.3.
    const float t = ((Luminance(c[0], c[1], c[2]) - 0.9f) * 1.12f + 1.0f) * p->baseLum;
    const float key = std::clamp(t, p->baseLum - 0.1f, p->baseLum);
    const float d = p->lumSmoothed - key;
    float e;
    if (d >= 0.0f) {
      // A key of 1 or more leaves no room above it: full brightening.
      const float f = key < 1.0f ? std::min(1.0f, d / (1.0f - key)) : 1.0f;
      // Eases out from 1 at the key to adaptMax at full brightness. With key 0.3, smoothed
      // luminance 0.65 and adaptMax 1.3, f is 0.5 and e is 0.75 x 0.3 + 1 = 1.225.
      e = (1.0f - Square(1.0f - f)) * (p->adaptMax - 1.0f) + 1.0f;
      if (p->adaptMax < 1.0f) e = (1.0f - Square(1.0f - key)) * (p->adaptMax - p->adaptMin) + p->adaptMin;
    } else {
      // g is 1 at the key and 0 at black, so e runs from 1 down to adaptMin and meets the brighter
      // branch at the key.
      const float g = 1.0f - Square(key > 0.0f ? std::min(1.0f, -d / key) : 1.0f);
      e = (1.0f - p->adaptMin) * g + p->adaptMin;
      if (p->adaptMin > 1.0f) e = p->adaptMax - (p->adaptMax - p->adaptMin) * g;
    }
    p->toneLevelA = StepTowards(p->toneLevelA, 0.95f, e);
    // r is 1 when the smoothed luminance sits at the low end and near 0 at the high end. With a
    // range of 0.1 to 0.59 and 0.35 smoothed, r is 0.5, the target for toneLevelB 0.35 and for
    // brightThreshold 0.41. The smoothed value lags the range, so r can leave 0 to 1.
    const float r = 1.0f - (p->lumSmoothed - lo) / ((hi + 0.01f) - lo);
    p->toneLevelB = StepTowards(p->toneLevelB, 0.95f, 0.6f * r * r + 0.2f);
    p->brightThreshold = StepTowards(p->brightThreshold, 0.95f, 0.5f * r * (hi - p->lumSmoothed) + p->lumSmoothed);
  }
  *minOut = lo;
  *maxOut = hi;
}

namespace {

bool ZapFinished(int32_t counter, int32_t duration) { return duration != -1 && counter >= duration; }

// The strength fading out over the duration; a duration of -1 holds it.
float ZapScaled(float strength, int32_t counter, int32_t duration) {
  if (duration > 0) return strength * (1.0f - static_cast<float>(counter) / static_cast<float>(duration));
  return duration == 0 ? 0.0f : strength;
}

}  // namespace

bool ZapStrengths(const ZapEffect& zap, float* strengthA, float* strengthB) {
  *strengthA = 0.0f;
  *strengthB = 0.0f;
  // Both strengths are zeroed first, so a false return leaves zeros. One effect still running is
  // enough for true, and one with duration -1 never finishes. A strengthA of 1 at count 15 of 60
  // gives 0.3 x 0.75 = 0.225.
  if (ZapFinished(zap.counterA, zap.durationA) && ZapFinished(zap.counterB, zap.durationB)) return false;
  *strengthA = ZapScaled(zap.strengthA * 0.3f, zap.counterA, zap.durationA);
  *strengthB = ZapScaled(zap.strengthB * 0.75f, zap.counterB, zap.durationB);
  return true;
}

void ZapVertexConstants(const ZapEffect& zap, float sA, float sB, float sw, float sh, float tw, float th, float t1w,
                        float t1h, float t2w, float t2h, float w, float h, float out[16]) {
  // The scene, source and effect texture sizes all divide here and must be non-zero. A source
  // coordinate running up to sw / tw is carried by the second row's scale to 1.5 x w / t1w, so a
  // 256-wide texture repeats 5.625 times over a 960 render width.
  const float values[16] = {
      sA,          sB,          sw / tw,                    sh / th,
      zap.offsetXA, zap.offsetYA, 1.5f * w / sw * tw / t1w, 1.5f * h / sh * th / t1h,
      zap.offsetXB, zap.offsetYB, 2.0f * w / sw * tw / t2w, 2.0f * h / sh * th / t2h,
      zap.thirdOffsetX, zap.thirdOffsetY, tw / sw,         th / sh,
  };
  std::memcpy(out, values, sizeof(values));
}

WarpColours ComputeWarpColours(int32_t kind, float strength, float phase) {
  WarpColours c{};
  const int32_t half = static_cast<int32_t>(strength) / 2;
  // The sine part swings between 0 and half the strength, and strength above 50 adds a steady
  // part: 100 pulses between 50 and 100. The sum fits the byte up to strength 203 and wraps beyond
  // it.
  const int32_t pulse = static_cast<int32_t>(std::max(0.0f, strength - 50.0f)) +
                        RoundToInt((TableSin(phase) + 1.0f) * static_cast<float>(half) * 0.5f);
  c.pulse = static_cast<uint8_t>(pulse & 0xFF);
  const int32_t p = c.pulse;
  if (kind == 3 || kind == 4) {
    const int32_t base = kind == 4 ? 159 : 227;
    const int32_t c1 = (base - p / 2) & 0xFF;
    // Halfway from c1 to 255. For kind 4 with a pulse of 100, c1 is 159 - 50 = 109 and c2 is 182.
    const int32_t c2 = c1 + (255 - c1) / 2;
    c.top[0] = c.top[1] = static_cast<uint8_t>(c1);
    c.top[2] = 255;
    c.bottom[0] = static_cast<uint8_t>(c1);
    c.bottom[1] = static_cast<uint8_t>(c2);
    c.bottom[2] = 255;
    // Equals 2.55 x strength, so 100 gives 255, the most that fits before the mask wraps it.
    c.alpha = static_cast<uint8_t>(static_cast<int32_t>(strength / 100.0f * 155.0f + strength) & 0xFF);
  } else {
    // A stronger pulse takes green and blue out of the bottom: 100 leaves (255, 105, 105), and 170
    // or more leaves pure red.
    const int32_t m = std::min(255, p + p / 2);
    c.top[0] = c.top[1] = c.top[2] = 255;
    c.bottom[0] = 255;
    c.bottom[1] = c.bottom[2] = static_cast<uint8_t>(255 - m);
    c.alpha = static_cast<uint8_t>(static_cast<int32_t>(std::min(strength, 50.0f) / 50.0f * 215.0f));
  }
  return c;
}

// Each column takes 2 x rows vertices, plus 2 to join it to the next. Two columns of 3 rows need 6
// + 2 + 6 = 14.
int32_t WarpVertexCount(int32_t columns, int32_t rows) { return (rows + 1) * columns * 2 - 2; }

bool BuildWarpGrid(const WarpGrid& g, PolygonVertex* out) {
  const int32_t C = g.columns;
  const int32_t R = g.rows;
  // The row step divides by R - 1, so one row is refused. The buffer must hold WarpVertexCount
  // vertices.
  if (C < 1 || R < 2 || out == nullptr) return false;
  const WarpColours colours = ComputeWarpColours(g.kind, g.strength, g.phase);
  float A = g.a0, B = g.a1, D = g.a2, F = g.a3;
  if (g.kind == 4) {
    A = 1.5f * g.a0;
    D = 2.0f * g.a2;
  } else if (g.kind == 3) {
    A *= 0.25f;
    B *= 0.25f;
    D *= 0.25f;
    F *= 0.25f;
  }
  const float cell = 480.0f / static_cast<float>(C);
  const float rowStep = 272.0f / static_cast<float>(R - 1);
  const uint8_t* top = colours.top;
  const uint8_t* bottom = colours.bottom;
  const uint8_t alpha = colours.alpha;
  PolygonVertex* v = out;
  for (int32_t i = 0; i < C; ++i) {
    const float x0 = static_cast<float>(i) * cell;
    const float x1 = static_cast<float>(i + 1) * cell;
    // 12.56636 is two turns, so two waves span the width for any column count. A column's s1
    // equals the next one's s0, which keeps their shared edge closed.
    const float s0 = TableSin(static_cast<float>(i) * 12.56636f / static_cast<float>(C) + g.phase);
    const float s1 = TableSin(static_cast<float>(i + 1) * 12.56636f / static_cast<float>(C) + g.phase);
    // The outer edges, like the first and last rows below, are pinned so that the bent picture
    // still reaches the screen's border.
    const float left = i == 0 ? 0.0f : x0 + s0 * A;
    const float right = i == C - 1 ? 480.0f : x1 + s1 * A;
    const float u0 = std::clamp(x0, 0.0f, 480.0f) * g.su;
    const float u1 = std::clamp(x1, 0.0f, 480.0f) * g.su;
    for (int32_t j = 0; j < R; ++j) {
      const float yj = static_cast<float>(j) * rowStep;
      const float t =
          TableSin(static_cast<float>(j) * 20.420336f / static_cast<float>(C) + g.phase) * ((j & 1) != 0 ? D : -D);
      // F spreads the rows away from row R / 2, which it leaves in place, and t shifts odd and
      // even rows with opposite signs.
      const float bend = yj + static_cast<float>(j - R / 2) * F + t;
      const float leftY = j == 0 ? 0.0f : j == R - 1 ? 272.0f : bend + s0 * B;
      const float rightY = j == 0 ? 0.0f : j == R - 1 ? 272.0f : bend + s1 * B;
      const float tv = std::clamp(yj, 0.0f, 272.0f) * g.sv;
      const float share = 1.0f - static_cast<float>(j) / static_cast<float>(R);
      // The top row takes the top colour alone; the last row still holds 1 / R squared of it, 0.01
      // for 10 rows.
      const float gw = share * share;
      uint8_t rgb[3];
      for (int32_t k = 0; k < 3; ++k)
        rgb[k] = static_cast<uint8_t>(
            std::min(255, static_cast<int32_t>(static_cast<float>(bottom[k]) * (1.0f - gw) + static_cast<float>(top[k]) * gw)));
      SetSpriteVertexF(v++, left, leftY, 0.0f, rgb[0], rgb[1], rgb[2], alpha, u0, tv);
      SetSpriteVertexF(v++, right, rightY, 0.0f, rgb[0], rgb[1], rgb[2], alpha, u1, tv);
    }
    // The joining pair stands on the next column's left edge. The last column has none, which is
    // the - 2 in WarpVertexCount.
    if (i != C - 1) {
      SetSpriteVertexF(v++, right, 0.0f, 0.0f, top[0], top[1], top[2], alpha, u1, 0.0f);
      SetSpriteVertexF(v++, right, 1.0f, 0.0f, bottom[0], bottom[1], bottom[2], alpha, u1, g.fullV);
    }
  }
  return true;
}

float WarpPhase(float stepSum, float rate) {
  const int32_t q = RoundToInt(stepSum * rate);
  // Reducing q first keeps the product small. A q of 100 gives 400 mod 360 = 40 degrees, and 90
  // steps make one turn. A negative sum gives a negative angle, which TableSin accepts.
  const int32_t degrees = ((q % 360) * 4) % 360;
  return static_cast<float>(degrees) * 3.14159f / 180.0f;
}

void CopyTargetToScreen(GraphicSystem* gs, const UserRenderTarget* target) {
  // A target that could not be made has nothing to copy.
  if (gs == nullptr || gs->tex_mgr == nullptr || target == nullptr || target->color_slot < 0) return;
  CTexMgr& tex = *gs->tex_mgr;
  const TexSlot slot = target->color_slot;
  const int32_t texW = tex.GetWidth(slot);
  const int32_t texH = tex.GetHeight(slot);
  if (texW <= 0 || texH <= 0) return;
  gs->SetRenderState(kRsFilter, kFilterLinear, 0);
  gs->SetRenderState(kRsBlend, kBlendOpaque, 0);
  // Clamping keeps the linear filter from blending in the opposite edge. Addressing and blend end
  // at fixed values, not at what the caller had, and the filter stays linear.
  gs->SetRenderState(kRsAddressing, kAddressClamp, 0);
  gs->SetRenderState(kRsClear, 0, 0);
  GraphicsHost& host = GetGraphicsHost();
  const bool pixels = host.IsPixelCoordMode();
  host.SetPixelCoordMode(true);
  tex.DrawSpriteSnapped(slot, 0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()),
                        0.0f, 0.0f, static_cast<float>(target->width) / static_cast<float>(texW),
                        static_cast<float>(target->height) / static_cast<float>(texH), 0.0f, 1.0f, 0.0f, 0x00FFFFFF);
  host.SetPixelCoordMode(pixels);
  gs->SetRenderState(kRsAddressing, kAddressWrap, 0);
  gs->SetRenderState(kRsBlend, kBlendAlpha, 0);
}
