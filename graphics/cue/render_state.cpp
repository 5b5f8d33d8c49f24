#include "graphics/cue/render_state.h"

#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

// Caches both values and answers as the state's handler does: the previous
// value 1 for the blend, stencil and colour-write states, the previous value
// 2 for the alpha test, else 1. Recording the changes into the current cue is
// the executor's side of each handler.
int32_t CacheState(GraphicSystem& gs, int32_t state, int32_t value1, int32_t value2) {
  RenderStateCache& cache = gs.render_states;
  const int32_t old1 = cache.value1[state];
  const int32_t old2 = cache.value2[state];
  cache.value1[state] = value1;
  cache.value2[state] = value2;
  switch (state) {
    case 0: case 13: case 15: case 16: case 17: case 18: case 19:
      return old1;
    case 2:
      return old2;
    default:
      return 1;
  }
}

int32_t RsBlend(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsAddressMode(GraphicSystem& gs, int32_t s, int32_t a, int32_t) { return CacheState(gs, s, a, -1); }
int32_t RsAlphaTest(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsFilter(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsDepthWrite(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsCull(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsDepthTest(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsDepthFunc(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsDepthCompare(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsPlainValue(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }

int32_t RsStencilFunc(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  gs.render_states.stencil_changed = 0;
  return CacheState(gs, s, a, b);
}

int32_t RsStencilFail(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  gs.render_states.stencil_changed = 1;
  return CacheState(gs, s, a, b);
}
int32_t RsStencilDepthFail(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return RsStencilFail(gs, s, a, b); }
int32_t RsStencilPass(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return RsStencilFail(gs, s, a, b); }

int32_t RsStencilRef(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsColorWrites(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsClear(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsNothing(GraphicSystem&, int32_t, int32_t, int32_t) { return 1; }
int32_t RsBeginCue0(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsBeginCue1(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsEndCue1(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }
int32_t RsEndCue0(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }

// The cue is not begun: neither open nor closed for this frame's draws.
int32_t ResetCue(GraphicSystem& gs, int32_t cue, uint32_t mask_bits) {
  gs.cue_state[cue] = 0;
  DrawMask &= ~mask_bits;
  return 1;
}
int32_t RsResetCue0(GraphicSystem& gs, int32_t, int32_t, int32_t) {
  return ResetCue(gs, 0, kDrawCue0Open | kDrawCue0Closed);
}
int32_t RsResetCue1(GraphicSystem& gs, int32_t, int32_t, int32_t) {
  return ResetCue(gs, 1, kDrawCue1Open | kDrawCue1Closed);
}

// The present runs at once: the frame's commands have already been carried
// out when the frame ends.
int32_t RsPresent(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  CacheState(gs, s, a, b);
  gs.ExecutePresent();
  return 1;
}

// Only later texture binds read it.
int32_t RsCompareSampler(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) { return CacheState(gs, s, a, b); }

}  // namespace

void InstallRenderStateHandlers(GraphicSystem& gs) {
  RenderStateHandler* h = gs.render_state_handlers;
  for (int32_t i = 0; i < kRenderStates; ++i) h[i] = nullptr;
  h[0] = RsBlend;
  h[1] = RsAddressMode;
  h[2] = RsAlphaTest;
  h[3] = RsFilter;
  h[5] = RsDepthWrite;
  h[6] = RsCull;
  h[7] = RsDepthTest;
  h[8] = RsDepthFunc;
  h[9] = RsDepthCompare;
  h[11] = RsPlainValue;
  h[13] = RsStencilFunc;
  h[15] = RsStencilFail;
  h[16] = RsStencilDepthFail;
  h[17] = RsStencilPass;
  h[18] = RsStencilRef;
  h[19] = RsColorWrites;
  h[21] = h[22] = h[35] = RsClear;
  h[23] = RsNothing;
  h[24] = RsBeginCue0;
  h[25] = RsBeginCue1;
  h[26] = RsEndCue1;
  h[29] = RsEndCue0;
  h[27] = h[31] = h[33] = RsResetCue0;
  h[28] = h[30] = h[32] = RsResetCue1;
  h[37] = RsPresent;
  h[39] = RsCompareSampler;
}

void ResetRenderStateCache(GraphicSystem& gs) {
  RenderStateCache& c = gs.render_states;
  auto set = [&c](int32_t state, int32_t v1, int32_t v2) {
    c.value1[state] = v1;
    c.value2[state] = v2;
  };
  set(1, 0, -1);
  set(2, 0, 0);
  for (int32_t state : {3, 5, 6, 7, 9, 11}) set(state, -1, 0);
  set(8, 0, 0);
  set(13, 4, 4);
  c.stencil_changed = 1;
  for (int32_t state : {15, 16, 17}) set(state, 16, 16);
  set(18, 0, 0);
  set(19, 0, 0);
  set(39, 0, 0);
}

void ResetStencilDefaults(GraphicSystem& gs) {
  RenderStateCache& c = gs.render_states;
  c.stencil_func[0] = c.stencil_func[1] = 4;
  for (auto& op : c.stencil_op) op[0] = op[1] = 17;
  c.stencil_ref = 0;
  c.color_writes_off = 0;
}

int32_t GraphicSystem::SetRenderState(int32_t state, int32_t value1, int32_t value2) {
  if (state < 0 || state >= kRenderStates || render_state_handlers[state] == nullptr) return 1;
  return render_state_handlers[state](*this, state, value1, value2);
}

void GraphicSystem::BindTextureSlot(TexRecord* record, int32_t, int32_t) { record->frame_stamp = frame_counter; }
