// The object-set table: records, holders, emptying and the queries.
#include "chardef/object_set.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "shell/paths.h"

namespace {

// Names that do not fit their fields are refused rather than cut, so that
// two long names never share one kind.
bool Fits(const char* name, size_t field) { return std::strlen(name) < field; }

bool NamesMatch(const ObjectSet& set, const char* fileName, const char* kindName) {
  return std::strcmp(set.fileName, fileName) == 0 && std::strcmp(set.kindName, kindName) == 0;
}

// An empty kind name is refused because it marks a free record, while an empty file name passes.
// With the terminator counted, a file name may have 15 characters and a kind name 31.
bool UsableNames(const char* fileName, const char* kindName) {
  return fileName != nullptr && kindName != nullptr && kindName[0] != '\0' && Fits(fileName, sizeof(ObjectSet::fileName)) &&
         Fits(kindName, sizeof(ObjectSet::kindName));
}

template <class T>
int32_t FindNamed(const T* table, int32_t count, const char* name) {
  // An empty name is that of a free entry, never a match.
  if (table == nullptr || name == nullptr || name[0] == '\0') return -1;
  // Names with different sums cannot be equal, so strncmp runs only where the sums agree. It is
  // still needed: "AB" and "BA" both sum to 131. An entry whose sum was not updated with its name
  // is never found.
  const uint8_t sum = NameByteSum(name);
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].sum == sum && std::strncmp(table[i].name, name, sizeof table[i].name) == 0 &&
        std::strlen(name) < sizeof table[i].name)
      return i;
  }
  return -1;
}

// Null for a table without an owner; the callers then skip the texture manager but still free or
// clear their own entries.
CGLOBAL* GlobalOf(const ObjectSetTable& table) { return table.owner != nullptr ? table.owner->global : nullptr; }

void FreeRefTable(void* table) {
  if (table != nullptr) MemFreeRefs(table);
}

}  // namespace

uint8_t NameByteSum(const char* name) {
  uint8_t sum = 0;
  // The sum wraps at 256, so bytes 200 and 100 give 44. A null or empty name gives 0.
  for (const char* p = name; p != nullptr && *p != '\0'; ++p) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(*p));
  return sum;
}

namespace {

// The most bytes one sub-table may take (the arena's largest request).
constexpr uint64_t kMaxTableBytes = 1000000000;

// Frees the scripts only; the table itself stays for the caller to free, with every script pointer
// cleared. It relies on animCount, so it has to run before the count is reset.
void FreeAnimeScripts(ObjectSet& set) {
  if (set.anims == nullptr) return;
  // A complete kind keeps every script in one block that starts with the
  // first script; a script still in a block of its own lies outside it.
  const uint8_t* block = nullptr;
  const uint8_t* blockEnd = nullptr;
  for (int32_t i = 0; i < set.animCount; ++i) {
    const uint8_t* script = set.anims[i].script;
    set.anims[i].script = nullptr;
    if (script == nullptr) continue;
    if (block == nullptr) {
      block = script;
      // The bounds decide who owns a script. For a block of 100 bytes at address 1000, a script at
      // 1040 is part of it and is only cleared, while one at 1100 has its own block and is freed.
      blockEnd = block + MemBlockBytes(block);
    } else if (script < block || script >= blockEnd) {
      MemFree(const_cast<uint8_t*>(script));
    }
  }
  // The shared block goes once, after the loop, however many entries pointed into it.
  MemFree(const_cast<uint8_t*>(block));
}

// A zero-filled table of n entries whose holder the arena may move; the old
// one goes first.
template <class T>
int32_t MakeRefTable(T*& table, int32_t& count, int32_t n, const char* tag) {
  FreeRefTable(table);
  table = nullptr;
  count = 0;
  if (n <= 0) return 1;
  // The product is taken in 64 bits so that the limit check sees the true size. 20,000,000 sub-hit
  // entries of 232 bytes are 4,640,000,000 bytes, which 32 bits would wrap to 345,032,704 and let
  // through.
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
  if (bytes > kMaxTableBytes) return 0;
  // The arena gets the address of the record's own pointer, not a copy, because the block can
  // move. Read the table through the record each time rather than keeping its address across
  // allocations.
  void* block = MemAllocRef(&table, static_cast<uint32_t>(bytes), tag, 1);
  if (block == nullptr) {
    table = nullptr;
    return 0;
  }
  std::memset(block, 0, static_cast<size_t>(bytes));
  // The count is set only once the memory is there, so after a failure loops over the table find
  // no entries.
  count = n;
  return 1;
}

// Empties a record: the model, the motion table, the animation scripts and
// table, the face pictures (deferred, or at once at shut-down, with the
// kind's own picture) and table, the timer-node, sub-hit and light tables,
// and last the names, nodes and counts.
void EmptyObjectSet(ObjectSetTable& table, ObjectSet& set, bool atOnce) {
  ReleaseKindModel(set, atOnce ? 0 : 1);
  FreeRefTable(set.motions);
  FreeAnimeScripts(set);
  MemFree(set.anims);
  // The record's number comes from its address, so set must be an element of table.sets; the face
  // methods below take a number.
  const int32_t kind = static_cast<int32_t>(&set - table.sets);
  CGLOBAL* global = GlobalOf(table);
  if (atOnce) {
    // A count of 0 releases the face pictures and frees their table in one call, so this branch
    // needs no FreeRefTable of its own.
    table.InitFaceSet(kind, 0);
    if (set.faceTexture >= 0 && global != nullptr) {
      global->tex_mgr.UnmarkLevel(set.faceTexture, 0);
      global->tex_mgr.Release(set.faceTexture, 0);
    }
  } else {
    // The pictures go before the table, since their numbers are read from its entries.
    table.ReleaseFaceTextures(kind);
    FreeRefTable(set.faces);
    if (set.faceTexture >= 0 && global != nullptr) {
      global->tex_mgr.UnmarkLevel(set.faceTexture, 0);
      global->AtodeReleaseTexture(set.faceTexture);
    }
  }
  set.faceTexture = -1;
  FreeRefTable(set.timerNodes);
  FreeRefTable(set.subHits);
  FreeRefTable(set.lights);
  // This clears the table pointers and the kind name, which makes the record free for
  // OpenObjectSet. It has to come after all the releases, which still need those pointers.
  std::memset(&set, 0, sizeof set);
  // Zero would pass the checks for a texture number of 0 or more, so "none" has to be written as
  // -1 after the clearing.
  set.faceTexture = -1;
}

}  // namespace

