// The title card of the "VisualName" command: a picture of a name shown in
// three horizontal strips, the outer two sliding in from opposite sides,
// glowing once (layouts 0 and 1) and fading out as they drift on. It lasts
// 200 ticks of 30 a second at any frame rate.
#pragma once

#include <cstdint>

class CGLOBAL;
class CTexMgr_Y;

struct VisualNameStrip {
  uint16_t direction;  // 0 in from the right, out to the left; 1 the other way; 2 still
  uint16_t spare;
  int32_t state;  // 0 showing, 1 leaving
  float homeX;
  float x;
  float y;
  float width, height;
  float tu0, tv0, tu1, tv1;
  float alpha;
  float slideOffset;   // still to slide in
  float exitDistance;  // the drift while leaving
};

constexpr int32_t kVisualNameLayouts = 3;

struct VisualName {
  uint32_t mulColour = 0xFFFFFFFFu;  // 0xAARRGGBB
  uint32_t addColour = 0xFF000000u;
  int32_t layout = 0;
  int32_t texture = -1;  // -1 none
  float glow = 0.0f;
  float glowPhase = 0.0f;  // radians
  int32_t ticksLeft = 0;
  float tickFraction = 0.0f;
  int32_t active = 0;
  VisualNameStrip strips[3]{};
  CGLOBAL* global = nullptr;
  CTexMgr_Y* texMgr = nullptr;

  void InitVisualName(CGLOBAL* globalLink, CTexMgr_Y* textures);
  // Shows the picture at the path in the layout (0 top, 1 bottom, 2
  // compact). A layout outside 0..2 is stored but shows nothing; a picture
  // that does not load changes nothing. A picture still shown is released.
  void ShowVisualName(const char* path, int32_t newLayout);
  void UpdateVisualName();
  void DrawVisualName();
  // Hides the card and hands its picture to the deferred release.
  void ReleaseBoundTexture();
};
