// The slot dialog over slots in a temporary save root, with a host that
// records what it draws and plays: moving and paging through the grid, the
// autosave list, confirming a save, a load and a deletion, the images that
// cannot be loaded, the initial selections, what is given back on closing,
// and where things are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "core/file/read_request.h"
#include "core/math/vector.h"
#include "core/save/save_dialog.h"
#include "core/save/save_slot.h"
#include "core/table/text_db.h"
#include "tests/support/save_dialog_host_fake.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_writer.h"

namespace {

// Bytes in a save image; the last 8 are where the sums go, so only the first 56 can be compared
// with what was handed in.
constexpr uint32_t kImage = 64;

// Fixture with 40 slots (two pages of 20), a temporary save root and a recording host. Tests drive
// the dialog either directly through Run or through SaveWorker, which also carries out the request
// behind it; both act on the same dialog state.
class SaveDialogTest : public TableTest {
protected:
  void SetUp() override {
    TableTest::SetUp();
    root_ = dir_ / "saves";
    // Each test gets its own root, so slots written by one are not seen by another.
    ASSERT_EQ(SetSaveRoot(root_.c_str()), 0);
    Slots(40);
    ResetLastSaveSlot();
    ASSERT_NE(CreateAsyncMgr(64), nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < 40; ++i) texts.push_back("t" + std::to_string(i));
    // The pointers are taken only once texts is complete: growing the vector moves its strings,
    // and short ones keep their characters inside the object, so earlier pointers would dangle.
    std::vector<const char*> raw;
    for (const std::string& t : texts) raw.push_back(t.c_str());
    WriteLang("text/strSystem.dbin", MakeTextDbin(raw, true));
    LoadSystemText(lang_);
    SetSaveTitles(&host);
  }

  // Closing comes first, while the host and the async manager are still there to take back
  // textures and requests. Eight frames are more than the deepest state needs, and the limit keeps
  // a dialog that will not close from hanging the run.
  void TearDown() override {
    // Whatever is still open closes and gives back what it holds.
    for (int i = 0; i < 8 && SaveWorkerState() != kSaveOpNone; ++i) {
      host.ClearInput();
      host.Press("Back");
      SaveWorker(1);
    }
    // The host is a member of this fixture, so the pointer must be dropped before the fixture goes
    // away.
    SetSaveTitles(nullptr);
    FreeAsyncMgr();
    FreeTextDbs();
    TableTest::TearDown();
  }

  // Numbers run from 1, while the dialog's selection counts from 0: selection 6 is number 7,
  // folder slot0007. With a count of 0 the table is empty.
  static void Slots(int32_t count) {
    std::vector<int32_t> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 1);
    SetSaveSlotNumbers(numbers.data(), static_cast<uint32_t>(count));
  }

  // A slot folder as the storage writes it: the image through a save
  // request, info.txt with the texts and date, and a thumbnail when asked.
  void WriteSlot(const std::string& folder, const std::string& subtitle, const std::string& date = "2026/12/14 21:05:09",
                 bool icon = false, uint32_t size = kImage) {
    std::vector<uint8_t> image(size, 0x11);
    // The digits after the four-letter prefix give the number, so "auto0003" is number 3, saved as
    // an autosave because of its prefix. A folder name without digits there makes stoi throw.
    const int32_t number = std::stoi(folder.substr(4));
    ASSERT_EQ(SaveRequestSave(0, image.data(), size, 0, number, folder.rfind("auto", 0) == 0), 1);
    // The request must be finished here, since the next WriteSlot or the test itself makes another
    // one.
    ASSERT_EQ(SaveWorker(0), kSaveDone);
    // Fixed fields: title at 0, subtitle at 128, details at 256, date at 1280. The 19 date
    // characters end the file exactly, 1280 + 19 = 1299, and the min calls keep a long text out of
    // the next field.
    std::vector<uint8_t> info(1299, 0);
    std::memcpy(info.data(), "Quilmarion", 10);
    std::memcpy(info.data() + 128, subtitle.data(), std::min<size_t>(subtitle.size(), 128));
    std::memcpy(info.data() + 256, "line one\r\nline two", 18);
    std::memcpy(info.data() + 1280, date.data(), std::min<size_t>(date.size(), 19));
    dir_.Write("saves/game/" + folder + "/info.txt", info);
    if (icon) dir_.Write("saves/game/" + folder + "/icon0.png", std::vector<uint8_t>(100, 0x89));
  }

