/*
 * Drains the submitted command cues and turns each command into calls on the immediate context.
 * ExecuteCues walks the submit ring and passes commands one by one to ExecuteCommand while it
 * holds the device lock. A target change is only noted in pending; the first later command that
 * draws or otherwise depends on it makes ApplyPendingTarget bind it and then replay the deferred
 * render states. Rasterizer and depth changes read the bound description, alter some fields and
 * bind the object for the result. Constant uploads use the buffers of the current constant table
 * where it has one, and pooled buffers elsewhere.
 */
#include "graphics/cue/executor.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/cue/state_objects.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"
#include "graphics/texture/render_target.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/shader_container.h"

namespace gpu = platform::gpu;

namespace {

// Indexed by ExecStage, so the order must follow that enum; a swapped pair would send shaders and
// buffers to the wrong stage.
constexpr gpu::Stage kGpuStages[kExecStages] = {gpu::Stage::Vertex, gpu::Stage::Hull, gpu::Stage::Domain,
                                                 gpu::Stage::Geometry, gpu::Stage::Pixel};
constexpr int32_t kMaxPatchPoints = 32;
// The render states carried out from the deferred slots, in slot order.
constexpr int32_t kDeferredStates[kDeferSlots] = {8, 5, 6, 0};
// Shader-resource registers of the pixel stage unbound before a new target,
// so that no texture is bound as input and output at once.
constexpr uint32_t kUnboundInputs = 4;

// Whether a command must see the pending target bound first: everything but
// target changes and the render states that are deferred or set a new target.
bool NeedsTarget(const ::CueCommand& command) {
  if (command.code == kCueTarget || command.code == 9) return false;
  // A null payload counts as needing the target, which also keeps the state lookup below from
  // reading through it.
  if (command.code != kCueRenderState || command.payload == nullptr) return true;
  const int32_t state = static_cast<const CueRenderState*>(command.payload)->state;
  return state != 24 && state != 25 && state != 5 && state != 8 && state != 0;
}

// Clears *draws for any other primitive value, 2 and 3 included; ExecuteDraw then returns without
// issuing the draw.
gpu::Topology TopologyOf(uint8_t primitive, bool* draws) {
  *draws = true;
  switch (primitive) {
    case 0: return gpu::Topology::TriangleList;
    case 1: return gpu::Topology::TriangleStrip;
    case 4: return gpu::Topology::LineList;
    case 5: return gpu::Topology::LineStrip;
    default: *draws = false; return gpu::Topology::Undefined;
  }
}

// Modes other than 1 and 2 wrap, negative ones included, so SamplerFor has to handle its -1 case
// before calling this.
gpu::AddressMode AddressOf(int32_t mode) {
  return mode == 1 ? gpu::AddressMode::Clamp : mode == 2 ? gpu::AddressMode::Mirror : gpu::AddressMode::Wrap;
}

gpu::SamplerDesc SamplerFor(const CueTextureBind& bind, uint8_t filter_setting) {
  gpu::SamplerDesc s;
  // Comparison samplers ignore the bind's filter and address modes. The white border reads as
  // depth 1.0, so with LessEqual a reference of at most 1.0 passes outside the texture.
  if (bind.comparison != 0) {
    s.filter = gpu::Filter::ComparisonMinMagLinearMipPoint;
    s.address_u = s.address_v = s.address_w = gpu::AddressMode::Border;
    for (float& c : s.border_color) c = 1.0f;
    s.comparison = gpu::Comparison::LessEqual;
    s.min_lod = -FLT_MAX;
    s.max_lod = FLT_MAX;
    return s;
  }
  // Point sampling is the fallback: it stays for bind filters other than 1 and 2, and for filter 1
  // when the setting is 0 or above 6.
  s.filter = gpu::Filter::MinMagMipPoint;
  if (bind.filter == 1) {
    if (filter_setting == 1) s.filter = gpu::Filter::MinMagLinearMipPoint;
    else if (filter_setting == 2) s.filter = gpu::Filter::MinMagMipLinear;
    else if (filter_setting >= 3 && filter_setting <= 6) {
      s.filter = gpu::Filter::Anisotropic;
      // Settings 3 to 6 double the anisotropy each step: 3 gives 1 << 1 = 2, 4 gives 4, 5 gives 8
      // and 6 gives 16.
      s.max_anisotropy = 1u << (filter_setting - 2);
    }
  } else if (bind.filter == 2) {
    s.filter = gpu::Filter::MinMagMipLinear;
  }
  s.address_u = AddressOf(bind.address_u);
  // An address_v of -1 means the same as u: address_u 1 with address_v -1 clamps both axes.
  s.address_v = bind.address_v == -1 ? s.address_u : AddressOf(bind.address_v);
  s.address_w = gpu::AddressMode::Wrap;
  s.min_lod = 0.0f;
  s.max_lod = FLT_MAX;
  return s;
}

gpu::Texture2D* TextureOf(CTexMgr* tex, int32_t slot) { return tex != nullptr ? tex->GetTexture(slot) : nullptr; }

}  // namespace

