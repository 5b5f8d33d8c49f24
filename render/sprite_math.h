// Small numeric helpers of the 2D and projection code: the half extents of
// the current 2D coordinate space, the perspective matrix, projection of a
// world point to 2D, easing, interpolation and 2D segment intersection.
#pragma once

#include <cstdint>

#include "core/math/lerp.h"
#include "core/math/matrix.h"

// A combined projection kept for one frame: code that projects many points
// with one camera multiplies the matrices once. The stamp is the graphics
// layer's frame counter the matrix was made for; a caller that projects with
// other matrices inside a frame may clear it for its own work and restore it.
struct ProjectionCache {
  Mat44 matrix;
  uint32_t stamp;
};

// Half the width and height of the current 2D space: (240, 135) on the
// virtual screen, (480, 270) in the hi-res layout (also in pixel mode),
// half the render size in pixel mode.
void GetScreenHalfExtent(float* outX, float* outY);
// The same for a render target of width x height pixels, whose size is
// measured against a 480 x 272 screen.
void GetTargetHalfExtent(int32_t width, int32_t height, float* outX, float* outY);

// A left-handed perspective for row vectors. A field of view whose half
// tangent is about 0 takes a y scale of 1.0 instead of dividing by it.
Mat44* MakePerspective(Mat44* out, float fov, float aspect, float nearZ, float farZ);

// Projects pos (three floats) by world x view x proj (null factors left out)
// into the rectangle (x0, y0, x1, y1) in pixels: out[0], out[1] the 2D point
// (divided into virtual-screen units unless pixel mode is on), out[2] and
// out[3] the undivided z and w. X and Y are divided by w unless it is 0 or a
// NaN. With useCache the matrices multiplied for this frame are reused.
float* ProjectToScreen(float* out, const float* pos, const float* rect, const Mat44* proj, const Mat44* view,
                       const Mat44* world, int32_t useCache);
// ProjectToScreen over the current render size, without world matrix or cache.
float* WorldToScreen(const float* pos, float* out, const Mat44* proj, const Mat44* view);

// a at t 0, b at t 1, on a half cosine in between.
float CosineEase(float a, float b, float t);

// Where segment AB crosses segment CD: 1 with the point, end points counting
// as inside; 0 with (0, 0) for parallel segments, a segment shorter than
// 0.001, or lines that cross outside either segment.
int32_t IntersectSegments2D(float* outX, float* outY, float ax, float ay, float bx, float by, float cx, float cy,
                            float dx, float dy);
