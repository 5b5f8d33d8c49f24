// The stored bindings of the settings file: a 972-byte settings record read
// (the first-run flag clear), applied by ResetKeyConfig and SyncKeyBindings
// to a new input manager, then a few polls of scripted devices, each
// followed by every action query, and at the end the binding texts, the
// conflict searches, the capture polls and ExportKeyBindings. The move axes
// stay within -127..127, every text ends within its buffer, a capture
// names an input that triggered, and every stored slot the apply accepted
// (a key or mouse slot of kind 1 or 2, a pad slot of kind 3) exports back
// unchanged.
//
// Input: the record (a shorter input padded with zeros), then the devices:
// a byte whose bit 0 connects a pad at user 0 and bit 1 a joystick, then
// for each of 6 polls 3 pairs {what, value} that change a device (a key, a
// mouse button or the wheel, a pad button, thumb or trigger, a joystick
// button, axis or hat).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/input_world.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/key_codes.h"
#include "tests/support/settings_image.h"

namespace {

namespace pin = platform::input;

constexpr int kPolls = 6;
constexpr int kChangesPerPoll = 3;

uint8_t Toggled(uint8_t state) { return state != 0 ? 0 : 0x80; }

void Change(uint8_t what, uint8_t value) {
  pin::HeadlessDevices& d = pin::Headless();
  switch (what % 6) {
    case 0: d.keys[value] = Toggled(d.keys[value]); break;
    case 1:
      if (value < 8) d.mouse_buttons[value] = Toggled(d.mouse_buttons[value]);
      else d.wheel += value & 0x80 ? -120 : 120;
      break;
    case 2: d.pads[0].state.buttons ^= static_cast<uint16_t>(1u << (value % 16)); break;
    case 3: {
      pin::PadState& s = d.pads[0].state;
      int16_t* const thumbs[] = {&s.left_x, &s.left_y, &s.right_x, &s.right_y};
      if (value % 6 < 4) *thumbs[value % 6] = static_cast<int16_t>((value / 6) * 1560 - 32768);
      else (value % 6 == 4 ? s.left_trigger : s.right_trigger) = static_cast<uint8_t>(value * 7);
      break;
    }
    case 4: d.joystick.buttons[value % 32] = Toggled(d.joystick.buttons[value % 32]); break;
    default:
      if (value % 7 < 6) d.joystick.axes[value % 7] = (value / 7) * 1820;
      else d.joystick.hats[0] = value < 128 ? value * 281u : pin::kHatCentred;
      break;
  }
}

// A text into a buffer of exactly `size` bytes ends within it.
template <typename Write>
void CheckText(uint32_t size, Write write) {
  FuzzRoom room(size);
  std::memset(room.Data(), '#', size);
  write(reinterpret_cast<char*>(room.Data()), size);
  FuzzCheck(size == 0 || std::memchr(room.Data(), '\0', size) != nullptr, "a text runs past its buffer");
}

void AskEverythingElse() {
  for (int32_t index = -1; index <= kConfigActionCount; ++index) {
    GetConfigActionName(index);
    GetConfigActionText(index);
    for (int32_t slot = -1; slot <= 3; ++slot) {
      for (const uint32_t size : {1u, 5u, 64u}) {
        CheckText(size, [&](char* out, uint32_t n) { GetKeyBindingText(index, slot, out, n); });
        CheckText(size, [&](char* out, uint32_t n) { GetPadBindingText(index, slot, out, n); });
      }
    }
  }
  for (uint32_t code = 0; code <= 256; ++code) FuzzCheck(GetKeyNameText(code) != nullptr, "a key without a name text");
  for (const auto find : {FindKeyConflict, FindMouseConflict, FindPadConflict}) {
    for (const uint32_t size : {1u, 6u, 32u}) {
      CheckText(size, [&](char* first, uint32_t n) {
        char second[6];
        std::memset(second, '#', sizeof second);
        if (!find(first, n, second, sizeof second, 0)) first[0] = '\0';
        else FuzzCheck(std::memchr(second, '\0', sizeof second) != nullptr, "a conflict's name runs past its buffer");
      });
    }
  }
  uint32_t code = 0;
  if (PollBindableKey(&code)) FuzzCheck(code < 256 && KeyRecord(code)->trigger != 0, "a key captured that did not trigger");
  if (PollBindableMouse(&code))
    FuzzCheck(code >= 1 && code <= 10 && MouseRecord(code)->trigger != 0, "a mouse code captured that did not trigger");
  if (PollBindablePadButton(&code))
    FuzzCheck(code < 60 && PadRecord(code)->trigger != 0, "a pad button captured that did not trigger");
  for (const char* action : AllActionNames()) InjectActionPress(action, 0);
  AskEveryAction();
}

// Each slot the apply accepted comes back as it was stored.
void CheckExport(const SystemData& stored) {
  SystemData exported = stored;
  ExportKeyBindings(exported.bytes, kSystemDataBytes);
  for (int32_t a = 0; a < kConfigActionCount; ++a) {
    for (int32_t s = 0; s < 3; ++s) {
      const uint32_t key = kSysKeyBindings + static_cast<uint32_t>(6 * a + 2 * s);
      const uint32_t pad = kSysPadBindings + static_cast<uint32_t>(6 * a + 2 * s);
      const uint8_t kind = stored.UByte(key);
      if (kind == 1 || kind == 2)
        FuzzCheck(exported.UByte(key) == kind && exported.UByte(key + 1) == stored.UByte(key + 1),
                  "a stored key or mouse binding exports otherwise");
      if (stored.UByte(pad) == 3)
        FuzzCheck(exported.UByte(pad) == 3 && exported.UByte(pad + 1) == stored.UByte(pad + 1),
                  "a stored pad binding exports otherwise");
    }
  }
}

}  // namespace

