// The system menu: save, load and delete save data, the sound options, the
// key configuration, back to the title and, during a memory run, its skip.
// It stays on the game scene's window stack under the screens it opens.
#pragma once

#include <cstdint>

#include "ui/menu_window.h"

// Part ids of the system menu's buttons.
enum SystemMenuPart : int32_t {
  kSystemExit = 1,
  kSystemSave = 20,
  kSystemLoad = 21,
  kSystemSound = 22,
  kSystemConfig = 23,
  kSystemDelete = 24,
  kSystemTitle = 25,
  kSystemSkip = 26,
};

// Game flag words the menu reads: the menu-leave word (1 fade out, 2 wait,
// 100 close after a load, 300 end a memory run) and the memory run's two
// words.
constexpr uint32_t kMenuLeaveFlag = 405;
constexpr uint32_t kMemoryRunActive = 521;
constexpr uint32_t kMemoryRunBackFlag = 522;

class CKrQuiSystemMenu : public CKrQuiWindowBase {
public:
  // While a save-data screen runs the counter stops here; once it has
  // closed the screen fades in and input returns when the counter wraps.
  static constexpr int32_t kBusyHold = 6;
  static constexpr int32_t kBusyLast = 11;

  void Refresh() override;
  void BindParts() override;
  int32_t Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                 float clipRight, float clipBottom, int32_t extra) override;
  CKrQuiWindowBase* OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) override;

  // Each takes the input's state: 3 decides, any other value only marks.
  void OnExitBtn(int32_t state);
  void OnSaveBtn(int32_t state);
  void OnLoadBtn(int32_t state);
  void OnSoundBtn(int32_t state);
  void OnConfigBtn(int32_t state);
  void OnDeleteBtn(int32_t state);
  void OnTitleBtn(int32_t state);
  void OnSkipBtn(int32_t state);

  int32_t busy = 0;
  CKrQuiWindowBase* caption = nullptr;  // "ITEMCAPTION"
  int32_t lastCaptionId = -1;

private:
  bool Dispatch(int32_t partId, int32_t state);
  // The button when it exists and takes input, marked; null otherwise.
  CKrQuiWindowBase* MarkButton(const char* name);
};

// The caption step of the system and sound-option menus: with no focused
// part (or one whose mark has run out) an existing caption is emptied;
// a change of the focused part's id shows its help lines, which `lines`
// gives (false: an id without help, which changes only the remembered id).
using CaptionLinesOf = bool (*)(int32_t partId, const char** title, const char** body);
void StepHelpCaption(const CKrQuiWindowBase* menu, CKrQuiWindowBase* caption, int32_t* lastCaptionId,
                     CaptionLinesOf lines);
// The button of the name in the menu when it exists and takes input, given
// the focus mark; null otherwise.
CKrQuiWindowBase* MarkMenuButton(CKrQuiWindowBase* menu, const char* name);

void RegisterSystemMenuClasses();
