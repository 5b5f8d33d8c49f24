/*
 * Thin helpers over the file layer that turn a short read, a skip past the end or a path too long
 * for its buffer into false, so that loading code can stop at the first failure.
 */
#include "graphics/texture/tex_io.h"

#include <cstring>

#include "core/file/safe_file.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "graphics/device/graphics_host.h"

bool ReadExact(CSafeFile& file, void* dest, size_t bytes) {
  return bytes <= 0xFFFFFFFFu && file.Read(dest, 1, static_cast<uint32_t>(bytes)) == bytes;
}

bool ReadU32(CSafeFile& file, uint32_t* value) {
  uint8_t bytes[4];
  if (!ReadExact(file, bytes, 4)) return false;
  *value = LoadLe32(bytes);
  return true;
}

int64_t BytesLeft(CSafeFile& file) { return int64_t{file.GetSize()} - file.Tell(); }

bool Skip(CSafeFile& file, uint32_t bytes) {
  if (int64_t{bytes} > BytesLeft(file)) return false;
  return file.Seek(static_cast<int32_t>(bytes), 1) >= 0;
}

bool TextureFolderPath(const char* name, const char* ext, char (&path)[kPathChars]) {
  const char* joined = GetGraphicsHost().GetEnginePaths().JoinTexDir(name);
  // Equality is refused as well, because the terminating zero needs the last byte of the path.
  if (*joined == '\0' || std::strlen(joined) + std::strlen(ext) >= kPathChars) return false;
  StrFormat(path, kPathChars, "%s%s", joined, ext);
  return true;
}
