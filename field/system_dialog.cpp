// The modal system dialog: a framed message with up to two choice buttons
// over the running game, which keeps drawing and ticking beneath it while
// the dialog runs frames of its own.
#include "field/system_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/memory/mem_alloc.h"
#include "core/table/text_db.h"
#include "effect/ripple.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/touch_gesture.h"
#include "input/touch_panel.h"
#include "render/frame_panel.h"
#include "render/sjis_cut.h"
#include "render/tex_mgr_y.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/run_frames.h"

// Filled before ShowSystemDialog tests whether it can open, so it also holds the message of a call
// that was turned away.
char SystemDialogLastText[256] = {};

namespace {

constexpr int32_t kTextFirstLabel = 40;
constexpr int32_t kTextSecondLabel = 41;
constexpr uint32_t kTouchTapAndDrag = 10;
constexpr int32_t kSoundConfirm = 0;
constexpr int32_t kSoundCancel = 1;
constexpr int32_t kSoundConfirmAlt = 12;
// StepSystemDialog's "not finished" result; it must differ from 0 and 1, which are answers.
constexpr int32_t kStepRunning = 2;
constexpr int32_t kOpenScene = 24;
constexpr int32_t kSceneClosed = 33;
constexpr int32_t kEndScene = 29;
// Opaque white: the key icons of the labels' "#0P" and "#1P" are tinted
// with the text's colour, alpha byte and all.
constexpr uint32_t kTextColour = 0xFFFFFFFFu;

void PlaySE(int32_t id) {
  if (CGame* game = GetGame()) game->soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 1);
}

TouchGesture* Gesture() {
  CGLOBAL* global = GetGlobalObject();
  return global != nullptr ? &global->gesture : nullptr;
}

// Registers both choice regions in 480 x 272 units, half the scale DrawSystemDialog draws at: the
// first choice's 248 to 480 by 184 to 232 lies under the button drawn at 496 to 960 by 368 to 464.
// The first choice is the right one.
void SetRegions(int32_t mode) {
  TouchGesture* gesture = Gesture();
  if (gesture == nullptr) return;
  for (const int32_t id : {kDialogFirstRegion, kDialogSecondRegion}) {
    gesture->AddTouchRegion(id);
    TouchRegionDesc desc{};
    desc.gestures = kTouchTapAndDrag;
    // Off screen unless there are choices to touch.
    desc.x1 = desc.y1 = desc.x2 = desc.y2 = -100.0f;
    if (mode == 0) {
      desc.x1 = id == kDialogFirstRegion ? 248.0f : 0.0f;
      desc.x2 = id == kDialogFirstRegion ? 480.0f : 232.0f;
      desc.y1 = 184.0f;
      desc.y2 = 232.0f;
    }
    gesture->SetTouchRegion(id, desc);
  }
}

void EnableRegions(int32_t on) {
  if (TouchGesture* gesture = Gesture())
    for (const int32_t id : {kDialogFirstRegion, kDialogSecondRegion}) gesture->EnableTouchRegion(id, on, 0);
}

void RemoveRegions() {
  if (TouchGesture* gesture = Gesture())
    for (const int32_t id : {kDialogFirstRegion, kDialogSecondRegion}) gesture->RemoveTouchRegion(id);
}

bool Tapped() {
  const TouchGesture* gesture = Gesture();
  return gesture != nullptr && gesture->tapped != 0;
}

float TickStep() { return static_cast<float>(GetFrameStep()); }

// A choice button's record: "#0P" or "#1P", then the label (60 bytes at
// most, never half a double-byte character).
void CopyLabel(char (&out)[64], const char* prefix, const char* label) {
  SjisCopyCut(out, sizeof out, prefix);
  SjisAppendCut(out, sizeof out, label);
}

