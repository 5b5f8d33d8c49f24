#include "field/motion_scr.h"

#include <cctype>
#include <cstring>

#include "chardef/definition_file.h"
#include "core/file/paths.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "core/table/whole_file.h"
#include "field/arrangement.h"
#include "field/event_node.h"
#include "game/scene/game.h"
#include "shell/paths.h"

ObjectPool MotionScrPool{};

namespace {

// The system list: the names of the files the pool held after the player
// characters' files were read.
char* systemNames = nullptr;
int32_t systemNameCount = 0;

// The base name of a path in lower case: after its last "/" and before the
// first "." after that, cut to the field.
void BaseNameLower(char (&out)[16], const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* p = slash != nullptr ? slash + 1 : path;
  size_t n = 0;
  for (; p[n] != '\0' && p[n] != '.' && n + 1 < sizeof out; ++n)
    out[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(p[n])));
  out[n] = '\0';
}

bool IsSystemName(const char* name) {
  for (int32_t i = 0; i < systemNameCount; ++i)
    if (std::strncmp(systemNames + i * kSystemMotionNameBytes, name, kSystemMotionNameBytes) == 0) return true;
  return false;
}

}  // namespace

int32_t CMotionScr::Init(CGame* owner) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  state = 0;
  puncSet = -1;
  game = owner;
  if (owner == nullptr) return 0;
  store = &owner->scriptText;
  objectSets = &owner->objectSets;
  puncSet = store->LoadPuncSet(GetPathRing().MakeDataPath("inc/mtdpunc.txt"), "MTD_PUNC");
  return puncSet >= 0 ? 1 : 0;
}

int32_t CMotionScr::ReadScript(const char* path) {
  if (path == nullptr || path[0] == '\0') return state = -1;
  char base[16];
  BaseNameLower(base, path);
  if (name[0] != '\0' && std::strcmp(base, name) == 0) return state;
  // A file read before under another name gives its buffer back.
  MemFree(buffer);
  buffer = nullptr;
  bufferLength = 0;
  sectionStart = nullptr;
  sectionLength = 0;
  std::memcpy(name, base, sizeof name);

  char binary[kPathChars];
  if (std::strlen(path) >= sizeof binary) return state = -1;
  std::strcpy(binary, path);
  binary[std::strlen(binary) - 1] = 'b';
  uint32_t size = 0;
  buffer = ReadWholeFile(binary, 0, "mtbbuf", kMemFront, &size);
  if (buffer == nullptr) {
    DebugPrintNull("CMotionScr::ReadScript File not found [%s]\n", binary);
    return state = -1;
  }
  bufferLength = size;
  // A kind whose section is damaged is not made; the file is said once here.
  CheckDefinitionBinary(buffer, size, binary);
  return state = kMotionScrBinary;
}

int32_t CMotionScr::Release() {
  if (store != nullptr && puncSet >= 0) store->ReleasePuncSet(puncSet);
  puncSet = -1;
  if (state == kMotionScrBinary || buffer != nullptr) {
    MemFree(buffer);
    buffer = nullptr;
    bufferLength = 0;
  } else if (state > 0 && store != nullptr) {
    // Text ids start at 1: 0 is an object that never read a file.
    store->ReleaseScriptBase(state, 0);
  }
  sectionStart = nullptr;
  sectionLength = 0;
  state = -1;
  name[0] = '\0';
  return 1;
}

void CMotionScr::Clear() {
  if (name[0] != '\0') Release();
  state = 0;
}

bool ReadArgMotionScripts(ArgData& arg, CGame* game, GameMain* /*scene*/, const char* /*mapName*/, ArbReader& in,
                          bool newMap) {
  uint32_t n = 0;
  if (!in.U32(n)) return false;
  if (static_cast<int32_t>(n) < 1) {
    arg.motionCount = 0;
    return true;
  }
  // Each path takes at least its six leading bytes: a count the rest of the
  // file cannot hold is refused before anything is allocated.
  if (!in.Has(uint64_t{n} * 6)) return false;
  uint32_t room = n;
  if (newMap) {
    if (arg.motionPaths != nullptr || arg.motionScripts != nullptr) arg.Release();
    if (MemAllocRef(&arg.motionPaths, n * kArgMotionPathBytes, "mtdPath") == nullptr) return false;
    if (MemAllocRef(&arg.motionScripts, n * static_cast<uint32_t>(sizeof(CMotionScr*)), "ARG_MTSCR") == nullptr) {
      MemFreeRefs(arg.motionPaths);
      arg.motionPaths = nullptr;
      return false;
    }
    std::memset(arg.motionPaths, 0, n * kArgMotionPathBytes);
    std::memset(arg.motionScripts, 0, n * sizeof(CMotionScr*));
  } else {
    // A reload copies into the tables the first read made.
    room = arg.motionPaths != nullptr ? MemBlockBytes(arg.motionPaths) / kArgMotionPathBytes : 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const char* path = nullptr;
    if (!in.ArgString(path)) {
      arg.motionCount = static_cast<int32_t>(newMap ? n : (room < n ? room : n));
      return false;
    }
    if (i >= room) continue;
    StrCopyTrunc(arg.motionPaths[i], path, kArgMotionPathBytes);
    if (!newMap) continue;
    auto* file = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
    if (file == nullptr) continue;  // the pool is full: this path has no file
    file->Init(game);
    file->ReadScript(GetPathRing().MakeDataPath(arg.motionPaths[i]));
    arg.motionScripts[i] = file;
  }
  arg.motionCount = static_cast<int32_t>(room < n ? room : n);
  return true;
}

void ReleaseSystemMotionNames() {
  if (systemNames != nullptr) MemFree(systemNames);
  systemNames = nullptr;
  systemNameCount = 0;
}

void SnapshotSystemMotionScripts() {
  ReleaseSystemMotionNames();
  const uint32_t n = MotionScrPool.items != nullptr ? MotionScrPool.count : 0;
  if (n == 0) return;
  systemNames = static_cast<char*>(MemAlloc(n * kSystemMotionNameBytes, "sysmotname"));
  if (systemNames == nullptr) return;
  std::memset(systemNames, 0, n * kSystemMotionNameBytes);
  for (uint32_t i = 0; i < n; ++i)
    if (const auto* file = static_cast<const CMotionScr*>(MotionScrPool.items[i]))
      StrCopyTrunc(systemNames + i * kSystemMotionNameBytes, file->name, kSystemMotionNameBytes);
  systemNameCount = static_cast<int32_t>(n);
}

void PurgeMapMotionScripts() {
  if (MotionScrPool.items == nullptr) return;
  for (uint32_t i = MotionScrPool.count; i-- > 0;) {
    auto* file = static_cast<CMotionScr*>(MotionScrPool.items[i]);
    if (file == nullptr || IsSystemName(file->name)) continue;
    file->Clear();
    MotionScrPoolRemove(file);
  }
}
