// The game object's and the game scene's drawing operations that render/
// holds: each forwards with the object it belongs to.
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/hud_icons.h"
#include "render/input_icons.h"
#include "render/message_log.h"
#include "render/minimap_panel.h"
#include "render/overhead_gauge.h"

void CGame::DrawActionIcon(const char* action, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                           uint32_t flags) {
  ::DrawActionIcon(*this, action, x, y, alpha, scale, colour, flags);
}

int32_t CGame::DrawBindingIcon(int32_t usePad, int32_t slot, const char* action, int32_t x, int32_t y, float alpha,
                               float scale, uint32_t colour, uint32_t flags) {
  return ::DrawBindingIcon(*this, usePad, slot, action, x, y, alpha, scale, colour, flags);
}

void CGame::DrawPadIcon(int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                        uint32_t flags) {
  ::DrawPadIcon(*this, kind, x, y, alpha, scale, colour, flags);
}

bool CGame::DrawPadButtonIcon(int32_t button, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                              uint32_t flags) {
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

int32_t GameMain::DrawSheetAsciiText(int32_t x, int16_t y, float scale, uint32_t colour, const char* text,
                                     const int32_t* xOffsets, const int32_t* yOffsets, const float* growFactors,
                                     const uint8_t* alphas) {
  return ::DrawSheetAsciiText(x, y, scale, colour, text, xOffsets, yOffsets, growFactors, alphas);
}

void GameMain::DrawSheetIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                             uint32_t add) {
  ::DrawSheetIcon(*this, icon, x, y, alpha, scale, colour, add);
}

void GameMain::DrawItemIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                            uint32_t add) {
  ::DrawItemIcon(*this, icon, x, y, alpha, scale, colour, add);
}

void GameMain::DrawSkillIcon(int32_t icon, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                             uint32_t add) {
  ::DrawSkillIcon(*this, icon, x, y, alpha, scale, colour, add);
}

void GameMain::DrawHudSymbol(int32_t kind, int32_t x, int32_t y, float alpha, float scale, uint32_t colour,
                             uint32_t add) {
  ::DrawHudSymbol(*this, kind, x, y, alpha, scale, colour, add);
}

void GameMain::DrawItemBillboard(int32_t icon, const float* position, int32_t unused, float scale,
                                 uint32_t mulColour, uint32_t addColour) {
  ::DrawItemBillboard(*this, icon, position, unused, scale, mulColour, addColour);
}

void GameMain::DrawHudNumber(int32_t kind, int16_t x, int16_t y, int32_t value, int32_t digits, float alpha,
                             uint32_t colour) {
  ::DrawHudNumber(*this, kind, x, y, value, digits, alpha, colour);
}

void GameMain::DrawHudString(int32_t kind, int16_t x, int16_t y, const char* text, float alpha, uint32_t colour) {
  ::DrawHudString(*this, kind, x, y, text, alpha, colour);
}

int32_t CGame::DrawMinimapPanel() { return ::DrawMinimapPanel(*this); }

void GameMain::DrawOverheadGauge(CCharMgr* character, const Mat44* camera, const Mat44* view) {
  ::DrawOverheadGauge(*this, character, camera, view);
}

void GameMain::DrawMessageLog() { ::DrawMessageLog(messageLog, hudAlpha); }