int32_t ExecStageOf(uint32_t stage_code) {
  switch (stage_code) {
    case 5: return kExecVertex;
    case 2: return kExecHull;
    case 3: return kExecDomain;
    case 4: return kExecGeometry;
    case 6: return kExecPixel;
    // The result indexes kGpuStages and the per-stage arrays, so callers must test for a negative
    // value and drop the command.
    default: return -1;
  }
}

gpu::Comparison DepthFuncOf(int32_t code) {
  switch (code) {
    case 2: return gpu::Comparison::Greater;
    case 3: return gpu::Comparison::Equal;
    case 4: return gpu::Comparison::Always;
    case 5: return gpu::Comparison::Less;
    default: return gpu::Comparison::LessEqual;
  }
}

// ---- bound state objects -------------------------------------------------------------

gpu::RasterizerDesc GraphicSystem::BoundRasterizerDesc() const {
  gpu::RasterizerDesc desc;
  // With nothing bound yet the default-constructed description is returned, so callers can change
  // single fields without a special case for the first bind.
  if (bound_rasterizer != nullptr) bound_rasterizer->GetDesc(&desc);
  return desc;
}

gpu::DepthStencilDesc GraphicSystem::BoundDepthDesc() const {
  gpu::DepthStencilDesc desc;
  if (bound_depth_state != nullptr) bound_depth_state->GetDesc(&desc);
  return desc;
}

// State objects are never changed in place: the object of the new
// description is bound instead. Each distinct description is made once and
// kept while the device lives; one made beyond what is kept (or with no
// keeper) serves its bind alone: *owned is set, and once bound it goes to
// the release ring, which frees it when the device is done with it.
template <class State, class Desc>
State* GraphicSystem::StateObjectFor(const Desc& desc,
                                     State* (StateObjects::*kept_object)(gpu::Device*, const Desc&, bool*),
                                     gpu::Result (gpu::Device::*make)(const Desc&, State**), bool* owned) {
  // Stays false when the object is made directly on the device, which makes that object owned by
  // the caller for one bind.
  bool kept = false;
  State* state = nullptr;
  if (state_objects != nullptr) {
    state = (state_objects->*kept_object)(device, desc, &kept);
  } else if (gpu::Failed((device->*make)(desc, &state))) {
    // The callers test only the pointer, so a failed creation has to come back as null.
    state = nullptr;
  }
  *owned = state != nullptr && !kept;
  return state;
}

void GraphicSystem::BindRasterizer(const gpu::RasterizerDesc& desc) {
  bool owned = false;
  gpu::RasterizerState* state =
      StateObjectFor(desc, &StateObjects::Rasterizer, &gpu::Device::CreateRasterizerState, &owned);
  // On failure the earlier object stays bound and bound_rasterizer still names it, so the next
  // read of the description matches the device.
  if (state == nullptr) return;
  context->RSSetState(state);
  bound_rasterizer = state;
  // Must follow RSSetState. With a full ring PushGpuRelease may drop the reference at once, and
  // then only the context's own reference keeps the object alive.
  if (owned) PushGpuRelease(state);
}

void GraphicSystem::BindDepthState(const gpu::DepthStencilDesc& desc, uint32_t stencil_ref) {
  bool owned = false;
  gpu::DepthStencilState* state =
      StateObjectFor(desc, &StateObjects::DepthStencil, &gpu::Device::CreateDepthStencilState, &owned);
  if (state == nullptr) return;
  context->OMSetDepthStencilState(state, stencil_ref);
  bound_depth_state = state;
  // The reference value is not part of the state object, so it is kept apart for
  // ApplyPendingTarget to pass again when it rebinds the depth state.
  bound_stencil_ref = stencil_ref;
  if (owned) PushGpuRelease(state);
}

