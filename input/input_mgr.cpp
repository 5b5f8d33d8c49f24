/*
 * Polls the keyboard, the mouse and one pad into per-button records, and derives press, repeat,
 * long-press and rapid states from each record's down byte for the queries to read. The shared
 * manager g_input must be made by CreateInput before StartInput opens the devices; after that each
 * PollInput advances the timers by one step. Within a poll the down bytes are written first and
 * UpdateButtonState runs after them. The latch, clear and suppress functions edit the same records
 * between polls, so their effect depends on when they run relative to the next poll.
 */
#include "input/input_mgr.h"

#include <cstring>

#include "graphics/device/game_window.h"
#include "input/input_host.h"
#include "platform/input/input.h"

namespace {

namespace pin = platform::input;

CInputMgr* g_input = nullptr;

constexpr float kStickDeadZone = 0.13f;
constexpr float kStickDirection = 0.9f;
constexpr float kTriggerDown = 0.18f;
constexpr float kXInputTriggerReleased = 0.05f;
// ReadAxis maps a raw 0 to -1, so a released trigger on this kind of pad sits near -1 rather than
// 0.
constexpr float kDInputTriggerReleased = -0.985f;
constexpr float kThumbDeadZone = 7864.0796f;
constexpr float kAxisScale = 0.0078125f;  // 1/128

bool IsPadButton(int32_t button) { return button >= 0 && button < kPadButtonCount; }

// A pseudo button copies only a trigger or a numbered button.
bool IsCopyableAlias(int32_t alias) { return alias == kPadLeftTrigger || alias == kPadRightTrigger || (alias >= 15 && alias <= 46); }

// What a lost device or a click outside the window leaves: nothing held,
// nothing pending, while the down byte keeps its last value.
void ClearHold(ButtonState* records, int32_t count) {
  // With holdTime back at 0, a button that is still down counts as newly pressed at the next
  // update and triggers again.
  for (int32_t i = 0; i < count; ++i) {
    ButtonState& r = records[i];
    r.holdTime = 0.0f;
    r.repeating = r.trigger = r.repeat = r.held = r.rapid = 0;
    r.longPress = 0;
    r.rapidTimer = 0.0f;
  }
}

template <class F>
void ForEachRecord(CInputMgr* mgr, F f) {
  for (ButtonState& r : mgr->keys) f(r);
  for (ButtonState& r : mgr->mouseButtons) f(r);
  for (ButtonState& r : mgr->device->buttons) f(r);
}

void ResetPadDevice(InputDevice* d) {
  // This zeroes the up bytes and the saved flags too, so a later RestoreInputStates brings nothing
  // back for the pad. The aliases lie outside the records and survive.
  std::memset(d->buttons, 0, sizeof(d->buttons));
  d->leftX = d->leftY = d->rightX = d->rightY = 0.0f;
  d->leftTrigger = d->rightTrigger = 0.0f;
}

void SetDown(InputDevice* d, uint32_t button, bool down) {
  // Never clears, so the readers must zero the down bytes before the first call of a poll.
  if (down) d->buttons[button].down = 1;
}

// Leaves the manager without a device, which Poll and ForEachRecord dereference unchecked; the
// manager must be deleted straight after, as DestroyInput does.
void ReleaseInputDevices(CInputMgr* mgr) {
  mgr->keyboard = mgr->mouse = false;
  mgr->device->padDevice = false;
  mgr->device->keyBindings.clear();
  mgr->device->padBindings.clear();
  delete mgr->device;
  mgr->device = nullptr;
  pin::Close();
  mgr->directInput = false;
}

// The stick of a fixed-button pad: both values of a stick inside the dead
// zone read as centred, each value otherwise a fraction with up negative.
void ReadThumb(int16_t raw_x, int16_t raw_y, float* x, float* y) {
  float fx = raw_x, fy = raw_y;
  // The zone is square and tests both values together: (20000, 100) keeps its small y. A centred 0
  // comes out as (128.502 - 128) / 128, about 0.004, and becomes exactly 0 only in ZeroDeadZone.
  if (fx > -kThumbDeadZone && fx < kThumbDeadZone && fy > -kThumbDeadZone && fy < kThumbDeadZone) fx = fy = 0.0f;
  *x = ((fx + 32768.0f) / 255.0f - 128.0f) * kAxisScale;
  *y = ((fy + 32768.0f) / 255.0f - 128.0f) * -kAxisScale;
}

// Raw 0 gives -1, 32640 gives 0 and 65535 gives 129/128, slightly above 1.
float ReadAxis(int32_t value) { return (static_cast<float>(value) / 255.0f - 128.0f) * kAxisScale; }

void ZeroDeadZone(float* axis) {
  // Values outside the zone are not rescaled, so an axis jumps from 0 straight to about 0.13.
  if (*axis > -kStickDeadZone && *axis < kStickDeadZone) *axis = 0.0f;
}

// A joystick-style pad reports each trigger as an axis and as button 7 or 8;
// the button counts only once its axis is past the middle. The two ranges
// this is written from meet at -0.95 without either holding it; the value
// belongs with its neighbours, so the whole span from -0.98 to 0 clears.
bool TriggerButtonBelowMiddle(float trigger) { return trigger > -0.98f && trigger < 0.0f; }

// One record, once per poll, after its down byte was written.
void UpdateButtonState(ButtonState* r, float step, const CInputMgr& mgr) {
  if (r->down == 0) {
    r->up = 1;
    r->holdTime = 0.0f;
    r->trigger = r->repeat = r->held = r->repeating = r->rapid = 0;
    r->longPress = 0;
    r->rapidTimer = 0.0f;
    return;
  }
  r->up = 0;
  r->held = 1;
  // Must be read before holdTime grows below: zero hold time is what marks the first poll of a
  // press.
  r->trigger = r->holdTime <= 0.0f ? 1 : 0;
  // longPress is 1 for a single poll and 2 from then on until release, so callers can tell the
  // moment it is reached from the state after it.
  if (r->holdTime >= mgr.longPressTime) r->longPress = r->longPress == 0 ? 1 : 2;
  const float units = step / 60.0f;
  r->holdTime += units;
  // With a step of 1, a delay of 0.18 and an interval of 0.032, repeat is set on poll 1 of a
  // press, on poll 11 (11/60 = 0.183) and then on every second poll, because two steps of 1/60 use
  // up the interval.
  if (r->repeating != 0) {
    r->repeatTimer -= units;
    if (r->repeatTimer <= 0.0f) {
      r->repeat = 1;
      r->repeatTimer = mgr.repeatInterval;
    } else {
      r->repeat = 0;
    }
  } else if (r->holdTime > mgr.repeatDelay) {
    r->repeating = 1;
    r->repeat = 1;
    r->repeatTimer = mgr.repeatInterval;
  } else {
    r->repeat = r->trigger;
  }
  // Counted in steps, not seconds: with a step of 1, rapid is set on poll 14, and taking off 3
  // leaves 11, so it is set again on polls 17, 20 and so on.
  r->rapidTimer += step;
  if (r->rapidTimer >= 14.0f) {
    r->rapid = 1;
    r->rapidTimer -= 3.0f;
  } else {
    r->rapid = 0;
  }
}

bool PadReadXInput(InputDevice* d) {
  // SetDown only sets, so last poll's presses have to be wiped first.
  for (ButtonState& r : d->buttons) r.down = 0;
  pin::PadState s;
  if (!pin::GetPadState(d->xinputUser, &s)) return false;

  struct BitButton {
    uint16_t bit;
    uint32_t button;
  };
  static constexpr BitButton kButtons[] = {
      {pin::kPadDpadUp, kPadUp},           {pin::kPadDpadDown, kPadDown},
      {pin::kPadDpadLeft, kPadLeft},       {pin::kPadDpadRight, kPadRight},
      {pin::kPadBack, 21},                 {pin::kPadStart, 22},
      {pin::kPadLeftThumb, 23},            {pin::kPadRightThumb, 24},
      {pin::kPadLeftShoulder, 19},         {pin::kPadRightShoulder, 20},
      {pin::kPadA, 15},                    {pin::kPadB, 16},
      {pin::kPadX, 17},                    {pin::kPadY, 18},
  };
  for (const BitButton& b : kButtons) SetDown(d, b.button, (s.buttons & b.bit) != 0);

  ReadThumb(s.left_x, s.left_y, &d->leftX, &d->leftY);
  ReadThumb(s.right_x, s.right_y, &d->rightX, &d->rightY);
  // Triggers run from 0 to 1 here, while the joystick reader gives them from -1 to about 1; the
  // release thresholds differ for that reason.
  d->leftTrigger = static_cast<float>(s.left_trigger) / 255.0f;
  d->rightTrigger = static_cast<float>(s.right_trigger) / 255.0f;
  return true;
}

bool PadReadDInput(InputDevice* d) {
  if (!d->padDevice) return false;
  for (ButtonState& r : d->buttons) r.down = 0;
  pin::JoystickState s;
  if (!pin::ReadJoystick(&s)) return false;

  const uint32_t hat = s.hats[0];
  // The hat is an angle in hundredths of a degree, clockwise from up. The ranges overlap to give
  // diagonals: 4500 is up and right, 9000 is right alone. DirectInput's centred value, all bits
  // set, is above 36000 and matches none.
  SetDown(d, kPadUp, (hat > 28000 && hat <= 36000) || hat < 8000);
  SetDown(d, kPadDown, hat >= 10001 && hat <= 25999);
  SetDown(d, kPadLeft, hat >= 19001 && hat <= 34999);
  SetDown(d, kPadRight, hat >= 1001 && hat <= 16999);

  d->leftX = ReadAxis(s.x);
  d->leftY = ReadAxis(s.y);
  d->rightX = ReadAxis(s.z);
  d->rightY = ReadAxis(s.rz);
  d->leftTrigger = ReadAxis(s.rx);
  d->rightTrigger = ReadAxis(s.ry);

  for (int32_t i = 0; i < pin::kJoystickButtonCount; ++i) SetDown(d, kPadButton1 + i, (s.buttons[i] & 0x80) != 0);
  return true;
}

// Reads the pad of device 0 into its records.
void UpdatePads(const CInputMgr& mgr, InputDevice* d, float step) {
  d->active = 0;
  // An inactive window reads no pad, and the reset drops all hold times, so a button still held
  // when the window is active again triggers anew.
  if (d->kind == kNoPad || IsWindowedAndInactive()) {
    ResetPadDevice(d);
    return;
  }
  const bool read = d->kind == kDirectInputPad ? PadReadDInput(d) : PadReadXInput(d);
  if (!read) {
    ResetPadDevice(d);
    return;
  }
  // Exact zeros are needed further down, where any non-zero axis marks the pad as active.
  ZeroDeadZone(&d->leftX);
  ZeroDeadZone(&d->leftY);
  ZeroDeadZone(&d->rightX);
  ZeroDeadZone(&d->rightY);

  SetDown(d, kLStickLeft, d->leftX < -kStickDirection);
  SetDown(d, kLStickRight, d->leftX > kStickDirection);
  SetDown(d, kLStickUp, d->leftY < -kStickDirection);
  SetDown(d, kLStickDown, d->leftY > kStickDirection);
  SetDown(d, kRStickLeft, d->rightX < -kStickDirection);
  SetDown(d, kRStickRight, d->rightX > kStickDirection);
  SetDown(d, kRStickUp, d->rightY < -kStickDirection);
  SetDown(d, kRStickDown, d->rightY > kStickDirection);
  // On a fixed-button pad the first raw trigger value that counts as down is 46, as 46/255 =
  // 0.1804.
  SetDown(d, kPadLeftTrigger, d->leftTrigger > kTriggerDown);
  SetDown(d, kPadRightTrigger, d->rightTrigger > kTriggerDown);

  const bool joystick = d->kind == kDirectInputPad;
  if (joystick) {
    // Must come before the update loop, which would otherwise turn the down byte into a trigger.
    if (TriggerButtonBelowMiddle(d->leftTrigger)) d->buttons[kPadButton7].down = 0;
    if (TriggerButtonBelowMiddle(d->rightTrigger)) d->buttons[kPadButton8].down = 0;
  }

  // Pseudo buttons pass through here as released, since nothing sets their down bytes; the copy at
  // the end gives them their state.
  for (ButtonState& r : d->buttons) {
    UpdateButtonState(&r, step, mgr);
    if (r.down != 0) d->active = 1;
  }
  if (d->leftX != 0.0f || d->leftY != 0.0f || d->rightX != 0.0f || d->rightY != 0.0f) d->active = 1;

  // A trigger counts as up only once it is fully released.
  if (joystick) {
    // Has to follow UpdateButtonState, which sets up whenever a button is not down. On a
    // fixed-button pad, raw trigger values 13 to 45 are therefore neither up nor down.
    if (d->leftTrigger > kDInputTriggerReleased) d->buttons[kPadButton7].up = 0;
    if (d->rightTrigger > kDInputTriggerReleased) d->buttons[kPadButton8].up = 0;
  } else {
    if (d->leftTrigger > kXInputTriggerReleased) d->buttons[kPadLeftTrigger].up = 0;
    if (d->rightTrigger > kXInputTriggerReleased) d->buttons[kPadRightTrigger].up = 0;
  }

  for (int32_t pseudo = kFirstPseudoButton; pseudo < kPadButtonCount; ++pseudo) {
    // Copies the whole finished record, including the corrected up byte, so a pseudo button shares
    // its source's timing. The numbered sources end at 46, below the pseudo range, so they are
    // never themselves copies.
    if (IsCopyableAlias(d->alias[pseudo])) d->buttons[pseudo] = d->buttons[d->alias[pseudo]];
  }
}

}  // namespace

