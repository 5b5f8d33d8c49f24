// ScriptAiLoad over a script-AI file of any length: the kind is made from
// its status row and cached; a whole file gives its settings and, in mode
// 0, its rule table byte for byte, any other mode an empty table; a shorter
// one gives neither. A second character comes from the cache with the same
// settings and table.
//
// Input: the file's bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/status_mgr.h"
#include "combat/script_ai.h"
#include "fuzz/harness.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "tests/support/script_ai_writer.h"

namespace {

CGame* g_game = nullptr;

// Takes its bytes by value, so the whole image it is given stays intact for the seeds after it.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

}  // namespace

// The linked global, game and scene objects and the single status row last for the whole run;
// FuzzInput resets only the cached kinds.
void FuzzSetUp() {
  auto* global = new CGLOBAL;
  SetGlobalObject(global);
  g_game = new CGame;
  auto* scene = new GameMain;
  g_game->gameMain = scene;
  scene->game = g_game;
  global->game = g_game;
  g_game->global = global;
  FuzzCheck(CreateActorPools(1), "no actor pools");
  // sizeof counts the terminator, so the minus 2 drops that and the folder name's last character.
  FuzzCheck(GetPathRing().SetBaseFolder(std::string(kFuzzFolder, sizeof kFuzzFolder - 2).c_str()), "no base folder");
  FuzzCheck(g_game->status.Allocate(1, "ItemData"), "no status table");
  // The row's id text must match the name FuzzInput loads, since the kind is made from this row.
  StatusRecord& r = g_game->status.records[0];
  std::strcpy(r.idText, "e0107");
  std::strcpy(r.name, "bat");
  r.charId = 0x100041;
  r.level = 3;
  r.topSpeed = 2.0f;
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> whole =
      ScriptAiWriter().Word20(5).Targeting(3).Water(1).FirstRule(2).DefaultOrder(4).FloatHeight(1.5f).NumberedRules()
          .Bytes();
  seeds.Add(whole);
  // The rules are filled in although mode 1 must give an empty table, so copying them by mistake
  // would show.
  seeds.Add(ScriptAiWriter().RuleMode(1).NumberedRules().Bytes());
  seeds.Add(Cut(whole, 9255));
  // Ends right after the settings (bytes 20 to 35); still a short file, so even those must not be
  // taken.
  seeds.Add(Cut(whole, 36));
  std::vector<uint8_t> longer = whole;
  longer.resize(whole.size() + 100, 0xCC);
  seeds.Add(longer);
}

void FuzzInput(const uint8_t* data, size_t size) {
  const FuzzFile file("text/e0107.sab", std::string_view(reinterpret_cast<const char*>(data), size));
  CCharMgr* first = ScriptAiLoad("e0107");
  FuzzCheck(first != nullptr, "a kind with a status row was not made");
  const AiSettings& s = first->ai.settings;
  const auto* rules = reinterpret_cast<const uint8_t*>(first->ai.rules);
  // Holds for short and whole files alike, whatever bytes 20 to 23 contain.
  FuzzCheck(s.scriptHandle == -1, "the stored handle was kept");
  if (size < ScriptAiFile::kSize) {
    FuzzCheck(rules == nullptr && s.ruleMode == 0 && s.targeting == 0 && s.floatHeight == 0.0f,
              "a short file gave settings or rules");
  } else {
    FuzzCheck(rules != nullptr, "a whole file gave no rule table");
    // The float is compared as bytes, because a NaN from the input would never equal itself.
    FuzzCheck(s.ruleMode == data[24] && s.targeting == static_cast<int8_t>(data[25]) && s.waterBehaviour == data[26] &&
                  s.firstRule == static_cast<int8_t>(data[27]) && s.defaultOrder == static_cast<int8_t>(data[28]) &&
                  std::memcmp(&s.floatHeight, data + 32, 4) == 0,
              "the settings are not the file's bytes 20 to 35");
    bool same = true;
    for (uint32_t i = 0; i < ScriptAiFile::kRulesSize; ++i)
      same = same && rules[i] == (s.ruleMode == 0 ? data[ScriptAiFile::kRulesAt + i] : 0);
    FuzzCheck(same, "the rule table is neither the file's nor empty");
  }
  // The other letter case must reach the same cache entry, and the equal rule pointers show that
  // the table is shared rather than copied.
  CCharMgr* second = ScriptAiLoad("E0107");
  FuzzCheck(second != nullptr && second->ai.rules == first->ai.rules &&
                std::memcmp(&second->ai.settings, &first->ai.settings, sizeof(AiSettings)) == 0,
            "the cached kind differs from the loaded one");
  const StatusMgrEntry* entry = FindStatusMgrEntry("e0107");
  FuzzCheck(entry != nullptr && entry->useCount == 2, "the kind was not cached once with two uses");
  // Both characters point at the shared table, so they go before the cache is emptied; a kind left
  // cached would answer the next input with this one's data.
  delete second;
  delete first;
  FreeAllStatusMgrEntries();
}
