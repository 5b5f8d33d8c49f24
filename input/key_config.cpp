/*
 * Supplies the default bindings and everything a key configuration screen needs around them: names
 * for actions and bindings, a search for clashing bindings, capture of a newly pressed input, and
 * export to the settings bytes. The tables here are constant; the live state is in the input
 * manager, in its two binding maps and its conflict map. CreateInput therefore has to run before
 * ResetKeyConfig fills them, or the bindings and conflicts are not stored. The text functions and
 * the conflict search then read the maps back, while the capture functions read the button records
 * of the last poll.
 */
#include "input/key_config.h"

#include <cstring>
#include <string_view>

#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "input/input_host.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/input/key_codes.h"

namespace {

using namespace platform::input;

// One default for the keyboard-and-mouse map. The kind decides whether the code is a key code or a
// mouse code, and which setter SetDefaultKeys calls.
struct DefaultBinding {
  const char* action;
  int32_t slot;
  BindingKind kind;
  uint32_t code;
};

// Zoom sits on codes 73 and 81, the keypad's Page Up and Page Down keys
// (numbers 9 and 3 with Num Lock on); stored settings hold these codes.
constexpr DefaultBinding kDefaultKeys[] = {
    {"Enter", 0, kBindKey, DIK_C},             {"Enter", 1, kBindKey, DIK_RETURN},
    {"Back", 0, kBindKey, DIK_X},              {"Back", 1, kBindKey, DIK_ESCAPE},
    {"Attack", 0, kBindMouse, kMouseLeft},     {"Avoid", 0, kBindKey, DIK_SPACE},
    {"Up", 0, kBindKey, DIK_W},                {"Up", 1, kBindKey, DIK_UP},
    {"Down", 0, kBindKey, DIK_S},              {"Down", 1, kBindKey, DIK_DOWN},
    {"Left", 0, kBindKey, DIK_A},              {"Left", 1, kBindKey, DIK_LEFT},
    {"Right", 0, kBindKey, DIK_D},             {"Right", 1, kBindKey, DIK_RIGHT},
    {"PageL", 0, kBindKey, DIK_Q},             {"PageR", 0, kBindKey, DIK_E},
    {"ZoomIn", 0, kBindKey, DIK_NUMPAD9},      {"ZoomOut", 0, kBindKey, DIK_NUMPAD3},
    {"PartyChange", 0, kBindKey, DIK_E},       {"PartyChange", 1, kBindMouse, kMouseWheelUp},
    {"PartyChangeRev", 0, kBindKey, DIK_Q},    {"PartyChangeRev", 1, kBindMouse, kMouseWheelDown},
    {"CommandAttack", 0, kBindKey, DIK_HOME},  {"CommandAvoid", 0, kBindKey, DIK_END},
    {"ExtraSkill", 0, kBindKey, DIK_5},        {"ItemMenu", 0, kBindKey, DIK_I},
    {"CampMenu", 0, kBindKey, DIK_V},          {"Minimap", 0, kBindKey, DIK_M},
    {"Information1", 0, kBindKey, DIK_Y},      {"Information2", 0, kBindKey, DIK_U},
    {"Guard", 0, kBindKey, DIK_F},             {"Action", 0, kBindKey, DIK_Z},
    {"SkillTrgUp", 0, kBindKey, DIK_4},        {"SkillTrgRight", 0, kBindKey, DIK_1},
    {"SkillTrgDown", 0, kBindKey, DIK_2},      {"SkillTrgLeft", 0, kBindKey, DIK_3},
    {"WorldMap", 0, kBindKey, DIK_O},          {"Touch", 0, kBindMouse, kMouseLeft},
    {"TargetChange", 0, kBindKey, DIK_TAB},    {"Walk", 0, kBindMouse, kMouseRight},
};

// Has no slot or kind because SetDefaultPadKeys puts each button in slot 0 as a pad binding.
struct DefaultPad {
  const char* action;
  uint32_t button;
};

// One table serves every pad: the actions name the pseudo buttons of a
// console pad, which the aliases map onto the pad in hand.
constexpr DefaultPad kDefaultPad[] = {
    {"Enter", kSouthFace},           {"Back", kEastFace},              {"Attack", kSouthFace},
    {"Avoid", kEastFace},            {"Up", kPadUp},                   {"Down", kPadDown},
    {"Left", kPadLeft},              {"Right", kPadRight},             {"PageL", kLeftShoulder},
    {"PageR", kRightShoulder},       {"ZoomIn", kRStickUp},            {"ZoomOut", kRStickDown},
    {"PartyChange", kRightShoulder}, {"PartyChangeRev", kLeftShoulder}, {"CommandAttack", kRStickLeft},
    {"CommandAvoid", kRStickRight},  {"ExtraSkill", kNorthFace},       {"TargetChange", kLeftStickClick},
    {"ItemMenu", kWestFace},         {"CampMenu", kStart},             {"Minimap", kSelect},
    {"Information1", kWestFace},     {"Information2", kNorthFace},     {"Guard", kRightTrigger},
    {"Action", kNorthFace},          {"WorldMap", kRightStickClick},   {"SkillTrg", kLeftTrigger},
    {"SkillTrgUp", kNorthFace},      {"SkillTrgRight", kEastFace},     {"SkillTrgDown", kSouthFace},
    {"SkillTrgLeft", kWestFace},     {"LS_U", kLStickUp},              {"LS_D", kLStickDown},
    {"LS_L", kLStickLeft},           {"LS_R", kLStickRight},
};

// An action the player can configure and the id of the text that names it. The position in the
// table below is the index the screen functions take.
struct ConfigAction {
  const char* action;
  int32_t text;
};

// This order is not that of kStoredBindingOrder: index 17 is "Action" here and "SkillTrg" there,
// so an index must not be carried from one to the other. The text ids do not follow the index
// either, since "WorldMap" (513) comes before "Touch" (512); each row needs its own id.
constexpr ConfigAction kConfigActions[kConfigActionCount] = {
    {"Up", 483},           {"Down", 484},          {"Left", 485},          {"Right", 486},
    {"Enter", 487},        {"Back", 488},          {"PageL", 489},         {"PageR", 490},
    {"ZoomIn", 491},       {"ZoomOut", 492},       {"Attack", 493},        {"Avoid", 494},
    {"PartyChange", 495},  {"PartyChangeRev", 496}, {"CommandAttack", 497}, {"CommandAvoid", 498},
    {"Guard", 499},        {"Action", 500},        {"SkillTrg", 501},      {"SkillTrgRight", 502},
    {"SkillTrgDown", 503}, {"SkillTrgLeft", 504},  {"SkillTrgUp", 505},    {"ItemMenu", 506},
    {"ExtraSkill", 507},   {"CampMenu", 508},      {"Minimap", 509},       {"Information1", 510},
    {"Information2", 511}, {"WorldMap", 513},      {"Touch", 512},         {"TargetChange", 514},
    {"TargetChangeRev", 515}, {"Walk", 516},
};

// Each pair is written in one direction only, which is enough because FindConflict compares both
// actions whichever is the map key. Actions not paired here may share an input: the defaults put
// both PageR and PartyChange on E.
constexpr const char* kConflictPairs[][2] = {
    {"Enter", "Back"},        {"Enter", "Information1"},     {"Enter", "Information2"},
    {"Enter", "PageL"},       {"Enter", "PageR"},            {"Back", "Information1"},
    {"Back", "Information2"}, {"Back", "PageL"},             {"Back", "PageR"},
    {"PageL", "PageR"},       {"Information1", "Information2"}, {"ItemMenu", "CampMenu"},
    {"ItemMenu", "Minimap"},  {"ItemMenu", "WorldMap"},      {"CampMenu", "Minimap"},
    {"CampMenu", "WorldMap"}, {"Minimap", "WorldMap"},
};

// The keys a binding can take, in capture order; the n-th is named by text
// kFirstKeyName + n. The two conversion keys come last.
constexpr uint8_t kBindableKeys[] = {
    DIK_ESCAPE, DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8, DIK_9, DIK_0, DIK_MINUS, DIK_EQUALS,
    DIK_BACK, DIK_TAB, DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T, DIK_Y, DIK_U, DIK_I, DIK_O, DIK_P, DIK_LBRACKET,
    DIK_RBRACKET, DIK_RETURN, DIK_LCONTROL, DIK_A, DIK_S, DIK_D, DIK_F, DIK_G, DIK_H, DIK_J, DIK_K, DIK_L,
    DIK_SEMICOLON, DIK_APOSTROPHE, DIK_LSHIFT, DIK_BACKSLASH, DIK_Z, DIK_X, DIK_C, DIK_V, DIK_B, DIK_N, DIK_M,
    DIK_COMMA, DIK_PERIOD, DIK_SLASH, DIK_RSHIFT, DIK_MULTIPLY, DIK_LMENU, DIK_SPACE, DIK_F1, DIK_F2, DIK_F3,
    DIK_F4, DIK_F5, DIK_F6, DIK_F7, DIK_F8, DIK_F9, DIK_F10, DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD9, DIK_SUBTRACT,
    DIK_NUMPAD4, DIK_NUMPAD5, DIK_NUMPAD6, DIK_ADD, DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD0,
    DIK_DECIMAL, DIK_F11, DIK_F12, DIK_F13, DIK_F14, DIK_F15, DIK_YEN, DIK_CIRCUMFLEX, DIK_AT, DIK_COLON,
    DIK_NUMPADENTER, DIK_RCONTROL, DIK_DIVIDE, DIK_RMENU, DIK_HOME, DIK_UP, DIK_PRIOR, DIK_LEFT, DIK_RIGHT,
    DIK_END, DIK_DOWN, DIK_NEXT, DIK_INSERT, DIK_DELETE, DIK_CONVERT, DIK_NOCONVERT,
};
// The position of a key in the table selects its name text, so the 104 keys use texts 577 to 680.
// Inserting or moving a key shifts the name of every key after it unless the texts move too.
static_assert(sizeof(kBindableKeys) == 104);

// System texts of bindings.
enum BindingText : int32_t {
  kTextUnknownButton = 557,
  kTextNoBinding = 558,
  // Direction texts are found by adding an offset to the first id, so each run must stay
  // consecutive and in the order of the PadButton values.
  kTextDpadUp = 559,        // 559..562 the d-pad's four directions
  kTextPadButton = 563,     // "%d": pad button 1..32
  kTextLStickUp = 564,      // 564..571 the stick directions of buttons 6..13
  kTextLeftTrigger = 572,
  kTextRightTrigger = 573,
  kTextWheelUp = 574,
  kTextWheelDown = 575,
  kTextMouseButton = 576,   // "%d": mouse button, 0 the left one
  kFirstKeyName = 577,
};

// Cuts the name to fit and terminates it: with size 8, "PartyChange" becomes "PartyCh". The test
// for size 0 must come first, since size - 1 would wrap round to a huge length.
void CopyName(std::string_view name, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  const size_t n = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

void CopyText(int32_t text, char* out, size_t size) { CopyName(GetText(text), out, size); }

// The text itself is the format string, so it must take exactly one int, as the two "%d" texts do.
void FormatText(int32_t text, int32_t value, char* out, size_t size) {
  if (out != nullptr && size != 0) StrFormat(out, size, GetText(text), value);
}

// The slot's binding of a registered pair of actions, or false.
using SlotRead = bool (*)(const char* action, int32_t slot, uint32_t* code);

// GetKeyBinding also succeeds on an empty slot, with code 0. The kind test keeps two empty slots
// from looking like two actions on the same key. The code may be written even when the result is
// false, so callers use it only on true.
bool KeySlot(const char* action, int32_t slot, uint32_t* code) {
  uint8_t kind = kBindNone;
  return GetKeyBinding(action, slot, &kind, code, 0) && kind == kBindKey;
}

bool MouseSlot(const char* action, int32_t slot, uint32_t* code) {
  uint8_t kind = kBindNone;
  return GetKeyBinding(action, slot, &kind, code, 0) && kind == kBindMouse;
}

// Needs no kind test of its own, because GetPadBinding already refuses a slot that holds no pad
// button.
bool PadSlot(const char* action, int32_t slot, uint32_t* code) { return GetPadBinding(action, slot, code, 0); }

// Reports the first registered pair whose bindings in the same slot are equal; equal codes in
// different slots are not compared. Slots are the outer loop, then actions in name order, then
// their partners in the order registered. With Enter and Back both on one key in slot 0, first
// receives "Enter" and second "Back", since that is how the pair was registered. Without a
// conflict the output buffers stay as they were.
bool FindConflict(SlotRead read, char* first, size_t first_size, char* second, size_t second_size, int32_t device) {
  const CInputMgr* mgr = GetInputMgr();
  // The device is only validated here; the slot readers ask device 0, the one index GetInputDevice
  // accepts.
  if (mgr == nullptr || GetInputDevice(device) == nullptr) return false;
  for (int32_t slot = 0; slot < kBindingSlots; ++slot) {
    for (const auto& [name, others] : mgr->conflicts) {
      uint32_t code = 0;
      if (!read(name.c_str(), slot, &code)) continue;
      for (const std::string& other : others) {
        uint32_t other_code = 0;
        if (!read(other.c_str(), slot, &other_code) || other_code != code) continue;
        CopyName(name, first, first_size);
        CopyName(other, second, second_size);
        return true;
      }
    }
  }
  return false;
}

// An action is not registered against itself, since its own slot would always match and report a
// conflict. A pair added twice is stored twice, which does not change the result because the
// search stops at the first match.
void RegisterConflict(const char* first, const char* second) {
  CInputMgr* mgr = GetInputMgr();
  if (mgr == nullptr || std::strcmp(first, second) == 0) return;
  mgr->conflicts[first].emplace_back(second);
}

// Accepts null so that the result of a record lookup can be passed straight in.
bool Triggered(const ButtonState* r) { return r != nullptr && r->trigger != 0; }

}  // namespace

// The position in this list fixes where an action's bytes lie in the settings, six bytes per
// entry. Reordering or inserting names would make existing settings apply to the wrong actions.
const char* const kStoredBindingOrder[kStoredBindingEntries] = {
    "Up", "Down", "Left", "Right", "Enter", "Back", "PageL", "PageR", "ZoomIn", "ZoomOut",
    "Attack", "Avoid", "PartyChange", "PartyChangeRev", "CommandAttack", "CommandAvoid", "Guard",
    "SkillTrg", "SkillTrgRight", "SkillTrgDown", "SkillTrgLeft", "SkillTrgUp", "ItemMenu", "ExtraSkill",
    "CampMenu", "Minimap", "Information1", "Information2", "Action", "WorldMap", "Touch", "TargetChange",
    "TargetChangeRev", "Walk", "", "", "", "", "", "",
};

// Clears the map first so that entries and slots the table does not mention do not survive. The
// table fills slots 0 and 1 at most, so slot 2 is empty after a reset.
void SetDefaultKeys() {
  ClearKeyBindings(0);
  for (const DefaultBinding& b : kDefaultKeys) {
    // The setter decides which kind is stored, so a mouse code sent through SetKeyBinding would be
    // read as a key.
    if (b.kind == kBindMouse) {
      SetMouseBinding(b.action, b.slot, b.code, 0);
    } else {
      SetKeyBinding(b.action, b.slot, b.code, 0);
    }
  }
}

// Does not clear anything: it overwrites slot 0 and leaves slots 1 and 2 as they are. Callers that
// want pure defaults run ClearPadBindings first, as both resets here do.
void SetDefaultPadKeys() {
  for (const DefaultPad& p : kDefaultPad) SetPadBinding(p.action, 0, p.button, 0);
}

// The argument has no effect, because the default table is the same for both pad kinds. The
// aliases are left as they are.
void ResetPadBindings(int32_t /*xinput*/) {
  ClearPadBindings(0);
  SetDefaultPadKeys();
}

// Each map is emptied before its defaults go in. The pad defaults name pseudo buttons, so the
// aliases are reset along with them to say which physical buttons those stand for.
void ResetKeyConfig() {
  SetDefaultKeys();
  ClearPadBindings(0);
  SetDefaultPadKeys();
  // Flag 0 picks the alias set by asking whether a pad of the fixed-button kind answers at this
  // moment, so the result depends on what is plugged in.
  SetDefaultPadAliases(0);
  // The conflict pairs are added to those the manager already holds; the map is not emptied here.
  for (const auto& pair : kConflictPairs) AddKeyConflict(pair[0], pair[1]);
}

// A null second action makes the first conflict with every configurable action except itself. A
// null first action does nothing.
void AddKeyConflict(const char* first, const char* second) {
  if (first == nullptr) return;
  if (second != nullptr) {
    RegisterConflict(first, second);
    return;
  }
  for (const ConfigAction& a : kConfigActions) {
    if (std::strcmp(a.action, first) != 0) RegisterConflict(first, a.action);
  }
}

// Null for an index outside the table; GetKeyBindingText and GetPadBindingText rely on that and
// show the text for no binding.
const char* GetConfigActionName(int32_t index) {
  return index >= 0 && index < kConfigActionCount ? kConfigActions[index].action : nullptr;
}

const char* GetConfigActionText(int32_t index) {
  return index >= 0 && index < kConfigActionCount ? GetText(kConfigActions[index].text) : nullptr;
}

// Null for an action that is not configurable, such as "LS_U", which has a pad default but no row
// in the table.
const char* FindConfigActionText(const char* action) {
  if (action == nullptr) return nullptr;
  for (const ConfigAction& a : kConfigActions) {
    if (std::strcmp(a.action, action) == 0) return GetText(a.text);
  }
  return nullptr;
}

bool FindKeyConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device) {
  return FindConflict(KeySlot, first, first_size, second, second_size, device);
}