  // One frame with the actions pressed (p) or held (h).
  int32_t Run(std::initializer_list<const char*> pressed = {}, std::initializer_list<const char*> held = {}) {
    // Clearing first makes each call one frame's input; without it a press from the frame before
    // would count again. The result is 0 while the dialog is open and 1 on the frame that finishes
    // closing.
    host.ClearInput();
    for (const char* a : pressed) host.Press(a);
    for (const char* a : held) host.Hold(a);
    return RunSaveDialog(1);
  }

  // Leaves the dialog browsing, with the sounds of opening dropped so that a test sees just those
  // it causes. Input set before the call is cleared by Run.
  void Open(int32_t kind) {
    OpenSaveDialog(kind);
    Run();  // opening
    ASSERT_EQ(GetSaveDialogView().state, kSaveDialogBrowsing);
    host.sounds.clear();
  }

  int32_t Selected() { return GetSaveDialogView().selected; }

  // Moves the cursor to the slot with held moves: the page, then the row,
  // then the column.
  void Select(int32_t target) {
    // One move per frame, with the position read again each time. Target 35 gives page 1, row 15 /
    // 4 = 3 and column 3. The 64 steps are a limit, so a cursor that never arrives fails the check
    // below instead of looping forever.
    for (int32_t step = 0; step < 64 && Selected() != target; ++step) {
      const SaveDialogView v = GetSaveDialogView();
      const int32_t page = target / 20;
      const int32_t row = target % 20 / 4;
      const int32_t column = target % 4;
      // The page goes first because paging keeps the place within the page, so the row and column
      // steps then stay on the right page.
      if (v.page != page) {
        Run({}, {page < v.page ? "ZoomIn" : "ZoomOut"});
      } else if (v.cursor / 4 != row) {
        Run({}, {row < v.cursor / 4 ? "Up" : "Down"});
      } else {
        Run({}, {column < v.cursor % 4 ? "Left" : "Right"});
      }
    }
    ASSERT_EQ(Selected(), target);
  }

  std::string root_;
  RecordingSaveDialogHost host;
};

