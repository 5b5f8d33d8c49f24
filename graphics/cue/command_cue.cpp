#include "graphics/cue/command_cue.h"

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"

uint32_t DrawMask = 0;

namespace {

constexpr const char* kCueTags[2] = {"CMDCUE1", "CMDCUE2"};
constexpr int32_t kPageMarks = 2;

// Starts a fresh payload page; false when the page ring is exhausted.
bool NewPage(CommandCue& cue) {
  auto* page = static_cast<uint8_t*>(cue.pages.Alloc(static_cast<int32_t>(kCuePageBytes), 0));
  cue.page_cursor = page;
  cue.page_end = page != nullptr ? page + kCuePageBytes : nullptr;
  return page != nullptr;
}

}  // namespace

void FreeRing(CRMemory& ring) {
  MemFree(ring.owned);
  MemFree(ring.positions);
  MemFree(ring.ids);
  ring.owned = nullptr;
  ring.positions = nullptr;
  ring.ids = nullptr;
  ring.base = ring.head = ring.tail = nullptr;
  ring.capacity = ring.free = 0;
  ring.slots = 0;
  ring.lock.Destroy();
}

int32_t GraphicSystem::InitCues() {
  cues.gpu_sema.Create("GPUSema");
  cues.gpu_signal.Create("GPUSignal");
  for (int c = 0; c < 2; ++c) {
    CommandCue& cue = cues.cue[c];
    cue.commands = static_cast<CueCommand*>(MemAlloc(kCueCommands * sizeof(CueCommand), kCueTags[c]));
    if (cue.commands == nullptr) return kGraphicsFail;
    cue.pages.Init(kCuePageRingBytes, nullptr, kPageMarks);
    if (cue.pages.base == nullptr || !NewPage(cue)) return kGraphicsFail;
    cue.write = cue.read = 0;
  }
  for (auto& slot : cues.frame_slots) slot[0] = slot[1] = -1;
  cues.slot_write = cues.slot_read = 0;
  SubmitFrame();
  ResetStencilDefaults(*this);
  cues.gs = this;
  current_cue = 0;
  return 0;
}

void GraphicSystem::SubmitFrame() {
  SemaGuard lock(cues.gpu_sema);
  int32_t* slot = cues.frame_slots[cues.slot_write];
  for (int c = 0; c < 2; ++c) {
    CommandCue& cue = cues.cue[c];
    slot[c] = cue.write;
    cue.pages.Push(cues.slot_write);
    NewPage(cue);
  }
  cues.slot_write = (cues.slot_write + 1) % 2;
}

void GraphicSystem::RetireFrameSlot() {
  SemaGuard lock(cues.gpu_sema);
  int32_t* slot = cues.frame_slots[cues.slot_read];
  if (cues.slot_read == cues.slot_write && slot[0] == -1) return;
  slot[0] = slot[1] = -1;
  for (CommandCue& cue : cues.cue) cue.pages.Free(-1);
  cues.slot_read = (cues.slot_read + 1) % 2;
  cues.gpu_signal.Signal();
}

void GraphicSystem::ExecuteCues() {
  SemaGuard sync(sync_sema);
  while (submit_read != submit_write) {
    CommandCue& cue = cues.cue[submitted[submit_read] & 1];
    {
      SemaGuard device_lock(device_sema);
      // Each command is consumed up to the cue's end; carrying it out on the
      // context is the executor's work.
      while (cue.commands != nullptr && cue.read != cue.write) {
        const uint32_t code = cue.commands[cue.read].code;
        cue.read = (cue.read + 1) % kCueCommands;
        if (code == kCueEnd) break;
      }
    }
    submit_read = (submit_read + 1) % kSubmitRing;
  }
}

void GraphicSystem::FlushCues() {
  while (submit_read != submit_write) ExecuteCues();
  SemaGuard sync(sync_sema);
  {
    SemaGuard device_lock(device_sema);
    if (context != nullptr) context->Flush();
  }
  frame_counter += 2;
}

bool GraphicSystem::IsTextureInCue(const platform::gpu::ShaderResourceView*) { return false; }
