// Screen-effect requests of the game scene: the records that event scripts
// and field objects start, retime or reset (overlay picture, zapping, noise
// burst, rolling line, event attack, post-filter parameters), and the small
// colour helpers the scene's passes use. The passes that animate and draw
// the effects read what these leave behind.
#pragma once

#include <cstdint>

class CTexMgr;
struct PostFilterParams;

// Map load (full 0) and map release (full 1): the tone values and the
// three parameter fades go back to their defaults; a full reset also clears
// the measured luminance and the tone levels.
void ResetPostFilterParams(PostFilterParams* params, int32_t full);

// The screen overlay picture. The overlay update raises the fade counter by
// the tick step up to the fade time (lowers it to 0 while stopping) and
// draws with alpha counter / fade time.
struct OverlayController {
  uint32_t picture;
  int32_t layoutMode;  // 1 selects the alternative placement
  float alpha;
  uint32_t valueA;
  uint32_t valueB;
  uint32_t stopping;
  float fadeCounter;
  float fadeTime;
  float scrollSpeedX;
  float scrollSpeedY;
  int32_t frameCount;  // 0 a still picture, else the frames it animates through

  // Shows the picture; an overlay already shown keeps its opacity and
  // finishes its fade over the new time.
  void SetOverlay(uint32_t newPicture, int32_t fadeFrames, int32_t layout, float scrollX, float scrollY,
                  int32_t frames, uint32_t a, uint32_t b);
  // Fades the overlay out over the frames from the opacity it shows now.
  void StopOverlay(int32_t frames);
};

struct ZappingRecord {
  uint32_t active;
  float timer;
  int32_t frames;
  float strength;
};
void StartZapping(ZappingRecord* record, int32_t frames, float strength);
// Stopped; the value becomes both the frames and the time.
void StopZapping(ZappingRecord* record, int32_t value);

struct ScreenNoise {
  uint32_t mode;
  float strength;
  float offsets[2];
  int32_t timer;
  int32_t frames;
  int32_t cleared[2];
  float one;
};
void StartScreenNoise(ScreenNoise* record, float strength, int32_t frames, uint32_t mode);

struct ScreenRoll {
  float intensity;
  int32_t cleared;
  float phase;
  float one;
  int32_t timer;
  int32_t frames;
};
void StartScreenRoll(ScreenRoll* record, float intensity, int32_t frames);

// A 512 x 512 indexed picture shown through three textures in turn, so the
// texture being written is never the one drawn in the same frame.
constexpr int32_t kRotatingTextureSide = 512;
constexpr int32_t kRotatingTextureSlots = 3;
struct RotatingTexture {
  uint8_t* image;  // side x side bytes; null while there is none
  uint32_t palette[256];
  int32_t lastUploaded;
  int32_t next;
  int32_t slots[kRotatingTextureSlots];

  // Writes the picture into the next texture, which the drawing then uses.
  void UploadRotatingTexture(CTexMgr& textures);
};

// A colour moving toward its target at a speed per tick; channels in 0..255.
struct ColorStepRecord {
  float current[4];
  float target[4];
  uint32_t active;
  float speed;
};
// Moves every channel toward its target by speed x step without passing
// it; the fade ends when all four whole channel bytes match the target's.
void StepColorTowards(ColorStepRecord* record, float step);
// 0x00RRGGBB of the truncated channels; alpha is not used.
int32_t PackColor(const float colour[4]);
// Each byte of the packed colour times the multiplier's byte of the same
// channel, / 255 truncated, in place.
void MulColor(uint32_t* packed, uint32_t multiplier);
// Places the first n vertices (24 bytes each, x and y first) on the screen
// transition's 16-point strip, 120 units a column and 540 high.
void FillStripPositions(void* vertices, int32_t n);
