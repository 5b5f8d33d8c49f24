// The two render command cues: draw code records device work as commands
// into the current cue, and the main thread executes a cue when it is
// closed. A two-slot frame ring keeps the payload pages of the frame in
// flight alive until that frame's present has run.
#pragma once

#include <cstdint>

#include "core/memory/sub_alloc.h"
#include "core/sys/sema.h"

struct GraphicSystem;

// One recorded command: a code and its payload in the cue's pages.
struct CueCommand {
  uint32_t size;  // payload bytes; 0 for commands without payload
  uint32_t code;
  void* payload;
};

constexpr int32_t kCueCommands = 48000;
constexpr uint32_t kCuePageBytes = 16384;
constexpr uint32_t kCuePageRingBytes = 13107200;
constexpr uint32_t kCueEnd = 17;

struct CommandCue {
  CueCommand* commands;  // ring of kCueCommands entries
  int32_t write;
  int32_t read;
  CRMemory pages;
  uint8_t* page_cursor;
  uint8_t* page_end;
};

struct CueSet {
  Sema gpu_sema;          // "GPUSema": the frame slots
  SemaEvent gpu_signal;   // "GPUSignal": set whenever a frame slot is retired
  int32_t frame_slots[2][2];  // per slot, each cue's write index at submission; -1 free
  int32_t slot_write;
  int32_t slot_read;
  CommandCue cue[2];
  GraphicSystem* gs;
};

// Bits of the draw mask that every 2D and model draw tests before recording.
enum : uint32_t {
  kDrawCue0Open = 1,
  kDrawCue1Open = 2,
  kDrawCue0Closed = 8,
  kDrawCue1Closed = 16,
};
extern uint32_t DrawMask;

// Gives back what a ring took from the arena (not a buffer its owner supplied).
void FreeRing(CRMemory& ring);
