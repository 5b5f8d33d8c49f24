/*
 * Runs a vertical menu of choices and reports the pick through a game flag. Choices are added
 * first, then ScriptMenuOpen lays them out on a freshly opened list channel; after that
 * ScriptMenuUpdate must run each tick to move the fade and settle decisions. The list controller
 * calls back into the item drawing and the event handler, which find the menu through the game
 * object; the handler notes the cursor and the pick for the next update. While closing, the
 * choices stay until the fade reaches 0, then they are cleared.
 */
#include "ui/script_menu.h"

#include <algorithm>
#include <cmath>

#include "game/scene/game.h"
#include "input/button_assign.h"
#include "input/key_binding.h"
#include "render/sjis_cut.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "ui/window_draw.h"

namespace {

constexpr int32_t kWidth = 322;
constexpr int32_t kRow = 40;
constexpr int32_t kAutoX = 79;
constexpr int32_t kCloseFrames = 7;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundMove = 2;

ListController* Lists() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? &global->touch.lists : nullptr;
}

// The controller for calls on the menu's channel; null without one (-1
// would name every channel).
ListController* ChannelLists(const ScriptMenu* menu) { return menu->listChannel >= 0 ? Lists() : nullptr; }

// A result variable outside the game flags is neither read nor written.
bool HasResult(const ScriptMenu* menu) {
  return GetGame() != nullptr && menu->resultVar >= 0 && static_cast<uint32_t>(menu->resultVar) < kGameFlagCount;
}

void WriteResult(const ScriptMenu* menu, int32_t value) {
  if (HasResult(menu)) GetGame()->flags.words[menu->resultVar] = static_cast<uint32_t>(value);
}

void PlaySE(int32_t id) {
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}

ScriptMenu* Menu() {
  CGame* game = GetGame();
  return game != nullptr ? &game->scriptMenu : nullptr;
}

// The channel's input, flag, scroll and callbacks.
void ConfigureChannel(ScriptMenu* menu) {
  ListController* lists = ChannelLists(menu);
  if (lists == nullptr) return;
  const int32_t ch = menu->listChannel;
  lists->SetListDrawCallback(ch, ScriptMenuDrawItem, nullptr, nullptr);
  lists->SetListEventCallback(ch, ScriptMenuOnListEvent);
  lists->SetListInput(ch, 1, 1, GetConsolePadBit(13, 1), GetConsolePadBit(12, 1), GetGlobalObject()->list_keys);
  lists->SetListChannelFlag(ch, 1);
  lists->SetListFriction(ch, 0.75f);
  lists->SetListScrollFactor(ch, 0.75f);
  lists->SetListChannelMode(ch, 0);
}

// Read once per tick while a decision is settled.
bool BackPressed() { return IsActionTrigger("Back", 0); }

}  // namespace

void ScriptMenuInit(ScriptMenu* menu) {
  menu->fade = 0.0f;
  menu->fadeFrames = 0;
  menu->count = 0;
  menu->open = 0;
  menu->resultVar = 0;
  menu->decided = -1;
  // Each item carries just its index; drawing and events use it to look up choiceText and
  // choiceValue, so ids must match the order of adding.
  for (int32_t i = 0; i < kScriptMenuItems; ++i) menu->items[i] = {i, static_cast<uintptr_t>(i)};
  ListController* lists = Lists();
  menu->listChannel = lists != nullptr ? lists->OpenListChannel() : -1;
  ConfigureChannel(menu);
}

void ScriptMenuReset(ScriptMenu* menu) {
  menu->count = 0;
  menu->fade = 0.0f;
  menu->fadeFrames = 0;
  menu->open = 0;
  menu->resultVar = 0;
  menu->cursor = 0;
}

// Call before ScriptMenuOpen, which hands the current count to the list. A full menu returns 0 and
// keeps its choices as they were.
int32_t ScriptMenuAdd(ScriptMenu* menu, const char* text, int32_t value) {
  if (menu->count < 0 || menu->count >= kScriptMenuItems) return 0;
  SjisCopyCut(menu->choiceText[menu->count], kScriptMenuTextBytes, text);
  menu->choiceValue[menu->count] = value;
  ++menu->count;
  return 1;
}

