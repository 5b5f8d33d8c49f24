// The render states the scenes and the movie frame set, by number.
#pragma once

#include <cstdint>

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
  kRsClear = 21,       // clears the bound colour target and its depth
};

// The alpha-test reference every pass draws with.
constexpr int32_t kPassAlphaReference = 15;
