/*
 * Keeps a pool of minimap markers and draws them in two passes. MinimapIconProject turns world
 * positions into screen positions and marks the icons it placed; MinimapIconDraw paints the marked
 * ones and clears the mark, so a draw needs a fresh projection before it. Both passes take the map
 * mode from IconMode and must agree on it, because it decides the map rectangle as well as whether
 * icons appear. The other functions fill and empty the pool and switch icons by id.
 */
#include "ui/minimap_icon.h"

#include <algorithm>
#include <cmath>

#include "field/camera_system.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/sjis_cut.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/ui_pools.h"

namespace {

// The minimap modes as the icons see them (the game's mode word minus 1).
constexpr int32_t kCornerMap = 0;
constexpr int32_t kFullMap = 1;
constexpr int32_t kNoIcons = 3;
constexpr uint32_t kCornerOnlyMapByte = 2;  // settings byte: the corner map shows no icons

MinimapIcon* At(uint32_t i) { return static_cast<MinimapIcon*>(MinimapIconPool.items[i]); }

int32_t IconMode(const CGame& game) {
  const int32_t mode = game.minimapMode - 1;
  // The game's mode 1 becomes 0 (corner) and 2 becomes 1 (full). A nonzero settings byte turns the
  // corner mode alone into kNoIcons.
  return mode == kCornerMap && GetSystemData().UByte(kCornerOnlyMapByte) != 0 ? kNoIcons : mode;
}

void Vertex(ColorVertex& v, float x, float y, uint32_t colour) {
  v = ColorVertex{};
  // The colour is packed as alpha, red, green, blue from the top byte down: 0xFF204060 gives a
  // 255, r 32, g 64, b 96.
  v.r = static_cast<uint8_t>(colour >> 16);
  v.g = static_cast<uint8_t>(colour >> 8);
  v.b = static_cast<uint8_t>(colour);
  v.a = static_cast<uint8_t>(colour >> 24);
  v.x = x;
  v.y = y;
}

void DrawShape(CTexMgr_Y& tex, const MinimapIcon& icon, float alpha) {
  const float x = icon.screenPos.x, y = icon.screenPos.y;
  // Scales the colour's own alpha by the HUD alpha: 255 at 0.5 gives 127.5, rounded to 128. The
  // cap at 255 below keeps the shifted value within its byte.
  const auto a = static_cast<uint32_t>(std::lround(static_cast<float>(icon.colour >> 24) * alpha));
  const uint32_t c = (icon.colour & 0x00FFFFFFu) | (std::min(a, 255u) << 24);
  ColorVertex v[10];
  switch (icon.shape) {
    case 0:
      return;
    case 1: {
      // The first rim point is repeated at the end to close the circle. Centre plus nine rim
      // points fill the ten vertices and make eight triangles.
      static constexpr float kRim[9][2] = {{0, -4}, {3, -3}, {4, 0}, {3, 3}, {0, 4}, {-3, 3}, {-4, 0}, {-3, -3}, {0, -4}};
      Vertex(v[0], x, y, c);
      for (int32_t i = 0; i < 9; ++i) Vertex(v[i + 1], x + kRim[i][0], y + kRim[i][1], c);
      tex.DrawColorSpritesTinted(v, 8, kPrimTriangleFan, 0xFFFFFFFFu);
      return;
    }
    case 2:
      // Left, top, bottom, right: the strip's two triangles share the vertical middle edge and
      // form a diamond.
      Vertex(v[0], x - 4, y, c);
      Vertex(v[1], x, y - 4, c);
      Vertex(v[2], x, y + 4, c);
      Vertex(v[3], x + 4, y, c);
      tex.DrawColorSpritesTinted(v, 2, kPrimTriangleStrip, 0xFFFFFFFFu);
      return;
    case 3:
    case 4: {
      // Screen y grows downwards, so shape 3 puts its tip at y - 4 and points up, while shape 4
      // points down.
      const float tip = icon.shape == 3 ? -4.0f : 4.0f;
      Vertex(v[0], x - 4, y - tip, c);
      Vertex(v[1], x, y + tip, c);
      Vertex(v[2], x + 4, y - tip, c);
      tex.DrawColorSpritesTinted(v, 1, kPrimTriangleList, 0xFFFFFFFFu);
      return;
    }
    default:
      tex.FillRectF(x - 3, y - 3, x + 3, y + 3, icon.colour, 0.0f, 1.0f, 0.0f);
  }
}

void DrawName(CGame& game, const MinimapIcon& icon, float alpha) {
  TextRenderer* text = game.text;
  if (text == nullptr) return;
  const float x = icon.screenPos.x, y = icon.screenPos.y;
  int32_t width = 0;
  // Measured at 0.75, the scale the name is drawn with below, so that the box fits the text.
  MeasureText(text, icon.iconName, 0.75f, &width, nullptr, 1.0f);
  const float w = static_cast<float>(width);
  // The box is centred on the icon with one unit of margin at each side. At x 100 with a width of
  // 40 it runs from 79 to 121, and it ends 3 units above the icon's centre.
  const float left = x - w / 2 - 1, right = x - w / 2 + w + 1, top = y - 17, bottom = y - 3;
  CTexMgr_Y& tex = *game.texMgr;
  tex.FillRectF(left, top, right, bottom, 0xFF000000u, 0.0f, alpha * 0.5f, 0.0f);
  const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  const uint32_t white = (static_cast<uint32_t>(std::lround(255.0f * alpha)) << 24) | 0xFFFFFFu;
  ColorVertex frame[8];
  for (int32_t i = 0; i < 4; ++i) {
    Vertex(frame[2 * i], corners[i][0], corners[i][1], white);
    // A line list shares no vertices between lines, so both ends are stored for the four edges;
    // the modulo joins the last corner to the first.
    Vertex(frame[2 * i + 1], corners[(i + 1) % 4][0], corners[(i + 1) % 4][1], white);
  }
  tex.DrawColorSpritesTinted(frame, 4, kPrimLineList, 0xFFFFFFFFu);
  DrawShadowText(text, x - w / 2, y - 16, icon.iconName, 0xFFFFFFu, 0.0f, alpha, 0.75f, 1.0f, 0.0f);
}

}  // namespace

