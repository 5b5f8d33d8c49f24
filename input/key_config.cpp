#include "input/key_config.h"

#include "input/key_binding.h"

namespace {

// DirectInput key codes of the default keys.
enum KeyCode : uint32_t {
  DIK_ESCAPE = 1, DIK_1 = 2, DIK_2 = 3, DIK_3 = 4, DIK_4 = 5, DIK_5 = 6, DIK_TAB = 15, DIK_Q = 16, DIK_W = 17,
  DIK_E = 18, DIK_Y = 21, DIK_U = 22, DIK_I = 23, DIK_O = 24, DIK_RETURN = 28, DIK_A = 30, DIK_S = 31, DIK_D = 32,
  DIK_F = 33, DIK_Z = 44, DIK_X = 45, DIK_C = 46, DIK_V = 47, DIK_M = 50, DIK_SPACE = 57, DIK_PRIOR = 73,
  DIK_NEXT = 81, DIK_HOME = 199, DIK_UP = 200, DIK_LEFT = 203, DIK_RIGHT = 205, DIK_END = 207, DIK_DOWN = 208,
};

// Mouse codes: the wheel's two directions, then the buttons.
enum MouseCode : uint32_t { kWheelUp = 1, kWheelDown = 2, kMouseLeft = 3, kMouseRight = 4 };

struct DefaultBinding {
  const char* action;
  int32_t slot;
  BindingKind kind;
  uint32_t code;
};

constexpr DefaultBinding kDefaultKeys[] = {
    {"Enter", 0, kBindKey, DIK_C},           {"Enter", 1, kBindKey, DIK_RETURN},
    {"Back", 0, kBindKey, DIK_X},            {"Back", 1, kBindKey, DIK_ESCAPE},
    {"Attack", 0, kBindMouse, kMouseLeft},   {"Avoid", 0, kBindKey, DIK_SPACE},
    {"Up", 0, kBindKey, DIK_W},              {"Up", 1, kBindKey, DIK_UP},
    {"Down", 0, kBindKey, DIK_S},            {"Down", 1, kBindKey, DIK_DOWN},
    {"Left", 0, kBindKey, DIK_A},            {"Left", 1, kBindKey, DIK_LEFT},
    {"Right", 0, kBindKey, DIK_D},           {"Right", 1, kBindKey, DIK_RIGHT},
    {"PageL", 0, kBindKey, DIK_Q},           {"PageR", 0, kBindKey, DIK_E},
    {"ZoomIn", 0, kBindKey, DIK_PRIOR},      {"ZoomOut", 0, kBindKey, DIK_NEXT},
    {"PartyChange", 0, kBindKey, DIK_E},     {"PartyChange", 1, kBindMouse, kWheelUp},
    {"PartyChangeRev", 0, kBindKey, DIK_Q},  {"PartyChangeRev", 1, kBindMouse, kWheelDown},
    {"CommandAttack", 0, kBindKey, DIK_HOME}, {"CommandAvoid", 0, kBindKey, DIK_END},
    {"ExtraSkill", 0, kBindKey, DIK_5},      {"ItemMenu", 0, kBindKey, DIK_I},
    {"CampMenu", 0, kBindKey, DIK_V},        {"Minimap", 0, kBindKey, DIK_M},
    {"Information1", 0, kBindKey, DIK_Y},    {"Information2", 0, kBindKey, DIK_U},
    {"Guard", 0, kBindKey, DIK_F},           {"Action", 0, kBindKey, DIK_Z},
    {"SkillTrgUp", 0, kBindKey, DIK_4},      {"SkillTrgRight", 0, kBindKey, DIK_1},
    {"SkillTrgDown", 0, kBindKey, DIK_2},    {"SkillTrgLeft", 0, kBindKey, DIK_3},
    {"WorldMap", 0, kBindKey, DIK_O},        {"Touch", 0, kBindMouse, kMouseLeft},
    {"TargetChange", 0, kBindKey, DIK_TAB},  {"Walk", 0, kBindMouse, kMouseRight},
};

// Pad button indices: the d-pad 0..3, stick directions 6..13, and the pseudo
// buttons of a console pad from 48 on, so one table serves every pad.
enum PadButton : uint32_t {
  kPadUp = 0, kPadDown = 1, kPadLeft = 2, kPadRight = 3, kLStickUp = 6, kLStickDown = 7, kLStickLeft = 8,
  kLStickRight = 9, kRStickUp = 10, kRStickDown = 11, kRStickLeft = 12, kRStickRight = 13, kWestFace = 48,
  kEastFace = 49, kNorthFace = 50, kSouthFace = 51, kLeftShoulder = 52, kLeftTrigger = 53, kRightShoulder = 54,
  kRightTrigger = 55, kStart = 56, kSelect = 57, kLeftStickClick = 58, kRightStickClick = 59,
};

struct DefaultPad {
  const char* action;
  uint32_t button;
};

constexpr DefaultPad kDefaultPad[] = {
    {"Enter", kSouthFace},        {"Back", kEastFace},           {"Attack", kSouthFace},
    {"Avoid", kEastFace},         {"Up", kPadUp},                {"Down", kPadDown},
    {"Left", kPadLeft},           {"Right", kPadRight},          {"PageL", kLeftShoulder},
    {"PageR", kRightShoulder},    {"ZoomIn", kRStickUp},         {"ZoomOut", kRStickDown},
    {"PartyChange", kRightShoulder}, {"PartyChangeRev", kLeftShoulder}, {"CommandAttack", kRStickLeft},
    {"CommandAvoid", kRStickRight}, {"ExtraSkill", kNorthFace},  {"TargetChange", kLeftStickClick},
    {"ItemMenu", kWestFace},      {"CampMenu", kStart},          {"Minimap", kSelect},
    {"Information1", kWestFace},  {"Information2", kNorthFace},  {"Guard", kRightTrigger},
    {"Action", kNorthFace},       {"WorldMap", kRightStickClick}, {"SkillTrg", kLeftTrigger},
    {"SkillTrgUp", kNorthFace},   {"SkillTrgRight", kEastFace},  {"SkillTrgDown", kSouthFace},
    {"SkillTrgLeft", kWestFace},  {"LS_U", kLStickUp},           {"LS_D", kLStickDown},
    {"LS_L", kLStickLeft},        {"LS_R", kLStickRight},
};

}  // namespace

