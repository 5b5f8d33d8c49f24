/*
 * Writes whole files below a data folder, with the per-language form calling the single-file one,
 * and builds one-colour pictures as bytes.
 */
#include "tests/support/sample_files.h"

#include <filesystem>
#include <fstream>

bool WriteSampleFile(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path full = std::filesystem::path(folder) / relative;
  std::error_code error;
  // The error code keeps this from throwing; if the folder is still missing, the open below fails
  // and the result is false.
  std::filesystem::create_directories(full.parent_path(), error);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteSampleFileInEachLanguage(const std::string& folder, const std::string& relative,
                                   const std::vector<uint8_t>& bytes) {
  // Stops at the first failure, so the "en" file may remain without its "ja" twin.
  for (const char* language : {"en", "ja"})
    if (!WriteSampleFile(folder, std::string("lang/") + language + "/" + relative, bytes)) return false;
  return true;
}

std::vector<uint8_t> SamplePlainPicture(Rgba colour) { return Itp32(32, 32, std::vector<Rgba>(32 * 32, colour)); }
