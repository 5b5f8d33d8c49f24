/*
 * Builds a character from a kind's name and remembers the kind for later requests. A name already
 * in the status cache goes straight to creation from that entry. Otherwise the status row is
 * copied onto a fresh object, the rule file is read over the emptied AI fields, and the result is
 * copied into a new cache entry. That order matters, because each stage builds on what the one
 * before wrote. The rule table is allocated during the file read and passes to the cache entry,
 * while the character keeps pointing at the same memory.
 */
#include "combat/script_ai.h"

#include <algorithm>
#include <cstring>

#include "actor/actor_pools.h"
#include "actor/object_factory.h"
#include "actor/status_mgr.h"
#include "core/file/bad_data.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "core/sys/text_field.h"
#include "core/table/char_table.h"
#include "enemy/core/monster_ai_rule.h"
#include "game/scene/game.h"
#include "shell/paths.h"

// The settings keep the file's order, so that the file's bytes 20 to 35
// and the record line up field for field.
static_assert(offsetof(AiSettings, scriptHandle) == 0 && offsetof(AiSettings, ruleMode) == 4 &&
              offsetof(AiSettings, targeting) == 5 && offsetof(AiSettings, waterBehaviour) == 6 &&
              offsetof(AiSettings, firstRule) == 7 && offsetof(AiSettings, defaultOrder) == 8 &&
              offsetof(AiSettings, floatHeight) == 12);

// Needs at least 36 readable bytes. The multi-byte values go through the little-endian loaders, so
// the result does not depend on the machine's byte order; the float height, for example, comes
// from file bytes 32 to 35.
AiSettings ScriptAiFile::ReadSettings(const uint8_t* file) {
  const uint8_t* p = file + kSettingsAt;
  AiSettings s{};
  s.scriptHandle = static_cast<int32_t>(LoadLe32(p));
  s.ruleMode = p[4];
  s.targeting = static_cast<int8_t>(p[5]);
  s.waterBehaviour = p[6];
  s.firstRule = static_cast<int8_t>(p[7]);
  s.defaultOrder = static_cast<int8_t>(p[8]);
  std::memcpy(s.reserved9, p + 9, sizeof s.reserved9);
  s.floatHeight = LoadLeFloat(p + 12);
  return s;
}

