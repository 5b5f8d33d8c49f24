// The boot and title scenes. Both keep their state in the game object's
// scene state word. The boot scene waits for the logo movie and builds the
// title; the title shows the title model and a three-entry menu (new game,
// continue, quit), a four-entry difficulty menu for a new game and the load
// dialog for continuing, and starts play by building the game scene.
#pragma once

#include <cstdint>

#include "model/model_node.h"

class CGame;

constexpr uint32_t kTitleObjectBytes = 728;

// The scene state word.
enum SceneState : uint16_t {
  kBootWaitMovie = 0,    // waiting for the logo movie
  kBootWaitFade = 1,     // movie done, waiting for the screen fade
  kBootReady = 100,      // the next post-frame step moves on
  kBootBuildTitle = 101, // the next post-frame step builds the title
  kTitleMenu = 0,
  kTitleFadeOut = 100,     // fading out before play starts
  kTitleStartPlay = 102,   // play starts at the next post-frame step
  kTitleToLoad = 200,      // fading to the load dialog
  kTitleLoadOpen = 201,    // the load dialog is open
  kTitleSlideOut = 300,    // sliding over to the difficulty menu
  kTitleDifficulty = 301,
  kTitleSlideBack = 302,   // sliding back to the main menu
};

// Main menu entries.
enum TitleEntry : int32_t { kTitleNewGame = 0, kTitleContinue = 1, kTitleQuit = 2 };

// The load request word's value for a saved game to be loaded; the title
// puts it in the reload request flag too, which the game scene serves.
constexpr int32_t kLoadRequestSave = 100;
constexpr uint32_t kReloadRequestFlag = 405;

// Touch regions: 6001..6003 the main menu, 6004..6007 the difficulty menu.
constexpr int32_t kTitleRegionFirst = 6000;
constexpr int32_t kTitleRegionLast = 6008;
constexpr int32_t kTitleMenuRegion = 6001;
constexpr int32_t kTitleDifficultyRegion = 6004;

// The word of a save image that is non-zero for a cleared game: game flag
// 4989 of the image's flag words.
constexpr uint32_t kSaveImageFlagsAt = 4452;
constexpr uint32_t kClearedGameFlag = 4989;

// The title object ("tmpCTitle", from the back of the arena, zero-filled),
// owned by the game object while the title runs.
struct TitleState {
  int32_t menuCursor;        // TitleEntry; starts at continue
  int32_t confirmLatch;      // 0 idle, 1 a tap asked to confirm, 2 confirmed; counts up to 6, then 0
  int32_t difficultyCursor;  // 0..3 for difficulty levels 1..4
  ModelNode model;           // "system/title.it3"
  int32_t iconSheet;         // "system/ti_icon.itp": labels and plates
  int32_t footerSheet;       // "system/cr.itp"
  float fade;                // 0 black .. 255 full brightness
  float time;                // frame steps since the title started; the model's time
  float slide;               // 0 the main menu .. 5 the difficulty menu

  // Menus, model, sheets, flags, music and touch regions of a new visit.
  void TitleInit(CGame* game);
  // The title model with its textures, the sheets and the touch regions.
  void Release(CGame* game);
  // A touch on one of the title's regions: kind and state of the gesture.
  void OnTouch(CGame* game, int32_t id, int32_t kind, uint32_t state);
};

constexpr uint32_t TitleObjectBytes() {
  return sizeof(TitleState) > kTitleObjectBytes ? static_cast<uint32_t>(sizeof(TitleState)) : kTitleObjectBytes;
}

// Takes the zero-filled block "tmpCTitle", starts the title in it and
// installs the title scene with its state word at the menu. False, and
// nothing changed, when the block cannot be had.
bool StartTitleScene(CGame* game);
