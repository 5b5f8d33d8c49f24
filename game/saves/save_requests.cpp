#include "game/saves/save_requests.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/save/png_writer.h"
#include "core/save/save_slot.h"
#include "core/sys/format_check.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/texture/render_target.h"
#include "platform/codepage.h"
#include "shell/frame_step.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/system_data.h"

namespace {

constexpr uint32_t kInfoTextBytes = 512;
constexpr uint32_t kPngWriterBytes = 3904;
constexpr uint32_t kIconImageBytes = 147456;
constexpr uint32_t kNameColumnBytes = 16;
constexpr char kSaveTitle[] = "Quilmarion";
constexpr char kPlayTimeFormat[] = "%d:%02d:%02d";

// Settings bytes of the autosave: its interval (0 off) and whether it takes
// a thumbnail.
constexpr uint32_t kSysAutosave = 37;
constexpr uint32_t kSysAutosaveIcon = 43;
constexpr float kAutosaveDelayTicks = 10.0f;
// Flag 403 is set while a save read or write is in flight; flag 405 becomes
// 1, the reload request, once a read in play has completed.
constexpr uint32_t kSaveBusyFlag = 403;
constexpr uint32_t kSaveReadDoneFlag = 405;

// System texts: the save's fixed first line, the play time's format, and
// the difficulty names after text 3.
constexpr int32_t kTextSaveHeading = 3;
constexpr int32_t kTextPlayTime = 1;

constexpr int32_t kPartyLines = 6;

// Save worker results that are known errors.
bool IsKnownSaveError(int32_t result) { return result == -1 || result == -32 || result == -2048; }

float AutosaveInterval(uint8_t setting) {
  switch (setting) {
    case 2: return 9000.0f;
    case 3: return 27000.0f;
    default: return 1800.0f;
  }
}

// A format that takes the hours, minutes and seconds: exactly three integer
// conversions.
bool IsPlayTimeFormat(const char* format) { return FormatTakes(format, "ddd"); }

// A bounded text that the lines are appended to.
class InfoText {
public:
  void Append(const char* text) {
    const size_t room = sizeof(text_) - 1 - length_;
    const size_t n = std::min(std::strlen(text), room);
    std::memcpy(text_ + length_, text, n);
    length_ += n;
    text_[length_] = '\0';
  }
  void Pad(size_t from, size_t width) {
    while (length_ - from < width && length_ + 1 < sizeof(text_)) text_[length_++] = ' ';
    text_[length_] = '\0';
  }
  size_t Length() const { return length_; }
  const char* Text() const { return text_; }

private:
  char text_[kInfoTextBytes] = {};
  size_t length_ = 0;
};

void FreeManualIcon(CGLOBAL* global) {
  if (global == nullptr || global->save_icon == nullptr) return;
  SetSaveIcon(nullptr, 0);
  MemFree(global->save_icon);
  global->save_icon = nullptr;
  global->save_icon_size = 0;
}

}  // namespace

void CGame::InitSaveRequests() {
  thumbnailTexture = -1;
  autoIcon = static_cast<uint8_t*>(MemAlloc(kSaveIconBytes, "autoicon"));
  autoIconSize = autoIcon != nullptr ? kSaveIconBytes : 0;
  autoIconEncoded = 0;
  autosaveBuffer = static_cast<uint8_t*>(MemAlloc(kSaveImageBytes, "asbuf"));
}

void CGame::ReleaseSaveRequests() {
  SetSaveIcon(nullptr, 0);
  for (uint8_t** block : {&autoIcon, &autosaveBuffer, &loadBuffer, &carryOver}) {
    if (*block != nullptr) MemFree(*block);
    *block = nullptr;
  }
  autoIconSize = 0;
  autoIconEncoded = 0;
  FreeManualIcon(global);
}

void CGame::SetupSaveSlotIds(int32_t) {
  int32_t numbers[kSaveSlotCount];
  for (int32_t i = 0; i < kSaveSlotCount; ++i) numbers[i] = i + 1;
  SetSaveSlotNumbers(numbers, kSaveSlotCount);
}

