// The settings file "systemdata.dat" of any length: loaded, its bindings
// and aliases applied to the input system and shown as the option menus
// show them, saved again and loaded from the written file.
//
// The record takes the file's first 972 bytes and keeps the rest as it was;
// only a window size the display list lacks is replaced, by a listed one.
// Every stored key, mouse or pad binding is written back as it was stored.
// The written file is the record, 972 bytes, and reads back unchanged.
//
// Input: the file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/save_folder.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/file.h"
#include "platform/window/window.h"
#include "shell/display.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "tests/support/settings_image.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr int32_t kStoredActions = 34;

std::string SettingsPath() {
  char path[kPathChars];
  GetSystemDataPath(path, sizeof(path));
  FuzzCheck(path[0] != '\0', "no settings path");
  return path;
}

std::vector<uint8_t> ReadDisk(const std::string& path) {
  std::vector<uint8_t> bytes;
  platform::File* file = platform::FileOpen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  uint8_t chunk[256];
  for (size_t got; (got = platform::FileRead(file, chunk, sizeof(chunk))) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
  platform::FileClose(file);
  return bytes;
}

bool ListedWindowSize(const SystemData& data) {
  for (uint32_t i = 0; i < GetDisplayModeCount(); ++i) {
    uint32_t w = 0, h = 0;
    GetDisplayMode(i, &w, &h);
    if (static_cast<int64_t>(w) == data.Int32(kSysWindowWidth) && static_cast<int64_t>(h) == data.Int32(kSysWindowHeight))
      return true;
  }
  return false;
}

// What the option menus and the game read of the bindings.
void ReadBindingsAsTheGameDoes() {
  char text[64];
  char first[16], second[16];
  for (int32_t index = 0; index < kConfigActionCount; ++index) {
    for (int32_t slot = 0; slot < kBindingSlots; ++slot) {
      GetKeyBindingText(index, slot, text, sizeof(text));
      FuzzCheck(std::memchr(text, 0, sizeof(text)) != nullptr, "a key text without its end");
      GetPadBindingText(index, slot, text, sizeof(text));
      FuzzCheck(std::memchr(text, 0, sizeof(text)) != nullptr, "a pad text without its end");
    }
    const char* action = kStoredBindingOrder[index];
    IsActionTrigger(action, 0);
    IsActionHeld(action, 0);
    IsActionPadUp(action, 0);
  }
  FindKeyConflict(first, sizeof(first), second, sizeof(second), 0);
  FindMouseConflict(first, sizeof(first), second, sizeof(second), 0);
  FindPadConflict(first, sizeof(first), second, sizeof(second), 0);
  GetMoveAxisX(0);
  GetMoveAxisY(1);
}

void CheckAccessors() {
  const int32_t shadow = GetShadowMapSize();
  FuzzCheck(shadow == 1024 || shadow == 2048 || shadow == 4096 || shadow == 8192, "a shadow size of no setting");
  const int32_t scale = GetTexScaleFactor();
  FuzzCheck(scale == 1 || scale == 2 || scale == 4, "a texture scale of no setting");
  for (const float factor : {GetPictureFactorA(), GetPictureFactorB()})
    FuzzCheck(factor >= 0.1f && factor <= 2.0f, "a picture factor out of its range");
  FuzzCheck(GetObjViewRange() > 0.0f && GetObjDrawRange() > 0.0f && GetObjNearRange() > 0.0f, "a range of no setting");
}

}  // namespace

void FuzzSetUp() {
  UseFuzzSaveFolder();
  platform::window::SetHeadlessDisplayModes({{1920, 1080}, {1366, 768}});
  CreateInput();
  // Once, as at program start: the conflict pairs are registered here.
  ResetKeyConfig();
}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(DefaultOptionsImage());
  SettingsImage image = FirstRunImage();
  seeds.Add(image);
  // Custom pad map with aliases in and out of range, odd bindings, a window
  // size the list lacks.
  image[113] = 1;
  for (int n = 48; n < 60; ++n) image[225 + static_cast<size_t>(n)] = static_cast<uint8_t>(n * 5 - 200);
  PutKeySlot(image, 4, 0, 3, 46);
  PutKeySlot(image, 10, 1, 2, 200);
  PutKeySlot(image, 17, 2, 1, 255);
  PutPadSlot(image, 16, 1, 3, 255);
  PutPadSlot(image, 0, 2, 7, 9);
  PutLe32(image, 356, 1601);
  PutLe32(image, 360, -900);
  seeds.Add(image);
  seeds.Add(std::vector<uint8_t>(image.begin(), image.begin() + 500));
  std::vector<uint8_t> longer = FirstRunImage();
  longer.resize(kSettingsFileBytes + 40, 0x33);
  seeds.Add(longer);
  seeds.Add(std::vector<uint8_t>{});
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::string path = SettingsPath();
  // The defaults of every binding and alias again, as the option menus
  // restore them; the conflict pairs stay as the start registered them.
  SetDefaultKeys();
  ResetPadBindings(0);
  SetDefaultPadAliases(0);
  SystemData& record = GetSystemData();
  std::memset(record.bytes, kUntouched, kSystemDataBytes);

  platform::MountMemoryFile(path.c_str(), data, size);
  LoadSystemData();
  platform::UnmountMemoryFile(path.c_str());
  FuzzCheck(!IsFirstRun(), "a file read as a first run");
  const size_t taken = std::min<size_t>(size, kSystemDataBytes);
  for (size_t i = 0; i < kSystemDataBytes; ++i) {
    if (i >= kSysWindowWidth && i < kSysWindowHeight + 4) continue;
    FuzzCheck(record.bytes[i] == (i < taken ? data[i] : kUntouched), "a byte not as the file or as it was");
  }
  FuzzCheck(ListedWindowSize(record), "a window size the list lacks");

  SyncKeyBindings();
  ReadBindingsAsTheGameDoes();
  CheckAccessors();
  SystemData exported = record;
  ExportKeyBindings(exported.bytes, kSystemDataBytes);
  for (int32_t a = 0; a < kStoredActions; ++a) {
    for (int32_t s = 0; s < kBindingSlots; ++s) {
      const uint32_t key = kSysKeyBindings + static_cast<uint32_t>(6 * a + 2 * s);
      const uint32_t pad = kSysPadBindings + static_cast<uint32_t>(6 * a + 2 * s);
      const uint8_t kind = record.UByte(key);
      if (kind == kBindKey || kind == kBindMouse)
        FuzzCheck(exported.UByte(key) == kind && exported.UByte(key + 1) == record.UByte(key + 1),
                  "a stored key binding not written back");
      if (record.UByte(pad) == kBindPad)
        FuzzCheck(exported.UByte(pad) == kBindPad && exported.UByte(pad + 1) == record.UByte(pad + 1),
                  "a stored pad binding not written back");
    }
  }

  const SystemData saved = record;
  FuzzCheck(SaveSystemData(saved) == 1, "the settings file cannot be written");
  const std::vector<uint8_t> written = ReadDisk(path);
  FuzzCheck(written.size() == kSystemDataBytes && std::memcmp(written.data(), saved.bytes, kSystemDataBytes) == 0,
            "the file written is not the record");
  std::memset(record.bytes, kUntouched, kSystemDataBytes);
  LoadSystemData();
  FuzzCheck(!IsFirstRun() && std::memcmp(record.bytes, saved.bytes, kSystemDataBytes) == 0,
            "the written file reads back otherwise");
  std::remove(path.c_str());
}
