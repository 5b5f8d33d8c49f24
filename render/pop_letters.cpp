/*
 * Draws a word as one textured quad per letter and finds the corner of a cell in a five-column
 * sheet. The word drawer reads the sheet's size on each call and derives its cell size in texture
 * coordinates from it. The per-letter arrays may each be null; one that is given needs an entry
 * for every character, spaces included.
 */
#include "render/pop_letters.h"

#include <algorithm>

#include "render/tex_mgr_y.h"
#include "shell/global.h"

namespace {

constexpr int32_t kSheetColumns = 21;
constexpr float kCell = 24.0f;
constexpr float kAdvance = 12.0f;  // each letter's pen step at scale 1

}  // namespace

void DrawPopLetters(GameMain*, int32_t x, int32_t y, float scale, uint32_t colour, const char* text,
                    const int32_t* xOffsets, const int32_t* yOffsets, const float* sizeChanges,
                    const uint8_t* alphas) {
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr || text == nullptr || text[0] == '\0') return;
  CTexMgr_Y& tex = global->tex_mgr;
  const int32_t slot = global->system_textures[kAsciiDigitSheet];
  const int32_t tw = slot >= 0 ? tex.GetWidth(slot) : 0, th = slot >= 0 ? tex.GetHeight(slot) : 0;
  if (tw <= 0 || th <= 0) return;
  const float du = kCell / static_cast<float>(tw), dv = kCell / static_cast<float>(th);
  for (int32_t i = 0; text[i] != '\0'; ++i) {
    const auto code = static_cast<uint8_t>(text[i]);
    const float half = kCell * 0.5f * (scale + (sizeChanges != nullptr ? sizeChanges[i] : 0.0f));
    // A skipped character still uses up its index, so a space leaves a gap of one pen step and the
    // arrays stay in line.
    if (code <= 0x20 || code >= 0x7F || half <= 0.0f) continue;
    // 'A' (0x41) is cell 33: column 12 of row 1.
    const int32_t cell = code - 0x20;
    const float u0 = static_cast<float>(cell % kSheetColumns) * du, v0 = static_cast<float>(cell / kSheetColumns) * dv;
    const int32_t left = x + (xOffsets != nullptr ? xOffsets[i] : 0);
    // At scale 1 with x 100, letter 2 is centred on 100 + 12 x 2.5 = 130 and spans 118 to 142.
    const float cx = static_cast<float>(left) + kAdvance * scale * (static_cast<float>(i) + 0.5f);
    const float cy = static_cast<float>(y + (yOffsets != nullptr ? yOffsets[i] : 0)) + kCell * 0.5f * scale;
    const float alpha = alphas != nullptr ? static_cast<float>(alphas[i]) / 255.0f : 1.0f;
    tex.DrawSpriteEx(slot, cx - half, cy - half, cx + half, cy + half, u0, v0, u0 + du, v0 + dv, 0.0f, alpha, 0.0f,
                     colour | 0xFF000000u, 0);
  }
}

void GetIconGridPos5(int32_t index, float* u, float* v) {
  // A negative index reads as cell 0; index 7 gives (96, 64).
  const int32_t i = std::max(index, 0);
  if (u != nullptr) *u = static_cast<float>(i % 5 * 48);
  if (v != nullptr) *v = static_cast<float>(i / 5 * 64);
}
