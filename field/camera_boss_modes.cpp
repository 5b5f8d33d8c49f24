// The effects on top of the camera's follow: the special (boss) modes that
// frame the player and a second point from a parameter block, the zoom onto
// a character, and the player's tilt. The shake lives in UpdateView.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/move_common.h"
#include "core/memory/mem_alloc.h"
#include "field/camera_system.h"
#include "game/scene/game_main.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "shell/frame_step.h"

namespace {

// How far from the middle a kept point may be, as a share of half the screen, before the distance
// widens. Across, 0.64 of 240 is 153.6 virtual units.
constexpr float kFramingThreshold = 0.64f;
constexpr float kTiltStep = 0.002f;
constexpr float kTiltDetent = 0.2f;
constexpr int32_t kZoomRamp = 10;
// MatLookAt's up for the world's vertical.
constexpr Vec4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};

float Step() { return static_cast<float>(GetFrameStep()); }

Vec4 Cross(const Vec4& a, const Vec4& b) {
  Vec4 out{};
  Vec3Cross(out, a, b);
  out.w = 0.0f;
  return out;
}

Vec4 Unit(Vec4 v) {
  v.w = 0.0f;
  v.Normalize3();
  return v;
}

// v turned by angle about the unit axis, right-handed.
Vec4 Turn(const Vec4& v, const Vec4& axis, float angle) {
  // The turn is v cos + (axis x v) sin + axis (axis . v)(1 - cos), which holds only for an axis of
  // length 1. A quarter turn about z takes (1, 0, 0) to (0, 1, 0).
  const float c = std::cos(angle), s = std::sin(angle);
  const Vec4 k = Cross(axis, v);
  const float d = Vec3Dot(axis, v) * (1.0f - c);
  return Vec4{v.x * c + k.x * s + axis.x * d, v.y * c + k.y * s + axis.y * d, v.z * c + k.z * s + axis.z * d, 0.0f};
}

// t is not clamped, and w comes out as 0 whatever a and b hold, so a caller that needs w has to
// restore it.
Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f};
}

Vec4 WordsVec(const SpecialCameraBlock& b, int32_t first) {
  return Vec4{b.p[first].f, b.p[first + 1].f, b.p[first + 2].f, b.p[first + 3].f};
}

// The drawing's viewport: the render size, or the virtual 480 x 272 screen
// while none is set.
void Viewport(float* w, float* h) {
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  *w = sw > 0 ? static_cast<float>(sw) : 480.0f;
  *h = sh > 0 ? static_cast<float>(sh) : 272.0f;
}

// Virtual-screen units per unit of the scaled offsets: (2 / Wv) x (screen
// width / 480) across and (2 / Hv) x (screen width / 480) down.
void OffsetScales(float* kx, float* ky) {
  float w, h;
  Viewport(&w, &h);
  // The width cancels in the across scale, leaving 2 / 480, so 240 units from the middle give 1.
  // Down it does not: 1280 x 720 gives 2 / 270, which reaches 1 at 135 units.
  const float ratio = w / 480.0f;
  *kx = 2.0f / w * ratio;
  *ky = 2.0f / h * ratio;
}

// The point on the virtual screen (480 wide) under view and projection.
void ToVirtual(const Vec4& point, const Mat44& view, const Mat44& proj, float* x, float* y) {
  float w, h;
  Viewport(&w, &h);
  const float rect[4] = {0.0f, 0.0f, w, h};
  const float pos[3] = {point.x, point.y, point.z};
  float out[4] = {};
  if (GetScreenWidth() > 0) {
    ProjectToScreen(out, pos, rect, &proj, &view, nullptr, 0);
  } else {
    // Without a render size the virtual screen is the viewport.
    Mat44 both;
    view.Mul(both, proj);
    Vec4 q;
    Vec3Transform(q, Vec4{pos[0], pos[1], pos[2], 1.0f}, both);
    // A w of zero or NaN leaves the point undivided.
    if (q.w != 0.0f && !std::isnan(q.w)) {
      q.x /= q.w;
      q.y /= q.w;
    }
    // Maps -1 .. 1 onto the viewport with y turned over: y = 1 is the top edge, 0.
    out[0] = (q.x + 1.0f) * w * 0.5f;
    out[1] = (1.0f - q.y) * h * 0.5f;
  }
  *x = out[0];
  *y = out[1];
}

