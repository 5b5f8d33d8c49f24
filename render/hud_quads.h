// The battle HUD's geometry, rebuilt once a tick into fixed lists that the
// game scene keeps and the HUD pass draws every frame: the party panel at
// the lower left, the skill cluster at the lower right and the boss gauge
// along the top, in the 960 x 540 layout with texel coordinates.
#pragma once

#include <cstdint>

#include "graphics/texture/draw_2d.h"

class GameMain;

// A run of the sprite-batch list drawn with one texture.
struct HudBatch {
  int32_t slot;
  int32_t count;  // vertices
  int32_t first;  // index of its first vertex
};

// Boss HP layers the sheet list has room for; further layers are left out.
constexpr int32_t kHudBossBarRoom = 8;

// Each list holds rectangles as pairs of opposite corners, or (the strip
// lists) triangle fans; every build refills all of them from the start.
struct HudQuads {
  static constexpr int32_t kSpriteRoom = 12;
  static constexpr int32_t kBatchRoom = 6;
  static constexpr int32_t kGlowColorRoom = 2;
  static constexpr int32_t kSheetRoom = 44 + 10 + 2 * kHudBossBarRoom + 2;
  static constexpr int32_t kGlowSheetRoom = 4;
  static constexpr int32_t kStripRoom = 7;
  static constexpr int32_t kSkillIconRoom = 16;
  static constexpr int32_t kColor2Room = 10;
  static constexpr int32_t kSheet2Room = 24;
  static constexpr int32_t kEmptyRoom = 2;  // lists the build leaves empty

  // Member banners and attack-kind marks, drawn batch by batch.
  struct SpriteBatches {
    SpriteVertex sprites[kSpriteRoom];
    int32_t spriteCount;
    HudBatch batches[kBatchRoom];
    int32_t batchCount;
  };
  SpriteBatches HudSpriteBatches;
  ColorVertex HudColorRects[kEmptyRoom];
  int32_t colorRectCount;
  ColorVertex HudGlowColorRects[kGlowColorRoom];  // the low-HP warning band
  int32_t glowColorRectCount;
  SpriteVertex HudSheetRects[kSheetRoom];  // the battle sheet's plates, digits and bars
  int32_t sheetRectCount;
  SpriteVertex HudGlowSheetRects[kGlowSheetRoom];  // the full-HP shimmer and full-EX pulse
  int32_t glowSheetRectCount;
  SpriteVertex HudSheetStrips[kStripRoom];  // the SP fan
  int32_t sheetStripCounts[2];
  int32_t sheetStripTotal;
  SpriteVertex HudGlowSheetStrips[kStripRoom];  // the SP glow fan
  int32_t glowSheetStripCounts[2];
  int32_t glowSheetStripTotal;
  SpriteVertex HudSkillIconRects[kSkillIconRoom];  // slot backdrops and icons
  int32_t skillIconRectCount;
  SpriteVertex HudGlowSkillIconRects[kSkillIconRoom];  // the slots' flashes
  int32_t glowSkillIconRectCount;
  ColorVertex HudColorRects2[kColor2Room];  // the experience line and cost backdrops
  int32_t colorRect2Count;
  SpriteVertex HudSheetRects2[kSheet2Room];  // cost digits
  int32_t sheetRect2Count;
  SpriteVertex HudGlowSheetRects2[kEmptyRoom];
  int32_t glowSheetRect2Count;
  ColorVertex HudGlowColorRects2[kEmptyRoom];
  int32_t glowColorRect2Count;
};

// Rebuilds the scene's HUD lists from the party leader, the party, the
// gauges and the current boss, then sets the HUD-ready word. The party
// panel is built only while the HUD is shown (no memory battle, or a time
// attack) and a leader exists; the boss gauge whenever a boss is in the
// enemy gauge list. Nothing outside play.
void BuildHudQuads(GameMain* scene);
