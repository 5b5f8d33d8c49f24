#include "shell/title.h"

#include <cstring>

#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "field/map_services.h"
#include "game/saves/save_requests.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/scene/render_states.h"
#include "input/key_binding.h"
#include "input/touch_panel.h"
#include "input/touch_region.h"
#include "model/bone_setup.h"
#include "model/mesh_prep.h"
#include "model/model_draw.h"
#include "model/model_load.h"
#include "model/model_release.h"
#include "model/model_update.h"
#include "render/sprite_math.h"
#include "shell/bad_data_stop.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "shell/paths.h"

namespace {

constexpr float kFadeFull = 255.0f;
constexpr float kFadePerStep = 30.0f;
constexpr float kLoadDialogFade = 96.0f;
constexpr float kSlideEnd = 5.0f;
// Confirming is ignored for the first frame steps of the title.
constexpr float kConfirmAfter = 5.0f;
constexpr int32_t kLatchLast = 5;
constexpr int32_t kDifficultyEntries = 4;
constexpr int32_t kMenuEntries = 3;
constexpr int32_t kRegionEnableTicks = 5;
constexpr int32_t kTitleMusic = 1;

// Sound effects.
constexpr int32_t kSeConfirm = 0;
constexpr int32_t kSeCancel = 1;
constexpr int32_t kSeCursor = 2;

constexpr int32_t kDrawModeTitle = 3;

// Menus, in 480-wide units: each entry a plate and a label of the icon sheet.
constexpr float kPlateV1 = 0.09375f;
constexpr float kLabelHeightV = 0.0625f;
constexpr int32_t kEntryWidth = 128;
constexpr int32_t kOtherEntryShift = 8;
constexpr int32_t kMainMenuX = 358;
constexpr int32_t kDifficultyMenuX = 486;
constexpr int32_t kMainMenuY[kMenuEntries] = {170, 218, 266};
constexpr float kMainMenuV[kMenuEntries] = {0.125f, 0.1875f, 0.5f};
constexpr int32_t kDifficultyY[kDifficultyEntries] = {128, 170, 212, 254};
constexpr float kDifficultyV[kDifficultyEntries] = {0.25f, 0.3125f, 0.375f, 0.4375f};

// The title camera and lens. It looks along +Y with the engine's up axis,
// +Z, as its up: an up along +Y, parallel to the view, would leave the
// look-at without a side axis and put every vertex on the screen's centre.
constexpr float kEyeY = -2073.92f;
constexpr float kTargetY = 4.0f;
constexpr float kFieldOfView = 0.001745f;
constexpr float kAspect = 1.76471f;
constexpr float kNearZ = 10.0f;
constexpr float kFarZ = 5000.0f;
// The draw mask that takes every node.
constexpr uint32_t kDrawEveryNode = 0xFFFFFFFFu;

void PlaySe(CGame& game, int32_t id) { game.soundTable.PlaySEOrVoice(id, 100, 0, 0, 0, 0); }

bool UpPressed() { return IsActionRepeat("Up", 0) || IsActionRepeat("LS_U", 0); }
bool DownPressed() { return IsActionRepeat("Down", 0) || IsActionRepeat("LS_D", 0); }

// Up and down move the cursor over the entries, wrapping at both ends.
void MoveCursor(CGame& game, int32_t* cursor, int32_t entries) {
  int32_t step = 0;
  if (UpPressed()) {
    step = -1;
  } else if (DownPressed()) {
    step = 1;
  }
  if (step == 0) return;
  *cursor = (*cursor + step + entries) % entries;
  PlaySe(game, kSeCursor);
}

bool ConfirmPressed(const TitleState& t) { return IsActionTrigger("Enter", 0) || t.confirmLatch == 1; }

void RaiseFade(TitleState& t, float step) {
  t.fade += kFadePerStep * step;
  if (t.fade > kFadeFull) t.fade = kFadeFull;
}

void SwitchRegions(int32_t first, int32_t last) {
  if (CGLOBAL* global = GetGlobalObject()) {
    global->gesture.EnableTouchRegionRange(kTitleRegionFirst, kTitleRegionLast, 0, 0);
    global->gesture.EnableTouchRegionRange(first, last, 1, kRegionEnableTicks);
  }
}

void AddRegion(int32_t id, float x1, float y1, float x2, float y2) {
  if (AddTouchRegion(id) < 0) return;
  TouchRegionDesc desc{};
  desc.id = id;
  desc.x1 = x1;
  desc.y1 = y1;
  desc.x2 = x2;
  desc.y2 = y2;
  desc.gestures = kGestureTap | kGestureHold | kGestureDrag;
  if (CGLOBAL* global = GetGlobalObject()) global->gesture.SetTouchRegion(id, desc);
}

bool IsClearedGame(const uint8_t* image) {
  const uint8_t* word = image + kSaveImageFlagsAt + 4 * kClearedGameFlag;
  return (word[0] | word[1] | word[2] | word[3]) != 0;
}

void FreeCarriedImage(CGame& game) {
  if (game.carryOver == nullptr) return;
  MemFree(game.carryOver);
  game.carryOver = nullptr;
}

// One menu entry: the plate, then the label, the chosen one flush with the
// list's edge, the others 8 units further right with their labels from the
// sheet's right half.
void DrawEntry(CTexMgr_Y& tex, int32_t sheet, int32_t x, int32_t y, float v, bool chosen, uint32_t colour) {
  const int32_t left = chosen ? x : x + kOtherEntryShift;
  const float u0 = chosen ? 0.0f : 0.5f;
  tex.DrawSpriteExI(sheet, DoubleInt(left), DoubleInt(y - 38), DoubleInt(left + kEntryWidth), DoubleInt(y + 10), 0.0f,
                    0.0f, 0.5f, kPlateV1, 0.0f, 1.0f, 0.0f, colour, 0);
  tex.DrawSpriteExI(sheet, DoubleInt(left), DoubleInt(y - 32), DoubleInt(left + kEntryWidth), DoubleInt(y), u0, v,
                    u0 + 0.5f, v + kLabelHeightV, 0.0f, 1.0f, 0.0f, colour, 0);
}

}  // namespace

