// Save slots on disk. Under the save root, "game/" holds one folder per slot,
// "slot%04d" for ordinary slots and "auto%04d" for autosaves, each with the
// save image "SAVEDATA.DAT", "info.txt" (title, subtitle, detail and date)
// and the thumbnail "icon0.png".
//
// The slot dialog lists slots by index, counted from 0; the slot-number
// table turns an index into the number in the folder name (entry i holds
// i + 1 from start-up, so the dialog's slot 0 is "slot0001"). A request made
// directly for a slot gives the folder number itself.
//
// Saving and loading are requests: the game makes one, then calls SaveWorker
// once per frame until it gives a result other than 0.
#pragma once

#include <cstdint>

constexpr uint32_t kSaveRootChars = 260;      // the root, terminator included
constexpr uint32_t kSaveSlotNumberMax = 320;  // entries of the slot-number table
constexpr uint32_t kAutosaveSlots = 8;
constexpr uint32_t kSaveSumBytes = 8;         // the two sums that close an image

// info.txt: three NUL-padded texts in the ANSI code page, then the date.
constexpr uint32_t kSaveTitleBytes = 128;
constexpr uint32_t kSaveSubtitleBytes = 128;
constexpr uint32_t kSaveDetailBytes = 1024;
constexpr uint32_t kSaveInfoTextBytes = kSaveTitleBytes + kSaveSubtitleBytes + kSaveDetailBytes;
constexpr uint32_t kSaveInfoBytes = kSaveInfoTextBytes + 19;

enum SaveOperation : int32_t { kSaveOpNone = 0, kSaveOpLoad = 1, kSaveOpSave = 2, kSaveOpDelete = 3 };

// Request modes: interactive through the slot dialog, autosave; any other
// value is a direct request for the given slot.
enum SaveMode : int32_t { kSaveModeDialog = 2, kSaveModeAutosave = 4 };

// Worker results.
enum SaveResult : int32_t {
  kSaveRunning = 0,        // idle, or the dialog is still open
  kSaveClosed = 1,         // a load without a choice, or a closed delete dialog
  kSaveDone = 2,           // saved, or loaded and verified
  kSaveNoFile = -1,        // the image to load cannot be opened
  kSaveFailed = -2,        // a save without a choice, or whose image did not replace the old one
  kSaveBadSums = -32,      // the loaded image is damaged or not of the request's size
};

// Copies the root, adding "/" unless it ends with "/" or "\". 0, or -1 (and
// the root kept) when it is empty or does not fit. Nothing is saved or loaded
// before a root is set.
int SetSaveRoot(const char* path);
// Copies at most 320 numbers into the slot-number table. Returns 0.
int SetSaveSlotNumbers(const int32_t* numbers, uint32_t count);
// The default thumbnails copied into slots saved without one (ordinary
// saves, autosaves).
void SetSaveIconPaths(const char* save_icon, const char* autosave_icon);

// The two sums over an image of `size` bytes: of its little-endian words
// before the last 8 bytes and of their complements, each with the bytes left
// over after the words as one more value, the first byte the highest.
void ComputeSaveSums(const uint8_t* image, uint32_t size, uint32_t* sum, uint32_t* complement_sum);
// Stores the sums into the image's last 8 bytes. False for fewer than 8 bytes.
bool StoreSaveSums(uint8_t* image, uint32_t size);
bool SaveSumsMatch(const uint8_t* image, uint32_t size);

// The texts written to the next save's info.txt, given in UTF-8. 1, or 0 when
// one of them had to be cut to its field.
int SetSaveInfo(const char* title, const char* subtitle, const char* detail);
// The next save's thumbnail; null for the default one. The caller keeps the
// data until the save has finished.
void SetSaveIcon(const uint8_t* png, uint32_t size);

// Requests; each replaces the pending one. A slot of 0 or more is the folder
// number; below 0 means no slot folder: the dialog chooses one in the
// interactive mode, else the image is "game/SAVEDATA.DAT". 0 (and nothing
// requested) for an image of fewer than 8 bytes.
int SaveRequestLoad(int32_t id, uint8_t* buffer, uint32_t size, int32_t mode, int32_t slot);
// Also stores the sums into the image's last 8 bytes.
int SaveRequestSave(int32_t id, uint8_t* buffer, uint32_t size, int32_t mode, int32_t slot, bool autosave);
// Opens the dialog for deleting a slot.
int SaveRequestSelect(int32_t id);
// The autosave: saves the image to the autosave folder of the number at once. The worker's
// result when it is negative, else 1; kSaveRunning, with nothing asked, while
// a request of the slot dialog is pending.
int32_t SaveDataRequest(int32_t id, uint8_t* buffer, uint32_t size, int32_t slot);

// Carries out the pending request; the ticks go to the dialog. Every result
// but 0 ends the request.
int32_t SaveWorker(int32_t ticks);
// The pending request's operation; kSaveOpNone when idle.
int32_t SaveWorkerState();

// 1 when the image of the dialog's slot has the pending request's size and
// its sums match.
int SaveCheckSum(int32_t index);
// The autosave slot to write next: the first without info.txt, else the one
// written longest ago (the lower on a tie). Its number, 1 to 8, for
// SaveDataRequest.
int32_t NextAutosaveSlot();
// The slot of the list the dialog shows whose info.txt was written last; 0
// when there is none.
int32_t NewestSaveSlot();

// The slot-number table as the dialog lists it: its count and the folder
// number of an index (past the table, the number start-up would give it).
int32_t GetSaveSlotCount();
int32_t GetSaveSlotNumber(int32_t index);
// "<root>game/<folder>/<file>", or the folder itself without a file. False
// when it does not fit or before the root is set.
bool MakeSaveSlotPath(char* dest, uint32_t size, const char* folder, const char* file);

// The slot last saved or loaded, -1 for none.
int32_t GetLastSaveSlot();
void ResetLastSaveSlot();
// The slot index a slot folder's name stands for when it is recorded as the
// last used slot: the number after its four-letter word, minus 1; 0 for any
// autosave folder. False when no number follows the word.
bool SlotIndexOfFolder(const char* folder, int32_t* index);
