// The game's side of saving and loading: the requests it makes of the save
// worker, the text and thumbnail a slot shows, the play-time count and the
// autosave, which at the interval the settings choose captures a thumbnail,
// builds a snapshot and saves it into an "auto" slot without stopping play.
// The save worker itself runs one step a frame (CountPlayTime).
#pragma once

#include <cstdint>

class CGame;

constexpr uint32_t kSaveImageBytes = 819200;  // a snapshot: two images of 409,600 bytes
constexpr uint32_t kSaveIconBytes = 147456;   // room for a thumbnail's PNG
constexpr int32_t kSaveIconWidth = 256;
constexpr int32_t kSaveIconHeight = 144;
constexpr int32_t kSaveSlotCount = 300;
// Play time stops at 9999 hours, 59 minutes and just under 60 seconds.
constexpr uint32_t kPlayTimeLimit = 1079999999;

// The autosave's buffers ("autoicon" and "asbuf") and no thumbnail texture,
// at the game object's start; the buffers and every block a request still
// holds go at its end. Without the buffers no autosave is made.
void InitSaveRequests(CGame& game);
void ReleaseSaveRequests(CGame& game);

// The save worker's slot numbers become 1 to 300.
void SetupSaveSlotIds(CGame& game, int32_t flag);
// The text the slot shows (a first line with the map and difficulty, the
// play time, a line per party member with its level) and, for a manual
// save, the thumbnail.
void BuildSaveInfo(CGame& game, int32_t autosave);
// The thumbnail texture's top-left 256 x 144 pixels as a PNG in the buffer:
// the size in bytes, 0 without a thumbnail texture. What the texture lacks
// of that area is black.
int32_t EncodeSaveIcon(CGame& game, uint8_t* out, int32_t size);
// A slot load through the slot dialog, into a new buffer "LoadTemp".
void LoadFromSlot(CGame& game, int32_t slot);
// A manual save of the snapshot through the slot dialog.
void SaveToSlot(CGame& game, uint8_t* snapshot, uint32_t size);
// The slot dialog in its list mode.
void OpenSaveSlotList(CGame& game);
// Set by the game scene in ticks where an autosave may start.
void AllowAutosave(CGame& game, int32_t flag);

// Each tick while the settings enable the autosave: times it, and starts it
// once the game has allowed it for more than 10 ticks.
void AutosaveTimerTick(CGame& game);
// Once a frame after the post-frame update: the snapshot, then the save.
void AutosaveStep(CGame& game);
// Once a frame: play time, the save worker's step, and the buffers of
// finished requests.
void CountPlayTime(CGame& game, int32_t ticks);
