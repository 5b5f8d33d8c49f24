/*
 * Keeps a pool of status entries, one source of starting values for each kind of character. An
 * entry is found by name or type code and its values are copied into a character, which carries
 * the type code as its link back. The AI rule table is shared by pointer, not copied, so an entry
 * has to outlive the characters using it. Cleanup therefore gathers the codes of active characters
 * before it drops the entries left over.
 */
#include "actor/status_mgr.h"

#include <algorithm>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/object_factory.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/text_field.h"
#include "game/scene/game.h"

namespace {

StatusMgrEntry* Entry(uint32_t i) { return static_cast<StatusMgrEntry*>(StatusMgrPool.items[i]); }
// Counts as empty while the pool has no array, so the searches and loops below never index a null
// one.
uint32_t EntryCount() { return StatusMgrPool.items != nullptr ? StatusMgrPool.count : 0; }

// Gives back the kind's AI script and rule table, then the entry.
void DropEntry(StatusMgrEntry* entry) {
  // What the entry owns is released while the entry can still be read; removing it from the pool
  // comes last. Without a game object the script release is skipped.
  if (CGame* game = GetGame()) game->scriptText.ReleaseScriptBase(entry->aiSettings.scriptHandle, 0);
  MemFree(entry->aiRules);
  entry->aiRules = nullptr;
  FreeStatusMgrEntry(entry);
}

}  // namespace

CCharMgr* CreateObjectByStatus(const char* name) {
  StatusMgrEntry* entry = FindStatusMgrEntry(name);
  if (entry == nullptr) return nullptr;
  CCharMgr* object = ObjectFactory(entry->typeCode);
  if (object == nullptr) return nullptr;
  ApplyStatusMgrEntry(entry, entry->typeCode, object);
  // Counted only once an object was really made. FreeUnusedStatus goes by the active objects, not
  // by this count.
  ++entry->useCount;
  return object;
}

StatusMgrEntry* FindStatusMgrEntry(const char* name) {
  if (name == nullptr) return nullptr;
  // The first match wins, ignoring case, so a later entry of the same name is not reached.
  for (uint32_t i = 0; i < EntryCount(); ++i)
    if (FieldEqualsNoCase(Entry(i)->name, name)) return Entry(i);
  return nullptr;
}

void ApplyStatusMgrEntry(const StatusMgrEntry* e, uint32_t /*code*/, CCharMgr* c) {
  CharMotion& m = c->motion;
  CharStatus& s = c->status;
  // Names that fill their field are cut to fit the character's, terminated.
  CopyField(c->charIdText, e->idText);
  CopyField(c->displayName, e->displayName);
  s.level = e->level;
  s.sizeClass = static_cast<int16_t>(e->sizeClass);
  // The character starts at full health; a caller that changes the maximum afterwards has to set
  // the current value again.
  s.maxHp = s.hp = e->maxHp;
  s.strength = e->strength;
  s.defence = e->defence;
  s.experience = e->experience;
  s.money = e->money;
  m.currentSpeed = e->currentSpeed;
  m.acceleration = e->acceleration;
  m.deceleration = e->deceleration;
  m.maxSpeed = m.baseMaxSpeed = e->maxSpeed;
  m.turnSpeed = e->turnSpeed;
  m.runThreshold = e->walkMul;
  m.runMul = e->runMul;
  m.mapCollisionSize = e->mapCollisionSize;
  m.shadowSize = e->shadowSize;
  m.weight = e->weight;
  m.reactionDistance = e->reactionDistance;
  m.viewAngle = e->viewAngle;
  m.loseSightDistance = e->loseSightDistance;
  m.blindAngle = e->blindAngle;
  m.loseSightTime = e->loseSightTime;
  m.actionRange = e->actionRange;
  m.stunResistance = e->stunResistance;
  m.stunDecrease = e->stunDecrease;
  m.stunDecreaseStunned = e->stunDecreaseStunned;
  m.stunDefence = e->stunDefence;
  c->objFlags.activeStartHour = e->activeStartHour;
  c->objFlags.activeEndHour = e->activeEndHour;
  c->objFlags.vanishAtEnd = e->vanishAtEnd;
  m.deathEffect = e->deathEffect;
  m.weakPointEffect = e->weakPointEffect;
  m.deathJump = e->deathJump;
  m.levelCorrection = e->levelCorrection;
  std::memcpy(c->statusWork, e->statusWork, sizeof c->statusWork);
  for (int32_t i = 0; i < kItemDrops; ++i) c->drops[i] = e->drops[i];
  std::memcpy(s.attrs, e->attrs, sizeof s.attrs);
  c->ai.settings = e->aiSettings;
  // Borrowed from the entry, which frees the table in DropEntry; the character must not free it.
  c->ai.rules = e->aiRules;
  CopyField(c->statusName, e->statusName);
  c->thinkState.order.defaultCode = e->aiSettings.defaultOrder;
  // FreeUnusedStatus matches this code against the entries, so it keeps the kind loaded while the
  // character is active.
  c->typeCode = static_cast<int32_t>(e->typeCode);
}

// An unknown code leaves the character as it was.
void ApplyStatusMgrEntryByCode(uint32_t code, CCharMgr* character) {
  if (const StatusMgrEntry* entry = FindStatusMgrEntryByCode(code)) ApplyStatusMgrEntry(entry, code, character);
}

StatusMgrEntry* FindStatusMgrEntryByCode(uint32_t code) {
  for (uint32_t i = 0; i < EntryCount(); ++i)
    if (Entry(i)->typeCode == code) return Entry(i);
  return nullptr;
}

// Removes the entry alone; its script and rule table must have been given back first, as DropEntry
// does.
void FreeStatusMgrEntry(StatusMgrEntry* entry) { StatusMgrPool.Remove(entry); }

void FreeAllStatusMgrEntries() {
  // Going from the last index down, the entries still to visit lie below the removed one, so
  // closing the gap cannot skip any.
  for (uint32_t i = EntryCount(); i-- > 0;) DropEntry(Entry(i));
}

void FreeUnusedStatus() {
  // The codes in use, each once.
  uint32_t used[kObjectArrayCapacity];
  uint32_t usedCount = 0;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    const CCharMgr* c = object->IsActive() ? AsCharMgr(object) : nullptr;
    if (c == nullptr) continue;
    const auto code = static_cast<uint32_t>(c->typeCode);
    if (std::find(used, used + usedCount, code) == used + usedCount) used[usedCount++] = code;
  }
  uint32_t unused[kStatusMgrCapacity];
  uint32_t unusedCount = 0;
  for (uint32_t i = 0; i < EntryCount(); ++i) {
    const uint32_t code = Entry(i)->typeCode;
    if (code >= 1 && code <= 6) continue;  // the playable kinds stay loaded
    if (std::find(used, used + usedCount, code) != used + usedCount) continue;
    // Codes are noted first and dropped later, so the pool does not change under this loop.
    unused[unusedCount++] = code;
  }
  for (uint32_t k = 0; k < unusedCount; ++k) {
    // Drops each entry with the code. If two share it, the code is listed twice, and the second
    // pass finds nothing left.
    for (uint32_t i = EntryCount(); i-- > 0;)
      if (Entry(i)->typeCode == unused[k]) DropEntry(Entry(i));
  }
}
