/*
 * Runs the in-game menu whose buttons open the save, load and delete screens and the sound and key
 * windows, or leave the scene. Key presses in Update and pointer hits in OnPointer both go through
 * the button handlers, which mark the button first and act only on the deciding state. The busy
 * counter keeps input out from the start of a save-data screen until the fade after it has run.
 * The leave word in the game's flags carries a leave from tick to tick, and while it is set the
 * buttons do not act.
 */
#include "ui/system_menu.h"

#include "core/save/save_slot.h"
#include "core/table/text_db.h"
#include "effect/scene_fade.h"
#include "game/saves/save_requests.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/menu_words.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "shell/global.h"
#include "ui/diary_list.h"
#include "ui/menu_caption.h"
#include "ui/menu_factory.h"
#include "ui/window_game.h"

namespace {

constexpr int32_t kDecide = 3;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundWarning = 46;
constexpr int32_t kLeaveQuestionText = 185;
constexpr int32_t kSaveWarningText = 186;
constexpr int32_t kTitleQuestionText = 165;
constexpr int32_t kSkipQuestionText = 166;
// Values of the leave word as Update treats them: 1 starts the fade and becomes 2 in the same
// tick, 2 becomes 100 once the fade is done, and 100 or 300 closes the menu.
constexpr int32_t kLeaveFading = 1;
constexpr int32_t kLeaveWaiting = 2;
constexpr int32_t kLeaveClose = 100;
constexpr int32_t kLeaveEndRun = 300;
constexpr int32_t kRenderStateScreenFilter = 33;

struct Help {
  int32_t part;
  int32_t text;
};
// The exit part has no entry, so SystemHelp gives false for it and the caption is emptied.
constexpr Help kHelp[] = {{kSystemSave, 135},  {kSystemLoad, 136},  {kSystemSound, 138}, {kSystemConfig, 139},
                          {kSystemDelete, 137}, {kSystemTitle, 140}, {kSystemSkip, 141}};

bool SystemHelp(int32_t partId, const char** title, const char** body) {
  for (const Help& h : kHelp) {
    if (h.part != partId) continue;
    *title = GetText(h.text);
    *body = nullptr;
    return true;
  }
  return false;
}

CGame* Game() { return GetWindowGame(); }
GameMain* Scene() {
  CGame* game = Game();
  return game != nullptr ? game->gameMain : nullptr;
}
// Gives a reference into the game's flags, so an assignment through it changes the stored word.
uint32_t& Word(CGame& game, uint32_t flag) { return game.flags.words[flag]; }
uint32_t FlagOf(uint32_t flag) {
  CGame* game = Game();
  return game != nullptr ? Word(*game, flag) : 0;
}
// OnTitleBtn sets the mark; from then on Update stops after the base step and pointer presses are
// dropped.
bool TitleReturning() {
  const GameMain* scene = Scene();
  return scene != nullptr && scene->leaveMark != 0;
}
bool SaveScreenRunning() { return SaveWorkerState() != kSaveOpNone; }

void FadeOut(int32_t mode, int32_t frames) {
  if (CGame* game = Game()) SceneFadeOut(&game->sceneFade, mode, frames);
}
void FadeIn(int32_t mode, int32_t frames) {
  if (CGame* game = Game()) SceneFadeIn(&game->sceneFade, mode, frames);
}

// Gives 0 when there is no scene, which callers that use the answer take as a refusal.
int32_t Ask(int32_t text, int32_t abandoned, int32_t dim, int32_t mode) {
  GameMain* scene = Scene();
  if (scene == nullptr) return 0;
  return scene->ShowSystemDialog(GetText(text), nullptr, nullptr, abandoned, 1, dim, mode, 0, 10, 0, 0, 0);
}

// The captured menu backdrop goes to the delayed release and is forgotten.
void DropBackdrop() {
  CGame* game = Game();
  // A negative handle means no backdrop is held, so a second call releases nothing.
  if (game == nullptr || game->thumbnailTexture < 0) return;
  if (game->kernel != nullptr) game->kernel->DeferTextureRelease(game->thumbnailTexture);
  game->thumbnailTexture = -1;
}

// The operation comes as a member pointer, so enabling, activating and showing share one lookup,
// and a name the layout lacks is skipped.
void Set(CKrQuiWindowBase* menu, const char* name, void (CKrQuiWindowBase::*op)(int32_t, int32_t, int32_t),
         int32_t on, int32_t immediate) {
  if (CKrQuiWindowBase* w = menu->FindByName(name, 0)) (w->*op)(on, immediate, 1);
}
// Disabled and inactive.
void Lock(CKrQuiWindowBase* menu, const char* name) {
  Set(menu, name, &CKrQuiWindowBase::SetEnabled, 0, 1);
  Set(menu, name, &CKrQuiWindowBase::SetActive, 0, 1);
}

}  // namespace

