/*
 * Records device work into two command rings and passes closed cues on to be executed. A command
 * takes one ring entry and, if it has a payload, space in the cue's current page; constant data
 * goes into a separate payload ring. SubmitFrame notes both write indexes in a frame slot and
 * marks the page rings, and RetireFrameSlot later gives those pages back and signals. SelectCue
 * waits on that signal when no slot is free, so the usual order is InitCues, then select, record
 * and close for each cue.
 */
#include "graphics/cue/command_cue.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/time.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/render_target.h"
#include "graphics/texture/tex_mgr.h"

// Without an open bit DrawMaskAllows refuses, so nothing that asks it draws until this is set.
uint32_t DrawMask = 0;

namespace {

constexpr const char* kCueTags[2] = {"CMDCUE1", "CMDCUE2"};
constexpr int32_t kPageMarks = 2;
// Payloads hold pointers, so each starts on a pointer boundary.
constexpr uint32_t kPayloadAlign = alignof(void*);
// How long a cue waits for a frame slot before it frees one itself.
constexpr uint32_t kSlotWaitMicro = 100000;

ConstantCacheEntry g_constant_cache[kConstantCacheStages * kConstantCacheRegisters];
int32_t g_constant_cache_check = 1;

// Starts a fresh payload page; false when the page ring is exhausted.
bool NewPage(CommandCue& cue) {
  // What is left of the previous page is not used again. On failure both pointers become null, and
  // the next command with a payload tries for a page once more.
  auto* page = static_cast<uint8_t*>(cue.pages.Alloc(static_cast<int32_t>(kCuePageBytes), 0));
  cue.page_cursor = page;
  cue.page_end = page != nullptr ? page + kCuePageBytes : nullptr;
  return page != nullptr;
}

}  // namespace

ConstantCacheEntry* GetConstantCacheEntry(int32_t stage, int32_t reg) {
  if (stage < 0 || stage >= kConstantCacheStages || reg < 0 || reg >= kConstantCacheRegisters) return nullptr;
  return &g_constant_cache[stage * kConstantCacheRegisters + reg];
}

void ClearConstantCache() {
  // A byte count of 0 alone marks an entry empty, so the data can stay.
  for (ConstantCacheEntry& entry : g_constant_cache) entry.bytes = 0;
}

void SetConstantCacheCheck(int32_t on) { g_constant_cache_check = on; }

bool IsConstantCacheCheckOn() { return g_constant_cache_check != 0; }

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

// ---- recording ----------------------------------------------------------------

void* CueSet::CueCommand(int32_t index, uint32_t code, uint32_t size, CueReserve reserve) {
  CommandCue& c = cue[index & 1];
  if (c.commands == nullptr) return nullptr;
  // Entries between the read and the write index are still to be run; one
  // entry always stays empty, so that a full ring is not read as empty.
  const int32_t used = c.write >= c.read ? c.write - c.read : c.write - c.read + kCueCommands;
  const int32_t room = kCueCommands - 1 - used;
  // An ordinary command needs at least 3 free entries, the present 2 and the end command 1. With
  // 48000 entries, ordinary commands are refused once 47997 are waiting, which leaves one for the
  // present, one for the end and the one that stays empty.
  if (room <= kCueReserveEnd - reserve) {
    ++c.refused;
    return nullptr;
  }
  void* payload = nullptr;
  if (size > 0) {
    const uint32_t rounded = (size + kPayloadAlign - 1) & ~(kPayloadAlign - 1);
    if (rounded > kCuePageBytes) return nullptr;
    // A payload that would end exactly at page_end also moves to a new page. No second test is
    // needed after NewPage, because the rounded size was checked against a whole page.
    if (c.page_cursor == nullptr || c.page_cursor + rounded >= c.page_end) {
      // A cue whose page ring has no page left records nothing.
      if (!NewPage(c)) return nullptr;
    }
    payload = c.page_cursor;
    c.page_cursor += rounded;
  }
  ::CueCommand& entry = c.commands[c.write];
  entry.size = size;
  entry.code = code;
  entry.payload = payload;
  // The entry counts as recorded from here, but the caller fills the payload only after the
  // return, so it must do so before the cue is executed.
  c.write = c.write + 1 == kCueCommands ? 0 : c.write + 1;
  return payload;
}

