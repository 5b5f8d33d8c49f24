#include "shell/game_work.h"

#include <cstring>

#include "actor/char_mgr.h"
#include "script/expr/script_value.h"

namespace {
GameWork g_work = [] {
  GameWork w{};
  for (int32_t& slot : w.activeParty) slot = -1;
  return w;
}();
}  // namespace

GameWork& GetGameWork() { return g_work; }

void ResetGameWork() {
  std::memset(&g_work, 0, sizeof g_work);
  for (int32_t& slot : g_work.activeParty) slot = -1;
}

uint32_t GetFlag(uint32_t id) { return id < kGameFlagCount ? g_work.flags[id] : 0; }

void GetWork(ScriptValue* out, int32_t n) {
  if (n >= 0 && n < kWorkValueCount) out->SetInt(g_work.workValues[n]);
}

int32_t GetItemCount(int32_t id) { return id >= 0 && id < kItemIdCount ? g_work.itemCounts[id] : 0; }

int32_t GetItemTotal(int32_t id, int32_t withCopies) {
  (void)withCopies;
  return GetItemCount(id);
}

CCharMgr* GetLeaderChar() { return g_work.leader; }

CCharMgr* FindChar(const char* name, CCharMgr* self, int32_t nth) {
  if (name == nullptr) return nullptr;
  if (nth == 0) {
    if (std::strcmp(name, "this") == 0) return self;
    if (std::strncmp(name, "PLAYER", 6) == 0 && name[6] >= '1' && name[6] <= '4') {
      const int32_t member = g_work.activeParty[name[6] - '1'];
      return member >= 0 && member < kPartyMemberCount ? g_work.partyChars[member].character : nullptr;
    }
  }
  for (CCharMgr* object : g_work.objects) {
    if (object != nullptr && std::strncmp(object->name, name, sizeof object->name) == 0 && nth-- == 0)
      return object;
  }
  return nullptr;
}

CCharMgr* FindCharByName(const char* name, CCharMgr* owner) { return FindChar(name, owner, 0); }