// ---- the title object ---------------------------------------------------------------

void TitleState::TitleInit(CGame* game) {
  menuCursor = kTitleContinue;
  difficultyCursor = 1;
  slide = 0.0f;
  ResetLastSaveSlot();
  // A load asked for on an earlier visit has been served.
  game->loadRequest = 0;

  std::memset(static_cast<void*>(&model), 0, sizeof(model));
  InitModelNode(&model);
  CNL_OnMem(&model, "system/title.it3", 0, 0, 0, 1, 0, 1, 0, 0);
  SetupModelBones(&model);
  PrepareModelBuffers(&model, 1, 0, 0);
  FlattenModelTree(&model, nullptr, 0, 0, 0);

  time = 0.0f;
  PathRing& ring = GetPathRing();
  footerSheet = game->texMgr->LoadFile(ring.MakeDataPath("system/cr.itp"), 0, 0);
  iconSheet = game->texMgr->LoadFile(ring.MakeDataPath("system/ti_icon.itp"), 0, 0);
  fade = 0.0f;

  std::memset(game->flags.words, 0, sizeof(game->flags.words));
  game->EventStateBits = 0;
  game->soundTable.StopAllSE();
  game->bgm.StartBGM(kTitleMusic, 0, 0, 0);

  for (int32_t i = 0; i < kMenuEntries; ++i) {
    const auto top = static_cast<float>(132 + 48 * i);
    AddRegion(kTitleMenuRegion + i, 358.0f, top, 486.0f, top + 42.0f);
  }
  for (int32_t k = 0; k < kDifficultyEntries; ++k) {
    const auto top = static_cast<float>(90 + 42 * k);
    AddRegion(kTitleDifficultyRegion + k, 358.0f, top, 486.0f, top + 42.0f);
  }
  if (CGLOBAL* global = GetGlobalObject())
    global->gesture.EnableTouchRegionRange(kTitleMenuRegion, kTitleMenuRegion + kMenuEntries - 1, 1,
                                           kRegionEnableTicks);
}

void TitleState::Release(CGame* game) {
  ReleaseModel(&model, 1);
  std::memset(static_cast<void*>(&model), 0, sizeof(model));
  InitModelNode(&model);
  game->texMgr->Release(footerSheet, 0);
  game->texMgr->Release(iconSheet, 0);
  footerSheet = iconSheet = -1;
  for (int32_t id = kTitleRegionFirst; id < kTitleRegionLast; ++id) RemoveTouchRegion(id);
}

