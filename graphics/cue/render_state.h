// Render states: small numbers with two 32-bit values each. A handler per
// state caches what was set and records a command when something changed;
// some states drive the command cues (open, close, present).
#pragma once

#include <cstdint>

struct GraphicSystem;

constexpr int32_t kRenderStates = 40;

using RenderStateHandler = int32_t (*)(GraphicSystem& gs, int32_t state, int32_t value1, int32_t value2);

// The values last set per state, and what the executor last applied.
struct RenderStateCache {
  int32_t value1[kRenderStates];
  int32_t value2[kRenderStates];
  uint8_t stencil_changed;
  // Executor side.
  int32_t depth_func;
  int32_t depth_write;
  int32_t stencil_func[2];     // front, back
  int32_t stencil_op[3][2];    // fail, depth fail, pass; front and back
  int32_t stencil_ref;
  uint8_t color_writes_off;
};

// Fills the handler table: the states that have no handler stay empty.
void InstallRenderStateHandlers(GraphicSystem& gs);
// The start values of the cached states.
void ResetRenderStateCache(GraphicSystem& gs);
// The executor's stencil state before anything was applied.
void ResetStencilDefaults(GraphicSystem& gs);