CKrQuiWindowBase* MarkMenuButton(CKrQuiWindowBase* menu, const char* name) {
  CKrQuiWindowBase* button = menu->FindByName(name, 0);
  // The handlers take null as a refusal: a button that is absent or takes no input is neither
  // marked nor acted on, whatever the state.
  if (button == nullptr || !button->CanAcceptInput()) return nullptr;
  button->SetFocused(1, 0);
  return button;
}

// The remembered id limits caption writes to changes of focus; -1 stands for a caption already
// emptied, so that is done once and not on each tick.
void StepHelpCaption(const CKrQuiWindowBase* menu, CKrQuiWindowBase* caption, int32_t* lastCaptionId,
                     CaptionLinesOf lines) {
  const CKrQuiWindowBase* focused = menu->focus;
  if (focused == nullptr || focused->GetFocusCount() == 0) {
    if (*lastCaptionId != -1) {
      SetCaptionItem(caption, -1);
      *lastCaptionId = -1;
    }
    return;
  }
  const int32_t id = focused->params.partId;
  if (id == *lastCaptionId) return;
  *lastCaptionId = id;
  const char* title = nullptr;
  const char* body = nullptr;
  // A part without help of its own (the Back button) must not keep the
  // help of the part the focus left.
  if (!lines(id, &title, &body)) title = body = nullptr;
  SetCaptionLines(caption, title, body);
}

void CKrQuiSystemMenu::BindParts() { caption = FindByName("ITEMCAPTION", 0); }

// Sets the buttons from the game's state after the base refresh. Later blocks override earlier
// ones, so the script rules at the end win.
void CKrQuiSystemMenu::Refresh() {
  CKrQuiWindowBase::Refresh();
  SetCaptionLines(caption, nullptr, nullptr);
  if (SavingDisabledWord != 0) Set(this, "SAVEBTN", &CKrQuiWindowBase::SetEnabled, 0, 1);
  if (FlagOf(kMemoryRunActive) != 0) {
    Set(this, "SAVEBTN", &CKrQuiWindowBase::SetEnabled, 0, 1);
    Set(this, "TITLEBTN", &CKrQuiWindowBase::SetEnabled, 0, 1);
    Set(this, "TITLEBTN", &CKrQuiWindowBase::Show, 0, 1);
    Set(this, "SKIPBTN", &CKrQuiWindowBase::SetEnabled, 1, 0);
    Set(this, "SKIPBTN", &CKrQuiWindowBase::Show, 1, 0);
  } else {
    Set(this, "SKIPBTN", &CKrQuiWindowBase::SetEnabled, 0, 0);
    Set(this, "SKIPBTN", &CKrQuiWindowBase::Show, 0, 0);
    // Hidden when neither memory word is set; a script menu of kind 2 shows it again below.
    if (FlagOf(kMemoryRunBackFlag) == 0) Set(this, "SYSTEMBACK", &CKrQuiWindowBase::Show, 0, 0);
  }
  // Kind 1 locks title, load and save. Kind 2 locks title, load, sound and configuration, but
  // leaves the save button as the blocks above set it.
  if (MenuOpenedByScript != 0) {
    Lock(this, "TITLEBTN");
    Lock(this, "LOADBTN");
    if (MenuOpenedByScript == 1) Lock(this, "SAVEBTN");
    if (MenuOpenedByScript == 2) {
      Set(this, "SYSTEMBACK", &CKrQuiWindowBase::Show, 1, 1);
      Lock(this, "SOUNDBTN");
      Lock(this, "CONFIGBTN");
    }
  }
}

