// What the writers of the sample data share: files written whole below the
// data folder, alone or once in each language folder, and 32-bit pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/texture_writer.h"

// Writes the bytes to the file below the folder, making the folders on the
// way; false when it cannot be written.
bool WriteSampleFile(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes);
// The same file below "lang/en/" and "lang/ja/".
bool WriteSampleFileInEachLanguage(const std::string& folder, const std::string& relative,
                                   const std::vector<uint8_t>& bytes);
// A 32 x 32 picture of one colour.
std::vector<uint8_t> SamplePlainPicture(Rgba colour);