// Held input stops at the first and last row or page, while a fresh press wraps around; sideways
// moves wrap within the row even when held. Paging keeps the place within the page: 32 goes to 12
// and back.
TEST_F(SaveDialogTest, MovingAndPagingWithFortySlots) {
  Open(kSaveDialogSave);
  struct Step {
    std::vector<const char*> pressed;
    std::vector<const char*> held;
    int32_t want;
  };
  // From slot 0: to the last page's bottom row, held Down stays, a press
  // wraps to page 0's top row; Up mirrored; rows wrap sideways.
  const Step steps[] = {
      {{}, {"Down"}, 4},          {{}, {"Down"}, 8},       {{}, {"Down"}, 12},       {{}, {"Down"}, 16},
      {{}, {"Down"}, 20},         {{}, {"Down"}, 24},      {{}, {"LS_D"}, 28},       {{}, {"Down"}, 32},
      {{}, {"Down"}, 36},         {{}, {"Down"}, 36},      {{"Down"}, {}, 0},        {{}, {"Up"}, 0},
      {{"Up"}, {}, 36},           {{}, {"Up"}, 32},        {{}, {"Left"}, 35},       {{}, {"LS_R"}, 32},
      {{}, {"Right"}, 33},        {{}, {"LS_L"}, 32},      {{}, {"ZoomIn"}, 12},     {{}, {"ZoomIn"}, 12},
      {{"ZoomIn"}, {}, 32},       {{}, {"ZoomOut"}, 32},   {{"ZoomOut"}, {}, 12},    {{}, {"LS_U"}, 8},
      {{"PageR"}, {}, 8},
  };
  int32_t n = 0;
  // Each step starts from the slot the step before ended on, so one wrong move makes the later
  // ones fail too; the first failing step number is the one to look at.
  for (const Step& s : steps) {
    host.ClearInput();
    for (const char* a : s.pressed) host.Press(a);
    for (const char* a : s.held) host.Hold(a);
    RunSaveDialog(1);
    EXPECT_EQ(Selected(), s.want) << "step " << n;
    ++n;
  }
  // Pad buttons 53 and 55 page as "ZoomIn" and "ZoomOut" do.
  host.ClearInput();
  // A repeat moves on from 8 to 28, the same place on page 1.
  host.padRepeats.insert(55);
  RunSaveDialog(1);
  EXPECT_EQ(Selected(), 28);
  host.ClearInput();
  // Already on the last page, so this trigger wraps back to page 0.
  host.padTriggers.insert(55);
  RunSaveDialog(1);
  EXPECT_EQ(Selected(), 8);
  host.ClearInput();
  // The other direction: a trigger on page 0 wraps to the last page, 8 to 28 again.
  host.padTriggers.insert(53);
  RunSaveDialog(1);
  EXPECT_EQ(Selected(), 28);
  EXPECT_EQ(GetSaveDialogView().pages, 2);
}

TEST_F(SaveDialogTest, APartialPageCountsAndHoldsNoSlotPastTheCount) {
  struct Case {
    int32_t slots;
    int32_t pages;
  };
  // The page count rounds up: 20 slots fill one page, 21 need a second and 41 a third.
  for (const Case& c : {Case{1, 1}, Case{19, 1}, Case{20, 1}, Case{21, 2}, Case{30, 2}, Case{41, 3}}) {
    Slots(c.slots);
    Open(kSaveDialogSave);
    EXPECT_EQ(GetSaveDialogView().pages, c.pages) << c.slots;
    Run({"ZoomIn"});  // wraps to the last page without dividing by zero
    EXPECT_EQ(GetSaveDialogView().page, c.pages - 1) << c.slots;
    Run({"Back"});
    // The dialog takes three more frames after Back to finish closing; it has to be closed before
    // the slot count changes and it is opened again.
    for (int i = 0; i < 3; ++i) Run();
  }
  // On the last page of 30 slots, position 15 is slot 35: none.
  Slots(30);
  Open(kSaveDialogSave);
  Run({"ZoomOut"});
  // From 0, ZoomOut leads to 20, three rows down to 32, and three columns right to 35. The cursor
  // may stand on a place without a slot.
  for (int i = 0; i < 3; ++i) Run({}, {"Down"});
  Run({}, {"Right"}), Run({}, {"Right"}), Run({}, {"Right"});
  ASSERT_EQ(Selected(), 35);
  host.sounds.clear();
  // Enter there does nothing at all: no confirmation opens and no sound is played.
  Run({"Enter"});
  EXPECT_EQ(GetSaveDialogView().state, kSaveDialogBrowsing);
  EXPECT_TRUE(host.sounds.empty());
}