// The records are overwritten without freeing what they hold, so a table in use needs FreeAll
// first.
int32_t ObjectSetTable::Init(CGame* game) {
  owner = game;
  store = game != nullptr ? &game->scriptText : nullptr;
  std::memset(sets, 0, sizeof(sets));
  for (ObjectSet& set : sets) set.faceTexture = -1;
  files = &MotionScrPool;
  return 1;
}

int32_t ObjectSetTable::OpenObjectSet(const char* fileName, const char* kindName) {
  if (!UsableNames(fileName, kindName)) return -1;
  // All records are searched before a free one is taken. Otherwise, with record 3 free and the
  // wanted kind in record 7, the same kind would be set up twice. FindObjectSet has already
  // counted the new holder when it succeeds.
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
  if (!UsableNames(fileName, kindName)) return -1;
  for (int32_t kind = 0; kind < kObjectSetCount; ++kind) {
    if (sets[kind].kindName[0] != '\0' && NamesMatch(sets[kind], fileName, kindName)) {
      // Finding a kind also holds it, so each success needs its own ReleaseObjectSet. After one
      // open and one find the count is 2, and the two releases return 1 and then 2.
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
  // A release too many changes nothing, so the count never drops below zero here.
  if (set == nullptr || set->refCount <= 0) return 0;
  if (--set->refCount > 0) return 1;
  if (set->kindName[0] != '\0') EmptyObjectSet(*this, *set, false);
  return 2;
}

int32_t ObjectSetTable::FreeAll() {
  for (ObjectSet& set : sets) {
    // Emptying also zeroes the holder count, so a holder that releases its kind after this gets 0.
    if (set.kindName[0] != '\0') EmptyObjectSet(*this, set, true);
  }
  return 1;
}

int32_t ObjectSetTable::InitAnimeSet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr) return 0;
  FreeAnimeScripts(*set);
  MemFree(set->anims);
  set->anims = nullptr;
  set->animCount = 0;
  if (count <= 0) return 1;
  const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(AnimeSet);
  if (bytes > kMaxTableBytes) return 0;
  // Unlike the other tables this one comes from MemAlloc, with no holder registered, and so is
  // freed with MemFree.
  set->anims = static_cast<AnimeSet*>(MemAlloc(static_cast<uint32_t>(bytes), "AnimeSet"));
  if (set->anims == nullptr) return 0;
  // Null scripts and empty names let a partly filled table be searched and freed like a complete
  // one.
  std::memset(static_cast<void*>(set->anims), 0, static_cast<size_t>(bytes));
  set->animCount = count;
  return 1;
}

int32_t ObjectSetTable::InitMotionSet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? MakeRefTable(set->motions, set->motionCount, count, "MotionSet") : 0;
}

int32_t ObjectSetTable::InitFaceSet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr) return 0;
  CGLOBAL* global = GlobalOf(*this);
  // The pictures are released before MakeRefTable frees the entries that name them. Entries
  // already at -1, as ReleaseFaceTextures leaves them, are skipped and so not released twice.
  for (int32_t i = 0; set->faces != nullptr && i < set->faceCount; ++i) {
    const int32_t texture = set->faces[i].texture;
    if (texture < 0 || global == nullptr) continue;
    global->tex_mgr.UnmarkLevel(texture, 0);
    global->tex_mgr.Release(texture, 0);
  }
  const int32_t made = MakeRefTable(set->faces, set->faceCount, count, "FaceSet");
  // The zero fill would read as id 0 with texture 0, so each entry is set to the free state. After
  // a failed allocation faceCount is 0 and nothing is written.
  for (int32_t i = 0; i < set->faceCount; ++i) set->faces[i] = FaceSet{-1, -1};
  return made;
}

