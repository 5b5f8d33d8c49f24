/*
 * Converts between pixels, virtual-screen units and projected space, and supplies the easing and
 * segment test used beside them. The layout and pixel-mode flags are read on every call, so the
 * same arguments can give other results after a mode change. World points pass through a combined
 * matrix, the divide by w and a target rectangle before the change to virtual units. That combined
 * matrix can be shared through the global object for one frame, the only state written here
 * besides the callers' outputs.
 */
#include "render/sprite_math.h"

#include <cmath>

#include "core/math/math_constants.h"
#include "shell/display.h"
#include "shell/global.h"

namespace {

constexpr float kVirtualWidth = 480.0f;
constexpr float kHiResHalfWidth = 480.0f;
constexpr float kHiResHalfHeight = 270.0f;
// Three single-precision steps below the value nearest to 4/3.
constexpr float kPerspectiveScale = 1.3333330f;
constexpr float kFlatTangent = 0.00001f;
constexpr float kShortSegment = 0.001f;
// Positions along a segment are whole ten-thousandths of its length.
constexpr float kSegmentSteps = 10000.0f;

// Where P lies along the segment from S by D of length L: in steps of
// 1/10000 of L, counted whole toward zero, 0..10000 is inside. Tested before
// the whole number is taken, which a value far outside could not become.
bool InsideSegment(float px, float py, float sx, float sy, float dx, float dy, float length) {
  // The dot product with the unit direction is the distance along the segment; dividing by the
  // length again makes it 0 at S and 1 at the far end.
  const float t = ((dx / length) * (px - sx) + (dy / length) * (py - sy)) / length;
  const float steps = t * kSegmentSteps;
  // The open bounds match truncation toward zero: -0.9 counts as 0 and 10000.9 as 10000. A segment
  // of length 10 thus accepts points just under 0.001 past either end. A NaN fails both tests.
  return steps > -1.0f && steps < kSegmentSteps + 1.0f;
}

}  // namespace

void GetScreenHalfExtent(float* outX, float* outY) {
  // Tested first, so the hi-res layout wins over pixel mode.
  if (IsHiResLayout()) {
    *outX = kHiResHalfWidth;
    *outY = kHiResHalfHeight;
    return;
  }
  const auto width = static_cast<float>(GetScreenWidth());
  float hx = width * 0.5f;
  float hy = static_cast<float>(GetScreenHeight()) * 0.5f;
  // The width cancels out, leaving hx at 240. The height is scaled by the wide width instead: 1080
  // lines with a wide width of 1920 give 540 / 4 = 135.
  if (!IsPixelCoordMode()) {
    hx /= width / kVirtualWidth;
    hy /= static_cast<float>(CalcWideWidth()) / kVirtualWidth;
  }
  *outX = hx;
  *outY = hy;
}

void GetTargetHalfExtent(int32_t width, int32_t height, float* outX, float* outY) {
  constexpr float kTargetWidthUnits = 480.0f, kTargetHeightUnits = 272.0f;
  // On the virtual screen a 960 x 544 target doubles (240, 135) to (480, 270).
  GetScreenHalfExtent(outX, outY);
  *outX *= static_cast<float>(width) / kTargetWidthUnits;
  *outY *= static_cast<float>(height) / kTargetHeightUnits;
}

Mat44* MakePerspective(Mat44* out, float fov, float aspect, float nearZ, float farZ) {
  const float t = std::tan(fov * 0.5f);
  const float y_scale = std::fabs(t) < kFlatTangent ? 1.0f : kPerspectiveScale / t;
  out->Clear();
  out->m[0] = y_scale / aspect;
  out->m[5] = y_scale;
  // With m[14], maps nearZ to 0 and farZ to 1 after the divide by w, which m[11] sets to the
  // view-space z. The two distances must differ.
  out->m[10] = farZ / (farZ - nearZ);
  out->m[11] = 1.0f;
  out->m[14] = -(nearZ * farZ / (farZ - nearZ));
  return out;
}

