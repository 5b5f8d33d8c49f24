#include "core/save/save_slot.h"

#include <cstring>

#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/save/save_dialog.h"
#include "core/save/save_util.h"
#include "core/sys/byte_order.h"
#include "core/sys/str_format.h"
#include "platform/folders.h"

namespace {

constexpr uint32_t kSlotPathChars = kSaveRootChars + 64;  // root + "game/" + folder + file
constexpr uint32_t kFolderChars = 16;
constexpr uint32_t kIconChunkBytes = 2048;

struct SaveRequest {
  int32_t operation;
  int32_t mode;
  int32_t id;
  uint8_t* buffer;
  uint32_t size;
  char folder[kFolderChars];
  uint8_t folder_set;
  uint8_t dialog_open;
  const uint8_t* png;
  uint32_t png_size;
  char info[kSaveInfoTextBytes];  // title, subtitle and detail as written
};

struct SaveStorage {
  char root[kSaveRootChars];
  int32_t numbers[kSaveSlotNumberMax];
  uint32_t number_count;
  int32_t last_slot;
  char save_icon[kSlotPathChars];
  char autosave_icon[kSlotPathChars];
  SaveRequest request;
};

SaveStorage g_save{{}, {}, 0, -1, {}, {}, {}};

bool CopyText(char* dest, uint32_t size, const char* text) {
  const size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length >= size) return false;
  std::memcpy(dest, text != nullptr ? text : "", length + 1);
  return true;
}

// The folder number of a slot of the dialog's list; past the table, the
// number start-up would give it.
int32_t SlotNumber(int32_t index) {
  return static_cast<uint32_t>(index) < g_save.number_count ? g_save.numbers[index] : index + 1;
}

void SlotFolder(char (&dest)[kFolderChars], int32_t number, bool autosave) {
  StrFormat(dest, "%s%04d", autosave ? "auto" : "slot", number);
}

// "<root>game/<folder>/<file>", or "<root>game/<file>" without a folder.
// False when it does not fit, or before the root is set (no save lands in
// whatever the current folder is).
bool SlotPath(char (&dest)[kSlotPathChars], const char* folder, const char* file) {
  if (g_save.root[0] == '\0') return false;
  const int n = folder != nullptr ? StrFormat(dest, "%sgame/%s/%s", g_save.root, folder, file)
                                  : StrFormat(dest, "%sgame/%s", g_save.root, file);
  return n > 0 && static_cast<uint32_t>(n) < kSlotPathChars - 1;
}

void RecordLastSlot(const char* folder) {
  int32_t index = 0;
  if (SlotIndexOfFolder(folder, &index)) g_save.last_slot = index;
}

// The slot the dialog closed with becomes the request's folder; none when
// the player chose nothing.
void TakeDialogChoice() {
  SaveRequest& r = g_save.request;
  r.dialog_open = 0;
  GetSelectedSlotFolder(r.folder, kFolderChars);
  r.folder_set = r.folder[0] != '\0' ? 1 : 0;
}

int32_t Load() {
  SaveRequest& r = g_save.request;
  char path[kSlotPathChars];
  if (!SlotPath(path, r.folder_set != 0 ? r.folder : nullptr, "SAVEDATA.DAT")) return kSaveNoFile;
  CSafeFile file;
  if (file.OpenDisk(path, "rb", 1) == 0) return kSaveNoFile;
  // A file of another size than the image is damaged, as the dialog's
  // check finds it; a short read would leave part of the buffer as it was.
  const bool whole = file.GetSize() == r.size && file.Read(r.buffer, 1, r.size) == r.size;
  file.Close();
  if (!whole || !SaveSumsMatch(r.buffer, r.size)) return kSaveBadSums;
  if (r.folder_set != 0) RecordLastSlot(r.folder);
  return kSaveDone;
}

