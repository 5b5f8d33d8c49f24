// What an immediate context has bound, kept alike by every gpu backend: a
// binding holds its object (Hold) until it is replaced or cleared (Drop),
// the new object held before the old one is dropped; binding the object a
// slot holds already leaves it as it is.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gpu/gpu.h"

namespace platform::gpu {

// Slots per stage, or per context for vertex buffers and viewports. The setters ignore what lies
// past these limits instead of failing.
constexpr uint32_t kMaxResources = 128;
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxConstantBuffers = 14;
constexpr uint32_t kMaxVertexBuffers = 32;
constexpr uint32_t kMaxViewports = 16;

// Hold and Drop are fixed at compile time. Both get null pointers, Hold when a slot is cleared and
// Drop when a slot was empty, so both must accept null. There is no destructor here that drops the
// bindings: the class deriving from this one has to call ClearBindings before it goes.
template <void (*Hold)(Object*), void (*Drop)(Object*)>
class ContextState {
public:
  template <class P>
  static void Bind(P*& slot, P* value) {
    // Binding what is bound changes nothing: a draw loop rebinds its
    // buffers before every draw.
    if (slot == value) return;
    // The slot shows the new object before the old one is dropped, since a drop may destroy the
    // object and run code that looks at the bindings again.
    Hold(value);
    P* old = slot;
    slot = value;
    Drop(old);
  }

  void SetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) {
    // All eight targets are set on each call: with a count of 2, targets 2 to 7 are unbound, and
    // null views unbind all eight. Views past the eighth are ignored.
    for (uint32_t i = 0; i < 8; ++i) Bind(render_targets_[i], i < count && views != nullptr ? views[i] : nullptr);
    Bind(depth_, depth);
  }
  void SetBlend(BlendState* state, const float factor[4], uint32_t sample_mask) {
    Bind(blend_, state);
    // No factor means 1 in all four channels, the same as in a new context.
    for (int i = 0; i < 4; ++i) blend_factor_[i] = factor != nullptr ? factor[i] : 1.0f;
    sample_mask_ = sample_mask;
  }
  void SetDepthStencil(DepthStencilState* state, uint32_t stencil_ref) {
    Bind(depth_state_, state);
    stencil_ref_ = stencil_ref;
  }
  void SetViewports(uint32_t count, const Viewport* viewports) {
    // Only the first viewport_count_ entries mean anything; older ones behind them stay in the
    // array, so readers must go by the count.
    viewport_count_ = std::min(count, kMaxViewports);
    for (uint32_t i = 0; i < viewport_count_; ++i) viewports_[i] = viewports[i];
  }
  void SetScissors(uint32_t count, const ScissorRect* rects) {
    scissor_count_ = std::min(count, kMaxViewports);
    for (uint32_t i = 0; i < scissor_count_; ++i) scissors_[i] = rects[i];
  }
  void SetVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                        const uint32_t* offsets) {
    // Stops at the last slot: slot 30 with a count of 4 sets slots 30 and 31. Unlike the render
    // targets, slots outside the range keep their buffers. A missing array of buffers unbinds, and
    // missing strides or offsets become 0.
    for (uint32_t i = 0; i < count && slot + i < kMaxVertexBuffers; ++i) {
      Bind(vertex_buffers_[slot + i], buffers != nullptr ? buffers[i] : nullptr);
      strides_[slot + i] = strides != nullptr ? strides[i] : 0;
      offsets_[slot + i] = offsets != nullptr ? offsets[i] : 0;
    }
  }
  void SetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
    Bind(index_buffer_, buffer);
    index_format_ = format;
    index_offset_ = offset;
  }
  void SetResources(Stage stage, uint32_t slot, uint32_t count, ShaderResourceView* const* views) {
    // The same partial update as for vertex buffers: only the named slots of this one stage
    // change.
    for (uint32_t i = 0; i < count && slot + i < kMaxResources; ++i)
      Bind(resources_[static_cast<int>(stage)][slot + i], views != nullptr ? views[i] : nullptr);
  }
  void SetSamplerStates(Stage stage, uint32_t slot, uint32_t count, SamplerState* const* samplers) {
    for (uint32_t i = 0; i < count && slot + i < kMaxSamplers; ++i)
      Bind(samplers_[static_cast<int>(stage)][slot + i], samplers != nullptr ? samplers[i] : nullptr);
  }
  void SetBuffers(Stage stage, uint32_t slot, uint32_t count, Buffer* const* buffers) {
    for (uint32_t i = 0; i < count && slot + i < kMaxConstantBuffers; ++i)
      Bind(constant_buffers_[static_cast<int>(stage)][slot + i], buffers != nullptr ? buffers[i] : nullptr);
  }

  // Everything back to the state of a new context.
  void ClearBindings() {
    // Goes through Bind so that each slot gives up its reference. Strides, offsets, the index
    // format and the stored viewports are left as they are: they mean nothing without a buffer or
    // a count, and setting those writes them anew.
    for (auto& v : render_targets_) Bind(v, static_cast<RenderTargetView*>(nullptr));
    Bind(depth_, static_cast<DepthStencilView*>(nullptr));
    Bind(blend_, static_cast<BlendState*>(nullptr));
    Bind(depth_state_, static_cast<DepthStencilState*>(nullptr));
    Bind(rasterizer_, static_cast<RasterizerState*>(nullptr));
    Bind(layout_, static_cast<InputLayout*>(nullptr));
    for (auto& b : vertex_buffers_) Bind(b, static_cast<Buffer*>(nullptr));
    Bind(index_buffer_, static_cast<Buffer*>(nullptr));
    for (int s = 0; s < kStageCount; ++s) {
      Bind(shaders_[s], static_cast<Shader*>(nullptr));
      for (auto& r : resources_[s]) Bind(r, static_cast<ShaderResourceView*>(nullptr));
      for (auto& r : samplers_[s]) Bind(r, static_cast<SamplerState*>(nullptr));
      for (auto& r : constant_buffers_[s]) Bind(r, static_cast<Buffer*>(nullptr));
    }
    viewport_count_ = scissor_count_ = 0;
    topology_ = Topology::Undefined;
    stencil_ref_ = 0;
    std::fill(std::begin(blend_factor_), std::end(blend_factor_), 1.0f);
    sample_mask_ = 0xFFFFFFFFu;
  }

