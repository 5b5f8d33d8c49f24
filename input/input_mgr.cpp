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
  g_input = new CInputMgr{new InputDevice{}};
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