// The open scene pass: the game's own 3D and 2D drawing, then the dialog
// over it in the hi-res layout.
void DrawFrame(CGLOBAL& global, const SystemDialogState& dialog, int32_t dim) {
  CGame* game = global.game;
  global.kernel.SetRenderState(kOpenScene, 0, 0);
  global.pixel_coord = 0;
  if (global.scene.draw3d != nullptr) (game->*global.scene.draw3d)();
  global.kernel.SetRenderState(kRsAlphaTest, 1, kPassAlphaReference);
  global.pixel_coord = 0;
  if (global.scene.draw2d != nullptr) (game->*global.scene.draw2d)();
  // The doubled layout holds for the dialog alone; the flag returns to 0 below because the game's
  // own passes are drawn with it at 0.
  global.pixel_coord = 1;
  PushHiResLayout();
  DrawSystemDialog(&dialog, dim);
  PopHiResLayout();
  global.pixel_coord = 0;
  // The scene pass ends as the frame step ends it.
  if (global.scene_open != 0) {
    global.kernel.SetRenderState(kSceneClosed, 0, 0);
    global.kernel.SetRenderState(kOpenScene, 0, 0);
  }
  global.kernel.SetRenderState(kEndScene, 0, 0);
  // Leaves the pass marked open, so that PresentFrame closes it before the frame is ended.
  global.scene_open = 1;
}

// Ends and presents the frame recorded so far.
void PresentFrame(CGLOBAL& global) {
  if (global.scene_open != 0) global.kernel.SetRenderState(kSceneClosed, 0, 0);
  global.scene_open = 0;
  EndFrameAndDrawRandom(global.kernel);
}

bool Quitting(const CGLOBAL& global) { return GetQuitRequest() != 0 || global.kernel.quit != 0; }

}  // namespace

// Runs frames of its own until StepSystemDialog gives an answer, so the caller is blocked
// meanwhile. With choices, 1 means the first and 0 the second. The caller's abandoned value comes
// back when no dialog can be opened or the program is quitting.
int32_t GameMain::ShowSystemDialog(const char* message, const char* first, const char* second, int32_t abandoned,
                                   int32_t /*unused*/, int32_t dim, int32_t mode, int32_t hold, int32_t fade,
                                   int32_t confirmSound, int32_t cancelSound, int32_t tall) {
  lastDialogMessage = message;
  SjisCopyCut(SystemDialogLastText, sizeof SystemDialogLastText, message);
  CGLOBAL* global = GetGlobalObject();
  // One dialog at a time: the scene's callbacks run inside the loop, and a
  // second dialog from them would nest loops.
  if (global == nullptr || game == nullptr || (game->EventStateBits & kStateSystemDialog) != 0) return abandoned;
  auto* dialog = static_cast<SystemDialogState*>(MemAllocBack(sizeof(SystemDialogState), "yesno"));
  if (dialog == nullptr) return abandoned;
  InitSystemDialog(dialog, message, first, second, mode, hold, fade, tall);
  SetRegions(mode);
  // A touch on the dialog must not also work a list under it.
  const uint8_t listsLocked = global->touch.lists.SetListTouchLock(1);

  // Without a started graphics kernel there are no frames to draw or
  // present: the game's ticks and the dialog still run on the input.
  const bool display = global->kernel.device != nullptr;
  // Remembers whether drawing was possible on entry. If so, the frame recorded so far is presented
  // now, and the loop's last frame is left unpresented in exchange.
  const bool drawOpen = display && global->kernel.CanDraw();
  if (drawOpen) PresentFrame(*global);
  game->EventStateBits |= kStateSystemDialog;
  systemDialog = dialog;

  bool done = false;
  bool quit = false;
  int32_t answer = 0;
  // Each completed pass draws one frame. The first draws after its update, the later ones before
  // theirs, so those show the dialog as the previous pass left it.
  for (bool firstPass = true; !done; firstPass = false) {
    if (display) BeginRunFrame();
    // The message pump is only asked when there is a display and no quit is pending; a 0 from it
    // counts as quitting.
    if (Quitting(*global) || (display && global->kernel.PumpMessages() == 0)) {
      quit = true;
      break;
    }
    if (display && !firstPass) DrawFrame(*global, *dialog, dim);
    game->soundTable.UpdateSE();
    game->time.GameTicks += TickStep();
    PollInput();
    global->gesture.UpdateTouchGesture();
    TouchRippleUpdate(&global->gesture);
    // Without an update callback the dialog still steps.
    const uint8_t updated = global->scene.calc != nullptr ? (game->*global->scene.calc)(1, 1) : 1;
    // An update that returns 0 holds the dialog still for this pass, although ticks and input have
    // already moved on.
    if (updated != 0) {
      const int32_t result = StepSystemDialog(dialog, confirmSound, cancelSound);
      if (result != kStepRunning) {
        done = true;
        answer = result != 0 ? 1 : 0;
      }
    }
    game->ProcessTexRequests();
    if (display && firstPass) DrawFrame(*global, *dialog, dim);
    // On the deciding pass the frame stays open if drawing was possible on entry, so the caller
    // can carry on recording into it.
    if (display && !(done && drawOpen)) PresentFrame(*global);
    if (global->scene.rcalc != nullptr) (game->*global->scene.rcalc)(1);
    if (display) {
      global->AtodeFlush(0);
      EndRunFrame();
    }
  }

  // The last step has already removed the regions after an answer; this call is for the quit path,
  // which leaves the loop with them still registered.
  RemoveRegions();
  global->touch.lists.SetListTouchLock(listsLocked);
  // After a quit the bit stays set, and while it does, further calls return their abandoned value
  // at once.
  if (!quit) game->EventStateBits &= ~kStateSystemDialog;
  systemDialog = nullptr;
  MemFree(dialog);
  return quit ? abandoned : answer;
}

