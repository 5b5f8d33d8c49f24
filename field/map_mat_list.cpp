// The map screen's information panel: the selected place's name over a list
// of what the place holds (items, treasure counts, quests, story places).
#include <algorithm>
#include <cmath>

#include "actor/map_markers.h"
#include "core/sys/format_check.h"
#include "core/sys/str_format.h"
#include "core/table/item_table.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "field/map_menu.h"
#include "field/map_screen.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "input/touch_gesture.h"
#include "menu/item_list.h"
#include "render/text_renderer.h"
#include "render/vertex2d.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

constexpr float kRowHeight = 28.0f;
// Marks a list that needs no scrolling. The panel's Show writes it to clipBottom, and
// IsListScrollable and Update compare against it; its negative puts clipTop and the hit edges out
// of the way.
constexpr float kNoBand = 9999.0f;
constexpr float kTextRowWidth = 198.0f;
constexpr int32_t kRowTextSize = 24;
constexpr float kScrollBarX = 222.0f;
constexpr int32_t kTextCount = 122;
constexpr int32_t kTextScrollHint = 43;
// Eight full-width minus signs: an item slot not yet known.
constexpr const char* kUnknownItem = "\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C";

// Called before a part's position or size is changed while the panel is already up; a call after
// the change would no longer see the old place.
void StartMoveFromHere(CKrQuiWindowBase* w) {
  if (w != nullptr) w->TakeOver(w, 1, 0);
}

// "#<icon>I<name>": the item's icon inline, then its name; empty for an id
// without a record.
void ItemRowText(const GameMain* scene, int32_t id, char* out, size_t size) {
  // Emptied first, so an id without a record leaves a valid empty string. With icon 12 and the
  // name Rope the result is "#12IRope".
  out[0] = '\0';
  const ItemRecord* item = scene != nullptr ? scene->GetItemRecord(id) : nullptr;
  if (item != nullptr) StrFormat(out, size, "#%dI%s", static_cast<int32_t>(item->iconNo), item->name != nullptr ? item->name : "");
}

// Text 122 with the count: the data's format only when it takes exactly one
// integer, else the number alone.
void CountText(int32_t count, char* out, size_t size) {
  const char* format = GetText(kTextCount);
  // A format that passes the check but fails in StrFormat, which then returns a negative value,
  // also ends in the plain number.
  if (!FormatTakes(format, "d") || StrFormat(out, size, format, count) < 0) StrFormat(out, size, "%d", count);
}

}  // namespace

// ---- the list ----------------------------------------------------------------------------

int32_t CKrQuiMapMatList::RowCount() const {
  // Has to agree with the rows Draw lays out, since the panel's height, the scroll limit and the
  // scroll bar are computed from it. Every marker entry counts, even one that Draw leaves blank.
  int32_t rows = markerGroup != nullptr ? markerGroup->entryCount : 0;
  // An unknown item has id -1, which is not 0, so it takes a row of its own.
  if (displayMode == 1) rows += firstId != 0 && secondId != 0 ? 2 : 1;
  if (displayMode == 4 || displayMode == 5) rows += 1;
  return rows;
}

// Blends the new speed with the old one to smooth jerky input: a speed of 10 and an input of 20
// give 14 + 3 = 17.
void CKrQuiMapMatList::AddMatListScroll(float v) { scrollSpeed = v * 0.7f + scrollSpeed * 0.3f; }

bool CKrQuiMapMatList::IsListScrollable() const { return params.clipBottom < kNoBand; }

