// The two render command cues: draw code records device work as commands
// into the current cue, and the main thread executes a cue when it is
// closed. Small payloads live in 16 KiB pages of the cue's page ring; a
// two-slot frame ring keeps the pages of the frame in flight alive until that
// frame's present has run.
#pragma once

#include <cstdint>

#include "core/memory/sub_alloc.h"
#include "core/sys/sema.h"
#include "platform/gpu/gpu.h"

struct GraphicSystem;
struct ConstantTable;
struct ShaderSet;
struct UserRenderTarget;

// One recorded command: a code and its payload in the cue's pages.
struct CueCommand {
  uint32_t size;  // payload bytes; 0 for commands without payload
  uint32_t code;
  void* payload;
};

enum CueCode : uint32_t {
  kCueDraw = 0,
  kCueTextureBind = 1,
  kCueRenderState = 2,
  kCueConstantTable = 3,
  kCueConstants = 4,
  kCueBufferUpdate = 5,
  kCueConstantBind = 6,
  kCueShaderBind = 7,
  kCueTarget = 8,
  kCueCopy = 11,
  kCueResolve = 12,
  kCueShaderSet = 13,
  kCueDepthBias = 14,
  kCueViewRect = 15,
  kCueEnd = 17,
};

// ---- payloads, in native layout (pointers are 8 bytes; none passes 32) ----

struct CueDraw {  // 0
  uint32_t index_count;
  uint8_t primitive;  // 0 triangle list, 1 triangle strip, 4 line list, 5 line strip
  uint8_t wireframe;
  uint32_t stride;
  platform::gpu::Buffer* index_buffer;  // 32-bit indices
  platform::gpu::Buffer* vertex_buffer;
};
struct CueTextureBind {  // 1
  platform::gpu::ShaderResourceView* view;
  uint32_t filter;
  int32_t address_u;
  int32_t address_v;  // -1: as U
  uint32_t reg;
  uint32_t stage;
  uint8_t comparison;
};
struct CueRenderState {  // 2
  int32_t state;
  int32_t value1;
  int32_t value2;
};
struct CueConstantTable {  // 3
  ConstantTable* table;
};
struct CueConstants {  // 4
  const void* words;  // payload-ring memory
  uint32_t reg;
  uint32_t count;  // words
  uint32_t stage;
};
struct CueBufferUpdate {  // 5
  platform::gpu::Buffer* buffer;
  const void* data;
  uint32_t bytes;
};
struct CueConstantBind {  // 6
  platform::gpu::Buffer* buffer;
  uint32_t reg;
  uint32_t stage;
};
struct CueShaderBind {  // 7
  int32_t index;  // shader-set table index, -1 none
  uint32_t stage;
};
struct CueTarget {  // 8
  UserRenderTarget* target;
  uint32_t kind;  // 0 back buffer, 4 user render target
};
struct CueCopy {  // 11
  const int32_t* source;  // texture slot variable, null for the screen
  int32_t destination;
  uint8_t current_frame;
  uint8_t back_index;
};
struct CueResolve {  // 12
  const int32_t* source;
  const int32_t* destination;
};
struct CueShaderSet {  // 13
  const ShaderSet* set;
};
struct CueDepthBias {  // 14
  int32_t slope_scaled;
  int32_t bias;
};
struct CueViewRect {  // 15
  int32_t left, top, right, bottom;
};

constexpr int32_t kCueCommands = 48000;
constexpr uint32_t kCuePageBytes = 16384;
constexpr uint32_t kCuePageRingBytes = 13107200;

// Room a cue keeps for what must still be recorded when it is full: the
// present, which retires the frame in flight, and the end command.
enum CueReserve : int32_t {
  kCueReserveNone = 0,
  kCueReservePresent = 1,
  kCueReserveEnd = 2,
};

struct CommandCue {
  ::CueCommand* commands;  // ring of kCueCommands entries
  int32_t write;
  int32_t read;
  CRMemory pages;
  uint8_t* page_cursor;
  uint8_t* page_end;
  uint32_t refused;  // commands refused because the ring was full
};

struct CueSet {
  Sema gpu_sema;              // "GPUSema": the frame slots
  SemaEvent gpu_signal;       // "GPUSignal": set whenever a frame slot is retired
  int32_t frame_slots[2][2];  // per slot, each cue's write index at submission; -1 free
  int32_t slot_write;
  int32_t slot_read;
  CommandCue cue[2];
  GraphicSystem* gs;

  // Appends a command to the cue: its payload space, or null when the size
  // is 0 or nothing was recorded. A cue whose unexecuted commands fill its
  // ring refuses further commands (and counts them) rather than overwrite
  // them, keeping the last entries for the present and the end command.
  void* CueCommand(int32_t cue, uint32_t code, uint32_t size, CueReserve reserve = kCueReserveNone);
  // Whether both frame slots are in flight for the cue.
  bool SlotsFull(int32_t cue);
};

// Bits of the draw mask that every 2D and model draw tests before recording.
enum : uint32_t {
  kDrawCue0Open = 1,
  kDrawCue1Open = 2,
  kDrawCue0Closed = 8,
  kDrawCue1Closed = 16,
};
extern uint32_t DrawMask;

// The constant cache: what was last bound per stage code (0 to 14) and
// register (0 to 15), so that cached uploads can skip equal data.
constexpr int32_t kConstantCacheStages = 15;
constexpr int32_t kConstantCacheRegisters = 16;
constexpr uint32_t kConstantCacheBytes = 256;  // only shorter data is kept
struct ConstantCacheEntry {
  uint32_t bytes;  // 0: empty
  uint8_t data[kConstantCacheBytes];
};
// Null outside the stages and registers above.
ConstantCacheEntry* GetConstantCacheEntry(int32_t stage, int32_t reg);
// Empties every entry, so that every next cached upload is sent.
void ClearConstantCache();
// Lets cached uploads skip data equal to the cache (on at start).
void SetConstantCacheCheck(int32_t on);
bool IsConstantCacheCheckOn();

// Gives back what a ring took from the arena (not a buffer its owner supplied).
void FreeRing(CRMemory& ring);