CInputMgr* GetInputMgr() { return g_input; }

InputDevice* GetInputDevice(int32_t device) {
  if (device != 0 || g_input == nullptr) return nullptr;
  return g_input->device;
}

void CreateInput() {
  // Calling this again replaces the old manager. g_input is set last, once the device it must
  // point to exists.
  DestroyInput();
  CInputMgr* mgr = new CInputMgr{};
  mgr->repeatDelay = 0.18f;
  mgr->repeatInterval = 0.032f;
  mgr->longPressTime = 0.5f;
  mgr->device = new InputDevice{};
  mgr->device->xinputUser = -1;
  mgr->device->kind = kNoPad;
  g_input = mgr;
}

void StartInput(void* module, void* window) {
  if (g_input == nullptr) return;
  // The devices must be open before the pad type is detected, because detection reads padPresent.
  g_input->InitDevices(module, window);
  DetectPadType();
}

void DestroyInput() {
  if (g_input == nullptr) return;
  ReleaseInputDevices(g_input);
  g_input->conflicts.clear();
  delete g_input;
  g_input = nullptr;
}

// The module handle is the program's own, whatever the caller passes.
void CInputMgr::InitDevices(void* /*module*/, void* game_window) {
  instance = nullptr;
  window = game_window;
  directInput = pin::Open(game_window);
  // A failure here or at the keyboard ends the setup: no pad is looked for, not even an XInput
  // one, and no mouse is opened.
  if (!directInput) return;
  keyboard = pin::OpenKeyboard();
  if (!keyboard) return;

  InputDevice* d = device;
  // The lowest answering user is taken. The choice is made only at this point; Poll does not look
  // for another pad.
  for (int user = 0; user < pin::kPadUserCount; ++user) {
    if (!pin::GetPadState(user, nullptr)) continue;
    d->xinputUser = user;
    d->kind = kXInputPad;
    padPresent = 1;
    break;
  }
  // Tried only without an XInput pad, since such a pad also shows up as a DirectInput joystick and
  // would be found twice.
  if (d->kind == kNoPad && pin::OpenJoystick()) {
    d->padDevice = true;
    d->kind = kDirectInputPad;
    padPresent = 1;
  }
  mouse = pin::OpenMouse();
}