void TitleState::OnTouch(CGame* game, int32_t id, int32_t kind, uint32_t state) {
  int32_t* cursor = nullptr;
  int32_t value = 0;
  if (id >= kTitleMenuRegion && id < kTitleMenuRegion + kMenuEntries) {
    cursor = &menuCursor;
    value = id - kTitleMenuRegion;
  } else if (id >= kTitleDifficultyRegion && id < kTitleDifficultyRegion + kDifficultyEntries) {
    cursor = &difficultyCursor;
    value = id - kTitleDifficultyRegion;
  }
  if (cursor != nullptr && *cursor != value) {
    *cursor = value;
    PlaySe(*game, kSeCursor);
  }
  if (kind == kGestureDrag && state == kGestureEnded && confirmLatch == 0) confirmLatch = 1;
}

// ---- the title scene ----------------------------------------------------------------

uint8_t CGame::TitleCalc(int32_t lastTick, int32_t) {
  if (title == nullptr) return 1;
  TitleState& t = *title;
  const auto step = static_cast<float>(GetFrameStep());
  t.time += step;

  switch (sceneState) {
    case kTitleMenu:
      t.slide -= step;
      if (t.slide < 0.0f) t.slide = 0.0f;
      RaiseFade(t, step);
      MoveCursor(*this, &t.menuCursor, kMenuEntries);
      if (ConfirmPressed(t) && t.time > kConfirmAfter) {
        t.confirmLatch = 2;
        const bool play = t.menuCursor == kTitleNewGame || t.menuCursor == kTitleContinue;
        if (play && RefusedStartFile() != nullptr) {
          // No game starts without it: the title stays.
          StopForBadData(RefusedStartFile());
        } else if (t.menuCursor == kTitleNewGame) {
          sceneState = kTitleSlideOut;
        } else if (t.menuCursor == kTitleContinue) {
          sceneState = kTitleToLoad;
        } else {
          SetQuitRequest(1);
        }
        PlaySe(*this, kSeConfirm);
      }
      break;

    case kTitleSlideOut:
      RaiseFade(t, step);
      t.slide += step;
      if (t.slide >= kSlideEnd) {
        t.slide = kSlideEnd;
        SwitchRegions(kTitleDifficultyRegion, kTitleDifficultyRegion + kDifficultyEntries - 1);
        std::memset(flags.words, 0, sizeof(flags.words));
        sceneState = kTitleDifficulty;
      }
      break;

    case kTitleDifficulty:
      MoveCursor(*this, &t.difficultyCursor, kDifficultyEntries);
      if (ConfirmPressed(t)) {
        t.confirmLatch = 2;
        sceneState = kTitleFadeOut;
        PlaySe(*this, kSeConfirm);
      } else if (IsActionTrigger("Back", 0)) {
        sceneState = kTitleSlideBack;
        PlaySe(*this, kSeCancel);
        FreeCarriedImage(*this);
      }
      break;

    case kTitleSlideBack:
      t.slide -= step;
      if (t.slide <= 0.0f) {
        t.slide = 0.0f;
        SwitchRegions(kTitleMenuRegion, kTitleMenuRegion + kMenuEntries - 1);
        sceneState = kTitleMenu;
      }
      break;

    case kTitleToLoad:
      if (t.fade > kLoadDialogFade) {
        t.fade -= kFadePerStep * step;
      } else if (lastTick != 0) {
        OpenSaveSlotList();
        sceneState = kTitleLoadOpen;
      }
      break;

    case kTitleLoadOpen: {
      // The dialog runs with the save worker; a load that arrives sets the
      // load request word and keeps its image in the load buffer.
      if (SaveWorkerState() != kSaveOpNone) break;
      if (loadRequest == 0) {
        sceneState = kTitleMenu;
        break;
      }
      // A choice whose image cannot be read is no choice.
      const auto* image = static_cast<const uint8_t*>(loadBuffer);
      if (image == nullptr) {
        loadRequest = 0;
        sceneChangeRequest = 0;
        sceneState = kTitleMenu;
      } else if (!IsClearedGame(image)) {
        // The game scene's first post-frame update restores it.
        loadRequest = kLoadRequestSave;
        flags.words[kReloadRequestFlag] = kLoadRequestSave;
        sceneState = kTitleFadeOut;
      } else {
        // A cleared game goes on as a new one with what carries over; the
        // read image itself is no longer wanted.
        loadRequest = 0;
        sceneChangeRequest = 0;
        FreeCarriedImage(*this);
        carryOver = static_cast<uint8_t*>(MemAlloc(kSaveImageBytes, "LoadTempCS"));
        if (carryOver != nullptr) std::memcpy(carryOver, image, kSaveImageBytes);
        sceneState = kTitleSlideOut;
      }
      break;
    }

    case kTitleFadeOut:
      t.fade -= kFadePerStep * step;
      if (t.fade <= 0.0f) {
        t.fade = 0.0f;
        sceneState = kTitleStartPlay;
      }
      break;

    default:
      break;
  }

  if (t.confirmLatch >= 1 && t.confirmLatch <= kLatchLast) {
    ++t.confirmLatch;
  } else {
    t.confirmLatch = 0;
  }
  return 1;
}

