// Save images: "SAVEDATA.DAT" of a slot folder and of the save root loaded
// into a buffer of the size the game asks for, and their sums checked, also
// as the slot dialog checks a slot.
//
// Input: a little-endian i16, the requested size minus the image's, then
// the image.
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "core/save/save_slot.h"
#include "fuzz/harness.h"

namespace {

std::vector<uint8_t> Seed(int16_t delta, std::vector<uint8_t> image, bool sums) {
  if (sums) StoreSaveSums(image.data(), static_cast<uint32_t>(image.size()));
  const uint16_t bits = static_cast<uint16_t>(delta);
  image.insert(image.begin(), {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)});
  return image;
}

std::vector<uint8_t> Image(size_t size) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 131 + i / 251);
  return image;
}

// An image loads exactly when it has the size asked for and its sums
// match, as the dialog's check finds it.
void Load(uint8_t* buffer, uint32_t size, int32_t slot, std::string_view image) {
  if (SaveRequestLoad(1, buffer, size, 0, slot) == 0) return;
  const int32_t result = SaveWorker(0);
  const bool sound = image.size() == size && SaveSumsMatch(reinterpret_cast<const uint8_t*>(image.data()), size);
  FuzzCheck(result == (sound ? kSaveDone : kSaveBadSums),
            "an image loads though its sums fail, or fails though they match");
  FuzzCheck(!sound || std::memcmp(buffer, image.data(), size) == 0, "a loaded image differs from the file");
}

}  // namespace

void FuzzSetUp() {
  FuzzCheck(SetSaveRoot(kFuzzFolder) == 0, "the save root is refused");
  std::vector<int32_t> numbers(8);
  std::iota(numbers.begin(), numbers.end(), 1);
  SetSaveSlotNumbers(numbers.data(), static_cast<uint32_t>(numbers.size()));
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(Seed(0, Image(4096), true));
  seeds.Add(Seed(0, Image(1027), true));  // bytes after the last whole word
  seeds.Add(Seed(-1, Image(64), true));
  seeds.Add(Seed(5, Image(64), true));
  seeds.Add(Seed(0, Image(8), true));
  seeds.Add(Seed(0, Image(100), false));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < 2) return;
  const int16_t delta = static_cast<int16_t>(data[0] | data[1] << 8);
  const std::string_view image(reinterpret_cast<const char*>(data + 2), size - 2);
  const int64_t wanted = static_cast<int64_t>(image.size()) + delta;
  if (wanted < 0 || wanted > FuzzRoom::kMaxBytes) return;
  const FuzzFile slot_file("game/slot0001/SAVEDATA.DAT", image);
  const FuzzFile root_file("game/SAVEDATA.DAT", image);
  FuzzRoom buffer(static_cast<uint32_t>(wanted));
  Load(buffer.Data(), buffer.Size(), 1, image);
  Load(buffer.Data(), buffer.Size(), -1, image);
  // The dialog's check takes the same images (a buffer too small for the
  // sums makes no request).
  if (buffer.Size() >= kSaveSumBytes) {
    const bool whole = image.size() == buffer.Size() &&
                       SaveSumsMatch(reinterpret_cast<const uint8_t*>(image.data()), buffer.Size());
    FuzzCheck(SaveCheckSum(0) == (whole ? 1 : 0), "the slot check disagrees with the image's size and sums");
  }
  ResetLastSaveSlot();
}
