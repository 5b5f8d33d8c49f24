// Party characters from the game object's party records, and the per-member
// effect sets they bring to a map.
#pragma once

#include <cstdint>

class CCharMgr;
struct PartyCharacterSlot;

// Field widths of a party record's parameter bytes: the character's name,
// its type name, the definition its object is made from (empty: the record
// makes no character) and the model it binds.
constexpr uint32_t kPcNameOffset = 0;
constexpr uint32_t kPcTypeNameOffset = 32;
constexpr uint32_t kPcDefinitionOffset = 64;
constexpr uint32_t kPcDefinitionBytes = 16;
constexpr uint32_t kPcModelOffset = 80;
constexpr uint32_t kPcModelBytes = 32;

// Builds the record's character: a new object of its definition (with
// reuse 0 and no character yet), else the record's own; kind 1, names from
// the record, its member block and the stored level, its contact list. The
// party list is refreshed. Null without a definition, a game scene or an
// object. The record's character field is left to the caller.
CCharMgr* CreatePartyChar(PartyCharacterSlot* record, int32_t reuse);
