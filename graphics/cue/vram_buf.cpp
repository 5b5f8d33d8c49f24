#include "graphics/cue/vram_buf.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/error_box.h"
#include "graphics/device/graphic_system.h"

namespace gpu = platform::gpu;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Marks beyond the frames kept: one for the frame being recorded and one
// that keeps a full ring apart from an empty one.
constexpr uint32_t kSpareMarks = 2;

}  // namespace

bool MakeBufferDesc(uint32_t size, int32_t kind, uint32_t stride, gpu::BufferDesc* desc) {
  *desc = gpu::BufferDesc{};
  switch (kind) {
    case kVramVertexIndex:
      desc->bind = gpu::kBindVertexBuffer | gpu::kBindIndexBuffer;
      desc->byte_width = size;
      break;
    case kVramConstant:
      desc->bind = gpu::kBindConstantBuffer;
      desc->byte_width = (size + 15) & ~15u;
      break;
    case kVramStructured:
      desc->bind = gpu::kBindShaderResource | gpu::kBindUnorderedAccess;
      desc->byte_width = (size + 15) & ~15u;
      break;
    default:
      return false;
  }
  if (stride != 0) {
    desc->misc = gpu::kMiscBufferStructured;
    desc->structure_stride = stride;
  }
  return true;
}

uint32_t VramKey(uint32_t size, int32_t kind, uint32_t stride) {
  return (size * 100u + static_cast<uint32_t>(kind)) * 10000u + stride;
}

int VramBuf::Init(uint32_t slot_total, uint32_t entries, uint32_t frames) {
  lock.Create("vrambuffer");
  cue_lock.Create("vramcue");
  slot_count = cue_entries = mark_capacity = 0;
  slots = static_cast<gpu::Buffer**>(MemAlloc(slot_total * sizeof(gpu::Buffer*), "VramBuf"));
  void* ring = MemAlloc(static_cast<uint32_t>(entries * sizeof(VramCueEntry)), "VramBufCue");
  marks = static_cast<VramMark*>(MemAlloc((frames + kSpareMarks) * sizeof(VramMark), "VramBufCueMk"));
  if (slots == nullptr || ring == nullptr || marks == nullptr) {
    MemFree(slots);
    MemFree(ring);
    MemFree(marks);
    slots = nullptr;
    marks = nullptr;
    cue = nullptr;
    return 0;
  }
  std::memset(slots, 0, slot_total * sizeof(gpu::Buffer*));
  std::memset(ring, 0, entries * sizeof(VramCueEntry));
  slot_count = slot_total;
  cue = static_cast<VramCueEntry*>(ring);
  cue_entries = entries;
  cue_write = 0;
  mark_capacity = frames + kSpareMarks;
  mark_read = mark_write = 0;
  frames_ended = frames_retired = 0;
  keys.Clear();
  for (uint32_t& hint : key_hints) hint = 0;
  return 1;
}

gpu::Buffer* VramBuf::Alloc(uint32_t size, int32_t kind, uint32_t stride) {
  gpu::BufferDesc desc;
  if (!MakeBufferDesc(size, kind, stride, &desc)) return nullptr;
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr || gs->device == nullptr) return nullptr;
  SemaGuard device_lock(gs->device_sema);
  SemaGuard slot_lock(lock);
  for (uint32_t i = 0; i < slot_count; ++i) {
    if (slots[i] != nullptr) continue;
    gpu::Buffer* buffer = nullptr;
    if (gpu::Failed(gs->device->CreateBuffer(desc, nullptr, &buffer))) return nullptr;
    slots[i] = buffer;
    return buffer;
  }
  ShowErrorBox("Memory Allocation Failed.");
  return nullptr;
}

bool VramBuf::Release(gpu::Buffer* buffer) {
  if (buffer == nullptr) return false;
  SemaGuard slot_lock(lock);
  for (uint32_t i = 0; i < slot_count; ++i) {
    if (slots[i] != buffer) continue;
    slots[i]->Release();
    slots[i] = nullptr;
    return true;
  }
  return false;
}

// ---- per-frame buffers ------------------------------------------------------------

uint32_t VramBuf::MarkCount() const {
  return mark_write >= mark_read ? mark_write - mark_read : mark_write + mark_capacity - mark_read;
}

// Where the oldest frame still kept begins; before the first frame ends,
// the start of the ring.
uint32_t VramBuf::OldestIndex() const { return MarkCount() > 0 ? marks[mark_read].index : 0; }

// From the oldest mark up to the newest: entries of frames already presented.
bool VramBuf::InEndedFrames(uint32_t entry) const {
  if (MarkCount() == 0) return false;
  const uint32_t oldest = marks[mark_read].index;
  const uint32_t newest = marks[PreviousMark(mark_write)].index;
  const auto from_oldest = [&](uint32_t e) { return e >= oldest ? e - oldest : e + cue_entries - oldest; };
  return from_oldest(entry) < from_oldest(newest);
}

