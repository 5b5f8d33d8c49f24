// The map screen's frame: the world map, the revealed overlay, the marker
// icons, the trail, the warp points, the party and, on the map tab, the
// exploration plate.
#include "field/map_screen_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "actor/map_markers.h"
#include "core/table/char_table.h"
#include "field/map_explore.h"
#include "field/map_screen.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_draw.h"
#include "render/sprite_math.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "shell/display.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "shell/global.h"

namespace {

constexpr int32_t kTextExplored = 79;
// One sixteenth of the icon sheet. The four trail phases fill a 2 by 2 block of such cells, from
// 0.875 up to the sheet's edge at 1.0.
constexpr float kTrailPhaseCell = 0.0625f;
constexpr uint32_t kFlagWarpNetwork = 542;
constexpr int32_t kWarpItem = 684;
// The speech balloon's part of the icon sheet: left, top, right, bottom.
constexpr float kBalloonUV[4] = {0.906739f, 0.344238f, 0.999512f, 0.468262f};

// Gives null when the scene or its game is missing, so callers need a single check before they
// draw.
CTexMgr* Tex(const GameMain* scene) {
  return scene != nullptr && scene->game != nullptr ? scene->game->texMgr : nullptr;
}

// Draws four vertices as a strip with the screen's own view and projection. The texture manager
// comes from GetGameMain(), not from a scene handed in, and without one the quad is dropped.
void DrawQuad(const MapScreenState* screen, int16_t texture, const Mat44& world, const PolygonVertex* v,
              const Vec4& tint) {
  GameMain* scene = GetGameMain();
  CTexMgr* tex = Tex(scene);
  if (tex == nullptr) return;
  tex->DrawPolygon3D(texture, &world, &screen->view, &screen->projection, v, 4, kPrimTriangleStrip, &tint, nullptr,
                     nullptr, 0);
}

// Points must come as top left, top right, bottom left, bottom right: the texture corners are
// paired by index and DrawQuad reads the same order as a strip. The vertices stay white, so colour
// comes from the tint and only the alpha from here.
void Corners(PolygonVertex* v, const float (&p)[4][3], uint8_t alpha, float uL, float vT, float uR, float vB) {
  const float uv[4][2] = {{uL, vT}, {uR, vT}, {uL, vB}, {uR, vB}};
  for (int i = 0; i < 4; ++i) SetSpriteVertexF(&v[i], p[i][0], p[i][1], p[i][2], 255, 255, 255, alpha, uv[i][0], uv[i][1]);
}

// Looks the icon's texture part up in textures[2] and draws it as a square. With standing set, (x,
// y) is the middle of the icon's foot; otherwise it is its centre.
void Icon(const MapScreenState* screen, int32_t icon, float x, float y, float half, uint8_t alpha, const Vec4& tint,
          bool standing, float z = 0.0f) {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  GetMapIconUV(screen->textures[2], icon, &u0, &v0, &u1, &v1);
  if (standing) {
    DrawMapIconStanding(screen, screen->textures[2], x, y, z, half, half, alpha, u0, v0, u1, v1, tint);
  } else {
    DrawMapIconBillboard(screen, screen->textures[2], x, y, z, half, half, alpha, u0, v0, u1, v1, tint);
  }
}

const Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

void DrawWorldMap(const MapScreenState* screen, CTexMgr* tex, float grey, float overlay) {
  // The border drawn past the map's edges grows as the view zooms out: 432 units at zoom 0.625, 90
  // at zoom 3. Zoom must not be zero.
  const float m = 270.0f / screen->zoom;
  // The floor of 1 keeps the divisions below valid when the reported size is 0.
  const float w = static_cast<float>(std::max(tex->GetWidth(screen->textures[0]), 1));
  const float h = static_cast<float>(std::max(tex->GetHeight(screen->textures[0]), 1));
  const float xs[2] = {-m, 768.0f + m};
  const float ys[2] = {-10.0f - m, 448.0f + m};
  PolygonVertex v[4];
  for (int i = 0; i < 4; ++i) {
    // Bit 0 of i picks the column and bit 1 the row, which yields strip order: i = 2 is the left
    // bottom corner.
    const float x = xs[i & 1], y = ys[i >> 1];
    // Two texels to a map unit, shifted back by an eighth of the texture. With a 2048 texel wide
    // texture, x = 128 falls on u = 0 and x = 1152 on u = 1.
    SetSpriteVertexF(&v[i], x, y, 0.0f, 255, 255, 255, 255, 2.0f * x / w - 0.125f, 2.0f * y / h - 0.125f);
  }
  Mat44 identity;
  MatIdentity(identity);
  const Vec4 mapTint{grey, grey, grey, 1.0f};
  tex->DrawPolygon3D(screen->textures[0], &identity, &screen->view, &screen->projection, v, 4, kPrimTriangleStrip,
                     &mapTint, nullptr, nullptr, 0);
  // The overlay's vertices are already in map units, as they go through the same identity matrix
  // and camera as the map. The cast holds only while the mesh vertices share PolygonVertex's
  // layout.
  if (screen->vertexCount > 0 && screen->meshVertices != nullptr) {
    const Vec4 overlayTint{overlay, overlay, overlay, 1.0f};
    tex->DrawPolygon3D(screen->textures[1], &identity, &screen->view, &screen->projection,
                       reinterpret_cast<const PolygonVertex*>(screen->meshVertices), screen->vertexCount,
                       kPrimTriangleList, &overlayTint, nullptr, nullptr, 0);
  }
}

// A marker at (x, y): a place its landmark, any other kind its icon while
// the icons show.
void DrawMarker(MapScreenState* screen, const GameMain* scene, int32_t index, float x, float y, uint8_t alpha) {
  // The caller holds markerLock for reading and has checked the index; neither is done here.
  const MapMarker& m = scene->mapMarkers[index];
  if (m.kind <= 0) return;
  // A marker of kind 12 disappears once the work bit numbered in its extra field is set.
  if (m.kind == 12 && scene->TestWorkBit(static_cast<int32_t>(m.extra)) != 0) return;
  // Landmarks take no alpha, so they stay at full strength while the icons fade with the tab. At
  // alpha 0 the icons are skipped altogether.
  if (m.kind > 42) {
    DrawMarkerObject(screen, index, x, y);
  } else if (alpha > 0) {
    Icon(screen, m.kind, x, y, 5.0f, alpha, kWhite, false);
  }
}

void DrawMarkers(MapScreenState* screen, GameMain* scene, uint8_t alpha) {
  scene->markerLock.ReadLock();
  for (int32_t i = 0; i < kMapMarkerCount; ++i) {
    const MapMarker& m = scene->mapMarkers[i];
    // Only markers with id 0 are placed by their own x and y. Others appear through the screen's
    // free marker list below, which brings its own positions.
    if (m.id == 0) DrawMarker(screen, scene, i, static_cast<float>(m.x) + 16.0f, static_cast<float>(m.y) + 16.0f, alpha);
  }
  for (int32_t i = 0; i < screen->freeMarkerCount; ++i) {
    const FreeMapMarker& f = screen->freeMarkers[i];
    // The index comes from the screen's list, so it is checked before it reaches mapMarkers.
    if (f.index >= 0 && f.index < kMapMarkerCount)
      DrawMarker(screen, scene, f.index, static_cast<float>(f.x) + 16.0f, static_cast<float>(f.y) + 16.0f, alpha);
  }
  scene->markerLock.ReadUnlock();
  // The order matters: pass 3 comes last, after 4. These calls take no marker data, so the lock is
  // already released.
  for (const int32_t pass : {0, 1, 2, 4, 3}) FlushModelDrawList(nullptr, &screen->view, &screen->projection, nullptr, pass);
}

void DrawTrail(const MapScreenState* screen, const GameMain* scene, CTexMgr* tex) {
  // Points shrink as the view zooms in, but slower than the zoom grows: half size 2 at zoom 1 and
  // 1 at zoom 3.
  const float half = 2.0f / (0.5f + screen->zoom / 2.0f);
  const int16_t sheet = screen->textures[2];
  const float w = static_cast<float>(std::max(tex->GetWidth(sheet), 1));
  const float h = static_cast<float>(std::max(tex->GetHeight(sheet), 1));
  const int32_t ticks = scene->game != nullptr ? static_cast<int32_t>(scene->game->GameTickClock()) : 0;
  for (int32_t k = 0; k < screen->trailCount; ++k) {
    // Each point moves to its next phase every second tick, and neighbours are one phase apart, so
    // the pattern runs along the trail. At tick 10, point 3 gives (5 + 3) & 3 = 0.
    const int32_t phase = ((ticks >> 1) + k) & 3;
    // The phase's low bit picks the column and its high bit the row: phase 3 starts at 0.9375 both
    // ways.
    const float u0 = 0.875f + kTrailPhaseCell * static_cast<float>(phase & 1);
    const float v0 = 0.875f + kTrailPhaseCell * static_cast<float>(phase >> 1);
    // The half texel taken off each side keeps filtering from pulling in the neighbouring cell.
    DrawMapIconBillboard(screen, sheet, static_cast<float>(screen->trail[k][0]) + 16.0f,
                         static_cast<float>(screen->trail[k][1]) + 16.0f, 0.0f, half, half, MapTrailAlpha(k),
                         u0 + 0.5f / w, v0 + 0.5f / h, u0 + kTrailPhaseCell - 0.5f / w, v0 + kTrailPhaseCell - 0.5f / h,
                         kWhite);
  }
}

void DrawWarpPoints(const MapScreenState* screen, const GameMain* scene) {
  const CGame* game = scene->game;
  const int32_t network = game != nullptr ? static_cast<int32_t>(game->flags.GetFlag(kFlagWarpNetwork)) : 0;
  // Opened with the warp item, every network may be chosen.
  const bool anyNetwork = screen->warpSource == 2 && scene->GetItemCount(kWarpItem) > 0;
  const Vec4 grey{0.25f, 0.25f, 0.25f, 1.0f};
  for (const WarpPointRecord& r : screen->warpPoints) {
    // A point needs both its unlocked mark and an arrangement path to be shown.
    if (r.unlocked == 0 || r.arrangementPath[0] == '\0') continue;
    // On the map tab (mode 0) no point is dimmed. On the other tab, points outside the current
    // network turn grey unless every network is open.
    const bool dim = screen->mode != 0 && !anyNetwork && r.group != network;
    // A standing icon rises from its foot, hence 21 instead of 16: with half size 3.6 it covers
    // 13.8 to 21 below mapY, roughly round the usual centre of 16.
    Icon(screen, r.group + 17, static_cast<float>(r.mapX) + 16.0f, static_cast<float>(r.mapY) + 21.0f, 3.6f, 255,
         dim ? grey : kWhite, true);
  }
  // An empty map name means there is no portal to show.
  if (scene->portal.mapName[0] != '\0')
    Icon(screen, -3, static_cast<float>(screen->portalPos[0]) + 16.0f, static_cast<float>(screen->portalPos[1]) + 16.0f,
         8.0f, 255, kWhite, false);
}

// One line of the cross-hair, in screen pixels.
void Line(ColorVertex* v, int32_t& n, float x0, float y0, float x1, float y1, uint8_t grey) {
  // Appends two vertices and moves n on by two. There is no bound check here, so the caller's
  // array must have the room.
  for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x1, y1}}) {
    ColorVertex& c = v[n++];
    c = ColorVertex{};
    c.r = c.g = c.b = grey;
    c.a = 255;
    c.x = x;
    c.y = y;
  }
}

