/*
 * Shows the six battle actions with the pad button bound to each and lets the player rebind them.
 * In both menus a key or a pointer hit fills the pending part, event and window; Update acts on
 * them after the base window's update and then clears them. Deciding a row opens the popup with
 * the buttons that are not allowed disabled, and a choice there swaps the buttons of two actions.
 * The menu's Refresh then reads the bindings again, flashes the rows that changed and gives the
 * focus back to the row that opened the popup.
 */
#include "ui/config_menu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/tex_mgr.h"
#include "input/button_assign.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "shell/global.h"
#include "shell/pad_button_map.h"
#include "shell/system_data.h"
#include "ui/menu_caption.h"
#include "ui/menu_factory.h"
#include "ui/option_menus.h"
#include "ui/system_menu.h"
#include "ui/window_draw.h"
#include "ui/window_game.h"
#include "ui/window_pool.h"
#include "ui/window_tick.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kSoundOpen = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundChanged = 13;
constexpr int32_t kDefaultsQuestionText = 169;
constexpr int32_t kFlashLast = 9;
constexpr int32_t kLButton = 4;
constexpr int32_t kRButton = 5;
constexpr const char* kPopupName = "CONFIGKEYMENU";

// The menu's rows in field order, with their tags and the help they show.
struct RowInfo {
  const char* name;
  int32_t tag;
  int32_t part;
  int32_t title;
  int32_t body;  // 0: none
};
// The order is that of the rows array, and the skill row has to stay last: OpenKeyChoice finds it
// at rows[kBattleActions - 1], and Update takes the part ids from the first row's to kSkillRowPart
// as one run. Tags do not follow the order: the second row has tag 3.
constexpr RowInfo kRows[kBattleActions] = {
    {"ATTACKBTN", 0, 123, 148, 0}, {"STEPBTN", 3, 124, 149, 0},  {"GUARDBTN", 1, 125, 150, 0},
    {"CHANGEBTN", 2, 126, 151, 0}, {"EXTRABTN", 4, 127, 152, 0}, {"SKILLBTN", 5, kSkillRowPart, 153, 154},
};
// CHANGEBTN, the fourth row, has tag 2 and so gets button 0.
constexpr int32_t kDefaultButtons[kBattleActions] = {2, 1, 0, 3, 4, 5};  // by tag

// The popup's choices in field order with their buttons, and the button of
// each choice part id 28..33.
struct ChoiceInfo {
  const char* name;
  int32_t button;
};
constexpr ChoiceInfo kChoices[kBattleActions] = {{"CIRCLEBTN", 0}, {"CROSSBTN", 3}, {"TRIANGLEBTN", 1},
                                                 {"SQUAREBTN", 2}, {"LBTN", 4},     {"RBTN", 5}};
constexpr int32_t kFirstChoicePart = 28;
// Indexed by part id less 28, which is not the order of kChoices: part 30 gives button 2, while
// the third entry of kChoices holds button 1.
constexpr int32_t kChoiceButtons[kBattleActions] = {0, 3, 2, 1, 4, 5};

CGame* Game() { return GetWindowGame(); }
GameMain* Scene() {
  CGame* game = Game();
  return game != nullptr ? game->gameMain : nullptr;
}

// Handed to StepHelpCaption as its lookup. For a part that is no row it returns false and leaves
// both pointers as they were; a row with body 0 gives a null body.
bool RowHelp(int32_t partId, const char** title, const char** body) {
  for (const RowInfo& r : kRows) {
    if (r.part != partId) continue;
    *title = GetText(r.title);
    *body = r.body != 0 ? GetText(r.body) : nullptr;
    return true;
  }
  return false;
}

// The popup while it lives in the window pool.
CKrQuiConfigKeyMenu* FindLivePopup() {
  // The hash sorts out most windows cheaply, and the name compare settles two names with the same
  // hash. A window marked for deletion no longer counts.
  const uint32_t hash = WindowNameHash(kPopupName);
  for (uint32_t i = 0; i < WindowPoolCount(); ++i) {
    CKrQuiWindowBase* w = WindowPoolAt(i);
    if (w->deleteMark != 0 || w->params.nameHash != hash || std::strcmp(w->params.name, kPopupName) != 0) continue;
    if (auto* popup = dynamic_cast<CKrQuiConfigKeyMenu*>(w)) return popup;
  }
  return nullptr;
}

