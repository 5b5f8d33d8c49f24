// Menu windows of the game scene and the window framework's work block. So
// far a window is its name, its state bits and the operations play calls on
// it; the layouts, widgets and drawing come with the window framework.
#pragma once

#include <cstdint>


class CGame;
class GameMain;
struct MenuLayout;

// The framework's work block inside the game scene, linked to the game.
struct WindowWork {
  static constexpr uint32_t kBytes = 4480;
  CGame* game;
  uint8_t bytes[kBytes - sizeof(CGame*)];
};
static_assert(sizeof(WindowWork) == WindowWork::kBytes);

// The base of every menu window.
class CKrQuiWindowBase {
public:
  virtual ~CKrQuiWindowBase() = default;
  virtual void Refresh() { ++refreshCount; }
  // Each with (on, immediate, recursive).
  virtual void SetActive(int32_t on, int32_t, int32_t) { active = on; }
  virtual void Show(int32_t on, int32_t, int32_t) { shown = on; }
  virtual void SetHighlight(int32_t on, int32_t, int32_t) { highlighted = on; }
  // The framework deletes a marked window at its next update.
  virtual void MarkForDelete() { markedForDelete = 1; }
  // What the game scene's tick asks of the open window; until windows answer
  // for themselves, the fields below do. Update's result non-zero: done.
  virtual int32_t Update(int32_t a, int32_t b, int32_t c, float x0, float y0, float x1, float y1, int32_t d);
  virtual int32_t GetCloseRequest() { return closeRequest; }
  virtual int32_t IsVisible() { return visible; }
  // Still on screen (a closing window fades out first).
  virtual int32_t IsShowing() { return showing; }
  // Non-zero while the window wants the captured menu back under it.
  virtual int32_t GetUserState() { return userState; }
  // Starts the window's closing; CloseWindowObject frees it.
  virtual void Close() { closed = 1; }
  // A touch on a region (region id, gesture kind, gesture state, moved):
  // the window that owns the region and can take input, or null. Until
  // windows register regions of their own the base owns none: it notes the
  // hit and answers null.
  virtual CKrQuiWindowBase* OnPointer(int32_t id, int32_t kind, uint32_t state, uint32_t moved);

  char name[16] = {};  // as the layout table names it, "SYSTEMMENU", "CAMPMENU" ...
  void* creationArg = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  int32_t active = 0;
  int32_t shown = 0;
  int32_t highlighted = 0;
  int32_t markedForDelete = 0;
  int32_t refreshCount = 0;
  int32_t updateResult = 0;
  int32_t closeRequest = 0;
  int32_t visible = 1;
  int32_t showing = 1;
  int32_t closed = 0;
  int32_t userState = 0;
};

// The window factory: a window of the layout table's entry of the name at
// (x, y). Null for no name or when the arena has no room.
CKrQuiWindowBase* CreateMenuWindow(const MenuLayout* layout, const char* name, float x, float y,
                                   void* drawContext, int32_t, void* creationArg, int32_t);
// Closes the scene's current window and opens the named one as its current
// window of kind 2. The window, or null when none can be made.
CKrQuiWindowBase* OpenMenuWindow(GameMain* scene, const char* name);
// Closes a window object and frees it.
void CloseWindowObject(void* window);
