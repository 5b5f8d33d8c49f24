// The sample data, written once per program into a temporary folder that
// goes when the program ends, for tests and benchmarks that run on it.
#pragma once

#include <string>

#include "tests/support/sample_data.h"
#include "tests/support/temp_dir.h"

// Empty when the data could not be written.
inline const std::string& SampleDataFolder() {
  static const TempDir folder;
  static const std::string path = WriteSampleData(folder.Path()) ? folder.Path() : std::string();
  return path;
}