void FuzzSetUp() { SetUpInputWorld(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const auto with_frames = [](SettingsImage image, std::vector<uint8_t> frames) {
    image.insert(image.end(), frames.begin(), frames.end());
    return image;
  };
  SettingsImage custom = FirstRunImage();
  PutKeySlot(custom, 4, 0, 3, 46);   // a pad kind among the keys
  PutKeySlot(custom, 4, 1, 2, 200);  // a mouse code beyond the records
  PutKeySlot(custom, 10, 0, 1, 255);
  PutPadSlot(custom, 16, 1, 3, 250);  // a pad button beyond the records
  PutPadSlot(custom, 17, 2, 3, 47);
  PutKeySlot(custom, 17, 2, 1, pin::DIK_C);  // a conflict with "Enter"
  PutKeySlot(custom, 5, 0, 1, pin::DIK_C);
  custom[113] = 1;
  for (int n = 48; n < 60; ++n) custom[225 + static_cast<size_t>(n)] = static_cast<uint8_t>(n * 3);
  seeds.Add(with_frames(FirstRunImage(), {1, 0, pin::DIK_C, 2, 12, 1, 0, 0, pin::DIK_C, 0, 0, 0, 0, 1, 0, 3, 40}));
  seeds.Add(with_frames(custom, {2, 4, 0, 5, 100, 1, 200, 0, 255, 4, 0, 5, 6}));
  seeds.Add(with_frames(DefaultOptionsImage(), {3, 1, 0, 1, 9, 1, 130}));
  seeds.Add(std::vector<uint8_t>(100, 0xFF));
}

void FuzzInput(const uint8_t* data, size_t size) {
  ResetInputWorld();
  SystemData& settings = GetSystemData();
  std::memcpy(settings.bytes, data, std::min<size_t>(size, kSystemDataBytes));
  const SystemData stored = settings;
  const std::vector<uint8_t> frames(data + std::min<size_t>(size, kSystemDataBytes), data + size);
  const uint8_t devices = frames.empty() ? 0 : frames[0];
  pin::Headless().pads[0].connected = (devices & 1) != 0;
  pin::Headless().joystick.attached = (devices & 2) != 0;

  FuzzCheck(!IsFirstRun(), "a settings record read counts as a first run");
  StartInputWorld();
  for (int poll = 0; poll < kPolls; ++poll) {
    for (int c = 0; c < kChangesPerPoll; ++c) {
      const size_t at = 1 + static_cast<size_t>(poll * kChangesPerPoll + c) * 2;
      if (at + 1 < frames.size()) Change(frames[at], frames[at + 1]);
    }
    PollInputWorld();
    AskEveryAction();
  }
  AskEverythingElse();
  CheckExport(stored);
  DestroyInput();
}
