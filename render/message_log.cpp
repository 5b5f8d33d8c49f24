#include "render/message_log.h"

#include <algorithm>
#include <cmath>

#include "game/items/message_log.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/device/graphics_host.h"
#include "render/hud_rect.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "shell/global.h"

namespace {

constexpr int32_t kBaseLine = 453;
constexpr int32_t kPartyRowRise = 30;  // each further party row below the column
constexpr int32_t kWindowLines = 10;
constexpr int32_t kLineHeight = 18;    // also the text size
constexpr float kScrollTicks = 5.0f;
constexpr int32_t kBackingLeft = 8, kBackingRight = 173;
constexpr int32_t kBackingBelow = 10, kBackingAbove = 20;
constexpr float kBackingAlpha = 0.5f;
constexpr int32_t kTextX = 18;
constexpr float kWidest = 141.0f;  // wider lines are squeezed to this
constexpr int32_t kNoLimit = 99999;
constexpr int16_t kKeyItemMarkItem = 683;
constexpr float kKeyMark[4] = {128, 128, 176, 176};  // texels of the battle HUD sheet
constexpr int32_t kKeyMarkX = 4, kKeyMarkSize = 48;

// Channel by channel product of two packed colours, each over 255.
uint32_t MulChannels(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (((a >> shift) & 0xFFu) * ((b >> shift) & 0xFFu) / 255u) << shift;
  return out;
}

// The end of the window: ten lines from the read index (eleven while a
// scroll runs) but not past the write index, compared as if the ring did
// not wrap.
int32_t WindowEnd(const MessageLog& log, bool scrolling) {
  const int32_t end = log.readIndex + kWindowLines + (scrolling ? 1 : 0);
  const int32_t write = log.writeIndex + (log.readIndex > log.writeIndex ? kMessageLogLines : 0);
  return std::min(end, write) % kMessageLogLines;
}

void DrawLines(MessageLog& log, GameMain& scene, int32_t y0, float hudAlpha) {
  const bool scrolling = log.scrollTimer > 0.0f;
  const int32_t end = WindowEnd(log, scrolling);
  int32_t pending = end - log.readIndex;
  if (pending < 0) pending += kMessageLogLines;
  if (pending <= 0) return;
  const int32_t shown = std::min(pending, kWindowLines);
  const float leaving = scrolling ? log.scrollTimer / kScrollTicks : 0.0f;
  const float arriving = 1.0f - leaving;
  const int32_t slide = scrolling ? static_cast<int32_t>(arriving * kLineHeight) : 0;

  CGame* game = scene.game;
  if (game != nullptr && game->texMgr != nullptr) {
    int32_t top = y0 + kBackingBelow - kLineHeight * shown - kBackingAbove;
    if (scrolling && pending <= kWindowLines) top += slide;
    float alpha = kBackingAlpha * hudAlpha;
    if (shown == 1) alpha = scrolling ? kBackingAlpha * leaving * hudAlpha : kBackingAlpha * hudAlpha * hudAlpha;
    game->texMgr->FillRect(kBackingLeft, top, kBackingRight, y0 + kBackingBelow, 0, 0.0f, alpha, 0.0f);
  }

  TextRenderer* text = game != nullptr ? game->text : nullptr;
  const int32_t last = (end + kMessageLogLines - 1) % kMessageLogLines;
  int32_t y = y0 - kLineHeight + slide;
  for (int32_t i = log.readIndex; i != end; i = (i + 1) % kMessageLogLines) {
    float alpha = hudAlpha;
    if (scrolling && i == log.readIndex)
      alpha = leaving * hudAlpha;
    else if (scrolling && pending > kWindowLines && i == last)
      alpha = arriving * hudAlpha;
    const uint32_t colour = MulChannels(log.colour[i], scene.hudTint);
    int32_t width = 0;
    MeasureTaggedText(text, log.text[i], kLineHeight, 1.0f, &width, nullptr, nullptr);
    const float squeeze = static_cast<float>(width) >= kWidest ? kWidest / static_cast<float>(width) : 1.0f;
    DrawTaggedText(text, kTextX, y, log.text[i], kLineHeight, alpha, squeeze, kNoLimit, 0, colour, 0);
    y -= kLineHeight;
  }
}

void DrawKeyItemMark(GameMain& scene, int32_t y0, float hudAlpha) {
  CGame* game = scene.game;
  if (game == nullptr || game->texMgr == nullptr || game->global == nullptr) return;
  if (scene.GetItemCount(kKeyItemMarkItem) <= 0 || game->keyItemDisplay == 0) return;
  SpriteVertex corners[2];
  SetHudRect(corners, kKeyMarkX, static_cast<float>(y0), kKeyMarkX + kKeyMarkSize,
             static_cast<float>(y0 + kKeyMarkSize), kKeyMark[0], kKeyMark[1], kKeyMark[2], kKeyMark[3], 0xFFFFFF,
             AlphaByte(hudAlpha));
  game->texMgr->DrawSpritesTinted(game->global->system_textures[kBattleHudSheet], corners, 1, kPrimRectangles,
                                  scene.hudTint);
}

}  // namespace

void DrawMessageLog(MessageLog& log, float hudAlpha) {
  if (log.owner == nullptr) return;
  GameMain& scene = *log.owner;
  GraphicsHost& host = GetGraphicsHost();
  const bool was_pixels = host.IsPixelCoordMode();
  host.SetPixelCoordMode(true);

  // The column stands above the party rows: one row for each member slot
  // filled after the leader's, as far as they are filled without a gap.
  int32_t y0 = kBaseLine;
  for (int32_t slot = 1; slot <= 2 && scene.ActiveParty[slot] >= 0; ++slot) y0 -= kPartyRowRise;

  DrawLines(log, scene, y0, hudAlpha);
  DrawKeyItemMark(scene, y0, hudAlpha);
  host.SetPixelCoordMode(was_pixels);
}
