#include "graphics/cue/vram_buf.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/error_box.h"
#include "graphics/device/graphic_system.h"

namespace gpu = platform::gpu;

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

int VramBuf::Init(uint32_t slot_total, uint32_t entries, uint32_t frames) {
  lock.Create("vrambuffer");
  cue_lock.Create("vramcue");
  cue_entries = entries;
  cue_frames = frames;
  slot_count = 0;
  slots = static_cast<gpu::Buffer**>(MemAlloc(slot_total * sizeof(gpu::Buffer*), "VramBuf"));
  if (slots == nullptr) return 0;
  std::memset(slots, 0, slot_total * sizeof(gpu::Buffer*));
  slot_count = slot_total;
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

void VramBuf::Exit() {
  for (uint32_t i = 0; i < slot_count; ++i) {
    if (slots[i] == nullptr) continue;
    slots[i]->Release();
    slots[i] = nullptr;
  }
  MemFree(slots);
  slots = nullptr;
  slot_count = 0;
  cue_lock.Delete();
  lock.Delete();
}

bool UpdateBufferNow(gpu::Buffer* buffer, const void* data, uint32_t row_pitch) {
  GraphicSystem* gs = GetGraphicSystem();
  if (buffer == nullptr || gs == nullptr || gs->context == nullptr) return false;
  SemaGuard device_lock(gs->device_sema);
  gs->context->UpdateSubresource(buffer, 0, nullptr, data, row_pitch, 0);
  return true;
}
