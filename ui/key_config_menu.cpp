/*
 * Runs the screen on which actions are given keys, mouse buttons or pad buttons. KeyConfig holds
 * the column (pad or key), the slot and whether a press is being captured; the menu and the cell
 * drawer both read it. Each Update first serves a running capture, then turns buttons and pointer
 * hits into one pending part or a chosen action, and acts on them at the end. ActOn starts a
 * capture or clears a binding, and leaving is refused while two actions conflict.
 */
#include "ui/key_config_menu.h"

#include <cstdio>

#include "core/sys/format_check.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "render/text_renderer.h"
#include "shell/system_data.h"
#include "ui/diary_list.h"
#include "ui/menu_caption.h"
#include "ui/menu_factory.h"
#include "ui/option_menus.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

KeyConfigState KeyConfig;

// The rows stand in display order, which differs from the config index: 31 and 32 come between 13
// and 14. A line number must therefore be looked up and never taken from the index.
const KeyConfigLine KeyConfigOrder[kKeyConfigLines] = {
    {0, 282, 282},  {1, 283, 283},  {2, 284, 284},  {3, 285, 285},  {4, 286, 286},  {5, 287, 287},
    {6, 288, 288},  {7, 289, 289},  {8, 290, 290},  {9, 291, 291},  {10, 292, 292}, {11, 293, 293},
    {12, 294, 294}, {13, 295, 295}, {31, 317, 317}, {32, 318, 318}, {14, 296, 296}, {15, 297, 297},
    {24, 309, 309}, {16, 298, 298}, {17, 299, 299}, {18, 300, 305}, {19, 302, 307}, {20, 303, 307},
    {21, 304, 307}, {22, 301, 307}, {23, 308, 308}, {25, 310, 310}, {26, 311, 311}, {29, 316, 316},
    {27, 312, 312}, {28, 313, 313}, {30, 314, 314}, {33, 315, 315},
};

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kExitPart = 1;
constexpr int32_t kDefaultPart = 27;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundBound = 13;
constexpr int32_t kPadColumn = 1;
constexpr int32_t kKeyColumn = 0;
constexpr int32_t kLastSlot = 2;
constexpr int32_t kNoPadType = 2;
constexpr int32_t kTouchIndex = 30;
constexpr int32_t kFixedText = 319;
constexpr int32_t kConflictText = 320;
constexpr int32_t kDefaultsQuestionText = 241;
constexpr int32_t kDefaultsDoneText = 242;
constexpr int32_t kHeadingText = 44;
constexpr int32_t kPadColumnText = 45;
constexpr int32_t kKeyColumnText = 46;
constexpr int32_t kClearHeld = 3;
constexpr int32_t kClearPressed = 4;
constexpr size_t kNameSize = 64;

// Shows the given message, or the numbered text when it is null. Without a scene the answer is 0,
// which the defaults question takes as a refusal.
int32_t ShowDialog(int32_t text, const char* message, int32_t buttons) {
  CGame* game = GetWindowGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return 0;
  const int32_t answer = scene->ShowSystemDialog(message != nullptr ? message : GetText(text), nullptr, nullptr, 0,
                                                 buttons, 5, 0, 0, 10, 0, 0, 0);
  // Drops the press that answered the dialog, so the menu does not take it as a choice of its own.
  ClearInputEdges();
  return answer;
}

int32_t LineOfIndex(int32_t configIndex) {
  for (int32_t i = 0; i < kKeyConfigLines; ++i) {
    if (KeyConfigOrder[i].configIndex == configIndex) return i;
  }
  return -1;
}

// The display text of the action of that name, else the name itself.
const char* ConflictName(const char* action) {
  const char* text = FindConfigActionText(action);
  return text != nullptr ? text : action;
}

// True on the tick when the second of the two buttons goes down while the first is held, in either
// order.
bool ClearingGesture() {
  return (IsMouseButtonHeld(kClearHeld) && IsMouseButtonTrigger(kClearPressed, 0)) ||
         (IsMouseButtonHeld(kClearPressed) && IsMouseButtonTrigger(kClearHeld, 0));
}

}  // namespace

// These actions cannot be rebound in the given column; ActOn answers them with a notice before any
// clearing or capture.
bool IsFixedBinding(int32_t configIndex, int32_t column) {
  if (column == kPadColumn) return (configIndex >= 0 && configIndex <= 3) || configIndex == kTouchIndex;
  return configIndex == 18;
}