void GraphicSystem::BindBlend(const gpu::BlendDesc& desc) {
  bool owned = false;
  gpu::BlendState* state = StateObjectFor(desc, &StateObjects::Blend, &gpu::Device::CreateBlendState, &owned);
  if (state == nullptr) return;
  // The blend factor is fixed at zero and the sample mask lets all samples through. Unlike the
  // rasterizer and depth objects, the blend object is not remembered here, so a caller must supply
  // a whole description.
  const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  context->OMSetBlendState(state, factor, 0xFFFFFFFFu);
  if (owned) PushGpuRelease(state);
}

// ---- running the cues ----------------------------------------------------------------

void GraphicSystem::ExecuteCues() {
  // Guards the submit ring. The device lock is taken inside this one, so code that needs both must
  // take them in the same order or risk a deadlock.
  sync_sema.Lock();
  while (submit_read != submit_write) {
    // ExecutePresent sets in_frame back to 0, so this gap opens once for each presented frame
    // rather than for each cue.
    if (in_frame == 0) {
      // Before the first cue of a frame the lock is given up for a moment.
      sync_sema.Unlock();
      sync_sema.Lock();
      in_frame = 1;
    }
    CommandCue& cue = cues.cue[submitted[submit_read] & 1];
    {
      SemaGuard device_lock(device_sema);
      while (cue.commands != nullptr && cue.read != cue.write) {
        // The command is copied and the read index moved on before it runs, so nothing below
        // depends on the ring entry. The payload is still only pointed at and must outlive the
        // call.
        const ::CueCommand command = cue.commands[cue.read];
        cue.read = cue.read + 1 == kCueCommands ? 0 : cue.read + 1;
        // A target command followed by a draw binds the target here, just before the draw. Two
        // target commands in a row bind only the second, because the first is replaced while still
        // pending.
        if (pending.pending != 0 && NeedsTarget(command)) ApplyPendingTarget();
        // The end command closes one submission. The read index is already past it, so the next
        // submission of the same cue resumes with the command after it.
        if (command.code == kCueEnd) break;
        ExecuteCommand(command);
      }
    }
    // Advanced only after the cue's commands have run, so a submission stays in the ring while it
    // is being worked on.
    submit_read = (submit_read + 1) % kSubmitRing;
  }
  sync_sema.Unlock();
}

