/*
 * Runs two option menus over one shared settings record. In the sound menu, keys arrive through
 * Update and MoveCursor and touches through OnPointer, and both end in ApplyVolumeSlider,
 * ApplyState, OnExitBtn or OnDefaultBtn. The extra-option menu is driven by ExOptionTable: Refresh
 * counts each row's values and fills the list, input is first recorded as pending, and Update then
 * acts on it through StepLine or ResetOptions. The record is saved in the sound menu's OnExitBtn,
 * so what the extra menu changes rests in memory until then.
 */
#include "ui/option_menus.h"

#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/game_state.h"
#include "core/sys/format_check.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/menu_words.h"
#include "graphics/device/game_window.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/crt.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "ui/diary_list.h"
#include "ui/menu_caption.h"
#include "ui/menu_factory.h"
#include "ui/menu_widgets.h"
#include "ui/system_menu.h"
#include "ui/window_game.h"
#include "ui/window_tick.h"

namespace {

// The input state that carries out a button's action. The handlers take other values as a mark
// only, so a button can light up without acting.
constexpr int32_t kDecide = 3;
constexpr int32_t kSoundDecide = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundCursor = 2;
constexpr int32_t kSoundRefused = 6;
constexpr int32_t kDefaultsQuestionText = 167;
constexpr int32_t kExDefaultsQuestionText = 168;
constexpr int32_t kDifficultyQuestionText = 170;
constexpr int32_t kDifficultyLockedText = 171;
constexpr int32_t kWindowSizeText = 423;
constexpr int32_t kVoiceSampleEven = 19;
constexpr int32_t kVoiceSampleOdd = 20;
constexpr uint32_t kSampleTapMs = 500;
// The levels the sound menu's own reset gives the channels.
constexpr int32_t kDefaultBgmLevel = 4;
constexpr int32_t kDefaultSeLevel = 6;
constexpr int32_t kDefaultVoiceLevel = 6;
constexpr int32_t kLevelMax = 9;
constexpr int32_t kCommandStates = 2;
constexpr float kShadowBoundStart = 16.0f;
constexpr float kShadowBoundFar = 200.0f;

CGame* Game() { return GetWindowGame(); }
GameMain* Scene() {
  CGame* game = Game();
  return game != nullptr ? game->gameMain : nullptr;
}

// Shows a system dialog and hands its answer back, so callers branch on it within the same call.
// Without a scene nothing is shown and the result is 0, which the callers treat as a refusal. Mode
// 0 goes with questions whose answer is tested, mode 1 with the difficulty lock notice, whose
// answer is ignored.
int32_t Ask(int32_t text, int32_t abandoned, int32_t mode) {
  GameMain* scene = Scene();
  if (scene == nullptr) return 0;
  const int32_t answer =
      scene->ShowSystemDialog(GetText(text), nullptr, nullptr, abandoned, 1, 5, mode, 0, 10, 0, 0, 0);
  // The key that answered must not act again in the menu: a question asked
  // while the cursor moves comes before the menu reads "Back".
  ClearInputEdges();
  return answer;
}

bool Repeat(const char* key, const char* stick) { return IsActionRepeat(key, 0) || IsActionRepeat(stick, 0); }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

struct SoundHelp {
  int32_t part;
  int32_t title;
  int32_t body;  // 0: none
};
constexpr SoundHelp kSoundHelp[] = {{kSoundOptBgm, 142, 0},
                                    {kSoundOptSe, 143, 0},
                                    {kSoundOptVoice, 144, 0},
                                    {kSoundOptCommand, 145, 0},
                                    {kSoundOptDifficulty, 146, 147}};

// Handed to StepHelpCaption as its text source. A part that is not in the table returns false and
// leaves both outputs untouched, so the result must be tested before they are read.
bool SoundHelpLines(int32_t partId, const char** title, const char** body) {
  for (const SoundHelp& h : kSoundHelp) {
    if (h.part != partId) continue;
    *title = GetText(h.title);
    *body = h.body != 0 ? GetText(h.body) : nullptr;
    return true;
  }
  return false;
}

// ---- the extra options' apply operations ----

void ApplyWindowModeChange() { RequestModeChange(kModeWindowMode); }
void ApplyFrameRate() {
  DecodeFrameRate();
  ApplyFrameRateCode();
}
void ApplyVSync() { ApplySysFlag18(); }
void ApplyMultisample() {
  CGame* game = Game();
  if (game != nullptr && game->kernel != nullptr) game->kernel->ApplyMsaaSetting();
  RequestModeChange(kModeMultisample);
}
// The shadow mode: the scene's models and every character's take it again.
void ReapplyModelSettings() {
  if (GameMain* scene = Scene()) scene->RefreshShadowFlags();
}
void ApplyShadowSize() {
  CGame* game = Game();
  if (game == nullptr) return;
  game->ReleaseShadowTarget();
  game->CreateShadowTarget();
}
void ApplyViewRange() {
  if (GameMain* scene = Scene()) scene->camera.SetShadowBound(kShadowBoundStart, kShadowBoundFar);
}

}  // namespace

