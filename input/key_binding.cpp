#include "input/key_binding.h"

#include <string_view>

#include "input/input_mgr.h"

namespace {

bool IsSlot(int32_t slot) { return slot >= 0 && slot < kBindingSlots; }

KeyBindingMap* KeyMap(int32_t device) {
  InputDevice* d = GetInputDevice(device);
  return d != nullptr ? &d->keyBindings : nullptr;
}

KeyBindingMap* PadMap(int32_t device) {
  InputDevice* d = GetInputDevice(device);
  return d != nullptr ? &d->padBindings : nullptr;
}

KeyBinding* Find(KeyBindingMap* map, const char* action) {
  if (map == nullptr || action == nullptr) return nullptr;
  const auto it = map->find(std::string_view(action));
  return it != map->end() ? &it->second : nullptr;
}

void Set(KeyBindingMap* map, const char* action, int32_t slot, BindingKind kind, uint32_t code) {
  if (map == nullptr || action == nullptr || !IsSlot(slot)) return;
  KeyBinding& binding = (*map)[action];
  binding.kinds[slot] = kind;
  binding.codes[slot] = code;
}

void Clear(KeyBindingMap* map, const char* action, int32_t slot) {
  KeyBinding* binding = Find(map, action);
  if (binding == nullptr || !IsSlot(slot)) return;
  binding->kinds[slot] = kBindNone;
  binding->codes[slot] = 0;
}

}  // namespace

void SetKeyBinding(const char* action, int32_t slot, uint32_t key_code, int32_t device) {
  Set(KeyMap(device), action, slot, kBindKey, key_code);
}

void SetMouseBinding(const char* action, int32_t slot, uint32_t mouse_code, int32_t device) {
  Set(KeyMap(device), action, slot, kBindMouse, mouse_code);
}

void SetPadBinding(const char* action, int32_t slot, uint32_t pad_button, int32_t device) {
  Set(PadMap(device), action, slot, kBindPad, pad_button);
}

void ClearKeyBinding(const char* action, int32_t slot, int32_t device) { Clear(KeyMap(device), action, slot); }

void ClearPadBinding(const char* action, int32_t slot, int32_t device) { Clear(PadMap(device), action, slot); }

void ClearKeyBindings(int32_t device) {
  if (KeyBindingMap* map = KeyMap(device)) map->clear();
}

void ClearPadBindings(int32_t device) {
  if (KeyBindingMap* map = PadMap(device)) map->clear();
}

bool GetKeyBinding(const char* action, int32_t slot, uint8_t* kind, uint32_t* code, int32_t device) {
  const KeyBinding* binding = Find(KeyMap(device), action);
  if (binding == nullptr || !IsSlot(slot)) return false;
  if (kind != nullptr) *kind = binding->kinds[slot];
  if (code != nullptr) *code = binding->codes[slot];
  return true;
}

bool GetPadBinding(const char* action, int32_t slot, uint32_t* pad_button, int32_t device) {
  const KeyBinding* binding = Find(PadMap(device), action);
  if (binding == nullptr || !IsSlot(slot) || binding->kinds[slot] != kBindPad) return false;
  if (pad_button != nullptr) *pad_button = binding->codes[slot];
  return true;
}