// Moves the list after the base update. scrollPos is 0 at the top and grows negative as the list
// moves down; the springs below only set scrollSpeed, so their correction reaches scrollPos in the
// next Update.
int32_t CKrQuiMapMatList::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  const float bottom = params.clipBottom;
  if (bottom >= kNoBand) {
    // A list that fits must not keep an offset from a longer one shown before it.
    scrollPos = 0.0f;
    scrollSpeed = 0.0f;
    return result;
  }
  const bool touch = WindowPointerMode();
  if (touch) {
    const TouchGesture* gesture = WindowGesture();
    if (gesture != nullptr && gesture->GetDragState() == kGestureIdle) {
      MenuWheelScroll(&scrollSpeed);
    } else if (gesture != nullptr) {
      PullScrollTowardsDrag(*gesture, [this](float x, float y) { return InsideHitRect(*this, x, y); }, &scrollSpeed);
    }
  }
  if (scrollSpeed != 0.0f) {
    scrollPos += static_cast<float>(GetFrameStep()) * scrollSpeed;
    // With touch the speed fades slowly and the list glides on; without it the speed drops almost
    // at once, so each input moves the list a short way.
    scrollSpeed = StepScale(scrollSpeed, touch ? 0.9f : 0.1f);
  }
  // Springs back from past either end: at once without touch, eased with it.
  if (scrollPos > 0.0f) {
    scrollSpeed = touch ? StepTowards(scrollSpeed, 0.5f, scrollPos * -0.2f) : -scrollPos;
    // Easing alone would only creep towards the end, so the last tenth of a unit is snapped and
    // the speed cleared.
    if (scrollPos < 0.1f) scrollPos = scrollSpeed = 0.0f;
  }
  // The position at which the last row meets the bottom edge. Ten rows take 280, so with a bottom
  // of 200 the limit is -80; a list shorter than the band gets 0.
  const float lowest = -std::max(0.0f, static_cast<float>(RowCount()) * kRowHeight - bottom);
  if (scrollPos < lowest) {
    // Negative here, so both forms of the spring give a positive speed that brings the list back.
    const float over = scrollPos - lowest;
    scrollSpeed = touch ? StepTowards(scrollSpeed, 0.5f, over * -0.2f) : -over;
    if (scrollPos > lowest - 0.1f) {
      scrollPos = lowest;
      scrollSpeed = 0.0f;
    }
  }
  return result;
}

// Gives a row its scrolled position and its opacity, and returns false for a row that should not
// be drawn. Positions are relative to the list, not the screen.
bool CKrQuiMapMatList::RowPlace(float rowY, float* p, float* a) const {
  if (alpha < 0.01f) return false;
  *p = static_cast<float>(RoundToInt(rowY + scrollPos));
  const float top = params.clipTop, bottom = params.clipBottom;
  // Rows fade near the edges. With a bottom of 200 a row at 180 gets 20 / 40 = 0.5. Above the top
  // the factor starts at one half and reaches 0 at 20 units out; beyond either end it turns
  // negative, which the return value rejects.
  const float factor = *p < top ? (*p + 20.0f - top) / 40.0f : *p > bottom - 40.0f ? (bottom - *p) / 40.0f : 1.0f;
  *a = alpha * factor;
  return *a >= 0.0f;
}

void CKrQuiMapMatList::DrawMatListIcon(float x, float rowY, int32_t icon) {
  float fp = 0.0f, a = 0.0f;
  if (!RowPlace(rowY, &fp, &a)) return;
  CGame* game = GetWindowGame();
  if (game == nullptr || game->global == nullptr) return;
  // The window's origin and the row's offset are rounded separately, so the icon keeps to whole
  // units while the list scrolls.
  const float left = x + static_cast<float>(RoundToInt(params.x + screenX));
  const float y = static_cast<float>(RoundToInt(params.y + screenY)) + fp;
  game->DrawGridCell(game->global->system_textures[kMapIconSheet], icon, left, y, left + 24.0f, y + 24.0f, a);
}

void CKrQuiMapMatList::DrawMatListText(float x, float rowY, const char* text) {
  float fp = 0.0f, a = 0.0f;
  if (text == nullptr || !RowPlace(rowY, &fp, &a)) return;
  CGame* game = GetWindowGame();
  if (game == nullptr || game->text == nullptr) return;
  int32_t width = 0;
  MeasureTaggedText(game->text, text, kRowTextSize, 1.0f, &width, nullptr, nullptr);
  // Only text that is too wide is squeezed: a width of 396 gives a scale of 0.5, while a shorter
  // one stays at 1.
  const float scale = static_cast<float>(width) > kTextRowWidth ? kTextRowWidth / static_cast<float>(width) : 1.0f;
  // The colour's top byte is masked off because the row's opacity is passed on its own.
  DrawTaggedText(game->text, static_cast<int32_t>(x + params.x + screenX), static_cast<int32_t>(fp + params.y + screenY),
                 text, kRowTextSize, a, scale, -1, 0, params.textColour & 0xFFFFFFu, 0);
}