// ---- sound options ------------------------------------------------------------------

void CKrQuiSoundOptionMenu::SetSliderValue(CKrQuiSlider* slider, int32_t value) {
  if (slider == nullptr) return;
  slider->value = value < slider->minValue ? slider->minValue : value > slider->maxValue ? slider->maxValue : value;
}

// States run from 0 to stateLimit - 1. A step past either end stays there and does not wrap,
// unlike the rows in StepLine: with two states, 1 + 1 = 2 is held at 1.
void CKrQuiSoundOptionMenu::SetStateValue(CKrQuiTextState* state, int32_t value) {
  if (state == nullptr) return;
  state->stateCurrent = value < 0 ? 0 : value >= state->stateLimit ? state->stateLimit - 1 : value;
}

// The levels come from the sound channels, not from the settings record, so code that changes
// levels must set the channels before calling this, as OnDefaultBtn does. Without a game the
// sliders show 0. The two arrays are paired by index and must keep the same order.
void CKrQuiSoundOptionMenu::LoadSliders() {
  CGame* game = Game();
  const int32_t levels[3] = {game != nullptr ? game->bgm.GetBGMVolumeLevel() : 0,
                             game != nullptr ? game->soundTable.GetSEVolumeLevel() : 0,
                             game != nullptr ? game->soundTable.GetVoiceVolumeLevel() : 0};
  CKrQuiSlider* sliders[3] = {bgmSlider, seSlider, voiceSlider};
  for (int32_t i = 0; i < 3; ++i) {
    if (sliders[i] == nullptr) continue;
    sliders[i]->maxValue = kLevelMax;
    sliders[i]->minValue = 0;
    sliders[i]->value = levels[i];
  }
}

// A name that is not found, or that belongs to a widget of another class, leaves its pointer null;
// the rest of the menu tests for that and skips the widget.
void CKrQuiSoundOptionMenu::BindParts() {
  bgmSlider = dynamic_cast<CKrQuiSlider*>(FindByName("BGMSLIDER", 0));
  seSlider = dynamic_cast<CKrQuiSlider*>(FindByName("SESLIDER", 0));
  voiceSlider = dynamic_cast<CKrQuiSlider*>(FindByName("VOICESLIDER", 0));
  commandState = dynamic_cast<CKrQuiTextState*>(FindByName("AISTATE", 0));
  difficultyState = dynamic_cast<CKrQuiTextState*>(FindByName("DIFFICULTSTATE", 0));
  caption = FindByName("ITEMCAPTION", 0);
  LoadSliders();
  if (commandState != nullptr) {
    commandState->stateLimit = kCommandStates;
    // The stored byte is held to 0 or 1, so a record that contains 5 selects state 1 and not a
    // state that does not exist.
    commandState->stateCurrent = Clamp(GetSystemData().Byte(kSysCommandMode), 0, kCommandStates - 1);
  }
  if (difficultyState != nullptr) {
    const CGame* game = Game();
    const int32_t level = game != nullptr ? game->GetDifficulty() : 2;
    // The limit is the current difficulty, so the player can lower it but not go above the level
    // the menu was bound with. At level 3 the states are 0 to 2 and 2 is selected. After a change
    // to level 2 the limit is still 3, so returning to 3 stays possible until BindParts runs
    // again.
    difficultyState->stateLimit = level;
    difficultyState->stateCurrent = Clamp(level - 1, 0, level - 1);
  }
}

int32_t CKrQuiSoundOptionMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                      float clipTop, float clipRight, float clipBottom, int32_t extra) {
  // While drawPending is set, the child windows are not updated and no input is read.
  if (drawPending != 0) return 0;
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  // The chain carries out at most one action per update, with Back tested first. Pointer mode is
  // left to OnPointer, which reaches the same two button handlers. Keys pass kDecide at once, as a
  // key press has no stage that only marks.
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      OnExitBtn(kDecide);
    } else if (MenuMinimapTrigger()) {
      OnDefaultBtn(kDecide);
    } else if (IsActionTrigger("PageR", 0)) {
      PlayWindowSound(kSoundDecide);
      if (GameMain* scene = Scene()) scene->OpenMenuWindow("EXOPTIONMENU", 0.0f, 0.0f, 0, nullptr, 0);
    } else if (IsActionRepeat("Enter", 0)) {
      // Uses the caption id as it stood before StepHelpCaption gets its address below, so the
      // choice rests on the state from before this update's caption step.
      PlayOptionSample(lastCaptionId);
    }
  }
  StepHelpCaption(this, caption, &lastCaptionId, &SoundHelpLines);
  TickSelection(0);
  return result;
}

// Left and right change the focused slider or state, up and down move the focus, and one direction
// at most acts per call. In pointer mode the focus merely follows the marked window and no value
// changes here.
void CKrQuiSoundOptionMenu::MoveCursor() {
  if (focusEnabled == 0 || IsActive() == 0) return;
  if (WindowPointerMode()) {
    if (CKrQuiWindowBase* marked = FindFocused()) focus = marked;
    return;
  }
  // Both casts give null when nothing is focused or the focus is another kind of window; left and
  // right then change nothing.
  auto* slider = dynamic_cast<CKrQuiSlider*>(focus);
  auto* state = dynamic_cast<CKrQuiTextState*>(focus);
  bool sliderMarked = false;
  bool stateMarked = false;
  int32_t step = 0;
  if (Repeat("Right", "LS_R")) {
    step = 1;
  } else if (Repeat("Left", "LS_L")) {
    step = -1;
  } else if (Repeat("Up", "LS_U")) {
    MoveFocusSpatial(0.0f, -1.0f);
  } else if (Repeat("Down", "LS_D")) {
    MoveFocusSpatial(0.0f, 1.0f);
  } else if (focus == nullptr) {
    // With nothing focused and no direction pressed, a diagonal search to the lower right looks
    // for a first widget. As the Down branch shows, positive y points down.
    MoveFocusSpatial(0.7071f, 0.7071f);
  }
  if (step != 0 && slider != nullptr) {
    SetSliderValue(slider, slider->value + step);
    sliderMarked = true;
  } else if (step != 0 && state != nullptr) {
    SetStateValue(state, state->stateCurrent + step);
    stateMarked = true;
  }
  if (focus != nullptr) {
    cursorShown = 1;
    focus->SetFocused(1, 0);
  }
  // Applied after the focus is marked, because ApplyState can open a dialog and put the state's
  // old value back.
  if (sliderMarked) ApplyVolumeSlider(slider);
  if (stateMarked) ApplyState(state);
}