// A square's outline: top, left, bottom, then the right side one pixel
// longer downwards.
void Square(ColorVertex* v, int32_t& n, float x0, float y0, float x1, float y1, uint8_t grey) {
  Line(v, n, x0, y0, x1, y0, grey);
  Line(v, n, x0, y0, x0, y1, grey);
  Line(v, n, x0, y1, x1, y1, grey);
  Line(v, n, x1, y0, x1, y1 + 1.0f, grey);
}

// The map tab's decided marker and, over each group's anchor, a standing
// balloon with the group's icon, raised to the anchor's landmark height.
void DrawGroups(const MapScreenState* screen, GameMain* scene, uint8_t alpha) {
  scene->markerLock.ReadLock();
  const int32_t d = screen->decided;
  if (d >= 0 && d < kMapMarkerCount) {
    const MapMarker& m = scene->mapMarkers[d];
    int32_t x = m.x, y = m.y;
    // A marker with a non-zero id is not placed by x and y, so its map position is worked out from
    // value1 and value2.
    if (m.id != 0) WorldToMapPos(m.value1, m.value2, &x, &y, 1);
    Icon(screen, 32, static_cast<float>(x) + 16.0f, static_cast<float>(y) + 16.0f, 8.0f, alpha, kWhite, false);
  }
  for (int32_t g = 0; g < screen->groupCount; ++g) {
    const MarkerGroup& group = screen->groups[g];
    if (group.anchor < 0 || group.anchor >= kMapMarkerCount) continue;
    const MapMarker& m = scene->mapMarkers[group.anchor];
    const Map3DConRecord* landmark = m.kind > 42 ? scene->FindMap3DCon(m.kind) : nullptr;
    // Without a landmark record the balloon stands at height 1.
    const float h = landmark != nullptr ? landmark->values[0] : 1.0f;
    const float x = static_cast<float>(m.x) + 16.0f, y = static_cast<float>(m.y) + 16.0f;
    DrawMapIconStanding(screen, screen->textures[2], x, y, h, 12.0f, 16.0f, alpha, kBalloonUV[0], kBalloonUV[1],
                        kBalloonUV[2], kBalloonUV[3], kWhite);
    // This puts the icon in the balloon's plane. The balloon rises 32 while its z falls 16, so 12
    // units up it has fallen by 6, and both quads have the same slope. Changing the 12 alone would
    // sink the icon into the balloon or lift it off.
    Icon(screen, group.displayKind, x, y - 12.0f, 8.0f, alpha, kWhite, true, h - 6.0f);
  }
  scene->markerLock.ReadUnlock();
}

}  // namespace

