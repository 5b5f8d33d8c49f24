/*
 * Mounts one data file with its index and turns paths into positions inside that file. OpenArchive
 * reads the whole index into memory and keeps the data file open; ArchiveFind and ArchiveLookup
 * then walk the in-memory tree through Lookup, one path component at a time. All of it shares
 * g_archive under the disk lock: Lookup and its helpers expect the lock to be held already.
 */
#include "core/file/archive.h"

#include <cstring>

#include "core/file/file_system.h"
#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"

namespace {

constexpr uint32_t kRootOffset = 1024;
constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kSectorBytes = 2048;
constexpr uint32_t kNameBytes = 8;

struct Archive {
  bool mounted;
  uint8_t* index;
  uint32_t index_bytes;
  // Characters of the index path up to and including its last separator: "data/data.lst" gives 5,
  // so "data/map/a.arb" is searched from "map/a.arb".
  uint32_t prefix;
  DiskReader reader;
};

Archive g_archive{};

uint32_t Word(uint32_t offset) { return LoadLe32(g_archive.index + offset); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Code of a 1- to 3-character extension, 0 when the table lacks it.
uint32_t ExtensionCode(const char* ext, size_t length) {
  uint32_t packed = 0;
  // First character in the lowest byte, as in the table: "lst" becomes 0x74736C.
  for (size_t i = 0; i < length; ++i) packed |= uint32_t{static_cast<uint8_t>(ext[i])} << (8 * i);
  // Word 0 is the index length, so codes start at 1; they stay below 256 because an entry keeps
  // its code in eight bits.
  for (uint32_t i = 1; i < 256 && 4 * i + 4 <= g_archive.index_bytes; ++i) {
    const uint32_t word = Word(4 * i);
    if (word == 0) return 0;
    if (word == packed) return i;
  }
  return 0;
}

// Needs a separator in the path and a final name with a known extension. Names compare byte for
// byte, so case matters, and the outputs are written only on success.
bool Lookup(const char* path, uint32_t* sector, uint32_t* size) {
  if (!g_archive.mounted || path == nullptr) return false;
  const char* name = nullptr;
  for (const char* p = path; *p != '\0'; ++p)
    if (IsSeparator(*p)) name = p + 1;
  if (name == nullptr) return false;
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr || dot == name) return false;
  const size_t ext_length = std::strlen(dot + 1);
  if (ext_length < 1 || ext_length > 3) return false;
  const uint32_t file_code = ExtensionCode(dot + 1, ext_length);
  if (file_code == 0) return false;

  // The directory of the index is skipped by length; its characters are not compared.
  if (std::strlen(path) < g_archive.prefix) return false;
  const char* at = path + g_archive.prefix;
  // The descendants of entry number level are the next limit entries, so its first child is level
  // + 1.
  uint64_t level = 0;  // entry number, counted from the root at byte 1024
  uint64_t limit = Word(kRootOffset + 8);
  for (;;) {
    size_t length = 0;
    while (at[length] != '\0' && at[length] != '.' && !IsSeparator(at[length])) ++length;
    if (length == 0 || length > kNameBytes) return false;
    char wanted_name[kNameBytes] = {};
    // An eight-character name fills the field without a NUL, which is why all eight bytes are
    // compared instead of a string.
    std::memcpy(wanted_name, at, length);
    const bool is_file = at[length] == '.';
    const uint32_t wanted_code = is_file ? file_code : 0;

    uint64_t entry = level + 1;
    bool matched = false;
    for (uint64_t count = 0; count < limit;) {
      const uint64_t offset = kRootOffset + entry * kEntryBytes;
      // Counts come from the index itself, so each entry is checked against its end before it is
      // read; 64-bit sums keep a huge count from wrapping.
      if (offset + kEntryBytes > g_archive.index_bytes) return false;
      const uint32_t off = static_cast<uint32_t>(offset);
      const uint32_t code = Word(off + 12) >> 24;
      if (code == wanted_code && std::memcmp(g_archive.index + off, wanted_name, kNameBytes) == 0) {
        matched = true;
        break;
      }
      // A directory is passed together with its subtree, so only siblings are compared. With limit
      // 3 and a first directory holding one file, the skip is 2: the search goes from entry 1 to
      // entry 3, with count 2.
      const uint64_t skip = code == 0 ? 1 + uint64_t{Word(off + 8)} : 1;
      entry += skip;
      count += skip;
    }
    if (!matched) return false;
    const uint32_t off = static_cast<uint32_t>(kRootOffset + entry * kEntryBytes);
    if (is_file) {
      // An entry reaching past the data file is damaged: not found.
      const uint32_t start = Word(off + 12) & 0xFFFFFF;
      const uint32_t bytes = Word(off + 8);
      if (uint64_t{start} * kSectorBytes + bytes > static_cast<uint64_t>(g_archive.reader.size)) return false;
      if (sector != nullptr) *sector = start;
      if (size != nullptr) *size = bytes;
      return true;
    }
    level = entry;
    limit = Word(off + 8);
    at += length;
    if (*at == '\0') return false;
    ++at;
  }
}

}  // namespace

