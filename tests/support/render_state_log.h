// Logs every render state sent to a graphics system, as (state, value 1,
// value 2), whether or not the graphics layer records it, by passing each
// through on its way to its handler, with where cue 0 stood. One log at a
// time.
#pragma once

#include <vector>

#include "graphics/cue/command_cue.h"
#include "graphics/device/graphic_system.h"

class RenderStateLog {
public:
  void Attach(GraphicSystem& gs) {
    gs_ = &gs;
    current_ = this;
    for (int32_t state = 0; state < kRenderStates; ++state) {
      original_[state] = gs.render_state_handlers[state];
      gs.render_state_handlers[state] = [](GraphicSystem& g, int32_t st, int32_t a, int32_t b) {
        current_->sent.push_back({st, a, b});
        current_->cueWrite.push_back(g.cues.cue[0].write);
        RenderStateHandler handler = current_->original_[st];
        return handler != nullptr ? handler(g, st, a, b) : 1;
      };
    }
  }
  void Detach() {
    if (gs_ != nullptr)
      for (int32_t state = 0; state < kRenderStates; ++state) gs_->render_state_handlers[state] = original_[state];
    gs_ = nullptr;
    current_ = nullptr;
  }

  std::vector<CueRenderState> sent;
  // Cue 0's write index as each state was sent: the commands before it
  // were queued earlier.
  std::vector<int32_t> cueWrite;

private:
  GraphicSystem* gs_ = nullptr;
  RenderStateHandler original_[kRenderStates] = {};
  static inline RenderStateLog* current_ = nullptr;
};