bool FindMouseConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device) {
  return FindConflict(MouseSlot, first, first_size, second, second_size, device);
}

bool FindPadConflict(char* first, size_t first_size, char* second, size_t second_size, int32_t device) {
  return FindConflict(PadSlot, first, first_size, second, second_size, device);
}

void GetKeyBindingText(int32_t index, int32_t slot, char* out, size_t size) {
  uint8_t kind = kBindNone;
  uint32_t code = 0;
  const char* action = GetConfigActionName(index);
  // A bad index, an action without an entry, a bad slot and an empty slot all read as no binding.
  // Past this test the kind is a key or else treated as a mouse button.
  if (action == nullptr || !GetKeyBinding(action, slot, &kind, &code, 0) || kind == kBindNone) {
    CopyText(kTextNoBinding, out, size);
  } else if (kind == kBindKey) {
    CopyName(GetKeyNameText(code), out, size);
  } else if (code == kMouseWheelUp) {
    CopyText(kTextWheelUp, out, size);
  } else if (code == kMouseWheelDown) {
    CopyText(kTextWheelDown, out, size);
  } else {
    // Mouse buttons start at code 3 and their text counts from 0: the left button, code 3, shows 0
    // and the right one, code 4, shows 1.
    FormatText(kTextMouseButton, static_cast<int32_t>(code) - 3, out, size);
  }
}