DiskReader& GetArchiveReader() { return g_archive.reader; }

// The mount, the index and the data file change and are read under
// "CSAFEFILE1", so an open on another thread never walks a freed index.
bool IsArchiveMounted() {
  FileSemaGuard guard(kDiskSema);
  return g_archive.mounted;
}

void CloseArchive() {
  FileSemaGuard guard(kDiskSema);
  g_archive.mounted = false;
  g_archive.reader.Close();
  MemFree(g_archive.index);
  g_archive.index = nullptr;
  g_archive.index_bytes = 0;
}

// An earlier mount is closed first, so a failed call leaves nothing mounted. CloseArchive takes
// the disk lock again while it is held here, so the lock must admit its holder twice.
int OpenArchive(const char* index_path, const char* data_path) {
  FileSemaGuard guard(kDiskSema);
  CloseArchive();
  if (index_path == nullptr || data_path == nullptr) return 0;
  DiskReader index{};
  index.Reset();
  if (index.Open(index_path, "rb", 1) == 0) return 0;
  uint32_t prefix = 0;
  for (uint32_t i = 0; index_path[i] != '\0'; ++i)
    if (IsSeparator(index_path[i])) prefix = i + 1;

  // The length word must cover the root entry and lie within the file: a
  // truncated index is refused rather than searched.
  uint8_t first[4];
  const uint32_t length = index.Read(first, 4) == 4 ? LoadLe32(first) : 0;
  const bool fits = length >= kRootOffset + kEntryBytes && length <= index.size;
  uint8_t* image = fits ? static_cast<uint8_t*>(MemAlloc(length, "FileMg")) : nullptr;
  // The length word has already been read, so the rest goes in behind it; the word is copied back
  // afterwards to keep offsets equal to those in the file.
  if (image == nullptr || index.Read(image + 4, length - 4) != length - 4) {
    MemFree(image);
    index.Close();
    return 0;
  }
  std::memcpy(image, first, 4);
  index.Close();

  g_archive.reader.Reset();
  if (g_archive.reader.Open(data_path, "rb", 1) == 0) {
    MemFree(image);
    return 0;
  }
  // Set only once both files have opened, so the failure paths above have just the local image to
  // free.
  g_archive.index = image;
  g_archive.index_bytes = length;
  g_archive.prefix = prefix;
  g_archive.mounted = true;
  return 1;
}

int ArchiveFind(const char* path, uint32_t* sector, uint32_t* size) {
  FileSemaGuard guard(kDiskSema);
  if (!g_archive.mounted || path == nullptr) return 0;
  static constexpr char kDiscPrefix[] = "disc0:/PSP_GAME/USRDIR/";
  constexpr size_t kDiscLength = sizeof(kDiscPrefix) - 1;
  if (std::strlen(path) >= kDiscLength && SameNameNoCase(path, kDiscPrefix, kDiscLength)) {
    // Stored names are matched by exact case, so the lowering is done on a copy; a path too long
    // for it counts as not found.
    char lowered[kPathChars];
    if (std::strlen(path) >= sizeof(lowered)) return 0;
    std::strcpy(lowered, path);
    LowerPathSplit(lowered + kDiscLength, nullptr, nullptr);
    return Lookup(lowered, sector, size) ? 1 : 0;
  }
  return Lookup(path, sector, size) ? 1 : 0;
}

// Takes the path as given, without the lower-casing of ArchiveFind. Sector 3 becomes byte offset
// 6144.
int ArchiveLookup(const char* path, int64_t* start, uint32_t* size) {
  FileSemaGuard guard(kDiskSema);
  uint32_t sector = 0;
  if (!Lookup(path, &sector, size)) return 0;
  if (start != nullptr) *start = int64_t{sector} * kSectorBytes;
  return 1;
}