float* ProjectToScreen(float* out, const float* pos, const float* rect, const Mat44* proj, const Mat44* view,
                       const Mat44* world, int32_t useCache) {
  const float hw = (rect[2] - rect[0]) * 0.5f;
  const float hh = (rect[3] - rect[1]) * 0.5f;

  CGLOBAL* global = useCache != 0 ? GetGlobalObject() : nullptr;
  Mat44 combined;
  // On a match the matrices passed in are not looked at, so all cached calls within a frame must
  // mean the same world, view and projection.
  if (global != nullptr && global->projection.stamp == global->kernel.frame_counter) {
    combined = global->projection.matrix;
  } else {
    // Starting from identity lets a null factor drop out of the product.
    combined.SetIdentity();
    if (world != nullptr) combined = *world;
    if (view != nullptr) combined.Mul(combined, *view);
    if (proj != nullptr) combined.Mul(combined, *proj);
    if (global != nullptr) global->projection = {combined, global->kernel.frame_counter};
  }

  Vec4 p;
  Vec3Transform(p, Vec4{pos[0], pos[1], pos[2], 1.0f}, combined);
  out[2] = p.z;
  out[3] = p.w;
  float x = p.x;
  float y = p.y;
  // A negative w is divided as well, so a point behind the camera still gets a position; callers
  // can tell by the sign of out[3].
  if (p.w != 0.0f && !std::isnan(p.w)) {
    x /= p.w;
    y /= p.w;
  }
  // In a rectangle 0..1920 wide, an x of 0.5 lands at 1440, or 360 in virtual units. Y is flipped
  // because screen rows grow downward.
  out[0] = (x + 1.0f) * hw + rect[0];
  out[1] = (1.0f - y) * hh + rect[1];
  if (!IsPixelCoordMode()) {
    const float scale = static_cast<float>(GetScreenWidth()) / kVirtualWidth;
    out[0] /= scale;
    out[1] /= scale;
  }
  return out;
}

float* WorldToScreen(const float* pos, float* out, const Mat44* proj, const Mat44* view) {
  float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Without the global object the rectangle stays empty.
  if (CGLOBAL* global = GetGlobalObject()) {
    const GraphicSystem& gs = global->kernel;
    rect[2] = static_cast<float>(gs.screen_width) * gs.ratio_x;
    rect[3] = static_cast<float>(gs.screen_height) * gs.ratio_y;
  }
  return ProjectToScreen(out, pos, rect, proj, view, nullptr, 0);
}

float CosineEase(float a, float b, float t) {
  // The half-turn offset starts the cosine at -1: from 0 to 100, t 0.25 gives about 14.6. T is not
  // clamped, and past 1 the value swings back toward a.
  const double c = std::cos(static_cast<double>(t * kPi + kPi));
  return static_cast<float>(a + (b - a) * (c + 1.0) * 0.5);
}

int32_t IntersectSegments2D(float* outX, float* outY, float ax, float ay, float bx, float by, float cx, float cy,
                            float dx, float dy) {
  *outX = 0.0f;
  *outY = 0.0f;
  const float d1x = bx - ax, d1y = by - ay;
  const float d2x = dx - cx, d2y = dy - cy;
  const float k1 = d1x * ay - d1y * ax;
  const float k2 = d2x * cy - d2y * cx;
  const float det = d1x * d2y - d2x * d1y;
  // Also catches overlapping segments on one line, which report no crossing.
  if (det == 0.0f) return 0;
  const float l1 = std::sqrt(d1x * d1x + d1y * d1y);
  // Must come before InsideSegment, which divides by the length.
  if (l1 < kShortSegment) return 0;
  // For (0,0)-(4,4) and (0,4)-(4,0), k1 is 0, k2 16 and det -32, giving (2, 2).
  const float px = (d2x * k1 - d1x * k2) / det;
  const float py = (d2y * k1 - d1y * k2) / det;
  if (!InsideSegment(px, py, ax, ay, d1x, d1y, l1)) return 0;
  const float l2 = std::sqrt(d2x * d2x + d2y * d2y);
  if (l2 < kShortSegment) return 0;
  if (!InsideSegment(px, py, cx, cy, d2x, d2y, l2)) return 0;
  *outX = px;
  *outY = py;
  return 1;
}