int32_t CKrQuiSystemMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                 float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // Draw clears this mark; until then the whole step is skipped, counters and keys included.
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (TitleReturning()) return 0;
  CGame* game = Game();
  // Read once, so a stage written below acts on a later tick. Without a game it is 0, so a value
  // other than 0 also proves the game pointer for the stages below.
  const uint32_t leave = game != nullptr ? Word(*game, kMenuLeaveFlag) : 0;

  // A save-data screen starts the counter at 1 and it waits at 6. Once the screen has closed, the
  // tick at 6 starts the fade-in and the count runs 7 to 11, then 0. A screen that closes early,
  // say at 3, still counts through 6, so the fade-in is not missed.
  if (!SaveScreenRunning() && leave == 0) {
    if (busy == kBusyHold) FadeIn(5, 5);
    if (busy >= 1 && busy < kBusyLast) {
      ++busy;
    } else if (busy == kBusyLast) {
      busy = 0;
    }
  } else {
    // A leave word alone also lifts the counter from 0 to 1, which closes the key branch below.
    if (busy < kBusyHold) ++busy;
    // The presses made on the save screen must not reach the menu.
    ClearInputEdges();
  }

  if (leave == kLeaveFading) {
    FadeOut(6, 5);
    Word(*game, kMenuLeaveFlag) = kLeaveWaiting;
  } else if (leave == kLeaveWaiting) {
    if (SceneFadeBusy(&game->sceneFade) == 0) Word(*game, kMenuLeaveFlag) = kLeaveClose;
  } else if (leave != 0) {
    RequestClose();
    return 1;
  }

  if (busy == 0) {
    if (!WindowPointerMode() && CanAcceptInput()) {
      // Back is tested first, so it wins when both keys come in one tick. It still passes through
      // MarkButton and does nothing while EXITBTN takes no input.
      if (IsActionRepeat("Back", 0)) {
        OnExitBtn(kDecide);
      } else if (focus != nullptr && IsActionRepeat("Enter", 0)) {
        Dispatch(focus->params.partId, kDecide);
      }
    }
    StepHelpCaption(this, caption, &lastCaptionId, &SystemHelp);
  }
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* CKrQuiSystemMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // The hit is handed back even when its press is dropped.
  if (hit == nullptr || TitleReturning() || SaveScreenRunning() || FlagOf(kMenuLeaveFlag) != 0 || busy != 0)
    return hit;
  const int32_t part = ListRowPartHit(hit, regionId, value, hit->params.partId, 1);
  if (part >= 0) Dispatch(part, static_cast<int32_t>(state));
  return hit;
}

bool CKrQuiSystemMenu::Dispatch(int32_t partId, int32_t state) {
  switch (partId) {
    case kSystemExit: OnExitBtn(state); return true;
    case kSystemSave: OnSaveBtn(state); return true;
    case kSystemLoad: OnLoadBtn(state); return true;
    case kSystemSound: OnSoundBtn(state); return true;
    case kSystemConfig: OnConfigBtn(state); return true;
    case kSystemDelete: OnDeleteBtn(state); return true;
    case kSystemTitle: OnTitleBtn(state); return true;
    case kSystemSkip: OnSkipBtn(state); return true;
    default: return false;
  }
}

CKrQuiWindowBase* CKrQuiSystemMenu::MarkButton(const char* name) { return MarkMenuButton(this, name); }

