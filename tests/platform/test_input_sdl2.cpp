// The SDL2 input backend on SDL's dummy drivers: keys and mouse from the
// window's events, game controllers as pads and other joysticks as the game
// controller, attached as SDL's virtual devices.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/input/input.h"
#include "platform/window/window.h"
#include "tests/platform/sdl2_fixture.h"
#include "tests/support/env_var.h"

namespace {

namespace pin = platform::input;
namespace win = platform::window;

// Puts the input devices on top of a test window. The helpers only queue SDL events: nothing
// reaches the input state or seen_ until Pump handles the queue, so a test pushes, pumps and then
// reads.
class InputSdl2 : public Sdl2Test {
protected:
  void SetUp() override {
    // The window comes first, as the events built below carry its id. The asserts stop the set-up
    // at the first step that fails.
    ASSERT_NE(OpenWindow(), 0u);
    ASSERT_TRUE(pin::Open(nullptr));
    ASSERT_TRUE(pin::OpenKeyboard());
    ASSERT_TRUE(pin::OpenMouse());
  }

  // SDL copies the event into its queue, so the cast is harmless and a caller may change and push
  // the same event again. A result of 1 means queued; 0 would mean that a filter dropped it.
  void Push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1); }

  // Only the scan code is filled in and the key symbol stays zero, so a key is known by its place
  // on the keyboard and not by the layout.
  void Key(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window_;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    Push(e);
  }

  void Button(uint8_t button, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }

  void WindowEvent(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window_;
    e.window.event = what;
    Push(e);
  }

  static std::vector<uint8_t> Keys() {
    // The fill is neither up (0) nor down (0x80), so an entry that ReadKeyboard failed to write
    // would show in the comparisons.
    std::vector<uint8_t> keys(pin::kKeyCount, 0xEE);
    EXPECT_TRUE(pin::ReadKeyboard(keys.data()));
    return keys;
  }

  // Reading uses up the wheel movement and any pending tap, so a test that checks several fields
  // of one read must keep the result.
  static pin::MouseState Mouse() {
    pin::MouseState m{};
    EXPECT_TRUE(pin::ReadMouse(&m));
    return m;
  }
};