void CKrQuiSoundOptionMenu::ApplyState(CKrQuiTextState* state) {
  PlayWindowSound(kSoundCursor);
  if (state == commandState) {
    GetSystemData().SetByte(kSysCommandMode, static_cast<uint8_t>(state->stateCurrent));
    return;
  }
  if (state != difficultyState) return;
  CGame* game = Game();
  if (game == nullptr) return;
  // States count from 0 and difficulties from 1, hence the + 1 here and the - 1 wherever the
  // display is put back: level 3 is state 2.
  const int32_t wanted = state->stateCurrent + 1;
  const int32_t current = game->GetDifficulty();
  // The lock is tested before the case of no change, so in a locked game a step brings up the
  // notice even when clamping left the state where it was.
  if (DifficultyLockWord != 0) {
    PlayWindowSound(kSoundRefused);
    Ask(kDifficultyLockedText, 0, 1);
    state->stateCurrent = current - 1;
    return;
  }
  if (wanted == current) return;
  // Asked once a game: the confirmation lasts with the game and its saves.
  GameMain* scene = game->gameMain;
  // Without a scene Ask returns 0, so the change is turned down and the display restored. The
  // confirmation is stored only after a yes; after a refusal the next attempt asks again.
  if (scene == nullptr || scene->difficultyConfirmed == 0) {
    if (Ask(kDifficultyQuestionText, 0, 0) == 0) {
      state->stateCurrent = current - 1;
      return;
    }
    if (scene != nullptr) scene->difficultyConfirmed = 1;
  }
  SetDifficulty(wanted);
}

void CKrQuiSoundOptionMenu::ApplyVolumeSlider(CKrQuiWindowBase* window) {
  CGame* game = Game();
  auto* slider = dynamic_cast<CKrQuiSlider*>(window);
  if (game == nullptr || slider == nullptr) return;
  const int32_t v = slider->value;
  SystemData& data = GetSystemData();
  // Starts equal to the new level, so a slider that is none of the three stays silent. For the
  // others the cursor sound needs a real change: a step right at level 9 is clamped back to 9 and
  // makes no sound, and neither does a drag that rests on one level.
  int32_t before = v;
  if (slider == bgmSlider) {
    before = game->bgm.GetBGMVolumeLevel();
    game->bgm.SetBGMVolumeLevel(v);
    data.SetByte(kSysMusicLevel, static_cast<uint8_t>(v));
  } else if (slider == seSlider) {
    before = game->soundTable.GetSEVolumeLevel();
    game->soundTable.SetSEVolumeLevel(v);
    // The effect slider drives the environment effects too; they get the same level and share its
    // byte in the record.
    game->envSe.SetEnvSEVolumeLevel(v);
    data.SetByte(kSysSELevel, static_cast<uint8_t>(v));
  } else if (slider == voiceSlider) {
    before = game->soundTable.GetVoiceVolumeLevel();
    game->soundTable.SetVoiceVolumeLevel(v);
    data.SetByte(kSysVoiceLevel, static_cast<uint8_t>(v));
  }
  if (v != before) PlayWindowSound(kSoundCursor);
}

void CKrQuiSoundOptionMenu::PlayOptionSample(int32_t partId) {
  if (partId == kSoundOptSe) {
    PlayWindowSound(kSoundDecide);
    return;
  }
  // The music slider has no sample, so it ends here. For the voice slider a random bit picks one
  // of two voices, played at the controlled character's position when there is one and without a
  // position otherwise.
  if (partId != kSoundOptVoice) return;
  CGame* game = Game();
  if (game == nullptr) return;
  const int32_t voice = (crt::rand() & 1) != 0 ? kVoiceSampleOdd : kVoiceSampleEven;
  if (game->ControlledCharacter != nullptr) {
    game->soundTable.PlaySEOrVoiceAt(voice, &game->ControlledCharacter->GetPos()->x, 100, 0, 0, 0, 1.0f, 1);
  } else {
    game->soundTable.PlaySEOrVoice(voice, 100, 0, 0, 1, 1);
  }
}

CKrQuiWindowBase* CKrQuiSoundOptionMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state,
                                                   uint32_t value) {
  if (IsVisible() == 0) return nullptr;
  CKrQuiWindowBase* hit = CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  if (hit == nullptr) return hit;
  const int32_t part = ListRowPartHit(hit, regionId, value, hit->params.partId, 1);
  // The touch state is passed on as the button's state, so a touch can mark the button first and
  // act once the state is 3.
  if (part == kOptionExitPart) OnExitBtn(static_cast<int32_t>(state));
  if (part == kOptionDefaultPart) OnDefaultBtn(static_cast<int32_t>(state));
  if (hit != bgmSlider && hit != seSlider && hit != voiceSlider) return hit;
  const TouchGesture* gesture = WindowGesture();
  // A slider is applied on each event of a running gesture, so the level is heard while dragging.
  // The sample is kept for a tap, meaning a gesture that ended without movement in under 500 ms. A
  // 300 ms drag that moved plays none.
  if (gesture == nullptr || gesture->GetDragState() == 0) return hit;
  ApplyVolumeSlider(hit);
  if (gesture->GetDragState() == kGestureEnded && gesture->dragMoved == 0 && gesture->dragDuration < kSampleTapMs)
    PlayOptionSample(hit->params.partId);
  return hit;
}

