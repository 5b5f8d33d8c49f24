// The modal system dialog over the running game: a framed message with up to
// two choice buttons that fades in, waits for the player and fades out,
// while the game keeps drawing and ticking beneath it.
#pragma once

#include <cstdint>

// The game state bit set while the dialog runs: per-tick logic that must
// not run twice holds, and a second dialog is refused.
constexpr uint32_t kStateSystemDialog = 0x200;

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

// A fresh record: the message cut to 127 bytes, each label (null: system
// text 40 or 41) after its "#0P" or "#1P" cut to 60, never inside a
// double-byte character; no selection, opening.
void InitSystemDialog(SystemDialogState* dialog, const char* message, const char* first, const char* second,
                      int32_t mode, int32_t hold, int32_t fade, int32_t tall);
// One tick of the dialog (confirm sound choice: 0 sound 0, 2 sound 12,
// else none; cancel sound choice: 0 sound 1, else none): 2 while it runs,
// then 1 when the first choice was taken, else 0.
int32_t StepSystemDialog(SystemDialogState* dialog, int32_t confirmSound, int32_t cancelSound);
// Draws the dimming, the panel with the message and, with two choices, the
// buttons, in the hi-res layout.
void DrawSystemDialog(const SystemDialogState* dialog, int32_t dim);

// The message panel in the 960-wide space for a message of the measured
// width and lines (at text size 14), and the message's origin in virtual
// units.
struct SystemDialogPanel {
  int32_t left, top, right, bottom;
  int32_t textX, textY;
};
SystemDialogPanel SystemDialogPanelFor(const SystemDialogState& dialog, int32_t width, int32_t lines);
// The dimming's alpha byte for the strength (tenths of black) at the
// dialog's fade.
uint8_t SystemDialogDimAlpha(const SystemDialogState& dialog, int32_t dim);
// The pulsing grey level of the highlighted button at the tick clock.
int32_t SystemDialogHighlight(float gameTicks);

// Returns its argument: a number handed to a text of the text table.
int32_t IdentityInt(int32_t value);