// The flash starts only on a real change: a row going from 2 to 4 starts at 0, while a row set to
// the 2 it already shows stays as it is.
void SetRowValue(CKrQuiConfigBtn* row, int32_t value) {
  if (row == nullptr) return;
  if (row->value != value) row->flash = 0;
  row->value = value;
}

// Leaving keeps the bindings and the buttons in the settings file.
void WriteSettings() {
  // The bindings go into the record first, since the record is what gets saved.
  ExportKeyBindings(GetSystemData().bytes, kSystemDataBytes);
  SaveSystemData(GetSystemData());
}

// The keys of a menu as a pending press: "Back" on the exit, the reset
// action on the default button (when the menu has one), "Enter" on the
// focus. True for "Back".
bool ReadPendingKeys(CKrQuiWindowBase* menu, bool withReset, int32_t* part, int32_t* kind, CKrQuiWindowBase** window) {
  // In pointer mode the outputs stay untouched, so that a hit recorded by OnPointer is still
  // pending when Update looks at it.
  if (WindowPointerMode() || !menu->CanAcceptInput()) return false;
  if (IsActionRepeat("Back", 0)) {
    *part = kOptionExitPart;
    *kind = kDecide;
    return true;
  }
  // One press is taken per call: "Back" goes before the reset, and the reset before "Enter". Only
  // "Enter" names a window; for the others the part id is enough.
  if (withReset && MenuMinimapTrigger()) {
    *part = kOptionDefaultPart;
    *kind = kDecide;
  } else if (menu->focus != nullptr && IsActionRepeat("Enter", 0)) {
    *part = menu->focus->params.partId;
    *kind = kDecide;
    *window = menu->focus;
  }
  return false;
}

// Derives the button order kept with the text from the present assignments. The menu does this
// once on leaving, not after each swap.
void RebuildPadOrder() {
  CGame* game = Game();
  if (game != nullptr && game->global != nullptr)
    BuildPadButtonMap(game->buttonAssign, game->global->text.pad_button_order);
}

}  // namespace

// Without a running game, or for a tag outside 0 to 5, nothing is stored. Only one action moves:
// to keep every button in use once, the caller has to assign the other action too, as the popup
// does.
void AssignBattleButton(int32_t tag, int32_t button) {
  CGame* game = Game();
  if (game == nullptr || tag < 0 || tag >= kBattleActions) return;
  StoreButtonAssign(&game->buttonAssign, tag, button);
}

// ---- the button cell --------------------------------------------------------

void CKrQuiConfigBtn::BindParts() {
  nameText = FindByName("CONFIGBTNNAME", 0);
  back = FindByName("CONFIGBTNBACK", 0);
  CGame* game = Game();
  CTexMgr* tex = game != nullptr && game->global != nullptr ? &game->global->tex_mgr : nullptr;
  // Without the sheet the index stays -1 and the sizes 0, and Draw then stops before it divides by
  // them.
  sheet = tex != nullptr ? tex->FindByName("menu_mt3") : -1;
  sheetWidth = tex != nullptr && sheet >= 0 ? tex->GetWidth(sheet) : 0;
  sheetHeight = tex != nullptr && sheet >= 0 ? tex->GetHeight(sheet) : 0;
}

void CKrQuiConfigBtn::Refresh() {
  flash = -1;
  CKrQuiWindowBase::Refresh();
}

int32_t CKrQuiConfigBtn::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft, float clipTop,
                                float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // A change sets flash to 0, nine updates raise it to 9 and the tenth makes it idle again.
  // Updates skipped by the return above do not count.
  if (flash >= kFlashLast) {
    flash = -1;
  } else if (flash >= 0) {
    ++flash;
  }
  return result;
}