void ScriptMenuLayout(ScriptMenu* menu, int32_t x, int32_t y, int32_t height) {
  const int32_t count = std::clamp(menu->count, 0, kScriptMenuItems);
  menu->menuWidth = kWidth;
  menu->menuX = x == -1 ? kAutoX : x;
  // Centred on 139 for up to six rows: 3 choices start at 139 - 60 = 79, 6 or more at 19.
  menu->menuY = y == -1 ? 139 - std::min(count, 6) * kRow / 2 : y;
  // Rows that fit above 272, at least one: 8 choices from y = 19 give 253 / 40 = 6 visible rows,
  // and the rest scroll.
  menu->visibleRows = std::max(1, std::min((272 - menu->menuY) / kRow, count));
  menu->menuHeight = height == -1 ? std::min(count, menu->visibleRows) * kRow : std::min(height, menu->visibleRows * kRow);

  ListController* lists = Lists();
  if (lists == nullptr) return;
  // -1 would close every channel.
  if (menu->listChannel >= 0) lists->CloseListChannel(menu->listChannel);
  // The reopened channel may have another number, so it is stored first and ConfigureChannel sets
  // it up again.
  menu->listChannel = lists->OpenListChannel();
  ConfigureChannel(menu);
  const int32_t ch = menu->listChannel;
  if (ch < 0) return;
  lists->SetListPosition(ch, menu->menuX, menu->menuY);
  lists->SetListSize(ch, kWidth, menu->menuHeight);
  lists->SetListItems(ch, menu->items, count, kRow, kRow);
  lists->SetListCursor(ch, 0, 1);
  lists->SetListChannelBytePair(ch, 1, 0);
  lists->SetListMargins(ch, 0, menu->visibleRows);
  lists->ActivateList(ch, GetGlobalObject()->gesture.pointerMode != 0 ? 0 : 1);
}

int32_t ScriptMenuOpen(ScriptMenu* menu, int32_t resultVar, int32_t x, int32_t y, int32_t, int32_t height,
                       int32_t fadeFrames, int32_t cancelAllowed, int32_t) {
  ScriptMenuLayout(menu, x, y, height);
  menu->fadeFrames = std::max(fadeFrames, 1);
  menu->cancelAllowed = cancelAllowed != 0 ? 1 : 0;
  menu->resultVar = resultVar;
  menu->open = 1;
  menu->decided = -1;
  menu->cursor = 0;
  // The flag's present value chooses the starting row: with values 10, 20, 30 and 20 in the flag
  // the cursor starts on row 1 and the flag stays 20. Without a match the cursor is on row 0 and
  // the flag becomes -1.
  bool matched = false;
  const int32_t current = HasResult(menu) ? static_cast<int32_t>(GetGame()->flags.words[menu->resultVar]) : 0;
  for (int32_t i = 0; i < menu->count && !matched && HasResult(menu); ++i) {
    if (menu->choiceValue[i] == current) {
      menu->cursor = i;
      matched = true;
    }
  }
  if (!matched) WriteResult(menu, -1);
  if (ListController* lists = ChannelLists(menu)) lists->SetListCursor(menu->listChannel, menu->cursor, 1);
  return 1;
}

int32_t ScriptMenuClose(ScriptMenu* menu, int32_t fadeFrames, int32_t value) {
  // Only an open menu writes, so closing again during the fade cannot replace a result already
  // given.
  if (menu->open != 0 && value != kScriptMenuKeepResult) WriteResult(menu, value);
  menu->open = 0;
  menu->fadeFrames = fadeFrames + 1;
  if (ListController* lists = ChannelLists(menu)) {
    lists->DeactivateList(menu->listChannel);
    lists->SetListChannelBytePair(menu->listChannel, 0, 0);
  }
  return 1;
}

// Stays busy through the fade-out, so a caller waiting for 0 does not add choices that the final
// reset would clear.
int32_t ScriptMenuIsBusy(const ScriptMenu* menu) { return menu->open != 0 || menu->fade > 0.0f ? 1 : 0; }

int32_t ScriptMenuUpdate(ScriptMenu* menu) {
  const auto step = static_cast<float>(GetFrameStep());
  if (menu->open != 0) {
    if (menu->fade < static_cast<float>(menu->fadeFrames)) menu->fade += step;
    // Decisions wait until the fade is past half: with 10 frames and a step of 1 the sixth update
    // is the first to settle one. A pick made earlier stays in decided until then.
    if (menu->fade > static_cast<float>(menu->fadeFrames / 2)) {
      if (menu->decided >= 0 && menu->decided < menu->count) {
        const int32_t value = menu->choiceValue[menu->decided];
        ScriptMenuClose(menu, kCloseFrames, kScriptMenuKeepResult);
        PlaySE(kSoundDecide);
        WriteResult(menu, value);
      } else if (menu->cancelAllowed != 0 && BackPressed()) {
        ScriptMenuClose(menu, kCloseFrames, kScriptMenuKeepResult);
        PlaySE(kSoundBack);
        WriteResult(menu, -1);
      } else {
        // An undecided menu reads 0, which replaces the value ScriptMenuOpen matched or the -1 it
        // wrote; cancelling gives -1.
        WriteResult(menu, 0);
      }
    }
  } else if (menu->fade > 0.0f) {
    menu->fade -= step;
    // The reset waits for the end because drawing still needs the choices while they fade.
    if (menu->fade <= 0.0f) ScriptMenuReset(menu);
  }
  return 1;
}