void CKrQuiSystemMenu::OnExitBtn(int32_t state) {
  if (MarkButton("EXITBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundBack);
  // Only a menu of kind 2 asks first; the answer 0 keeps it open.
  if (MenuOpenedByScript == 2 && Ask(kLeaveQuestionText, 1, 5, 0) == 0) return;
  RequestClose();
}

void CKrQuiSystemMenu::OnSaveBtn(int32_t state) {
  if (MarkButton("SAVEBTN") == nullptr || state != kDecide) return;
  if (SaveWarningWord != 0) {
    PlayWindowSound(kSoundWarning);
    // The answer is not used: the warning is shown and the save goes on.
    Ask(kSaveWarningText, 1, 5, 1);
  } else {
    PlayWindowSound(kSoundDecide);
  }
  FadeOut(5, 5);
  CGame* game = Game();
  GameMain* scene = Scene();
  if (scene != nullptr) scene->MakeSaveTemp(0);
  // Tested only after MakeSaveTemp has run, because the save screen is handed this buffer.
  if (game == nullptr || game->loadBuffer == nullptr) {
    // No snapshot, no save screen: the menu fades back in.
    FadeIn(5, 1);
    // busy is still 0 here, so Update would not start the fade-in by itself.
    return;
  }
  busy = 1;
  if (game->kernel != nullptr) game->kernel->SetRenderState(kRenderStateScreenFilter, 0, 0);
  StartSaveScreen(*game, game->loadBuffer, kSaveImageBytes);
}

void CKrQuiSystemMenu::OnLoadBtn(int32_t state) {
  if (MarkButton("LOADBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  FadeOut(5, 5);
  // Set even when there is no game to start a screen; the counter then runs out and input returns.
  busy = 1;
  if (CGame* game = Game()) StartLoadScreen(*game);
}

void CKrQuiSystemMenu::OnDeleteBtn(int32_t state) {
  if (MarkButton("DELETEBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  FadeOut(5, 5);
  busy = 1;
  if (CGame* game = Game()) StartDeleteScreen(*game);
}

void CKrQuiSystemMenu::OnSoundBtn(int32_t state) {
  if (MarkButton("SOUNDBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  // Unlike the save-data screens, this needs neither a fade nor the busy counter.
  if (GameMain* scene = Scene()) scene->OpenMenuWindow("SOUNDOPTMENU", 0.0f, 0.0f, 0, nullptr, 0);
}

void CKrQuiSystemMenu::OnConfigBtn(int32_t state) {
  if (MarkButton("CONFIGBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  if (GameMain* scene = Scene()) scene->OpenMenuWindow("KEYCONFIGMENU", 0.0f, 0.0f, 0, nullptr, 0);
}

void CKrQuiSystemMenu::OnTitleBtn(int32_t state) {
  if (MarkButton("TITLEBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  if (Ask(kTitleQuestionText, 0, 7, 0) == 0) return;
  FadeOut(0, 10);
  // The menu is not closed here; the mark keeps further buttons from being decided during the
  // fade.
  if (GameMain* scene = Scene()) scene->leaveMark = 1;
  DropBackdrop();
}

void CKrQuiSystemMenu::OnSkipBtn(int32_t state) {
  if (MarkButton("SKIPBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  if (Ask(kSkipQuestionText, 0, 7, 0) == 0) return;
  CGame* game = Game();
  if (game != nullptr && Word(*game, kMemoryRunActive) != 0) {
    // 300 passes over the fade and wait stages, so Update goes straight to the close.
    Word(*game, kMenuLeaveFlag) = kLeaveEndRun;
    FadeOut(0, 1);
  }
  DropBackdrop();
}

// 26 is the layout type id under which the factory makes this menu.
void RegisterSystemMenuClasses() { RegisterMenuClass(26, &MakeMenuClass<CKrQuiSystemMenu>); }