void CKrQuiMapMatList::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  if (drawPending == 0) return;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  const MenuUnitsScope units;
  GameMain* scene = GetGameMain();
  char row[kWindowTextChars + 1];
  float y = 4.0f;
  if (displayMode == 1) {
    for (const int32_t id : {firstId, secondId}) {
      // An id of 0 is skipped without advancing y, so a lone second item moves up to the first
      // row.
      if (id == 0) continue;
      if (id == -1) {
        // An unknown item has no inline icon, so its text starts past the 24 units an icon would
        // take; a known item starts at 0 because its text brings the icon along.
        DrawMatListText(24.0f, y, kUnknownItem);
      } else {
        ItemRowText(scene, id, row, sizeof row);
        DrawMatListText(0.0f, y, row);
      }
      y += kRowHeight;
    }
  } else if ((displayMode == 4 || displayMode == 5) && scene != nullptr) {
    DrawMatListIcon(0.0f, 4.0f, displayMode == 4 ? 11 : 4);
    DrawMatListText(24.0f, 4.0f, displayMode == 4 ? scene->FindDiaryText(firstId) : scene->FindStoryText(firstId));
    // The heading row took 4 to 32, so the marker entries follow one row height below it.
    y = 32.0f;
  }
  if (markerGroup != nullptr && scene != nullptr) {
    // Held over the whole loop, since both the group's entries and the scene's markers are read.
    // The breaks leave only the switch, so every path reaches ReadUnlock; a return added inside
    // the loop would skip it.
    scene->markerLock.ReadLock();
    for (int32_t i = 0; i < markerGroup->entryCount; ++i, y += kRowHeight) {
      const MarkerGroupEntry& e = markerGroup->entries[i];
      switch (e.type) {
        case 0: {
          // An index outside the marker table draws nothing, but the loop still advances y, which
          // keeps the rows in step with RowCount.
          if (e.value < 0 || e.value >= kMapMarkerCount) break;
          const MapMarker& m = scene->mapMarkers[e.value];
          const auto param = static_cast<int32_t>(m.extra);
          if (m.kind == 4 || m.kind == 11) {
            DrawMatListIcon(0.0f, y, m.kind);
            DrawMatListText(24.0f, y, m.kind == 4 ? scene->FindStoryText(param) : scene->FindDiaryText(param));
          }
          break;
        }
        case 1:
          if (e.value == -1) {
            DrawMatListText(24.0f, y, kUnknownItem);
          } else {
            ItemRowText(scene, e.value, row, sizeof row);
            DrawMatListText(0.0f, y, row);
          }
          break;
        case 2:
        case 3:
          DrawMatListIcon(0.0f, y, e.type == 2 ? 1 : 9);
          CountText(e.value, row, sizeof row);
          DrawMatListText(24.0f, y, row);
          break;
        default:
          break;
      }
    }
    scene->markerLock.ReadUnlock();
  }
  if (!IsListScrollable() || alpha < 0.01f) return;
  const float listX = params.x + screenX, listY = params.y + screenY;
  // At least one row is assumed, which keeps the divisions below away from zero.
  const float total = static_cast<float>(std::max(RowCount(), 1)) * kRowHeight;
  const float bottom = params.clipBottom;
  // The last two arguments are the visible part as fractions of the whole. Ten rows with a bottom
  // of 200 and scrollPos at -70 give 70 / 280 = 0.25 to 270 / 280 = 0.96.
  DrawScrollBar(graphics, tex, listX + kScrollBarX, listY, static_cast<int32_t>(bottom), alpha, -scrollPos / total,
                (bottom - scrollPos) / total);
  CGame* game = GetWindowGame();
  if (WindowPointerMode() || game == nullptr || game->text == nullptr || game->texMgr == nullptr) return;
  // The hint bar at the list's bottom edge, on a band that darkens to the right.
  const char* hint = GetText(kTextScrollHint);
  int32_t w = 0;
  MeasureTaggedText(game->text, hint, kRowTextSize, 1.0f, &w, nullptr, nullptr);
  // Placed from its right end, so a longer hint grows to the left and ends 12 units past the
  // scroll bar's x.
  const float textX = listX + kScrollBarX - static_cast<float>(w) + 12.0f;
  const auto textY = static_cast<float>(static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(bottom)) + listY - 6.0f));
  const auto left = static_cast<float>(static_cast<int32_t>(textX - 18.0f));
  const auto right = static_cast<float>(static_cast<int32_t>(listX + kScrollBarX) + 64);
  const auto shade = static_cast<uint8_t>(alpha * 127.0f);
  const float xs[3] = {left, left + 32.0f, right};
  const uint8_t as[3] = {0, shade, shade};
  ColorVertex band[6];
  // Three columns of two points each: i / 2 picks the column, and an odd i is the lower point.
  // Opacity rises from 0 to the shade over the first 32 units and then stays level.
  for (int32_t i = 0; i < 6; ++i) {
    band[i] = ColorVertex{};
    band[i].x = xs[i / 2];
    band[i].y = (i & 1) != 0 ? textY + 26.0f : textY - 2.0f;
    band[i].a = as[i / 2];
  }
  // Six strip points make four triangles; the count passed is that of the triangles.
  game->texMgr->DrawColorSpritesTinted(band, 4, kPrimTriangleStrip, 0xFFFFFFFFu);
  DrawTaggedText(game->text, static_cast<int32_t>(textX), static_cast<int32_t>(textY), hint, kRowTextSize, alpha, 1.0f,
                 -1, 0, 0xFFFFFF, 0);
}

