// The status cache: one entry per loaded character kind, from which further
// characters of that kind are made without reading the status table or the
// kind's AI file again.
#pragma once

#include <cstdint>

#include "actor/char_mgr.h"

struct StatusMgrEntry {
  char name[10];    // the name the kind was loaded under
  char idText[10];  // lower case
  char displayName[24];
  uint32_t typeCode;
  float maxHp;
  float strength;
  float defence;
  float experience;
  float money;
  float currentSpeed;
  float acceleration;
  float deceleration;
  float maxSpeed;
  float turnSpeed;
  float walkMul;
  float runMul;
  float mapCollisionSize;
  float shadowSize;
  float weight;
  float reactionDistance;
  float viewAngle;
  float loseSightDistance;
  float blindAngle;
  float levelCorrection;
  float actionRange;
  int32_t stunResistance;
  int32_t stunDecrease;
  int32_t stunDecreaseStunned;
  float activeStartHour;
  float activeEndHour;
  int32_t deathEffect;
  int32_t weakPointEffect;
  int32_t sizeClass;
  AttributePair attrs[6];
  uint32_t statusWork[10];
  ItemDrop drops[kItemDrops];
  uint16_t stunDefence;
  int16_t loseSightTime;
  uint8_t level;
  uint8_t deathJump;
  uint8_t vanishAtEnd;
  char statusName[64];  // the death-effect node
  AiSettings aiSettings;
  MonsterAIRule* aiRules;  // "AIACT_CUE", freed with the entry
  uint32_t useCount;
};

// The first entry whose name equals the text (ASCII case ignored) makes a
// character of its kind, which counts as a use; null when no entry has the
// name or the object cannot be made.
CCharMgr* CreateObjectByStatus(const char* name);
// The first entry whose name equals the text (ASCII case ignored), or null.
StatusMgrEntry* FindStatusMgrEntry(const char* name);
// Copies the kind's values into the character; its type code comes from the
// entry.
void ApplyStatusMgrEntry(const StatusMgrEntry* entry, uint32_t code, CCharMgr* character);
// Applies the first entry with the type code, if any; no use is counted.
void ApplyStatusMgrEntryByCode(uint32_t code, CCharMgr* character);
StatusMgrEntry* FindStatusMgrEntryByCode(uint32_t code);
// Frees the entry and closes the gap; an entry not in the pool stays.
void FreeStatusMgrEntry(StatusMgrEntry* entry);
// Map unload: every entry, last first, with its AI script and rule table.
void FreeAllStatusMgrEntries();
// Map load: drops the kinds that no active object uses any more, except the
// playable kinds 1 to 6.
void FreeUnusedStatus();