gpu::Buffer* VramBuf::AllocCue(uint32_t size, int32_t kind, uint32_t stride) {
  if (kind != kVramVertexIndex && kind != kVramConstant && kind != kVramStructured) return nullptr;
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr || gs->device == nullptr || cue_entries == 0) return nullptr;
  SemaGuard device_lock(gs->device_sema);
  SemaGuard ring_lock(cue_lock);

  const uint32_t key = VramKey(size, kind, stride);
  uint32_t& hint = key_hints[kind];
  uint32_t found = hint;
  if (found >= keys.capacity || keys.states[found] == 0 || keys.entries[found].key != key) {
    found = keys.Find(key);
    if (found >= keys.capacity) {
      const uint32_t empty[2] = {kNone, kNone};
      found = keys.Insert(key, empty).slot;
      // Without room for the key nothing can be kept track of: as for a full ring.
      if (found >= keys.capacity) {
        ShowErrorBox("VBCMemory Allocation Failed.");
        return nullptr;
      }
    }
    hint = found;
  }
  uint32_t* queue = keys.entries[found].value;

  // Entries between the write index and the oldest frame kept are free; the
  // write index never enters the oldest frame.
  if (NextEntry(cue_write) == OldestIndex() || cue[cue_write].buffer != nullptr) {
    ShowErrorBox("VBCMemory Allocation Failed.");
    return nullptr;
  }

  // Different requests can fold into one key: only a buffer made for an
  // equal request is taken, the first one queued.
  uint32_t before = kNone;
  uint32_t entry = queue[0];
  while (entry != kNone && (cue[entry].size != size || cue[entry].kind != kind || cue[entry].stride != stride)) {
    before = entry;
    entry = cue[entry].next;
  }
  VramCueEntry& taken = cue[cue_write];
  if (entry != kNone && InEndedFrames(entry) && cue[entry].buffer != nullptr) {
    if (before == kNone) queue[0] = cue[entry].next;
    else cue[before].next = cue[entry].next;
    if (queue[1] == entry) queue[1] = before;
    taken.buffer = cue[entry].buffer;
    cue[entry].buffer = nullptr;
  } else {
    gpu::BufferDesc desc;
    MakeBufferDesc(size, kind, stride, &desc);
    if (gpu::Failed(gs->device->CreateBuffer(desc, nullptr, &taken.buffer))) {
      taken.buffer = nullptr;
      return nullptr;
    }
  }
  taken.size = size;
  taken.kind = kind;
  taken.stride = stride;
  taken.next = kNone;
  cue_write = NextEntry(cue_write);
  return taken.buffer;
}

void VramBuf::ReleaseEntry(uint32_t entry) {
  if (cue[entry].buffer == nullptr) return;
  cue[entry].buffer->Release();
  cue[entry].buffer = nullptr;
}

// The entries of the oldest frame kept were not reused in time. Its queue
// links need no care: the queues are rebuilt right after.
void VramBuf::RetireOldestFrame() {
  const uint32_t from = marks[mark_read].index;
  const uint32_t to = marks[NextMark(mark_read)].index;
  for (uint32_t entry = from; entry != to; entry = NextEntry(entry)) ReleaseEntry(entry);
  mark_read = NextMark(mark_read);
  ++frames_retired;
}

// Every buffer of the frames kept is free for reuse, in the order the
// entries were taken.
void VramBuf::RebuildQueues() {
  for (uint32_t i = 0; i < keys.capacity; ++i) {
    if (keys.states[i] == 0) continue;
    keys.entries[i].value[0] = keys.entries[i].value[1] = kNone;
  }
  if (MarkCount() == 0) return;
  const uint32_t to = marks[PreviousMark(mark_write)].index;
  // Runs of entries share their key: the last one found is tried first.
  uint32_t last_key = 0;
  uint32_t slot = keys.capacity;
  for (uint32_t entry = marks[mark_read].index; entry != to; entry = NextEntry(entry)) {
    VramCueEntry& e = cue[entry];
    if (e.buffer == nullptr) continue;
    const uint32_t key = VramKey(e.size, e.kind, e.stride);
    if (slot >= keys.capacity || key != last_key) {
      slot = keys.Find(key);
      last_key = key;
    }
    if (slot >= keys.capacity) continue;
    uint32_t* queue = keys.entries[slot].value;
    e.next = kNone;
    if (queue[1] == kNone) queue[0] = entry;
    else cue[queue[1]].next = entry;
    queue[1] = entry;
  }
}

void VramBuf::FrameEnd() {
  if (cue_entries == 0) return;
  SemaGuard ring_lock(cue_lock);
  if (frames_ended - frames_retired >= mark_capacity - kSpareMarks) {
    if (MarkCount() < 2) return;
    RetireOldestFrame();
  }
  ++frames_ended;
  if (MarkCount() < mark_capacity - 1) {
    marks[mark_write] = VramMark{cue_write, frames_ended};
    mark_write = NextMark(mark_write);
  }
  RebuildQueues();
}

void VramBuf::Exit() {
  for (uint32_t entry = 0; entry < cue_entries; ++entry) ReleaseEntry(entry);
  MemFree(cue);
  MemFree(marks);
  cue = nullptr;
  marks = nullptr;
  cue_entries = mark_capacity = 0;
  keys.Free();
  cue_lock.Delete();
  for (uint32_t i = 0; i < slot_count; ++i) {
    if (slots[i] == nullptr) continue;
    slots[i]->Release();
    slots[i] = nullptr;
  }
  MemFree(slots);
  slots = nullptr;
  slot_count = 0;
  lock.Delete();
}

bool UpdateBufferNow(gpu::Buffer* buffer, const void* data, uint32_t row_pitch) {
  GraphicSystem* gs = GetGraphicSystem();
  if (buffer == nullptr || gs == nullptr || gs->context == nullptr) return false;
  SemaGuard device_lock(gs->device_sema);
  gs->context->UpdateSubresource(buffer, 0, nullptr, data, row_pitch, 0);
  return true;
}
