// Stand-in for the parts of the game state that the script system reads and
// that have no home yet (the system values, the controlled character, the
// tick clock): one plain record that ResetGameWork clears. Flags live in the
// game object, items and the party in the game scene, placed objects in the
// object array.
#pragma once

#include <cstdint>

class CCharMgr;
struct ScriptValue;

constexpr int32_t kWorkValueCount = 33;

struct GameWork {
  int32_t workValues[kWorkValueCount];  // the system values of WORK[n]
  CCharMgr* leader;  // the controlled character
  float gameTicks;
};

GameWork& GetGameWork();
// Zeroes the record.
void ResetGameWork();

// Fills out with system value n for n = 0..32; other n leave it unchanged.
void GetWork(ScriptValue* out, int32_t n);
CCharMgr* GetLeaderChar();

// "this" gives self; "PLAYER" and a digit 1 to 4 the character of that party
// slot (nth 0 only; none outside play); any other name the nth active object
// of that name in the object array, null when that object is no character.
CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t nth);
CCharMgr* FindCharByName(const char* name, CCharMgr* owner);
