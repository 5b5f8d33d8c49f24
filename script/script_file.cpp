/*
 * Loads compiled event scripts into a table of counted records and finds functions in them.
 * LoadScript returns the id of a record already holding the name, or adds one and has
 * ReadScriptBin check the layout before copying the file into a function array and one body blob.
 * Callers keep the id, look a function up with FindScriptFunc and run a getfunc copy, which still
 * points into the blob, so a holder on the file must outlive the copy. g_system names the store
 * and context that scripts are read with: LoadScriptPuncSets fills it and FreeAllScripts empties
 * it.
 */
#include "script/script_file.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "game/scene/game.h"
#include "script/expr/script_base.h"
#include "script/script_release.h"
#include "shell/paths.h"

ScriptFileRegistry ScriptFileTable{};

namespace {

constexpr char kMagic[8] = {'K', 'R', '7', '_', 'S', 'C', 'P', '\0'};
constexpr int32_t kShortHeaderBelow = 2;  // version top bytes below this use the short header

ScriptSystem g_system{nullptr, nullptr, -1};
int32_t g_rsz_set = -1;

ScriptFile* FindFile(int32_t id) {
  for (uint32_t i = 0; ScriptFileTable.items != nullptr && i < ScriptFileTable.count; ++i) {
    auto* file = static_cast<ScriptFile*>(ScriptFileTable.items[i]);
    // A record keeps its id after ReleaseContents has emptied it, so the name decides whether it
    // still holds a file.
    if (file != nullptr && file->id == id && file->name[0] != '\0') return file;
  }
  return nullptr;
}

// Releases what the record holds and empties it.
void ReleaseContents(ScriptFile* file) {
  // The bodies of a compiled file all point into one blob that starts at the first function's
  // body, so that one pointer frees them together. It is read out of funcs, which is why the array
  // goes last.
  if (file->textId == kCompiledScript) {
    if (file->funcs != nullptr && file->count > 0 && file->funcs[0].body != nullptr)
      MemFreeRefs(const_cast<uint8_t*>(file->funcs[0].body));
  } else if (g_system.store != nullptr) {
    g_system.store->ReleaseScriptBase(file->textId, 0);
  }
  if (file->funcs != nullptr) MemFreeRefs(file->funcs);
  file->name[0] = '\0';
  file->refCount = 0;
  file->funcs = nullptr;
  file->count = 0;
}

// Where a file's parts lie, checked against its size before anything is
// allocated.
struct BinLayout {
  uint32_t header;  // 16 or 24
  int32_t count;
  uint32_t blob;  // offset of the body blob
};

// Says what is wrong with the file at path when it is refused.
bool CheckLayout(const uint8_t* bytes, uint32_t size, BinLayout* layout, const char* path) {
  if (size < kScriptShortHeaderBytes || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
    ReportBadData(path, "no event script header at byte 0");
    return false;
  }
  // Byte 11 is the top byte of the little-endian version word at 8: a 1 there gives 16 header
  // bytes with the count at 12, a 2 gives 24 with the count at 20.
  const bool shortHeader = static_cast<int32_t>(bytes[11]) < kShortHeaderBelow;
  layout->header = shortHeader ? kScriptShortHeaderBytes : kScriptLongHeaderBytes;
  const uint32_t countAt = shortHeader ? 12 : 20;
  if (size < layout->header) {
    ReportBadData(path, "%u bytes, shorter than the %u-byte header", size, layout->header);
    return false;
  }
  const uint32_t count = LoadLe32(bytes + countAt);
  // Worked out in 64 bits, since 40 times a damaged count can pass 32 bits. Three functions behind
  // a short header put the blob at 16 + 40 * 3 = 136.
  const uint64_t blob = layout->header + uint64_t{kScriptFuncEntryBytes} * count;
  // The blob holds at least the first function's closing statement.
  if (count == 0 || count > INT32_MAX || blob >= size) {
    ReportBadData(path, "%u functions at byte %u do not fit its %u bytes", count, countAt, size);
    return false;
  }
  layout->count = static_cast<int32_t>(count);
  layout->blob = static_cast<uint32_t>(blob);
  const uint32_t blobSize = size - layout->blob;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = layout->header + kScriptFuncEntryBytes * i;
    const uint8_t* entry = bytes + at;
    const uint32_t length = LoadLe32(entry + kScriptFuncNameBytes);
    const uint32_t offset = LoadLe32(entry + kScriptFuncNameBytes + 4);
    // An offset below the blob wraps here and is caught by the first test that follows. With the
    // blob at 136 in a 300-byte file, blobSize is 164; offset 200 gives start 64 and allows a
    // length up to 100. Subtracting start, instead of adding it to length, keeps the test from
    // overflowing.
    const uint32_t start = i == 0 ? 0 : offset - layout->blob;
    if ((i > 0 && (offset < layout->blob || start > blobSize)) || length > blobSize - start) {
      ReportBadData(path, "function %u at byte %u runs past the end", i, at);
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t TakeScriptFileId() { return ScriptFileTable.nextId++; }

// Sets the name, holder and id only when nothing can fail any more. The record must come in zeroed
// and the name must fit its field with the terminator; LoadScript sees to both.
int32_t ReadScriptBin(ScriptFile* record, const char* name) {
  char relative[kPathChars];
  const int written = std::snprintf(relative, sizeof relative, "script/%s.bin", name);
  if (written < 0 || static_cast<size_t>(written) >= sizeof relative) return -1;
  char path[kPathChars];
  StrCopyTrunc(path, GetPathRing().MakeLangPath(relative), sizeof path);
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return -1;
  const uint32_t size = file.GetSize();
  if (size < kScriptShortHeaderBytes) {
    file.Close();
    ReportBadData(path, "%u bytes, shorter than the %u-byte header", size, kScriptShortHeaderBytes);
    return -1;
  }
  auto* bytes = static_cast<uint8_t*>(MemAllocBack(size, "tmpscrbin"));
  if (bytes == nullptr) {
    file.Close();
    return -1;
  }
  const uint32_t read = file.Read(bytes, 1, size);
  file.Close();
  BinLayout layout{};
  // The id counter never wraps: ids are not reused.
  if (read != size || !CheckLayout(bytes, size, &layout, path) || ScriptFileTable.nextId == INT32_MAX) {
    MemFree(bytes);
    return -1;
  }

  char tag[kScriptNameBytes + 3];
  std::snprintf(tag, sizeof tag, "%s:c", name);
  const uint64_t arrayBytes = uint64_t{sizeof(ScriptFunc)} * static_cast<uint32_t>(layout.count);
  auto* funcs = arrayBytes <= UINT32_MAX
                    ? static_cast<ScriptFunc*>(MemAllocRef(&record->funcs, static_cast<uint32_t>(arrayBytes), tag))
                    : nullptr;
  if (funcs == nullptr) {
    MemFree(bytes);
    return -1;
  }
  // Must come before the blob is allocated, because that allocation stores its address in
  // funcs[0].body.
  std::memset(funcs, 0, static_cast<size_t>(arrayBytes));
  record->count = layout.count;
  auto* blob = static_cast<uint8_t*>(MemAllocRef(&funcs[0].body, size - layout.blob, "funcb"));
  if (blob == nullptr) {
    MemFreeRefs(funcs);
    record->funcs = nullptr;
    record->count = 0;
    MemFree(bytes);
    return -1;
  }
  std::memcpy(blob, bytes + layout.blob, size - layout.blob);
  for (int32_t i = 0; i < layout.count; ++i) {
    const uint8_t* entry = bytes + layout.header + kScriptFuncEntryBytes * static_cast<uint32_t>(i);
    ScriptFunc& func = funcs[i];
    // A name that fills its 32 bytes is cut to 31 characters and terminated.
    std::memcpy(func.name, entry, kScriptFuncNameBytes - 1);
    func.name[kScriptFuncNameBytes - 1] = '\0';
    func.length = LoadLe32(entry + kScriptFuncNameBytes);
    if (i > 0) {
      const uint32_t offset = LoadLe32(entry + kScriptFuncNameBytes + 4);
      // Registers this field as one more holder of the blob; the first function's was registered
      // by MemAllocRef. Offset 200 with the blob at 136 points 64 bytes into it.
      MemSetRef(&func.body, blob, static_cast<int32_t>(offset - layout.blob), 0);
    }
    func.owner = record;
  }
  MemFree(bytes);
  record->textId = kCompiledScript;
  std::memcpy(record->name, name, std::strlen(name) + 1);
  __atomic_add_fetch(&record->refCount, 1, __ATOMIC_ACQ_REL);
  record->id = TakeScriptFileId();
  return record->id;
}

int32_t LoadScript(const char* name) {
  if (name == nullptr || ScriptFileTable.items == nullptr) return -1;
  if (strnlen(name, kScriptNameBytes) >= kScriptNameBytes) return -1;
  for (uint32_t i = 0; i < ScriptFileTable.count; ++i) {
    auto* file = static_cast<ScriptFile*>(ScriptFileTable.items[i]);
    if (file != nullptr && file->name[0] != '\0' && std::strcmp(file->name, name) == 0) {
      __atomic_add_fetch(&file->refCount, 1, __ATOMIC_ACQ_REL);
      return file->id;
    }
  }
  auto* record = static_cast<ScriptFile*>(ScriptFileTable.Add(sizeof(ScriptFile), "CScript"));
  if (record == nullptr) return -1;
  std::memset(record, 0, sizeof *record);
  const int32_t id = ReadScriptBin(record, name);
  // A failed read leaves name and refCount zero, so this only takes the new record out of the
  // table.
  if (id < 0) FreeScriptFile(record, 1);
  return id;
}

// Compares up to 32 name bytes. ReadScriptBin stores at most 31 characters and a terminator, so a
// longer name asked for never matches its cut form.
int32_t FindScriptFunc(int32_t id, const char* name) {
  const ScriptFile* file = FindFile(id);
  if (file == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < file->count; ++i)
    if (std::strncmp(file->funcs[i].name, name, sizeof file->funcs[i].name) == 0) return i;
  return -1;
}

// The copy has flow fields of its own, starting from the zeros ReadScriptBin left, so two runs of
// one function do not disturb each other.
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
  // In "ev01:main" the colon is at 4, giving file "ev01" and function "main". A limit of 31 leaves
  // the zeroed buffer its terminator.
  if (colon == nullptr || static_cast<size_t>(colon - text) > kFileNameChars) return nullptr;
  char file[kFileNameChars + 1] = {};
  std::memcpy(file, text, static_cast<size_t>(colon - text));
  const int32_t id = LoadScript(file);
  if (id < 0) return nullptr;
  const int32_t index = FindScriptFunc(id, colon + 1);
  ScriptFunc* copy = index >= 0 ? getfunc(id, index) : nullptr;
  if (copy == nullptr) {
    // LoadScript counted a holder; it is given back here because the caller gets no id to release.
    ReleaseScript(id, -1);
    return nullptr;
  }
  *fileId = id;
  *funcIndex = index;
  return copy;
}

void ScriptFileTableRemove(ScriptFile* file) { ScriptFileTable.Remove(file); }

void FreeScriptFile(ScriptFile* file, uint32_t flags) {
  if (file == nullptr) return;
  // An empty record must skip this: after a failed read its textId is 0, which would be released
  // as if it were a stored text.
  if (file->name[0] != '\0' || file->refCount >= 1) ReleaseContents(file);
  if ((flags & 1) != 0) ScriptFileTableRemove(file);
}

int32_t FreeAllScripts() {
  // Works from the last entry, so no others have to move up. A Remove that fails ends the loop,
  // which would otherwise meet the same entry forever.
  while (ScriptFileTable.items != nullptr && ScriptFileTable.count > 0) {
    auto* file = static_cast<ScriptFile*>(ScriptFileTable.items[ScriptFileTable.count - 1]);
    if (file != nullptr) ReleaseContents(file);
    if (!ScriptFileTable.Remove(file)) break;
  }
  ScriptBase* store = g_system.store;
  if (store != nullptr && g_system.scrSet >= 0 && g_system.scrSet < kPuncSetCount)
    store->sets.sets[g_system.scrSet].Clear();
  // The store and context are the shut-down game object's: nothing may use
  // them until the next LoadScriptPuncSets.
  g_system = ScriptSystem{nullptr, nullptr, -1};
  return 1;
}

// Without a game object nothing changes and the result is still 1. The store is set first because
// both sets are loaded through it.
int32_t LoadScriptPuncSets() {
  CGame* game = GetGame();
  if (game == nullptr) return 1;
  g_system.store = &game->scriptText;
  g_system.context = &game->exprContext;
  PathRing& ring = GetPathRing();
  g_rsz_set = g_system.store->LoadPuncSet(ring.MakeDataPath("inc/rszpunc.txt"), "RSZ_PUNC");
  g_system.scrSet = g_system.store->LoadPuncSet(ring.MakeDataPath("inc/scrpunc.txt"), "SCR_PUNC");
  return 1;
}

const ScriptSystem& GetScriptSystem() { return g_system; }

ScriptSystem SetScriptSystem(const ScriptSystem& system) {
  const ScriptSystem previous = g_system;
  g_system = system;
  return previous;
}
