// What the game-speed step keeps for each character beside its time scale:
// the override that hit-stop leaves alone, the slowing countdowns, the swoon
// shown and its drain divisor, and a party character's hold word and timers.
#pragma once

#include <cstdint>

struct SpeedWork {
  float timeScaleOverride;  // 0: none; else the hit-stop does not slow the character
  float slowTimer;          // while above 0 the character runs at 0.3
  float plainTimer;         // a countdown the combat code reads
  float parkedTimer;        // cleared once the character is parked far away
  uint8_t counters[3];      // tick counters, down to 0
  int32_t stunShown;        // the gauge rounded, for the HUD
  int32_t stunDivisor;      // the swoon's drain is divided by it
  int32_t holdWord;         // a party character's: set, the monsters hold still
  float partyTimers[2];     // a party character's timers, by its own time
  int32_t partyTimerWord;   // cleared when the first timer ends
  float flashMoveWord;      // set to 20 when a Flash Move ends on the leader
  float timeCounter;        // a party character's own time, summed
};