// A pseudo button is named after the button its alias names, as that button
// would be when bound directly; an alias that names nothing nameable, or
// another pseudo button, is an unknown button.
void GetPadBindingText(int32_t index, int32_t slot, char* out, size_t size) {
  uint32_t button = 0;
  const char* action = GetConfigActionName(index);
  if (action == nullptr || !GetPadBinding(action, slot, &button, 0)) {
    CopyText(kTextNoBinding, out, size);
    return;
  }
  // Held in 64 bits so that any stored 32-bit button and an alias of -1 both keep their value.
  // Either one, when out of range, falls through to the unknown button.
  int64_t named = button;
  // Only one step is taken: the alias is looked up once, and its result is not resolved again.
  if (button >= static_cast<uint32_t>(kFirstPseudoButton) && button < static_cast<uint32_t>(kPadButtonCount))
    named = GetPadButtonAlias(static_cast<int32_t>(button), 0);
  if (named >= kPadUp && named <= kPadRight) {
    CopyText(kTextDpadUp + static_cast<int32_t>(named), out, size);
  } else if (named >= kLStickUp && named <= kRStickRight) {
    // For example the right stick up, button 10, is four past kLStickUp and gives text 568.
    CopyText(kTextLStickUp + static_cast<int32_t>(named - kLStickUp), out, size);
  } else if (named == kPadLeftTrigger) {
    CopyText(kTextLeftTrigger, out, size);
  } else if (named == kPadRightTrigger) {
    CopyText(kTextRightTrigger, out, size);
  } else if (named >= kPadButton1 && named <= kPadButton32) {
    // Button 15 shows as 1 and button 46 as 32. Indices 14 and 47 belong to no range and end as
    // unknown.
    FormatText(kTextPadButton, static_cast<int32_t>(named - 14), out, size);
  } else {
    CopyText(kTextUnknownButton, out, size);
  }
}