// ---- the panel ---------------------------------------------------------------------------

void CKrQuiMapMatWnd::BindParts() {
  CKrQuiWindowBase::BindParts();
  frame = FindByName("WINDOW", 0);
  posName = FindByName("POSNAME", 0);
  posNameBar = FindByName("POSNAMEBAR", 0);
  matList = dynamic_cast<CKrQuiMapMatList*>(FindByName("MATLIST", 0));
  // Show overwrites the frame's height, so the upper limit for later layouts comes from this copy.
  frameHeight = frame != nullptr ? static_cast<int32_t>(frame->params.height) : 0;
}

// Fits the panel to its content. The name and the list's rows must be set before the call, because
// header, list band and frame height are all worked out here.
void CKrQuiMapMatWnd::Show(int32_t on, int32_t immediate, int32_t recursive) {
  // Read before the base Show, which may change the fade.
  const bool wasShowing = static_cast<int32_t>(visibleFade) > 0;
  const bool named = posName != nullptr && posName->params.text[0] != '\0';
  const int32_t rows = matList != nullptr ? matList->RowCount() : 0;
  // With neither a name nor rows there is nothing to show, so a request to show becomes one to
  // hide.
  const int32_t effective = !named && rows == 0 ? 0 : on;
  CKrQuiWindowBase::Show(effective, immediate, recursive);
  if (effective == 0 || matList == nullptr || frame == nullptr) return;
  const int32_t listHeight = rows * static_cast<int32_t>(kRowHeight);
  int32_t header = 0;
  if (!named) {
    if (posName != nullptr) posName->Show(0, 0, 1);
  } else {
    header = rows > 0 ? 40 : 34;
  }
  // The bar separates the name from the rows and goes when either is absent.
  if ((!named || rows == 0) && posNameBar != nullptr) posNameBar->Show(0, 0, 1);
  if (wasShowing) StartMoveFromHere(matList);
  WindowParams& list = matList->params;
  list.y = static_cast<float>(header + 8);
  int32_t total = header + listHeight;
  const int32_t limit = frameHeight - 16;
  // With a frameHeight of 200 the limit is 184. A name and 3 rows need 40 + 84 = 124 and fit,
  // giving a frame of 140. With 10 rows the 320 is cut to 184, the list starts at 48, its
  // clipBottom is 136 and the frame is 200.
  if (total <= limit) {
    list.clipTop = -kNoBand;
    list.clipBottom = kNoBand;
    list.hitTop = list.hitBottom = -kNoBand;
  } else {
    total = limit;
    list.clipTop = 0.0f;
    list.clipBottom = static_cast<float>(limit) - list.y;
    // The touch area reaches 8 units past the visible band at both ends.
    list.hitTop = -8.0f;
    list.hitBottom = static_cast<float>(limit + 8) - list.y;
  }
  if (wasShowing) StartMoveFromHere(frame);
  frame->params.height = static_cast<float>(std::max(total + 16, 32));
}
