/*
 * Runs the slot dialog as a state machine over one global, g_dialog. OpenSaveDialog picks a
 * starting slot and loads its page; each RunSaveDialog call then feeds input to the current state
 * tick by tick and draws the result, until the closing count has run out. A page holds one entry
 * per position, filled from the slot's info.txt at once and from its icon0.png by a background
 * read that StepIcons later turns into a texture. Nothing here locks, so opening, running and
 * querying must not overlap on different threads.
 */
#include "core/save/save_dialog.h"

#include <algorithm>
#include <cstring>

#include "core/file/read_request.h"
#include "core/file/safe_file.h"
#include "core/math/vector.h"
#include "core/save/save_slot.h"
#include "core/save/save_util.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "platform/folders.h"

namespace {

constexpr int32_t kColumns = 4;
constexpr int32_t kPageSlots = 20;
constexpr int32_t kAutoSlots = 8;
// Runs spent closing: the first two return 0 and the third returns 1.
constexpr int32_t kClosingFrames = 3;
// Fade is counted in frame steps, so a thumbnail is opaque after ten steps of 1.0.
constexpr int32_t kFadeFull = 10;
constexpr uint32_t kFirstAttempt = 3;
constexpr uint32_t kFolderBytes = 16;
constexpr uint32_t kPathBytes = kSaveRootChars + 64;
constexpr uint32_t kDateBytes = 20;
constexpr uint32_t kShownDateBytes = 64;

// System texts.
constexpr int32_t kTextEmptySlot = 27;
constexpr int32_t kTextHeadingLoad = 23;
constexpr int32_t kTextHeadingSave = 24;
constexpr int32_t kTextHeadingDelete = 25;
constexpr int32_t kTextHeadingAuto = 26;
constexpr int32_t kTextQuestionLoad = 28;
constexpr int32_t kTextQuestionOverwrite = 29;
constexpr int32_t kTextQuestionSave = 30;
constexpr int32_t kTextQuestionDelete = 31;
constexpr int32_t kTextQuestionDeleteAgain = 32;
constexpr int32_t kTextNo = 33;
constexpr int32_t kTextYes = 34;
constexpr int32_t kTextCannotLoad = 35;
constexpr int32_t kTextPages = 36;
constexpr int32_t kTextAutosaves = 37;
constexpr int32_t kTextClearData = 38;

// Sounds.
constexpr int32_t kSoundEnter = 0;
constexpr int32_t kSoundBack = 1;
constexpr int32_t kSoundMove = 2;
constexpr int32_t kSoundDeleted = 8;
constexpr int32_t kSoundDelete = 10;
constexpr int32_t kSoundSaved = 56;
constexpr int32_t kSoundLoaded = 820;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kShadow = 0xFF000000u;

// Subtitles of a cleared game's save, in Shift-JIS and in UTF-8.
constexpr const char* kClearDataMarks[] = {"[Clear Data]", "\x81\x75\x83\x4E\x83\x8A\x83\x41\x83\x66\x81\x5B\x83\x5E\x81\x76",
                                           ("\xE3\x80\x8C\xE3\x82\xAF\xE3\x83\xAA\xE3\x82\xA2\xE3\x83\x87\xE3\x83\xBC"
                                            "\xE3\x82\xBF\xE3\x80\x8D")};

// One position of the visible page. It owns its texture and its read request, so it must be
// emptied through EmptyEntry before reuse; plain assignment would lose both.
struct SlotEntry {
  int32_t icon;
  uint8_t hasSave;
  int32_t index;  // -1: the position holds no slot
  char folder[kFolderBytes];
  char title[kSaveTitleBytes + 1];
  char subtitle[kSaveSubtitleBytes + 1];
  char detail[kSaveDetailBytes + 1];
  char date[kDateBytes + 1];
  char shownDate[kShownDateBytes];
  // Number of the latest icon read. It outlives EmptyEntry, so a result numbered for an earlier
  // read of this position can be told apart.
  uint32_t attempts;
  float fade;
  ReadRequest* request;
};

// The whole state of the dialog. While browsing, first is page times the positions shown and
// selected is first plus cursor.
struct SaveDialog {
  SaveDialogHost* host;
  uint8_t open;  // from opening until a run reports it closed
  int32_t kind;
  int32_t state;
  int32_t slotCount;
  // Index among all slots while browsing, but the position within the page once Close has run; -1
  // means nothing was chosen.
  int32_t selected;
  int32_t page;
  int32_t cursor;
  int32_t first;
  uint8_t autosaveView;
  // The ordinary slot to return to when the autosave view is left.
  int32_t remembered;
  float animTime;
  int32_t closingCount;
  int32_t newIcon;
  const char* titleText;
  // A copy, because the entries are emptied before the closing run reports 1 and the folder may be
  // asked for after that.
  char chosenFolder[kFolderBytes];
  SlotEntry entries[kPageSlots];
};

// Icons start at -1 because 0 counts as a valid texture slot in the tests below.
SaveDialog g_dialog = [] {
  SaveDialog d{};
  d.state = kSaveDialogClosing;
  d.selected = -1;
  d.newIcon = -1;
  for (SlotEntry& e : d.entries) e.icon = -1, e.index = -1;
  return d;
}();

int32_t PositionsShown() { return g_dialog.autosaveView != 0 ? kAutoSlots : kPageSlots; }
int32_t Rows() { return PositionsShown() / kColumns; }

// A partial last page counts; there is always one.
int32_t PageCount() {
  if (g_dialog.autosaveView != 0) return 1;
  // Rounds up: 41 slots give (41 + 19) / 20 = 3 pages, and no slots still give one.
  return std::max(1, (g_dialog.slotCount + kPageSlots - 1) / kPageSlots);
}

// A slot number of 7 gives "slot0007", or "auto0007" for an autosave.
void SlotFolderOf(int32_t index, bool autosave, char (&dest)[kFolderBytes]) {
  StrFormat(dest, "%s%04d", autosave ? "auto" : "slot", GetSaveSlotNumber(index));
}

// Copies a field of info.txt, terminated, whatever the file holds.
void TakeField(char* dest, uint32_t field, const uint8_t* data, uint32_t size, uint32_t offset) {
  // dest must have room for field + 1 bytes. Clearing it first leaves a field that the file cuts
  // short terminated.
  std::memset(dest, 0, field + 1);
  // Without this test, size - offset would wrap for a file that ends before the field.
  if (offset >= size) return;
  const uint32_t n = std::min(field, size - offset);
  std::memcpy(dest, data + offset, n);
  dest[field] = '\0';
}

// Falls back to the date as stored in the file when it cannot be parsed or the platform cannot
// format it.
void FormatShownDate(SlotEntry& e) {
  SaveDate date{};
  platform::LocalDateTime t{};
  char day[kShownDateBytes];
  char time[kShownDateBytes];
  if (ParseSaveDate(&date, e.date) != 0) {
    t = {date.year, date.month, date.day, date.hour, date.minute, date.second};
    if (platform::FormatLocaleDate(t, day, sizeof day) && platform::FormatTime24(t, time, sizeof time)) {
      StrFormat(e.shownDate, "%s %s", day, time);
      return;
    }
  }
  std::memcpy(e.shownDate, e.date, sizeof e.date);
}

// Can be called again without harm, since the request and the icon are both reset once given back.
void GiveBackEntry(SlotEntry& e) {
  if (e.request != nullptr) {
    if (CAsyncMgr* mgr = GetAsyncMgr(); mgr != nullptr) mgr->Remove(e.request);
    e.request = nullptr;
  }
  if (e.icon >= 0 && g_dialog.host != nullptr) g_dialog.host->ReleaseTexture(e.icon);
  e.icon = -1;
}

void EmptyEntry(SlotEntry& e) {
  GiveBackEntry(e);
  const uint32_t attempts = e.attempts;
  e = SlotEntry{};
  e.icon = -1;
  e.index = -1;
  e.attempts = attempts;
  // An empty slot shows the shared new-save icon through this fade, so it has to start opaque.
  e.fade = kFadeFull;
}

// Starts the thumbnail of an entry with a save: at once when its texture
// is loaded already, else through a read request.
void StartIcon(SlotEntry& e) {
  char path[kPathBytes];
  if (!MakeSaveSlotPath(path, sizeof path, e.folder, "icon0.png")) return;
  SaveDialogHost* host = g_dialog.host;
  // Opened just for the size, which the read buffer needs. A missing or empty picture leaves 0 and
  // the slot goes without a thumbnail.
  CSafeFile probe;
  uint32_t size = 0;
  if (probe.Open(path, "rb") != 0) {
    size = probe.GetSize();
    probe.Close();
  }
  if (size > 0 && host != nullptr && host->HasTexture(e.folder)) {
    e.icon = host->LoadTexture(path, e.folder);
    e.fade = kFadeFull;
    return;
  }
  CAsyncMgr* mgr = GetAsyncMgr();
  if (mgr == nullptr || size == 0) return;
  e.request = mgr->Add();
  if (e.request == nullptr) return;
  // The first read is numbered 3 and later ones 4, 5 and so on; StepIcons accepts a finished read
  // only if its number is still the current one.
  e.attempts = e.attempts < kFirstAttempt ? kFirstAttempt : e.attempts + 1;
  // The buffer must exist before the read starts. If either step fails the request is removed, so
  // no entry keeps one that will not finish.
  if (e.request->Alloc(size) == nullptr || e.request->Start(path, e.attempts) == 0) {
    mgr->Remove(e.request);
    e.request = nullptr;
  }
}

void LoadEntry(SlotEntry& e, int32_t index) {
  EmptyEntry(e);
  // Set before the file is looked for, so that a slot without a save can still be picked as the
  // target of one.
  e.index = index;
  // Follows the current view, so autosaveView must be set before a page is loaded.
  SlotFolderOf(index, g_dialog.autosaveView != 0, e.folder);
  char path[kPathBytes];
  if (!MakeSaveSlotPath(path, sizeof path, e.folder, "info.txt")) return;
  CSafeFile file;
  if (file.Open(path, "rb") == 0) return;
  // Title, subtitle, detail and date lie one after another at fixed offsets. A short file is
  // accepted, and the fields it lacks come out empty.
  uint8_t info[kSaveInfoTextBytes + kDateBytes] = {};
  const uint32_t got = file.Read(info, 1, sizeof info);
  file.Close();
  e.hasSave = 1;
  // Must come before StartIcon, which sets the fade to full for a texture that is already loaded.
  e.fade = 0.0f;
  TakeField(e.title, kSaveTitleBytes, info, got, 0);
  TakeField(e.subtitle, kSaveSubtitleBytes, info, got, kSaveTitleBytes);
  TakeField(e.detail, kSaveDetailBytes, info, got, kSaveTitleBytes + kSaveSubtitleBytes);
  TakeField(e.date, kDateBytes, info, got, kSaveInfoTextBytes);
  FormatShownDate(e);
  StartIcon(e);
}

// Goes through all twenty entries even in the autosave view, so leftovers are cleared. With 45
// slots, page 2 starts at slot 40, fills entries 0 to 4 and empties the rest.
void LoadPage() {
  const int32_t shown = PositionsShown();
  for (int32_t i = 0; i < kPageSlots; ++i) {
    const int32_t index = g_dialog.first + i;
    if (i < shown && index < g_dialog.slotCount) {
      LoadEntry(g_dialog.entries[i], index);
    } else {
      EmptyEntry(g_dialog.entries[i]);
    }
  }
}

void Play(int32_t sound) {
  if (g_dialog.host != nullptr) g_dialog.host->PlaySound(sound);
}

bool Trigger(const char* action) { return g_dialog.host != nullptr && g_dialog.host->IsActionTrigger(action); }
bool Repeat(const char* action) { return g_dialog.host != nullptr && g_dialog.host->IsActionRepeat(action); }
bool PadTrigger(int32_t b) { return g_dialog.host != nullptr && g_dialog.host->IsPadButtonTrigger(b); }
bool PadRepeat(int32_t b) { return g_dialog.host != nullptr && g_dialog.host->IsPadButtonRepeat(b); }

// The page and cursor that show the selection.
void ShowSelection(int32_t selected) {
  const int32_t per = PositionsShown();
  g_dialog.page = selected / per;
  g_dialog.cursor = selected % per;
  g_dialog.first = g_dialog.page * per;
  g_dialog.selected = selected;
}

void ToggleAutosaveView() {
  if (g_dialog.autosaveView == 0) {
    // Saved before ShowSelection overwrites it with a position among the autosaves.
    g_dialog.remembered = g_dialog.selected;
    g_dialog.autosaveView = 1;
    g_dialog.slotCount = kAutoSlots;
    ShowSelection(NewestSaveSlot());
  } else {
    g_dialog.autosaveView = 0;
    g_dialog.slotCount = GetSaveSlotCount();
    ShowSelection(std::max(0, g_dialog.remembered));
  }
  LoadPage();
}

SlotEntry& Current() { return g_dialog.entries[g_dialog.cursor]; }

bool HasClearDataMark(const char* subtitle) {
  for (const char* mark : kClearDataMarks)
    if (std::strstr(subtitle, mark) != nullptr) return true;
  return false;
}

// Takes the position in the page, or -1 for none. The folder comes from the entry under the
// cursor, so the position passed must be the cursor.
void Close(int32_t selectedInPage) {
  g_dialog.state = kSaveDialogClosing;
  g_dialog.selected = selectedInPage;
  g_dialog.chosenFolder[0] = '\0';
  if (selectedInPage >= 0) std::memcpy(g_dialog.chosenFolder, Current().folder, kFolderBytes);
}

// Handles one input per tick, the first match in the chain. Moves are made on local copies of page
// and cursor and stored together at the end.
void Browse() {
  SaveDialog& d = g_dialog;
  if (d.slotCount < 1) {
    Close(-1);
    return;
  }
  const int32_t rows = Rows();
  const int32_t pages = PageCount();
  // Cursor of the first position in the last row: 16 with five rows, 4 with the two rows of
  // autosaves.
  const int32_t lastRow = kColumns * (rows - 1);
  int32_t page = d.page;
  int32_t cursor = d.cursor;

  // A held button repeats as far as the last page and stops there; going round to the first page
  // takes a fresh press. Moving down from cursor 18 lands on cursor 2 of the next page.
  if (Repeat("Down") || Repeat("LS_D")) {
    if (cursor < lastRow) {
      cursor += kColumns;
    } else if (page + 1 < pages) {
      ++page, cursor -= lastRow;
    } else if (Trigger("Down") || Trigger("LS_D")) {
      page = 0, cursor -= lastRow;
    }
  } else if (Repeat("Up") || Repeat("LS_U")) {
    if (cursor >= kColumns) {
      cursor -= kColumns;
    } else if (page > 0) {
      --page, cursor += lastRow;
    } else if (Trigger("Up") || Trigger("LS_U")) {
      page = pages - 1, cursor += lastRow;
    }
  } else if (Repeat("Left") || Repeat("LS_L")) {
    // Left and right stay in the same row: left from 4 goes to 7, and right from 7 goes back to 4.
    cursor = cursor % kColumns == 0 ? cursor + kColumns - 1 : cursor - 1;
  } else if (Repeat("Right") || Repeat("LS_R")) {
    cursor = cursor % kColumns == kColumns - 1 ? cursor - (kColumns - 1) : cursor + 1;
  } else if (d.kind == kSaveDialogLoad && Trigger("PageR")) {
    // Returns at once, because the toggle has already stored a new page and cursor that the local
    // copies would overwrite.
    ToggleAutosaveView();
    Play(kSoundMove);
    return;
  } else if (d.autosaveView == 0 && (Repeat("ZoomIn") || PadRepeat(53))) {
    if (page > 0) {
      --page;
    } else if (Trigger("ZoomIn") || PadTrigger(53)) {
      page = pages - 1;
    }
  } else if (d.autosaveView == 0 && (Repeat("ZoomOut") || PadRepeat(55))) {
    if (page + 1 < pages) {
      ++page;
    } else if (Trigger("ZoomOut") || PadTrigger(55)) {
      page = 0;
    }
  } else if (Trigger("Back")) {
    Play(kSoundBack);
    Close(-1);
    return;
  } else if (Trigger("Enter")) {
    const SlotEntry& e = Current();
    // A position past the last slot holds none.
    if (e.index < 0) return;
    // A save may go to an empty slot; loading and deleting ignore Enter unless the slot has a
    // save.
    if (d.kind == kSaveDialogSave) {
      Play(kSoundEnter);
      d.state = kSaveDialogConfirm;
    } else if (e.hasSave != 0) {
      Play(d.kind == kSaveDialogLoad ? kSoundEnter : kSoundDelete);
      // A cleared game's save cannot be loaded while a game is in play, so it leads to a notice
      // instead of the question.
      const bool clearData = d.kind == kSaveDialogLoad && d.host != nullptr && d.host->InGameScene() &&
                             HasClearDataMark(e.subtitle);
      d.state = clearData ? kSaveDialogClearData : kSaveDialogConfirm;
    }
    return;
  }

  const int32_t previous = d.selected;
  const bool pageChanged = page != d.page;
  d.page = page;
  d.cursor = cursor;
  d.first = page * PositionsShown();
  d.selected = d.first + cursor;
  // Needs the new d.first. Moves within a page skip it and so read no files.
  if (pageChanged) LoadPage();
  if (d.selected != previous) Play(kSoundMove);
}

void Confirm() {
  SaveDialog& d = g_dialog;
  if (Trigger("Back")) {
    Play(kSoundBack);
    d.state = kSaveDialogBrowsing;
    return;
  }
  if (!Trigger("Enter")) return;
  // Deletion asks a second time before anything is removed.
  if (d.kind == kSaveDialogDelete) {
    Play(kSoundDelete);
    d.state = kSaveDialogConfirmDelete;
    return;
  }
  // Must run before Close, which replaces the slot index in d.selected with the position in the
  // page.
  if (d.kind == kSaveDialogLoad && SaveCheckSum(d.selected) == 0) {
    d.state = kSaveDialogCannotLoad;
    return;
  }
  Close(d.cursor);
  Play(d.kind == kSaveDialogSave ? kSoundSaved : kSoundLoaded);
}

// Only the slot's own folder under the save root goes, never what a link
// in it points to.
void DeleteCurrent() {
  SlotEntry& e = Current();
  char folder[kFolderBytes];
  // Always the ordinary folder name, since the autosave view can be entered only when loading.
  SlotFolderOf(e.index, false, folder);
  char path[kPathBytes];
  if (MakeSaveSlotPath(path, sizeof path, folder, nullptr)) platform::RemoveFolderTree(path);
  const int32_t index = e.index;
  // Clears the index and folder along with the icon. Both are put back because Close copies the
  // folder of this entry as the chosen one.
  EmptyEntry(e);
  e.index = index;
  std::memcpy(e.folder, folder, kFolderBytes);
  Close(g_dialog.cursor);
  Play(kSoundDeleted);
}

// One finished icon request a tick becomes its texture; the thumbnails fade in.
void StepIcons(float step) {
  SaveDialogHost* host = g_dialog.host;
  bool turned = false;
  for (SlotEntry& e : g_dialog.entries) {
    ReadRequest* r = e.request;
    if (r == nullptr || r->status == kReading) continue;
    // Twenty reads finished together take twenty ticks to turn in; the ones passed over keep their
    // request for a later tick.
    if (r->status == kReadDone && r->user_value == e.attempts && !turned) {
      char path[kPathBytes];
      if (host != nullptr && MakeSaveSlotPath(path, sizeof path, e.folder, "icon0.png"))
        e.icon = host->LoadTexture(path, e.folder);
      turned = true;
    } else if (r->status == kReadDone && r->user_value == e.attempts) {
      continue;  // next tick
    }
    // Turned in, failed or stale: the request is done with.
    if (CAsyncMgr* mgr = GetAsyncMgr(); mgr != nullptr) mgr->Remove(r);
    e.request = nullptr;
  }
  for (SlotEntry& e : g_dialog.entries) {
    // Starts once the texture is there, so a slow read does not use up the fade.
    if (e.hasSave != 0 && e.icon >= 0) e.fade = std::min<float>(kFadeFull, e.fade + step);
  }
}

void UpdateTick() {
  SaveDialog& d = g_dialog;
  // Runs in every state, so thumbnails keep arriving while a question is on screen.
  StepIcons(d.host != nullptr ? d.host->GetFrameStep() : 1.0f);
  switch (d.state) {
    case kSaveDialogOpening:
      // Uses up one tick without reading input, so a press seen in that tick does not act on the
      // grid.
      d.state = kSaveDialogBrowsing;
      break;
    case kSaveDialogBrowsing:
      Browse();
      break;
    case kSaveDialogBrowsingBackOnly:
      if (Trigger("Back")) {
        Play(kSoundBack);
        d.state = kSaveDialogBrowsing;
      }
      break;
    case kSaveDialogConfirm:
      Confirm();
      break;
    case kSaveDialogConfirmDelete:
      if (Trigger("Back")) {
        Play(kSoundBack);
        d.state = kSaveDialogBrowsing;
      } else if (Trigger("Enter")) {
        DeleteCurrent();
      }
      break;
    case kSaveDialogCannotLoad:
    case kSaveDialogClearData:
      // Page and cursor were left alone, so browsing resumes on the same slot.
      if (Trigger("Enter") || Trigger("Back")) d.state = kSaveDialogBrowsing;
      break;
    default:
      break;
  }
}

// ---- drawing ----------------------------------------------------------------

// Twice: black one unit lower right, then in its colour; scaled down to fit
// the width when one is given.
void Text(const char* text, float x, float y, float size, uint32_t colour, float width = 0.0f) {
  SaveDialogHost* host = g_dialog.host;
  float xscale = 1.0f;
  // A width of 0 means no limit. Text measuring 600 in a width of 420 is drawn at a scale of 0.7;
  // narrower text is not stretched.
  if (width > 0.0f) {
    const float w = host->MeasureText(text, size);
    if (w > width) xscale = width / w;
  }
  host->DrawText(text, x + 1.0f, y + 1.0f, size, xscale, kShadow);
  host->DrawText(text, x, y, size, xscale, colour);
}

void TextCentred(const char* text, float y, float size) {
  // 480 is the middle of the 960-wide layout.
  const float w = g_dialog.host->MeasureText(text, size);
  Text(text, 480.0f - w / 2.0f, y, size, kWhite);
}

uint32_t Alpha(float alpha) {
  // The added half rounds to nearest: 0.5 becomes 128, giving the colour 0x80FFFFFF.
  const auto a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  return a << 24 | 0xFFFFFFu;
}

void Thumbnail(const SlotEntry& e, float x0, float y0, float x1, float y1) {
  // A slot with a save whose picture has not arrived draws nothing rather than the new-save icon.
  const int32_t texture = e.hasSave != 0 ? e.icon : g_dialog.newIcon;
  if (texture < 0) return;
  g_dialog.host->DrawTexture(texture, x0, y0, x1, y1, 0.0f, 0.0f, 256.0f, 144.0f, Alpha(e.fade / kFadeFull));
}

void DrawGrid() {
  SaveDialog& d = g_dialog;
  SaveDialogHost* host = d.host;
  for (int32_t i = 0; i < PositionsShown(); ++i) {
    const SlotEntry& e = d.entries[i];
    if (e.index < 0) continue;
    // Cells are 140 apart across and 84 down: position 6 is column 2 of row 1, at x 330 and y 151.
    const float x = static_cast<float>(i % kColumns * 140 + 50);
    const float y = static_cast<float>(i / kColumns * 84 + 67);
    Thumbnail(e, x, y, x + 128.0f, y + 72.0f);
    char number[16];
    StrFormat(number, "%d", e.index + 1);
    Text(number, x + 2.0f, y, 22.0f, kWhite);
    // From here on only the cell under the cursor is drawn: its highlight and the details at the
    // right.
    if (i != d.cursor) continue;
    // The mask keeps the index within 0 to 511 however long the dialog stays open, so the
    // highlight pulses in a loop. For sines from -1 to 1 its alpha runs from 32 to 96.
    const int32_t at = static_cast<int32_t>((d.animTime + 62.837986f) * 81.48733f) & 511;
    const float alpha = 32.0f + 32.0f * (1.0f + SinTable[at]);
    host->DrawRect(x, y, x + 128.0f, y + 72.0f, static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
    if (e.hasSave != 0) {
      Text(e.subtitle, 630.0f, 70.0f, 22.0f, kWhite, 420.0f);
      Text(e.shownDate, 630.0f, 90.0f, 22.0f, kWhite, 420.0f);
      const char* line = e.detail;
      // Up to eight lines, 20 units apart; a blank line counts as one of them.
      for (int32_t n = 0; n < 8 && *line != '\0'; ++n) {
        char text[256];
        size_t length = std::strcspn(line, "\r\n");
        // Cuts what is drawn at 255 bytes, while the full length is still skipped below, so the
        // rest of a long line does not show up as another line.
        const size_t shown = std::min<size_t>(length, sizeof text - 1);
        std::memcpy(text, line, shown);
        text[shown] = '\0';
        Text(text, 630.0f, 130.0f + 20.0f * n, 24.0f, kWhite, 420.0f);
        line += length;
        // A carriage return and line feed pair counts as one break. The next test keeps the
        // pointer from stepping over the terminator.
        if (*line == '\r' && line[1] == '\n') ++line;
        if (*line != '\0') ++line;
      }
    } else if (d.kind == kSaveDialogSave) {
      Text(d.titleText, 630.0f, 70.0f, 32.0f, kWhite, 420.0f);
    }
  }
  char position[32];
  StrFormat(position, "%d/%d", d.selected + 1, d.slotCount);
  // Right-aligned, ending at x 940 whatever the number of digits.
  Text(position, 940.0f - host->MeasureText(position, 24.0f), 490.0f, 24.0f, kWhite);

  const int32_t heading = d.kind == kSaveDialogSave     ? kTextHeadingSave
                          : d.kind == kSaveDialogDelete ? kTextHeadingDelete
                          : d.autosaveView != 0         ? kTextHeadingAuto
                                                        : kTextHeadingLoad;
  Text(GetText(heading), 50.0f, 16.0f, 32.0f, kWhite);
  // The paging hints disappear with the autosaves because Browse ignores those buttons there.
  if (d.autosaveView == 0) {
    host->DrawActionIcon("ZoomIn", 489.0f, 16.0f);
    host->DrawActionIcon("ZoomOut", 519.0f, 16.0f);
    Text(GetText(kTextPages), 555.0f, 16.0f, 32.0f, kWhite);
  }
  if (d.kind == kSaveDialogLoad) {
    host->DrawActionIcon("PageR", 680.0f, 16.0f);
    Text(GetText(kTextAutosaves), 720.0f, 16.0f, 32.0f, kWhite);
  }
}

void Button(float x0, float y0, float x1, float y1, const char* text) {
  g_dialog.host->DrawRect(x0, y0, x1, y1, 0x80000000u);
  const float w = g_dialog.host->MeasureText(text, 24.0f);
  Text(text, (x0 + x1) / 2.0f - w / 2.0f, y0 + 12.0f, 24.0f, kWhite);
}

// Serves the two questions and the two notices. The questions get No and Yes buttons, the notices
// a single OK that Enter and Back both answer.
void DrawConfirm() {
  SaveDialog& d = g_dialog;
  SaveDialogHost* host = d.host;
  const SlotEntry& e = Current();
  host->DrawRect(64.0f, 64.0f, 896.0f, 488.0f, 0x80000000u);
  Thumbnail(e, 100.0f, 80.0f, 260.0f, 170.0f);
  if (e.hasSave != 0) {
    Text(e.title, 280.0f, 80.0f, 32.0f, kWhite, 600.0f);
    Text(e.shownDate, 280.0f, 116.0f, 22.0f, kWhite, 600.0f);
    Text(e.subtitle, 280.0f, 142.0f, 22.0f, kWhite, 600.0f);
  } else {
    Text(d.titleText, 280.0f, 109.0f, 32.0f, kWhite, 600.0f);
  }
  host->DrawRect(100.0f, 180.0f, 860.0f, 182.0f, kWhite);
  const float shift = host->IsEnglish() ? 12.0f : 3.0f;
  if (d.state == kSaveDialogConfirm || d.state == kSaveDialogConfirmDelete) {
    // Tested in order: load, save over an existing save, save to an empty slot, and then deletion,
    // where the state tells the first question from the second.
    const int32_t question = d.kind == kSaveDialogLoad                     ? kTextQuestionLoad
                             : d.kind == kSaveDialogSave && e.hasSave != 0 ? kTextQuestionOverwrite
                             : d.kind == kSaveDialogSave                   ? kTextQuestionSave
                             : d.state == kSaveDialogConfirm               ? kTextQuestionDelete
                                                                           : kTextQuestionDeleteAgain;
    const char* text = GetText(question);
    const float w = host->MeasureText(text, 28.0f);
    Text(text, 480.0f - w / 2.0f, 270.0f, 28.0f, kWhite);
    Button(100.0f, 420.0f, 440.0f, 470.0f, GetText(kTextNo));
    host->DrawActionIcon("Back", 100.0f + shift, 429.0f);
    Button(520.0f, 420.0f, 860.0f, 470.0f, GetText(kTextYes));
    host->DrawActionIcon("Enter", 520.0f + shift, 429.0f);
  } else {
    TextCentred(GetText(d.state == kSaveDialogCannotLoad ? kTextCannotLoad : kTextClearData), 270.0f, 28.0f);
    Button(300.0f, 420.0f, 640.0f, 470.0f, "OK");
    host->DrawActionIcon("Enter", 395.0f, 429.0f);
    host->DrawActionIcon("Back", 423.0f, 429.0f);
  }
}

void Draw() {
  SaveDialog& d = g_dialog;
  // This is the null test the drawing helpers rely on; they use the host without checking it.
  if (d.host == nullptr || d.state == kSaveDialogOpening || d.state == kSaveDialogClosing) return;
  // Every path below must reach the matching pop, so nothing may return in between.
  d.host->PushHiResLayout();
  if (d.state == kSaveDialogBrowsing || d.state == kSaveDialogBrowsingBackOnly) {
    DrawGrid();
  } else {
    DrawConfirm();
  }
  d.host->PopHiResLayout();
}

// Called on opening as well as on closing, so reopening a dialog that never finished does not leak
// its textures or reads.
void GiveBackAll() {
  for (SlotEntry& e : g_dialog.entries) EmptyEntry(e);
  if (g_dialog.newIcon >= 0 && g_dialog.host != nullptr) g_dialog.host->ReleaseTexture(g_dialog.newIcon);
  g_dialog.newIcon = -1;
}

// May return -1 or an index beyond the last slot; OpenSaveDialog turns either into 0.
int32_t InitialSelection(int32_t kind) {
  if (kind == kSaveDialogDelete) return 0;
  const int32_t last = GetLastSaveSlot();
  if (kind == kSaveDialogLoad) return last >= 0 ? last : NewestSaveSlot();
  if (g_dialog.host != nullptr && g_dialog.host->SaveToFirstFreeSlot()) {
    for (int32_t i = 0; i < g_dialog.slotCount; ++i) {
      char folder[kFolderBytes];
      char path[kPathBytes];
      SlotFolderOf(i, false, folder);
      int64_t time = 0;
      // A slot is free when its info.txt has no write time, the same file that LoadEntry takes as
      // the sign of a save. With every slot taken the first one is offered.
      if (!MakeSaveSlotPath(path, sizeof path, folder, "info.txt") || !platform::GetFileWriteTime(path, &time))
        return i;
    }
    return 0;
  }
  return last >= 0 ? last : 0;
}

}  // namespace

uint8_t TouchSuspended = 0;

void SetSaveTitles(SaveDialogHost* host) { g_dialog.host = host; }

void OpenSaveDialog(int32_t kind) {
  SaveDialog& d = g_dialog;
  // Comes first, while the entries still hold what the previous opening acquired.
  GiveBackAll();
  d.open = 1;
  d.state = kSaveDialogOpening;
  d.kind = kind;
  d.autosaveView = 0;
  d.closingCount = 0;
  d.animTime = 0.0f;
  d.chosenFolder[0] = '\0';
  d.remembered = 0;
  if (d.host != nullptr) {
    char path[kPathBytes];
    d.host->GetNewSaveIconPath(path, sizeof path);
    d.newIcon = d.host->LoadTexture(path, "newicon0");
  }
  d.titleText = GetText(kTextEmptySlot);
  d.slotCount = GetSaveSlotCount();
  int32_t selected = InitialSelection(kind);
  if (selected >= d.slotCount || selected < 0) selected = 0;
  // Sets d.first, which LoadPage reads, and relies on the view flag and slot count set above.
  ShowSelection(selected);
  LoadPage();
}

int32_t RunSaveDialog(int32_t ticks) {
  SaveDialog& d = g_dialog;
  // A dialog that can show nothing and read no input cannot be answered.
  if (d.host == nullptr) {
    d.selected = -1;
    d.state = kSaveDialogClosing;
    d.open = 0;
    // Without a host no textures are released, but pending reads are still removed.
    GiveBackAll();
    return 1;
  }
  if (d.state == kSaveDialogClosing) {
    if (++d.closingCount < kClosingFrames) return 0;
    d.open = 0;
    GiveBackAll();
    return 1;
  }
  // Done once per run, ahead of the ticks that read the input.
  if (d.host != nullptr) d.host->RestoreInputStates();
  const int32_t runs = std::max(ticks, 1);
  // At least one update runs even for 0 ticks. The loop stops as soon as the dialog closes, so
  // leftover ticks cannot act on it.
  for (int32_t t = 0; t < runs && d.state != kSaveDialogClosing; ++t) UpdateTick();
  // Advances per run, not per tick, so catching up on several ticks does not speed up the
  // highlight.
  d.animTime += 0.15f * (d.host != nullptr ? d.host->GetFrameStep() : 1.0f);
  Draw();
  return 0;
}

void GetSelectedSlotFolder(char* dest, uint32_t size) {
  if (dest == nullptr || size == 0) return;
  // Empty after a cancel, and also while the dialog is still open, because opening clears the
  // copy.
  const char* folder = g_dialog.selected >= 0 ? g_dialog.chosenFolder : "";
  // A name too long for dest is cut to size - 1 bytes and still terminated.
  const size_t n = std::min<size_t>(std::strlen(folder), size - 1);
  std::memcpy(dest, folder, n);
  dest[n] = '\0';
}

bool IsSaveDialogAutosaveView() { return g_dialog.autosaveView != 0; }

bool IsSaveDialogOpen() { return g_dialog.open != 0; }

SaveDialogView GetSaveDialogView() {
  const SaveDialog& d = g_dialog;
  return {d.kind, d.state, d.slotCount, d.selected, d.page, PageCount(), d.cursor};
}