void MinimapIconCreate(int32_t iconId, const Vec4* position, const char* name, int32_t shape, uint32_t colour,
                       int32_t shown) {
  if (MinimapIconPool.items == nullptr || position == nullptr) return;
  auto* icon = static_cast<MinimapIcon*>(MinimapIconPool.Add(sizeof(MinimapIcon), "MMapPopup"));
  // When the pool gives no entry the icon is dropped without notice to the caller.
  if (icon == nullptr) return;
  *icon = MinimapIcon{};
  icon->worldPos = *position;
  SjisCopyCut(icon->iconName, sizeof icon->iconName, name != nullptr ? name : "");
  icon->hidden = shown == 0 ? 1 : 0;
  icon->iconId = iconId;
  icon->shape = shape;
  // The caller's alpha is overridden with opaque.
  icon->colour = colour | 0xFF000000u;
}

void MinimapIconClearAll() {
  // Goes from the end so that the remaining indices stay valid as the count shrinks.
  for (uint32_t i = MinimapIconPool.count; i > 0; --i) MinimapIconPool.Remove(At(i - 1));
}

// A nonzero shown makes the icons visible, despite the function's name. Ids need not be unique:
// the loop runs on and changes each icon that carries this one.
void MinimapIconSetHidden(int32_t iconId, int32_t shown) {
  for (uint32_t i = 0; i < MinimapIconPool.count; ++i)
    if (At(i)->iconId == iconId) At(i)->hidden = shown == 0 ? 1 : 0;
}

void MinimapIconProject() {
  CGame* game = GetGame();
  CGLOBAL* global = GetGlobalObject();
  if (game == nullptr || game->gameMain == nullptr || global == nullptr) return;
  GameMain& scene = *game->gameMain;
  const int32_t mode = IconMode(*game);
  float rect[4] = {0.0f, 0.0f, 72.0f, 72.0f};
  // The corner map is projected into a 72 x 72 square at the origin and then moved into place: a
  // result of (36, 36) lands at (442, 38).
  float shift[2] = {406.0f, 2.0f};
  if (mode != kCornerMap) {
    rect[2] = static_cast<float>(global->kernel.screen_width) * global->kernel.ratio_x;
    rect[3] = static_cast<float>(global->kernel.screen_height) * global->kernel.ratio_y;
    shift[0] = shift[1] = 0.0f;
  }
  // The first icon combines the minimap's matrices anew and the others reuse
  // them; the camera's cached matrix is put back for the rest of the frame.
  const ProjectionCache saved = global->projection;
  global->projection.stamp = global->kernel.frame_counter - 1;
  for (uint32_t i = 0; i < MinimapIconPool.count; ++i) {
    MinimapIcon& icon = *At(i);
    // Cleared before the tests, so an icon that is skipped cannot be drawn at a position from an
    // earlier pass.
    icon.projected = 0;
    if (icon.hidden != 0 || mode == kNoIcons) continue;
    float out[4];
    const float pos[3] = {icon.worldPos.x, icon.worldPos.y, icon.worldPos.z};
    ProjectToScreen(out, pos, rect, &scene.camera.blocks[kCameraTopDownProjection],
                    &scene.camera.blocks[kCameraTopDownView], nullptr, 1);
    icon.screenPos = Vec4{out[0] + shift[0], out[1] + shift[1], 0.0f, 0.0f};
    icon.projected = 1;
  }
  global->projection = saved;
}

void MinimapIconDraw(int32_t showNames) {
  CGame* game = GetGame();
  if (game == nullptr || game->gameMain == nullptr) return;
  const int32_t mode = IconMode(*game);
  if (mode == kNoIcons) return;
  // Keeping alpha within 0..1 also keeps the rounded colour bytes built from it within 0..255.
  const float alpha = std::clamp(game->gameMain->hudAlpha, 0.0f, 1.0f);
  const bool full = mode == kFullMap;
  // For the corner map the sides are the projected span 406..478 drawn in by 2.
  const float clip[4] = {full ? 2.0f : 408.0f, 2.0f, full ? 478.0f : 476.0f, full ? 270.0f : 70.0f};
  for (uint32_t i = 0; i < MinimapIconPool.count; ++i) {
    MinimapIcon& icon = *At(i);
    if (icon.hidden != 0 || icon.projected == 0) continue;
    const float x = icon.screenPos.x, y = icon.screenPos.y;
    if (game->texMgr != nullptr) {
      // The test looks at the centre point alone, and a centre exactly on the border counts as
      // outside.
      if (x > clip[0] && x < clip[2] && y > clip[1] && y < clip[3]) DrawShape(*game->texMgr, icon, alpha);
      if (showNames != 0) DrawName(*game, icon, alpha);
    }
    icon.projected = 0;
  }
}