void ScriptMenuDraw(ScriptMenu* menu) {
  if (menu->fade <= 0.0f || menu->count == 0) return;
  CGame* game = GetGame();
  CGLOBAL* global = GetGlobalObject();
  ListController* lists = ChannelLists(menu);
  if (game == nullptr || global == nullptr || lists == nullptr) return;
  const uint32_t pixels = global->pixel_coord;
  // pixel_coord is 0 only for the list's own drawing; the saved value is put back for whatever is
  // drawn next.
  global->pixel_coord = 0;
  lists->DrawList(menu->listChannel);
  global->pixel_coord = pixels;
  if (menu->count <= menu->visibleRows) return;
  const float fadeFrames = static_cast<float>(menu->fadeFrames);
  // Closing can set fadeFrames below the present fade, so the ratio is held to 1: a fade of 20
  // with 8 frames would give 2.5.
  const float alpha = fadeFrames > 0.0f ? std::clamp(menu->fade / fadeFrames, 0.0f, 1.0f) : 0.0f;
  const float rows = lists->GetListScroll(menu->listChannel);
  const auto count = static_cast<float>(menu->count);
  PushHiResLayout();
  // Positions and height are doubled for the high-resolution layout. With 8 choices, 6 visible and
  // a scroll of 2 the bar covers 0.25 to 1.
  DrawScrollBarAt(game->kernel, game->texMgr, static_cast<float>((menu->menuX + menu->menuWidth) * 2 + 16),
                  static_cast<float>(menu->menuY * 2), menu->menuHeight * 2, alpha, std::clamp(rows / count, 0.0f, 1.0f),
                  std::clamp((static_cast<float>(menu->visibleRows) + rows) / count, 0.0f, 1.0f));
  PopHiResLayout();
}

void ScriptMenuDrawItem(const ListDrawRecord& list, const ListItemDrawRecord& item) {
  ScriptMenu* menu = Menu();
  CGame* game = GetGame();
  if (menu == nullptr || game == nullptr || list.id != menu->listChannel || item.item == nullptr) return;
  const int32_t index = item.item->id;
  if (index < 0 || index >= menu->count || game->texMgr == nullptr) return;
  float alpha = menu->fadeFrames > 0 ? menu->fade / static_cast<float>(menu->fadeFrames) : 0.0f;
  if (item.margin < 0.0f) {
    // A row with a negative margin fades by the square: -0.25 gives 0.5 and so a quarter of the
    // alpha, and -0.5 or less gives none.
    const float a = (std::max(item.margin, -0.5f) + 0.5f) * 2.0f;
    alpha *= a * a;
  }
  const TexSlot rows = game->global->system_textures[kTexMenuParts1];
  const auto x = static_cast<float>(item.x);
  const auto y = static_cast<float>(item.y);
  const bool cursorRow = (item.pressed != 0 && item.hovered != 0) || item.selected != 0;
  if (cursorRow) {
    const int32_t t = static_cast<int32_t>(game->GameTickClock()) % 64;
    // Pulse over 64 ticks: the grey is darkest at t = 31 with 63 and brightest at t = 63 with 140;
    // the multiplication below copies it into red, green and blue.
    const auto g = static_cast<uint32_t>((std::fabs((t - 31) * 0.03125f) * 0.3f + 0.25f) * 255.0f);
    game->texMgr->DrawSpriteExI(rows, item.x, item.y, item.x + 328, item.y + kRow, 0.0f, 0.375f, 0.640625f,
                                0.453125f, 0.0f, alpha, 0.0f, 0xFFFFFFFFu, 0xFF000000u | g * 0x010101u);
  } else {
    game->texMgr->DrawSpriteSnapped(rows, x, y, x + 328.0f, y + kRow, 0.0f, 0.375f, 0.640625f, 0.453125f, 0.0f, alpha,
                                    0.0f, 0xFFFFFFu);
  }
  const char* text = menu->choiceText[index];
  int32_t width = 0;
  MeasureText(game->text, text, 1.125f, &width, nullptr, 1.0f);
  float squeeze = 1.0f;
  // Text wider than the menu less 32 is squeezed sideways: 400 in a 322 wide menu is drawn at 290
  // / 400 = 0.725. The width is lowered too, so the centring below uses the drawn size.
  if (width > menu->menuWidth - 32) {
    squeeze = static_cast<float>(menu->menuWidth - 32) / static_cast<float>(width);
    width = menu->menuWidth - 32;
  }
  DrawShadowText(game->text, static_cast<float>(item.x + (menu->menuWidth >> 1) - (width >> 1)), y + 8.0f, text,
                 0xFFFFFFu, 0.0f, alpha, 1.125f, squeeze, 0.0f);
}

void ScriptMenuOnListEvent(const ListEvent& event) {
  ScriptMenu* menu = Menu();
  if (menu == nullptr || event.id != menu->listChannel || event.item == nullptr) return;
  const int32_t id = event.item->id;
  switch (event.kind) {
    case kListDecided: menu->decided = menu->cursor = id; break;
    case kListCursorMoved:
      menu->cursor = id;
      PlaySE(kSoundMove);
      break;
    case kListPressed:
      // Compared before the cursor changes, so pressing the row already selected is silent.
      if (id != menu->cursor) PlaySE(kSoundMove);
      menu->cursor = id;
      break;
    default: break;
  }
}
