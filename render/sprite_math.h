// Small numeric helpers of the 2D and projection code.
#pragma once

#include <cstdint>

// (b - a) x t + a, in single precision: a at t 0, b at t 1.
inline float LerpF(float a, float b, float t) { return (b - a) * t + a; }

// Where segment AB crosses segment CD: 1 with the point, else 0 with (0, 0).
// Parallel segments and segments shorter than 0.001 never cross; a crossing
// counts when it lies within both, their ends included (to 1/10000 of each).
int32_t IntersectSegments2D(float* out_x, float* out_y, float ax, float ay, float bx, float by, float cx, float cy,
                            float dx, float dy);
