// The slot dialog through which the player picks the slot of a save, a load
// or a deletion. The save worker opens it for requests in the interactive
// mode and runs it once per frame until it closes: each run reads the
// frame's ticks of input, updates and draws. Slots show twenty to a page,
// four columns by five rows; a load can switch to the eight autosave slots.
//
// core/ draws and reads input only through the host the shell installs
// with SetSaveTitles; without a host the dialog shows nothing and reads no
// input.
#pragma once

#include <cstdint>

enum SaveDialogKind : int32_t {
  kSaveDialogSave = 0,
  kSaveDialogLoad = 1,
  kSaveDialogDelete = 2,
};

enum SaveDialogState : int32_t {
  kSaveDialogOpening = 0,
  kSaveDialogBrowsing = 1,
  kSaveDialogBrowsingBackOnly = 2,
  kSaveDialogConfirm = 3,
  kSaveDialogConfirmDelete = 4,
  kSaveDialogCannotLoad = 5,
  kSaveDialogClearData = 6,
  kSaveDialogClosing = 7,
};

// What the dialog needs of the graphics, text, input and sound above core.
// Coordinates are on the 960 x 540 layout; colours are 0xAARRGGBB.
class SaveDialogHost {
public:
  virtual ~SaveDialogHost() = default;
  // A picture file made a texture of the name; -1 when it cannot be.
  virtual int32_t LoadTexture(const char* path, const char* name) = 0;
  virtual bool HasTexture(const char* name) = 0;
  // Gives a texture back once the frames that draw it are done.
  virtual void ReleaseTexture(int32_t slot) = 0;
  // The texels (u0, v0) to (u1, v1), in pixels, into the rectangle.
  virtual void DrawTexture(int32_t slot, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                           float v1, uint32_t colour) = 0;
  virtual void DrawRect(float x0, float y0, float x1, float y1, uint32_t colour) = 0;
  // Text of the size (in layout units a line high) at (x, y), its width
  // scaled by xscale.
  virtual void DrawText(const char* text, float x, float y, float size, float xscale, uint32_t colour) = 0;
  virtual float MeasureText(const char* text, float size) = 0;
  virtual void DrawActionIcon(const char* action, float x, float y) = 0;
  virtual bool IsActionTrigger(const char* action) = 0;
  virtual bool IsActionRepeat(const char* action) = 0;
  virtual bool IsPadButtonTrigger(int32_t button) = 0;
  virtual bool IsPadButtonRepeat(int32_t button) = 0;
  // Undoes the tick's latch of the input, so that the dialog sees the
  // current presses.
  virtual void RestoreInputStates() = 0;
  virtual void PlaySound(int32_t id) = 0;
  virtual float GetFrameStep() = 0;
  virtual void PushHiResLayout() = 0;
  virtual void PopHiResLayout() = 0;
  virtual bool IsEnglish() = 0;
  // Whether a game is in play (the game scene exists).
  virtual bool InGameScene() = 0;
  // The setting that sends saves to the first free slot.
  virtual bool SaveToFirstFreeSlot() = 0;
  virtual void GetNewSaveIconPath(char* dest, uint32_t size) = 0;
};

// Installs the host; null removes it. Called once at start-up.
void SetSaveTitles(SaveDialogHost* host);

void OpenSaveDialog(int32_t kind);
// One frame of the dialog: the ticks' updates (at least one), then the
// drawing. 0 while it is open, 1 once it has closed.
int32_t RunSaveDialog(int32_t ticks);
// The folder name of the slot chosen when the dialog closed; "" for none.
void GetSelectedSlotFolder(char* dest, uint32_t size);
// True while the dialog lists the autosave slots instead of the ordinary ones.
bool IsSaveDialogAutosaveView();
// True from OpenSaveDialog until a run reports the dialog closed: the frame
// then opens a pass for the run to draw into.
bool IsSaveDialogOpen();

// What tests and the drawing read of the dialog.
struct SaveDialogView {
  int32_t kind;
  int32_t state;
  int32_t slotCount;
  int32_t selected;
  int32_t page;
  int32_t pages;
  int32_t cursor;
};
SaveDialogView GetSaveDialogView();

// Set while the dialog is open: the touch emulation then captures a touch
// already in progress once and reads every later touch as none, so that a
// press meant for the dialog does not reach the screen behind it.
extern uint8_t TouchSuspended;