void CGame::BuildSaveInfo(int32_t autosave) {
  GameMain* scene = gameMain;
  InfoText text;
  char line[kInfoTextBytes];

  // The map and the difficulty, or in the special play mode the fixed line.
  if (specialPlayMode != 0 || scene == nullptr) {
    StrFormat(line, "%s\n", GetText(kTextSaveHeading));
  } else {
    // "「%s」 %s\n" in Shift-JIS.
    StrFormat(line, "\x81\x75%s\x81\x76 %s\n", scene->mapName, GetText(kTextSaveHeading + scene->GetDifficulty()));
  }
  text.Append(line);

  // The play time, by the system text when it is a format for the three
  // numbers and nothing else.
  uint32_t hours = 0, minutes = 0, seconds = 0;
  if (scene != nullptr) scene->GetPlayTimeHMS(&hours, &minutes, &seconds);
  const char* format = GetText(kTextPlayTime);
  if (!IsPlayTimeFormat(format)) format = kPlayTimeFormat;
  StrFormat(line, format, static_cast<int32_t>(hours), static_cast<int32_t>(minutes), static_cast<int32_t>(seconds));
  text.Append(line);
  if (text.Length() == 0 || text.Text()[text.Length() - 1] != '\n') text.Append("\n");

  // A line per member of the party that has its character.
  for (int32_t m = 0; m < kPartyLines && scene != nullptr; ++m) {
    CCharMgr* character = partyChars.entries[m].character;
    if (flags.GetFlag(kPartyFlagBase + static_cast<uint32_t>(m)) == 0 || character == nullptr) continue;
    char name[kPcParamBytes + 1] = {};
    std::memcpy(name, partyChars.entries[m].params, kPcParamBytes);
    const size_t start = text.Length();
    StrFormat(line, "\x81\x40%s", name);  // a full-width space first
    text.Append(line);
    text.Pad(start, kNameColumnBytes);
    StrFormat(line, "LV %d\n", int32_t{character->GetStatus()->level});
    text.Append(line);
  }

  // The worker's texts are UTF-8: the first line is the subtitle, the rest
  // the detail.
  char utf8[kInfoTextBytes];
  platform::ConvertAnsiToUtf8(utf8, sizeof(utf8), text.Text());
  const char* detail = "";
  if (char* end = std::strchr(utf8, '\n')) {
    *end = '\0';
    detail = end + 1;
  }
  SetSaveInfo(kSaveTitle, utf8, detail);

  // The manual save's thumbnail.
  FreeManualIcon(global);
  if (autosave != 0 || specialPlayMode != 0 || global == nullptr) return;
  auto* icon = static_cast<uint8_t*>(MemAlloc(kSaveIconBytes, "icon0"));
  if (icon == nullptr) return;
  const int32_t size = EncodeSaveIcon(icon, static_cast<int32_t>(kSaveIconBytes));
  if (size <= 0) {
    MemFree(icon);
    return;
  }
  global->save_icon = icon;
  global->save_icon_size = static_cast<uint32_t>(size);
  SetSaveIcon(icon, static_cast<uint32_t>(size));
}

