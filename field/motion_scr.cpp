#include "field/motion_scr.h"

#include <cctype>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/table/whole_file.h"
#include "shell/game.h"
#include "shell/paths.h"

ObjectPool MotionScrPool{};

namespace {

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

}  // namespace

int32_t CMotionScr::Init(CGame* owner) {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  state = -1;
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
  if (buffer != nullptr && std::strcmp(base, name) == 0) return state;
  MemFree(buffer);
  buffer = nullptr;
  bufferLength = 0;
  std::memcpy(name, base, sizeof name);

  char binary[kPathChars];
  if (std::strlen(path) >= sizeof binary) return state = -1;
  std::strcpy(binary, path);
  binary[std::strlen(binary) - 1] = 'b';
  uint32_t size = 0;
  buffer = ReadWholeFile(GetPathRing().MakeDataPath(binary), 0, "mtbbuf", kMemFront, &size);
  if (buffer == nullptr) return state = -1;
  bufferLength = size;
  return state = kMotionScrBinary;
}

void CMotionScr::Release() {
  MemFree(buffer);
  buffer = nullptr;
  bufferLength = 0;
  sectionStart = nullptr;
  sectionLength = 0;
  if (store != nullptr && puncSet >= 0) store->ReleasePuncSet(puncSet);
  puncSet = -1;
  state = -1;
}