int32_t MapCrossHairGap(const MapScreenState* screen, int32_t width) {
  if (screen->selected == -1) return 8 * width / 960;
  // Maps zoom 0.625 to 3 onto steps 0 to 20. Zoom 1.8125 is halfway, step 10, so the gap is 22 at
  // 960 wide and 44 at 1920.
  const int32_t zoomStep = RoundToInt((screen->zoom - 0.625f) / 2.375f * 20.0f);
  return (zoomStep + 12) * width / 960;
}

void MapScreenDrawCrossHair(const MapScreenState* screen, GameMain* scene) {
  CGame* game = scene->game;
  if (game == nullptr || game->texMgr == nullptr) return;
  CGLOBAL* global = GetGlobalObject();
  // The lines are given in real screen pixels, so pixel_coord is switched on for this draw and put
  // back at the end. A return added in between would leave the setting changed for later drawing.
  const uint32_t pixels = global != nullptr ? global->pixel_coord : 0;
  if (global != nullptr) global->pixel_coord = 1;
  const float at[4] = {screen->crossHair[0], screen->crossHair[1], 0.0f, 1.0f};
  float out[4] = {};
  WorldToScreen(at, out, &screen->projection, &screen->view);
  // Rounded so that one-pixel lines fall on whole pixels.
  const float px = static_cast<float>(RoundToInt(out[0]));
  const float py = static_cast<float>(RoundToInt(out[1]));
  const float w = static_cast<float>(GetScreenWidth());
  const float h = static_cast<float>(GetScreenHeight());
  const float s = static_cast<float>(MapCrossHairGap(screen, GetScreenWidth()));
  // Exactly full: 8 white lines, 8 for the white squares, 4 black lines and 4 for the black
  // square, two vertices each. Another line needs a larger array.
  ColorVertex v[48];
  int32_t n = 0;
  // The white lines run one pixel either side of the black one added later, and stop at the outer
  // white square.
  for (const float d : {-1.0f, 1.0f}) Line(v, n, px + d, 0.0f, px + d, py - s - 1.0f, 255);
  for (const float d : {-1.0f, 1.0f}) Line(v, n, 0.0f, py + d, px - s - 1.0f, py + d, 255);
  for (const float d : {-1.0f, 1.0f}) Line(v, n, px + d, h, px + d, py + s + 1.0f, 255);
  for (const float d : {-1.0f, 1.0f}) Line(v, n, w, py + d, px + s + 1.0f, py + d, 255);
  // With a gap of 8 the white squares lie 9 and 7 pixels out and leave pixel 8 between them for
  // the black square.
  Square(v, n, px - s - 1.0f, py - s - 1.0f, px + s + 1.0f, py + s + 1.0f, 255);
  Square(v, n, px - s + 1.0f, py - s + 1.0f, px + s - 1.0f, py + s - 1.0f, 255);
  Line(v, n, px, 0.0f, px, py - s, 0);
  Line(v, n, 0.0f, py, px - s, py, 0);
  Line(v, n, px, h, px, py + s, 0);
  Line(v, n, w, py, px + s, py, 0);
  Square(v, n, px - s, py - s, px + s, py + s, 0);
  // The count is in lines, not vertices.
  game->texMgr->DrawColorSpritesTinted(v, n / 2, kPrimLineList, 0xFFFFFFFFu);
  if (global != nullptr) global->pixel_coord = pixels;
}