void CKrQuiKeyConfigMenu::BindParts() {
  list = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("KEYCONFIGLIST", 0));
  caption = FindByName("ITEMCAPTION", 0);
}

void CKrQuiKeyConfigMenu::ShowHeading() {
  CKrQuiWindowBase* heading = FindByName("CATEGORYTEXT", 0);
  if (heading == nullptr) return;
  const char* format = GetText(kHeadingText);
  const char* columnName = GetText(KeyConfig.column == kPadColumn ? kPadColumnText : kKeyColumnText);
  char text[256] = "";
  // The format comes from the text table, so it is used only if it takes a string and a number;
  // otherwise the heading is left empty. Slots count from 0 but are shown from 1.
  if (FormatTakes(format, "sd")) std::snprintf(text, sizeof text, format, columnName, KeyConfig.slot + 1);
  heading->SetText(text);
}

void CKrQuiKeyConfigMenu::ShowHelp(int32_t line) {
  // Line -1, meaning no row under the cursor, leaves the caption as it is.
  if (line < 0 || line >= kKeyConfigLines) return;
  const KeyConfigLine& l = KeyConfigOrder[line];
  SetCaptionLines(caption, GetText(KeyConfig.column == kPadColumn ? l.padHelp : l.keyHelp), "");
}

// Starts over on the first slot with no capture running, since KeyConfig is global and keeps its
// values when a menu closes. The column opens on the pad unless the pad type says there is none.
void CKrQuiKeyConfigMenu::Refresh() {
  KeyConfig.slot = 0;
  KeyConfig.capturing = 0;
  KeyConfig.column = GetSystemData().Byte(kSysPadType) == kNoPadType ? kKeyColumn : kPadColumn;
  lastIndex = -1;
  if (list != nullptr) {
    ListEntry entries[kKeyConfigLines];
    for (int32_t i = 0; i < kKeyConfigLines; ++i) {
      // Each entry carries the config index as its id, so GetCursorId and decidedId give an index
      // and not a row.
      entries[i].id = KeyConfigOrder[i].configIndex;
      entries[i].text = GetConfigActionText(KeyConfigOrder[i].configIndex);
      entries[i].group = 0;
    }
    list->SetList(entries, kKeyConfigLines);
    list->Show(1, 0, 1);
    list->SetEnabled(1, 0, 1);
    list->SetActive(1, 0, 1);
    list->SetCursor(0, 1);
    lastIndex = 0;
    list->Show(1, 0, 1);
  }
  ShowHeading();
  CKrQuiWindowBase::Refresh();
}

// Polls once per Update until a press binds or cancels, and returns true on that tick only. In the
// key column a key or mouse button binds and a pad button cancels; in the pad column it is the
// other way round. The list stays inactive meanwhile, so the awaited press does not move its
// cursor.
bool CKrQuiKeyConfigMenu::CaptureStep() {
  if (list != nullptr) list->SetActive(0, 0, 0);
  const char* action = GetConfigActionName(KeyConfig.capturedIndex);
  const int32_t slot = KeyConfig.slot;
  uint32_t code = 0;
  int32_t ended = 0;  // 1 bound, 2 cancelled
  if (action == nullptr) {
    ended = 2;
  } else if (KeyConfig.column == kKeyColumn) {
    // This action takes no key in the key column: a key press cancels, while a mouse button still
    // binds.
    const bool touch = KeyConfig.capturedIndex == kTouchIndex;
    if (!touch && PollBindableKey(&code)) {
      SetKeyBinding(action, slot, code, 0);
      ended = 1;
    } else if (PollBindableMouse(&code)) {
      SetMouseBinding(action, slot, code, 0);
      ended = 1;
    } else if ((touch && PollBindableKey(&code)) || PollBindablePadButton(&code)) {
      ended = 2;
    }
  } else if (PollBindablePadButton(&code)) {
    SetPadBinding(action, slot, code, 0);
    ended = 1;
  } else if (IsActionTrigger("Up", 0) || IsActionTrigger("Down", 0) || IsActionTrigger("Left", 0) ||
             IsActionTrigger("Right", 0) || PollBindableKey(&code) || PollBindableMouse(&code)) {
    ended = 2;
  }
  if (ended == 0) return false;
  PlayWindowSound(ended == 1 ? kSoundBound : kSoundBack);
  if (list != nullptr) list->SetActive(1, 0, 1);
  KeyConfig.capturing = 0;
  return true;
}