TEST_F(InputSdl2, ScanCodesBecomeKeyCodes) {
  const struct {
    SDL_Scancode scancode;
    int code;
  } cases[] = {
      {SDL_SCANCODE_C, 46},         {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_RCTRL, 157},    {SDL_SCANCODE_LCTRL, 29},   {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_LEFT, 203},     {SDL_SCANCODE_RIGHT, 205},  {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_INTERNATIONAL3, 125}, {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
      {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_0, 11},       {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_RALT, 184},     {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
      {SDL_SCANCODE_NONUSHASH, 43}, {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_LGUI, 219},   {SDL_SCANCODE_KP_0, 82},
  };
  for (const auto& c : cases) {
    Key(c.scancode, true);
    Pump();
    std::vector<uint8_t> keys = Keys();
    EXPECT_EQ(keys[c.code], 0x80) << SDL_GetScancodeName(c.scancode);
    // With the expected key cleared the rest of the table must be all zero, which catches a scan
    // code that sets a second key as well.
    keys[c.code] = 0;
    EXPECT_EQ(keys, std::vector<uint8_t>(pin::kKeyCount, 0)) << SDL_GetScancodeName(c.scancode) << ": one key only";
    // Released before the next case, or this key would still be down there and break the check for
    // one key only.
    Key(c.scancode, false);
    Pump();
    EXPECT_EQ(Keys()[c.code], 0) << SDL_GetScancodeName(c.scancode);
  }
  EXPECT_TRUE(seen_.empty()) << "keys are no window events";
}

// A key or button pressed and released between two reads reads down once,
// then up: a tap within one frame is not lost.
TEST_F(InputSdl2, TapsBetweenReadsCountOnce) {
  Key(SDL_SCANCODE_RETURN, true);
  Key(SDL_SCANCODE_RETURN, false);
  Button(SDL_BUTTON_LEFT, true);
  Button(SDL_BUTTON_LEFT, false);
  Pump();
  // The key is already up when this read comes. The press is kept for one read, and the second
  // read below finds it gone.
  EXPECT_EQ(Keys()[28], 0x80);
  EXPECT_EQ(Mouse().buttons[0], 0x80);
  EXPECT_EQ(Keys()[28], 0);
  EXPECT_EQ(Mouse().buttons[0], 0);
  // Held across reads it stays down; losing the focus forgets a tap.
  Key(SDL_SCANCODE_X, true);
  Pump();
  EXPECT_EQ(Keys()[45], 0x80);
  // A held key is not used up by reading, unlike a tap.
  EXPECT_EQ(Keys()[45], 0x80);
  Key(SDL_SCANCODE_C, true);
  Key(SDL_SCANCODE_C, false);
  // X is still held and C has an unread tap. Losing the focus clears both, though no release of X
  // was pushed.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  EXPECT_EQ(Keys(), std::vector<uint8_t>(pin::kKeyCount, 0));
}

TEST_F(InputSdl2, KeysWithoutACounterpartAreNeverDown) {
  // The last value lies past the end of SDL's own scan codes and must be ignored like the keys
  // that have no code.
  for (SDL_Scancode scancode : {SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_LANG1, SDL_SCANCODE_F24,
                                static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 40)}) {
    Key(scancode, true);
  }
  Pump();
  EXPECT_EQ(Keys(), std::vector<uint8_t>(pin::kKeyCount, 0));
}

TEST_F(InputSdl2, MouseButtonsWheelAndMotion) {
  // Left, right, middle, X1 and X2 are buttons 0 to 4; the window sees the
  // first three.
  Button(SDL_BUTTON_LEFT, true, 10, 20);
  // SDL numbers the middle button 2 and the right one 3, while here right is entry 1 and middle
  // entry 2, so the numbers cannot be taken over as they are.
  Button(SDL_BUTTON_RIGHT, true);
  Button(SDL_BUTTON_MIDDLE, true);
  Button(SDL_BUTTON_X1, true);
  Button(SDL_BUTTON_X2, true);
  std::vector<win::Event> events = Pump();
  // Five presses were pushed, but X1 and X2 show only in the state read below and make no window
  // event.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, win::EventKind::ButtonDown);
  EXPECT_EQ(events[0].button, win::MouseButton::Left);
  EXPECT_EQ(events[0].x, 10);
  EXPECT_EQ(events[0].y, 20);
  EXPECT_EQ(events[1].button, win::MouseButton::Right);
  EXPECT_EQ(events[2].button, win::MouseButton::Middle);
  pin::MouseState m = Mouse();
  EXPECT_EQ(std::vector<uint8_t>(m.buttons, m.buttons + 8), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80, 0x80, 0, 0, 0}));
  Button(SDL_BUTTON_RIGHT, false);
  Button(SDL_BUTTON_X2, false);
  Pump();
  m = Mouse();
  EXPECT_EQ(std::vector<uint8_t>(m.buttons, m.buttons + 8), (std::vector<uint8_t>{0x80, 0, 0x80, 0x80, 0, 0, 0, 0}));

  // Wheel notches are 120 each, summed until read; a flipped wheel turns back.
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.windowID = window_;
  w.wheel.y = 1;
  Push(w);
  w.wheel.y = 2;
  Push(w);
  w.wheel.y = 1;
  // The flipped notch counts as -1, so the sum is 120 + 240 - 120 = 240, while each window event
  // carries its own movement alone.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Push(w);
  events = Pump();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, win::EventKind::MouseWheel);
  EXPECT_EQ(events[1].delta, 240);
  EXPECT_EQ(events[2].delta, -120);
  EXPECT_EQ(Mouse().wheel, 240);
  EXPECT_EQ(Mouse().wheel, 0) << "the movement is read once";

  // Motion in client pixels; the cursor is on the screen, past the window's corner.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = window_;
  motion.motion.x = 30;
  motion.motion.y = 40;
  Push(motion);
  events = Pump();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, win::EventKind::MouseMove);
  EXPECT_EQ(events[0].window, window_);
  EXPECT_EQ(events[0].x, 30);
  EXPECT_EQ(events[0].y, 40);
  // The client area starts at 100, 50 on the screen, so 30, 40 inside it becomes 130, 90.
  EXPECT_EQ(win::GetCursorPos().x, 130);
  EXPECT_EQ(win::GetCursorPos().y, 90);
}

