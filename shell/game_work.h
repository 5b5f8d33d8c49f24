// Stand-in for the parts of the game object's state that the script system
// reads (flags, system values, items, party, the controlled character),
// until the game object exists: one plain record that ResetGameWork clears.
#pragma once

#include <cstdint>

class CCharMgr;
struct ScriptValue;

constexpr uint32_t kGameFlagCount = 5000;
constexpr int32_t kItemIdCount = 2016;
constexpr int32_t kWorkValueCount = 33;
constexpr int32_t kPartyMemberCount = 10;
constexpr int32_t kActivePartySlots = 4;  // three members, then the guest
constexpr int32_t kGuestSlot = 3;
constexpr int32_t kObjectArraySize = 512;

// The part of a party member's block that the scripts read.
struct MemberBlock {
  int16_t equipIds[4];  // weapon, armour, accessory 1 and 2; -1 none
};

struct PartyCharacterSlot {
  char name[32];
  CCharMgr* character;  // null while the member is not on the map
};

struct GameWork {
  uint32_t flags[kGameFlagCount];
  uint16_t itemCounts[kItemIdCount];
  int32_t workValues[kWorkValueCount];  // the system values of WORK[n]
  int32_t activeParty[kActivePartySlots];  // member index or -1
  PartyCharacterSlot partyChars[kPartyMemberCount];
  CCharMgr* leader;  // the controlled character
  CCharMgr* objects[kObjectArraySize];  // the active placed objects, in order
  float gameTicks;
};

GameWork& GetGameWork();
// Zeroes the record and empties the party slots.
void ResetGameWork();

// 0 for ids above 4999.
uint32_t GetFlag(uint32_t id);
// Fills out with system value n for n = 0..32; other n leave it unchanged.
void GetWork(ScriptValue* out, int32_t n);
// Owned count of an item id 0..2015; 0 for any other id.
int32_t GetItemCount(int32_t id);
// The owned count (the extra copies and equipped items are not kept yet).
int32_t GetItemTotal(int32_t id, int32_t withCopies);
CCharMgr* GetLeaderChar();

// "this" gives self; "PLAYER" and a digit 1 to 4 the character of that party
// slot (nth 0 only); any other name the nth active object of that name.
CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t nth);
CCharMgr* FindCharByName(const char* name, CCharMgr* owner);
