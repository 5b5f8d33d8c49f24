// The save snapshot: an image of the game scene's work area with the game
// object's flag words, built for a player save, the retry checkpoint, the
// memory battle and the autosave, and read back by the map change and by
// the start of a new game that carries a cleared game over. The image is
// the content of SAVEDATA.DAT, so its layout is fixed: every field is
// written and read little-endian at the offsets below, by the one writer
// and the one reader of this file.
#pragma once

#include <cstdint>

class GameMain;

// A snapshot block holds two images: the state at the moment of saving and
// a copy of the retry checkpoint of the same game.
constexpr uint32_t kSaveImageHalfBytes = 409600;
constexpr uint32_t kSaveImageUsedBytes = 383148;  // the rest of an image is zero
constexpr uint32_t kSaveImageVersion = 0x900;
constexpr uint32_t kCameraSaveBytes = 200;

// Flag words the snapshot treats apart.
constexpr uint32_t kRetryMarkFlag = 541;      // set by a retry's restore, never saved set by a player
constexpr uint32_t kSceneFlagsCleared = 308;  // words 0 to 307 belong to the map and start cleared

// Offsets within one image.
namespace save_image {
constexpr uint32_t kVersion = 0;
constexpr uint32_t kStatus = 4;         // 10 x 40: the members' status blocks
constexpr uint32_t kBonus = 404;        // 10 x 40: their bonus blocks
constexpr uint32_t kMembers = 804;      // 10 x 328: the member blocks
constexpr uint32_t kEscortPosition = 4084;  // 4 x f32
constexpr uint32_t kSlotPositions = 4100;   // 4 x 4 x f32
constexpr uint32_t kMemberStates = 4164;    // 10 x i32
constexpr uint32_t kPartySlots = 4204;      // 8 x i32
constexpr uint32_t kMoney = 4236;
constexpr uint32_t kSpGauge = 4240;
constexpr uint32_t kCamera = 4244;  // 200 bytes
constexpr uint32_t kPlayTime = 4444;
constexpr uint32_t kHeldItem = 4448;
constexpr uint32_t kFlags = 4452;          // 5000 x u32
constexpr uint32_t kItemCounts = 24452;    // 2016 x i16
constexpr uint32_t kMapPath = 28484;       // 260 bytes
constexpr uint32_t kEscortMapName = 28744;  // 16 bytes
constexpr uint32_t kMonsterInfo = 28760;   // 192 x u16
constexpr uint32_t kKillCounts = 29144;    // 192 bytes
constexpr uint32_t kObtained = 29336;      // 251 bytes
constexpr uint32_t kMarkers = 30612;       // 600 x 36
constexpr uint32_t kMapScreen = 52212;     // three words and the zoom
constexpr uint32_t kExplored = 52228;      // 262,144 bytes
constexpr uint32_t kWorldTrail = 314372;   // 64 x (i16, i16)
constexpr uint32_t kWorldTrailIndex = 314628;
constexpr uint32_t kWorldMapState = 314632;  // 112 bytes, the last world-map place at its end
constexpr uint32_t kPartyVariety = 314744;
constexpr uint32_t kHeldItemFlag = 314746;
// Three words of the menus: the difficulty-confirmed word, the item menu's
// last used item plus one (0 none, as images written without them read)
// and its magic-item cursor.
constexpr uint32_t kMenuWords = 314748;
constexpr uint32_t kItemRecords = 314772;  // records 1000 to 1999, 68 bytes each
constexpr uint32_t kGatherMaps = 382772;   // 100 x 3
constexpr uint32_t kKillTrigger = 383072;  // 76 bytes
constexpr uint32_t kMapPathBytes = 260;
constexpr uint32_t kWorldMapStateBytes = 112;
}  // namespace save_image

// Builds image 0 of the scene's work area into the first 409,600 bytes of
// the block; retryMark is the value the image stores for flag word 541.
void WriteSaveImage(GameMain& scene, uint8_t* image, uint32_t retryMark);

// What a restore holds aside until the map is there: where each party slot's
// character stood and the camera.
struct SaveImageHeld {
  float slotPositions[4][4];
  uint8_t camera[kCameraSaveBytes];
};

// Restores the work area from an image: flag words 0 to 307 are cleared
// first, then, when the version word is 0x900, every field goes back. With
// a checkpoint (image 1 of the same block, or null) its used bytes become
// the scene's checkpoint image. The extra item records are taken again from
// their catalogue items and the item list is sorted. Texts are taken within
// their fields, party slot words outside -1 to 9 and a held item outside -1
// to 2015 become -1, and a map path that leaves the data folder is dropped.
// 1 when the image was restored, 0 when its version refused it.
int32_t ReadSaveImage(GameMain& scene, const uint8_t* image, const uint8_t* checkpoint, SaveImageHeld* held);

// A new game's share of a cleared game: the party's status and blocks,
// money, SP and play time, the statistics flags, the library, markers of
// lasting kinds, the zoom, the explored area, the extra item records and
// the counts of the lasting item kinds. 1 when the image was taken.
int32_t ReadCarryOverImage(GameMain& scene, const uint8_t* image);
