#include "script/script_file.h"

#include "script/expr/script_base.h"
#include "shell/game.h"
#include "shell/paths.h"

ObjectPool ScriptFilePool{};

namespace {

// The store and the set indices the interpreter tokenizes statements with.
ScriptBase* g_store = nullptr;
int32_t g_rsz_set = -1;
int32_t g_scr_set = -1;

}  // namespace

int32_t LoadScript(const char*) { return -1; }

int32_t FindScriptFunc(int32_t, const char*) { return -1; }

ScriptFunc* getfunc(int32_t, int32_t) { return nullptr; }

int32_t FreeAllScripts() {
  if (g_store != nullptr && g_scr_set >= 0 && g_scr_set < kPuncSetCount) g_store->sets.sets[g_scr_set].Clear();
  g_scr_set = -1;
  return 1;
}

int32_t LoadScriptPuncSets() {
  CGame* game = GetGame();
  if (game == nullptr) return 1;
  g_store = &game->scriptText;
  PathRing& ring = GetPathRing();
  g_rsz_set = g_store->LoadPuncSet(ring.MakeDataPath("inc/rszpunc.txt"), "RSZ_PUNC");
  g_scr_set = g_store->LoadPuncSet(ring.MakeDataPath("inc/scrpunc.txt"), "SCR_PUNC");
  return 1;
}