void GraphicSystem::ExecuteCommand(const ::CueCommand& command) {
  const void* p = command.payload;
  if (p == nullptr || context == nullptr) return;
  switch (command.code) {
    case kCueDraw: ExecuteDraw(*static_cast<const CueDraw*>(p)); break;
    case kCueTextureBind: ExecuteTextureBind(*static_cast<const CueTextureBind*>(p)); break;
    case kCueRenderState: {
      const auto& c = *static_cast<const CueRenderState*>(p);
      ExecuteRenderState(c.state, c.value1, c.value2);
      break;
    }
    // Only switches the table; the constant uploads that follow look up their buffers in it.
    case kCueConstantTable: constant_table = static_cast<const CueConstantTable*>(p)->table; break;
    case kCueConstants: ExecuteConstants(*static_cast<const CueConstants*>(p)); break;
    case kCueBufferUpdate: {
      const auto& c = *static_cast<const CueBufferUpdate*>(p);
      UpdateGivenBytes(c.buffer, c.data, c.bytes);
      break;
    }
    case kCueConstantBind: {
      const auto& c = *static_cast<const CueConstantBind*>(p);
      const int32_t stage = ExecStageOf(c.stage);
      if (stage >= 0) context->SetConstantBuffers(kGpuStages[stage], c.reg, 1, &c.buffer);
      break;
    }
    case kCueShaderBind: ExecuteShaderBind(*static_cast<const CueShaderBind*>(p)); break;
    case kCueTarget: ExecuteTarget(*static_cast<const CueTarget*>(p)); break;
    case kCueCopy: {
      // The slots are read now: one released since it was recorded copies nothing.
      const auto& c = *static_cast<const CueCopy*>(p);
      gpu::Texture2D* destination = TextureOf(tex_mgr, c.destination);
      // Picks one of the two screen textures: the recorded index itself for the current frame, the
      // other one otherwise. With back_index 1 and current_frame 0, (1 & 1) ^ 1 gives texture 0.
      const int32_t back = c.current_frame != 0 ? c.back_index & 1 : (c.back_index & 1) ^ 1;
      gpu::Texture2D* source = c.source != nullptr ? TextureOf(tex_mgr, *c.source) : screen_texture[back];
      if (destination != nullptr && source != nullptr) context->CopyResource(destination, source);
      break;
    }
    case kCueResolve: {
      const auto& c = *static_cast<const CueResolve*>(p);
      // Both fields point at slot numbers that are read only now, so the variables behind them
      // must still exist when the cue runs.
      if (c.source == nullptr || c.destination == nullptr) break;
      gpu::Texture2D* source = TextureOf(tex_mgr, *c.source);
      gpu::Texture2D* destination = TextureOf(tex_mgr, *c.destination);
      if (source != nullptr && destination != nullptr)
        context->ResolveSubresource(destination, 0, source, 0, gpu::Format::R8G8B8A8_UNORM);
      break;
    }
    case kCueShaderSet: ExecuteShaderSet(static_cast<const CueShaderSet*>(p)->set); break;
    case kCueDepthBias: {
      const auto& c = *static_cast<const CueDepthBias*>(p);
      // Starting from the bound description keeps the cull and fill modes; only the two bias
      // fields change.
      gpu::RasterizerDesc desc = BoundRasterizerDesc();
      desc.depth_bias = c.bias;
      desc.slope_scaled_depth_bias = static_cast<float>(c.slope_scaled);
      BindRasterizer(desc);
      break;
    }
    case kCueViewRect: {
      const auto& c = *static_cast<const CueViewRect*>(p);
      // Right and bottom are exclusive: left 10 and right 110 give a viewport 100 wide. The
      // rectangle holds until another one is set, and binding a pending target replaces it with
      // the whole target area.
      const gpu::ScissorRect rect{c.left, c.top, c.right, c.bottom};
      context->RSSetScissorRects(1, &rect);
      gpu::Viewport viewport;
      viewport.x = static_cast<float>(c.left);
      viewport.y = static_cast<float>(c.top);
      viewport.width = static_cast<float>(c.right - c.left);
      viewport.height = static_cast<float>(c.bottom - c.top);
      context->RSSetViewports(1, &viewport);
      break;
    }
    default:
      break;
  }
}

void GraphicSystem::ExecuteDraw(const CueDraw& c) {
  const uint32_t offset = 0;
  // Indices are read as 32 bits wide, so a buffer of 16-bit indices cannot be drawn through this
  // command.
  context->IASetIndexBuffer(c.index_buffer, gpu::Format::R32_UINT, 0);
  context->IASetVertexBuffers(0, 1, &c.vertex_buffer, &c.stride, &offset);
  if (c.primitive != last_primitive) {
    bool draws = false;
    gpu::Topology topology = TopologyOf(c.primitive, &draws);
    if (draws && bound_shader[kExecHull] >= 0) {
      // A hull shader bound by its own command draws patches; a count
      // outside what a patch list can hold draws nothing.
      draws = hull_points >= 1 && hull_points <= kMaxPatchPoints;
      // The patch-list topologies are consecutive, so three control points give PatchList1 + 3 -
      // 1, which is PatchList3. For a count out of range the value is meaningless, but the return
      // below comes before its use.
      topology = static_cast<gpu::Topology>(static_cast<uint32_t>(gpu::Topology::PatchList1) + hull_points - 1);
    }
    // Leaves before last_primitive is updated, so a following draw with the same primitive is
    // examined again instead of being taken as already set.
    if (!draws) return;
    context->IASetPrimitiveTopology(topology);
    last_primitive = c.primitive;
  }
  // Wireframe lasts for this draw alone: the fill goes to Wireframe before it and to Solid after
  // it, while the other rasterizer fields carry over through the bound description.
  if (c.wireframe != 0) {
    gpu::RasterizerDesc desc = BoundRasterizerDesc();
    desc.fill = gpu::FillMode::Wireframe;
    BindRasterizer(desc);
  }
  context->DrawIndexed(c.index_count, 0, 0);
  if (c.wireframe != 0) {
    gpu::RasterizerDesc desc = BoundRasterizerDesc();
    desc.fill = gpu::FillMode::Solid;
    BindRasterizer(desc);
  }
}

