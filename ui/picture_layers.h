// The event picture layers: 20 comic-style panels (filled quadrilaterals with
// a border) that fly in when opened and out when closed, shake, move, and
// clip the portraits of their layer to their fill; drawn over the portraits
// of the run's table.
#pragma once

#include <cstdint>

struct PortraitTable;

constexpr int32_t kPicturePanels = 20;
constexpr int32_t kPanelAnims = 8;
// Selects every panel in use.
constexpr int32_t kShakeAllPanels = -3;

// Panel flags.
constexpr uint32_t kPanelBorder = 1u;     // border drawn
constexpr uint32_t kPanelFillColour = 2u; // fill drawn in colour, else only the mask
constexpr uint32_t kPanelFillFaint = 4u;  // fill at 0.625 of the panel alpha

struct PicturePanel {
  float corners[8];      // (x, y) of corners 0..3 as set
  float borderQuad[8];   // as placed this tick
  float fillQuad[8];     // also the clipping mask
  float borderStrip[20]; // outer and inner point of corners 0..3, then 0 again
  uint32_t borderColour;
  uint32_t fillColour;
  uint32_t panelFlags;
  int8_t shakeAmpX, shakeAmpY, shakeStepX, shakeStepY, shakeX, shakeY;
  uint8_t shakeDirX, shakeDirY;
  int32_t shakeTicks;
  float borderFly, fillFly;
  uint32_t closing;
  uint8_t borderDir, fillDir;
  int32_t openLength;  // 0: free
  int32_t openCount;   // 0..openLength
};

struct PanelAnim {
  int32_t kind;  // 0 free
  int32_t panel; // index
  int32_t time;
  int32_t length;
  float easeParam;
  float target[8];  // four x, then four y
  float start[8];
};

struct PictureLayers {
  PortraitTable* portraits;  // the run's table, attached at the scene's start
  PicturePanel panels[kPicturePanels];
  PanelAnim anims[kPanelAnims];
};

// Panels and animations cleared; the portrait table attached.
void PictureLayersInit(PictureLayers* layers, PortraitTable* portraits);
// Panel numbers run 1..20; any other number does nothing.
void PanelCreate(PictureLayers* layers, int32_t panel, const float cornerX[4], const float cornerY[4],
                 int32_t borderDir, int32_t fillDir, float borderFly, float fillFly, int32_t openTicks);
void PanelClose(PictureLayers* layers, int32_t panel, int32_t borderDir, int32_t fillDir, float borderFly,
                float fillFly, int32_t ticks);
void PanelSetColours(PictureLayers* layers, int32_t panel, int32_t borderR, int32_t borderG, int32_t borderB,
                     int32_t fillR, int32_t fillG, int32_t fillB);
// Mode 0: the fill writes only the mask; 2: the fill in colour; other: the
// fill in colour, faint.
void PanelSetFlags(PictureLayers* layers, int32_t panel, int32_t border, int32_t mode);
// Moves the corners by (dx, dy), at once below one tick (kinds 1, 6, 7).
void PanelMove(PictureLayers* layers, int32_t panel, int32_t kind, float dx, float dy, float easeParam,
               int32_t ticks);
void PanelMoveTo(PictureLayers* layers, int32_t panel, int32_t kind, const float cornerX[4],
                 const float cornerY[4], float easeParam, int32_t ticks);
// A panel in use, or -3 for every panel in use with the random flags.
void PanelShake(PictureLayers* layers, int32_t panel, int32_t ax, int32_t ay, int32_t speedX, int32_t speedY,
                int32_t randomAmp, int32_t randomStep, int32_t ticks);
// Per tick, after the portraits' step: animations, opening and closing,
// shakes, the placed quadrilaterals and the border strip.
void PanelStep(PictureLayers* layers);
// Draws nothing at all unless a portrait is shown with a picture.
void PictureLayersDraw(PictureLayers* layers);