void CKrQuiConfigBtn::Draw(GraphicSystem* graphics, CTexMgr* tex, TextRenderer* text) {
  // Taken before the base Draw runs, so that the test below sees the state the window came in
  // with.
  const bool drawn = drawPending != 0;
  CKrQuiWindowBase::Draw(graphics, tex, text);
  auto* game = dynamic_cast<CTexMgr_Y*>(tex);
  if (!drawn || alpha < 0.0001f || game == nullptr || sheet < 0 || sheetWidth <= 0 || sheetHeight <= 0) return;
  const MenuUnitsScope units;

  float left = params.x + screenX + params.scrollX;
  float top = params.y + screenY + params.scrollY;
  float a = alpha;
  BlendMoveFrom(*this, &left, &top, &a);
  // The centre of the back part's rectangle.
  float cx = 293.0f, cy = 41.0f;
  // Everything is scaled about this centre; without a back part the default above stays. With the
  // centre at x 293 and a scale of 0.5, x 261 lands on (261 - 293) * 0.5 + 293 = 277, plus the
  // window's left.
  if (back != nullptr) {
    cx = back->params.x + back->params.width / 2.0f;
    cy = back->params.y + back->params.height / 2.0f;
  }
  const auto place = [&](float x, float y, float* outX, float* outY) {
    *outX = (x - cx) * scale + left + cx;
    *outY = (y - cy) * scale + top + cy;
  };
  // The sheet's size turns pixel positions into the range 0 to 1.
  const float w = static_cast<float>(sheetWidth), h = static_cast<float>(sheetHeight);
  const auto drawCell = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                            uint32_t add) {
    float sx0, sy0, sx1, sy1;
    place(x0, y0, &sx0, &sy0);
    place(x1, y1, &sx1, &sy1);
    game->DrawSpriteEx(sheet, sx0, sy0, sx1, sy1, u0 / w, v0 / h, u1 / w, v1 / h, 0.0f, a, 0.0f, colour, add);
  };

  // The glyph of the button, lit while it flashes and by the window's glow.
  float glyphTop = 64.5f;
  // The glyphs stand in one column, 64 pixels apart. Each is read half a pixel in from its cell's
  // edges, so that its neighbours do not show: value 1 runs from 256.5 to 319.5. A value outside 1
  // to 5 shows the glyph of button 0.
  switch (value) {
    case 1: glyphTop = 256.5f; break;
    case 2: glyphTop = 192.5f; break;
    case 3: glyphTop = 128.5f; break;
    case 4: glyphTop = 320.5f; break;
    case 5: glyphTop = 384.5f; break;
    default: break;
  }
  // The light rises and falls with the flash: 0 gives 0, 5 gives 255 and 9 gives (10 - 8) * 255 /
  // 10 = 51. The glow is added on top, and the clamp keeps the sum within a byte, because the
  // multiplication by 0x010101 copies it into three channels and a larger number would spill into
  // the next one. 51 becomes 0xFF333333.
  int32_t grey = 0;
  // (1 - |2 n / 10 - 1|) x 255 in whole numbers: no rounding takes a level off.
  if (flash >= 0) grey = (10 - std::abs(2 * flash - 10)) * 255 / 10;
  grey += static_cast<int32_t>(std::min(glow, 1.0f) * 255.0f);
  grey = std::clamp(grey, 0, 255);
  const uint32_t add = flash >= 0 || grey > 0 ? 0xFF000000u | static_cast<uint32_t>(grey) * 0x010101u : 0u;
  if (variant == 0) {
    drawCell(261.0f, 9.0f, 325.0f, 73.0f, 960.5f, glyphTop, 1023.5f, glyphTop + 63.0f, add);
  } else {
    drawCell(8.0f, 11.0f, 72.0f, 75.0f, 960.5f, glyphTop, 1023.5f, glyphTop + 63.0f, add);
  }

  // The name of the action that the button performs now.
  struct Cell {
    float u, v;
  };
  constexpr Cell kNames[kBattleActions] = {{480, 704}, {480, 736}, {704, 736}, {704, 704}, {480, 768}, {480, 800}};
  // The action is looked up from the button shown, so each popup choice names the action it would
  // be swapped with. A button that no action uses gets its glyph alone.
  const int32_t tag = GetButtonAssignReverse(value);
  if (tag < 0 || tag >= kBattleActions) return;
  const Cell c = kNames[tag];
  const float x0 = variant == 0 ? 16.0f : 64.0f;
  const float y0 = variant == 0 ? 23.0f : 27.0f;
  drawCell(x0, y0, x0 + 224.0f, y0 + 32.0f, c.u + 0.5f, c.v + 0.5f, c.u + 223.5f, c.v + 31.5f, 0u);
}

// ---- the menu ---------------------------------------------------------------

void CKrQuiConfigMenu::BindParts() {
  caption = FindByName("ITEMCAPTION", 0);
  lastCaptionId = -1;
  // A row that the layout lacks, or that is of another class, stays null, and the methods that go
  // through the rows test for it.
  for (int32_t i = 0; i < kBattleActions; ++i) rows[i] = dynamic_cast<CKrQuiConfigBtn*>(FindByName(kRows[i].name, 0));
}

