#include "chardef/object_set.h"

#include <cstring>

#include "field/motion_scr.h"
#include "shell/game.h"
#include "shell/paths.h"

namespace {

bool NamesMatch(const ObjectSet& set, const char* fileName, const char* kindName) {
  return std::strncmp(set.fileName, fileName, sizeof(set.fileName)) == 0 &&
         std::strncmp(set.kindName, kindName, sizeof(set.kindName)) == 0;
}

void Empty(ObjectSet& set) {
  const int32_t face = set.faceTexture;
  std::memset(&set, 0, sizeof(set));
  set.faceTexture = face;
}

}  // namespace

int32_t ObjectSetTable::Init(CGame* game) {
  owner = game;
  store = game != nullptr ? &game->scriptText : nullptr;
  std::memset(sets, 0, sizeof(sets));
  for (ObjectSet& set : sets) set.faceTexture = -1;
  files = &MotionScrPool;
  return 1;
}

int32_t ObjectSetTable::OpenObjectSet(const char* fileName, const char* kindName) {
  if (fileName == nullptr || kindName == nullptr || kindName[0] == '\0') return -1;
  const int32_t found = FindObjectSet(fileName, kindName);
  if (found >= 0) return found;
  for (int32_t kind = 0; kind < kObjectSetCount; ++kind) {
    ObjectSet& set = sets[kind];
    if (set.kindName[0] != '\0') continue;
    StrCopyTrunc(set.fileName, fileName, sizeof(set.fileName));
    StrCopyTrunc(set.kindName, kindName, sizeof(set.kindName));
    set.refCount = 1;
    return kind;
  }
  return -1;
}

int32_t ObjectSetTable::FindObjectSet(const char* fileName, const char* kindName) {
  if (fileName == nullptr || kindName == nullptr || kindName[0] == '\0') return -1;
  for (int32_t kind = 0; kind < kObjectSetCount; ++kind) {
    if (sets[kind].kindName[0] != '\0' && NamesMatch(sets[kind], fileName, kindName)) {
      ++sets[kind].refCount;
      return kind;
    }
  }
  return -1;
}

ObjectSet* ObjectSetTable::GetObjectSet(int32_t kind) {
  return kind >= 0 && kind < kObjectSetCount ? &sets[kind] : nullptr;
}

int32_t ObjectSetTable::ReleaseObjectSet(int32_t kind) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->refCount <= 0) return 0;
  if (--set->refCount > 0) return 1;
  if (set->kindName[0] != '\0') Empty(*set);
  return 2;
}

int32_t ObjectSetTable::FreeAll() {
  for (ObjectSet& set : sets) {
    if (set.kindName[0] != '\0') Empty(set);
  }
  return 1;
}

// Definition sections are read with the character definitions; until then a
// file has no section, and only a kind that is already held is found.
int32_t CMotionScr::CreateObjectSet(const char* kindName) {
  CGame* game = GetGame();
  if (game == nullptr) return -1;
  return game->objectSets.FindObjectSet(name, kindName);
}

int32_t ObjectSet::FindAnimeSet(const char* name) const {
  if (name == nullptr || animNames == nullptr) return -1;
  for (int32_t i = 0; i < animCount; ++i) {
    if (animNames[i] != nullptr && std::strcmp(animNames[i], name) == 0) return i;
  }
  return -1;
}

namespace {

// The shared rule of the table queries: -1 counts, an index inside gives
// its entry, anything else nothing.
template <class T>
int32_t TableEntry(T* table, int32_t count, int32_t index, T** out) {
  if (index == -1) return count;
  if (index >= 0 && index < count && table != nullptr) {
    if (out != nullptr) *out = &table[index];
    return count;
  }
  if (out != nullptr) *out = nullptr;
  return 0;
}

}  // namespace

int32_t ObjectSetTable::GetSASet(int32_t kind, int32_t index, SubAtariRecord** out) {
  const ObjectSet* set = GetObjectSet(kind);
  return TableEntry(set != nullptr ? set->subHits : nullptr, set != nullptr ? set->subHitCount : 0, index, out);
}

int32_t ObjectSetTable::GetGTSet(int32_t kind, int32_t index, ModelNode** out) {
  const ObjectSet* set = GetObjectSet(kind);
  ModelNode** entry = nullptr;
  const int32_t result = TableEntry(set != nullptr ? set->timerNodes : nullptr,
                                    set != nullptr ? set->timerNodeCount : 0, index, out != nullptr ? &entry : nullptr);
  if (out != nullptr && index != -1) *out = entry != nullptr ? *entry : nullptr;
  return result;
}

void ObjectSetTable::ReleaseFaceTextures(int32_t kind) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->faces == nullptr) return;
  CGLOBAL* global = owner != nullptr ? owner->global : nullptr;
  for (int32_t i = 0; i < set->faceCount; ++i) {
    FaceSet& face = set->faces[i];
    if (face.texture < 0) continue;
    if (global != nullptr) {
      global->tex_mgr.UnmarkLevel(face.texture, 0);
      global->AtodeReleaseTexture(face.texture);
    }
    face.texture = -1;
  }
}
