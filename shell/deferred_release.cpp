// The deferred-release queue: textures and blocks that render commands not
// yet executed may still use, and requests that must not run inside the
// update that makes them, wait here until their frame is three frames old.
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "effect/orb_sprite.h"
#include "effect/ripple.h"
#include "shell/atode_room.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kYoungFrames = 3;
constexpr int32_t kTopLevelLast = 255;
constexpr int32_t kNestedLast = 512;

// A slot stamped within the last three frames: its commands may still be
// waiting. Unsigned, so that in the first three frames nothing is young.
bool IsYoung(uint32_t slot_frame, uint32_t now) { return slot_frame > now - kYoungFrames; }

// The first free entry of a slot's list, or -1: a push outside a flush takes
// the entries before the separator, one during a flush those after it.
int32_t FreeEntry(const uint32_t* kinds, bool nested) {
  if (!nested) {
    for (int32_t e = 0; e <= kTopLevelLast; ++e)
      if (kinds[e] == 0) return e;
    return -1;
  }
  for (int32_t e = kAtodeNestedFirst; e <= kNestedLast; ++e)
    if (kinds[e] == 0 || kinds[e] == kAtodeRun) return e;
  return -1;
}

// During a flush, immediate entries go to the slot being flushed.
int32_t FlushingSlot(const CGLOBAL& global) {
  for (int32_t s = 0; s < kAtodeFrameSlots; ++s)
    if (global.slot_frames[s] == global.flushing_frame) return s;
  return 0;
}

}  // namespace

bool AtodeRoomNow(CGLOBAL& global) {
  SemaGuard lock(global.atode_sema);
  const bool nested = global.atode_state != 0;
  return FreeEntry(global.atode_kinds[nested ? FlushingSlot(global) : kAtodeImmediateSlot], nested) >= 0;
}

void CGLOBAL::AtodePush(uint32_t kind, uintptr_t value, uint32_t mode) {
  // Nothing to release: running it would read or free address 0.
  if ((kind == kAtodeTexture || kind == kAtodeFree) && value == 0) return;

  SemaGuard lock(atode_sema);
  if (atode_state == 2) {
    // Only a nested flush's own entries are expected here; keep the entry.
    ++atode_errors;
    DebugPrint("ATODE push during a nested flush start: %d\n", kind);
  }

  const uint32_t now = kernel.frame_counter;
  int32_t slot = kAtodeImmediateSlot;
  if (mode != kAtodeNow) {
    if (mode == kAtodeDrainCues) cue_flush_request = 1;
    int32_t chosen = -1;
    bool young = false;
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) {
      if (slot_frames[s] == now) {
        chosen = s;
        break;
      }
      if (slot_frames[s] == 0) {
        if (chosen < 0) chosen = s;
      } else if (IsYoung(slot_frames[s], now)) {
        young = true;
      }
    }
    if (chosen >= 0) {
      slot = chosen;
    } else if (young) {
      kernel.FlushCues();
    }
  }
  slot_frames[slot] = kernel.frame_counter;  // a drain above moved it on

  uint32_t* kinds = nullptr;
  uintptr_t* values = nullptr;
  int32_t entry = -1;
  if (atode_state == 0) {
    kinds = atode_kinds[slot];
    values = atode_values[slot];
    entry = FreeEntry(kinds, false);
    if (entry >= 0) kinds[entry + 1] = 0;  // entry 255 ends on the separator
  } else {
    if (mode == kAtodeNow) slot = FlushingSlot(*this);
    kinds = atode_kinds[slot];
    values = atode_values[slot];
    entry = FreeEntry(kinds, true);
    if (entry >= 0) kinds[kAtodeSeparator] = 0;
  }

  if (entry >= 0) {
    kinds[entry] = kind;
    values[entry] = value;
    return;
  }
  // The slot is full. A texture or a block would never be released: drain
  // what may still use it and release it now. Anything else is lost.
  if (kind == kAtodeTexture || kind == kAtodeFree) {
    kernel.FlushCues();
    RunAtodeEntry(kind, value, 1);
    return;
  }
  ++atode_errors;
  DebugPrint("ATODE miss! %d\n", kind);
}

