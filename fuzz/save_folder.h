// The save folder of the harnesses that write the program's own files
// (settings, records): a fresh folder of the run's own, named to the save
// code as the user's data folder, on the memory file system where there is
// one, so that the flush after every write costs no disk time. Removed when
// the run ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

inline const std::string& UseFuzzSaveFolder() {
  static TempDir* folder = nullptr;
  if (folder == nullptr) {
    std::error_code error;
    if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", error))
      setenv("TMPDIR", "/dev/shm", 1);
    folder = new TempDir();
    setenv("XDG_DATA_HOME", folder->Path().c_str(), 1);
    std::atexit([] {
      delete folder;
      folder = nullptr;
    });
  }
  return folder->Path();
}