// The button is marked before the state is tested, so a state other than 3 still marks it. If
// MarkMenuButton returns null, nothing is closed or saved.
void CKrQuiSoundOptionMenu::OnExitBtn(int32_t state) {
  if (MarkMenuButton(this, "EXITBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundBack);
  RequestClose();
  // Leaving by key or by pointer keeps what the player set.
  SaveSystemData(GetSystemData());
}

// Resets the three volume levels only; the command mode and the difficulty keep their values.
// Refusing the question leaves everything as it was.
void CKrQuiSoundOptionMenu::OnDefaultBtn(int32_t state) {
  if (MarkMenuButton(this, "DEFAULTBTN") == nullptr || state != kDecide) return;
  PlayWindowSound(kSoundDecide);
  if (Ask(kDefaultsQuestionText, 0, 0) == 0) return;
  CGame* game = Game();
  if (game == nullptr) return;
  game->soundTable.SetSEVolumeLevel(kDefaultSeLevel);
  game->envSe.SetEnvSEVolumeLevel(kDefaultSeLevel);
  game->bgm.SetBGMVolumeLevel(kDefaultBgmLevel);
  game->soundTable.SetVoiceVolumeLevel(kDefaultVoiceLevel);
  // The record follows the levels the player now hears, so that leaving
  // stores them.
  SystemData& data = GetSystemData();
  data.SetByte(kSysMusicLevel, kDefaultBgmLevel);
  data.SetByte(kSysSELevel, kDefaultSeLevel);
  data.SetByte(kSysVoiceLevel, kDefaultVoiceLevel);
  // Must come after the channels are set, since the sliders are read back from them.
  LoadSliders();
}

// ---- extra options ------------------------------------------------------------------

ExOptionRow ExOptionTable[kExOptionRows] = {
    {378, 256, -1, nullptr, {-1}, 0},
    {379, 257, 17, &ApplyWindowModeChange, {424, 425, 426, -1}, 0},
    {385, 263, 10, &ApplyFrameRate, {454, 453, 452, 451, -1}, 0},
    {380, 258, 18, &ApplyVSync, {427, 428, -1}, 0},
    {384, 262, 16, &ApplyMultisample, {443, 444, 445, 446, 447, -1}, 0},
    {382, 260, 15, nullptr, {432, 433, 434, 435, 436, 437, 438, -1}, 0},
    {389, 271, 14, nullptr, {462, 463, 464, -1}, 0},
    {390, 272, 23, nullptr, {427, 428, -1}, 0},
    {391, 273, 48, nullptr, {393, 394, 395, 396, 397, -1}, 0},
    {392, 274, 49, nullptr, {398, 399, 400, 401, 402, -1}, 0},
    {403, 275, 24, nullptr, {476, 477, 478, 479, -1}, 0},
    {406, 278, 28, &ReapplyModelSettings, {473, 474, 475, -1}, 0},
    {404, 276, 26, &ApplyShadowSize, {465, 466, 467, 468, -1}, 0},
    {405, 277, 27, &ApplyViewRange, {469, 470, 471, 472, -1}, 0},
    {407, 279, 29, nullptr, {427, 428, -1}, 0},
    {408, 280, 50, nullptr, {427, 428, -1}, 0},
    {409, 281, 47, nullptr, {427, 428, -1}, 0},
    {377, 270, 12, nullptr, {458, 459, 460, 461, -1}, 0},
    {386, 264, 11, nullptr, {455, 456, 457, -1}, 0},
    {387, 265, 45, nullptr, {427, 428, -1}, 0},
    {388, 266, 52, nullptr, {480, 481, -1}, 0},
};

namespace {

constexpr int32_t kWindowSizeLine = 0;
constexpr int32_t kCaptionByValueLine = 20;
constexpr int32_t kCaptionByValueOther = 267;

bool ValidLine(int32_t line) { return line >= 0 && line < kExOptionRows; }

}  // namespace

void CountExOptionValues() {
  for (ExOptionRow& row : ExOptionTable) {
    int32_t n = 0;
    while (n < ExOptionRow::kValues && row.values[n] != -1) ++n;
    row.valueCount = n;
  }
}

int32_t ExOptionHelpText(int32_t line) {
  if (!ValidLine(line)) return 0;
  const ExOptionRow& row = ExOptionTable[line];
  // The last row has two help texts: 266 from the table while its settings byte is 0, and 267 for
  // other values.
  if (line == kCaptionByValueLine && GetSystemData().Byte(static_cast<uint32_t>(row.settingsByte)) != 0)
    return kCaptionByValueOther;
  return row.helpText;
}

void ExOptionValueText(int32_t line, char* out, uint32_t size) {
  if (out == nullptr || size == 0) return;
  // Set first, so that an invalid line leaves the caller with an empty string and not with old
  // buffer contents.
  out[0] = '\0';
  if (!ValidLine(line)) return;
  if (line == kWindowSizeLine) {
    // The format comes from data: it is used only when it takes two numbers.
    const char* format = GetText(kWindowSizeText);
    if (FormatTakes(format, "dd")) {
      std::snprintf(out, size, format, GetWindowWidth(), GetWindowHeight());
    } else {
      std::snprintf(out, size, "%d x %d", GetWindowWidth(), GetWindowHeight());
    }
    return;
  }
  const ExOptionRow& row = ExOptionTable[line];
  const int32_t v = GetSystemData().Byte(static_cast<uint32_t>(row.settingsByte));
  // The text is passed as an argument to "%s", so a percent sign in it is printed and not read as
  // a format.
  std::snprintf(out, size, "%s", v >= 0 && v < row.valueCount ? GetText(row.values[v]) : "???");
}

void CKrQuiExOptionMenu::BindParts() {
  list = dynamic_cast<CKrQuiDiaryListMenu*>(FindByName("EXOPTIONLIST", 0));
  caption = FindByName("ITEMCAPTION", 0);
}

// Each entry's id is its line number, which lets GetCursorId, StepLine and DrawExOptionCell index
// ExOptionTable directly. Reordering the table must also keep the lines that are addressed by
// number, 0 for the window size and 20 for the help that follows its value.
void CKrQuiExOptionMenu::Refresh() {
  CountExOptionValues();
  if (list != nullptr) {
    ListEntry entries[kExOptionRows];
    for (int32_t i = 0; i < kExOptionRows; ++i) {
      entries[i].id = i;
      entries[i].text = GetText(ExOptionTable[i].nameText);
      entries[i].group = 0;
    }
    list->SetList(entries, kExOptionRows);
    list->Show(1, 0, 1);
    list->SetEnabled(1, 0, 1);
    list->SetActive(1, 0, 1);
    // Goes back to the line the cursor was on at the last Update. A remembered -1 matches no
    // entry, and the cursor starts on the first line.
    int32_t at = 0;
    for (int32_t i = 0; i < kExOptionRows; ++i) {
      if (entries[i].id == ExOptionLastLine) at = i;
    }
    list->SetCursor(at, 1);
    list->Show(1, 0, 1);
  }
  // No line has the number -1, so the next Update that finds a line under the cursor writes its
  // help, even if it is the same line as before.
  lastIndex = -1;
  CKrQuiWindowBase::Refresh();
}

void CKrQuiExOptionMenu::ShowHelp(int32_t line) {
  if (ValidLine(line)) SetCaptionLines(caption, GetText(ExOptionHelpText(line)), "");
}

void CKrQuiExOptionMenu::StepLine(int32_t line, int32_t step) {
  if (!ValidLine(line)) return;
  SystemData& data = GetSystemData();
  if (line == kWindowSizeLine) {
    const auto count = static_cast<int32_t>(GetDisplayModeCount());
    // The count stands for a current size that matches no display mode. A step of +1 then gives
    // count + 1, which wraps to mode 0, and a step of -1 gives count - 1, the last mode.
    int32_t index = count;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t w = 0;
      uint32_t h = 0;
      GetDisplayMode(static_cast<uint32_t>(i), &w, &h);
      if (static_cast<int32_t>(w) == GetWindowWidth() && static_cast<int32_t>(h) == GetWindowHeight()) {
        index = i;
        break;
      }
    }
    index += step;
    if (index < 0) index = count - 1;
    if (index >= count) index = 0;
    // Zeroed so that a mode the call does not fill in fails the test below, and the window size
    // stays as it is.
    uint32_t w = 0;
    uint32_t h = 0;
    GetDisplayMode(static_cast<uint32_t>(index), &w, &h);
    if (w > 0 && h > 0) {
      data.SetInt32(kSysWindowWidth, static_cast<int32_t>(w));
      data.SetInt32(kSysWindowHeight, static_cast<int32_t>(h));
      ApplyWindowSize();
      RequestModeChange(kModeWindowSize);
    }
    CGame* game = Game();
    if (game != nullptr && game->global != nullptr) game->global->RestartTouchInput();
    return;
  }
  const ExOptionRow& row = ExOptionTable[line];
  const auto at = static_cast<uint32_t>(row.settingsByte);
  // Values wrap at both ends. Row 1 has three of them: 2 + 1 = 3 becomes 0, and 0 - 1 = -1 becomes
  // 2.
  int32_t v = data.Byte(at) + step;
  if (v < 0) v = row.valueCount - 1;
  if (v >= row.valueCount) v = 0;
  data.SetByte(at, static_cast<uint8_t>(v));
  // The apply functions take no argument, so the new value must be in the record before they are
  // called.
  if (row.apply != nullptr) row.apply();
  // The cursor has not moved, so the check in Update would not rewrite the help, although this
  // row's help depends on the value just changed.
  if (line == kCaptionByValueLine) ShowHelp(line);
}

void CKrQuiExOptionMenu::ResetOptions() {
  SystemData& data = GetSystemData();
  // Both bytes are read before the reset overwrites them and put back before the apply functions
  // run, so those work with the finished record.
  const uint8_t padType = data.UByte(kSysPadType);
  const uint8_t windowMode = data.UByte(kSysWindowMode);
  ResetOptionsToDefaults(&data);
  data.SetByte(kSysPadType, padType);
  data.SetByte(kSysWindowMode, windowMode);
  ApplyFrameRate();
  ApplyVSync();
  ApplyShadowSize();
  ApplyMultisample();
}

int32_t CKrQuiExOptionMenu::Update(float originX, float originY, CKrQuiWindowBase* byParent, float clipLeft,
                                   float clipTop, float clipRight, float clipBottom, int32_t extra) {
  const int32_t result =
      CKrQuiWindowBase::Update(originX, originY, byParent, clipLeft, clipTop, clipRight, clipBottom, extra);
  if (deleteMark != 0) return 0;

  // Gives -1 while the list does not hold the focus. ShowHelp ignores -1, so the last help stays
  // on screen, and it is written anew once the focus returns.
  const int32_t shown =
      list != nullptr && list->focus != nullptr && list->focus->GetFocusCount() != 0 ? list->GetCursorId() : -1;
  if (shown != lastIndex) {
    lastIndex = shown;
    ShowHelp(shown);
  }

  int32_t step = 0;
  if (!WindowPointerMode() && CanAcceptInput()) {
    if (IsActionRepeat("Back", 0)) {
      // Keys fill the same pending fields as OnPointer, so the block further down serves both. A
      // key pressed in this update replaces a touch recorded before it.
      pendingPart = kOptionExitPart;
      pendingEvent = kDecide;
    } else if (Repeat("Left", "LS_L")) {
      step = -1;
    } else if (Repeat("Right", "LS_R")) {
      step = 1;
    } else if (MenuMinimapTrigger()) {
      pendingPart = kOptionDefaultPart;
      pendingEvent = kDecide;
    } else if (focus != nullptr && IsActionRepeat("Enter", 0)) {
      pendingPart = focus->params.partId;
      pendingEvent = kDecide;
    }
  }
  // A row decided in the list counts as one step forward and overrides a left step from the same
  // update.
  if (list != nullptr && list->decidedIndex >= 0) step = 1;
  // Without a cursor entry no line is named: the step does nothing.
  const int32_t line = list != nullptr ? list->GetCursorId() : -1;
  if (step != 0 && ValidLine(line)) {
    PlayWindowSound(kSoundDecide);
    StepLine(line, step);
  }

  // An event other than 3 only puts the focus on the button. If the button is absent or cannot
  // take input, the pending input is dropped.
  if (pendingPart == kOptionExitPart) {
    if (CKrQuiWindowBase* exit = FindByName("EXITBTN", 0); exit != nullptr && exit->CanAcceptInput()) {
      exit->SetFocused(1, 0);
      if (pendingEvent == kDecide) {
        PlayWindowSound(kSoundBack);
        RequestClose();
      }
    }
  } else if (pendingPart == kOptionDefaultPart) {
    if (CKrQuiWindowBase* reset = FindByName("DEFAULTBTN", 0); reset != nullptr && reset->CanAcceptInput()) {
      reset->SetFocused(1, 0);
      if (pendingEvent == kDecide && Ask(kExDefaultsQuestionText, 0, 0) != 0) ResetOptions();
    }
  }
  // Cleared whether or not it was acted on, so one recorded input cannot act again in the next
  // update.
  pendingPart = -1;
  pendingEvent = 0;
  pendingWindow = nullptr;
  // Kept outside the menu object, so Refresh can put the cursor back on this line.
  ExOptionLastLine = list != nullptr ? list->GetCursorId() : -1;
  TickSelection(0);
  return result;
}

CKrQuiWindowBase* RecordPointerHit(CKrQuiWindowBase* menu, int32_t regionId, int32_t event, uint32_t state,
                                   uint32_t value, int32_t* pendingPart, int32_t* pendingEvent,
                                   CKrQuiWindowBase** pendingWindow) {
  if (!menu->CanAcceptInput()) return nullptr;
  // The qualified call bypasses the override. CKrQuiExOptionMenu::OnPointer calls this function,
  // so a virtual call here would recurse without end.
  CKrQuiWindowBase* hit = menu->CKrQuiWindowBase::OnPointer(regionId, event, state, value);
  // A negative result means the hit does not count as input: the window is still returned, but the
  // pending fields keep what they held.
  if (hit == nullptr || ListRowPartHit(hit, regionId, value, hit->params.partId, 1) < 0) return hit;
  *pendingPart = hit->params.partId;
  *pendingEvent = static_cast<int32_t>(state);
  *pendingWindow = hit;
  return hit;
}

CKrQuiWindowBase* CKrQuiExOptionMenu::OnPointer(int32_t regionId, int32_t event, uint32_t state, uint32_t value) {
  return RecordPointerHit(this, regionId, event, state, value, &pendingPart, &pendingEvent, &pendingWindow);
}

namespace {

// The value cell of an extra-option row, right of its name: black, at a
// fixed place and size whatever the row's own scale.
void DrawExOptionCell(CKrQuiDiaryListBtn* row, GraphicSystem*, CTexMgr*, TextRenderer* text, float x, float y,
                      float alpha, float) {
  // The entry id is the table line that Refresh stored, so a negative id has no value to draw.
  if (text == nullptr || row->entryId < 0) return;
  char value[128];
  ExOptionValueText(row->entryId, value, sizeof value);
  DrawPlainText(text, x + 194.0f, y + 8.0f, value, 0x000000u, 0.0f, alpha, 1.75f, 1.0f, 0.0f);
}

}  // namespace

// Makes both menus known under their class numbers and installs the value cell's drawer in slot 8;
// the extra menu's list shows its values through that drawer.
void RegisterOptionMenuClasses() {
  RegisterMenuClass(27, &MakeMenuClass<CKrQuiSoundOptionMenu>);
  RegisterMenuClass(87, &MakeMenuClass<CKrQuiExOptionMenu>);
  SetListCellDrawer(8, &DrawExOptionCell);
}