void MapScreenDrawLabel(const MapScreenState* screen, GameMain* scene) {
  CGame* game = scene->game;
  const int32_t d = screen->selected;
  // Covers both no selection (-1) and an index past the portal, which is the last valid one.
  if (game == nullptr || game->texMgr == nullptr || d < 0 || d > kMapScreenPortal) return;
  // The zero fill ends the string even if the copied field has no terminator, provided the field
  // is no longer than kWarpNameBytes.
  char name[kWarpNameBytes + 1] = {};
  float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (d == kMapScreenPortal) {
    if (scene->portal.mapName[0] == '\0') return;
    std::memcpy(name, scene->portal.placeName, sizeof scene->portal.placeName);
    at[0] = static_cast<float>(screen->portalPos[0]) + 16.0f;
    at[1] = static_cast<float>(screen->portalPos[1]);
  } else {
    const WarpPointRecord& r = screen->warpPoints[d];
    std::memcpy(name, r.name, sizeof r.name);
    at[0] = static_cast<float>(r.mapX) + 16.0f;
    at[1] = static_cast<float>(r.mapY);
  }
  char label[kWarpNameBytes + 8];
  std::snprintf(label, sizeof label, "#i%s", name);
  float p[4] = {};
  WorldToScreen(at, p, &screen->projection, &screen->view);
  int32_t width = 0;
  // Measured with the same size and scale as the draw below, so that the plate fits the text.
  MeasureTaggedText(game->text, label, 12, 1.0f, &width, nullptr, nullptr);
  const float w = static_cast<float>(width);
  // The right limit is applied first and the left one last, so a label wider than 460 keeps its
  // start visible. A 100 wide label centred at 460 moves from 410 to 370.
  const float left = std::max(std::min(p[0] - w / 2.0f, 470.0f - w), 10.0f);
  float top = p[1] - 16.0f;
  // A point at y 280 gives top 264, whose end at 277 passes 272, so the label moves up to 228. A
  // point at y 10 gives -6, which is raised to 4.
  top = top + 13.0f > 272.0f ? top - 36.0f : std::max(top, 4.0f);
  const int32_t x0 = static_cast<int32_t>(left) - 2, y0 = static_cast<int32_t>(top) - 1;
  const int32_t x1 = static_cast<int32_t>(left + w) + 2, y1 = static_cast<int32_t>(top) + 14;
  CTexMgr_Y& tex = *game->texMgr;
  tex.FillRect(x0, y0, x1, y1, 0x000000, 0.0f, 0.75f, 0.0f);
  tex.FillRect(x0, y0, x1, y0 + 1, 0xFFFFFF, 0.0f, 0.5f, 0.0f);
  tex.FillRect(x0, y1 - 1, x1, y1, 0xFFFFFF, 0.0f, 0.5f, 0.0f);
  // The side edges leave out the top and bottom rows, so the half-strength corners are not painted
  // twice.
  tex.FillRect(x0, y0 + 1, x0 + 1, y1 - 1, 0xFFFFFF, 0.0f, 0.5f, 0.0f);
  tex.FillRect(x1 - 1, y0 + 1, x1, y1 - 1, 0xFFFFFF, 0.0f, 0.5f, 0.0f);
  DrawTaggedText(game->text, static_cast<int32_t>(left), static_cast<int32_t>(top), label, 12, 1.0f, 1.0f, -1, 0,
                 0xFFFFFF, 0);
}

