// The game object's and the game scene's drawing operations that render/
// holds: each forwards with the object it belongs to.
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/hud_icons.h"
#include "render/input_icons.h"

// Lets callers draw icons and grid cells through the object they hold, while free functions in the
// global namespace do the work. The leading :: is required in each body: inside a member the plain
// name finds the member itself, which hides the free function, so the call with *this in front
// would not compile. Arguments pass through unchanged.
void CGame::DrawActionIcon(const char* action, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                           uint32_t flags) {
  ::DrawActionIcon(*this, action, x, y, alpha, scale, colour, flags);
}

bool CGame::DrawPadButtonIcon(int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                              uint32_t flags) {
  // Hands on the free function's own answer, as the key and mouse versions do.
  return ::DrawPadButtonIcon(*this, button, x, y, alpha, scale, colour, flags);
}

bool CGame::DrawKeyIcon(int32_t keyCode, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                        uint32_t flags) {
  return ::DrawKeyIcon(*this, keyCode, x, y, alpha, scale, colour, flags);
}

bool CGame::DrawMouseIcon(int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                          uint32_t flags) {
  return ::DrawMouseIcon(*this, button, x, y, alpha, scale, colour, flags);
}

void CGame::DrawGridCell(int32_t slot, int32_t cell, float x0, float y0, float x1, float y1, float alpha) {
  ::DrawGridCell(*this, slot, cell, x0, y0, x1, y1, alpha);
}

// Passes the scene itself, not the CGame it points to.
void GameMain::DrawItemIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                            uint32_t add) {
  ::DrawItemIcon(*this, icon, x, y, alpha, scale, colour, add);
}
