// The recording calls that the mesh draw callbacks use to bind constants and
// textures on the graphics system started last: constant uploads that are
// skipped when the same bytes are already there, texture binds, and the
// three matrices of a draw.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct GraphicSystem;
struct Mat44;

// The three pixel constants of the engine's built-in shaders: the alpha-test
// reference / 255 while the test is on (else 0), 1 while blend mode 2
// (multiply) is on, 1 while blend mode 4 is on, which also makes the first 0.
void PixelAlphaConstants(const GraphicSystem& gs, float words[3]);

// SetStageConstants on the graphics system; the second value is not read.
void SetStageConstantsCb(int32_t stage, int32_t unused, int32_t reg, const void* words, uint32_t word_count);

// When the new bytes differ from the cached copy: copies them into the
// cached copy and into the payload ring and records the buffer's update
// from there. Equal bytes record nothing, as does an exhausted ring.
void SetConstantsIfChanged(const void* data, void* cached, platform::gpu::Buffer* buffer, uint32_t size);

// Records the bind of the buffer as constant buffer `reg` of the stage,
// unless the cache check is on and the bytes last bound there (kept for
// sizes below 256) equal these. The second value is not read.
void SetStageConstantsIfChanged(int32_t stage, int32_t unused, int32_t reg, const void* data,
                                platform::gpu::Buffer* buffer, uint32_t size);

// Copies the three matrices in order into the payload ring and records the
// buffer's update from them (at most their 192 bytes). The copy, or null
// when the ring is exhausted.
void* UploadThreeMatrices(const Mat44* m1, const Mat44* m2, const Mat44* m3, platform::gpu::Buffer* buffer,
                          uint32_t size);

// Binds the texture slot at the register of the stage through the texture
// manager; the second value is not read.
void SetTextureCb(int32_t stage, int32_t unused, int32_t reg, int32_t slot);