// The autosave arriving meanwhile waits: the dialog's image is the one saved.
TEST_F(SaveDialogTest, ASaveConfirmedClosesWithTheSlot) {
  // The two images have different fill bytes, so the file read back at the end shows which one was
  // written.
  std::vector<uint8_t> image(kImage, 0x22);
  // Slot number -1 leaves the choice to the dialog, which the worker opens on its next frame.
  ASSERT_EQ(SaveRequestSave(0, image.data(), kImage, kSaveModeDialog, -1, false), 1);
  std::vector<uint8_t> autosave(kImage, 0x33);
  EXPECT_EQ(SaveDataRequest(0, autosave.data(), kImage, 1), kSaveRunning);
  host.ClearInput();
  SaveWorker(1);
  host.sounds.clear();
  // Moves from slot 0 to 1, which is folder slot0002 in the check below.
  Run({}, {"Right"});
  host.ClearInput();
  host.Press("Enter");
  EXPECT_EQ(SaveWorker(1), kSaveRunning);
  EXPECT_EQ(GetSaveDialogView().state, kSaveDialogConfirm);
  host.ClearInput();
  host.Press("Enter");
  EXPECT_EQ(SaveWorker(1), kSaveRunning);
  host.ClearInput();
  EXPECT_EQ(SaveWorker(1), kSaveRunning);
  EXPECT_EQ(SaveWorker(1), kSaveRunning);
  EXPECT_EQ(SaveWorker(1), kSaveDone) << "after three closing frames";
  EXPECT_EQ(host.sounds, (std::vector<int32_t>{2, 0, 56}));
  const std::vector<uint8_t> saved = dir_.Read("saves/game/slot0002/SAVEDATA.DAT");
  // The whole file is the image size: the sums replace its last 8 bytes and are not appended,
  // hence the comparison up to end() - 8.
  ASSERT_EQ(saved.size(), kImage);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end() - 8, image.begin())) << "the dialog's image, its sums added";
  EXPECT_EQ(GetLastSaveSlot(), 1);
}

TEST_F(SaveDialogTest, ALoadOfADamagedImageCannotBeMade) {
  WriteSlot("slot0001", "good");
  // 60 bytes where the load asks for 64, so the length alone is wrong for the request.
  WriteSlot("slot0002", "short", "2026/12/14 21:05:09", false, kImage - 4);
  WriteSlot("slot0003", "summed badly");
  std::vector<uint8_t> bad = dir_.Read("saves/game/slot0003/SAVEDATA.DAT");
  // One flipped bit in the data, with the stored sums left as they were, so the length fits and
  // the sums do not.
  bad[3] ^= 1;
  dir_.Write("saves/game/slot0003/SAVEDATA.DAT", bad);
  std::vector<uint8_t> buffer(kImage);
  for (int32_t slot : {1, 2}) {
    // Forgets the slots just saved, so that the opening selection does not depend on them.
    ResetLastSaveSlot();
    ASSERT_EQ(SaveRequestLoad(0, buffer.data(), kImage, kSaveModeDialog, -1), 1);
    host.ClearInput();
    SaveWorker(1);
    Select(slot);
    host.ClearInput();
    host.Press("Enter");
    SaveWorker(1);
    host.ClearInput();
    host.Press("Enter");
    // The first Enter only asks for confirmation; the image is found unusable when the second one
    // accepts it.
    SaveWorker(1);
    EXPECT_EQ(GetSaveDialogView().state, kSaveDialogCannotLoad) << slot;
    host.ClearInput();
    // Enter dismisses the message and returns to the grid, so another slot can be picked; the
    // request is still open until Back closes the dialog.
    host.Press("Enter");
    SaveWorker(1);
    EXPECT_EQ(GetSaveDialogView().state, kSaveDialogBrowsing) << slot;
    host.ClearInput();
    host.Press("Back");
    SaveWorker(1);
    for (int i = 0; i < 3; ++i) SaveWorker(1);
  }
}

TEST_F(SaveDialogTest, ClearDataCannotBeLoadedDuringPlay) {
  WriteSlot("slot0001", "12:00 [Clear Data]");
  WriteSlot("slot0002", "\x81\x75\x83\x4E\x83\x8A\x83\x41\x83\x66\x81\x5B\x83\x5E\x81\x76");
  // Both subtitles must count as clear data; this one is given as raw non-ASCII bytes.
  for (bool inGame : {false, true}) {
    for (int32_t slot : {0, 1}) {
      host.inGame = inGame;
      Open(kSaveDialogLoad);
      Select(slot);
      Run({"Enter"});
      // The same slots are offered for loading outside play, so the refusal depends on the host's
      // state and not on the slot alone.
      EXPECT_EQ(GetSaveDialogView().state, inGame ? kSaveDialogClearData : kSaveDialogConfirm) << slot;
      Run({"Back"});
      EXPECT_EQ(GetSaveDialogView().state, kSaveDialogBrowsing);
      // The first Back only left the message or the confirmation; this one closes the dialog.
      Run({"Back"});
      for (int i = 0; i < 3; ++i) Run();
    }
  }
}

