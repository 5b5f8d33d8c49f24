#include "graphics/cue/render_state.h"

#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace gpu = platform::gpu;

namespace {

// The depth-compare value of "always", which a test that is off records.
constexpr int32_t kCompareAlways = 4;

void RecordState(GraphicSystem& gs, int32_t state, int32_t value1, int32_t value2,
                 CueReserve reserve = kCueReserveNone) {
  auto* p = static_cast<CueRenderState*>(
      gs.cues.CueCommand(gs.current_cue, kCueRenderState, sizeof(CueRenderState), reserve));
  if (p == nullptr) return;
  p->state = state;
  p->value1 = value1;
  p->value2 = value2;
}

// Caches both values; true when value 1 (and, with `both`, value 2) changed.
bool Cache(GraphicSystem& gs, int32_t state, int32_t value1, int32_t value2, bool both = false) {
  RenderStateCache& cache = gs.render_states;
  const bool changed = cache.value1[state] != value1 || (both && cache.value2[state] != value2);
  cache.value1[state] = value1;
  cache.value2[state] = value2;
  return changed;
}

int32_t& Value1(GraphicSystem& gs, int32_t state) { return gs.render_states.value1[state]; }
int32_t& Value2(GraphicSystem& gs, int32_t state) { return gs.render_states.value2[state]; }

// States recorded when value 1 changes: blend (0), filter (3), cull (6),
// the plain value 11 and colour writes (19). 0 and 19 answer the previous value 1.
int32_t RsOnChange(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  const int32_t old = Value1(gs, s);
  if (Cache(gs, s, a, b)) RecordState(gs, s, a, b);
  return s == 0 || s == 19 ? old : 1;
}

// Later texture binds read both directions from here: value 2 is -1, "as U".
int32_t RsAddressMode(GraphicSystem& gs, int32_t s, int32_t a, int32_t) {
  if (Cache(gs, s, a, -1)) RecordState(gs, s, a, -1);
  return 1;
}

int32_t RsAlphaTest(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  const int32_t old = Value2(gs, s);
  if (Cache(gs, s, a, b, true)) RecordState(gs, s, a, b);
  return old;
}

// Depth writes reach the device only while the depth test is on.
int32_t RsDepthWrite(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  if (Cache(gs, s, a, b) && Value1(gs, 7) != 0) RecordState(gs, s, a, b);
  return 1;
}

int32_t RsDepthTest(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  if (!Cache(gs, s, a, b)) return 1;
  if (a != 0) {
    RecordState(gs, 5, Value1(gs, 5), Value2(gs, 5));
    RecordState(gs, 8, Value1(gs, 8), Value2(gs, 8));
  } else {
    RecordState(gs, 5, 0, 0);
    RecordState(gs, 8, kCompareAlways, 0);
  }
  return 1;
}

// The compare function reaches the device only while both the compare and
// the test are on.
int32_t RsDepthFunc(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  if (Cache(gs, s, a, b) && Value1(gs, 9) != 0 && Value1(gs, 7) != 0) RecordState(gs, s, a, b);
  return 1;
}

int32_t RsDepthCompare(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  if (!Cache(gs, s, a, b)) return 1;
  if (a != 0) RecordState(gs, 8, Value1(gs, 8), Value2(gs, 8));
  else RecordState(gs, 8, kCompareAlways, 0);
  return 1;
}

// The stencil functions are sent again after any change of the operations,
// since the device state is built from both when they arrive.
int32_t RsStencilFunc(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  const int32_t old = Value1(gs, s);
  if (Cache(gs, s, a, b, true) || gs.render_states.stencil_changed != 0) RecordState(gs, s, a, b);
  gs.render_states.stencil_changed = 0;
  return old;
}

// Stencil operations (15 fail, 16 depth fail, 17 pass) and the stencil
// reference (18), recorded when either value changes.
int32_t RsOnEitherChange(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  const int32_t old = Value1(gs, s);
  if (Cache(gs, s, a, b, true)) {
    RecordState(gs, s, a, b);
    if (s != 18) gs.render_states.stencil_changed = 1;
  }
  return old;
}

int32_t RsClear(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  Cache(gs, s, a, b);
  RecordState(gs, s, a, b);
  return 1;
}

int32_t RsNothing(GraphicSystem&, int32_t, int32_t, int32_t) { return 1; }

// Opens a pass into the cue; the depth settings are sent again into it.
int32_t BeginPass(GraphicSystem& gs, int32_t state, int32_t cue, uint32_t open_bit) {
  if (gs.cue_state[cue] == 0) gs.SelectCue(cue);
  gs.cue_state[cue] = 1;
  DrawMask |= open_bit;
  RecordState(gs, state, gs.back_index, gs.prev_back_index);
  RenderStateCache& cache = gs.render_states;
  const int32_t resend[] = {8, 5, 7, 9};
  int32_t old[4];
  for (int i = 0; i < 4; ++i) {
    old[i] = cache.value1[resend[i]];
    cache.value1[resend[i]] = -1;
  }
  for (int i = 0; i < 4; ++i) gs.SetRenderState(resend[i], old[i], 0);
  return 1;
}

// Ends the pass: the stages mesh drawing bound beyond vertex and pixel are
// unbound, and the cue is closed, which executes it.
int32_t EndPass(GraphicSystem& gs, int32_t state, int32_t cue, uint32_t closed_bit) {
  if (gs.cue_state[cue] == 1) {
    for (int32_t stage_code : {kStageHull, kStageDomain, kStageGeometry}) {
      int32_t& set = gs.mesh_set[ExecStageOf(static_cast<uint32_t>(stage_code))];
      if (set < 0) continue;
      set = -1;
      for (const TexRecord*& bound : gs.bound_textures[stage_code]) bound = nullptr;
      if (auto* p = static_cast<CueShaderBind*>(gs.CueCommand(kCueShaderBind, sizeof(CueShaderBind)))) {
        p->index = -1;
        p->stage = static_cast<uint32_t>(stage_code);
      }
    }
    RecordState(gs, state, gs.back_index, gs.prev_back_index);
    gs.CloseCue(cue);
  }
  gs.cue_state[cue] = 2;
  DrawMask |= closed_bit;
  return 1;
}

int32_t RsBeginCue0(GraphicSystem& gs, int32_t s, int32_t, int32_t) { return BeginPass(gs, s, 0, kDrawCue0Open); }
int32_t RsBeginCue1(GraphicSystem& gs, int32_t s, int32_t, int32_t) { return BeginPass(gs, s, 1, kDrawCue1Open); }
int32_t RsEndCue1(GraphicSystem& gs, int32_t s, int32_t, int32_t) { return EndPass(gs, s, 1, kDrawCue1Closed); }
int32_t RsEndCue0(GraphicSystem& gs, int32_t s, int32_t, int32_t) { return EndPass(gs, s, 0, kDrawCue0Closed); }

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

// The present closes the current cue, which executes it at once. It keeps
// room in a full cue: without it the frame in flight would never retire.
int32_t RsPresent(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  RecordState(gs, s, a, b, kCueReservePresent);
  gs.CloseCue(gs.current_cue);
  return 1;
}

// Only later texture binds read it.
int32_t RsCompareSampler(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  Cache(gs, s, a, b);
  return 1;
}

// ---- executor side -------------------------------------------------------------------

gpu::Comparison StencilFuncOf(int32_t code) {
  switch (code) {
    case 2:
    case 17: return gpu::Comparison::Greater;
    case 3: return gpu::Comparison::Equal;
    case 5: return gpu::Comparison::LessEqual;
    default: return gpu::Comparison::Always;  // 0 and 4; other codes have no device value
  }
}

// Increment and decrement wrap: a volume counts its faces in front of the
// scene up and down in whatever order its triangles come, and a count that
// stopped at 0 would leave a mark where one face went down before the other
// came up.
gpu::StencilOp StencilOpOf(int32_t code) {
  switch (code) {
    case 0: return gpu::StencilOp::Replace;
    case 1: return gpu::StencilOp::Incr;
    case 14: return gpu::StencilOp::Decr;
    case 17: return gpu::StencilOp::Zero;
    default: return gpu::StencilOp::Keep;  // 16; other codes have no device value
  }
}

struct BlendFactors {
  gpu::BlendFactor src, dest;
  gpu::BlendOp op;
};

BlendFactors BlendOf(int32_t mode) {
  using F = gpu::BlendFactor;
  using O = gpu::BlendOp;
  switch (mode) {
    case 0: return {F::SrcAlpha, F::InvSrcAlpha, O::Add};
    case 1: return {F::SrcAlpha, F::One, O::Add};
    case 2: return {F::DestColor, F::Zero, O::Add};
    case 3: return {F::Zero, F::One, O::Add};
    case 9: return {F::One, F::One, O::Add};
    case 14: return {F::SrcAlpha, F::One, O::RevSubtract};
    case 15: return {F::SrcAlpha, F::One, O::Subtract};
    default: return {F::One, F::Zero, O::Add};
  }
}

// The slot a state waits in while a target is pending; -1 for states that
// are not deferred.
int32_t DeferredSlotOf(int32_t state) {
  switch (state) {
    case 8: return kDeferDepthCompare;
    case 5: return kDeferDepthWrite;
    case 0: return kDeferBlend;
    default: return -1;
  }
}

float Channel(int32_t rgb, int shift) {
  return static_cast<float>((static_cast<uint32_t>(rgb) >> shift) & 0xFFu) / 255.0f;
}

// Each state has a handler of its own, except the groups that share one.
template <int32_t kState, RenderStateHandler kShared>
int32_t Own(GraphicSystem& gs, int32_t s, int32_t a, int32_t b) {
  return kShared(gs, s, a, b);
}

}  // namespace

