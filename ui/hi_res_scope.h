// Drawing in the 960 x 540 layout with full-resolution positions, for the
// length of a scope: the flag and the layout are put back at its end.
#pragma once

#include <cstdint>

#include "shell/display.h"
#include "shell/global.h"

class HiResScope {
public:
  explicit HiResScope(CGLOBAL* global) : global_(global) {
    if (global_ != nullptr) {
      saved_ = global_->pixel_coord;
      global_->pixel_coord = 1;
    }
    PushHiResLayout();
  }
  ~HiResScope() {
    PopHiResLayout();
    if (global_ != nullptr) global_->pixel_coord = saved_;
  }
  HiResScope(const HiResScope&) = delete;
  HiResScope& operator=(const HiResScope&) = delete;

private:
  CGLOBAL* global_;
  uint32_t saved_ = 0;
};
