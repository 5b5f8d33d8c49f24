// Linear interpolation, shared by the drawing and the sound layers.
#pragma once

// (b - a) x t + a, in single precision: a at t 0, b at t 1.
inline float LerpF(float a, float b, float t) { return (b - a) * t + a; }
