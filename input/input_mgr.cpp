#include "input/input_mgr.h"

namespace {

CInputMgr* g_input = nullptr;

bool IsPadButton(int32_t button) { return button >= 0 && button < kPadButtonCount; }

}  // namespace

CInputMgr* GetInputMgr() { return g_input; }

InputDevice* GetInputDevice(int32_t device) {
  if (device != 0 || g_input == nullptr) return nullptr;
  return g_input->device;
}

void CreateInput() {
  DestroyInput();
  g_input = new CInputMgr{};
  g_input->device = new InputDevice{};
}

void DestroyInput() {
  if (g_input == nullptr) return;
  delete g_input->device;
  delete g_input;
  g_input = nullptr;
}

void SetPadButtonAlias(int32_t pseudo, int32_t pad_button, int32_t device) {
  InputDevice* d = GetInputDevice(device);
  if (d != nullptr && IsPadButton(pseudo)) d->alias[pseudo] = pad_button;
}

int32_t GetPadButtonAlias(int32_t pseudo, int32_t device) {
  const InputDevice* d = GetInputDevice(device);
  if (d == nullptr || !IsPadButton(pseudo)) return -1;
  return d->alias[pseudo];
}

namespace {

template <class F>
void ForEachRecord(F&& f) {
  if (g_input == nullptr) return;
  for (ButtonState& b : g_input->keys) f(b);
  for (ButtonState& b : g_input->mouseButtons) f(b);
  if (g_input->device != nullptr)
    for (ButtonState& b : g_input->device->buttons) f(b);
}

}  // namespace

// The devices come with the platform's input service.
void StartInput(void*, uint32_t) {}
void PollInput() {}

void LatchInputStates() {
  ForEachRecord([](ButtonState& b) {
    b.savedTrigger = b.trigger;
    b.savedRepeat = b.repeat;
    b.savedHeld = b.held;
    b.trigger = b.repeat = b.held = 0;
  });
}

void ClearInputEdges() {
  ForEachRecord([](ButtonState& b) { b.trigger = b.repeat = b.held = 0; });
}

void ResetInputOnFocus() {
  ForEachRecord([](ButtonState& b) { b = ButtonState{}; });
}

bool IsAnyInput(int32_t device) {
  if (g_input == nullptr) return false;
  if (g_input->anyKeyDown != 0) return true;
  const InputDevice* d = GetInputDevice(device);
  return d != nullptr && d->active != 0;
}

bool IsPadPresent() { return g_input != nullptr && g_input->padPresent != 0; }

bool IsCursorVisible() { return !IsPadPresent(); }