void CInputMgr::Poll() {
  pin::StartPoll();
  const float step = GetInputHost().GetFrameStep();

  if (keyboard) {
    anyKeyDown = 0;
    uint8_t state[pin::kKeyCount];
    if (!pin::ReadKeyboard(state)) {
      // The keys are released in effect, and anyKeyDown stays 0 from above.
      ClearHold(keys, kKeyRecords);
    } else {
      for (int32_t code = 0; code < kKeyRecords; ++code) {
        keys[code].down = state[code] >> 7;
        if (keys[code].down != 0) anyKeyDown = 1;
        UpdateButtonState(&keys[code], step, *this);
      }
    }
  }

  UpdatePads(*this, device, step);

  if (!mouse) return;
  pin::MouseState state;
  if (!pin::ReadMouse(&state)) return;  // the next read tries again; the records stand
  // The timer falls by whole steps, so with a step of 1 a wheel movement lasts two polls: the
  // first takes it and sets 0.2, the second goes to -0.8 and ignores new movement, the third reads
  // the wheel again. The wheel records trigger only on the first.
  if (wheelTimer <= 0.0f) {
    wheelDelta = state.wheel;
    if (state.wheel != 0) wheelTimer = 0.2f;
  } else {
    wheelTimer -= step;
  }
  mouseButtons[kMouseWheelUp].down = wheelDelta > 0 ? 1 : 0;
  mouseButtons[kMouseWheelDown].down = wheelDelta < 0 ? 1 : 0;
  for (int32_t i = 0; i < pin::kMouseButtonCount; ++i) mouseButtons[kMouseLeft + i].down = state.buttons[i] >> 7;
  bool any_down = false;
  for (int32_t code = kMouseWheelUp; code < kMouseRecords; ++code) {
    UpdateButtonState(&mouseButtons[code], step, *this);
    if (mouseButtons[code].down != 0) any_down = true;
  }
  // Clicks outside the window do nothing.
  if (any_down && !IsCursorInClient()) ClearHold(mouseButtons, kMouseRecords);
}

