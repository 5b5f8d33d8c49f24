/*
 * Answers lookups of system values and characters from one static record, the scene's active party
 * and the object array.
 */
#include "shell/game_work.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "script/expr/script_value.h"
#include "shell/game.h"
#include "shell/game_main.h"

namespace {
GameWork g_work{};

// The character of an active party slot 0 to 3, or null.
CCharMgr* PartySlotChar(int32_t slot) {
  const GameMain* main = GetGameMain();
  if (main == nullptr) return nullptr;
  const int32_t member = main->activeParty[slot];
  // The range check keeps the slot's member index inside partyChars before it is used.
  return member >= 0 && member < kPartyMemberCount ? main->game->partyChars.entries[member].character : nullptr;
}
}  // namespace

GameWork& GetGameWork() { return g_work; }

void ResetGameWork() { std::memset(&g_work, 0, sizeof g_work); }

void GetWork(ScriptValue* out, int32_t n) {
  if (n >= 0 && n < kWorkValueCount) out->SetInt(g_work.workValues[n]);
}

CCharMgr* GetLeaderChar() { return g_work.leader; }

CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t nth) {
  if (name == nullptr) return nullptr;
  if (nth == 0) {
    if (std::strcmp(name, "this") == 0) return self;
    // Text after the digit is ignored: "PLAYER2" and "PLAYER2x" both give slot 1.
    if (std::strncmp(name, "PLAYER", 6) == 0 && name[6] >= '1' && name[6] <= '4') return PartySlotChar(name[6] - '1');
  }
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    // nth drops only on an active match, so nth 1 passes over the first and takes the second.
    if (object->IsActive() && std::strncmp(object->name, name, sizeof object->name) == 0 && nth-- == 0)
      return AsCharMgr(object);
  }
  return nullptr;
}

CCharMgr* FindCharByName(const char* name, CCharMgr* owner) { return FindChar(name, owner, 0); }
