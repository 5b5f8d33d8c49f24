// The game scene's four callbacks. Until the game scene's update and draw
// passes are built, they run only the screen filter layer and the scene
// fade; every tick goes on.
#include "render/scene_fade_draw.h"
#include "shell/display.h"
#include "shell/game.h"
#include "shell/game_main.h"
#include "shell/global.h"

uint8_t CGame::GameCalc(int32_t, int32_t) {
  if (gameMain != nullptr) gameMain->UpdateScreenFade();
  return 1;
}

void CGame::GameRCalc(int32_t) {}

// The overlay section: the screen filter over the finished frame.
void CGame::GameDraw3D() {
  if (gameMain != nullptr && gameMain->IsScreenFadeActive()) gameMain->ScreenBlur();
}

// The scene fade last, over the whole 960 x 540 layout in pixels.
void CGame::GameDraw2D() {
  if (global == nullptr) return;
  const uint32_t pixels = global->pixel_coord;
  global->pixel_coord = 1;
  PushHiResLayout();
  SceneFadeDraw(&sceneFade);
  PopHiResLayout();
  global->pixel_coord = pixels;
}