void PollInput() {
  if (g_input != nullptr) g_input->Poll();
}

void LatchInputStates() {
  if (g_input == nullptr) return;
  // Hides the three flags from the queries while down and the timers stay as they are. A second
  // latch with no restore or poll between saves the zeros and loses the first set.
  ForEachRecord(g_input, [](ButtonState& r) {
    r.savedTrigger = r.trigger;
    r.savedRepeat = r.repeat;
    r.savedHeld = r.held;
    r.trigger = r.repeat = r.held = 0;
  });
}

void RestoreInputStates() {
  if (g_input == nullptr) return;
  // Overwrites whatever a poll derived since the latch; without a latch before it, it simply
  // clears the flags.
  ForEachRecord(g_input, [](ButtonState& r) {
    r.trigger = r.savedTrigger;
    r.repeat = r.savedRepeat;
    r.held = r.savedHeld;
    r.savedTrigger = r.savedRepeat = r.savedHeld = 0;
  });
}

void ClearInputEdges() {
  if (g_input == nullptr) return;
  // A button still down gets held back at the next poll, but no trigger, because its hold time is
  // kept.
  ForEachRecord(g_input, [](ButtonState& r) { r.trigger = r.repeat = r.held = 0; });
}

void SuppressHeldInputs() {
  if (g_input == nullptr) return;
  const auto suppress = [](ButtonState& r) {
    r.trigger = 0;
    // Any hold time above 0 stops the next update from seeing a new press. Released buttons get it
    // too, so one pressed by the very next poll gives no trigger either; a poll that finds it up
    // sets the time back to 0.
    r.holdTime = 0.01f;
  };
  for (ButtonState& r : g_input->keys) suppress(r);
  for (ButtonState& r : g_input->device->buttons) suppress(r);
}