// Starts from a default record, so nothing of an earlier dialog survives. A null label takes the
// stock text, and a selection of -1 means that nothing is chosen.
void InitSystemDialog(SystemDialogState* dialog, const char* message, const char* first, const char* second,
                      int32_t mode, int32_t hold, int32_t fade, int32_t tall) {
  *dialog = SystemDialogState{};
  SjisCopyCut(dialog->message, sizeof dialog->message, message);
  CopyLabel(dialog->choice1, "#0P", first != nullptr ? first : GetText(kTextFirstLabel));
  CopyLabel(dialog->choice2, "#1P", second != nullptr ? second : GetText(kTextSecondLabel));
  dialog->selection = dialog->shownSelection = -1;
  dialog->mode = mode;
  dialog->holdTicks = hold;
  dialog->fadeTicks = fade;
  dialog->tallPanel = tall;
}

// Advances one tick through three phases: 0 counts phaseTimer up to fadeTicks, 1 waits for a
// decision or for the hold to run out, 2 counts the timer back down and then answers. With a fade
// of 10 and a step of 1, the tenth call enters phase 1. A null dialog answers 0.
int32_t StepSystemDialog(SystemDialogState* dialog, int32_t confirmSound, int32_t cancelSound) {
  if (dialog == nullptr) return 0;
  const float step = TickStep();
  switch (dialog->phase) {
    case 0:
      dialog->phaseTimer += step;
      if (dialog->phaseTimer >= static_cast<float>(dialog->fadeTicks)) {
        dialog->phase = 1;
        // The choices accept touches only once the fade-in is complete.
        if (dialog->mode == 0) EnableRegions(1);
      }
      return kStepRunning;
    case 1:
      if (dialog->mode == 0) {
        if (IsActionTrigger("Back", 0)) {
          dialog->selection = 1;
          dialog->decided = 1;
        }
        // Tested after Back, so when both are pressed in the same tick the first choice wins.
        if (IsActionTrigger("Enter", 0)) {
          dialog->selection = 0;
          dialog->decided = 1;
        }
        // The drawing reads this copy, because an undecided selection is wiped on the next line. A
        // highlight therefore lasts only while the touch keeps reporting it, and the tests below
        // see a choice only once it is decided.
        dialog->shownSelection = dialog->selection;
        if (dialog->decided == 0) dialog->selection = -1;
        if (dialog->selection == 1) {
          dialog->phase = 2;
          // A sound argument of 0 plays the usual sound; confirmSound 2 picks the alternative, and
          // other values are silent.
          if (cancelSound == 0) PlaySE(kSoundCancel);
        } else if (dialog->selection == 0) {
          dialog->phase = 2;
          if (confirmSound == 0) PlaySE(kSoundConfirm);
          if (confirmSound == 2) PlaySE(kSoundConfirmAlt);
        }
      } else if (dialog->mode == 1) {
        // Back sets selection 0 and so ends in 1, while Enter or a tap alone leaves it at -1 and
        // ends in 0.
        if (IsActionTrigger("Back", 0)) {
          dialog->selection = 0;
          dialog->phase = 2;
        }
        if (IsActionTrigger("Enter", 0) || Tapped()) dialog->phase = 2;
      } else if (dialog->holdTicks > 0) {
        // Counted in calls and not scaled by the frame step as the fade is: a hold of 3 is used up
        // by three calls, and the fourth starts the fade-out.
        --dialog->holdTicks;
      } else {
        dialog->selection = 0;
        dialog->phase = 2;
      }
      return kStepRunning;
    default:
      if (dialog->mode == 0) EnableRegions(0);
      // Counts down from wherever the fade-in stopped, which may be a little above fadeTicks. With
      // no fade that is a single step, so at a steady step the first call here already finishes.
      dialog->phaseTimer -= step;
      if (dialog->phaseTimer > 0.0f) return kStepRunning;
      RemoveRegions();
      return dialog->selection == 0 ? 1 : 0;
  }
}

