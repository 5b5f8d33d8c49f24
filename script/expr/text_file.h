// What the script text store needs of the file layer and the program: a
// whole file read into the arena, and the base directory of included
// definition files.
#pragma once

#include <cstdint>

// Reads the file whole (through CSafeFile, so packs and the file cache are
// looked in first) into a block taken from the back of the arena under the
// tag, one byte larger than the file and zero-terminated; the file's size to
// `size`. Null when the file cannot be read or memory is short.
char* LoadWholeFile(const char* path, const char* tag, uint32_t* size);

// The program's base directory text, set at start-up; included definition
// files are named by it followed directly by the name after "#include".
const char* GetBaseDirectory();
void SetBaseDirectory(const char* directory);
