// The modal system dialog over the running game. So far its least form: it
// shows nothing and answers at once with the answer set here (1, the first
// choice, unless a caller changed it); the dialog with its own frame loop
// comes with the field's dialogs. Its record and its touches are built.
#pragma once

#include <cstdint>

extern int32_t SystemDialogAnswer;
// A copy of the last dialog's message ("" for none): a caller's message may
// live in its own frame.
extern char SystemDialogLastText[256];

// The dialog's record ("yesno"); the game scene keeps it while the dialog
// runs so that touches reach it.
struct SystemDialogState {
  char message[128];  // tagged text; empty when none
  char choice1[64];   // "#0P" and the first label
  char choice2[64];   // "#1P" and the second label
  int32_t selection;  // -1 none, 0 first choice, 1 second choice
  int32_t shownSelection;
  int32_t mode;  // 0 two choices, 1 a message to acknowledge, 2 one that closes by itself
  int32_t holdTicks;
  int32_t phase;  // 0 opening, 1 waiting, 2 closing
  float phaseTimer;
  int32_t fadeTicks;
  int32_t tallPanel;
  int32_t decided;  // a key or a touch has chosen
};

// The dialog's two choice buttons.
constexpr int32_t kDialogFirstRegion = 3000;
constexpr int32_t kDialogSecondRegion = 3001;

// The touch receiver while the dialog is up (region id, gesture kind,
// gesture state, moved): a drag over a choice highlights it, and its
// release or a tap on it decides.
void SystemDialogTouch(SystemDialogState* dialog, int32_t id, int32_t kind, uint32_t state, uint32_t moved);