void ResetInputOnFocus() {
  if (g_input == nullptr) return;
  // Unlike suppressing, this zeroes the hold times, so a key held across the focus change triggers
  // at the next poll.
  ForEachRecord(g_input, [](ButtonState& r) { r = ButtonState{}; });
}

ButtonState* KeyRecord(uint32_t code) {
  // The pointer leads into the manager itself and dies with DestroyInput.
  return g_input != nullptr && code < static_cast<uint32_t>(kKeyRecords) ? &g_input->keys[code] : nullptr;
}

ButtonState* MouseRecord(uint32_t code) {
  return g_input != nullptr && code < static_cast<uint32_t>(kMouseRecords) ? &g_input->mouseButtons[code] : nullptr;
}

ButtonState* PadRecord(uint32_t button) {
  return g_input != nullptr && button < static_cast<uint32_t>(kPadButtonCount) ? &g_input->device->buttons[button]
                                                                                 : nullptr;
}

namespace {

// One byte of the record of a code, false outside the records or for a
// device other than 0.
bool RecordFlag(ButtonState* (*record)(uint32_t), int32_t code, int32_t device, uint8_t ButtonState::*flag) {
  const ButtonState* r = device == 0 && code >= 0 ? record(static_cast<uint32_t>(code)) : nullptr;
  return r != nullptr && r->*flag != 0;
}

float Axis(int32_t device, float InputDevice::*axis) {
  const InputDevice* d = GetInputDevice(device);
  return d != nullptr ? d->*axis : 0.0f;
}

}  // namespace

