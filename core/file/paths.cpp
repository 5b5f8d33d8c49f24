/*
 * Joins data names to folder settings and turns paths into lookup keys, all on plain byte strings
 * in fixed or caller-given buffers. The setters share SetFolderSetting; the joins share Join,
 * which checks the name with PathStaysInside and formats into the next ring buffer. Init has to
 * run before the first join, because ring_mask picks the buffer. MakeFileKey and GetBaseName both
 * lower-case through LowerPathSplit, so names that differ only in ASCII case come out the same.
 */
#include "core/file/paths.h"

#include <cstring>

#include "core/sys/str_format.h"
#include "platform/file.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A Shift-JIS lead byte at p takes the next byte with it, and that byte may
// equal "\". "/" never is such a byte, so it always separates.
bool StartsDoubleByte(const char* p) {
  // The bytes 0x83 0x5C are one character, so that 0x5C is no folder break. The tests on p[1] keep
  // the caller's extra step from passing the terminator or a "/".
  const uint8_t c = static_cast<uint8_t>(p[0]);
  return ((c >= 0x80 && c <= 0x9F) || c >= 0xE0) && p[1] != '\0' && p[1] != '/';
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies at most size - 1 characters and terminates; returns the source length.
uint32_t CopyCut(char* dest, uint32_t size, const char* src, uint32_t length) {
  if (dest != nullptr && size > 0) {
    // Ten characters into a buffer of 8 copy 7 and the terminator; the returned 10 shows the
    // caller the cut.
    const uint32_t n = length < size ? length : size - 1;
    std::memcpy(dest, src, n);
    dest[n] = '\0';
  }
  return length;
}

}  // namespace

int SetFolderSetting(char (&dir)[kPathChars], const char* path) {
  if (path == nullptr) return 0;
  size_t length = std::strlen(path);
  // Just one separator goes: "data//" is stored as "data/", and "/" as "", whose joins then begin
  // with "/".
  if (length > 0 && IsSeparator(path[length - 1])) --length;
  if (length >= kPathChars) return 0;
  std::memcpy(dir, path, length);
  dir[length] = '\0';
  return 1;
}

bool PathStaysInside(const char* name) {
  int depth = 0;
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p != '\0' && !IsSeparator(*p)) continue;
    const size_t length = static_cast<size_t>(p - part);
    if (length == 2 && part[0] == '.' && part[1] == '.') {
      // "a/../b" goes through depths 1, 0, 1 and passes; "a/../../b" reaches -1 at its second ".."
      // and fails, whatever follows.
      if (--depth < 0) return false;
    } else if (length > 0 && !(length == 1 && part[0] == '.')) {
      ++depth;
    }
    if (*p == '\0') return true;
    part = p + 1;
  }
}

void EnginePaths::Init() {
  ring_counter.store(0, std::memory_order_relaxed);
  ring_mask = kPathRingSize - 1;
}

int EnginePaths::SetTexDir(const char* path) { return SetFolderSetting(tex_dir, path); }
int EnginePaths::SetObjDir(const char* path) { return SetFolderSetting(obj_dir, path); }
int EnginePaths::SetAltDir(const char* path) { return SetFolderSetting(alt_dir, path); }
int EnginePaths::SetDataDir(const char* path) { return SetFolderSetting(data_dir, path); }

const char* EnginePaths::JoinTexDir(const char* name) { return Join(tex_dir, name); }
const char* EnginePaths::JoinObjDir(const char* name) { return Join(obj_dir, name); }
const char* EnginePaths::JoinDataDir(const char* name) { return Join(data_dir, name); }

const char* EnginePaths::Join(const char* folder, const char* name) {
  // The atomic add gives two threads joining at once different buffers. After Init the first join
  // takes buffer 1 and the sixteenth wraps to 0.
  char* out = ring[(ring_counter.fetch_add(1, std::memory_order_relaxed) + 1) & ring_mask];
  out[0] = '\0';
  if (name == nullptr || !PathStaysInside(name)) return out;
  const size_t length = std::strlen(folder) + 1 + std::strlen(name);
  if (length >= kPathChars) return out;
  StrFormat(out, kPathChars, "%s/%s", folder, name);
  return out;
}

uint32_t ModuleDirOf(const char* program_path, char* buffer, uint32_t size) {
  int last = -1;
  if (program_path != nullptr) {
    for (int i = 0; program_path[i] != '\0'; ++i) {
      if (IsSeparator(program_path[i]))
        last = i;
      else if (StartsDoubleByte(program_path + i))
        ++i;
    }
  }
  // Covers no separator (-1) and one at position 0: "/game" gives ".", while "/app/game" has last
  // 4 and gives "/app".
  if (last <= 0) return CopyCut(buffer, size, ".", 1);
  return CopyCut(buffer, size, program_path, static_cast<uint32_t>(last));
}

uint32_t GetModuleDir(char* buffer, uint32_t size) {
  char path[4096];
  const size_t length = platform::GetExecutablePath(path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return ModuleDirOf(nullptr, buffer, size);
  return ModuleDirOf(path, buffer, size);
}

uint32_t GetMemoryCardRoot(char* buffer, uint32_t size) { return CopyCut(buffer, size, "ms0:", 4); }

int LowerPathSplit(char* path, uint32_t* ext_offset, uint32_t* name_offset) {
  uint32_t dot = 0;
  bool has_dot = false;
  uint32_t name = 0;
  uint32_t i = 0;
  for (; path[i] != '\0'; ++i) {
    if (path[i] == '.') {
      dot = i;
      has_dot = true;
    } else if (IsSeparator(path[i])) {
      name = i + 1;
    } else if (StartsDoubleByte(path + i)) {
      // Without the skip, a second byte from 0x41 to 0x5A would be lower-cased into another
      // character.
      ++i;
    } else {
      path[i] = LowerAscii(path[i]);
    }
  }
  // "Tex/A.BIN" becomes "tex/a.bin" with extension offset 5 and name offset 4.
  if (ext_offset != nullptr) *ext_offset = has_dot ? dot : i;
  if (name_offset != nullptr) *name_offset = name;
  return 0;
}

int MakeFileKey(char* dest, uint32_t size, const char* path) {
  std::memset(dest, 0, size < 8 ? size : 8);
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (IsSeparator(*p)) name = p + 1;
  const size_t length = std::strlen(name);
  if (length >= size) {
    if (size > 0) dest[0] = '\0';
    return -1;
  }
  std::memcpy(dest, name, length + 1);
  LowerPathSplit(dest, nullptr, nullptr);
  return 0;
}

int GetBaseName(char* dest, uint32_t size, const char* path) {
  std::memset(dest, 0, size < 8 ? size : 8);
  // LowerPathSplit writes in place, so it gets a copy; a path beyond 259 characters is cut before
  // the split.
  char copy[kPathChars];
  CopyCut(copy, sizeof(copy), path, static_cast<uint32_t>(std::strlen(path)));
  uint32_t ext = 0;
  uint32_t name = 0;
  LowerPathSplit(copy, &ext, &name);
  // A "." in a folder name lies before the file name and cuts nothing.
  if (ext != 0 && ext >= name) copy[ext] = '\0';
  const char* base = copy + name;
  CopyCut(dest, size, base, static_cast<uint32_t>(std::strlen(base)));
  return 0;
}

bool SameNameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  // n equal bytes without a NUL count as the same, which is what makes prefix tests possible.
  return true;
}
