// What the character commands of the event scripts share: how a command
// names its character, the headings and swimming test, the walking and
// idle animations, floats kept in a statement's scratch words, and the two
// answers a handler gives.
#pragma once

#include <bit>
#include <cstdint>

#include "script/statement.h"

class CArrangeBase;
class CCharMgr;

constexpr float kScriptDegrees = 0.0174533f;  // degrees of a script argument to radians

// "this" is the owner, "PLAYER" and a digit 1 to 4 that active party
// slot's character, any other name the first active object of that name;
// null when none (or without a game scene).
CCharMgr* FindScriptChar(const char* name, CArrangeBase* owner);
constexpr int32_t kPartySlotCount = 10;  // the game object's party character slots
// The character of party slot 0 to 9, or null (also without a game scene).
CCharMgr* PartySlotChar(int32_t slot);
// A party character (kind 1) in the water.
bool IsSwimmingPartyChar(const CCharMgr& c);
// The facing that looks along (dx, dy).
float ScriptHeading(float dx, float dy);
// The walk for a script speed (before its factor 1.5): "ANI_SWIM_L" in the
// water, "ANI_RUN" above the character's walking speed or for a party
// character from 0.4 on, else "ANI_WALK"; requested on both layers.
void RequestScriptWalk(CCharMgr& c, float speed);
// "ANI_SWIM_S" in the water, else the name; requested on both layers.
void RequestScriptStand(CCharMgr& c, const char* name);

inline float ScratchFloat(const StatementContext* context, size_t word) {
  return std::bit_cast<float>(static_cast<uint32_t>(context->scratch[word]));
}
inline void SetScratchFloat(StatementContext* context, size_t word, float value) {
  context->scratch[word] = std::bit_cast<uint32_t>(value);
}

// Argument k as the command takes it.
inline int32_t ArgI(const ScriptArg* args, int32_t k) { return GetArgInt(args[k].value); }
inline float ArgF(const ScriptArg* args, int32_t k) { return GetArgFloat(args[k].value); }

// The statement has finished and the caller may go on.
inline const uint8_t* CommandFinished(const uint8_t* next, int32_t* advance, StatementContext* context) {
  *advance = 1;
  context->continueFlag = 1;
  return next;
}
// The statement runs again next frame.
inline const uint8_t* CommandHolds(const uint8_t* next, int32_t* advance) {
  *advance = 0;
  return next;
}
