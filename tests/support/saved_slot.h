// Save slots as the game writes them, for tests that load them back: a game
// image with the fields a load is seen by, written into a slot through the
// save worker and its slot dialog as the player's save is, and the files of
// the save folder with their times, to tell that a load changed none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "core/save/save_slot.h"
#include "tests/support/save_dialog_host_fake.h"

// An 819,200-byte game image: the version word 0x900, the play time (ticks
// of 1/30 second, at offset 4,444), one game flag word (the flags start at
// 4,452), the cleared-game word, flag 4989, and the map's arrangement path
// (at 28,484; none by default).
inline std::vector<uint8_t> MakeGameImage(uint32_t play_time, uint32_t flag, uint32_t value, bool cleared,
                                          const std::string& map_path = {}) {
  std::vector<uint8_t> image(819200, 0);
  const auto put = [&image](uint32_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  put(0, 0x900);
  put(4444, play_time);
  put(4452 + 4 * flag, value);
  put(4452 + 4 * 4989, cleared ? 1 : 0);
  std::copy(map_path.begin(), map_path.end(), image.begin() + 28484);
  return image;
}

// Saves the image into the first slot of the dialog's list ("slot0001") as
// the player does: the slot dialog opens for saving on it, Enter picks it
// and Enter confirms. The dialog runs on a recording host of its own; the
// caller installs its host again afterwards. The worker's result.
inline int32_t SaveIntoFirstSlot(std::vector<uint8_t>* image, const char* subtitle, const std::vector<uint8_t>& png) {
  std::vector<int32_t> numbers(300);
  std::iota(numbers.begin(), numbers.end(), 1);
  SetSaveSlotNumbers(numbers.data(), static_cast<uint32_t>(numbers.size()));
  ResetLastSaveSlot();
  RecordingSaveDialogHost host;
  SetSaveTitles(&host);
  SetSaveInfo("Quilmarion", subtitle, "Play time 1:08:36");
  SetSaveIcon(png.empty() ? nullptr : png.data(), static_cast<uint32_t>(png.size()));
  int32_t result = kSaveRunning;
  if (SaveRequestSave(0, image->data(), static_cast<uint32_t>(image->size()), kSaveModeDialog, -1, false) == 1) {
    host.Press("Enter");
    for (int run = 0; run < 16 && result == kSaveRunning; ++run) result = SaveWorker(1);
  }
  SetSaveIcon(nullptr, 0);
  SetSaveTitles(nullptr);
  ResetLastSaveSlot();
  return result;
}

// Every file under the folder by its path there: its bytes and its time.
struct SavedFile {
  std::vector<uint8_t> bytes;
  std::filesystem::file_time_type time;
  bool operator==(const SavedFile&) const = default;
};
inline std::map<std::string, SavedFile> SavedFiles(const std::filesystem::path& folder) {
  std::map<std::string, SavedFile> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    SavedFile file{{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, entry.last_write_time()};
    files[std::filesystem::relative(entry.path(), folder).string()] = std::move(file);
  }
  return files;
}
