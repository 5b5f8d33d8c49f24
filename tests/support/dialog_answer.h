// Answers system dialogs through the headless input script: from the next
// poll on, the key of the answer is pressed every second poll, so whatever
// poll a dialog starts waiting at, it sees a new press. 1 presses "Enter"
// (RETURN), 0 "Back" (ESCAPE). StopDialogAnswers drops the script and lets
// the keys go.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"

inline void ScriptDialogAnswers(int answer, int presses = 40) {
  const char* key = answer != 0 ? "RETURN" : "ESCAPE";
  const uint32_t from = platform::input::HeadlessPollCount();
  std::string text;
  for (int i = 0; i < presses; ++i) {
    text += std::to_string(from + 2 * i) + " " + key + " down\n";
    text += std::to_string(from + 2 * i + 1) + " " + key + " up\n";
  }
  std::string error;
  ASSERT_TRUE(platform::input::LoadScriptText(text, "answers", &error)) << error;
}

inline void StopDialogAnswers() {
  std::string error;
  platform::input::LoadScriptText("", "answers", &error);
  platform::input::Headless().keys[0x1C] = 0;  // RETURN
  platform::input::Headless().keys[0x01] = 0;  // ESCAPE
}