TEST_F(SaveDialogTest, ADeletionEmptiesTheFolderAndFollowsNoLink) {
  WriteSlot("slot0001", "one", "2026/12/14 21:05:09", true);
  WriteSlot("slot0002", "two");
  const std::string outside = dir_ / "outside";
  std::filesystem::create_directories(outside);
  dir_.Write("outside/keep.txt", "keep");
  // A link inside the slot folder to a directory elsewhere: the deletion must remove the link
  // itself and leave keep.txt behind it alone.
  std::filesystem::create_directory_symlink(outside, root_ + "/game/slot0001/link");
  ASSERT_EQ(SaveRequestSelect(0), 1);
  host.ClearInput();
  SaveWorker(1);
  host.sounds.clear();
  // The press is not cleared between the next frames, so each of them sees Enter: first the
  // confirmation, then the second question, then the deletion.
  host.Press("Enter");
  SaveWorker(1);
  EXPECT_EQ(GetSaveDialogView().state, kSaveDialogConfirm);
  host.Press("Enter");
  SaveWorker(1);
  EXPECT_EQ(GetSaveDialogView().state, kSaveDialogConfirmDelete);
  host.Press("Enter");
  SaveWorker(1);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/game/slot0001"));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/game/slot0002/info.txt"));
  EXPECT_TRUE(std::filesystem::exists(outside + "/keep.txt"));
  // Enter must be gone now, so that the closing frames run without input.
  host.ClearInput();
  char folder[16];
  int32_t result = 0;
  // Stops at the first result that is not 0, or after four frames if none comes.
  for (int i = 0; i < 4 && result == 0; ++i) result = SaveWorker(1);
  EXPECT_EQ(result, kSaveClosed);
  // The chosen folder name can still be asked for after the folder itself is deleted.
  GetSelectedSlotFolder(folder, sizeof folder);
  EXPECT_STREQ(folder, "slot0001");
  EXPECT_EQ(host.sounds, (std::vector<int32_t>{10, 10, 8}));
}

TEST_F(SaveDialogTest, AnEmptySlotTableClosesAtOnce) {
  Slots(0);
  OpenSaveDialog(kSaveDialogLoad);
  // Counts the frames that return 0; the fifth call returns 1 and ends the loop uncounted, hence
  // 4. The limit of 10 keeps a dialog that stays open from looping forever.
  int32_t frames = 0;
  while (RunSaveDialog(1) == 0 && frames < 10) ++frames;
  EXPECT_EQ(frames, 4) << "opening, browsing, then three closing frames";
  // Starts as "x", so the check below fails if the call leaves the buffer untouched.
  char folder[16] = "x";
  GetSelectedSlotFolder(folder, sizeof folder);
  EXPECT_STREQ(folder, "");
}