bool CueSet::SlotsFull(int32_t index) {
  SemaGuard lock(gpu_sema);
  // Equal indexes mean either both slots free or both in flight; the stored write index tells
  // which, as a free slot holds -1.
  return slot_read == slot_write && frame_slots[0][index & 1] != -1;
}

void* GraphicSystem::CueCommand(uint32_t code, uint32_t size) { return cues.CueCommand(current_cue, code, size); }

void* GraphicSystem::AllocCuePayload(uint32_t size, uint32_t alignment) {
  CRMemory& ring = payload[current_cue & 1];
  if (size == 0 || size > INT32_MAX) return nullptr;
  // The alignment is a setting of the ring, so the previous one is put back for the next user.
  const uint32_t previous = ring.SetAlign(alignment);
  void* block = ring.Alloc(static_cast<int32_t>(size), 0);
  ring.SetAlign(previous);
  return block;
}

int32_t GraphicSystem::SelectCue(int32_t cue) {
  // Only this thread retires frame slots, at the present. When both are
  // still in flight (a present that never ran), a wait would never end:
  // after one wait step the oldest frame, whose commands have all run, is
  // retired here.
  if (cues.SlotsFull(cue)) {
    cues.gpu_signal.sema.Lock();
    // Cleared before the wait, or a signal left by an earlier retirement would end it at once.
    cues.gpu_signal.signalled = 0;
    cues.gpu_signal.sema.Unlock();
    const uint64_t until = GetTimeMicro() + kSlotWaitMicro;
    while (cues.gpu_signal.signalled == 0 && GetTimeMicro() < until) platform::YieldUntil(until);
    // Asked again because the wait may have ended through a retirement, and then nothing must be
    // retired here.
    if (cues.SlotsFull(cue)) {
      ExecuteCues();
      RetireFrameSlot();
    }
  }
  current_cue = cue & 1;
  return 1;
}

int32_t GraphicSystem::CloseCue(int32_t cue) {
  // Recorded before the cue is queued, so that it is the cue's last command; its reserve lets it
  // use an entry ordinary commands cannot take.
  cues.CueCommand(cue, kCueEnd, 0, kCueReserveEnd);
  {
    SemaGuard lock(draw_sema);
    submitted[submit_write] = cue & 1;
    submit_write = (submit_write + 1) % kSubmitRing;
  }
  draw_signal.Signal();
  ExecuteCues();
  return 1;
}

void GraphicSystem::FlushCues() {
  while (submit_read != submit_write) ExecuteCues();
  // sync_sema is taken before device_sema; code that needs both has to keep this order to avoid a
  // deadlock.
  SemaGuard sync(sync_sema);
  {
    SemaGuard device_lock(device_sema);
    if (context != nullptr) context->Flush();
  }
  frame_counter += 2;
}

int32_t GraphicSystem::InitCues() {
  cues.gpu_sema.Create("GPUSema");
  cues.gpu_signal.Create("GPUSignal");
  draw_signal.Create("DrawSignal");
  for (int c = 0; c < 2; ++c) {
    CommandCue& cue = cues.cue[c];
    cue.commands = static_cast<::CueCommand*>(MemAlloc(kCueCommands * sizeof(::CueCommand), kCueTags[c]));
    if (cue.commands == nullptr) return kGraphicsFail;
    cue.pages.Init(kCuePageRingBytes, nullptr, kPageMarks);
    if (cue.pages.base == nullptr || !NewPage(cue)) return kGraphicsFail;
    cue.write = cue.read = 0;
    cue.refused = 0;
  }
  // Both slots must read as free before SubmitFrame runs. That call then fills slot 0 with write
  // index 0 for each cue and moves slot_write to 1, so one frame counts as in flight before
  // anything is recorded.
  for (auto& slot : cues.frame_slots) slot[0] = slot[1] = -1;
  cues.slot_write = cues.slot_read = 0;
  SubmitFrame();
  ResetStencilDefaults(*this);
  cues.gs = this;
  current_cue = 0;
  return 0;
}

