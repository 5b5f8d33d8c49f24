// The sound-option menu (music, effect and voice levels, the party's command
// mode, the difficulty) and the extra-option menu it leads to (display,
// graphics and further switches of the settings record). Changes reach the
// running game at once; the sound-option menu writes the settings file when
// it is left.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

class CKrQuiDiaryListMenu;
class CKrQuiSlider;
class CKrQuiTextState;

constexpr int32_t kOptionExitPart = 1;
constexpr int32_t kOptionDefaultPart = 27;

// Part ids of the sound-option menu's sliders and states.
enum SoundOptionPart : int32_t {
  kSoundOptBgm = 118,
  kSoundOptSe = 119,
  kSoundOptVoice = 120,
  kSoundOptCommand = 121,
  kSoundOptDifficulty = 122,
};

class CKrQuiSoundOptionMenu : public CKrQuiWindowBase {
public:
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;
  void MoveCursor() override;

  // Each takes the input's state: 3 decides, any other value only marks.
  void OnExitBtn(int32_t state);
  void OnDefaultBtn(int32_t state);
  // The sample a slider's part id plays: an effect for the effect slider, a
  // voice for the voice slider.
  void PlayOptionSample(int32_t partId);
  // A slider's value to its channel and to the settings record.
  void ApplyVolumeSlider(CKrQuiWindowBase* slider);
  // The widgets' setters, clamped to their ranges.
  static void SetSliderValue(CKrQuiSlider* slider, int32_t value);
  static void SetStateValue(CKrQuiTextState* state, int32_t value);

  CKrQuiSlider* bgmSlider = nullptr;
  CKrQuiSlider* seSlider = nullptr;
  CKrQuiSlider* voiceSlider = nullptr;
  CKrQuiTextState* commandState = nullptr;
  CKrQuiTextState* difficultyState = nullptr;
  CKrQuiWindowBase* caption = nullptr;
  int32_t lastCaptionId = -1;

private:
  // The three sliders from their channels' levels.
  void LoadSliders();
  void ApplyState(CKrQuiTextState* state);
};

// One line of the extra-option menu.
struct ExOptionRow {
  static constexpr int32_t kValues = 8;
  int32_t nameText;
  int32_t helpText;
  int32_t settingsByte;  // -1: the window size
  void (*apply)();       // null: none
  int32_t values[kValues];  // system texts, ended by -1
  int32_t valueCount;       // counted when the menu opens
};
constexpr int32_t kExOptionRows = 21;
extern ExOptionRow ExOptionTable[kExOptionRows];
// Counts each row's values up to the -1 (at most 8).
void CountExOptionValues();
// The text a line's value cell shows: the window size through system text
// 423 for line 0, else the row's value text, "???" for a value out of range.
void ExOptionValueText(int32_t line, char* out, uint32_t size);
// The help text of a line (row 20's follows its value); 0 for no line.
int32_t ExOptionHelpText(int32_t line);

class CKrQuiExOptionMenu : public CKrQuiWindowBase {
public:
  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // Steps the line's value by -1 or +1 and applies it.
  void StepLine(int32_t line, int32_t step);
  // The option reset, keeping the pad type and the window mode, applied.
  void ResetOptions();

  CKrQuiDiaryListMenu* list = nullptr;  // "EXOPTIONLIST"
  CKrQuiWindowBase* caption = nullptr;  // "ITEMCAPTION"
  int32_t lastIndex = -1;
  int32_t pendingPart = -1;
  int32_t pendingEvent = 0;
  CKrQuiWindowBase* pendingWindow = nullptr;

private:
  void ShowHelp(int32_t line);
};

// The pointer handler of the option menus that record their input and act
// on it at the end of their update: while the menu can take input, a hit
// window that counts (value 0, on the region the current touch began on)
// becomes the pending part, event and window. The hit window.
CKrQuiWindowBase* RecordPointerHit(CKrQuiWindowBase* menu, int32_t regionId, int32_t event, uint32_t state,
                                   uint32_t value, int32_t* pendingPart, int32_t* pendingEvent,
                                   CKrQuiWindowBase** pendingWindow);

void RegisterOptionMenuClasses();