void CKrQuiConfigMenu::Refresh() {
  // A live popup means that the menu comes back from a choice, so changed rows flash and the focus
  // returns to the opener. Without one the menu is just being opened, and the values are set
  // without a flash.
  CKrQuiConfigKeyMenu* popup = FindLivePopup();
  pendingPart = -1;
  pendingEvent = 0;
  pendingWindow = nullptr;
  lastCaptionId = -1;
  // The rows' own refresh stops their flash: it comes first, so that the
  // rows a choice changed flash when the menu is current again.
  CKrQuiWindowBase::Refresh();
  for (int32_t i = 0; i < kBattleActions; ++i) {
    CKrQuiConfigBtn* row = rows[i];
    if (row == nullptr) continue;
    const int32_t value = GetButtonAssign(kRows[i].tag);
    if (popup != nullptr) {
      SetRowValue(row, value);
    } else {
      row->value = value;
    }
  }
  if (popup != nullptr && popup->opener != nullptr) focus = popup->opener;
}

int32_t CKrQuiConfigMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // Keys come after the base update. A pointer hit and a key press then run through the same
  // branches below, and whichever is pending is handled once.
  ReadPendingKeys(this, true, &pendingPart, &pendingEvent, &pendingWindow);
  StepHelpCaption(this, caption, &lastCaptionId, &RowHelp);

  if (pendingPart == kOptionExitPart) {
    if (MarkMenuButton(this, "EXITBTN") != nullptr && pendingEvent == kDecide) {
      PlayWindowSound(kSoundBack);
      RequestClose();
      RebuildPadOrder();
      // A pointer tap leaves as "Back" does.
      WriteSettings();
    }
  } else if (pendingPart == kOptionDefaultPart) {
    OnDefaultBtn(pendingEvent);
  } else if (pendingPart >= kRows[0].part && pendingPart <= kSkillRowPart) {
    OpenKeyChoice(pendingEvent, pendingPart, pendingWindow != nullptr ? pendingWindow : FindById(pendingPart));
  }
  // Cleared whether or not a branch took the input, so that a press that led to nothing is not
  // acted on a tick later.
  pendingPart = -1;
  pendingEvent = 0;
  pendingWindow = nullptr;
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* CKrQuiConfigMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return RecordPointerHit(this, regionId, event, state, value, &pendingPart, &pendingEvent, &pendingWindow);
}

void CKrQuiConfigMenu::OnDefaultBtn(int32_t state) {
  if (MarkMenuButton(this, "DEFAULTBTN") == nullptr || state != kDecide) return;
  GameMain* scene = Scene();
  if (scene == nullptr) return;
  // The input edges are cleared whatever the answer, so that the press that answered the question
  // does not act on this menu as well. An answer of 0 leaves all bindings as they are.
  const int32_t answer =
      scene->ShowSystemDialog(GetText(kDefaultsQuestionText), nullptr, nullptr, 0, 1, 5, 0, 0, 10, 0, 0, 0);
  ClearInputEdges();
  if (answer == 0) return;
  PlayWindowSound(kSoundChanged);
  for (int32_t i = 0; i < kBattleActions; ++i) {
    const int32_t tag = kRows[i].tag;
    // The row is set along with the binding, so it flashes if its button differs from the default.
    // As all six tags are assigned, no button ends up with two actions, whatever was bound before.
    SetRowValue(rows[i], kDefaultButtons[tag]);
    AssignBattleButton(tag, kDefaultButtons[tag]);
  }
}