int32_t CGame::EncodeSaveIcon(uint8_t* out, int32_t size) {
  if (thumbnailTexture < 0 || global == nullptr || out == nullptr) return 0;
  // The icon the draw made of the whole capture, scaled into the top-left
  // 256 x 144 of its target; the capture itself only while no icon is made
  // of it yet (its own top-left is a corner of the screen).
  const bool iconDrawn =
      captureState[1] == 0 && iconTarget != nullptr && captureState[0] >= 0 && captureState[0] == iconTarget->color_slot;
  const int32_t slot = iconDrawn ? captureState[0] : thumbnailTexture;
  void* writer_block = MemAllocBack(kPngWriterBytes, "PngWriter");
  auto* image = static_cast<uint8_t*>(MemAllocBack(kIconImageBytes, "iconimage"));
  if (writer_block == nullptr || image == nullptr) {
    if (writer_block != nullptr) MemFree(writer_block);
    if (image != nullptr) MemFree(image);
    return 0;
  }
  static_assert(sizeof(PngWriter) <= kPngWriterBytes);
  auto* writer = new (writer_block) PngWriter;

  // The texture's top-left corner, three bytes of each pixel; what it lacks
  // of the thumbnail, or all of it when it cannot be read, is black.
  std::memset(image, 0, kIconImageBytes);
  TexReadLock lock{};
  if (global->tex_mgr.LockForRead(slot, &lock) != 0) {
    const int32_t width = std::min(lock.width, kSaveIconWidth);
    const int32_t height = std::min(lock.height, kSaveIconHeight);
    if (lock.data != nullptr && lock.row_pitch >= 4 * static_cast<uint32_t>(std::max(width, 0))) {
      for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = lock.data + static_cast<size_t>(lock.row_pitch) * y;
        uint8_t* to = image + static_cast<size_t>(3 * kSaveIconWidth) * y;
        for (int32_t x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
      }
    }
    global->tex_mgr.UnlockRead(slot, &lock);
  }
  const int32_t encoded = writer->EncodeRgb(image, kSaveIconWidth, kSaveIconHeight, out, size);
  writer->~PngWriter();
  MemFree(writer_block);
  MemFree(image);
  return encoded;
}

void CGame::LoadFromSlot(int32_t slot) {
  SetupSaveSlotIds(0);
  // The new buffer first: without it nothing is requested, and a request
  // still pending keeps the buffer it loads into.
  auto* buffer = static_cast<uint8_t*>(MemAllocBack(kSaveImageBytes, "LoadTemp"));
  if (buffer == nullptr) return;
  if (loadBuffer != nullptr) MemFree(loadBuffer);
  loadBuffer = buffer;
  SaveRequestLoad(0, buffer, kSaveImageBytes, kSaveModeDialog, slot);
}

void CGame::SaveToSlot(uint8_t* snapshot, uint32_t size) {
  // A snapshot the arena could not hold opens no slot list.
  if (snapshot == nullptr) return;
  SetupSaveSlotIds(0);
  BuildSaveInfo(0);
  SaveRequestSave(0, snapshot, size, kSaveModeDialog, -1, false);
}

void CGame::OpenSaveSlotList() { LoadFromSlot(-1); }

void CGame::AllowAutosave(int32_t flag) { autosaveAllowed = static_cast<uint8_t>(flag); }

void CGame::AutosaveTimerTick() {
  const SystemData& settings = GetSystemData();
  const uint8_t setting = settings.UByte(kSysAutosave);
  if (setting == 0) return;
  const auto step = static_cast<float>(GetFrameStep());
  switch (autosaveState) {
    case kAutosaveIdle: {
      autosaveTimer += step;
      const bool event_locked = gameMain != nullptr && gameMain->eventLock != 0;
      const bool due = autosaveTimer >= AutosaveInterval(setting) && GameStateWord == 0 &&
                       sceneChangeRequest == 0 && saveBusy == 0 && !event_locked;
      if (autosaveAllowed == 0 || !due) break;
      autosaveDelay += step;
      if (autosaveDelay <= kAutosaveDelayTicks) break;
      autosaveDelay = 0.0f;
      autosaveCapture = 1;
      autosaveState = kAutosaveSnapshot;
      if (settings.UByte(kSysAutosaveIcon) != 0 && gameMain != nullptr) CaptureMenuBack(1, 0);
      break;
    }
    case kAutosaveThumbnail:
      if (settings.UByte(kSysAutosaveIcon) != 0 && autoIcon != nullptr) {
        std::memset(autoIcon, 0, autoIconSize);
        const int32_t size = EncodeSaveIcon(autoIcon, static_cast<int32_t>(autoIconSize));
        if (size > 0) autoIconEncoded = static_cast<uint32_t>(size);
      }
      autosaveState = kAutosaveSave;
      break;
    default:
      break;
  }
}