// Turns kBindableKeys round into a table from key code to text id, built once on the first call.
// Keys that cannot be bound and codes of 256 or more get the text for no binding.
const char* GetKeyNameText(uint32_t key_code) {
  static int32_t text_of_code[kKeyRecords];
  static const bool built = [] {
    // Every entry must be set to -1 first: a static array starts at 0, which the test below would
    // take for a valid text id.
    for (int32_t& text : text_of_code) text = -1;
    // DIK_BACK, for instance, is at position 13 and gets text 590. The codes are bytes, so they
    // cannot run past the 256 entries.
    for (size_t n = 0; n < sizeof(kBindableKeys); ++n) text_of_code[kBindableKeys[n]] = kFirstKeyName + static_cast<int32_t>(n);
    return true;
  }();
  (void)built;
  const int32_t text = key_code < static_cast<uint32_t>(kKeyRecords) ? text_of_code[key_code] : -1;
  return GetText(text >= 0 ? text : kTextNoBinding);
}

// Looks at the trigger byte, so a key that was already held when capture began is not taken merely
// for being down. If several keys go down in the same poll, the earliest in kBindableKeys wins.
// Keys outside that table are ignored.
bool PollBindableKey(uint32_t* key_code) {
  for (const uint8_t code : kBindableKeys) {
    if (!Triggered(KeyRecord(code))) continue;
    if (key_code != nullptr) *key_code = code;
    return true;
  }
  return false;
}

