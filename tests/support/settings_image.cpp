/*
 * Builds the settings file as a flat byte vector in which each field has a fixed offset. An image
 * starts zero-filled at full size, takes the option defaults and, for a first run, has the default
 * key and pad bindings laid over them. The slot tables hold those bindings as data, and the Put
 * helpers turn an action and a slot number into an offset without checking the range.
 */
#include "tests/support/settings_image.h"

namespace {

// Stored-binding order indices.
enum Action {
  // The position in this list is the action number that the slot offsets multiply by 6, so
  // inserting or moving an action shifts the stored place of those after it.
  kUp, kDown, kLeft, kRight, kEnter, kBack, kPageL, kPageR, kZoomIn, kZoomOut, kAttack, kAvoid, kPartyChange,
  kPartyChangeRev, kCommandAttack, kCommandAvoid, kGuard, kSkillTrg, kSkillTrgRight, kSkillTrgDown,
  kSkillTrgLeft, kSkillTrgUp, kItemMenu, kExtraSkill, kCampMenu, kMinimap, kInformation1, kInformation2,
  kAction, kWorldMap, kTouch, kTargetChange, kTargetChangeRev, kWalk,
};

// An entry with kind 1 or 2 belongs to the key slots, one with kind 3 to the pad slots. Kind 0 is
// what the zero-filled image leaves in an empty slot.
struct Slot {
  int action;
  int slot;
  uint8_t kind;
  uint8_t code;
};

// Default keys (kind 1, DirectInput codes) and mouse buttons (kind 2: 1 wheel
// up, 2 wheel down, 3 left, 4 right).
constexpr Slot kDefaultKeys[] = {
    {kUp, 0, 1, 17},          {kUp, 1, 1, 200},         {kDown, 0, 1, 31},       {kDown, 1, 1, 208},
    {kLeft, 0, 1, 30},        {kLeft, 1, 1, 203},       {kRight, 0, 1, 32},      {kRight, 1, 1, 205},
    {kEnter, 0, 1, 46},       {kEnter, 1, 1, 28},       {kBack, 0, 1, 45},       {kBack, 1, 1, 1},
    {kPageL, 0, 1, 16},       {kPageR, 0, 1, 18},       {kZoomIn, 0, 1, 73},     {kZoomOut, 0, 1, 81},
    {kAttack, 0, 2, 3},       {kAvoid, 0, 1, 57},       {kPartyChange, 0, 1, 18}, {kPartyChange, 1, 2, 1},
    {kPartyChangeRev, 0, 1, 16}, {kPartyChangeRev, 1, 2, 2}, {kCommandAttack, 0, 1, 199},
    {kCommandAvoid, 0, 1, 207}, {kGuard, 0, 1, 33},     {kSkillTrgRight, 0, 1, 2}, {kSkillTrgDown, 0, 1, 3},
    {kSkillTrgLeft, 0, 1, 4}, {kSkillTrgUp, 0, 1, 5},   {kItemMenu, 0, 1, 23},   {kExtraSkill, 0, 1, 6},
    {kCampMenu, 0, 1, 47},    {kMinimap, 0, 1, 50},     {kInformation1, 0, 1, 21}, {kInformation2, 0, 1, 22},
    {kAction, 0, 1, 44},      {kWorldMap, 0, 1, 24},    {kTouch, 0, 2, 3},       {kTargetChange, 0, 1, 15},
    {kWalk, 0, 2, 4},
};

// Default pad buttons, all in slot 0 (48..59 are the pseudo buttons).
constexpr Slot kDefaultPad[] = {
    {kUp, 0, 3, 0},           {kDown, 0, 3, 1},         {kLeft, 0, 3, 2},        {kRight, 0, 3, 3},
    {kEnter, 0, 3, 51},       {kBack, 0, 3, 49},        {kPageL, 0, 3, 52},      {kPageR, 0, 3, 54},
    {kZoomIn, 0, 3, 10},      {kZoomOut, 0, 3, 11},     {kAttack, 0, 3, 51},     {kAvoid, 0, 3, 49},
    {kPartyChange, 0, 3, 54}, {kPartyChangeRev, 0, 3, 52}, {kCommandAttack, 0, 3, 12},
    {kCommandAvoid, 0, 3, 13}, {kGuard, 0, 3, 55},      {kSkillTrg, 0, 3, 53},   {kSkillTrgRight, 0, 3, 49},
    {kSkillTrgDown, 0, 3, 51}, {kSkillTrgLeft, 0, 3, 48}, {kSkillTrgUp, 0, 3, 50}, {kItemMenu, 0, 3, 48},
    {kExtraSkill, 0, 3, 50},  {kCampMenu, 0, 3, 56},    {kMinimap, 0, 3, 57},    {kInformation1, 0, 3, 48},
    {kInformation2, 0, 3, 50}, {kAction, 0, 3, 50},     {kWorldMap, 0, 3, 59},   {kTargetChange, 0, 3, 58},
};

}  // namespace

SettingsImage DefaultOptionsImage() {
  SettingsImage image(kSettingsFileBytes, 0);
  const struct {
    size_t offset;
    uint8_t value;
  } options[] = {
      {5, 4},  {6, 7},  {10, 1}, {11, 2}, {13, 8}, {15, 3}, {16, 1}, {18, 1}, {20, 2}, {21, 45},
      {23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 2}, {28, 1}, {35, 1}, {36, 1}, {37, 2}, {38, 1},
      {40, 4}, {41, 2}, {42, 1}, {43, 1}, {45, 1}, {47, 1}, {48, 2}, {49, 2}, {50, 1}, {53, 1},
  };
  for (const auto& o : options) image[o.offset] = o.value;
  const uint8_t pad_map[] = {18, 15, 17, 16, 19, 20, 21, 22, 23, 24, 25, 26};
  for (size_t i = 0; i < sizeof(pad_map); ++i) image[273 + i] = pad_map[i];
  PutLe32(image, 356, 1600);
  PutLe32(image, 360, 900);
  return image;
}

// An action missing from a table keeps its zeros there: kTargetChangeRev gets neither a key nor a
// pad button.
SettingsImage FirstRunImage() {
  SettingsImage image = DefaultOptionsImage();
  for (const Slot& s : kDefaultKeys) PutKeySlot(image, s.action, s.slot, s.kind, s.code);
  for (const Slot& s : kDefaultPad) PutPadSlot(image, s.action, s.slot, s.kind, s.code);
  return image;
}

// The unsigned copy keeps the shifts well defined for negative values. 1600 is 0x0640 and is
// stored as 64, 6, 0, 0.
void PutLe32(SettingsImage& image, size_t offset, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Each action has 6 bytes, three slots of 2. Keys own the 240 bytes from 492 up to 732, so action
// must stay below 40 and slot below 3; action 40 would overwrite the first pad slot. kBack in slot
// 1 goes to 492 + 30 + 2 = 524 and 525.
void PutKeySlot(SettingsImage& image, int action, int slot, uint8_t kind, uint8_t code) {
  image[static_cast<size_t>(492 + 6 * action + 2 * slot)] = kind;
  image[static_cast<size_t>(493 + 6 * action + 2 * slot)] = code;
}

// The 240 bytes from 732 end exactly at 972, so action 40 would write past the image.
void PutPadSlot(SettingsImage& image, int action, int slot, uint8_t kind, uint8_t button) {
  image[static_cast<size_t>(732 + 6 * action + 2 * slot)] = kind;
  image[static_cast<size_t>(733 + 6 * action + 2 * slot)] = button;
}