void CKrQuiConfigMenu::OpenKeyChoice(int32_t state, int32_t rowPart, CKrQuiWindowBase* window) {
  auto* row = dynamic_cast<CKrQuiConfigBtn*>(window);
  if (row == nullptr || !row->CanAcceptInput()) return;
  row->SetFocused(1, 0);
  if (state != kDecide) return;
  PlayWindowSound(kSoundOpen);
  // Indexed by button. The skill action may sit only on buttons 4 and 5, so its row offers just
  // the other one of the two: from 4 it is 5, from anything else 4.
  bool allowed[kBattleActions] = {};
  if (rowPart == kSkillRowPart) {
    allowed[row->value == kLButton ? kRButton : kLButton] = true;
  } else {
    // Another row may take any button but its own. If it is not on 4 or 5 itself, the skill's
    // button is barred too, because the swap would push the skill off those two. With the row on 2
    // and the skill on 5, buttons 0, 1, 3 and 4 remain; with the row on 4, the skill's 5 is
    // allowed, since the skill then gets 4.
    const CKrQuiConfigBtn* skill = rows[kBattleActions - 1];
    for (int32_t b = 0; b < kBattleActions; ++b) allowed[b] = b != row->value;
    const bool onShoulder = row->value == kLButton || row->value == kRButton;
    if (!onShoulder && skill != nullptr && skill->value >= 0 && skill->value < kBattleActions)
      allowed[skill->value] = false;
  }
  GameMain* scene = Scene();
  CKrQuiWindowBase* opened = scene != nullptr ? scene->OpenMenuWindow(kPopupName, 0.0f, 0.0f, 0, nullptr, 0) : nullptr;
  if (auto* popup = dynamic_cast<CKrQuiConfigKeyMenu*>(opened)) {
    popup->current = dynamic_cast<CKrQuiConfigBtn*>(popup->FindByName("NOWBTN", 0));
    // The popup takes the row's old button from this cell, so without a "NOWBTN" it carries out no
    // choice.
    if (popup->current != nullptr) popup->current->value = row->value;
    popup->opener = row;
    for (CKrQuiConfigBtn* choice : popup->choices) {
      if (choice == nullptr) continue;
      const bool ok = choice->value >= 0 && choice->value < kBattleActions && allowed[choice->value];
      if (!ok) choice->SetEnabled(0, 1, 1);
    }
  }
  // The menu gives up its focus here; Refresh sets it again from the popup's opener.
  focus = nullptr;
  cursorShown = 0;
}

// ---- the popup --------------------------------------------------------------

void CKrQuiConfigKeyMenu::BindParts() {
  for (int32_t i = 0; i < kBattleActions; ++i) {
    choices[i] = dynamic_cast<CKrQuiConfigBtn*>(FindByName(kChoices[i].name, 0));
    // A choice stands for the same button for as long as the popup lives; a swap changes only the
    // action name that it draws.
    if (choices[i] != nullptr) choices[i]->value = kChoices[i].button;
  }
}

int32_t CKrQuiConfigKeyMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                    float clipTop, float clipRight, float clipBottom, int32_t extra) {
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (ReadPendingKeys(this, false, &pendingPart, &pendingEvent, &pendingWindow)) WriteSettings();

  if (pendingPart == kOptionExitPart) {
    if (MarkMenuButton(this, "EXITBTN") != nullptr && pendingEvent == kDecide) {
      PlayWindowSound(kSoundBack);
      RequestClose();
    }
  } else if (pendingPart >= kFirstChoicePart && pendingPart < kFirstChoicePart + kBattleActions) {
    CKrQuiWindowBase* choice = pendingWindow != nullptr ? pendingWindow : FindById(pendingPart);
    if (choice != nullptr && choice->CanAcceptInput()) {
      choice->SetFocused(1, 0);
      if (pendingEvent == kDecide && current != nullptr) {
        PlayWindowSound(kSoundChanged);
        const int32_t chosen = kChoiceButtons[pendingPart - kFirstChoicePart];
        const int32_t old = current->value;
        // Both actions are looked up before either is stored, because the first store already
        // changes what the second lookup would find. With button 2 held by tag 0 and button 3 by
        // tag 3, choosing 3 on the row of 2 gives tag 0 button 3 and tag 3 button 2. If either
        // button has no action, nothing is stored, yet the popup closes all the same.
        const int32_t a = GetButtonAssignReverse(old);
        const int32_t b = GetButtonAssignReverse(chosen);
        // The two actions swap their buttons.
        if (a >= 0 && b >= 0) {
          AssignBattleButton(a, chosen);
          AssignBattleButton(b, old);
        }
        RequestClose();
      }
    }
  }
  pendingPart = -1;
  pendingEvent = 0;
  pendingWindow = nullptr;
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* CKrQuiConfigKeyMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return RecordPointerHit(this, regionId, event, state, value, &pendingPart, &pendingEvent, &pendingWindow);
}

namespace {

// One maker for both looks of the cell: the variant is a template argument because a registered
// maker takes no arguments of its own.
template <int32_t Variant>
CKrQuiWindowBase* MakeButton() {
  auto* button = new CKrQuiConfigBtn;
  if (button != nullptr) button->variant = Variant;
  return button;
}

}  // namespace

void RegisterConfigMenuClasses() {
  RegisterMenuClass(30, &MakeMenuClass<CKrQuiConfigMenu>);
  RegisterMenuClass(31, &MakeButton<0>);
  RegisterMenuClass(32, &MakeButton<1>);
  RegisterMenuClass(33, &MakeMenuClass<CKrQuiConfigKeyMenu>);
}