// Relies on a free slot, which SelectCue provides, and does not test for one itself.
void GraphicSystem::SubmitFrame() {
  SemaGuard lock(cues.gpu_sema);
  int32_t* slot = cues.frame_slots[cues.slot_write];
  for (int c = 0; c < 2; ++c) {
    CommandCue& cue = cues.cue[c];
    slot[c] = cue.write;
    cue.pages.Push(cues.slot_write);
    // Later payloads must not share a page with the submitted frame, whose pages are given back
    // together.
    NewPage(cue);
  }
  cues.slot_write = (cues.slot_write + 1) % 2;
}

void GraphicSystem::RetireFrameSlot() {
  SemaGuard lock(cues.gpu_sema);
  int32_t* slot = cues.frame_slots[cues.slot_read];
  // Nothing is in flight. Testing one cue is enough, since both values of a slot are set and
  // cleared together.
  if (cues.slot_read == cues.slot_write && slot[0] == -1) return;
  slot[0] = slot[1] = -1;
  for (CommandCue& cue : cues.cue) cue.pages.Free(-1);
  cues.slot_read = (cues.slot_read + 1) % 2;
  cues.gpu_signal.Signal();
}

// ---- recording calls ------------------------------------------------------------

void GraphicSystem::SetRenderTarget(int32_t kind, UserRenderTarget* target) {
  if (auto* p = static_cast<CueTarget*>(CueCommand(kCueTarget, sizeof(CueTarget)))) {
    p->kind = static_cast<uint32_t>(kind);
    p->target = target;
  }
  // The viewport size changes at recording, not when the command runs. Kind 4 with no target, or
  // with a negative color_slot, gets the screen size.
  if (kind == 4 && target != nullptr && target->color_slot >= 0) {
    viewport_width = target->width;
    viewport_height = target->height;
    target_kind = 4;
  } else {
    viewport_width = screen_width;
    viewport_height = screen_height;
    target_kind = 0;
  }
}

bool GraphicSystem::RecordConstants(int32_t stage, int32_t reg, const void* data, uint32_t bytes,
                                    uint32_t word_count) {
  // The command runs later, when the caller's data may have changed or gone, so it points to a
  // copy.
  void* copy = AllocCuePayload(bytes, 4);
  if (copy == nullptr) return false;
  std::memcpy(copy, data, bytes);
  if (auto* p = static_cast<CueConstants*>(CueCommand(kCueConstants, sizeof(CueConstants)))) {
    p->reg = static_cast<uint32_t>(reg);
    p->words = copy;
    p->count = word_count;
    p->stage = static_cast<uint32_t>(stage);
  }
  return true;
}

void GraphicSystem::SetStageConstants(int32_t stage, int32_t reg, const void* words, uint32_t word_count) {
  if (!RecordConstants(stage, reg, words, word_count * 4, word_count)) return;
  // This upload bypasses the cache. If the entry stayed, a later cached upload equal to the old
  // data would be skipped although the register now holds something else.
  if (ConstantCacheEntry* entry = GetConstantCacheEntry(stage, reg)) entry->bytes = 0;
}

bool GraphicSystem::IsTextureInCue(const platform::gpu::ShaderResourceView* view) const {
  for (const CommandCue& cue : cues.cue) {
    if (cue.commands == nullptr) continue;
    // Only commands still to be run count, in both cues, including those of a cue that is not
    // closed yet.
    for (int32_t i = cue.read; i != cue.write; i = (i + 1) % kCueCommands) {
      const ::CueCommand& command = cue.commands[i];
      if (command.code == kCueTextureBind && command.payload != nullptr &&
          static_cast<const CueTextureBind*>(command.payload)->view == view)
        return true;
    }
  }
  return false;
}

bool GraphicSystem::DrawMaskAllows() const {
  // Either open bit admits both cues; only the closed bits tell them apart. A mask of 1 + 8 = 9
  // refuses cue 0 and allows cue 1.
  if (!CanDraw() || (DrawMask & (kDrawCue0Open | kDrawCue1Open)) == 0) return false;
  if ((DrawMask & kDrawCue0Closed) != 0 && GetCurrentCue() == 0) return false;
  if ((DrawMask & kDrawCue1Closed) != 0 && GetCurrentCue() == 1) return false;
  return true;
}
