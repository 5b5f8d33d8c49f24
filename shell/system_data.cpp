/*
 * Keeps the settings record in memory, moves it to and from its file and turns single bytes into
 * the values other code asks for. LoadSystemData must run before SyncKeyBindings, because it
 * decides whether bindings flow from the record to the input system or the other way. The
 * accessors at the end read the live record at each call, so an edited option shows at the next
 * call without a save.
 */
#include "shell/system_data.h"

#include <algorithm>
#include <cstring>

#include "core/save/save_util.h"
#include "core/sys/byte_order.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/file.h"
#include "shell/display.h"
#include "shell/paths.h"

namespace {

SystemData g_data{};
bool g_first_run = false;

struct OptionDefault {
  uint16_t offset;
  uint8_t value;
};

// Every offset not listed is 0 by default. The binding records are filled
// from the input system's defaults on a first run (SyncKeyBindings).
constexpr OptionDefault kOptionDefaults[] = {
    {5, 4},  {6, 7},  {10, 1}, {11, 2}, {13, 8}, {15, 3}, {16, 1}, {18, 1}, {20, 2}, {21, 45},
    {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 2}, {28, 1}, {35, 1}, {36, 1}, {37, 2}, {38, 1},
    {40, 4}, {41, 2}, {42, 1}, {43, 1}, {45, 1}, {47, 1}, {48, 2}, {49, 2}, {50, 1}, {53, 1},
};
constexpr int32_t kFirstAliasedButton = 48;
constexpr uint8_t kDefaultPadAliases[] = {18, 15, 17, 16, 19, 20, 21, 22, 23, 24, 25, 26};
constexpr int32_t kDefaultWindowWidth = 1600;
constexpr int32_t kDefaultWindowHeight = 900;

// The option menus' reset covers these ranges (inclusive).
constexpr uint32_t kResetRanges[][2] = {{0, 16}, {18, 18}, {20, 30}, {45, 45}, {47, 50}, {52, 52}};

void FillDefaults(SystemData* data) {
  std::memset(data->bytes, 0, sizeof(data->bytes));
  for (const OptionDefault& d : kOptionDefaults) data->SetByte(d.offset, d.value);
  // Twelve aliases land at bytes 273 to 284 (225 + 48 + i), so pseudo button 48 gets 18 and button
  // 59 gets 26.
  for (int32_t i = 0; i < 12; ++i) data->SetByte(kSysPadAliases + kFirstAliasedButton + i, kDefaultPadAliases[i]);
  data->SetInt32(kSysWindowWidth, kDefaultWindowWidth);
  data->SetInt32(kSysWindowHeight, kDefaultWindowHeight);
}

// A stored window size must be one the list offers: any other becomes the
// list's last (widest) entry, and 0 x 0 when the list is empty.
void CheckStoredWindowSize(SystemData* data) {
  const uint32_t count = GetDisplayModeCount();
  uint32_t width = 0, height = 0;
  if (count == 0) {
    data->SetInt32(kSysWindowWidth, 0);
    data->SetInt32(kSysWindowHeight, 0);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    GetDisplayMode(i, &width, &height);
    // Widening both sides to 64 bits keeps a negative stored size from matching a large unsigned
    // one.
    if (static_cast<int64_t>(width) == data->Int32(kSysWindowWidth) &&
        static_cast<int64_t>(height) == data->Int32(kSysWindowHeight))
      return;
  }
  GetDisplayMode(count - 1, &width, &height);
  data->SetInt32(kSysWindowWidth, static_cast<int32_t>(width));
  data->SetInt32(kSysWindowHeight, static_cast<int32_t>(height));
}

// Byte offsets of slot s of the a-th stored action.
uint32_t KeySlot(int32_t a, int32_t s) { return kSysKeyBindings + static_cast<uint32_t>(6 * a + 2 * s); }
// Each action takes 6 bytes and each slot 2 of them: action 2, slot 1 lies at 732 + 12 + 2 = 746,
// its button at 747.
uint32_t PadSlot(int32_t a, int32_t s) { return kSysPadBindings + static_cast<uint32_t>(6 * a + 2 * s); }

// Sets or clears both the keyboard side and the pad side of each slot, so that no earlier binding
// survives where the record has none. A key and a mouse button share one slot, and an unknown kind
// counts as none.
void ApplyStoredBindings(const SystemData& data, const char* action, int32_t a) {
  for (int32_t s = 0; s < kBindingSlots; ++s) {
    const uint8_t kind = data.UByte(KeySlot(a, s));
    const uint8_t code = data.UByte(KeySlot(a, s) + 1);
    if (kind == kBindKey) {
      SetKeyBinding(action, s, code, 0);
    } else if (kind == kBindMouse) {
      SetMouseBinding(action, s, code, 0);
    } else {
      ClearKeyBinding(action, s, 0);
    }
    if (data.UByte(PadSlot(a, s)) == kBindPad) {
      SetPadBinding(action, s, data.UByte(PadSlot(a, s) + 1), 0);
    } else {
      ClearPadBinding(action, s, 0);
    }
  }
}

// The byte is read as signed: a stored 255 comes back as -1, which the switches below send to
// their default case.
int8_t Option(uint32_t offset) { return g_data.Byte(offset); }

}  // namespace

int32_t SystemData::Int32(uint32_t offset) const { return static_cast<int32_t>(LoadLe32(bytes + offset)); }