bool IsKeyHeld(int32_t code) { return RecordFlag(KeyRecord, code, 0, &ButtonState::held); }
bool IsKeyTrigger(int32_t code, int32_t device) { return RecordFlag(KeyRecord, code, device, &ButtonState::trigger); }
bool IsMouseButtonHeld(int32_t code) { return RecordFlag(MouseRecord, code, 0, &ButtonState::held); }
bool IsMouseButtonTrigger(int32_t code, int32_t device) {
  return RecordFlag(MouseRecord, code, device, &ButtonState::trigger);
}
bool IsPadButtonHeld(int32_t button, int32_t device) { return RecordFlag(PadRecord, button, device, &ButtonState::held); }
bool IsPadButtonTrigger(int32_t button, int32_t device) {
  return RecordFlag(PadRecord, button, device, &ButtonState::trigger);
}
bool IsPadButtonRepeat(int32_t button, int32_t device) {
  return RecordFlag(PadRecord, button, device, &ButtonState::repeat);
}

float GetLeftStickX(int32_t device) { return Axis(device, &InputDevice::leftX); }
float GetLeftStickY(int32_t device) { return Axis(device, &InputDevice::leftY); }
float GetRightStickX(int32_t device) { return Axis(device, &InputDevice::rightX); }
float GetRightStickY(int32_t device) { return Axis(device, &InputDevice::rightY); }

int32_t GetMouseWheel() { return g_input != nullptr ? g_input->wheelDelta : 0; }

bool IsAnyInput(int32_t device) {
  const InputDevice* d = GetInputDevice(device);
  if (d == nullptr) return false;
  // The mouse does not count, neither its buttons nor its wheel.
  return g_input->anyKeyDown != 0 || d->active != 0;
}

bool IsPadPresent() { return g_input != nullptr && g_input->padPresent != 0; }

bool IsCursorVisible() { return !IsPadPresent(); }

bool IsXInputPadPresent() {
  for (int user = 0; user < pin::kPadUserCount; ++user) {
    // Asks the ports at the time of the call and needs no manager, so it can differ from
    // IsXInputDevice, which reports the kind chosen at start.
    if (pin::GetPadState(user, nullptr)) return true;
  }
  return false;
}

bool IsXInputDevice(int32_t device) {
  const InputDevice* d = GetInputDevice(device);
  return d != nullptr && d->kind == kXInputPad;
}

void SetPadButtonAlias(int32_t pseudo, int32_t pad_button, int32_t device) {
  InputDevice* d = GetInputDevice(device);
  // The source button is stored unchecked; UpdatePads skips one it cannot copy. Only aliases from
  // kFirstPseudoButton up have an effect there.
  if (d != nullptr && IsPadButton(pseudo)) d->alias[pseudo] = pad_button;
}

int32_t GetPadButtonAlias(int32_t pseudo, int32_t device) {
  const InputDevice* d = GetInputDevice(device);
  if (d == nullptr || !IsPadButton(pseudo)) return -1;
  return d->alias[pseudo];
}

void SetDefaultPadAliases(int32_t flag) {
  // Pseudo buttons 48..59 by pad kind.
  static constexpr int32_t kXInputAliases[] = {17, 16, 18, 15, 19, 4, 20, 5, 22, 21, 23, 24};
  static constexpr int32_t kJoystickAliases[] = {15, 17, 18, 16, 19, 21, 20, 22, 24, 23, 25, 26};
  // Flag 0 asks the ports now, any other value uses the kind chosen at start. With no pad at all
  // the joystick table applies.
  const bool xinput = flag == 0 ? IsXInputPadPresent() : IsXInputDevice(0);
  const int32_t* aliases = xinput ? kXInputAliases : kJoystickAliases;
  // Entry i belongs to pseudo button 48 + i, so 48 copies 17 on an XInput pad and 15 on a
  // joystick. Both tables need an entry for each pseudo button, as the loop runs by the button
  // count.
  for (int32_t i = 0; i < kPadButtonCount - kFirstPseudoButton; ++i) SetPadButtonAlias(kFirstPseudoButton + i, aliases[i], 0);
}

void DetectPadType() {
  InputHost& host = GetInputHost();
  // The detected byte makes this a one-time choice as long as the host keeps its settings, so a
  // later change of pad leaves the stored type alone.
  if (host.GetSettingByte(kSettingPadTypeDetected) != 0) return;
  PollInput();
  uint8_t type = 2;
  if (IsPadPresent()) type = IsXInputPadPresent() ? 0 : 1;
  host.SetSettingByte(kSettingPadType, type);
  host.SetSettingByte(kSettingPadTypeDetected, 1);
}