TEST_F(InputSdl2, LosingTheFocusLetsEverythingGo) {
  Key(SDL_SCANCODE_SPACE, true);
  Button(SDL_BUTTON_LEFT, true);
  // Gaining the focus after the presses must not clear them: space still reads down afterwards.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Pump();
  ASSERT_EQ(Keys()[57], 0x80);
  std::vector<win::EventKind> kinds;
  for (const win::Event& e : seen_) kinds.push_back(e.kind);
  // The key press leaves no entry here, so the button comes first and the activation that follows
  // it is entry 1.
  EXPECT_EQ(kinds, (std::vector<win::EventKind>{win::EventKind::ButtonDown, win::EventKind::ActivateApp,
                                                win::EventKind::NcActivate, win::EventKind::Activate,
                                                win::EventKind::ImeSetContext}));
  EXPECT_EQ(seen_[1].state, 1);

  seen_.clear();
  // Neither the space key nor the left button gets a release event; the loss of focus alone must
  // let them go.
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Pump();
  ASSERT_EQ(seen_.size(), 3u);
  EXPECT_EQ(seen_[0].kind, win::EventKind::ActivateApp);
  EXPECT_EQ(seen_[0].state, 0);
  EXPECT_EQ(seen_[2].kind, win::EventKind::Activate);
  EXPECT_EQ(seen_[2].state, win::kInactive);
  EXPECT_EQ(Keys(), std::vector<uint8_t>(pin::kKeyCount, 0));
  EXPECT_EQ(Mouse().buttons[0], 0);
}

// SDL's virtual game controller, with its built-in mapping: a b0, b b1, x b2,
// y b3, back b4, start b6, sticks b7 b8, shoulders b9 b10, d-pad b11..b14,
// axes a0..a5.
class PadSdl2 : public InputSdl2 {
protected:
  void TearDown() override {
    // The test's own handles are closed before their devices are detached. Detach pumps, so the
    // backend sees each pad leave while the window and the input devices are still open.
    for (SDL_Joystick* j : joysticks_) SDL_JoystickClose(j);
    for (auto it = attached_.rbegin(); it != attached_.rend(); ++it) Detach(*it);
    InputSdl2::TearDown();
  }

  // A controller of its own kind for each vendor; its instance id.
  SDL_JoystickID Attach(uint16_t vendor, SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER, int axes = 6,
                        int buttons = 21, int hats = 0) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = static_cast<Uint16>(type);
    d.naxes = static_cast<Uint16>(axes);
    d.nbuttons = static_cast<Uint16>(buttons);
    d.nhats = static_cast<Uint16>(hats);
    // The vendor number is what tells the test's pads apart: attaching again with the same number
    // stands for the same pad coming back.
    d.vendor_id = vendor;
    d.product_id = 1;
    const int index = SDL_JoystickAttachVirtualEx(&d);
    EXPECT_GE(index, 0) << SDL_GetError();
    // A device index shifts as others come and go, while the instance id stays with the device for
    // as long as it is attached. The tests therefore keep the id and look the index up when they
    // need it.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    attached_.push_back(id);
    // The backend learns of the new device from SDL's events, so they are handled before the test
    // asks for a pad.
    Pump();
    return id;
  }

  void Detach(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
      SDL_JoystickDetachVirtual(i);
      break;
    }
    // Forgetting the id keeps TearDown from detaching the same device twice.
    attached_.erase(std::remove(attached_.begin(), attached_.end(), id), attached_.end());
    Pump();
  }

  // The test's own handle on a device, to set what it reads.
  SDL_Joystick* Handle(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) != id) continue;
      // SDL counts the openings of a device, so this handle does not disturb one the backend may
      // hold. TearDown closes it.
      SDL_Joystick* j = SDL_JoystickOpen(i);
      joysticks_.push_back(j);
      return j;
    }
    return nullptr;
  }

  std::vector<SDL_JoystickID> attached_;
  std::vector<SDL_Joystick*> joysticks_;
};

