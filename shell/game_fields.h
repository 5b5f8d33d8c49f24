// Fields of the game object that the game scene, the title and the save
// requests share. The global object keeps them beside the game object, one
// set for the run; SceneFields reaches them from the game object.
#pragma once

#include <cstdint>

#include "menu/diary_tables.h"
#include "shell/puzzle.h"

class CArrangeBase;
class CCharMgr;
class CGame;
struct WindowWork;

// Autosave states.
enum AutosaveState : uint32_t {
  kAutosaveIdle = 0,       // timing
  kAutosaveSnapshot = 1,   // the scene writes its snapshot after the frame
  kAutosaveThumbnail = 2,  // the next tick encodes the thumbnail
  kAutosaveSave = 3,       // the next frame's end hands the save over
};

// Script events queued for the game scene: a ring of 64 names with their
// callers; the 65th request not yet taken overwrites the oldest.
struct EventRing {
  static constexpr int32_t kEntries = 64;
  static constexpr int32_t kNameBytes = 32;
  char names[kEntries][kNameBytes];
  CArrangeBase* callers[kEntries];
  int32_t writeIndex;
};

struct GameSceneFields {
  // ---- save requests and the autosave ----
  uint8_t* loadBuffer;        // "LoadTemp" of a slot load; null none
  uint8_t loadPending;        // the slot dialog runs without a buffer
  int32_t specialPlayMode;    // saves carry a fixed first line and no thumbnail
  float autosaveTimer;        // ticks since the last autosave
  uint32_t autosaveState;     // AutosaveState
  float autosaveDelay;        // ticks the start condition has held
  int32_t thumbnailTexture;   // the captured menu background; -1 none
  uint8_t* autoIcon;          // "autoicon": the autosave thumbnail's PNG
  uint32_t autoIconSize;
  uint32_t autoIconEncoded;
  uint8_t* autosaveImage;     // "asbuf": the autosave's snapshot
  uint32_t characterTime[6];  // ticks spent controlling character kinds 1 to 6

  // ---- play ----
  int32_t loadRequest;      // non-zero (100): the title asked for a saved game
  uint8_t* carryOver;       // "LoadTempCS": a cleared game's image for a new game
  CCharMgr* controlledChar; // the party leader the player controls
  CCharMgr* thirdChar;
  WindowWork* windowWork;   // the window framework's block in the scene
  int32_t menuLock;
  int32_t selectedWindow;   // -1 none
  int32_t windowCounter;
  int32_t storyLock;        // set: the field menu is always the camp menu
  int32_t systemMenu[2];    // either set: the field menu is the system menu
  PuzzleState puzzle;
  DiaryTables diary;
  EventRing events;
};

GameSceneFields& SceneFields(CGame& game);