void GraphicSystem::ExecuteTextureBind(const CueTextureBind& c) {
  const int32_t stage = ExecStageOf(c.stage);
  if (stage < 0) return;
  // The filter setting is read when the command runs, so a changed setting takes effect with the
  // next texture bind.
  const gpu::SamplerDesc desc = SamplerFor(c, GetGraphicsHost().GetSettingByte(kSettingTextureFilter));
  bool owned = false;
  gpu::SamplerState* sampler =
      StateObjectFor(desc, &StateObjects::Sampler, &gpu::Device::CreateSamplerState, &owned);
  // Without a sampler the register keeps the one it had, and the view below is bound all the same.
  // Sampler and view share one register number.
  if (sampler != nullptr) {
    context->SetSamplers(kGpuStages[stage], c.reg, 1, &sampler);
    if (owned) PushGpuRelease(sampler);
  }
  context->SetShaderResources(kGpuStages[stage], c.reg, 1, &c.view);
}

// Updates the bytes given and no more: the buffer may be larger than the
// data (a shader's constant buffer larger than the words sent), and the
// bytes after the data are not the caller's.
void GraphicSystem::UpdateGivenBytes(gpu::Buffer* buffer, const void* data, uint32_t bytes) {
  if (buffer == nullptr || data == nullptr) return;
  gpu::BufferDesc desc;
  buffer->GetDesc(&desc);
  // Data longer than the buffer is cut to its size: 80 bytes for a 64-byte buffer copy 64. Shorter
  // data takes the box below, so 48 bytes for that buffer leave the last 16 alone.
  if (bytes >= desc.byte_width) {
    context->UpdateSubresource(buffer, 0, nullptr, data, desc.byte_width, 1);
    return;
  }
  // For a buffer the box counts bytes along x, with a single row and a single slice.
  const gpu::Box box{0, 0, 0, bytes, 1, 1};
  context->UpdateSubresource(buffer, 0, &box, data, bytes, 1);
}

void GraphicSystem::ExecuteConstants(const CueConstants& c) {
  const int32_t stage = ExecStageOf(c.stage);
  if (stage < 0) return;
  gpu::Buffer* buffer = nullptr;
  // Vertex-stage uploads always take a pooled buffer.
  if (constant_table != nullptr && stage != kExecVertex && c.reg < constant_table->count[stage])
    buffer = constant_table->buffers[stage][c.reg];
  // Reached for the vertex stage, with no table in use, for a register past the table's count, or
  // for a table entry that is null. The count is in four-byte words, so 5 words ask for 20 bytes.
  if (buffer == nullptr) buffer = vram.AllocCue(c.count * 4, kVramConstant, 0);
  if (buffer == nullptr) return;
  UpdateGivenBytes(buffer, c.words, c.count * 4);
  context->SetConstantBuffers(kGpuStages[stage], c.reg, 1, &buffer);
}

void GraphicSystem::ExecuteShaderBind(const CueShaderBind& c) {
  const int32_t stage = ExecStageOf(c.stage);
  if (stage < 0) return;
  // Index -1 (or any index outside the table) binds no shader.
  const ShaderSetRecord* set = c.index >= 0 && c.index < kShaderSets ? &shader_sets[c.index] : nullptr;
  const int32_t ids[kExecStages] = {set != nullptr ? set->vertex : -1, set != nullptr ? set->hull : -1,
                                    set != nullptr ? set->domain : -1, set != nullptr ? set->geometry : -1,
                                    set != nullptr ? set->pixel : -1};
  const int32_t id = ids[stage];
  ShaderCache* cache = shader_cache;
  // A null shader unbinds the stage, which is what an id of -1 or a missing cache leads to.
  context->SetShader(kGpuStages[stage], id >= 0 && cache != nullptr ? cache->GetShaderObject(id) : nullptr);
  // An input layout has to match the input signature of the vertex shader, so the two are changed
  // together.
  if (stage == kExecVertex)
    context->IASetInputLayout(id >= 0 && cache != nullptr ? cache->GetShaderLayout(id) : nullptr);
  // ExecuteDraw uses this as the control-point count of its patch list. Zero, set when no shader
  // set is given, falls outside its accepted range.
  if (stage == kExecHull) hull_points = set != nullptr ? set->value : 0;
  bound_shader[stage] = id;
}