bool PollBindableMouse(uint32_t* mouse_code) {
  // Starts at code 1 and runs to 10, so a turn of the wheel wins over a button pressed in the same
  // poll.
  for (uint32_t code = kMouseWheelUp; code < static_cast<uint32_t>(kMouseRecords); ++code) {
    if (!Triggered(MouseRecord(code))) continue;
    if (mouse_code != nullptr) *mouse_code = code;
    return true;
  }
  return false;
}

bool PollBindablePadButton(uint32_t* pad_button) {
  const auto found = [pad_button](uint32_t button) {
    if (pad_button != nullptr) *pad_button = button;
    return true;
  };
  // Pseudo buttons come first because a physical press also shows on the pseudo button that copies
  // it. If kStart stands for button 22, pressing it triggers both 22 and 56, and 56 is returned.
  // The binding then follows the alias when another kind of pad is used.
  for (uint32_t button = kFirstPseudoButton; button < static_cast<uint32_t>(kPadButtonCount); ++button) {
    if (Triggered(PadRecord(button))) return found(button);
  }
  // A joystick-style pad reports its triggers as buttons too.
  const bool triggers = IsXInputDevice(0);
  // Reached when no pseudo button triggered, so this finds directions, sticks and buttons that no
  // alias covers.
  for (uint32_t button = kPadUp; button <= kPadButton32; ++button) {
    if ((button == kPadLeftTrigger || button == kPadRightTrigger) && !triggers) continue;
    if (Triggered(PadRecord(button))) return found(button);
  }
  return false;
}

