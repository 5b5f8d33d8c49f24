// Random monster pops: pools of monsters made when the map is read, parked
// far away, and placed near the party by the time of day; each group
// respawns its fallen after a delay, and too many deaths in a phase start a
// cool-down.
#pragma once

#include <cstdint>

#include "game/timers/day_phase.h"

class CCharMgr;
class GameMain;

// One group of pop monsters (the map's arrangement defines it).
struct PopGroup {
  CCharMgr** characters;   // size entries; null: a monster that could not be made
  int32_t* idleCounts;     // frames each has stood idle in play
  int32_t* respawnTimers;  // -1 in play, above 0 counting down, 0 may spawn
  int32_t size;            // the largest phase maximum; 0 a free group
  int32_t liveCount;       // work of the spawn pass
  CCharMgr* candidate;     // work of the spawn pass: the monster to place
  int32_t candidateIndex;
  int32_t spawnArea;       // handed to the placement
  int32_t word1;           // kept for its reader
  int32_t respawnDelay;    // frames a slot waits after its monster dies
  struct {
    int32_t maximum;  // of this group alive at once in the phase
    int32_t chance;   // per mille of a pop in a spawn pass
  } periods[kDayPhases];
};

// The pop groups of the current map with the phase limits.
struct PopManager {
  GameMain* owner;
  int32_t aliveLimit[kDayPhases];      // no spawning while this many are alive
  int32_t deathLimit[kDayPhases];      // deaths that start a cool-down
  int32_t coolDownLength[kDayPhases];  // frames
  PopGroup* groups;                    // "SRandPop"
  int32_t groupCount;
  int32_t tickCounter;
  int32_t deathCount;
  int32_t coolDown;  // frames left; no spawning while above 0

  // Frees the groups held, then takes a zero-filled block of n groups;
  // without one the count stays 0.
  void AllocRandomPops(int32_t n);
  // The three arrays of every group and the block; pointer and count 0.
  void FreeRandomPops();
  // One frame: idle monsters parked, deaths counted, and every 30th tick
  // outside holds a spawn pass with one draw of rand.
  void StepRandomPops();
  // Fills the first free group: its size from the phase maxima (words 2,
  // 4, 6, 8), its monsters made by name (mode 1) or taken by arrangement id
  // (mode 0), parked, set up for the difficulty and given their ids and
  // touch regions. Nothing when no group is free or the size is below 1.
  void CreatePopGroup(const char* objectName, const char* stateLetters, const char* definition,
                      const int32_t words[10], int32_t respawnDelay, int32_t mode);
  // Alive limit, death limit and cool-down length, phase by phase.
  void SetPopPeriods(const int32_t words[12]);
};