// Works in 480 x 272 units and doubles only the panel's edges; textX and textY stay undoubled for
// the caller to scale. Mode 0, width 200, two lines, not tall: panelWidth 272, x 104, y 68,
// content 50, height 160, giving left 208, right 752, top 81, bottom 241 and text at 140, 59.
SystemDialogPanel SystemDialogPanelFor(const SystemDialogState& dialog, int32_t width, int32_t lines) {
  SystemDialogPanel p{};
  // The floor of 112 is 224 when doubled, which leaves room for the two 80-wide end columns
  // DrawSystemDialog cuts from the frame.
  const int32_t panelWidth = std::max(width + 72, 112);
  const int32_t x = 240 - panelWidth / 2;
  const int32_t y = dialog.mode == 0 ? 88 - 10 * lines : 136 - 5 * lines;
  const int32_t content = 18 * lines + 14;
  // Even the smaller floor of 160 exceeds the 88 and 68 of the frame's top and bottom rows
  // together, so these never overlap.
  const int32_t height = std::max(content, dialog.tallPanel != 0 ? 175 : 160);
  p.left = 2 * x;
  p.right = 2 * (x + panelWidth);
  // Height beyond the content is split evenly above and below, which keeps the panel centred on
  // the same spot.
  p.top = 2 * y - (height - content) / 2;
  p.bottom = p.top + height;
  p.textX = x + 36;
  p.textY = y - 9 - (dialog.tallPanel != 0 ? 10 : 0);
  return p;
}

// The dim argument counts in tenths, 10 being fully black at the end of the fade. With timer 5.7,
// fade 10 and dim 5 the result is 5 * 5 * 255 / 100 = 63. Without a fade there is no dimming,
// which also keeps the divisor above zero.
uint8_t SystemDialogDimAlpha(const SystemDialogState& dialog, int32_t dim) {
  if (dim == 0 || dialog.phaseTimer <= 0.0f || dialog.fadeTicks <= 0) return 0;
  const int64_t ticks = static_cast<int64_t>(std::trunc(dialog.phaseTimer));
  const int64_t alpha = ticks * dim * 255 / (static_cast<int64_t>(dialog.fadeTicks) * 10);
  // The timer can overshoot fadeTicks by part of a step, so the value may pass 255 and would wrap
  // in the cast.
  return static_cast<uint8_t>(std::clamp<int64_t>(alpha, 0, 255));
}

// A triangle wave that repeats every 64 ticks: 137 at tick 0, down to 63 at tick 31, up to 140 at
// tick 63.
int32_t SystemDialogHighlight(float gameTicks) {
  const int32_t t = static_cast<int32_t>(static_cast<int64_t>(std::trunc(gameTicks)) & 63);
  const float level = std::fabs(static_cast<float>(t - 31) * 0.03125f) * 0.3f + 0.25f;
  return static_cast<int32_t>(level * 255.0f);
}

