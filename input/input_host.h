// What the input layer needs of the program above it: the settings bytes it
// reads and writes, the frame step, the display sizes that place the touch
// panel, the game's button assignment, the run's gesture object and the
// achievements. The program installs its host at start-up; until then a
// host with a zero settings record, a step of 1.0, no display, no game and
// no gesture object answers, and unlocks nothing.
#pragma once

#include <cstdint>

struct ButtonAssign;
struct TouchGesture;

// Offsets of the settings bytes the input layer reads or writes.
constexpr uint32_t kSettingPadType = 12;            // 0 fixed-button pad, 1 another pad, 2 none
constexpr uint32_t kSettingKeyboardPriority = 108;  // the move axes take keys before the pad's bindings
constexpr uint32_t kSettingTouchOff = 109;          // non-zero: the mouse never acts as a touch
constexpr uint32_t kSettingPadTypeDetected = 112;
constexpr uint32_t kSettingKeyBindings = 492;       // + 6 a + 2 s: kind (1 key, 2 mouse, 0 none), then the code
constexpr uint32_t kSettingPadBindings = 732;       // + 6 a + 2 s: kind (3 pad, 0 none), then the button

class InputHost {
public:
  virtual ~InputHost() = default;

  // A byte of the settings record at the given offset, and its change.
  virtual uint8_t GetSettingByte(uint32_t offset) = 0;
  virtual void SetSettingByte(uint32_t offset, uint8_t value) = 0;

  // The per-tick step of 30-frames-per-second motion, and its inverse.
  virtual float GetFrameStep() = 0;
  virtual float GetFrameRatio() = 0;

  // The render size, the window's client size and the origin of the 16:9
  // viewport in it.
  virtual int32_t GetScreenWidth() = 0;
  virtual int32_t GetScreenHeight() = 0;
  virtual int32_t GetWindowWidth() = 0;
  virtual int32_t GetWindowHeight() = 0;
  virtual void GetViewportOrigin(int32_t* x, int32_t* y) = 0;

  // The game object's button assignment; null without a game.
  virtual const ButtonAssign* GetButtonAssignRecord() = 0;
  // The gesture object of the run, which keeps the touch regions; null
  // without a run.
  virtual TouchGesture* GetTouchGesture() = 0;
  // Unlocks an achievement through the game's achievements object.
  virtual void UnlockAchievement(int32_t achievement) = 0;
};

// Null restores the host that answers with zeros and does nothing.
void SetInputHost(InputHost* host);
InputHost& GetInputHost();