// Writes six bytes per action into each of two areas, one for keys and mouse and one for the pad:
// a kind and a code for each of the three slots. Bytes of the settings outside these areas are not
// touched.
void ExportKeyBindings(uint8_t* settings, size_t size) {
  if (settings == nullptr) return;
  const auto set = [settings, size](uint32_t offset, uint8_t value) {
    // Each byte is checked on its own, so a buffer that is too short gets the bytes that fit and
    // the rest are dropped.
    if (offset < size) settings[offset] = value;
  };
  for (int32_t n = 0; n < kStoredBindingEntries && kStoredBindingOrder[n][0] != '\0'; ++n) {
    const char* action = kStoredBindingOrder[n];
    for (int32_t s = 0; s < kBindingSlots; ++s) {
      // For "Enter", entry 4, slot 1 lies at 6 * 4 + 2 * 1 = 26 past the base, with its code at
      // 27.
      const uint32_t key_at = kSettingKeyBindings + static_cast<uint32_t>(6 * n + 2 * s);
      const uint32_t pad_at = kSettingPadBindings + static_cast<uint32_t>(6 * n + 2 * s);
      uint8_t kind = kBindNone;
      uint32_t code = 0;
      // An action without an entry keeps its bytes.
      if (GetKeyBinding(action, s, &kind, &code, 0)) {
        // A kind other than key or mouse is written as an empty slot. Codes inside the records are
        // at most 255, so they fit the single byte.
        const bool bound = kind == kBindKey || kind == kBindMouse;
        set(key_at, bound ? kind : 0);
        set(key_at + 1, bound ? static_cast<uint8_t>(code) : 0);
      }
      uint32_t button = 0;
      // Unlike the key side, the pad bytes are written even when the action has no entry; they
      // become 0, 0, so a removed pad binding is also removed from the settings.
      const bool pad = GetPadBinding(action, s, &button, 0);
      set(pad_at, pad ? kBindPad : 0);
      set(pad_at + 1, pad ? static_cast<uint8_t>(button) : 0);
    }
  }
}