void MapScreenDrawPlate(const MapScreenState* screen, GameMain* scene) {
  CGame* game = scene->game;
  CTexMgr_Y* tex = game != nullptr ? game->texMgr : nullptr;
  if (tex == nullptr) return;
  const bool english = IsEnglish();
  const float x0 = english ? 360.0f : 342.0f;
  const float w = english ? 116.0f : 136.0f;
  // The backing panel: dark red, clear at the outer edge and 175 inside.
  const int16_t ox0 = static_cast<int16_t>(x0), ox1 = static_cast<int16_t>(x0 + w);
  const int16_t ix0 = static_cast<int16_t>(ox0 + 8), ix1 = static_cast<int16_t>(ox1 - 8);
  const int16_t corners[8][2] = {{ox0, 36}, {ox1, 36}, {ox0, 74}, {ox1, 74},  // o0..o3
                                 {ix0, 44}, {ix1, 44}, {ix0, 66}, {ix1, 66}};  // i0..i3
  // The first ten entries go round the border in eight triangles. The repeated 4 makes two empty
  // triangles that jump to the inner rectangle, which the last two fill.
  const int32_t order[14] = {0, 4, 1, 5, 3, 7, 2, 6, 0, 4, 4, 6, 5, 7};
  ColorVertex12 panel[14];
  for (int32_t i = 0; i < 14; ++i) {
    panel[i] = ColorVertex12{};
    panel[i].r = 31;
    // Entries below 4 are outer corners, so the border fades from clear to 175.
    panel[i].a = order[i] >= 4 ? 175 : 0;
    panel[i].x = corners[order[i]][0];
    panel[i].y = corners[order[i]][1];
  }
  // The count is in triangles: 14 strip vertices make 12.
  tex->DrawColorSprites12Tinted(panel, 12, kPrimTriangleStrip, 0xFFFFFFFFu);
  DrawShadowText(game->text, x0 + 8.0f, 52.0f, GetText(kTextExplored), 0xFFFFFF, 0.0f, 1.0f, 0.75f,
                 english ? 0.9f : 1.0f, 0.0f);
  DrawShadowText(game->text, x0 + w - 20.0f, 52.0f, english ? "%" : "\x81\x93", 0xFFFFFF, 0.0f, 1.0f, 0.75f, 1.0f,
                 0.0f);
  char ratio[16];
  // The ratio is held in tenths of a percent: 57 prints as 5.7 and 1000 as 100.0, padded to a
  // steady width.
  std::snprintf(ratio, sizeof ratio, "%3d.%01d", screen->exploreRatio / 10, screen->exploreRatio % 10);
  float x = x0 + 68.0f;
  if (english) {
    int32_t width = 0, height = 0;
    MeasureText(game->text, ratio, 1.25f, &width, &height, 1.0f);
    // The number ends at 452, four units before the percent sign at 456. It must be measured at
    // the 1.25 scale it is drawn with.
    x = x0 + w - 24.0f - static_cast<float>(width);
  }
  // 0xFFFFFF7F as ARGB: a white-yellow, fully opaque.
  DrawShadowText(game->text, x, 46.0f, ratio, 0xFFFF7F, 0.0f, 1.0f, 1.25f, 1.0f, 0.0f);
  // The bands span the inner rectangle and fill its last two rows, 64 and 65.
  const int32_t left = static_cast<int32_t>(x0) + 8, right = static_cast<int32_t>(x0 + w) - 8;
  tex->FillRect(left, 64, right, 65, 0xFFFFFF, 0.0f, 0.5f, 0.0f);
  tex->FillRect(left, 65, right, 66, 0xFFFFFF, 0.0f, 1.0f, 0.0f);
}

