// The window object's base: what the game scene asks of the window open over
// play. Its answers here are fields a window sets; the layouts, parts and
// drawing come with the window framework. Windows live in arena blocks and
// are made with placement new, so that CloseWindowObject can end them.
#pragma once

#include <cstdint>

class CKrQuiWindowBase {
public:
  virtual ~CKrQuiWindowBase() = default;

  // The per-tick update with its clip rectangle; non-zero: the window is done.
  virtual int32_t Update(int32_t a, int32_t b, int32_t c, float x0, float y0, float x1, float y1, int32_t d);
  virtual int32_t GetCloseRequest() { return closeRequest; }
  virtual int32_t IsVisible() { return visible; }
  // Still on screen (a closing window fades out first).
  virtual int32_t IsShowing() { return showing; }
  virtual void Show(int32_t on) { visible = on; }
  virtual void SetActive(int32_t on) { active = on; }
  virtual void SetHighlight(int32_t on) { highlight = on; }
  virtual void Refresh() { ++refreshes; }
  // Starts the window's closing; CloseWindowObject frees it.
  virtual void Close() { closed = 1; }

  int32_t updateResult = 0;
  int32_t closeRequest = 0;
  int32_t visible = 1;
  int32_t showing = 1;
  int32_t active = 1;
  int32_t highlight = 1;
  int32_t refreshes = 0;
  int32_t closed = 0;
};