// The push offset loses 10 % a tick, at most 5 units, and ends at rest.
void DecayPush(Vec4& push) {
  // A push of 20 loses 2 in a call; one of 100 would lose 10 and is held to 5. The last test is
  // needed because losing a tenth each time only creeps towards zero.
  Vec4 d = push.Scale(0.1f);
  d.w = 0.0f;
  const float dl = d.Length3();
  if (dl > 5.0f) d = d.Scale(5.0f / dl);
  push = push.Sub(d);
  push.w = 0.0f;
  if (std::fabs(push.x) + std::fabs(push.y) + std::fabs(push.z) < 0.001f) push = Vec4{};
}

}  // namespace

// The pointer is cleared along with the block, because the other methods take a non-null pointer
// as a live previous camera.
void CameraSystem::FreePreviousCamera() {
  if (previousCamera != nullptr) MemFree(previousCamera);
  previousCamera = nullptr;
}

// Call this before SetSpecialParam: entering a mode puts the parameters back to their defaults and
// makes the block that holds the hand-over. Modes outside 1 to 3 are ignored.
void CameraSystem::SetSpecialMode(int32_t mode, int32_t keep, int32_t clear) {
  if (mode < 1 || mode > 3) return;
  // 1. Without the block the camera keeps following.
  if (previousCamera == nullptr) {
    auto* pc = static_cast<PreSCam*>(MemAlloc(sizeof(PreSCam), "PreSCam"));
    if (pc == nullptr) return;
    std::memset(static_cast<void*>(pc), 0, sizeof *pc);
    pc->factor = 1.0f;
    previousCamera = pc;
  }
  PreSCam* pc = previousCamera;
  // 2. The same mode again keeps parameters and hand-over.
  if (specialMode == mode && keep == 0) {
    if (clear != 0) {
      pc->remaining = 0.0f;
      pc->length = 0;
    }
    forcedType = -1;
    return;
  }
  // 3. The hand-over starts from the camera as seen now.
  SpecialWord* p = specialParams.p;
  // The old parameters are still in p here, so the field of view and the factor must be taken
  // before the lines below reset them. The factor carries over only if framing (p[7]) was on.
  pc->eye = publishedEye;
  pc->target = lookAt;
  pc->fov = specialMode != 0 ? p[1].f : current.fov;
  pc->factor = specialMode != 0 && p[7].u != 0 ? specialFactor : 1.0f;
  for (int32_t i = 5; i <= 8; ++i) p[i].u = 0;
  p[0].f = kCameraDefaultDistance;
  p[1].f = kCameraDefaultFov;
  p[2].f = kCameraDefaultElevation;
  p[3].f = 0.0f;
  p[4].f = 0.0f;  // the default direction
  // The second point is dropped too; until SetSpecialParam supplies one, mode 3 aims at the follow
  // point alone.
  specialParams.p31 = nullptr;
  p[10].u = 0;
  p[9].u = 0;
  specialFactor = 1.0f;
  pc->valid = 1;
  pc->push = Vec4{};
  // With `clear` 0 the ticks still left from a running hand-over stay, and are spent moving to the
  // new mode.
  if (clear != 0) {
    pc->remaining = 0.0f;
    pc->length = 0;
  }
  forcedType = -1;
  specialMode = mode;
}