TEST_F(PadSdl2, AControllerGivesButtonBitsThumbsAndTriggers) {
  EXPECT_FALSE(pin::GetPadState(0, nullptr));
  SDL_Joystick* j = Handle(Attach(0x101));
  ASSERT_NE(j, nullptr);
  EXPECT_TRUE(pin::GetPadState(0, nullptr));
  EXPECT_FALSE(pin::GetPadState(1, nullptr));

  // Buttons by their number on the virtual device, with the one bit each must set in the pad
  // state.
  const struct {
    int button;
    uint16_t bit;
  } buttons[] = {{0, 0x1000}, {1, 0x2000}, {2, 0x4000}, {3, 0x8000}, {4, 0x0020}, {6, 0x0010}, {7, 0x0040},
                 {8, 0x0080}, {9, 0x0100}, {10, 0x0200}, {11, 0x0001}, {12, 0x0002}, {13, 0x0004}, {14, 0x0008},
                 {5, 0}};  // the guide button has no bit
  for (const auto& b : buttons) {
    SDL_JoystickSetVirtualButton(j, b.button, SDL_PRESSED);
    Pump();
    pin::PadState s{};
    ASSERT_TRUE(pin::GetPadState(0, &s));
    EXPECT_EQ(s.buttons, b.bit) << "button " << b.button;
    // The next round's Pump takes in this release together with the new press, so each read shows
    // a single bit.
    SDL_JoystickSetVirtualButton(j, b.button, SDL_RELEASED);
  }

  // Thumbs keep x and turn y to read up as positive; triggers, which SDL
  // gives as 0..32767 from the whole travel of their axes, become bytes.
  const struct {
    Sint16 raw[6];
    int16_t lx, ly, rx, ry;
    uint8_t lt, rt;
  } axes[] = {
      {{5000, 5000, 0, 0, -32768, -32768}, 5000, -5000, 0, 0, 0, 0},
      {{-32768, -32768, 32767, 32767, 32767, 0}, -32768, 32767, 32767, -32767, 255, 127},
      {{3000, 9000, -7, 7, 0, 32767}, 3000, -9000, -7, -7, 127, 255},
      // About 100 of 32767 is 0.78 of 255: rounded up; about 34 rounds down.
      {{0, 0, 0, 0, -32568, -32700}, 0, 0, 0, 0, 1, 0},
  };
  for (const auto& a : axes) {
    // Turning y round needs a limit: -32768 would become 32768, which does not fit 16 bits, so it
    // reads 32767. A trigger axis at 0 is half way; SDL gives about 16383 of 32767, and times 255
    // that is just under 127.5, so it reads 127.
    for (int i = 0; i < 6; ++i) SDL_JoystickSetVirtualAxis(j, i, a.raw[i]);
    Pump();
    pin::PadState s{};
    ASSERT_TRUE(pin::GetPadState(0, &s));
    EXPECT_EQ(s.left_x, a.lx);
    EXPECT_EQ(s.left_y, a.ly);
    EXPECT_EQ(s.right_x, a.rx);
    EXPECT_EQ(s.right_y, a.ry);
    EXPECT_EQ(s.left_trigger, a.lt);
    EXPECT_EQ(s.right_trigger, a.rt);
  }
}

TEST_F(PadSdl2, APadThatComesBackTakesItsSlotAgain) {
  const SDL_JoystickID first = Attach(0x101);
  Attach(0x102);
  ASSERT_TRUE(pin::GetPadState(0, nullptr));
  ASSERT_TRUE(pin::GetPadState(1, nullptr));
  Detach(first);
  EXPECT_FALSE(pin::GetPadState(0, nullptr)) << "unplugged";
  // Slot 0 is free again, but a pad not seen before takes slot 2, which nobody has used.
  Attach(0x103);
  EXPECT_TRUE(pin::GetPadState(2, nullptr)) << "a new pad leaves the slot to the one that left";
  EXPECT_FALSE(pin::GetPadState(0, nullptr));
  // SDL gives the returning pad a new instance id, so its slot must be found by what kind of
  // device it is.
  Attach(0x101);
  EXPECT_TRUE(pin::GetPadState(0, nullptr));
  Attach(0x104);
  EXPECT_TRUE(pin::GetPadState(3, nullptr));
  Attach(0x105);  // a fifth has no slot
  // The fifth pad pushes none of the others out of its slot.
  for (int user = 0; user < 4; ++user) EXPECT_TRUE(pin::GetPadState(user, nullptr)) << user;
}

