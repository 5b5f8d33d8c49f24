#include "script/script_file.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "script/expr/script_base.h"
#include "script/script_release.h"
#include "shell/game.h"
#include "shell/paths.h"

ObjectPool ScriptFilePool{};

namespace {

// The store and the set indices the interpreter tokenizes statements with.
ScriptBase* g_store = nullptr;
int32_t g_rsz_set = -1;
int32_t g_scr_set = -1;
int32_t g_next_id = 1;

ScriptFile* FindFile(int32_t id) {
  for (uint32_t i = 0; ScriptFilePool.items != nullptr && i < ScriptFilePool.count; ++i) {
    auto* file = static_cast<ScriptFile*>(ScriptFilePool.items[i]);
    if (file != nullptr && file->id == id && file->name[0] != '\0') return file;
  }
  return nullptr;
}

// Releases what the record holds and empties it.
void ReleaseContents(ScriptFile* file) {
  if (file->textId == kCompiledScript && file->funcs != nullptr && file->count > 0 &&
      file->funcs[0].body != nullptr)
    MemFreeRefs(const_cast<uint8_t*>(file->funcs[0].body));
  if (file->funcs != nullptr) MemFreeRefs(file->funcs);
  file->name[0] = '\0';
  file->refCount = 0;
  file->funcs = nullptr;
  file->count = 0;
}

}  // namespace

int32_t TakeScriptFileId() { return g_next_id++; }

int32_t LoadScript(const char* name) {
  if (name == nullptr || ScriptFilePool.items == nullptr) return -1;
  for (uint32_t i = 0; i < ScriptFilePool.count; ++i) {
    auto* file = static_cast<ScriptFile*>(ScriptFilePool.items[i]);
    if (file != nullptr && file->name[0] != '\0' && std::strncmp(file->name, name, sizeof file->name) == 0) {
      __atomic_add_fetch(&file->refCount, 1, __ATOMIC_ACQ_REL);
      return file->id;
    }
  }
  // The reader of compiled files comes with the interpreter.
  return -1;
}

int32_t FindScriptFunc(int32_t id, const char* name) {
  const ScriptFile* file = FindFile(id);
  if (file == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < file->count; ++i)
    if (std::strncmp(file->funcs[i].name, name, sizeof file->funcs[i].name) == 0) return i;
  return -1;
}

ScriptFunc* getfunc(int32_t id, int32_t index) {
  const ScriptFile* file = FindFile(id);
  if (file == nullptr || index < 0 || index >= file->count) return nullptr;
  auto* copy = static_cast<ScriptFunc*>(MemAllocBack(sizeof(ScriptFunc), "getfunc"));
  if (copy != nullptr) *copy = file->funcs[index];
  return copy;
}

ScriptFunc* LoadScriptFunc(const char* text, int32_t* fileId, int32_t* funcIndex) {
  constexpr size_t kFileNameChars = 31;
  const char* colon = text != nullptr ? std::strchr(text, ':') : nullptr;
  if (colon == nullptr || static_cast<size_t>(colon - text) > kFileNameChars) return nullptr;
  char file[kFileNameChars + 1] = {};
  std::memcpy(file, text, static_cast<size_t>(colon - text));
  const int32_t id = LoadScript(file);
  if (id < 0) return nullptr;
  const int32_t index = FindScriptFunc(id, colon + 1);
  ScriptFunc* copy = index >= 0 ? getfunc(id, index) : nullptr;
  if (copy == nullptr) {
    ReleaseScript(id, -1);
    return nullptr;
  }
  *fileId = id;
  *funcIndex = index;
  return copy;
}

void FreeScriptFile(ScriptFile* file, uint32_t flags) {
  if (file == nullptr) return;
  if (file->name[0] != '\0' || file->refCount >= 1) ReleaseContents(file);
  if ((flags & 1) != 0) ScriptFilePool.Remove(file);
}

int32_t FreeAllScripts() {
  while (ScriptFilePool.items != nullptr && ScriptFilePool.count > 0) {
    auto* file = static_cast<ScriptFile*>(ScriptFilePool.items[ScriptFilePool.count - 1]);
    if (file != nullptr) ReleaseContents(file);
    if (!ScriptFilePool.Remove(file)) break;
  }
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
