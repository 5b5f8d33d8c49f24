/*
 * Supports the saving code with folder creation, text and date conversion and small file reads and
 * writes. The 64 KiB snapshot block is one static buffer: GetSmemoryBlock hands it out, and
 * WriteSmemory saves it as it stands at that moment. A capture record has to go through Init
 * before Set accepts it, and its marker bytes tell the two states apart.
 */
#include "core/save/save_util.h"

#include <cstring>

#include "core/file/paths.h"
#include "core/file/safe_file.h"
#include "platform/codepage.h"
#include "platform/folders.h"

namespace {

constexpr uint32_t kHashSeed = 0x12345678;
constexpr char kSscTMarker[4] = {'S', 's', 'c', 'T'};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Digits at the position, at most `width` of them; 0 past the end of the text.
uint16_t Field(const char* text, size_t length, size_t at, size_t width) {
  uint32_t value = 0;
  // Stops at the first non-digit, so "2024/03/09" read at 5 with width 2 gives 3.
  for (size_t i = at; i < length && i < at + width && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  return static_cast<uint16_t>(value);
}

}  // namespace

int MakeDirs(const char* path) {
  if (path == nullptr) return 0;
  size_t folder = 0;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (IsSeparator(path[i])) folder = i;
  // `folder` is the index of the last separator: 3 for "a/b/c.dat", which leaves "a/b" to create.
  if (folder == 0) return 1;  // no folder part, or only the root
  char buffer[kPathChars * 2];
  if (folder >= sizeof(buffer)) return 0;
  std::memcpy(buffer, path, folder);
  buffer[folder] = '\0';
  return platform::MakeFolders(buffer) ? 1 : 0;
}

int Utf8ToAnsi(char* dest, uint32_t size, const char* text) {
  return platform::ConvertUtf8ToAnsi(dest, size, text) ? 1 : 0;
}

int AnsiToUtf8(char* dest, uint32_t size, const char* text) {
  return platform::ConvertAnsiToUtf8(dest, size, text) ? 1 : 0;
}

int ParseSaveDate(SaveDate* dest, const char* text) {
  if (dest == nullptr || text == nullptr) return 0;
  const size_t length = std::strlen(text);
  // Only the length is checked; the characters between the fields may be anything.
  if (length > kSaveDateChars) return 0;
  *dest = SaveDate{};
  dest->year = Field(text, length, 0, 4);
  dest->month = Field(text, length, 5, 2);
  dest->day = Field(text, length, 8, 2);
  dest->hour = Field(text, length, 11, 2);
  dest->minute = Field(text, length, 14, 2);
  dest->second = Field(text, length, 17, 2);
  return 1;
}

int ReadTitleId(char* buffer, const char* path) {
  if (buffer == nullptr) return 0;
  buffer[0] = '\0';
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return 0;
  // At most 9 bytes are read, so the terminator lands at index 9 or lower.
  const uint32_t got = file.Read(buffer, 1, 9);
  buffer[got] = '\0';
  return 1;
}

uint8_t* GetSmemoryBlock() {
  static uint8_t block[kSmemoryBytes];
  return block;
}

int WriteSmemory(EnginePaths& paths) {
  const uint8_t* block = GetSmemoryBlock();
  uint32_t hash = kHashSeed;
  // Unsigned arithmetic wraps at 32 bits, and the multiplication makes the result depend on byte
  // order.
  for (uint32_t i = 0; i < kSmemoryBytes; ++i) hash = (hash * 33) ^ block[i];
  // Lowest byte first, whatever the machine's own byte order.
  const uint8_t tail[4] = {static_cast<uint8_t>(hash), static_cast<uint8_t>(hash >> 8),
                           static_cast<uint8_t>(hash >> 16), static_cast<uint8_t>(hash >> 24)};
  SaveFileWriter file(paths.JoinDataDir("savedata/_smemory.dat"));
  const bool written = file.Write(block, kSmemoryBytes) && file.Write(tail, sizeof(tail));
  // After a failed write Commit is skipped, and the writer's destructor drops the temporary.
  return written && file.Commit() ? 1 : 0;
}

int SscTRecord::Init() {
  if (std::memcmp(marker, kSscTMarker, sizeof(marker)) == 0) return -1;
  name[0] = '\0';
  for (char* text : texts) text[0] = '\0';
  width = 0;
  height = 0;
  state = 1;
  std::memcpy(marker, kSscTMarker, sizeof(marker));
  return 0;
}

bool SscTRecord::Set(const char* new_name, int32_t new_width, int32_t new_height) {
  if (std::memcmp(marker, kSscTMarker, sizeof(marker)) != 0) return false;
  width = new_width;
  height = new_height;
  // Stopping at 259 leaves room for the terminator; a null name is stored as "".
  const size_t length = new_name != nullptr ? strnlen(new_name, sizeof(name) - 1) : 0;
  if (length > 0) std::memcpy(name, new_name, length);
  name[length] = '\0';
  return true;
}