void DrawSystemDialog(const SystemDialogState* dialog, int32_t dim) {
  CGame* game = GetGame();
  if (dialog == nullptr || game == nullptr || game->texMgr == nullptr) return;
  CTexMgr_Y& tex = *game->texMgr;
  const float fade =
      dialog->fadeTicks > 0 ? std::clamp(dialog->phaseTimer / static_cast<float>(dialog->fadeTicks), 0.0f, 1.0f) : 1.0f;

  const uint8_t dimAlpha = SystemDialogDimAlpha(*dialog, dim);
  if (dimAlpha != 0 && game->global != nullptr) {
    const TexSlot black = game->global->system_textures[kTexBlack];
    // Seven strips 64 wide and one 32 wide over the 480 x 272 screen.
    for (int32_t strip = 0; strip < 8; ++strip) {
      const int32_t x = strip * 64;
      const int32_t w = strip == 7 ? 32 : 64;
      tex.DrawSpriteExI(black, 2 * x, 0, 2 * (x + w), 544, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f,
                        static_cast<float>(dimAlpha) / 255.0f, 0.0f, 0xFF000000u, 0);
    }
  }

  if (dialog->message[0] != '\0') {
    int32_t width = 0;
    int32_t lines = 1;
    // Measured at size 14 but drawn at 28, because the panel is laid out in half units; the two
    // sizes must change together.
    MeasureTaggedText(game->text, dialog->message, 14, 1.0f, &width, &lines, nullptr);
    const SystemDialogPanel p = SystemDialogPanelFor(*dialog, width, std::max(lines, 1));
    const auto f = [](int32_t v) { return static_cast<float>(v); };
    FrameRecord record{};
    SetFrameRect9(&record, f(p.left), f(p.left + 80), f(p.right - 80), f(p.right), f(p.top), f(p.top + 88),
                  f(p.bottom - 68), f(p.bottom), 0.0f, 0.0f, 256.0f, 160.0f);
    DrawFramePanel(tex, game->gameTextures[kMessageFrameTexture], record, fade, 0xFFFFFFFFu);
    DrawTaggedText(game->text, 2 * p.textX, 2 * p.textY, dialog->message, 28, fade, 1.0f, -1, 0, kTextColour, 0);
  }

  if (dialog->mode == 0) {
    const TexSlot sheet = game->gameTextures[kGameTexSystem01];
    const int32_t grey = SystemDialogHighlight(game->GameTickClock());
    // Copies the grey into all three colour bytes: 137 is 0x89 and gives 0xFF898989.
    const uint32_t highlight = 0xFF000000u | static_cast<uint32_t>(grey) * 0x010101u;
    const uint32_t secondAdd = dialog->shownSelection == 1 ? highlight : 0u;
    const uint32_t firstAdd = dialog->shownSelection == 0 ? highlight : 0u;
    // The second choice is the left button and the first the right one, as in SetRegions.
    tex.DrawSpriteExI(sheet, 0, 368, 464, 464, 0.0f, 0.28125f, 0.453125f, 0.374023f, 0.0f, fade, 0.0f, 0xFFFFFFFFu,
                      secondAdd);
    tex.DrawSpriteExI(sheet, 496, 368, 960, 464, 0.453125f, 0.28125f, 0.90625f, 0.374023f, 0.0f, fade, 0.0f,
                      0xFFFFFFFFu, firstAdd);
    int32_t secondWidth = 0;
    MeasureTaggedText(game->text, dialog->choice2, 40, 1.0f, &secondWidth, nullptr, nullptr);
    // Right-aligned to end at 400: a label 120 wide starts at 280. The first label is left-aligned
    // at 560.
    DrawTaggedText(game->text, 400 - secondWidth, 388, dialog->choice2, 40, fade, 1.0f, -1, 0, kTextColour, 0);
    DrawTaggedText(game->text, 560, 388, dialog->choice1, 40, fade, 1.0f, -1, 0, kTextColour, 0);
  }
}

int32_t IdentityInt(int32_t value) { return value; }

// An unknown number falls back to the first record, and an empty table gives null. Among records
// with the same number the earliest is taken. The result points into the table itself, so it is
// good only as long as the records stay in place.
void GameMain::SelectShop(int32_t shopId) {
  const ShopTable& shops = game->shops;
  currentShop = shops.count > 0 ? &shops.records[0] : nullptr;
  for (int32_t i = 0; i < shops.count; ++i) {
    if (shops.records[i].Number() == shopId) {
      currentShop = &shops.records[i];
      return;
    }
  }
}

// Only records what was touched; StepSystemDialog acts on it in phase 1 and there clears a mere
// hover.
void SystemDialogTouch(SystemDialogState* dialog, int32_t id, int32_t kind, uint32_t state, uint32_t moved) {
  if (dialog == nullptr) return;
  int32_t choice = -1;
  if (id == kDialogFirstRegion) choice = 0;
  if (id == kDialogSecondRegion) choice = 1;
  // Other regions neither highlight nor decide: a decision with no choice
  // would keep a later hover from being cleared.
  if (choice < 0) return;
  if (kind == kGestureDrag && state != kGestureEnded) {
    // A drag that has moved reports no hover, so the next step puts the highlight out.
    if (moved == 0) dialog->selection = choice;
    return;
  }
  // What reaches this point is a tap or the end of a drag, and either one decides.
  if (kind == kGestureDrag || kind == kGestureTap) {
    dialog->selection = choice;
    dialog->decided = 1;
  }
}