void GraphicSystem::ExecuteShaderSet(const ShaderSet* set) {
  shader_set = set;
  // The set is recorded even when it is null or lacks a vertex shader, but then the device
  // bindings and bound_shader stay as they were.
  if (set == nullptr || set->vertex < 0) return;
  ShaderCache* cache = shader_cache;
  context->SetShader(gpu::Stage::Vertex, cache != nullptr ? cache->GetShaderObject(set->vertex) : nullptr);
  context->IASetInputLayout(cache != nullptr ? cache->GetShaderLayout(set->vertex) : nullptr);
  // Marks a shader that came from a whole set: -2 here, -1 for none, and an id of zero or more for
  // one bound by its own command. The patch test in ExecuteDraw accepts only the last kind.
  bound_shader[kExecVertex] = -2;
  const int32_t ids[kExecStages] = {set->vertex, set->hull, set->domain, set->geometry, set->pixel};
  for (int32_t stage : {kExecHull, kExecDomain, kExecGeometry, kExecPixel}) {
    // A stage the set has no shader for keeps its device binding; the
    // recording side unbinds it where it must.
    if (ids[stage] < 0) {
      bound_shader[stage] = -1;
      continue;
    }
    context->SetShader(kGpuStages[stage], cache != nullptr ? cache->GetShaderObject(ids[stage]) : nullptr);
    bound_shader[stage] = -2;
  }
  // A set without a hull shader leaves the earlier count in place.
  if (set->hull >= 0) hull_points = set->hull_param;
}

void GraphicSystem::ExecuteTarget(const CueTarget& c) {
  // Cleared first, so an unknown kind or a null target leaves nothing pending and the target
  // already bound stays in use. A pending target that was never needed is dropped without being
  // bound.
  pending.pending = 0;
  if (c.kind == 0) {
    PendBackBuffer(back_index);
  } else if (c.kind == 4 && c.target != nullptr) {
    // A negative colour slot gives a null colour view, which makes a depth-only target.
    pending.color = c.target->color_slot >= 0 ? c.target->view : nullptr;
    pending.depth = c.target->depth != nullptr ? c.target->depth->view : nullptr;
    pending.color_write = c.target->option;
    SetPendingArea(c.target->width, c.target->height);
    pending.pending = 1;
  }
}

// The screen target of the index with the shared depth target, over the
// render size, without the states deferred for an earlier target.
void GraphicSystem::PendBackBuffer(int32_t index) {
  // The mask keeps the index within the two screen targets.
  pending.color = screen_target_view[index & 1];
  pending.depth = depth_view;
  pending.color_write = 0;
  for (DeferredState& slot : pending.deferred) slot = DeferredState{};
  SetPendingArea(GetGraphicsHost().GetScreenWidth(), GetGraphicsHost().GetScreenHeight());
  pending.pending = 1;
}

// The pending target's viewport is the whole target, its scissor the same.
void GraphicSystem::SetPendingArea(int32_t width, int32_t height) {
  pending.viewport[0] = pending.viewport[1] = 0.0f;
  pending.viewport[2] = static_cast<float>(width);
  pending.viewport[3] = static_cast<float>(height);
  pending.scissor[0] = pending.scissor[1] = 0;
  pending.scissor[2] = width - 1;
  pending.scissor[3] = height - 1;
}

