// The window framework's draws that the game scene's draw passes call.
#pragma once

#include <cstdint>

struct GraphicSystem;
class CKrQuiWindowBase;
class CTexMgr;
struct TextRenderer;

// The window pool's draw walk: each pooled window not yet drawn since its
// update, in pool order (a parent's draw takes its children's marks too).
void DrawAllWindows(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text);
// A scroll bar at (x, y) of the height: a dark track six units wide and a
// thumb from the shared menu texture over the part from the start to the
// end ratio, at least 48 units long and kept within the track.
void DrawScrollBarAt(GraphicSystem* graphics, CTexMgr* tex, float x, float y, int32_t height, float alpha,
                     float startRatio, float endRatio);
// During a take-over glide: the place and alpha blended from where the
// window glides from.
void BlendMoveFrom(const CKrQuiWindowBase& w, float* x, float* y, float* a);
// During a take-over glide: each edge of the rectangle (left, top, right,
// bottom) and the alpha blended from where the window glides from.
void BlendMoveFromRect(const CKrQuiWindowBase& w, float rect[4], float* a);
// The same with a weight growing evenly over the glide; the alpha only when
// one is given.
void BlendMoveFromLinear(const CKrQuiWindowBase& w, float* x, float* y, float* a = nullptr);
// While it lives, 2D drawing takes menu units as they stand, at the
// 960-wide layout level, as a window's drawing does.
class MenuUnitsScope {
public:
  MenuUnitsScope();
  ~MenuUnitsScope();
  MenuUnitsScope(const MenuUnitsScope&) = delete;
  MenuUnitsScope& operator=(const MenuUnitsScope&) = delete;

private:
  uint32_t pixels_ = 0;
};

