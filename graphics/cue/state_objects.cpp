/*
 * Turns each state description into a fixed array of 32-bit words and looks the device object up
 * by that array. The four description methods differ only in how they pack their key and which
 * create call they hand over; Find does the rest, trying the last key, then the map, then the
 * device. A field that affects the object must be in its key, or two different descriptions would
 * share one object.
 */
#include "graphics/cue/state_objects.h"

#include <bit>

namespace gpu = platform::gpu;

namespace {

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

template <class E>
uint32_t U(E value) {
  return static_cast<uint32_t>(value);
}

// Four small fields in one word.
uint32_t Pack(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

}  // namespace

template <class State, size_t N, class Make>
State* StateObjects::Find(Table<State, N>& table, const Key<N>& key, bool* kept, Make make) {
  *kept = true;
  // The null test marks the remembered key as unset, as after ReleaseAll, which leaves the key
  // itself in place.
  if (table.last_state != nullptr && table.last == key) return table.last_state;
  State* state = nullptr;
  if (auto it = table.kept.find(key); it != table.kept.end()) {
    state = it->second;
  } else {
    // On failure *kept stays true, so callers must test the pointer first.
    if (gpu::Failed(make(&state)) || state == nullptr) return nullptr;
    // Returns before the last key is updated: the caller owns this reference, and a later quick
    // hit would report the object as kept.
    if (table.kept.size() >= kMostKept) {
      *kept = false;
      return state;
    }
    table.kept.emplace(key, state);
  }
  table.last = key;
  table.last_state = state;
  return state;
}

gpu::SamplerState* StateObjects::Sampler(gpu::Device* device, const gpu::SamplerDesc& d, bool* kept) {
  // Pack gives each field 8 bits, so a value above 255 would spill into its neighbour.
  const Key<10> key = {Pack(U(d.filter), U(d.address_u), U(d.address_v), U(d.address_w)),
                       Bits(d.mip_lod_bias),
                       d.max_anisotropy,
                       U(d.comparison),
                       Bits(d.border_color[0]),
                       Bits(d.border_color[1]),
                       Bits(d.border_color[2]),
                       Bits(d.border_color[3]),
                       Bits(d.min_lod),
                       Bits(d.max_lod)};
  return Find(samplers_, key, kept, [&](gpu::SamplerState** s) { return device->CreateSamplerState(d, s); });
}

gpu::BlendState* StateObjects::Blend(gpu::Device* device, const gpu::BlendDesc& d, bool* kept) {
  Key<18> key{};
  key[0] = U(d.alpha_to_coverage);
  key[1] = U(d.independent);
  for (size_t i = 0; i < 8; ++i) {
    const gpu::TargetBlendDesc& t = d.target[i];
    // Target 0 fills words 2 and 3, target 7 words 16 and 17, the end of the key.
    key[2 + 2 * i] = Pack(U(t.enable), U(t.src), U(t.dest), U(t.op));
    key[3 + 2 * i] = Pack(U(t.src_alpha), U(t.dest_alpha), U(t.op_alpha), t.write_mask);
  }
  return Find(blends_, key, kept, [&](gpu::BlendState** s) { return device->CreateBlendState(d, s); });
}

gpu::DepthStencilState* StateObjects::DepthStencil(gpu::Device* device, const gpu::DepthStencilDesc& d, bool* kept) {
  const auto face = [](const gpu::StencilFaceDesc& f) { return Pack(U(f.fail), U(f.depth_fail), U(f.pass), U(f.func)); };
  const Key<4> key = {Pack(U(d.depth_enable), U(d.depth_write), U(d.depth_func), U(d.stencil_enable)),
                      Pack(d.stencil_read_mask, d.stencil_write_mask, 0, 0), face(d.front), face(d.back)};
  return Find(depth_stencils_, key, kept,
              [&](gpu::DepthStencilState** s) { return device->CreateDepthStencilState(d, s); });
}

gpu::RasterizerState* StateObjects::Rasterizer(gpu::Device* device, const gpu::RasterizerDesc& d, bool* kept) {
  const Key<5> key = {Pack(U(d.fill), U(d.cull), U(d.front_ccw), U(d.depth_clip)),
                      Pack(U(d.scissor), U(d.multisample), U(d.antialiased_line), 0),
                      static_cast<uint32_t>(d.depth_bias),
                      Bits(d.depth_bias_clamp),
                      Bits(d.slope_scaled_depth_bias)};
  return Find(rasterizers_, key, kept, [&](gpu::RasterizerState** s) { return device->CreateRasterizerState(d, s); });
}

void StateObjects::ReleaseAll() {
  const auto drop = [](auto& table) {
    for (auto& [key, state] : table.kept) state->Release();
    table.kept.clear();
    // Without this, Find's quick path could return a released object.
    table.last_state = nullptr;
  };
  drop(samplers_);
  drop(blends_);
  drop(depth_stencils_);
  drop(rasterizers_);
}