void GraphicSystem::ApplyPendingTarget() {
  if (pending.pending == 0 || context == nullptr) return;
  gpu::ShaderResourceView* none[kUnboundInputs] = {};
  context->SetShaderResources(gpu::Stage::Pixel, 0, kUnboundInputs, none);
  // Either view may be null; a null colour view with a depth view renders depth alone.
  context->OMSetRenderTargets(1, &pending.color, pending.depth);
  bound_color = pending.color;
  bound_depth = pending.depth;
  gpu::Viewport viewport;
  viewport.x = pending.viewport[0];
  viewport.y = pending.viewport[1];
  viewport.width = pending.viewport[2];
  viewport.height = pending.viewport[3];
  context->RSSetViewports(1, &viewport);
  alpha_write = pending.color_write;
  const gpu::ScissorRect scissor{pending.scissor[0], pending.scissor[1], pending.scissor[2], pending.scissor[3]};
  context->RSSetScissorRects(1, &scissor);

  // Only the comparison and the write flag are taken from render_states. The stencil fields come
  // from the bound description, and the stencil reference is passed again unchanged.
  gpu::DepthStencilDesc depth = BoundDepthDesc();
  depth.depth_func = DepthFuncOf(render_states.depth_func);
  depth.depth_write = render_states.depth_write != 0;
  BindDepthState(depth, bound_stencil_ref);

  // Has to be cleared before the replay, because render states that arrive while a target is
  // pending are put into the deferred slots instead of being carried out.
  pending.pending = 0;
  for (int32_t slot = 0; slot < kDeferSlots; ++slot) {
    DeferredState& deferred = pending.deferred[slot];
    if (deferred.set == 0) continue;
    // Emptied before the state runs, so each deferred value is carried out once and not repeated
    // for a later target.
    deferred.set = 0;
    ExecuteRenderState(kDeferredStates[slot], deferred.value1, deferred.value2);
  }
}

// ---- constant-buffer tables ----------------------------------------------------------

ConstantTable* GraphicSystem::GetConstantTable(int32_t set_index) {
  // link addresses the pointer that leads to the next table. When the search fails it rests on the
  // null at the end of the list, so the new table is appended through it, and an empty list needs
  // no case of its own.
  ConstantTable** link = &constant_tables;
  for (; *link != nullptr; link = &(*link)->next)
    if ((*link)->set_index == set_index) return *link;
  if (set_index < 0 || set_index >= kShaderSets) return nullptr;
  auto* table = static_cast<ConstantTable*>(MemAlloc(sizeof(ConstantTable), "rcb"));
  if (table == nullptr) return nullptr;
  // Zeroing gives each stage a count of 0 and a null array. Stages skipped below stay that way,
  // and ExecuteConstants then uses pooled buffers for them.
  std::memset(table, 0, sizeof(ConstantTable));
  table->set_index = set_index;
  const ShaderSetRecord& set = shader_sets[set_index];
  const int32_t ids[kExecStages] = {set.vertex, set.hull, set.domain, set.geometry, set.pixel};
  for (int32_t stage = 0; stage < kExecStages; ++stage) {
    const ShaderCacheEntry* entry = shader_cache != nullptr ? shader_cache->GetShaderEntry(ids[stage]) : nullptr;
    if (entry == nullptr || entry->stage == kStageFree || entry->bytecode == nullptr) continue;
    uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
    const uint32_t count = gpu::ReflectConstantBuffers(entry->bytecode, entry->bytecode_size, sizes);
    if (count == 0) continue;
    auto* buffers = static_cast<gpu::Buffer**>(MemAlloc(count * sizeof(gpu::Buffer*), "rcbbuf"));
    // A failed array allocation costs only this stage its buffers; the table is still kept and
    // returned.
    if (buffers == nullptr) continue;
    for (uint32_t i = 0; i < count; ++i) buffers[i] = vram.Alloc(sizes[i], kVramConstant, 0);
    table->buffers[stage] = buffers;
    // Set together with the array, so a non-zero count means that the array exists and holds that
    // many entries.
    table->count[stage] = count;
  }
  *link = table;
  return table;
}

void GraphicSystem::FreeConstantTables() {
  while (constant_tables != nullptr) {
    ConstantTable* table = constant_tables;
    // The head moves on before the table is freed, since next cannot be read afterwards.
    constant_tables = table->next;
    for (int32_t stage = 0; stage < kExecStages; ++stage) {
      for (uint32_t i = 0; i < table->count[stage]; ++i) vram.Release(table->buffers[stage][i]);
      MemFree(table->buffers[stage]);
    }
    MemFree(table);
  }
  // It may point at one of the tables just freed. With null, later constant uploads take pooled
  // buffers until a new table is set.
  constant_table = nullptr;
}
