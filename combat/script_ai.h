// Characters made by kind name: the status row, the kind's script-AI file
// with its rule table, and the status cache that makes further characters
// of the kind without the table or the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "actor/char_mgr.h"

// The script-AI file "text/<stem>.sab", read in one piece, little-endian: a
// header nobody tests, the kind's AiSettings in file order, four reserved
// bytes, then the rule table (8 main rules and 64 chained ones).
struct ScriptAiFile {
  static constexpr uint32_t kSize = 9256;
  static constexpr uint32_t kSettingsAt = 20;
  static constexpr uint32_t kRulesAt = 40;
  static constexpr uint32_t kRuleBytes = 128;
  static constexpr uint32_t kRuleCount = 72;
  static constexpr uint32_t kRulesSize = kRuleBytes * kRuleCount;

  // The settings at bytes 20 to 35 of a whole file, field by field.
  static AiSettings ReadSettings(const uint8_t* file);
};
static_assert(ScriptAiFile::kRulesAt + ScriptAiFile::kRulesSize == ScriptAiFile::kSize);

// A live character of the kind named (a status ID text, letter case
// ignored): from the status cache when it knows the name, else from the
// status row, the factory and the kind's script-AI file, after which the
// kind is cached. Null when the name has no row or the object cannot be
// made. A file shorter than a whole one counts as none: no settings, no
// rules. A rule-AI mode other than 0 leaves the kind an empty rule table.
// While the cache is full the character is not cached and gets no rule
// table, so that no table is left without an owner.
CCharMgr* ScriptAiLoad(const char* name);

// Caches a freshly loaded character's kind under the name with its use
// count at 1, taking over the character's rule table. False (nothing
// cached, the rule table still the caller's) when the cache is full.
bool AddStatusMgrEntry(const char* name, uint32_t typeCode, const CCharMgr* character);