namespace {

// Every value the kind's status row gives the character.
void ApplyStatusRow(const StatusRecord& r, CCharMgr* c) {
  CopyField(c->charIdText, r.idText);
  // The folded ID is also what the cache entry later copies from the character.
  for (char& ch : c->charIdText) ch = FoldAscii(ch);
  CopyField(c->displayName, r.name);

  CharStatus* s = c->GetStatus();
  s->level = static_cast<int8_t>(r.level);
  s->sizeClass = static_cast<int8_t>(r.sizeClass);
  // Maximum HP does not come from the row: every kind made here starts with 100, and parameter 1
  // is set to match.
  s->maxHp = 100.0f;
  c->SetParamFloat(1, s->maxHp);
  for (int32_t i = 0; i < 6; ++i) s->attrs[i] = AttributePair{r.attrKinds[i], r.attrValues[i]};
  // The step through a signed integer keeps negative amounts: the bits 0xFFFFFFFF become -1, not
  // about four billion.
  s->money = static_cast<float>(static_cast<int32_t>(r.money));

  CharMotion& m = c->motion;
  m.currentSpeed = 0.0f;
  m.acceleration = r.acceleration;
  m.deceleration = r.deceleration;
  // The base value is set along with the working one, so both start from the row's top speed.
  m.maxSpeed = m.baseMaxSpeed = r.topSpeed;
  m.turnSpeed = r.turnSpeed;
  // The row's walk multiplier lives on the character as the run threshold; the cache entry maps it
  // back to its walk multiplier.
  m.runThreshold = r.walkMul;
  m.runMul = r.runMul;
  m.mapCollisionSize = r.mapSize;
  m.shadowSize = r.shadowSize;
  m.weight = r.weight;
  m.reactionDistance = r.reactDistance;
  m.viewAngle = r.viewAngle;
  m.loseSightDistance = r.loseSightDistance;
  m.blindAngle = r.blindAngle;
  m.loseSightTime = static_cast<int16_t>(r.loseSightTime);
  m.actionRange = r.actionRange;
  m.stunResistance = static_cast<int32_t>(r.stunResist);
  m.stunDefence = r.stunDefence;
  m.stunDecrease = static_cast<int32_t>(r.stunDecrease);
  m.stunDecreaseStunned = static_cast<int32_t>(r.stunDecreaseStunned);
  c->objFlags.activeStartHour = r.activeStart;
  c->objFlags.activeEndHour = r.activeEnd;
  c->objFlags.vanishAtEnd = r.vanishAtEnd;
  m.deathEffect = static_cast<int32_t>(r.deathEffect);
  m.weakPointEffect = static_cast<int32_t>(r.weakEffect);
  m.deathJump = r.deathJump;
  m.levelCorrection = r.levelCorrection;

  std::memset(c->statusWork, 0, sizeof c->statusWork);
  // Cleared here because the file read returns early in several cases and then relies on these
  // fields being empty already.
  c->ai.settings = AiSettings{};
  c->ai.rules = nullptr;
  // The common drop with its count range, then the two rare drops, whose
  // further words start at 0.
  for (ItemDrop& d : c->drops) d = ItemDrop{};
  // The initialiser takes the largest count before the smallest.
  c->drops[0] = ItemDrop{static_cast<int16_t>(r.dropItem), static_cast<int16_t>(r.dropChance),
                         static_cast<int8_t>(r.dropMax), static_cast<int8_t>(r.dropMin)};
  c->drops[1] = ItemDrop{static_cast<int16_t>(r.rareItem), static_cast<int16_t>(r.rareChance), 0, 0};
  c->drops[2] = ItemDrop{static_cast<int16_t>(r.rareItem2), static_cast<int16_t>(r.rareChance2), 0, 0};
  CopyField(c->statusName, r.deathEffectNode);
}

// Reads "text/<stem>.sab" into the character's settings and a new rule
// table. No file, a short one or no memory for it leaves both empty.
void ReadScriptAiFile(const char* stem, CCharMgr* c) {
  char relative[64];
  // The fixed text and its terminator take 10 bytes, so a stem of 54 characters just fills the
  // buffer and one of 55 is refused.
  if (std::strlen(stem) + sizeof "text/.sab" > sizeof relative) return;
  StrFormat(relative, "text/%s.sab", stem);
  CSafeFile file;
  char path[kPathChars];
  StrFormat(path, "%s", GetPathRing().MakeDataPath(relative));
  if (file.Open(path, "rb") == 0) return;
  // Both blocks are requested before the size is judged, so all outcomes after the open share the
  // one cleanup at the end.
  auto* rules = static_cast<MonsterAIRule*>(MemAlloc(sizeof(MonsterAIRule) * kRuleTableRecords, "AIACT_CUE"));
  auto* bytes = static_cast<uint8_t*>(MemAllocBack(ScriptAiFile::kSize, "tmp"));
  const bool whole = file.GetSize() >= ScriptAiFile::kSize;
  if (!whole) ReportBadData(path, "%u bytes, shorter than the %u a rule file holds", file.GetSize(), ScriptAiFile::kSize);
  // The checks run from left to right: nothing is read until the size and both blocks are known to
  // be good. The character is changed only after a complete read.
  if (whole && rules != nullptr && bytes != nullptr && file.Read(bytes, ScriptAiFile::kSize, 1) == ScriptAiFile::kSize) {
    c->ai.settings = ScriptAiFile::ReadSettings(bytes);
    // Only mode 0 reads the rules; any other keeps an empty table, so that
    // no mode ever runs what the file holds there.
    if (c->ai.settings.ruleMode == 0)
      ReadRuleTable(bytes + ScriptAiFile::kRulesAt, rules);
    else
      std::fill(rules, rules + kRuleTableRecords, MonsterAIRule{});
    c->ai.rules = rules;
    // The character now holds the table. Clearing the local pointer keeps the cleanup below from
    // freeing it; on a failed read the pointer is still set and the table is released.
    rules = nullptr;
  }
  MemFree(rules);
  MemFree(bytes);
  file.Close();
}

}  // namespace