bool MakeInfo(char (&info)[kSaveInfoBytes]) {
  std::memcpy(info, g_save.request.info, kSaveInfoTextBytes);
  platform::LocalDateTime now{};
  if (!platform::GetLocalDateTime(&now)) return false;
  char date[kSaveDateChars + 1];
  StrFormat(date, "%04d/%02d/%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute, now.second);
  std::memcpy(info + kSaveInfoTextBytes, date, kSaveDateChars);
  return true;
}

// The handed thumbnail, else a copy of the default one. Without either the
// slot keeps no new thumbnail; only a failed write fails the save.
bool WriteIcon(SaveFileWriter& icon, bool* written) {
  const SaveRequest& r = g_save.request;
  if (r.png != nullptr && r.png_size > 0) {
    *written = true;
    return icon.Write(r.png, r.png_size);
  }
  CSafeFile source;
  const char* name = r.mode == kSaveModeAutosave ? g_save.autosave_icon : g_save.save_icon;
  *written = false;
  if (name[0] == '\0' || source.Open(name, "rb") == 0) return true;
  uint8_t chunk[kIconChunkBytes];
  uint32_t left = source.GetSize();
  while (left > 0) {
    const uint32_t want = left < kIconChunkBytes ? left : kIconChunkBytes;
    if (source.Read(chunk, 1, want) != want) return true;  // an unreadable default: no thumbnail
    if (!icon.Write(chunk, want)) return false;
    left -= want;
  }
  *written = true;
  return true;
}

int32_t Save() {
  const SaveRequest& r = g_save.request;
  const char* folder = r.folder_set != 0 ? r.folder : nullptr;
  char data_path[kSlotPathChars];
  char info_path[kSlotPathChars];
  char icon_path[kSlotPathChars];
  if (!SlotPath(data_path, folder, "SAVEDATA.DAT") || !SlotPath(info_path, folder, "info.txt") ||
      !SlotPath(icon_path, folder, "icon0.png") || MakeDirs(data_path) == 0)
    return kSaveFailed;

  // Every file is written whole and flushed before any replaces its old
  // one, so a failed write leaves the slot as it was.
  SaveFileWriter data(data_path);
  if (!data.Write(r.buffer, r.size) || !data.Finish()) return kSaveFailed;
  const bool with_info = r.mode == kSaveModeDialog || r.mode == kSaveModeAutosave;
  SaveFileWriter info(with_info ? info_path : nullptr);
  SaveFileWriter icon(with_info ? icon_path : nullptr);
  bool icon_written = false;
  if (with_info) {
    char text[kSaveInfoBytes];
    if (!MakeInfo(text) || !info.Write(text, kSaveInfoBytes) || !info.Finish()) return kSaveFailed;
    if (!WriteIcon(icon, &icon_written) || (icon_written && !icon.Finish())) return kSaveFailed;
  }
  // The image's commit decides the result: before it the old image is the
  // slot's, after it the new one. info.txt, whose age picks the next
  // autosave slot, goes in first and comes out again (bytes and age) when
  // the image cannot follow; the thumbnail comes last, and one that cannot
  // replace the old one leaves that one beside the new image.
  if (with_info && !info.CommitKeeping()) return kSaveFailed;
  if (!data.Commit()) {
    if (with_info) SaveFileWriter::Revert(info_path);
    return kSaveFailed;
  }
  if (with_info) {
    SaveFileWriter::DropKept(info_path);
    if (icon_written) icon.Commit();
  }
  if (r.mode == kSaveModeDialog) RecordLastSlot(r.folder);
  return kSaveDone;
}

// Replaces the pending request. A slot of 0 or more is the number of the
// folder; in the interactive mode the dialog opens to choose one.
void BeginRequest(int32_t operation, int32_t id, uint8_t* buffer, uint32_t size, int32_t mode, int32_t slot,
                  bool autosave) {
  SaveRequest& r = g_save.request;
  r.operation = operation;
  r.id = id;
  r.buffer = buffer;
  r.size = size;
  r.mode = mode;
  r.folder[0] = '\0';
  r.folder_set = slot >= 0 ? 1 : 0;
  if (slot >= 0) SlotFolder(r.folder, slot, autosave);
  r.dialog_open = mode == kSaveModeDialog ? 1 : 0;
  if (r.dialog_open == 0) return;
  OpenSaveDialog(operation == kSaveOpLoad   ? kSaveDialogLoad
                 : operation == kSaveOpSave ? kSaveDialogSave
                                            : kSaveDialogDelete);
}

// A file of a slot of the list the dialog shows; false when the path does
// not fit.
bool DialogSlotPath(char (&dest)[kSlotPathChars], int32_t index, const char* file) {
  char folder[kFolderChars];
  SlotFolder(folder, SlotNumber(index), IsSaveDialogAutosaveView());
  return SlotPath(dest, folder, file);
}

bool InfoWriteTime(int32_t index, bool autosave, int64_t* time) {
  char folder[kFolderChars];
  char path[kSlotPathChars];
  SlotFolder(folder, SlotNumber(index), autosave);
  return SlotPath(path, folder, "info.txt") && platform::GetFileWriteTime(path, time);
}

}  // namespace