protected:
  // The deriving context reads these at each draw. It may set plain values such as the topology
  // directly, but an object pointer must be changed through Bind, or the reference counts go
  // wrong.
  RenderTargetView* render_targets_[8] = {};
  DepthStencilView* depth_ = nullptr;
  BlendState* blend_ = nullptr;
  float blend_factor_[4] = {1, 1, 1, 1};
  uint32_t sample_mask_ = 0xFFFFFFFFu;
  DepthStencilState* depth_state_ = nullptr;
  uint32_t stencil_ref_ = 0;
  RasterizerState* rasterizer_ = nullptr;
  uint32_t viewport_count_ = 0;
  Viewport viewports_[kMaxViewports];
  uint32_t scissor_count_ = 0;
  ScissorRect scissors_[kMaxViewports];
  InputLayout* layout_ = nullptr;
  Buffer* vertex_buffers_[kMaxVertexBuffers] = {};
  uint32_t strides_[kMaxVertexBuffers] = {};
  uint32_t offsets_[kMaxVertexBuffers] = {};
  Buffer* index_buffer_ = nullptr;
  Format index_format_ = Format::Unknown;
  uint32_t index_offset_ = 0;
  Topology topology_ = Topology::Undefined;
  Shader* shaders_[kStageCount] = {};
  // The first index is the numeric value of Stage, so kStageCount must cover each value of that
  // enum.
  ShaderResourceView* resources_[kStageCount][kMaxResources] = {};
  SamplerState* samplers_[kStageCount][kMaxSamplers] = {};
  Buffer* constant_buffers_[kStageCount][kMaxConstantBuffers] = {};
};

}  // namespace platform::gpu