// The status row must be applied before the rule file is read, since applying it empties the
// settings and rules. Caching comes last because the entry is copied from the finished character.
CCharMgr* ScriptAiLoad(const char* name) {
  if (name == nullptr) return nullptr;
  if (FindStatusMgrEntry(name) != nullptr) return CreateObjectByStatus(name);

  const CGame* game = GetGame();
  const StatusRecord* row = game != nullptr ? game->FindStatusRecordByName(name) : nullptr;
  if (row == nullptr) return nullptr;
  const uint32_t code = row->charId;
  CCharMgr* c = ObjectFactory(code);
  if (c == nullptr) return nullptr;
  c->typeCode = static_cast<int32_t>(code);
  ApplyStatusRow(*row, c);

  char stem[sizeof row->scriptAi];
  CopyField(stem, row->scriptAi);
  // A row that names no script file falls back to the kind's own name as the stem.
  ReadScriptAiFile(stem[0] != '\0' ? stem : name, c);
  // The stored handle means nothing here: the kind has no AI script.
  c->ai.settings.scriptHandle = -1;

  if (!AddStatusMgrEntry(name, code, c)) {
    // Nobody would own the table: the uncached character goes without.
    MemFree(const_cast<MonsterAIRule*>(c->ai.rules));
    // The character must not keep a pointer to the freed table.
    c->ai.rules = nullptr;
  }
  return c;
}

// The values are taken from the live character, not from its status row, so the fixed 100 HP and
// the folded ID are cached too. Call it before play changes the character, or the changed values
// would become the kind's.
bool AddStatusMgrEntry(const char* name, uint32_t typeCode, const CCharMgr* c) {
  auto* e = static_cast<StatusMgrEntry*>(StatusMgrPool.Add(sizeof(StatusMgrEntry), "StatusMgr"));
  if (e == nullptr) return false;
  // Fields not assigned below start at zero.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  CopyText(e->name, name);
  CopyField(e->idText, c->charIdText);
  CopyField(e->displayName, c->displayName);
  e->typeCode = typeCode;

  const CharStatus& s = c->status;
  e->maxHp = s.maxHp;
  e->strength = s.strength;
  e->defence = s.defence;
  e->experience = s.experience;
  e->money = s.money;

  const CharMotion& m = c->motion;
  e->currentSpeed = m.currentSpeed;
  e->acceleration = m.acceleration;
  e->deceleration = m.deceleration;
  e->maxSpeed = m.maxSpeed;
  e->turnSpeed = m.turnSpeed;
  e->walkMul = m.runThreshold;
  e->runMul = m.runMul;
  e->mapCollisionSize = m.mapCollisionSize;
  e->shadowSize = m.shadowSize;
  e->weight = m.weight;
  e->reactionDistance = m.reactionDistance;
  e->viewAngle = m.viewAngle;
  e->loseSightDistance = m.loseSightDistance;
  e->blindAngle = m.blindAngle;
  e->levelCorrection = m.levelCorrection;
  e->actionRange = m.actionRange;
  e->stunResistance = m.stunResistance;
  e->stunDecrease = m.stunDecrease;
  e->stunDecreaseStunned = m.stunDecreaseStunned;
  e->activeStartHour = c->objFlags.activeStartHour;
  e->activeEndHour = c->objFlags.activeEndHour;
  e->deathEffect = m.deathEffect;
  e->weakPointEffect = m.weakPointEffect;
  e->sizeClass = s.sizeClass;
  // The sizes come from the entry's arrays, so the character's arrays must be at least as large.
  std::memcpy(e->attrs, s.attrs, sizeof e->attrs);
  std::memcpy(e->statusWork, c->statusWork, sizeof e->statusWork);
  for (int32_t i = 0; i < kItemDrops; ++i) e->drops[i] = c->drops[i];
  e->stunDefence = m.stunDefence;
  e->loseSightTime = static_cast<int16_t>(m.loseSightTime);
  e->level = static_cast<uint8_t>(s.level);
  e->deathJump = m.deathJump;
  e->vanishAtEnd = c->objFlags.vanishAtEnd;
  CopyField(e->statusName, c->statusName);
  e->aiSettings = c->ai.settings;
  // Only the pointer is copied: entry and character share one table, which now belongs to the
  // entry, so the character must not free it.
  e->aiRules = const_cast<MonsterAIRule*>(c->ai.rules);
  // The one use is the character just loaded.
  e->useCount = 1;
  return true;
}