// Fades slowly at first and faster towards the tail: k = 24 gives 191 and k = 47 gives 10. k must
// not pass kMapTrailPoints, or the value turns negative before the cast.
uint8_t MapTrailAlpha(int32_t k) {
  const float age = static_cast<float>(k) / static_cast<float>(kMapTrailPoints);
  return static_cast<uint8_t>((1.0f - age * age) * 255.0f);
}

void DrawMapIconBillboard(const MapScreenState* screen, int16_t texture, float x, float y, float z, float hw, float hh,
                          uint8_t alpha, float uLeft, float vTop, float uRight, float vBottom, const Vec4& tint) {
  // The shared camera-facing matrix is copied and only the copy is moved.
  Mat44 world = screen->billboard;
  world.m[12] = x;
  world.m[13] = y;
  world.m[14] = z;
  const float p[4][3] = {{-hw, -hh, z}, {hw, -hh, z}, {-hw, hh, z}, {hw, hh, z}};
  PolygonVertex v[4];
  Corners(v, p, alpha, uLeft, vTop, uRight, vBottom);
  DrawQuad(screen, texture, world, v, tint);
}

void DrawMapIconStanding(const MapScreenState* screen, int16_t texture, float x, float y, float z, float hw, float hh,
                         uint8_t alpha, float uLeft, float vTop, float uRight, float vBottom, const Vec4& tint) {
  Mat44 world;
  MatIdentity(world);
  world.m[12] = x;
  world.m[13] = y;
  world.m[14] = z;
  // The bottom edge stays on the given point and the top edge goes to smaller y and z. With hh =
  // 16 the top lies 32 up the map and 16 lower in z.
  const float p[4][3] = {{-hw, -2.0f * hh, -hh}, {hw, -2.0f * hh, -hh}, {-hw, 0.0f, 0.0f}, {hw, 0.0f, 0.0f}};
  PolygonVertex v[4];
  Corners(v, p, alpha, uLeft, vTop, uRight, vBottom);
  DrawQuad(screen, texture, world, v, tint);
}