const char* const kStoredBindingOrder[kStoredBindingEntries] = {
    "Up", "Down", "Left", "Right", "Enter", "Back", "PageL", "PageR", "ZoomIn", "ZoomOut",
    "Attack", "Avoid", "PartyChange", "PartyChangeRev", "CommandAttack", "CommandAvoid", "Guard",
    "SkillTrg", "SkillTrgRight", "SkillTrgDown", "SkillTrgLeft", "SkillTrgUp", "ItemMenu", "ExtraSkill",
    "CampMenu", "Minimap", "Information1", "Information2", "Action", "WorldMap", "Touch", "TargetChange",
    "TargetChangeRev", "Walk", "", "", "", "", "", "",
};

void SetDefaultKeys() {
  ClearKeyBindings(0);
  for (const DefaultBinding& b : kDefaultKeys) {
    if (b.kind == kBindMouse) {
      SetMouseBinding(b.action, b.slot, b.code, 0);
    } else {
      SetKeyBinding(b.action, b.slot, b.code, 0);
    }
  }
}

void SetDefaultPadKeys() {
  for (const DefaultPad& p : kDefaultPad) SetPadBinding(p.action, 0, p.button, 0);
}

// The default pseudo-button aliases and the pairs of actions that may not
// share an input join this reset with the input devices.
void ResetKeyConfig() {
  SetDefaultKeys();
  ClearPadBindings(0);
  SetDefaultPadKeys();
}
