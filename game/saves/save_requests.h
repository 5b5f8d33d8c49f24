// The game's side of saving and loading, CGame operations defined in
// save_requests.cpp: the requests it makes of the save worker, the text and
// thumbnail a slot shows, the play-time count and the autosave, which at the
// interval the settings choose captures a thumbnail, builds a snapshot and
// saves it into an "auto" slot without stopping play. The save worker itself
// runs one step a frame (CGame::CountPlayTime). Here the sizes and states
// they share.
#pragma once

#include <cstdint>

constexpr uint32_t kSaveImageBytes = 819200;  // a snapshot: two images of 409,600 bytes
constexpr uint32_t kSaveIconBytes = 147456;   // room for a thumbnail's PNG
constexpr int32_t kSaveIconWidth = 256;
constexpr int32_t kSaveIconHeight = 144;
constexpr int32_t kSaveSlotCount = 300;
// Play time stops at 9999 hours, 59 minutes and just under 60 seconds.
constexpr uint32_t kPlayTimeLimit = 1079999999;
// Flag words 4982 to 4987: the time led by character kind 1 to 6.
constexpr uint32_t kLeaderTimeFlag = 4982;

// Autosave states (CGame::autosaveState).
enum AutosaveState : uint32_t {
  kAutosaveIdle = 0,       // timing
  kAutosaveSnapshot = 1,   // the scene writes its snapshot after the frame
  kAutosaveThumbnail = 2,  // the next tick encodes the thumbnail
  kAutosaveSave = 3,       // the next frame's end hands the save over
};

class CGame;

// The save screens the system menu opens over play: each runs the slot
// dialog through the save worker's per-frame step, and a save-data
// operation stays pending (SaveWorkerState) while it is open.
// A manual save of the snapshot of `size` bytes, sealed with its sums; no
// screen without a snapshot.
void StartSaveScreen(CGame& game, uint8_t* snapshot, uint32_t size);
// The load screen into a new "LoadTemp" block.
void StartLoadScreen(CGame& game);
// The screen that deletes a slot.
void StartDeleteScreen(CGame& game);