void MapScreenDraw(GameMain* scene) {
  // The window pointer has no type of its own, so the cast below relies on this check of
  // windowKind.
  if (scene == nullptr || scene->windowKind != kWindowKindMapScreen || scene->window == nullptr) return;
  auto* screen = static_cast<MapScreenState*>(scene->window);
  CTexMgr* tex = Tex(scene);
  if (tex == nullptr) return;
  const CGame* game = scene->game;
  const bool noInterface = game != nullptr && (game->EventStateBits & kStateSceneFraming) != 0;
  // Runs from 1 at tabFade 0 to 0 at tabFade 7. It also scales the alpha bytes below, so tabFade
  // must stay within 0 to 7.
  const float f = 1.0f - static_cast<float>(screen->tabFade) / 7.0f;
  // Map and overlay darken together, from full brightness down to half at tabFade 7.
  DrawWorldMap(screen, tex, f * 0.5f + 0.5f, 1.0f - 0.5f * static_cast<float>(screen->tabFade) / 7.0f);
  // Both decorations sit at the middle of the 768 by 448 map, and are drawn before DrawMarkers so
  // that its closing flush comes after them.
  DrawMarkerObject(screen, kMapScreenPin + 1, 384.0f, 224.0f);
  DrawMarkerObject(screen, kMapScreenPin + 2, 384.0f, 224.0f);
  DrawMarkers(screen, scene, static_cast<uint8_t>(f * 255.0f));
  if (screen->mode == 0 && !noInterface) DrawTrail(screen, scene, tex);
  DrawWarpPoints(screen, scene);
  // During scene framing the party, the trail and the cross-hair are left out, while map, markers
  // and warp points remain. partyPos gets no 16 unit shift, unlike the marker positions.
  if (!noInterface)
    Icon(screen, -7, static_cast<float>(screen->partyPos[0]), static_cast<float>(screen->partyPos[1]), 4.8f, 255,
         kWhite, false);
  if (screen->pinPresent != 0)
    DrawMarkerObject(screen, kMapScreenPin, static_cast<float>(screen->pinPos[0]) + 16.0f,
                     static_cast<float>(screen->pinPos[1]) + 20.0f);
  if (!noInterface) MapScreenDrawCrossHair(screen, scene);
  if (screen->mode != 0) MapScreenDrawLabel(screen, scene);
  // The balloons come after the plate and fade with the same alpha as the marker icons.
  if (screen->mode == 0) {
    MapScreenDrawPlate(screen, scene);
    DrawGroups(screen, scene, static_cast<uint8_t>(f * 255.0f));
  }
}

void MapScreenDraw() { MapScreenDraw(GetGameMain()); }