void CKrQuiKeyConfigMenu::ActOn(int32_t configIndex, bool clearing) {
  if (IsFixedBinding(configIndex, KeyConfig.column)) {
    ShowDialog(kFixedText, nullptr, 1);
    return;
  }
  const char* action = GetConfigActionName(configIndex);
  if (action == nullptr) return;
  if (clearing) {
    if (KeyConfig.column == kKeyColumn) {
      ClearKeyBinding(action, KeyConfig.slot, 0);
    } else {
      ClearPadBinding(action, KeyConfig.slot, 0);
    }
    PlayWindowSound(kSoundBound);
    return;
  }
  // Only arms the capture. CaptureStep has already had its turn in this Update, so polling begins
  // with the next one.
  KeyConfig.capturing = 1;
  KeyConfig.capturedIndex = configIndex;
}

void CKrQuiKeyConfigMenu::TryExit() {
  char first[kNameSize] = "";
  char second[kNameSize] = "";
  // The search stops at the first clash, in the order keys, pad, mouse, so one pair is named at a
  // time and the menu stays open.
  if (FindKeyConflict(first, sizeof first, second, sizeof second, 0) ||
      FindPadConflict(first, sizeof first, second, sizeof second, 0) ||
      FindMouseConflict(first, sizeof first, second, sizeof second, 0)) {
    // Each name is cut to 63 characters, so the message stays bounded.
    const char* format = GetText(kConflictText);
    char message[256] = "";
    if (FormatTakes(format, "ss")) {
      std::snprintf(message, sizeof message, format, ConflictName(first), ConflictName(second));
    }
    ShowDialog(0, message, 1);
    return;
  }
  PlayWindowSound(kSoundBack);
  RequestClose();
  // The export writes the bindings into the system data's bytes, so it must come before the save
  // or the old ones would be stored.
  ExportKeyBindings(GetSystemData().bytes, kSystemDataBytes);
  SaveSystemData(GetSystemData());
}

// The order matters: a capture that ends returns at once, so its press is not read again as Back
// or Enter. One that goes on lets the rest run, with the button commands held off by the capturing
// test.
int32_t CKrQuiKeyConfigMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (deleteMark != 0) return 0;
  if (KeyConfig.capturing != 0 && CaptureStep()) return 0;

  // The cursor counts only while the list's focus is really held; otherwise -1 marks that no row
  // is shown.
  const int32_t shown =
      list != nullptr && list->focus != nullptr && list->focus->GetFocusCount() != 0 ? list->GetCursorId() : -1;
  const int32_t shownLine = shown >= 0 ? LineOfIndex(shown) : -1;
  if (shownLine != lastIndex) {
    lastIndex = shownLine;
    ShowHelp(shownLine);
  }

  if (!WindowPointerMode() && KeyConfig.capturing == 0 && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      // Back, the defaults button and Enter are turned into the same pending part and event that a
      // pointer hit records, so one block below serves both kinds of input.
      pendingPart = kExitPart;
      pendingEvent = kDecide;
    } else if (MenuMinimapTrigger()) {
      pendingPart = kDefaultPart;
      pendingEvent = kDecide;
    } else if (focus != nullptr && IsActionRepeat("Enter", 0)) {
      pendingPart = focus->params.partId;
      pendingEvent = kDecide;
    } else if (IsActionRepeat("PageL", 0) || IsActionRepeat("PageR", 0)) {
      const bool left = IsActionRepeat("PageL", 0);
      PlayWindowSound(kSoundDecide);
      // The slots of both columns form one ring of six pages. PageR from pad slot 2 leads to key
      // slot 0, and PageL from key slot 0 leads back to pad slot 2.
      KeyConfig.slot += left ? -1 : 1;
      if (KeyConfig.slot < 0 || KeyConfig.slot > kLastSlot) {
        KeyConfig.slot = left ? kLastSlot : 0;
        KeyConfig.column = KeyConfig.column == kPadColumn ? kKeyColumn : kPadColumn;
      }
      ShowHeading();
      // The two columns can have different help for the same line, so the caption is set again
      // though the cursor has not moved.
      ShowHelp(lastIndex);
    }
  }

  // The gesture takes precedence over a decided row, so a tick that clears a binding does not also
  // start capturing one.
  const bool clearing = ClearingGesture();
  int32_t configIndex = -1;
  if (clearing) {
    // Without a cursor entry the gesture names no action and does nothing.
    configIndex = list != nullptr ? list->GetCursorId() : -1;
  } else if (list != nullptr && list->decidedId >= 0) {
    PlayWindowSound(kSoundDecide);
    configIndex = list->decidedId;
  }
  // Guards against -1 and ids beyond the action table before the index is used for names and
  // bindings.
  if (configIndex >= 0 && configIndex < kConfigActionCount) ActOn(configIndex, clearing);

  if (pendingPart == kExitPart) {
    if (CKrQuiWindowBase* exit = FindByName("EXITBTN", 0); exit != nullptr && exit->CanAcceptInput()) {
      exit->SetFocused(1, 0);
      if (pendingEvent == kDecide) TryExit();
    }
  } else if (pendingPart == kDefaultPart) {
    if (CKrQuiWindowBase* reset = FindByName("DEFAULTBTN", 0); reset != nullptr && reset->CanAcceptInput()) {
      reset->SetFocused(1, 0);
      // The bindings are reset only on a non-zero answer to the two-button question; the notice
      // follows once both resets are done.
      if (pendingEvent == kDecide && ShowDialog(kDefaultsQuestionText, nullptr, 2) != 0) {
        SetDefaultKeys();
        ResetPadBindings(1);
        ShowDialog(kDefaultsDoneText, nullptr, 1);
      }
    }
  }
  // Clears the request even if its button could not accept input, so an old hit does not fire on a
  // later tick.
  pendingPart = -1;
  pendingEvent = 0;
  pendingWindow = nullptr;
  TickSelection(0);
  return result;
}

