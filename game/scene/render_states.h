// The render states the scenes and the movie frame set, by number.
#pragma once

#include <cstdint>

#include "graphics/device/graphic_system.h"

enum SceneRenderState : int32_t {
  kRsBlend = 0,        // 0 alpha blending
  kRsAddressing = 1,
  kRsAlphaTest = 2,    // on/off and the reference
  kRsFilter = 3,
  kRsDepthWrite = 5,
  kRsCulling = 6,
  kRsDepthTest = 7,
  kRsDepthFunc = 8,    // 0 less-or-equal
  kRsDepthCompare = 9,
  kRsState11 = 11,
  kRsStencilFunc = 13,
  kRsStencilOpA = 15,
  kRsStencilOpB = 16,
  kRsStencilOpC = 17,
  kRsColourWritesOff = 19,
  kRsClear = 21,       // clears the bound colour target and its depth
  kRsClearDepth = 22,  // clears the bound depth to value / 0xFFFF
};

// Stencil codes of states 13 and 15 to 17.
constexpr int32_t kStencilAlways = 4;
constexpr int32_t kStencilKeep = 16;

// The alpha-test reference every pass draws with.
constexpr int32_t kPassAlphaReference = 15;

// The states a scene pass draws with: depth test, compare and write on or
// off together, less-or-equal, no culling, alpha blending and the alpha test
// from the pass reference.
inline void SetPassStates(GraphicSystem& gs, int32_t depth) {
  gs.SetRenderState(kRsDepthTest, depth, 0);
  gs.SetRenderState(kRsDepthCompare, depth, 0);
  gs.SetRenderState(kRsDepthWrite, depth, 0);
  gs.SetRenderState(kRsDepthFunc, 0, 0);
  gs.SetRenderState(kRsCulling, 0, 0);
  gs.SetRenderState(kRsBlend, 0, 0);
  gs.SetRenderState(kRsAlphaTest, 1, kPassAlphaReference);
}
