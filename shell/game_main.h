// The game scene object: made by the title scene when play starts and freed
// when play returns to the title. So far the fields the frame step reads;
// the scene's own state comes with the game scene.
#pragma once

#include <cstdint>

#include "core/math/matrix.h"

class GameMain {
public:
  void* window;            // the open menu window, null when none
  int32_t window_kind;
  uint8_t input_lock;      // the scene holds the ticks' new input back
  int8_t ff_hold;          // ticks "Back" has been held during an event, 0..120
  uint8_t ff_turbo;        // set while the turbo button is held
  // The camera's view and projection, which the effects made this frame are
  // attached with after the frame.
  Mat44 view;
  Mat44 projection;
};