int32_t ObjectSetTable::InitSASet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? MakeRefTable(set->subHits, set->subHitCount, count, "SASet") : 0;
}

// The entries only point at model nodes; replacing the table frees the pointers and leaves the
// nodes alone.
int32_t ObjectSetTable::InitGTSet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? MakeRefTable(set->timerNodes, set->timerNodeCount, count, "GTSet") : 0;
}

int32_t ObjectSetTable::InitLightSet(int32_t kind, int32_t count) {
  ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? MakeRefTable(set->lights, set->lightCount, count, "LightSet") : 0;
}

int32_t ObjectSet::FindAnimeSet(const char* name) const { return FindNamed(anims, animCount, name); }

int32_t ObjectSet::FindMotionSet(const char* name) const { return FindNamed(motions, motionCount, name); }

AnimeSet* ObjectSetTable::GetAnimeSetEntry(int32_t kind, int32_t index) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->anims == nullptr || index < 0 || index >= set->animCount) return nullptr;
  return &set->anims[index];
}

int32_t ObjectSetTable::FindAnimeSet(int32_t kind, const char* name) {
  const ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? set->FindAnimeSet(name) : -1;
}

int32_t ObjectSetTable::FindMotionSet(int32_t kind, const char* name) {
  const ObjectSet* set = GetObjectSet(kind);
  return set != nullptr ? set->FindMotionSet(name) : -1;
}

int32_t ObjectSetTable::GetMotionSetFrames(int32_t kind, int32_t index, int32_t* first, int32_t* last) {
  const ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->motions == nullptr || index < 0 || index >= set->motionCount) return 0;
  // Either output may be null when the caller wants just one end of the range.
  if (first != nullptr) *first = set->motions[index].first;
  if (last != nullptr) *last = set->motions[index].last;
  return 1;
}

int32_t ObjectSetTable::GetFaceTexture(int32_t kind, int32_t id) {
  const ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->faces == nullptr) return -1;
  for (int32_t i = 0; i < set->faceCount; ++i)
    if (set->faces[i].id == id) return set->faces[i].texture;
  return -1;
}

namespace {

// The shared rule of the table queries: -1 counts, an index inside gives
// its entry, anything else nothing.
template <class T>
int32_t TableEntry(T* table, int32_t count, int32_t index, T** out) {
  // With 3 entries, index -1 returns 3 and leaves out untouched, index 2 returns 3 with the
  // entry's address, and index 3 returns 0 with null.
  if (index == -1) return count;
  if (index >= 0 && index < count && table != nullptr) {
    if (out != nullptr) *out = &table[index];
    return count;
  }
  if (out != nullptr) *out = nullptr;
  return 0;
}

}  // namespace

int32_t ObjectSetTable::GetSASet(int32_t kind, int32_t index, SASet** out) {
  const ObjectSet* set = GetObjectSet(kind);
  return TableEntry(set != nullptr ? set->subHits : nullptr, set != nullptr ? set->subHitCount : 0, index, out);
}

int32_t ObjectSetTable::GetGTSet(int32_t kind, int32_t index, ModelNode** out) {
  const ObjectSet* set = GetObjectSet(kind);
  GTSet* entry = nullptr;
  const int32_t result = TableEntry(set != nullptr ? set->timerNodes : nullptr,
                                    set != nullptr ? set->timerNodeCount : 0, index, out != nullptr ? &entry : nullptr);
  // The entry is unpacked to its node here. A free entry inside the table writes null yet still
  // returns the count, so callers have to check the node as well as the result.
  if (out != nullptr && index != -1) *out = entry != nullptr ? entry->node : nullptr;
  return result;
}

void ObjectSetTable::MarkFaceTextures(int32_t kind) {
  ObjectSet* set = GetObjectSet(kind);
  CGLOBAL* global = GlobalOf(*this);
  if (set == nullptr || set->faces == nullptr || global == nullptr) return;
  for (int32_t i = 0; i < set->faceCount; ++i)
    if (set->faces[i].id >= 0) global->tex_mgr.MarkLevel(set->faces[i].texture, 1);
}

void ObjectSetTable::ReleaseFaceTextures(int32_t kind) {
  ObjectSet* set = GetObjectSet(kind);
  if (set == nullptr || set->faces == nullptr) return;
  CGLOBAL* global = GlobalOf(*this);
  for (int32_t i = 0; i < set->faceCount; ++i) {
    FaceSet& face = set->faces[i];
    if (face.texture < 0) continue;
    if (global != nullptr) {
      global->tex_mgr.UnmarkLevel(face.texture, 0);
      global->AtodeReleaseTexture(face.texture);
    }
    // Clearing the number makes a second call, or a later InitFaceSet, pass over this entry.
    face.texture = -1;
  }
}
