// One of a character's two animation layers. Layer 0 always runs; layer 1
// runs while its layer node is set. The action scripts write most of it;
// the actor core reads the push timer, the times, the animation indices,
// the act words, the speeds and the deferred triggers.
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
  float animTime = 0.0f;  // the layer node of the model reads it
  int32_t requestAnim = -1;  // pending requested animation
  int32_t lastAnim = -1;     // the animation most recently switched to
  int32_t curAnim = -1;      // the animation playing
  int32_t prevAnim = -1;     // curAnim before the last change that replaced it
  int32_t pendingAnim[2] = {-1, -1};
  // While pendingTime is not 0, a model rebuild puts restoreTime back into
  // the animation time and clears pendingTime.
  float pendingTime = 0.0f;
  float restoreTime = 0.0f;
  int32_t timedAnim = -1;  // the animation whose time animTime counts
  int32_t inputWindow = 0;
  int32_t motionIndex = -1;
  int32_t attackInput = 0;  // 1 once the attack input of the window was taken
  int32_t attackFlag = 0;   // the layer's act value
  uint32_t actFlags = 0;    // 0x800: the animation changed since the script last ran
  uint32_t actFlags2 = 0;
  int32_t savedStateBits = -1;  // state bits to restore at the next change; -1 none
  float moveSpeed = 0.0f;
  int32_t turnEnabled = 0;  // the layer's value B
  float rSpd = 1.0f;        // speed
  float spdMul = 1.0f;      // speed rate
  float spdGain = 99999.0f;  // speed cap
  float stunMul = 1.0f;      // the stun multiplier of the layer's attacks ("SetStunMul")
  // Deferred animation triggers: an empty entry has code 0.
  uint8_t eventKind[4] = {};
  uint8_t eventKeep[4] = {};
  int16_t eventAnim[4] = {};
};
