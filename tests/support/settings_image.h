// Writes images of the settings file "systemdata.dat": 972 bytes, no header,
// two little-endian i32 window sizes at 356 and 360, key slots at
// 492 + 6a + 2s and pad slots at 732 + 6a + 2s (kind byte, then code) for the
// a-th action of the stored-binding order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kSettingsFileBytes = 972;
using SettingsImage = std::vector<uint8_t>;

// The option defaults of a first run; every binding slot empty.
SettingsImage DefaultOptionsImage();
// The file a first run writes: the option defaults and the input system's
// default bindings.
SettingsImage FirstRunImage();

void PutLe32(SettingsImage& image, size_t offset, int32_t value);
void PutKeySlot(SettingsImage& image, int action, int slot, uint8_t kind, uint8_t code);
void PutPadSlot(SettingsImage& image, int action, int slot, uint8_t kind, uint8_t button);