void CGLOBAL::RunAtodeEntry(uint32_t kind, uintptr_t value, uint32_t all) {
  switch (kind) {
    case kAtodeNestedFlush:
      AtodeFlush(all);
      tex_mgr.ReleaseLevel(1);
      AtodeFlush(all);
      break;
    case kAtodeNothing:
      break;
    case kAtodeTexture:
      if (value != 0) tex_mgr.Release(*reinterpret_cast<const int32_t*>(value), 0);
      break;
    case kAtodeFree:
      if (value != 0) MemFree(reinterpret_cast<void*>(value));
      break;
    default:
      if (engine_message != nullptr) engine_message(kind, value);
      break;
  }
}

void CGLOBAL::ResetAtodeSlot(int32_t slot) {
  scratch[slot].Reset();
  atode_state = 0;
  slot_frames[slot] = 0;
  std::memset(atode_kinds[slot], 0, sizeof(atode_kinds[slot]));
}

void CGLOBAL::AtodeFlush(uint32_t all) {
  const uint8_t outer_state = atode_state;
  const bool top_level = outer_state == 0;
  if (cue_flush_request != 0) {
    kernel.FlushCues();
    cue_flush_request = 0;
    all = 1;
  }
  atode_state = top_level ? 1 : 2;
  RippleFreeDead();
  OrbSpriteFreeDead();

  bool skipped[kAtodeSlots] = {};
  const int32_t first = top_level ? 0 : kAtodeNestedFirst;
  const int32_t last = top_level ? kTopLevelLast : kNestedLast;
  for (int32_t slot = 0; slot < kAtodeSlots; ++slot) {
    if (slot < kAtodeFrameSlots && all == 0 && IsYoung(slot_frames[slot], kernel.frame_counter)) {
      skipped[slot] = true;
      continue;
    }
    if (top_level) flushing_frame = slot_frames[slot];
    // Entries may push and flush while they run: read the arrays afresh.
    for (int32_t e = first; e <= last; ++e) {
      const uint32_t kind = atode_kinds[slot][e];
      if (kind == 0) break;
      if (kind == kAtodeRun) continue;
      atode_kinds[slot][e] = kAtodeRun;
      RunAtodeEntry(kind, atode_values[slot][e], all);
      if (top_level) atode_kinds[slot][e] = 0;
    }
  }

  for (int32_t slot = 0; slot < kAtodeSlots; ++slot)
    if (slot == kAtodeImmediateSlot || (top_level && !skipped[slot])) ResetAtodeSlot(slot);
}

void* CGLOBAL::AtodeTempAlloc(uint32_t size, uint32_t per_frame) {
  const uint32_t rounded = (size + 15u) & ~15u;
  const uint32_t now = kernel.frame_counter;
  int32_t slot = kAtodeImmediateSlot;
  if (per_frame != 0) {
    int32_t matching = -1, free_slot = -1, newest = 0;
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) {
      if (slot_frames[s] == now) {
        matching = s;
        break;
      }
      if (slot_frames[s] == 0 && free_slot < 0) free_slot = s;
      if (slot_frames[s] > slot_frames[newest]) newest = s;
    }
    slot = matching >= 0 ? matching : free_slot >= 0 ? free_slot : newest;
  }
  slot_frames[slot] = now;
  void* memory = scratch[slot].Alloc(rounded);
  if (memory == nullptr) DebugPrintNull("AtodeTemp Memory is not enough\n");
  return memory;
}

void CGLOBAL::AtodeReleaseTexture(int32_t slot) {
  if (slot < 0) return;
  // The word lives in the scratch of the slot the entry goes to, which is
  // freed only when that slot is flushed.
  auto* word = static_cast<int32_t*>(AtodeTempAlloc(sizeof(int32_t), 1));
  if (word == nullptr) {
    // No room to wait: drain what may still draw it and release it now
    // rather than lose the slot.
    kernel.FlushCues();
    tex_mgr.Release(slot, 0);
    return;
  }
  *word = slot;
  AtodePush(kAtodeTexture, reinterpret_cast<uintptr_t>(word), kAtodeFrame);
}
