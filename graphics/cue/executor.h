// The command executor: turns the commands of the two cues into device
// calls on the immediate context, keeping a little device-side state of its
// own: the pending render target with its viewport and scissor and the
// render states deferred until it is bound, the last primitive topology,
// the bound shaders and the constant-buffer table in use.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

// The five shader stages the executor tracks, in this order.
enum ExecStage : int32_t { kExecVertex, kExecHull, kExecDomain, kExecGeometry, kExecPixel, kExecStages };

// The executor slot of a stage code (5 vertex, 2 hull, 3 domain, 4 geometry,
// 6 pixel); -1 for any other code.
int32_t ExecStageOf(uint32_t stage_code);

// The device comparison of a depth-compare render-state value: 2 greater,
// 3 equal, 4 always, 5 less, anything else less-or-equal.
platform::gpu::Comparison DepthFuncOf(int32_t code);

// The constant buffers a shader set's shaders declare, one per buffer of
// each stage, made once per set and kept for the whole run.
struct ConstantTable {
  int32_t set_index;
  uint32_t count[kExecStages];
  platform::gpu::Buffer** buffers[kExecStages];  // "rcbbuf" arrays; an entry is null where creation failed
  ConstantTable* next;
};

// A render state that arrived while a target was pending.
struct DeferredState {
  int32_t value1;
  int32_t value2;
  uint8_t set;
};

// The deferred states, in the order they are carried out once the target is bound.
enum DeferredSlot : int32_t { kDeferDepthCompare, kDeferDepthWrite, kDeferCull, kDeferBlend, kDeferSlots };

struct PendingTarget {
  uint8_t pending;
  platform::gpu::RenderTargetView* color;
  platform::gpu::DepthStencilView* depth;
  uint8_t color_write;       // alpha is written when non-zero
  float viewport[4];         // x, y, width, height; depth 0 to 1
  int32_t scissor[4];        // left, top, right, bottom
  DeferredState deferred[kDeferSlots];
};
