// The device state objects the executor binds (samplers, blend,
// depth-stencil and rasterizer states), made once per distinct description
// and kept, one reference each, until the device goes: a frame binds the
// same few descriptions thousands of times.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/gpu/gpu.h"

class StateObjects {
public:
  // More distinct descriptions of one kind than this are not kept: such an
  // object is made for its bind alone and goes to the GPU release ring.
  static constexpr size_t kMostKept = 4096;

  StateObjects() = default;
  ~StateObjects() { ReleaseAll(); }
  StateObjects(const StateObjects&) = delete;
  StateObjects& operator=(const StateObjects&) = delete;

  // The kept object of the description, made on the device at its first
  // use; null when the device refuses it (nothing is kept then, so the next
  // bind asks again). *kept is false for an object made beyond kMostKept,
  // whose reference goes to the caller.
  platform::gpu::SamplerState* Sampler(platform::gpu::Device* device, const platform::gpu::SamplerDesc& desc,
                                       bool* kept);
  platform::gpu::BlendState* Blend(platform::gpu::Device* device, const platform::gpu::BlendDesc& desc, bool* kept);
  platform::gpu::DepthStencilState* DepthStencil(platform::gpu::Device* device,
                                                 const platform::gpu::DepthStencilDesc& desc, bool* kept);
  platform::gpu::RasterizerState* Rasterizer(platform::gpu::Device* device, const platform::gpu::RasterizerDesc& desc,
                                             bool* kept);

  // Gives up every kept object (the context keeps alive what is bound).
  void ReleaseAll();

private:
  // A description as words: equal words, equal descriptions. Floats count
  // by their bits, so two spellings of one value (0 and -0) only make a
  // second object.
  template <size_t N>
  using Key = std::array<uint32_t, N>;
  struct KeyHash {
    template <size_t N>
    size_t operator()(const Key<N>& key) const {
      uint64_t h = 0xcbf29ce484222325ull;
      for (uint32_t w : key) h = (h ^ w) * 0x100000001b3ull;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  // The kept objects by description, and the one asked for last: binds
  // repeat the same description most of the time.
  template <class State, size_t N>
  struct Table {
    std::unordered_map<Key<N>, State*, KeyHash> kept;
    Key<N> last{};
    State* last_state = nullptr;
  };

  template <class State, size_t N, class Make>
  static State* Find(Table<State, N>& table, const Key<N>& key, bool* kept, Make make);

  Table<platform::gpu::SamplerState, 10> samplers_;
  Table<platform::gpu::BlendState, 18> blends_;
  Table<platform::gpu::DepthStencilState, 4> depth_stencils_;
  Table<platform::gpu::RasterizerState, 5> rasterizers_;
};