int SetSaveRoot(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  size_t length = std::strlen(path);
  const bool ends_with_separator = length > 0 && (path[length - 1] == '/' || path[length - 1] == '\\');
  if (length + (ends_with_separator ? 0 : 1) >= kSaveRootChars) return -1;
  std::memcpy(g_save.root, path, length);
  if (!ends_with_separator) g_save.root[length++] = '/';
  g_save.root[length] = '\0';
  return 0;
}

int SetSaveSlotNumbers(const int32_t* numbers, uint32_t count) {
  if (numbers == nullptr) count = 0;
  if (count > kSaveSlotNumberMax) count = kSaveSlotNumberMax;
  if (count > 0) std::memcpy(g_save.numbers, numbers, count * sizeof(int32_t));
  g_save.number_count = count;
  return 0;
}

void SetSaveIconPaths(const char* save_icon, const char* autosave_icon) {
  if (!CopyText(g_save.save_icon, kSlotPathChars, save_icon)) g_save.save_icon[0] = '\0';
  if (!CopyText(g_save.autosave_icon, kSlotPathChars, autosave_icon)) g_save.autosave_icon[0] = '\0';
}

void ComputeSaveSums(const uint8_t* image, uint32_t size, uint32_t* sum, uint32_t* complement_sum) {
  const uint32_t covered = size >= kSaveSumBytes ? size - kSaveSumBytes : 0;
  const uint32_t words = covered / 4;
  uint32_t s = 0;
  uint32_t c = 0;
  for (uint32_t i = 0; i < words; ++i) {
    const uint32_t w = LoadLe32(image + 4 * i);
    s += w;
    c += ~w;
  }
  if (covered % 4 != 0) {
    uint32_t tail = 0;
    for (uint32_t i = 4 * words; i < covered; ++i) tail = tail * 256 + image[i];
    s += tail;
    c += ~tail;
  }
  *sum = s;
  *complement_sum = c;
}

bool StoreSaveSums(uint8_t* image, uint32_t size) {
  if (image == nullptr || size < kSaveSumBytes) return false;
  uint32_t sum = 0;
  uint32_t complement = 0;
  ComputeSaveSums(image, size, &sum, &complement);
  StoreLe32(image + size - 8, sum);
  StoreLe32(image + size - 4, complement);
  return true;
}

bool SaveSumsMatch(const uint8_t* image, uint32_t size) {
  if (image == nullptr || size < kSaveSumBytes) return false;
  uint32_t sum = 0;
  uint32_t complement = 0;
  ComputeSaveSums(image, size, &sum, &complement);
  return LoadLe32(image + size - 8) == sum && LoadLe32(image + size - 4) == complement;
}

int SetSaveInfo(const char* title, const char* subtitle, const char* detail) {
  char* info = g_save.request.info;
  std::memset(info, 0, kSaveInfoTextBytes);
  const int whole = Utf8ToAnsi(info, kSaveTitleBytes, title != nullptr ? title : "") &
                    Utf8ToAnsi(info + kSaveTitleBytes, kSaveSubtitleBytes, subtitle != nullptr ? subtitle : "") &
                    Utf8ToAnsi(info + kSaveTitleBytes + kSaveSubtitleBytes, kSaveDetailBytes,
                               detail != nullptr ? detail : "");
  return whole;
}

void SetSaveIcon(const uint8_t* png, uint32_t size) {
  g_save.request.png = png;
  g_save.request.png_size = png != nullptr ? size : 0;
}

int SaveRequestLoad(int32_t id, uint8_t* buffer, uint32_t size, int32_t mode, int32_t slot) {
  if (buffer == nullptr || size < kSaveSumBytes) return 0;
  BeginRequest(kSaveOpLoad, id, buffer, size, mode, slot, false);
  return 1;
}

int SaveRequestSave(int32_t id, uint8_t* buffer, uint32_t size, int32_t mode, int32_t slot, bool autosave) {
  if (!StoreSaveSums(buffer, size)) return 0;
  BeginRequest(kSaveOpSave, id, buffer, size, mode, slot, autosave);
  return 1;
}

int SaveRequestSelect(int32_t id) {
  BeginRequest(kSaveOpDelete, id, nullptr, 0, kSaveModeDialog, -1, false);
  return 1;
}