void CameraSystem::SetSpecialParam(const SpecialCameraBlock* block) {
  if (block == nullptr) return;
  // The block is copied, but the second point inside it is only a pointer, so what it points at
  // must live as long as the mode uses it.
  specialParams = *block;
  SpecialWord* p = specialParams.p;
  p[8].i = std::max(p[8].i, 0);
  // The distance is kept at 1 or more because the framing step in CalcSpecial divides by it. The
  // field of view is kept at about one degree or more.
  p[0].f = std::max(p[0].f, 1.0f);
  p[1].f = std::max(p[1].f, 0.01745f);
  p[24].f = WrapAngle(p[24].f);
  p[25].f = WrapAngle(p[25].f);
  // Keeps the upper limit at or above the lower one, so their difference is a usable span: 3.0 and
  // -3.0 become 3.0 and 3.283.
  if (p[24].f > p[25].f) p[25].f += kTwoPi;
  // A hand-over is only ever lengthened: 30 ticks replace 12 left, but not 40 left.
  if (previousCamera != nullptr && static_cast<float>(p[8].i) > previousCamera->remaining) {
    previousCamera->remaining = static_cast<float>(p[8].i);
    previousCamera->length = p[8].i;
  }
}

void CameraSystem::ClearSpecialMode() {
  specialMode = 0;
  forcedType = -1;
  FreePreviousCamera();
}