TEST_F(PadSdl2, AnotherJoystickIsTheGameController) {
  // Of unknown type, the device gets no game controller mapping from SDL, so it must turn up as
  // the joystick and leave the pad slots empty.
  const SDL_JoystickID id = Attach(0x201, SDL_JOYSTICK_TYPE_UNKNOWN, 6, 32, 1);
  EXPECT_FALSE(pin::GetPadState(0, nullptr)) << "not a pad";
  ASSERT_TRUE(pin::OpenJoystick());
  SDL_Joystick* j = Handle(id);
  ASSERT_NE(j, nullptr);
  // Adding 32768 moves these to 0..65535. 9000 becomes 41768, still inside the dead zone, and
  // reads as the middle; 16384 becomes 49152 and -16385 becomes 16383, which lie outside it on
  // either side.
  const Sint16 raw[6] = {-32768, 32767, 0, 9000, 16384, -16385};
  for (int i = 0; i < 6; ++i) SDL_JoystickSetVirtualAxis(j, i, raw[i]);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
  SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(j, 31, SDL_PRESSED);
  Pump();

  pin::JoystickState s{};
  ASSERT_TRUE(pin::ReadJoystick(&s));
  // Axes over 0..65535; inside the dead zone of 30 % either side of the
  // middle they read the middle.
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 65535);
  EXPECT_EQ(s.z, 32767);
  EXPECT_EQ(s.rx, 32767);
  // 49152 is 16383 short of the end. Stretched by 10/7 that is 23404, and 65535 - 23404 = 42131;
  // rz is the same distance from the other end.
  EXPECT_EQ(s.ry, 42131);
  EXPECT_EQ(s.rz, 23404);
  // Hat angles are hundredths of a degree clockwise from up, so up and right together give 4500.
  EXPECT_EQ(s.hats[0], 4500u);
  EXPECT_EQ(s.hats[1], 0xFFFFFFFFu) << "a hat it lacks is centred";
  EXPECT_EQ(s.buttons[0], 0x80);
  EXPECT_EQ(s.buttons[31], 0x80);
  EXPECT_EQ(s.buttons[1], 0);

  const struct {
    Uint8 hat;
    uint32_t angle;
  } hats[] = {{SDL_HAT_UP, 0},         {SDL_HAT_RIGHT, 9000},  {SDL_HAT_RIGHTDOWN, 13500},
              {SDL_HAT_DOWN, 18000},   {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000},
              {SDL_HAT_LEFTUP, 31500}, {SDL_HAT_CENTERED, 0xFFFFFFFFu}};
  // The centred hat comes last, after other directions, so it must replace an old angle and not
  // merely find the starting value.
  for (const auto& h : hats) {
    SDL_JoystickSetVirtualHat(j, 0, h.hat);
    Pump();
    ASSERT_TRUE(pin::ReadJoystick(&s));
    EXPECT_EQ(s.hats[0], h.angle);
  }

  // Unplugged it cannot be read; plugged in again it is read once more.
  Detach(id);
  EXPECT_FALSE(pin::ReadJoystick(&s));
  Attach(0x201, SDL_JOYSTICK_TYPE_UNKNOWN, 6, 32, 1);
  // The joystick is not opened a second time: the device opened before the unplugging picks up the
  // one that returns.
  EXPECT_TRUE(pin::ReadJoystick(&s));
}

// Without an SDL2 window nobody else pumps SDL's events: each poll does.
TEST(InputSdl2WithoutAWindow, EachPollBringsThePadsUpToDate) {
  // Both variables are set before Open, which picks the backend. This test has no fixture, so it
  // opens, detaches and closes everything itself.
  EnvVar input("KESTROVA_INPUT", "sdl2"), window("KESTROVA_WINDOW", "headless");
  ASSERT_TRUE(pin::Open(nullptr));
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 21, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* j = SDL_JoystickOpen(index);
  // Stands in for Pump. Without it the pad just attached would not have been noticed yet; the
  // later polls bring in the button press and the removal in the same way.
  pin::StartPoll();
  ASSERT_TRUE(pin::GetPadState(0, nullptr));
  SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED);
  pin::StartPoll();
  pin::PadState s{};
  ASSERT_TRUE(pin::GetPadState(0, &s));
  EXPECT_EQ(s.buttons, pin::kPadA);
  // The handle is closed while its device still exists, and the detaching shows only after the
  // next poll.
  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(index);
  pin::StartPoll();
  EXPECT_FALSE(pin::GetPadState(0, nullptr));
  pin::Close();
}

}  // namespace