void CGame::TitleRCalc(int32_t) {
  if (sceneState != kTitleStartPlay || title == nullptr) return;
  kernel->FlushCues();
  title->Release(this);
  SetFunction(&CGame::GameCalc, &CGame::GameRCalc, &CGame::GameDraw3D, &CGame::GameDraw2D);
  sceneState = 0;
  const int32_t difficulty = title->difficultyCursor;
  MemFree(title);
  title = nullptr;
  CreateGameMain(this, 0, difficulty);
}

void CGame::TitleDraw() {
  if (title == nullptr) return;
  const TitleState& t = *title;
  kernel->SetRenderState(kRsClear, 0, 0);
  SetGameDrawMode(this, kDrawModeTitle);
  kernel->SetRenderState(kRsClear, 0, 0);
  SetPassStates(*kernel, 0);
  kernel->SetRenderState(kRsState11, 1, 0);

  // The model, lit by the fade.
  const auto level = static_cast<int32_t>(t.fade);
  Mat44 view, projection, world;
  MatLookAt(view, Vec4{0.0f, kEyeY, 0.0f, 1.0f}, Vec4{0.0f, kTargetY, 0.0f, 1.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f},
            0.0f);
  MakePerspective(&projection, kFieldOfView, kAspect, kNearZ, kFarZ);
  world.SetIdentity();
  const float f = static_cast<float>(level) / 255.0f;
  const Vec4 colour{f, f, f, 1.0f};
  ModelNode& model = title->model;
  UpdateModel(&model, &world, &view, nullptr, t.time, nullptr, 0);
  // As every 3D pass starts: nothing queued by an earlier frame is flushed
  // again, and the constant cache forgets what the last frame's sprites
  // uploaded to the same registers, so that the model's cached uploads are
  // bound again.
  ResetModelDrawList();
  DrawModel(&model, nullptr, &view, &projection, nullptr, kDrawEveryNode, &colour, nullptr, -1, -1, nullptr);
  for (int32_t pass = 0; pass < 3; ++pass) FlushModelDrawList(nullptr, &view, &projection, nullptr, pass);

  // The menus, on the 960-wide layout.
  global->pass2d = 1;
  PushHiResLayout();
  const auto grey = static_cast<uint32_t>(level) & 0xFF;
  const uint32_t packed = 0xFF000000u | grey << 16 | grey << 8 | grey;
  const auto main_x = kMainMenuX + static_cast<int32_t>(static_cast<float>(kEntryWidth) * t.slide / kSlideEnd);
  for (int32_t i = 0; i < kMenuEntries; ++i)
    DrawEntry(*texMgr, t.iconSheet, main_x, kMainMenuY[i], kMainMenuV[i], i == t.menuCursor, packed);
  const int32_t difficulty_x = kDifficultyMenuX - (kEntryWidth * static_cast<int32_t>(t.slide)) / 5;
  for (int32_t i = 0; i < kDifficultyEntries; ++i)
    DrawEntry(*texMgr, t.iconSheet, difficulty_x, kDifficultyY[i], kDifficultyV[i], i == t.difficultyCursor, packed);
  texMgr->DrawSpriteExI(t.footerSheet, DoubleInt(0), DoubleInt(236), DoubleInt(512), DoubleInt(268), 0.0f, 0.0f, 1.0f,
                        1.0f, 0.0f, 1.0f, 0.0f, packed, 0);

  SetPassStates(*kernel, 0);
  SetGameDrawMode(this, 0);
  global->pass2d = 0;
  PopHiResLayout();
}