void InstallRenderStateHandlers(GraphicSystem& gs) {
  RenderStateHandler* h = gs.render_state_handlers;
  for (int32_t i = 0; i < kRenderStates; ++i) h[i] = nullptr;
  h[0] = Own<0, RsOnChange>;
  h[3] = Own<3, RsOnChange>;
  h[6] = Own<6, RsOnChange>;
  h[11] = Own<11, RsOnChange>;
  h[19] = Own<19, RsOnChange>;
  h[1] = RsAddressMode;
  h[2] = RsAlphaTest;
  h[5] = RsDepthWrite;
  h[7] = RsDepthTest;
  h[8] = RsDepthFunc;
  h[9] = RsDepthCompare;
  h[13] = RsStencilFunc;
  h[15] = Own<15, RsOnEitherChange>;
  h[16] = Own<16, RsOnEitherChange>;
  h[17] = Own<17, RsOnEitherChange>;
  h[18] = Own<18, RsOnEitherChange>;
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

// A state outside the table is treated as a state without a handler.
int32_t GraphicSystem::SetRenderState(int32_t state, int32_t value1, int32_t value2) {
  if (state < 0 || state >= kRenderStates || render_state_handlers[state] == nullptr) return 1;
  return render_state_handlers[state](*this, state, value1, value2);
}

int32_t GraphicSystem::GetRenderStateValue(int32_t state) const {
  switch (state) {
    case 0: case 3: case 5: case 6: case 9: case 11:
      return render_states.value1[state];
    case 2:
      return render_states.value1[2] != 0 ? render_states.value2[2] : 0;
    default:
      return -1;
  }
}

void GraphicSystem::BindTextureSlot(TexRecord* record, int32_t reg, int32_t stage) {
  if (record == nullptr) return;
  const bool cached = stage >= 0 && stage < kConstantCacheStages && reg >= 0 && reg < kConstantCacheRegisters;
  if (cached && bound_textures[stage][reg] == record) return;
  auto* p = static_cast<CueTextureBind*>(CueCommand(kCueTextureBind, sizeof(CueTextureBind)));
  if (p == nullptr) return;
  p->view = record->view;
  p->filter = static_cast<uint32_t>(render_states.value1[3]);
  p->address_u = render_states.value1[1];
  p->address_v = render_states.value2[1];
  p->reg = static_cast<uint32_t>(reg);
  p->stage = static_cast<uint32_t>(stage);
  p->comparison = render_states.value1[39] != 0 ? 1 : 0;
  if (cached) bound_textures[stage][reg] = record;
  record->frame_stamp = frame_counter;
}

// ---- the render-state executor ---------------------------------------------------------

void GraphicSystem::BuildBlend() {
  const BlendFactors color = render_states.color_writes_off != 0
                                 ? BlendFactors{gpu::BlendFactor::Zero, gpu::BlendFactor::One, gpu::BlendOp::Add}
                                 : BlendOf(blend_mode);
  gpu::BlendDesc desc;
  gpu::TargetBlendDesc& t = desc.target[0];
  t.enable = true;
  t.src = color.src;
  t.dest = color.dest;
  t.op = color.op;
  t.src_alpha = gpu::BlendFactor::One;
  t.dest_alpha = gpu::BlendFactor::Zero;
  t.op_alpha = gpu::BlendOp::Add;
  t.write_mask = gpu::kWriteRed | gpu::kWriteGreen | gpu::kWriteBlue | (alpha_write != 0 ? gpu::kWriteAlpha : 0);
  BindBlend(desc);
}

// The stencil part of the bound depth-stencil state from the stored
// functions and operations.
void GraphicSystem::BuildStencil() {
  RenderStateCache& c = render_states;
  gpu::DepthStencilDesc desc = BoundDepthDesc();
  bool enable = false;
  gpu::StencilFaceDesc* faces[2] = {&desc.front, &desc.back};
  for (int face = 0; face < 2; ++face) {
    gpu::StencilFaceDesc& f = *faces[face];
    f.func = StencilFuncOf(c.stencil_func[face]);
    f.fail = StencilOpOf(c.stencil_op[0][face]);
    f.depth_fail = StencilOpOf(c.stencil_op[1][face]);
    f.pass = StencilOpOf(c.stencil_op[2][face]);
    enable = enable || f.func != gpu::Comparison::Always || f.fail != gpu::StencilOp::Keep ||
             f.depth_fail != gpu::StencilOp::Keep || f.pass != gpu::StencilOp::Keep;
  }
  desc.stencil_enable = enable;
  BindDepthState(desc, static_cast<uint32_t>(c.stencil_ref));
}

void GraphicSystem::ExecuteRenderState(int32_t state, int32_t value1, int32_t value2) {
  if (context == nullptr || device == nullptr) return;
  const int32_t slot = DeferredSlotOf(state);
  if (pending.pending != 0 && slot >= 0) {
    pending.deferred[slot] = DeferredState{value1, value2, 1};
    return;
  }
  RenderStateCache& c = render_states;
  switch (state) {
    case 0:
      blend_mode = value1;
      BuildBlend();
      break;
    case 5: {
      c.depth_write = value1 != 0 ? 1 : 0;
      gpu::DepthStencilDesc desc = BoundDepthDesc();
      desc.depth_write = c.depth_write != 0;
      BindDepthState(desc, bound_stencil_ref);
      break;
    }
    case 6: {
      if (value1 < 0 || value1 > 2) break;  // no other cull modes
      gpu::RasterizerDesc desc = BoundRasterizerDesc();
      desc.cull = value1 == 1 ? gpu::CullMode::None : gpu::CullMode::Back;
      desc.front_ccw = value1 == 2;
      BindRasterizer(desc);
      break;
    }
    case 8: {
      c.depth_func = value1;
      gpu::DepthStencilDesc desc = BoundDepthDesc();
      desc.depth_func = DepthFuncOf(value1);
      BindDepthState(desc, bound_stencil_ref);
      break;
    }
    case 13:
      c.stencil_func[0] = value1;
      c.stencil_func[1] = value2;
      BuildStencil();
      break;
    case 15:
    case 16:
    case 17:
      c.stencil_op[state - 15][0] = value1;
      c.stencil_op[state - 15][1] = value2;
      break;
    case 18:
      c.stencil_ref = value1;
      BindDepthState(BoundDepthDesc(), static_cast<uint32_t>(value1));
      break;
    case 19:
      // Rebuilt with the blend mode last applied, so that turning colour
      // writes back on restores the blending in force.
      c.color_writes_off = value1 != 0 ? 1 : 0;
      BuildBlend();
      break;
    case 21:
    case 35: {
      const float rgba[4] = {Channel(value1, 16), Channel(value1, 8), Channel(value1, 0), 1.0f};
      if (bound_color != nullptr) context->ClearRenderTargetView(bound_color, rgba);
      if (state == 21 && bound_depth != nullptr)
        context->ClearDepthStencilView(bound_depth, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 0);
      break;
    }
    case 22:
      if (bound_depth != nullptr)
        context->ClearDepthStencilView(bound_depth, gpu::kClearDepth, static_cast<float>(value1) / 65535.0f, 0);
      break;
    case 24:
    case 25:
      PendBackBuffer(value1);
      break;
    case 26:
    case 29:
      pending.pending = 0;
      break;
    case 37:
      ExecutePresent();
      break;
    default:
      break;
  }
}
