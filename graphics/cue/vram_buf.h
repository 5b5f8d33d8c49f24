// Every device buffer of the engine comes from one VramBuf: persistent
// buffers kept until released, and per-frame buffers recycled once the frame
// that used them has been presented.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"
#include "platform/gpu/gpu.h"

// Buffer kinds.
constexpr int32_t kVramVertexIndex = 0;
constexpr int32_t kVramConstant = 1;
constexpr int32_t kVramStructured = 2;

// The description for a kind; false for an unknown kind.
bool MakeBufferDesc(uint32_t size, int32_t kind, uint32_t stride, platform::gpu::BufferDesc* desc);

struct VramBuf {
  platform::gpu::Buffer** slots;  // persistent buffers, null where free
  uint32_t slot_count;
  Sema lock;      // "vrambuffer"
  Sema cue_lock;  // "vramcue"
  uint32_t cue_entries;
  uint32_t cue_frames;

  // Allocates the persistent slots and creates the locks; 1, or 0 when the
  // slots cannot be allocated.
  int Init(uint32_t slots, uint32_t entries, uint32_t frames);
  // A persistent buffer in the first free slot; null when the kind is
  // unknown, the device refuses or every slot is taken.
  platform::gpu::Buffer* Alloc(uint32_t size, int32_t kind, uint32_t stride);
  // False when the buffer is not a persistent one.
  bool Release(platform::gpu::Buffer* buffer);
  // Releases every buffer and the slots.
  void Exit();
};

// Fills the whole buffer from the data at once, outside the command cues.
bool UpdateBufferNow(platform::gpu::Buffer* buffer, const void* data, uint32_t row_pitch);