void SystemData::SetInt32(uint32_t offset, int32_t value) { StoreLe32(bytes + offset, static_cast<uint32_t>(value)); }

SystemData& GetSystemData() { return g_data; }

bool IsFirstRun() { return g_first_run; }

void LoadSystemData() {
  char path[kPathChars];
  GetSystemDataPath(path, sizeof(path));
  EnsureFolderOf(path);
  // An empty path is treated like a missing file and leads to the defaults.
  platform::File* file = path[0] != '\0' ? platform::FileOpen(path, "rb") : nullptr;
  if (file != nullptr) {
    platform::FileRead(file, g_data.bytes, kSystemDataBytes);
    platform::FileClose(file);
    g_first_run = false;
  } else {
    FillDefaults(&g_data);
    g_first_run = true;
  }
  // The list has to be built before the check, which searches it for the stored size.
  RefreshDisplayModes();
  CheckStoredWindowSize(&g_data);
}

int SaveSystemData(const SystemData& data) {
  char path[kPathChars];
  GetSystemDataPath(path, sizeof(path));
  if (path[0] == '\0' || EnsureFolderOf(path) == 0) return 0;
  SaveFileWriter writer(path);
  // Commit runs only after a complete write; a failure of either gives 0.
  return writer.Write(data.bytes, kSystemDataBytes) && writer.Commit() ? 1 : 0;
}

void SyncKeyBindings() {
  // The flag is not cleared here, so a further call in a first run exports and saves again.
  if (g_first_run) {
    ExportKeyBindings(g_data.bytes, kSystemDataBytes);
    // A settings file that cannot be written leaves the defaults in force.
    SaveSystemData(g_data);
    return;
  }
  // An empty name ends the list early; a is also the index of the action's record, so the order of
  // the names is part of the file's layout.
  for (int32_t a = 0; a < kStoredBindingEntries && kStoredBindingOrder[a][0] != '\0'; ++a)
    ApplyStoredBindings(g_data, kStoredBindingOrder[a], a);
  if (g_data.Byte(kSysCustomPadMap) == 0) return;
  for (int32_t n = kFirstAliasedButton; n < kPadButtonCount; ++n) {
    const uint8_t alias = g_data.UByte(kSysPadAliases + static_cast<uint32_t>(n));
    // Only 1 to 46 are taken as aliases; with 0 or a larger value the button keeps the alias it
    // had.
    if (alias >= 1 && alias < 47) SetPadButtonAlias(n, alias, 0);
  }
}

void ResetOptionsToDefaults(SystemData* data) {
  // A complete default record is built aside and only the listed ranges are copied from it, which
  // leaves the window size and the stored bindings alone. Both ends count: {18, 18} copies one
  // byte.
  SystemData defaults;
  FillDefaults(&defaults);
  for (const auto& range : kResetRanges)
    std::memcpy(data->bytes + range[0], defaults.bytes + range[0], range[1] - range[0] + 1);
}

bool IsTexScaleOn() { return Option(14) != 0; }

int32_t GetTexScaleFactor() {
  switch (Option(14)) {
    case 1: return 2;
    case 2: return 4;
    default: return 1;
  }
}

bool IsMsaaOn() { return Option(kSysAntiAlias) >= 1 && Option(kSysAntiAlias) <= 3; }
bool IsSupersampleOn() { return Option(kSysAntiAlias) == 4; }
bool IsOption23On() { return Option(23) != 0; }
bool IsOption35On() { return Option(35) != 0; }
bool IsPauseWhenInactive() { return Option(34) != 0; }

// The built-in default, 1, has no case of its own and gives 2048 like any unlisted value.
int32_t GetShadowMapSize() {
  switch (Option(26)) {
    case 0: return 1024;
    case 2: return 4096;
    case 3: return 8192;
    default: return 2048;
  }
}

namespace {

// The three ranges of view-range byte 27; a value the menus do not offer
// reads as the default setting, 2.
float ByViewRange(float r0, float r1, float r2, float r3) {
  switch (Option(27)) {
    case 0: return r0;
    case 1: return r1;
    case 3: return r3;
    default: return r2;
  }
}

}  // namespace

// With the default setting, 2, the three ranges are 65, 180 and 75; setting 3 makes all of them
// 999999, in effect without limit.
float GetObjViewRange() { return ByViewRange(25.0f, 40.0f, 65.0f, 999999.0f); }
float GetObjDrawRange() { return ByViewRange(135.0f, 150.0f, 180.0f, 999999.0f); }
float GetObjNearRange() { return ByViewRange(37.0f, 50.0f, 75.0f, 999999.0f); }

float GetPictureFactorA() {
  // A higher byte lowers the factor: 0 gives 1.2, 2 gives 1.0 and 4 gives 0.8. From 11 upwards the
  // lower bound of 0.1 holds.
  return std::clamp(1.0f - static_cast<float>(Option(48) - 2) * 0.1f, 0.1f, 2.0f);
}

float GetPictureFactorB() {
  // Here a higher byte raises the factor: 0 gives 0.7, 2 gives 1.0 and 4 gives 1.3.
  return std::clamp(1.0f + static_cast<float>(Option(49) - 2) * 0.15f, 0.1f, 2.0f);
}

float GetFarDistance200() { return 200.0f; }
float GetFarDistance10000() { return 10000.0f; }