// Only records the hit; Update acts on it, which keeps dialogs and closing out of the pointer
// handling.
CKrQuiWindowBase* CKrQuiKeyConfigMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return RecordPointerHit(this, regionId, event, state, value, &pendingPart, &pendingEvent, &pendingWindow);
}

// Draws one row's binding for the current column and slot, as an icon if there is one and
// otherwise as text.
void DrawKeyConfigCell(CKrQuiDiaryListBtn* row, GraphicSystem*, CTexMgr*, TextRenderer* text, float x, float y,
                       float alpha, float) {
  const int32_t index = row->entryId;
  const char* action = GetConfigActionName(index);
  if (action == nullptr) return;
  // During a capture the other rows' bindings are hidden, which leaves the one being changed
  // standing alone.
  if (KeyConfig.capturing != 0 && index != KeyConfig.capturedIndex) return;
  CGame* game = GetWindowGame();
  const auto cx = static_cast<int32_t>(x + 180.0f);
  const auto cy = static_cast<int32_t>(y + 5.0f);
  const uint32_t colour = row->colour;
  bool drawn = false;
  char name[128] = "";
  if (KeyConfig.column == kKeyColumn) {
    uint8_t kind = kBindNone;
    uint32_t code = 0;
    if (game != nullptr && GetKeyBinding(action, KeyConfig.slot, &kind, &code, 0)) {
      if (kind == kBindKey) drawn = game->DrawKeyIcon(static_cast<int32_t>(code), cx, cy, alpha, 2.0f, colour, 0);
      if (kind == kBindMouse) drawn = game->DrawMouseIcon(static_cast<int32_t>(code), cx, cy, alpha, 2.0f, colour, 0);
    }
    // Reached both when the slot has no binding and when no icon was drawn, so the text covers the
    // two cases.
    if (!drawn) GetKeyBindingText(index, KeyConfig.slot, name, sizeof name);
  } else {
    uint32_t button = 0;
    if (game != nullptr && GetPadBinding(action, KeyConfig.slot, &button, 0)) {
      drawn = game->DrawPadButtonIcon(static_cast<int32_t>(button), cx, cy, alpha, 2.0f, colour, 0);
    }
    if (!drawn) GetPadBindingText(index, KeyConfig.slot, name, sizeof name);
  }
  if (!drawn && text != nullptr) {
    DrawShadowText(text, static_cast<float>(cx), static_cast<float>(cy), name, colour, 0.0f, alpha, 1.75f, 1.0f,
                   0.0f);
  }
}

namespace {

CKrQuiWindowBase* MakeKeyConfigMenu() { return new CKrQuiKeyConfigMenu; }

}  // namespace

// Ties the menu to class 86 and the cell drawer to number 7; the menu factory and the list reach
// this code through those numbers.
void RegisterKeyConfigMenuClasses() {
  RegisterMenuClass(86, &MakeKeyConfigMenu);
  SetListCellDrawer(7, &DrawKeyConfigCell);
}
