// Reading texture files through the file layer: exact reads, words, skips,
// and the names of texture files joined to the texture folder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/file/paths.h"

class CSafeFile;

bool ReadExact(CSafeFile& file, void* dest, size_t bytes);
bool ReadU32(CSafeFile& file, uint32_t* value);
// Bytes from the position to the end of the file.
int64_t BytesLeft(CSafeFile& file);
// False, without moving, when fewer bytes are left.
bool Skip(CSafeFile& file, uint32_t bytes);
// "<texture folder>/<name><ext>"; false when the name leaves the folder or
// the path does not fit.
bool TextureFolderPath(const char* name, const char* ext, char (&path)[kPathChars]);