void CGame::AutosaveStep() {
  if (autosaveState == kAutosaveSnapshot) {
    if (autosaveBuffer != nullptr && gameMain != nullptr) {
      gameMain->MakeAutoSaveTemp(autosaveBuffer);
      BuildSaveInfo(1);
      autosaveState = kAutosaveThumbnail;
    } else {
      // Without the snapshot buffer this autosave is skipped; the timer
      // starts over rather than asking again at once.
      autosaveTimer = 0.0f;
      autosaveDelay = 0.0f;
      autosaveCapture = 0;
      autosaveState = kAutosaveIdle;
    }
    return;
  }
  if (autosaveState != kAutosaveSave) return;
  // One request at a time: a save the player has under way is written
  // first, and this one follows once the worker is idle.
  if (SaveWorkerState() != kSaveOpNone) {
    autosaveHeld = 1;
    return;
  }
  // The player's request replaced the slot texts that the snapshot's step
  // made.
  if (autosaveHeld != 0) BuildSaveInfo(1);
  autosaveHeld = 0;
  const int32_t slot = NextAutosaveSlot();
  const bool with_icon = GetSystemData().UByte(kSysAutosaveIcon) != 0 && autoIconEncoded > 0;
  SetSaveIcon(with_icon ? autoIcon : nullptr, with_icon ? autoIconEncoded : 0);
  SaveDataRequest(0, autosaveBuffer, kSaveImageBytes, slot);
  SetSaveIcon(nullptr, 0);
  autosaveTimer = 0.0f;
  autosaveDelay = 0.0f;
  autosaveCapture = 0;
  autosaveState = kAutosaveIdle;
}

void CGame::CountPlayTime(int32_t ticks) {
  const auto add = static_cast<uint32_t>(std::max(ticks, 0));
  auto capped = [add](uint32_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{value} + add, kPlayTimeLimit));
  };
  if (GameMain* scene = gameMain) {
    const bool pulse = time.measured_pulse != 0;
    if (pulse) scene->PlayTimeTicks = capped(scene->PlayTimeTicks);
    const CCharMgr* leader = ControlledCharacter;
    const int32_t kind = leader != nullptr ? leader->typeCode : 0;
    if (kind >= 1 && kind <= 6) {
      if (pulse) {
        charTime[kind - 1] = capped(charTime[kind - 1]);
        // The statistics keep the same time in the flag words that saves
        // carry and the leader-time achievements read.
        uint32_t& word = flags.words[kLeaderTimeFlag + static_cast<uint32_t>(kind - 1)];
        word = capped(word);
      }
      scene->CountCharacterTime(kind);
    }
    scene->CountCharacterTime(0);
  }

  const int32_t operation = SaveWorkerState();
  const int32_t result = SaveWorker(ticks);
  if (result < 0 && !IsKnownSaveError(result)) DebugPrintNull("Save - SaveUtilityError : %d\n", result);
  if (result > 1 && operation == kSaveOpLoad) {
    sceneChangeRequest = 1;
    // In play the post-frame update applies the save that has been read;
    // on the title the title takes it.
    if (gameMain != nullptr) {
      flags.words[kSaveReadDoneFlag] = 1;
    } else {
      loadRequest = 1;
    }
  }

  if (SaveWorkerState() != kSaveOpNone) {
    saveBusy = 1;
    flags.words[kSaveBusyFlag] = 1;
    return;
  }
  saveBusy = 0;
  flags.words[kSaveBusyFlag] = 0;
  if (sceneChangeRequest == 0 && loadBuffer != nullptr) {
    MemFree(loadBuffer);
    loadBuffer = nullptr;
  }
  FreeManualIcon(global);
}

void StartSaveScreen(CGame& game, uint8_t* snapshot, uint32_t size) { game.SaveToSlot(snapshot, size); }

void StartLoadScreen(CGame& game) { game.OpenSaveSlotList(); }

void StartDeleteScreen(CGame& game) {
  game.SetupSaveSlotIds(0);
  SaveRequestSelect(0);
}