// Works out one tick of the special camera: target and yaw first, then distance and framing, then
// the push, the hand-over and the limits. The result is stored as the previous camera, so the next
// call measures its turn and its hand-over from there.
void CameraSystem::CalcSpecial() {
  // 1.
  PreSCam* pc = previousCamera;
  // Mode and block are only of use together, so when either is missing both are cleared.
  if (pc == nullptr || specialMode == 0) {
    specialMode = 0;
    forcedType = -1;
    FreePreviousCamera();
    return;
  }
  const float s = Step();
  SpecialWord* p = specialParams.p;
  const Vec4* boss = specialParams.p31;
  // 2.
  const float baseYaw = pc->valid != 0 ? kPi - CalcAngle2D(pc->eye.x - pc->target.x, pc->eye.y - pc->target.y) : p[4].f;
  float distance = p[0].f;
  float fov = p[1].f;
  const float elevation = p[2].f;
  float yaw = p[4].f;
  float factor = specialFactor;
  // 3. The hand-over fraction.
  const bool handing = pc->remaining > 0.0f && pc->valid != 0;
  // Each tick covers 1 / remaining of what is left, and the result is stored as the new start,
  // which makes the change even. With 4 ticks left and a step of 1, a field of view going from 1.0
  // to 0.6 passes 0.9, 0.8 and 0.7.
  const float t = handing ? 1.0f / pc->remaining : 1.0f;
  if (handing) {
    fov = pc->fov + (fov - pc->fov) * t;
    factor = pc->factor + (factor - pc->factor) * t;
  }
  pc->fov = fov;
  pc->factor = factor;
  // 4. Target and the two followed points.
  const Vec4* follow = followPoint;
  Vec4 target = aimPoint;
  const Vec4* f1 = follow;
  const Vec4* f2 = boss;
  // Mode 1 aims at the follow point, mode 2 at the second point and mode 3 halfway between them.
  // If the point for mode 1 or 2 is missing, the last aim point stays.
  if (specialMode == 1) {
    if (follow != nullptr) target = *follow;
  } else if (specialMode == 2) {
    if (boss != nullptr) target = *boss;
  } else if (follow != nullptr) {
    target = boss != nullptr ? Lerp(*follow, *boss, 0.5f) : *follow;
  }
  const Vec4 targetNoHeight = target;
  // In mode 2 the yaw is taken against the target itself, so it can still be worked out without a
  // second point.
  if (specialMode == 2) f2 = &targetNoHeight;
  target.z += p[3].f;
  target.w = 0.0f;
  // 5. Yaw.
  if (p[6].u != 0) {
    // Built in the same form as baseYaw, so that the two can be subtracted below. With either
    // point missing, the yaw stays where it was.
    yaw = f1 != nullptr && f2 != nullptr ? kPi - CalcAngle2D(f1->x - f2->x, f1->y - f2->y) : baseYaw;
    const float lo = p[24].f, hi = p[25].f;
    if (p[23].u != 0) {
      const float span = hi - lo;
      // Measures the yaw upwards from the lower limit, in 0 to a full turn, so one comparison with
      // the span tells inside from outside. For limits of -0.5 and 0.5, a yaw of -0.7 gives 6.083,
      // beyond the span of 1.
      float x = std::fmod(yaw - lo, kTwoPi);
      if (x < 0.0f) x += kTwoPi;
      if (x > span) {
        const float d = WrapAngle(yaw - baseYaw);
        const float bl = WrapAngle(baseYaw - lo);
        const float bh = WrapAngle(baseYaw - hi);
        int32_t c;
        // If the previous yaw was inside the limits, the camera stops at the limit it was turning
        // towards: from 0.3 to 0.9 within -0.5 .. 0.5 it stops at 0.5. If it was outside, the
        // nearer limit is taken. The distance to the upper limit is tested as well, because in a
        // range wider than half a turn the one to the lower limit can wrap negative.
        if ((bl >= 0.0f && bl <= span) || (bh >= -span && bh <= 0.0f))
          c = 0;
        else
          c = std::fabs(bh) > std::fabs(bl) ? 1 : 2;
        yaw = c == 1 || (c == 0 && d < 0.0f) ? lo : hi;
      }
    }
    // When the two points nearly coincide, a small movement swings the direction between them
    // widely, so inside the radius p[26] the turn is held back.
    if (p[26].f > 0.0f && f1 != nullptr && f2 != nullptr) {
      const float h = std::sqrt((f1->x - f2->x) * (f1->x - f2->x) + (f1->y - f2->y) * (f1->y - f2->y));
      if (h < p[26].f) {
        if (p[27].f <= 0.0f) {
          yaw = baseYaw;
        } else {
          // The share of the turn taken is the distance over the radius, raised to p[27]: at half
          // the radius with a power of 2, a quarter of it per unit of step.
          const float r = std::clamp(h / p[26].f, 0.0f, 1.0f);
          float d = WrapAngle(yaw - baseYaw);
          if (p[23].u != 0) {
            const float m = (lo + hi) / 2.0f;
            const float a = WrapAngle(baseYaw - m);
            const float b = WrapAngle(yaw - m);
            // The two yaws lie on either side of the range's middle, so the short way may lead
            // through the forbidden gap. With limits of -2.5 and 2.5, going from 2.4 to -2.4 gives
            // 1.483 by the short way; taking off a full turn makes it -4.8, which stays inside.
            if (a * b < 0.0f) {
              if (d > 0.0f && b < 0.0f)
                d -= kTwoPi;
              else if (d < 0.0f && b > 0.0f)
                d += kTwoPi;
            }
          }
          yaw = baseYaw + d * std::pow(r, p[27].f) * s;
        }
      }
    }
  }
  // 6.
  const float f = std::max(fovScale * fov * zoomScale, 0.01745f);
  // 7. The axis: elevation (from the next tick) and distance along A .. B.
  if (p[10].u != 0) {
    const Vec4 a = WordsVec(specialParams, 13);
    const Vec4 b = WordsVec(specialParams, 17);
    const Vec4 v{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
    const float l = v.Length3();
    // With the ends closer than 0.01 the axis has no usable direction, and elevation and distance
    // stay as set.
    if (l >= 0.01f) {
      const Vec4 at{a.x - target.x, a.y - target.y, a.z - target.z, 0.0f};
      // How far the target lies along the axis, from 0 at A to l at B. Beyond an end that end's
      // values hold; a quarter of the way along, they mix as 3/4 of A's and 1/4 of B's.
      const float q = Vec3Dot(v, at) / l;
      const float m21 = p[21].f, m22 = p[22].f;
      if (q >= l) {
        p[2].f = p[12].f;
        if (m22 >= 1.0f) distance = p[0].f * m22;
      } else if (q < 0.0f) {
        p[2].f = p[11].f;
        if (m21 >= 1.0f) distance = p[0].f * m21;
      } else {
        const float w = q / l;
        p[2].f = p[11].f * (1.0f - w) + p[12].f * w;
        // Between the ends both multipliers must be at least 1. Otherwise both are zeroed in the
        // block, and the axis leaves the distance alone until new parameters come.
        if (m21 >= 1.0f && m22 >= 1.0f)
          distance = p[0].f * (m21 * (1.0f - w) + m22 * w);
        else
          p[21].f = p[22].f = 0.0f;
      }
    }
  }
  // 8.
  Vec4 o = PolarOffset(distance, elevation, yaw);
  // 9. Framing: widen the distance while a kept point leaves the middle.
  if (p[7].u != 0) {
    Mat44 view, proj;
    const Vec4 from = target.Add(o);
    MatLookAt(view, Vec4{from.x, from.y, from.z, 1.0f}, Vec4{target.x, target.y, target.z, 1.0f}, kWorldUp, 0.0f);
    MakePerspective(&proj, f, aspect, current.nearZ, current.farZ);
    // Only points that are not the target itself need watching: the other one in modes 1 and 2,
    // both in mode 3.
    const Vec4* kept[2] = {specialMode == 2 ? follow : boss, specialMode == 3 ? follow : nullptr};
    float kx, ky;
    OffsetScales(&kx, &ky);
    float m = 0.0f;
    const Vec4* farthest = nullptr;
    for (const Vec4* point : kept) {
      if (point == nullptr) continue;
      float x, y;
      ToVirtual(*point, view, proj, &x, &y);
      for (const float off : {std::fabs((x - 240.0f) * kx), std::fabs((y - 136.0f) * ky)}) {
        if (off > m) {
          m = off;
          farthest = point;
        }
      }
    }
    if (farthest != nullptr && m > kFramingThreshold) {
      const float k = m / kFramingThreshold;
      const Vec4 ud = PolarOffset(1.0f, elevation, yaw);
      const Vec4 toEye{from.x - farthest->x, from.y - farthest->y, from.z - farthest->z, 0.0f};
      // The point's depth in front of the eye, in units of the distance; negative when it lies
      // behind. The eye used here has no factor applied, so the result is a whole new factor and
      // does not pile up on the old one.
      const float g = Vec3Dot(ud, toEye) / distance;
      // Screen offset shrinks with depth, so the depth has to grow k times. An offset of 0.8 gives
      // k = 1.25, and with g = 1 a factor of 1.25. For a point behind the eye, the camera must
      // first back past it, hence k + 1.
      const float e = g >= 0.0f ? (k - 1.0f) * g : std::fabs(g) * (k + 1.0f);
      // Three tenths of the way per call, so a factor of 1.0 heading for 1.25 becomes 1.075 first.
      // Once the points fit, it eases back the same way: 1.2 becomes 1.14.
      factor = 0.7f * factor + 0.3f * (e + 1.0f);
    } else if (factor != 1.0f) {
      factor = std::max(1.0f, 0.7f * factor + 0.3f);
    }
  }
  // 10, 11.
  if (factor != 1.0f) {
    // p[5] is a cap only when it is above 1; any other value leaves the factor unlimited.
    if (p[5].f > 1.0f) factor = std::min(factor, p[5].f);
    o = o.Scale(factor);
    o.w = 0.0f;
    specialFactor = factor;
  }
  Vec4 eyeAt = target.Add(o);
  // 12. The screen box keeps the follow point on screen.
  const bool box = p[9].u != 0 && specialMode != 1;
  // ScreenBoxPush dereferences the follow point, hence the test. When the box is on but the point
  // is missing, the push is neither changed nor decayed.
  if (box && follow != nullptr) {
    ScreenBoxPush(pc, eyeAt, target, f);
  } else if (!box) {
    DecayPush(pc->push);
  }
  // 13.
  typeFovAdd = 0.0f;
  // Eye and target get the same push, so the view slides without turning.
  eyeAt = eyeAt.Add(pc->push);
  target = target.Add(pc->push);
  eyeAt.w = target.w = 0.0f;
  // 14. The hand-over from the stored previous camera.
  if (handing) {
    const float prevDx = pc->eye.x - pc->target.x, prevDy = pc->eye.y - pc->target.y;
    const float newDx = eyeAt.x - target.x, newDy = eyeAt.y - target.y;
    const float prevH = std::sqrt(prevDx * prevDx + prevDy * prevDy);
    const float newH = std::sqrt(newDx * newDx + newDy * newDy);
    const float prevHead = std::atan2(prevDy, prevDx);
    // Heading and horizontal distance are blended instead of x and y, so the eye swings round the
    // target and does not cut across it. The wrapped difference takes the short way: from 3.0 to
    // -3.0 it turns 0.283 forward.
    const float head = prevHead + WrapAngle(std::atan2(newDy, newDx) - prevHead) * t;
    const float hd = prevH + (newH - prevH) * t;
    const float z = pc->eye.z + (eyeAt.z - pc->eye.z) * t;
    target = Lerp(pc->target, target, t);
    eyeAt = Vec4{target.x + std::cos(head) * hd, target.y + std::sin(head) * hd, z, 0.0f};
    pc->remaining -= s;
    if (pc->remaining <= 0.0f) pc->remaining = 0.0f;
  }
  // 15.
  if (p[28].u != 0) {
    if (eyeAt.z < p[29].f) eyeAt.z = p[29].f;
    if (eyeAt.z > p[30].f) eyeAt.z = p[30].f;
  }
  // 16.
  eye = eyeAt;
  aimPoint = target;
  ClampToWaterSurface();
  // Read back from the member after the water clamp, so the next tick starts from the eye as
  // clamped.
  pc->eye = eye;
  pc->target = target;
  pc->valid = 1;
  const Vec4 eyeNow = eye;
  UpdateView(&eyeNow, &target, f, 0);
}

// Finds the shift that brings the follow point back to the border of the screen box. The eye and
// target passed in do not yet include the push, so the result is a full offset and not an addition
// to the old one.
void CameraSystem::ScreenBoxPush(PreSCam* pc, const Vec4& eyeAt, const Vec4& target, float fov) {
  const Vec4& follow = *followPoint;
  Mat44 view, proj;
  MatLookAt(view, Vec4{eyeAt.x, eyeAt.y, eyeAt.z, 1.0f}, Vec4{target.x, target.y, target.z, 1.0f}, kWorldUp, 0.0f);
  MakePerspective(&proj, fov, aspect, current.nearZ, current.farZ);
  float sx, sy;
  ToVirtual(follow, view, proj, &sx, &sy);
  Vec4& push = pc->push;
  // Inside the box, 64 to 416 across and 48 to 256 down, the push only dies away.
  if (sx >= 64.0f && sx <= 416.0f && sy >= 48.0f && sy <= 256.0f) {
    DecayPush(push);
    return;
  }
  const Vec4 v{target.x - eyeAt.x, target.y - eyeAt.y, target.z - eyeAt.z, 0.0f};
  const Vec4 u = Unit(v);
  const Vec4 up{0.0f, 0.0f, 1.0f, 0.0f};
  const Vec4 toFollow = Unit(Vec4{follow.x - eyeAt.x, follow.y - eyeAt.y, follow.z - eyeAt.z, 0.0f});
  const Vec4 side = Cross(v, up);
  const bool right = Vec3Dot(Unit(side), toFollow) > 0.0f;
  const bool above = Vec3Dot(Unit(Cross(side, v)), toFollow) > 0.0f;
  // Left and right: u turned by a quarter about z, kept horizontal.
  const Vec4 left = Unit(Vec4{-u.y, u.x, 0.0f, 0.0f});
  const Vec4 rightDir = Unit(Vec4{u.y, -u.x, 0.0f, 0.0f});
  float kx, ky;
  OffsetScales(&kx, &ky);
  // 0.7854 is a quarter of pi, so an offset of 1, the screen edge, gives half the field of view.
  // The 176 used below is half the box's width, 240 - 64.
  const auto angle = [fov](float e) { return std::atan(e) / 0.7854f * fov / 2.0f; };
  const auto sideEdge = [&](const Vec4& dir) {
    Vec4 g = Turn(v, Unit(Cross(u, dir)), angle(176.0f * kx));
    const float k = Vec3Dot(dir, g) * aspect - 1.0f;
    return Vec4{g.x + dir.x * k, g.y + dir.y * k, g.z + dir.z * k, 0.0f};
  };
  const Vec4 leftEdge = sideEdge(left);
  const Vec4 rightEdge = sideEdge(rightDir);
  const Vec4 upperEdge = Turn(v, rightDir, 1.275f * angle(88.0f * ky));
  const Vec4 lowerEdge = Turn(v, left, 1.275f * angle(72.0f * ky));
  const auto corner = [&](const Vec4& a, const Vec4& b) { return eyeAt.Add(a).Add(b); };
  const Vec4 topLeft = corner(leftEdge, upperEdge), topRight = corner(rightEdge, upperEdge);
  const Vec4 bottomLeft = corner(leftEdge, lowerEdge), bottomRight = corner(rightEdge, lowerEdge);
  const Vec4 dir{follow.x - target.x, follow.y - target.y, follow.z - target.z, 0.0f};
  // The line's parameter where it meets the plane through the eye and two
  // corners; false when parallel.
  const auto meet = [&](const Vec4& c1, const Vec4& c2, float* at) {
    // Solves n . (target + at * dir - eye) = 0. The parameter is 0 at the target and 1 at the
    // follow point.
    const Vec4 n = Cross(c1.Sub(eyeAt), c2.Sub(eyeAt));
    const float den = Vec3Dot(n, dir);
    if (den == 0.0f) return false;
    *at = Vec3Dot(n, eyeAt.Sub(target)) / den;
    return true;
  };
  float ts = 0.0f, tv = 0.0f;
  const bool hitSide = right ? meet(topRight, bottomRight, &ts) : meet(topLeft, bottomLeft, &ts);
  const bool hitVert = above ? meet(topLeft, topRight, &tv) : meet(bottomLeft, bottomRight, &tv);
  // The line meets neither plane, so the push stays as it was.
  if (!hitSide && !hitVert) return;
  // Of two crossings the one nearer the target counts, being the border the line reaches first.
  const float at = hitSide && (!hitVert || std::fabs(ts) <= std::fabs(tv)) ? ts : tv;
  const Vec4 hit{target.x + dir.x * at, target.y + dir.y * at, target.z + dir.z * at, 0.0f};
  // Moving by follow - hit would put the point on the border; 95 % of that and 5 % of the old push
  // softens the jump. A point 40 units past the border with no push yet gives 38.
  push = Vec4{0.05f * push.x + 0.95f * (follow.x - hit.x), 0.05f * push.y + 0.95f * (follow.y - hit.y),
              0.05f * push.z + 0.95f * (follow.z - hit.z), 0.0f};
}

// Moves the look-at point towards the zoom's owner and the eye by the same amount, so the viewing
// direction is kept. The narrowing itself goes through zoomScale, which CalcSpecial multiplies
// into the field of view.
void CameraSystem::ZoomStep(Vec4* eyeAt, Vec4* lookAtPoint, int32_t reset) {
  const Vec4 a = *lookAtPoint;
  FovZoom& z = fovZoom;
  // 1.
  if (z.frames == 0) {
    // While no zoom runs, the aim follows the plain look-at point, so the next zoom glides off
    // from there.
    zoomAim = a;
    return;
  }
  // 2.
  zoomElapsed += Step();
  if (static_cast<int32_t>(zoomElapsed) >= z.frames) {
    z.frames = 0;
    zoomElapsed = 0.0f;
    zoomScale = 1.0f;
    z.owner = nullptr;
    zoomAim = a;
    return;
  }
  // 3. Zoom in; an owner that has gone (forgotten, or moved far away on
  // removal) sends the zoom to its ending.
  bool ending = static_cast<int32_t>(zoomElapsed) >= z.frames - kZoomRamp;
  if (!ending && (z.owner == nullptr || z.owner->GetPos()->x < -20000.0f)) {
    // Jumps to the point where the ending begins: a zoom of 60 ticks goes to 50, leaving the ten
    // it needs to ease out.
    zoomElapsed = static_cast<float>(z.frames - kZoomRamp);
    ending = true;
  }
  if (!ending) {
    // Falls from 1 to 0 over the first ten ticks: at tick 4 it is 0.6, so the scale takes 40 % of
    // the target. A reset goes straight to it.
    const float u = reset != 0 ? 0.0f : (10.0f - std::min(zoomElapsed, 10.0f)) / 10.0f;
    Vec4 at = *z.owner->GetPos();
    float scaleTarget = z.targetScale;
    if (z.owner->kind == 1) {
      const float w = CameraWorldScale(owner);
      at.z += z.height * w;
      // Weakens the zoom as w drops: w = 1 gives the full target scale and w = 0 gives 1, no zoom.
      // With w = 0.5 a target of 0.6 becomes 0.7.
      scaleTarget = 1.0f - (1.0f - (1.0f - w) * (1.0f - w)) * (1.0f - z.targetScale);
    } else {
      at.z += z.height;
    }
    zoomScale = (1.0f - u) * scaleTarget + u * zoomScale;
    // With a negative pitch the aim may not sink below the plain look-at point.
    if (GetPitch() < 0.0f && at.z < a.z) at.z = a.z;
    zoomAim = reset != 0 ? at : Lerp(zoomAim, at, 0.3f);
  } else {
    // 4. The last 10 ticks back to the plain view.
    z.owner = nullptr;
    const float u = reset != 0 ? 0.0f
                               : static_cast<float>(z.frames - static_cast<int32_t>(zoomElapsed)) /
                                     static_cast<float>(kZoomRamp);
    // u runs from 1 down towards 0, taking the aim back to the plain look-at point and the scale
    // back to 1. A reset does both at once.
    zoomAim = Lerp(a, zoomAim, u);
    zoomScale = u * zoomScale + 1.0f - u;
  }
  // Lerp returns w as 0, so the look-at point's own w is put back.
  zoomAim.w = a.w;
  // 5.
  eyeAt->x += zoomAim.x - a.x;
  eyeAt->y += zoomAim.y - a.y;
  eyeAt->z += zoomAim.z - a.z;
  *lookAtPoint = zoomAim;
}

void CameraSystem::ResetZoom() {
  // Zero frames is what makes ZoomStep pass the view through unchanged.
  fovZoom = FovZoom{nullptr, 0, 1.0f, 0.0f};
  zoomElapsed = 0.0f;
  zoomScale = 1.0f;
  zoom = 0.0f;
}

// Has to follow each change of the tilt, because the offset and factor are derived only here.
// Tilts of -0.2, 0 and 0.2 give offsets of 0.1, 0 and -0.2 and factors of 0.75, 0 and -0.75; above
// 0.2 both stay put.
void CameraSystem::DeriveTilt() {
  const float t = (std::min(tilt, 0.2f) + 0.2f) / 0.4f;
  tiltOffset = t < 0.5f ? 0.1f - 0.2f * t : -0.4f * (t - 0.5f);
  tiltFactor = 0.75f - 1.5f * t;
}

// From 0.199 an amount of 5 would reach 0.209 and is held at 0.2 when the detent is on; the next
// such call goes on to 0.21.
void CameraSystem::AdjustTilt(float amount, int32_t detent) {
  const float old = tilt;
  float v = old + amount * kTiltStep;
  // The detent holds a change that passes 0.2; one starting there moves on.
  if (detent != 0 && ((old < kTiltDetent && kTiltDetent < v) || (old > kTiltDetent && kTiltDetent > v)))
    v = kTiltDetent;
  tilt = std::clamp(v, -0.2f, 0.3f);
  DeriveTilt();
}

void CameraSystem::SetTilt(float slider) {
  // Two straight pieces that meet at slider 1: 0 gives -0.2, 0.5 gives 0, 1 gives 0.2 and 2 gives
  // 0.3. The slider is not clamped here.
  tilt = slider <= 1.0f ? 0.4f * slider - 0.2f : 0.1f * (slider - 1.0f) + 0.2f;
  DeriveTilt();
}

// These are the values DeriveTilt works out for a tilt of 0, down to the negative zero.
void CameraSystem::ResetTilt() {
  tilt = 0.0f;
  tiltOffset = -0.0f;
  tiltFactor = 0.0f;
}
