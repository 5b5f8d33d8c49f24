// What the input harnesses share: the headless devices and window, the
// game window active with a graphics host as the program has it, system
// texts that name keys and buttons (some with a number to format), and an
// input manager started afresh for each input.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "fuzz/harness.h"
#include "fuzz/table_files.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/support/input_window.h"
#include "tests/support/key_texts.h"

// Once, in FuzzSetUp.
inline void SetUpInputWorld() {
  static InputGraphicsHost host;
  SetGraphicsHost(&host);
  OpenInputWindow();
  static const std::vector<uint8_t> dbin = KeyConfigTextsDbin();
  static const FuzzLangFile file("text/strSystem.dbin", AsText(dbin));
  LoadSystemText(FuzzLang());
  FuzzCheck(GetTextDb() != nullptr, "the system texts do not load");
}

// Before each input: no manager, the devices at rest, no script, the window
// active again, a zero settings record whose pad type counts as detected,
// and a tick step of 1.
inline void ResetInputWorld() {
  DestroyInput();
  platform::input::ResetHeadless();
  std::memset(GetSystemData().bytes, 0, kSystemDataBytes);
  GetSystemData().SetByte(kSysPadTypeDetected, 1);
  SetMeasuredFrameRate(0.0f);
  platform::window::HeadlessSetFocus(true);
  PumpGameWindow();
}

// The manager as the program makes it, with the settings' bindings applied.
inline void StartInputWorld() {
  CreateInput();
  ResetKeyConfig();
  SyncKeyBindings();
  StartInput(nullptr, nullptr);
}

// One tick: the window's events, then the poll.
inline void PollInputWorld() {
  PumpGameWindow();
  PollInput();
}

// Every action the game asks for, and one never bound.
inline std::vector<const char*> AllActionNames() {
  std::vector<const char*> names;
  for (int32_t i = 0; i < kStoredBindingEntries && kStoredBindingOrder[i][0] != '\0'; ++i)
    names.push_back(kStoredBindingOrder[i]);
  for (const char* name : {"LS_U", "LS_D", "LS_L", "LS_R", "SELECT", ""}) names.push_back(name);
  return names;
}

// Asks every query of every action; the move axes stay within -127..127.
inline void AskEveryAction() {
  for (const char* action : AllActionNames()) {
    IsActionTrigger(action, 0);
    IsActionRepeat(action, 0);
    IsActionHeld(action, 0);
    IsActionLongHeld(action, 0);
    IsActionRapid(action, 0);
    IsActionKeyTrigger(action, 0);
    IsActionKeyHeld(action, 0);
    IsActionPadHeld(action, 0);
    IsActionPadUp(action, 0);
    IsActionTrigger(action, 1);
  }
  for (const int32_t prefer_pad : {0, 1}) {
    const int32_t x = GetMoveAxisX(prefer_pad);
    const int32_t y = GetMoveAxisY(prefer_pad);
    FuzzCheck(x >= -127 && x <= 127 && y >= -127 && y <= 127, "a move axis beyond -127..127");
  }
}
