// The frames' scratch blocks of a global object, in which deferred texture
// releases wait, for as long as the scope lives.
#pragma once

#include "core/memory/mem_alloc.h"
#include "shell/global.h"

class FrameScratchScope {
public:
  explicit FrameScratchScope(CGLOBAL& global) : global_(global) {
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) global_.scratch[s].Init(kAtodeFrameScratchBytes, nullptr);
  }
  ~FrameScratchScope() {
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) MemFree(global_.scratch[s].buffer);
  }
  FrameScratchScope(const FrameScratchScope&) = delete;
  FrameScratchScope& operator=(const FrameScratchScope&) = delete;

  bool Made() const {
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s) {
      if (global_.scratch[s].base == nullptr) return false;
    }
    return true;
  }

private:
  CGLOBAL& global_;
};
