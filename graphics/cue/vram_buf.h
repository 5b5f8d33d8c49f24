// Every device buffer of the engine comes from one VramBuf: persistent
// buffers kept until released, and per-frame buffers that are recycled for
// an equal request once the frame that used them has been presented, and
// released when they have not been reused for a few frames.
#pragma once

#include <cstdint>

#include "core/sys/sema.h"
#include "graphics/cue/buffer_key_map.h"
#include "platform/gpu/gpu.h"

// Buffer kinds.
constexpr int32_t kVramVertexIndex = 0;
constexpr int32_t kVramConstant = 1;
constexpr int32_t kVramStructured = 2;

// The description for a kind; false for an unknown kind.
bool MakeBufferDesc(uint32_t size, int32_t kind, uint32_t stride, platform::gpu::BufferDesc* desc);

// Where the per-frame ring's write index stood when a frame ended.
struct VramMark {
  uint32_t index;
  uint32_t frame;
};

// One entry of the per-frame ring: its buffer, the request it was made
// for, and the next entry of its key's reuse queue. What a reuse reads
// lies together.
struct VramCueEntry {
  platform::gpu::Buffer* buffer;
  uint32_t size;
  int32_t kind;
  uint32_t stride;
  uint32_t next;
};

struct VramBuf {
  // ---- persistent buffers ----
  platform::gpu::Buffer** slots;  // "VramBuf", null where free
  uint32_t slot_count;
  Sema lock;  // "vrambuffer"

  // ---- per-frame buffers: a ring of entries ----
  VramCueEntry* cue;  // "VramBufCue"
  uint32_t cue_entries;
  uint32_t cue_write;
  VramMark* marks;  // "VramBufCueMk": frames + 2 marks
  uint32_t mark_capacity;
  uint32_t mark_read;
  uint32_t mark_write;
  // Key -> reuse queue: value 0 the first entry, value 1 the last.
  BufferKeyMap keys;
  // The key-map slot of the last request of each kind: a kind's requests
  // come in runs of one size (a 2D draw's vertices and constants take
  // turns), so it is tried before the map is searched. Only a hint: it is
  // checked against the map before use.
  uint32_t key_hints[3];
  Sema cue_lock;  // "vramcue"
  uint32_t frames_ended;
  uint32_t frames_retired;

  // Allocates the persistent slots and the per-frame ring (entries, and
  // marks for the frames kept), creates both locks; 1, or 0 when the arena
  // cannot hold them.
  int Init(uint32_t slots, uint32_t entries, uint32_t frames);
  // A persistent buffer in the first free slot; null when the kind is
  // unknown, the device refuses or every slot is taken (with a message).
  platform::gpu::Buffer* Alloc(uint32_t size, int32_t kind, uint32_t stride);
  // False when the buffer is not a persistent one.
  bool Release(platform::gpu::Buffer* buffer);
  // A buffer for this frame only; null when the kind is unknown, the device
  // refuses or the ring is full (with a message).
  platform::gpu::Buffer* AllocCue(uint32_t size, int32_t kind, uint32_t stride);
  // The end of a presented frame: retires the oldest frame kept, marks this
  // one and makes the buffers of the frames kept free for reuse.
  void FrameEnd();
  // Releases every buffer and gives the arrays back.
  void Exit();

private:
  uint32_t MarkCount() const;
  uint32_t OldestIndex() const;
  // The entry or mark after the given one, round the ring.
  uint32_t NextEntry(uint32_t entry) const { return entry + 1 == cue_entries ? 0 : entry + 1; }
  uint32_t NextMark(uint32_t mark) const { return mark + 1 == mark_capacity ? 0 : mark + 1; }
  uint32_t PreviousMark(uint32_t mark) const { return (mark == 0 ? mark_capacity : mark) - 1; }
  bool InEndedFrames(uint32_t entry) const;
  void RetireOldestFrame();
  void RebuildQueues();
  void ReleaseEntry(uint32_t entry);
};

// The per-frame key of a request, folded in 32-bit arithmetic as the
// engine always has; different requests may share a key.
uint32_t VramKey(uint32_t size, int32_t kind, uint32_t stride);

// Fills the whole buffer from the data at once, outside the command cues.
bool UpdateBufferNow(platform::gpu::Buffer* buffer, const void* data, uint32_t row_pitch);
