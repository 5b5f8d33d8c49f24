/*
 * Draws a HUD frame by sorting the rectangle's corners, choosing the sheet area for the kind and
 * passing a nine-part record to the panel drawer.
 */
#include "ui/hud_frame.h"

#include <algorithm>
#include <utility>

#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/frame_panel.h"
#include "render/tex_mgr_y.h"

void DrawHudFrame(GameMain* scene, int32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float alpha,
                  uint32_t colour) {
  if (scene == nullptr || scene->game == nullptr || scene->game->texMgr == nullptr) return;
  const int32_t sheet = scene->game->gameTextures[kWindowFrameSheet];
  if (sheet < 0) return;
  const bool mirrorX = x1 < x0;
  const bool mirrorY = y1 < y0;
  // Sorting keeps the widths below from going negative; the flag then swaps the texture edges, so
  // the picture is still mirrored.
  if (mirrorX) std::swap(x0, x1);
  if (mirrorY) std::swap(y0, y1);
  const int32_t size = kind == 1 ? 16 : 32;
  // Stops opposite corners from overlapping: a kind 1 frame 20 wide gets corners of 10 instead of
  // 16, leaving no middle.
  const int32_t cornerX = std::min(size, (x1 - x0) / 2);
  const int32_t cornerY = std::min(size, (y1 - y0) / 2);
  float uLeft = kind == 1 ? 96.0f : 0.0f, uRight = kind == 1 ? 144.0f : 96.0f;
  float vTop = kind == 1 ? 16.0f : 0.0f, vBottom = kind == 1 ? 64.0f : 96.0f;
  if (mirrorX) std::swap(uLeft, uRight);
  if (mirrorY) std::swap(vTop, vBottom);
  FrameRecord record{};
  SetFrameRect9(&record, static_cast<float>(x0), static_cast<float>(x0 + cornerX), static_cast<float>(x1 - cornerX),
                static_cast<float>(x1), static_cast<float>(y0), static_cast<float>(y0 + cornerY),
                static_cast<float>(y1 - cornerY), static_cast<float>(y1), uLeft, vTop, uRight, vBottom);
  DrawFramePanel(*scene->game->texMgr, sheet, record, alpha, colour);
}
