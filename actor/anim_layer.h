// One of a character's two animation layers. Layer 0 drives the whole
// model; layer 1 drives a second node while its layer node is set, and
// follows layer 0 as an exact copy while it is not. A change of animation
// resets it; the action scripts write most of it; the actor core reads the
// push timer, the times, the animation indices, the act words, the speeds
// and the deferred triggers.
#pragma once

#include <cstdint>

// The continuous push a motion starts: the character update counts the
// elapsed time up to the duration, then sets the duration to 0.
struct PushRecord {
  float value[2];
  float elapsed;
  int32_t duration;  // ticks; 0 when no push runs
  int32_t endOnChange;
  int32_t extra[2];
};

struct AnimLayer {
  PushRecord pushRecord{};
  float motionFrame = 0.0f;  // -1.0 while a blend runs; the layer node reads it
  int32_t motionIndex = -1;  // the motion-set entry the layer plays
  int32_t lastAnim = -1;     // the animation most recently switched to
  int32_t curAnim = -1;      // the animation playing
  int32_t prevAnim = -1;     // curAnim before the last change that replaced it
  int32_t requestAnim = -1;  // pending requested animation
  int32_t changeBlocked = 0;  // non-zero: requests are stored, not carried out
  int32_t priority = 0;       // of the running animation
  float motionSpeed = 0.0f;   // motion frames per tick; negative plays backwards
  float animTime = 0.0f;      // ticks since timedAnim began
  float blendLeft = 0.0f;     // ticks of blend still to run
  int32_t blendFrames = 0;
  float blendFrame = 0.0f;    // the frame the blend moves toward
  int32_t timedAnim = -1;     // the animation whose time animTime counts
  int32_t attackInput = 0;    // 1 once the attack input of the window was taken
  int32_t inputWindow = 0;
  float waitTime = 0.0f;      // time spent on the current statement
  int32_t label = -1;         // the last Process value
  int32_t seekLabel = -1;     // catch-up: the label to reach
  const uint8_t* seekPos = nullptr;  // catch-up: the script position to reach
  int32_t syncAnim = -1;      // the animation both layers must play to stay linked
  const uint8_t* scriptBase = nullptr;  // the running animation's compiled script
  // Script positions point into the compiled script, a stream of 16-bit
  // words kept as bytes (a definition file may hold it at any offset).
  const uint8_t* scriptPos = nullptr;   // the next statement's opcode word
  uint32_t scriptSize = 0;    // bytes
  int32_t blockDepth = 0;     // open if, else if, else and switch blocks
  const uint8_t* blockStack[4] = {};  // after each open block's close word, innermost last
  int32_t pendingAnim[2] = {-1, -1};
  // While pendingTime is not 0, a model rebuild puts restoreTime back into
  // the motion frame and clears pendingTime.
  float pendingTime = 0.0f;
  float restoreTime = 0.0f;
  int32_t attackFlag = 0;
  uint32_t actFlags = 0;    // 0x800: the animation changed since the script last ran
  uint32_t actFlags2 = 0;
  int32_t savedStateBits = -1;  // state bits to restore at the next change; -1 none
  float mutekiTime = 0.0f;      // invulnerable ticks left
  float moveSpeed = 0.0f;
  int32_t turnEnabled = 0;
  float rSpd = 1.0f;
  float spdMul = 1.0f;
  float spdGain = 99999.0f;
  int32_t hitStopTime = 0;    // given to hits of the effects the layer starts
  int32_t hitSlowTime = 0;    // never below 0
  float hitFloatPow = 0.0f;
  float stunMul = 1.0f;      // the stun multiplier of the layer's attacks ("SetStunMul")
  // Deferred animation triggers: an empty entry has code 0; a keep entry
  // switches only the script and keeps curAnim.
  uint8_t eventKind[4] = {};
  uint8_t eventKeep[4] = {};
  int16_t eventAnim[4] = {};
};
