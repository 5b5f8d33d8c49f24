// What the script text store needs of the file layer: reading a whole file,
// the lookup key of a path and the base directory of included definition
// files. Kept behind these calls until the engine's file layer is in place.
#pragma once

#include <cstdint>

// Reads the file whole into a block taken from the back of the arena under
// the tag, one byte larger than the file and zero-terminated; the file's
// size to `size`. Null when the file cannot be read or memory is short.
char* LoadWholeFile(const char* path, const char* tag, uint32_t* size);

// The file name of the path (after the last "/" or "\"), lower-cased, cut
// to keySize - 1 bytes.
void MakeTextKey(char* key, uint32_t keySize, const char* path);

// The program's base directory text; included definition files are named
// by it followed directly by the name written after "#include".
const char* GetBaseDirectory();
void SetBaseDirectory(const char* directory);
