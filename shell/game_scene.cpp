// The game scene's post-frame and draw callbacks; the update is in
// game_tick.cpp. Until the post-frame update and the draw passes are built,
// they draw only a puzzle opened as the scene's window, the screen filter
// layer and the scene fade.
#include "render/scene_fade_draw.h"
#include "shell/display.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"

namespace {

bool PuzzleIsWindow(const CGame& game) {
  return game.gameMain != nullptr && game.gameMain->windowKind == kWindowKindPuzzle &&
         game.gameMain->window == &game.puzzle;
}

}  // namespace

void CGame::GameRCalc(int32_t) {}

// The puzzle's pictures, then the overlay section: the screen filter over
// the finished frame.
void CGame::GameDraw3D() {
  if (PuzzleIsWindow(*this)) puzzle.DrawPuzzle();
  if (gameMain != nullptr && gameMain->IsScreenFadeActive()) gameMain->ScreenBlur();
}

// The title card, then the scene fade last, over the whole 960 x 540
// layout in pixels.
void CGame::GameDraw2D() {
  if (global == nullptr) return;
  visualName.DrawVisualName();
  const uint32_t pixels = global->pixel_coord;
  global->pixel_coord = 1;
  PushHiResLayout();
  SceneFadeDraw(&sceneFade);
  PopHiResLayout();
  global->pixel_coord = pixels;
}