TEST_F(SaveDialogTest, TheInitialSelections) {
  WriteSlot("slot0001", "a");
  WriteSlot("slot0002", "b");
  WriteSlot("slot0004", "c");
  // Without the later time slot0004, written last, could count as the newest; an hour is well
  // beyond the file system's time resolution.
  std::filesystem::last_write_time(root_ + "/game/slot0001/info.txt",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  struct Case {
    int32_t kind;
    int32_t last;  // -1 none
    bool firstFree;
    int32_t want;
  };
  const Case cases[] = {
      {kSaveDialogSave, -1, false, 0},  {kSaveDialogSave, 3, false, 3},  {kSaveDialogSave, 3, true, 2},
      {kSaveDialogLoad, 3, false, 3},   {kSaveDialogLoad, -1, false, 0}, {kSaveDialogDelete, 3, false, 0},
  };
  std::vector<uint8_t> buffer(kImage);
  // Selections 0, 1 and 3 are taken. Saving with firstFree set therefore gives 2 although the last
  // slot was 3, and deleting gives 0 whatever the last slot was.
  for (const Case& c : cases) {
    ResetLastSaveSlot();
    if (c.last >= 0) {
      // Loading is what sets the last slot here; the request takes the number, so selection 3 is
      // asked for as 4.
      ASSERT_EQ(SaveRequestLoad(0, buffer.data(), kImage, 0, c.last + 1), 1);
      ASSERT_EQ(SaveWorker(0), kSaveDone);
    }
    host.firstFree = c.firstFree;
    OpenSaveDialog(c.kind);
    // Checked before any frame has run: the selection is made by opening.
    EXPECT_EQ(Selected(), c.want) << c.kind << " " << c.last;
    Run({"Back"});
    for (int i = 0; i < 3; ++i) Run();
  }
}

TEST_F(SaveDialogTest, TheAutosaveListWhileLoading) {
  WriteSlot("auto0001", "a1");
  WriteSlot("auto0003", "a3");
  // This makes auto0003 newer than slot0006 as well, so the ordinary list opening at 5 shows that
  // autosaves are not considered for it.
  std::filesystem::last_write_time(root_ + "/game/auto0003/info.txt",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  WriteSlot("slot0006", "s6");
  Open(kSaveDialogLoad);
  ASSERT_EQ(Selected(), 5) << "the newest ordinary slot";
  Run({"PageR"});
  EXPECT_TRUE(IsSaveDialogAutosaveView());
  EXPECT_EQ(GetSaveDialogView().slotCount, 8);
  EXPECT_EQ(Selected(), 2) << "the newest autosave";
  // The 8 autosaves form two rows of four, so Down leads from 2 to 6, and a press there wraps back
  // to 2.
  Run({}, {"Down"});
  EXPECT_EQ(Selected(), 6);
  Run({}, {"Down"});
  EXPECT_EQ(Selected(), 6) << "held on the bottom row";
  Run({"Down"});
  EXPECT_EQ(Selected(), 2);
  Run({"ZoomOut"});
  EXPECT_EQ(Selected(), 2) << "no paging in the autosave list";
  Run({"PageR"});
  EXPECT_FALSE(IsSaveDialogAutosaveView());
  EXPECT_EQ(Selected(), 5);
  EXPECT_EQ(GetSaveDialogView().slotCount, 40);
}

TEST_F(SaveDialogTest, EverythingIsGivenBackAfterThreeClosingFrames) {
  WriteSlot("slot0001", "a", "2026/12/14 21:05:09", true);
  WriteSlot("slot0002", "b", "2026/12/14 21:05:09", true);
  // One thumbnail is marked as preloaded by the host, the other is not; both must be held while
  // the dialog is open and given back when it closes.
  host.preloaded.insert("slot0002");
  Open(kSaveDialogLoad);
  Run();
  EXPECT_EQ(GetAsyncMgr()->count, 0u) << "finished requests are turned in";
  EXPECT_EQ(host.textures.size(), 3u) << "the new-save icon and two thumbnails";
  EXPECT_EQ(Run({"Back"}), 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Run(), 0);
  // The textures stay through the closing frames and go only on the one that returns 1.
  EXPECT_FALSE(host.textures.empty());
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(host.textures.empty());
  EXPECT_EQ(GetAsyncMgr()->count, 0u);
}

TEST_F(SaveDialogTest, WhereTheGridIsDrawn) {
  WriteSlot("slot0007", "subtitle seven", "2026/12/14 21:05:09", true);
  Open(kSaveDialogLoad);  // the newest slot: 6, column 2 of row 1
  // Drops what opening drew, so only one browsing frame is looked at.
  host.draws.clear();
  Run();
  // Layout pushes and pops must balance within a frame.
  EXPECT_EQ(host.layoutDepth, 0);
  bool found = false;
  for (const auto& d : host.Drawn("tex")) {
    if (d.text != "slot0007") continue;
    found = true;
    // Columns are 140 apart and rows 84, so this thumbnail starts at 330, 151, the corner the
    // highlight is looked for below.
    EXPECT_EQ(d.x0, 2 * 140 + 50.0f);
    EXPECT_EQ(d.y0, 1 * 84 + 67.0f);
    EXPECT_EQ(d.x1 - d.x0, 128.0f);
    EXPECT_EQ(d.y1 - d.y0, 72.0f);
  }
  EXPECT_TRUE(found);
  // The highlight over the selected thumbnail.
  const float t = 0.15f * 3;
  // With t = 0.45 the product is about 5157.17, cut to 5157; the mask leaves 5157 - 5120 = 37.
  const int32_t at = static_cast<int32_t>((t + 62.837986f) * 81.48733f) & 511;
  // For table values from -1 to 1 the alpha lies between 32 and 96.
  const auto alpha = static_cast<uint32_t>(32.0f + 32.0f * (1.0f + SinTable[at]));
  bool highlight = false;
  for (const auto& d : host.Drawn("rect"))
    if (d.x0 == 330.0f && d.y0 == 151.0f) highlight = (d.colour >> 24) == alpha;
  EXPECT_TRUE(highlight);
  // Texts twice, the shadow first; the position right-aligned at 940.
  const auto texts = host.Drawn("text");
  bool position = false, heading = false, subtitle = false;
  // Starts at 1 because the shadow is read from the entry before.
  for (size_t i = 1; i < texts.size(); ++i) {
    const auto& d = texts[i];
    if (d.text == "7/40" && d.colour != 0xFF000000u) {
      position = true;
      // The width comes from the host's own measuring, so the right edge is checked and not a
      // fixed start.
      EXPECT_EQ(d.x0 + host.MeasureText("7/40", 24.0f), 940.0f);
      EXPECT_EQ(d.y0, 490.0f);
      EXPECT_EQ(texts[i - 1].colour, 0xFF000000u);
      EXPECT_EQ(texts[i - 1].x0, d.x0 + 1.0f);
    }
    // Text t23 is entry 23 of the table written in SetUp. The result is assigned, not gathered, so
    // the last matching draw decides.
    if (d.text == "t23" && d.colour != 0xFF000000u) heading = d.x0 == 50.0f && d.y0 == 16.0f;
    if (d.text == "subtitle seven" && d.colour != 0xFF000000u) subtitle = d.x0 == 630.0f && d.y0 == 70.0f;
  }
  EXPECT_TRUE(position);
  EXPECT_TRUE(heading);
  EXPECT_TRUE(subtitle);
  std::vector<std::string> icons;
  for (const auto& d : host.Drawn("icon")) icons.push_back(d.text);
  EXPECT_EQ(icons, (std::vector<std::string>{"ZoomIn", "ZoomOut", "PageR"}));
}

TEST_F(SaveDialogTest, TheConfirmationAndItsButtons) {
  WriteSlot("slot0001", "s");
  for (bool english : {false, true}) {
    // Set before opening, so the whole dialog runs in one language.
    host.english = english;
    Open(kSaveDialogDelete);
    Run({"Enter"});
    host.draws.clear();
    Run();
    // Stays 0 if the icon is not drawn, which fails the check for either language.
    float backX = 0.0f;
    for (const auto& d : host.Drawn("icon"))
      if (d.text == "Back") backX = d.x0;
    EXPECT_EQ(backX, english ? 112.0f : 103.0f);
    bool question = false;
    for (const auto& d : host.Drawn("text"))
      if (d.text == "t31" && d.y0 == 270.0f) question = true;
    EXPECT_TRUE(question);
    // Back leaves the confirmation first; the second one closes the dialog, so the next round can
    // open it again.
    Run({"Back"});
    Run({"Back"});
    for (int i = 0; i < 3; ++i) Run();
  }
}

}  // namespace