int32_t SaveDataRequest(int32_t id, uint8_t* buffer, uint32_t size, int32_t slot) {
  // The player's request in the slot dialog is never replaced: this one
  // waits until the dialog's request is done.
  if (g_save.request.operation != kSaveOpNone && g_save.request.mode == kSaveModeDialog) return kSaveRunning;
  if (SaveRequestSave(id, buffer, size, kSaveModeAutosave, slot, true) == 0) return kSaveFailed;
  const int32_t result = SaveWorker(0);
  return result < 0 ? result : 1;
}

int32_t SaveWorker(int32_t ticks) {
  SaveRequest& r = g_save.request;
  if (r.operation == kSaveOpNone) return kSaveRunning;
  if (r.dialog_open != 0) {
    if (RunSaveDialog(ticks) == 0) return kSaveRunning;
    TakeDialogChoice();
  }
  int32_t result = kSaveDone;
  if (r.operation == kSaveOpDelete) {
    // The dialog deletes the chosen slot itself.
    result = r.mode == kSaveModeDialog ? kSaveClosed : kSaveDone;
  } else if (r.mode == kSaveModeDialog && r.folder_set == 0) {
    result = r.operation == kSaveOpLoad ? kSaveClosed : kSaveFailed;
  } else {
    result = r.operation == kSaveOpLoad ? Load() : Save();
  }
  r.operation = kSaveOpNone;
  return result;
}

int32_t SaveWorkerState() { return g_save.request.operation; }

int SaveCheckSum(int32_t index) {
  const uint32_t size = g_save.request.size;
  char path[kSlotPathChars];
  if (index < 0 || size < kSaveSumBytes || !DialogSlotPath(path, index, "SAVEDATA.DAT")) return 0;
  // Save images live on disk, never in the data archive.
  CSafeFile file;
  if (file.OpenDisk(path, "rb", 1) == 0 || file.GetSize() != size) return 0;
  uint8_t* image = static_cast<uint8_t*>(MemAlloc(size, "CheckSumTemp"));
  if (image == nullptr) return 0;
  const bool ok = file.Read(image, 1, size) == size && SaveSumsMatch(image, size);
  MemFree(image);
  return ok ? 1 : 0;
}

int32_t NextAutosaveSlot() {
  int32_t oldest = 0;
  int64_t oldest_time = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(kAutosaveSlots); ++i) {
    int64_t time = 0;
    if (!InfoWriteTime(i, true, &time)) return i + 1;
    if (i == 0 || time < oldest_time) {
      oldest = i;
      oldest_time = time;
    }
  }
  return oldest + 1;
}

int32_t NewestSaveSlot() {
  const bool autosave = IsSaveDialogAutosaveView();
  const int32_t count = autosave ? static_cast<int32_t>(kAutosaveSlots) : static_cast<int32_t>(g_save.number_count);
  int32_t newest = 0;
  bool found = false;
  int64_t newest_time = 0;
  for (int32_t i = 0; i < count; ++i) {
    int64_t time = 0;
    if (InfoWriteTime(i, autosave, &time) && (!found || time > newest_time)) {
      newest = i;
      newest_time = time;
      found = true;
    }
  }
  return newest;
}

int32_t GetSaveSlotCount() { return static_cast<int32_t>(g_save.number_count); }

int32_t GetSaveSlotNumber(int32_t index) { return SlotNumber(index); }

bool MakeSaveSlotPath(char* dest, uint32_t size, const char* folder, const char* file) {
  if (dest == nullptr || size == 0 || folder == nullptr) return false;
  dest[0] = '\0';
  if (g_save.root[0] == '\0') return false;
  const int n = file != nullptr ? StrFormat(dest, size, "%sgame/%s/%s", g_save.root, folder, file)
                                : StrFormat(dest, size, "%sgame/%s", g_save.root, folder);
  return n > 0 && static_cast<uint32_t>(n) < size - 1;
}

int32_t GetLastSaveSlot() { return g_save.last_slot; }

void ResetLastSaveSlot() { g_save.last_slot = -1; }

bool SlotIndexOfFolder(const char* folder, int32_t* index) {
  if (std::strncmp(folder, "auto", 4) == 0) {
    *index = 0;
    return true;
  }
  int32_t number = 0;
  const char* digit = folder + 4;
  if (std::strlen(folder) < 4 || *digit < '0' || *digit > '9') return false;
  for (; *digit >= '0' && *digit <= '9' && number < 100000000; ++digit) number = number * 10 + (*digit - '0');
  *index = number - 1;
  return true;
}
