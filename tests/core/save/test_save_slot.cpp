/*
 * Exercises the save code end to end: checksummed images, slot folders, the info text and
 * thumbnail beside an autosave, and the choice of autosave slot, with a few small helpers tested
 * at the end. Slot tests first post a request and then run the worker to carry it out;
 * SaveDataRequest does both in one call. The save root, slot-number table, texts, icon and last
 * used slot are held by the save module across calls, so the fixture sets them again before each
 * of its tests. Expectations are checked mainly against the bytes, names and times of the files on
 * disk.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/paths.h"
#include "core/save/png_writer.h"
#include "core/save/save_slot.h"
#include "core/save/save_util.h"
#include "tests/core/save/png_decode.h"
#include "tests/support/file_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pack_writer.h"

namespace {

// 819200 is a multiple of 4, so with the 8 bytes of sums taken off, 204798 whole words remain and
// no tail.
constexpr uint32_t kImageBytes = 819200;

// Reads the value with the lowest byte first on any host, so the checks on stored sums do not
// depend on the machine's byte order.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Fills a repeatable pattern in which neighbouring seeds differ at each byte: one step of seed
// adds 17 modulo 256. The last 8 bytes are pattern too, not valid sums; those are put in when the
// image is saved.
std::vector<uint8_t> Image(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 131 + seed * 17 + i / 251) & 0xFF);
  return image;
}

// Encodes a 256 by 144 picture and hands back its raw pixels through rgb, so that a test can
// decode the PNG and compare. A row is 256 * 3 = 768 bytes, so i / 768 shifts the pattern by one
// on each row. FailedWriteLeavesThePreviousSlotIntact needs the encoded result to be larger than
// its 65536-byte limit, so a picture that compresses well would break that test.
std::vector<uint8_t> Thumbnail(uint32_t seed, std::vector<uint8_t>* rgb) {
  rgb->resize(256 * 144 * 3);
  for (size_t i = 0; i < rgb->size(); ++i) (*rgb)[i] = static_cast<uint8_t>(i * 5 + seed + i / 768);
  std::vector<uint8_t> png(120000);
  PngWriter writer;
  png.resize(static_cast<size_t>(writer.EncodeRgb(rgb->data(), 256, 144, png.data(), static_cast<int32_t>(png.size()))));
  return png;
}

// The UTF-8 form of "テスト" and its Shift-JIS bytes.
const char kTestUtf8[] = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";
// Each of the three characters takes 3 bytes in UTF-8 but 2 here, 6 in all, which is what the
// field lengths in info.txt are reckoned from.
const char kTestSjis[] = "\x83\x65\x83\x58\x83\x67";

class SaveSlotTest : public FileTest {
protected:
  // The base SetUp has to run first because the root is built from dir_. The rest puts the
  // module's lasting settings back to a known start, so that no test sees the icon, texts or last
  // slot of the one before.
  void SetUp() override {
    FileTest::SetUp();
    root_ = dir_ / "Quilmarion";
    ASSERT_EQ(SetSaveRoot(root_.c_str()), 0);
    // The table holds 1 to 300, so by default dialog slot n stands for folder number n + 1: slot 0
    // is slot0001 and slot 2 is slot0003.
    std::vector<int32_t> numbers(300);
    std::iota(numbers.begin(), numbers.end(), 1);
    SetSaveSlotNumbers(numbers.data(), static_cast<uint32_t>(numbers.size()));
    SetSaveIconPaths("", "");
    SetSaveInfo("", "", "");
    SetSaveIcon(nullptr, 0);
    ResetLastSaveSlot();
  }

  // Posts the request and runs the worker once, which is enough to finish it. The result is the
  // worker's; 99 is this helper's own mark for a request that was not accepted. The image is not
  // const because saving writes the sums into its last 8 bytes, so afterwards it equals the file.
  int32_t Save(std::vector<uint8_t>* image, int32_t mode, int32_t slot, bool autosave = false) {
    if (SaveRequestSave(0, image->data(), static_cast<uint32_t>(image->size()), mode, slot, autosave) != 1)
      return 99;
    return SaveWorker(1);
  }
  // Works as Save does, with the same 99 for a refused request. The size of the vector is the size
  // the file must have, so callers size it before the call.
  int32_t Load(std::vector<uint8_t>* into, int32_t mode, int32_t slot) {
    if (SaveRequestLoad(0, into->data(), static_cast<uint32_t>(into->size()), mode, slot) != 1) return 99;
    return SaveWorker(1);
  }
  std::vector<uint8_t> SlotFile(const std::string& folder, const std::string& name) const {
    return dir_.Read("Quilmarion/game/" + folder + "/" + name);
  }
  bool SlotHas(const std::string& folder, const std::string& name) const {
    return std::filesystem::exists(dir_ / ("Quilmarion/game/" + folder + "/" + name));
  }
  std::vector<std::string> SlotListing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / ("Quilmarion/game/" + folder)))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted. Capitals sort before small letters,
    // which puts SAVEDATA.DAT ahead of icon0.png and info.txt in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Gives a slot an info.txt of a chosen age, in seconds since 1970. The write comes first because
  // it would itself renew the time. The single byte of content is enough, as the slot choice goes
  // by the file's presence and time.
  void SetInfoTime(const std::string& folder, int64_t seconds) const {
    dir_.Write("Quilmarion/game/" + folder + "/info.txt", std::string("x"));
    std::filesystem::last_write_time(dir_ / ("Quilmarion/game/" + folder + "/info.txt"),
                                     std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
  }

  std::string root_;
};

}  // namespace

// The sums cover all but the last 8 bytes, read as little-endian words. A tail of 1 to 3 bytes
// forms one more value with its first byte highest: at size 10 the bytes 07 24 give 0x0724. The
// second sum adds the complement of each value and is not the complement of the first sum: at size
// 32 six words sum to 0x0254A6F6, whose complement is 0xFDAB5909, while the six complements add up
// to 0xFDAB5904, 5 less.
TEST(SaveSums, WordsThenTailWithTheFirstByteHighest) {
  struct Case {
    uint32_t size;
    uint32_t sum;
    uint32_t complement_sum;
  } cases[] = {
      {8, 0x00000000u, 0x00000000u},   // nothing before the sums
      {9, 0x00000007u, 0xFFFFFFF8u},   // a tail of 1 byte
      {10, 0x00000724u, 0xFFFFF8DBu},  // 2
      {11, 0x00072441u, 0xFFF8DBBEu},  // 3
      {29, 0x5FCF3EF6u, 0xA030C104u},  // five words and 1
      {30, 0x5FCF8A13u, 0xA03075E7u},  // five words and 2
      {31, 0x601AA730u, 0x9FE558CAu},  // five words and 3
      {32, 0x0254A6F6u, 0xFDAB5904u},  // six words, no tail
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image(c.size);
    for (uint32_t i = 0; i < c.size; ++i) image[i] = static_cast<uint8_t>(i * 29 + 7);
    uint32_t sum = 0;
    uint32_t complement_sum = 0;
    ComputeSaveSums(image.data(), c.size, &sum, &complement_sum);
    EXPECT_EQ(sum, c.sum) << c.size;
    EXPECT_EQ(complement_sum, c.complement_sum) << c.size;
    ASSERT_TRUE(StoreSaveSums(image.data(), c.size));
    // The plain sum goes at size - 8 and the complement sum at size - 4, both with the lowest byte
    // first.
    EXPECT_EQ(Le32(&image[c.size - 8]), c.sum);
    EXPECT_EQ(Le32(&image[c.size - 4]), c.complement_sum);
    EXPECT_TRUE(SaveSumsMatch(image.data(), c.size));
  }
  // Seven bytes cannot hold the two 4-byte sums, so both storing and checking must refuse before
  // they reckon size - 8, which would wrap around in an unsigned size.
  uint8_t small[7] = {};
  EXPECT_FALSE(StoreSaveSums(small, sizeof(small)));
  EXPECT_FALSE(SaveSumsMatch(small, sizeof(small)));
}

TEST_F(SaveSlotTest, SavedSlotReadsBackByteForByte) {
  std::vector<uint8_t> image = Image(kImageBytes, 1);
  EXPECT_EQ(Save(&image, 0, 1), kSaveDone);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
  EXPECT_EQ(SlotFile("slot0001", "SAVEDATA.DAT"), image) << "written whole, sums included";
  // The caller's own buffer now ends in valid sums, since saving stores them in place and not in a
  // copy.
  EXPECT_TRUE(SaveSumsMatch(image.data(), kImageBytes));
  EXPECT_EQ(SlotListing("slot0001"), std::vector<std::string>{"SAVEDATA.DAT"}) << "a direct save writes the image only";
  EXPECT_EQ(GetLastSaveSlot(), -1) << "only a dialog save marks the slot; a load of any kind does";

  std::vector<uint8_t> loaded(kImageBytes);
  EXPECT_EQ(Load(&loaded, 0, 1), kSaveDone);
  EXPECT_EQ(loaded, image);
  EXPECT_EQ(GetLastSaveSlot(), 0);
  EXPECT_EQ(SaveWorker(1), kSaveRunning) << "idle";
}

// A load or dialog save records its folder as the last used slot: an
// ordinary slot by its number minus 1, any autosave slot as 0.
TEST(SaveSlotFolders, LastUsedSlotOfAFolder) {
  const struct {
    const char* folder;
    bool known;
    int32_t index;
  } cases[] = {
      {"slot0001", true, 0}, {"slot0042", true, 41}, {"slot0000", true, -1},
      {"auto0003", true, 0}, {"auto0001", true, 0},  {"slotx", false, 0},
      {"slot", false, 0},    {"", false, 0},
  };
  for (const auto& c : cases) {
    // 99 stands for "not touched": a folder name that is not recognised must leave the caller's
    // index as it was.
    int32_t index = 99;
    EXPECT_EQ(SlotIndexOfFolder(c.folder, &index), c.known) << c.folder;
    EXPECT_EQ(index, c.known ? c.index : 99) << c.folder;
  }
}

// In a 30-byte image the words take bytes 0 to 19, the tail 20 and 21, the first sum 22 to 25 and
// the second 26 to 29. The flips hit the edges of these parts, so a sum that skipped one of them
// would be noticed.
TEST_F(SaveSlotTest, DamagedOrMissingImagesFailToLoad) {
  std::vector<uint8_t> image = Image(30, 2);  // five words and a tail of two bytes
  ASSERT_EQ(Save(&image, 0, 5), kSaveDone);
  const std::vector<uint8_t> good = SlotFile("slot0005", "SAVEDATA.DAT");
  struct Case {
    const char* what;
    size_t at;  // byte flipped; the size changed when the flip is out of range
    size_t keep;
  } cases[] = {
      {"first word", 0, 30},  {"last word", 19, 30}, {"tail high byte", 20, 30},
      {"tail low byte", 21, 30}, {"first sum", 22, 30}, {"second sum", 29, 30},
      {"short file", 99, 29}, {"long file, sums whole", 99, 31},
  };
  std::vector<uint8_t> loaded(30);
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.at < bytes.size()) bytes[c.at] ^= 0x01;
    // Cutting to 29 loses the last byte of the second sum. Growing to 31 adds a zero after sums
    // that are still whole, so only a check of the file's size can refuse that one.
    bytes.resize(c.keep);
    dir_.Write("Quilmarion/game/slot0005/SAVEDATA.DAT", bytes);
    loaded = good;  // a short read must not pass on what the buffer held
    EXPECT_EQ(Load(&loaded, 0, 5), kSaveBadSums) << c.what;
  }
  EXPECT_EQ(Load(&loaded, 0, 6), kSaveNoFile);
  // None of the failed loads may mark a slot as last used, so the value is still the one SetUp
  // left.
  EXPECT_EQ(GetLastSaveSlot(), -1);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
}

// A direct request names the folder number itself; the dialog's slots go
// through the slot-number table.
TEST_F(SaveSlotTest, DirectRequestsNameTheFolderNumberDialogSlotsUseTheTable) {
  // With this table the two ways of naming a slot part: a direct 42 is folder slot0042, while the
  // dialog reaches the same folder as slot 1. A direct slot of -1 uses no slot folder and puts the
  // image straight into game.
  const int32_t numbers[] = {7, 42};
  SetSaveSlotNumbers(numbers, 2);
  std::vector<uint8_t> image = Image(64, 3);
  struct Case {
    int32_t slot;
    bool autosave;
    const char* file;
  } cases[] = {
      {0, false, "game/slot0000/SAVEDATA.DAT"},
      {42, false, "game/slot0042/SAVEDATA.DAT"},
      {3, true, "game/auto0003/SAVEDATA.DAT"},
      {-1, false, "game/SAVEDATA.DAT"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Save(&image, 0, c.slot, c.autosave), kSaveDone) << c.file;
    EXPECT_EQ(dir_.Read("Quilmarion/" + std::string(c.file)), image) << c.file;
  }
  std::vector<uint8_t> loaded(64);
  EXPECT_EQ(Load(&loaded, 0, 42), kSaveDone);
  EXPECT_EQ(GetLastSaveSlot(), 41) << "the folder number minus 1";
  EXPECT_EQ(SaveCheckSum(1), 1) << "dialog slot 1 is slot0042";
  // The result is 0 because no case above wrote slot0007. Taking 0 as a folder number would find
  // slot0000, which does hold a good image.
  EXPECT_EQ(SaveCheckSum(0), 0) << "dialog slot 0 is slot0007";
  EXPECT_EQ(Load(&loaded, 0, -1), kSaveDone);
  EXPECT_EQ(loaded, image);
}

// info.txt is made of fixed fields: title in bytes 0 to 127, a second text in 128 to 255, the
// detail in 256 to 1279 and a 19-character date from 1280, which gives 1299 bytes with no
// terminator after the date. Texts are set in UTF-8, stored as Shift-JIS and padded with zeros.
TEST_F(SaveSlotTest, AutosaveWritesInfoAndThumbnail) {
  std::vector<uint8_t> rgb;
  const std::vector<uint8_t> png = Thumbnail(9, &rgb);
  ASSERT_FALSE(png.empty());
  const std::string detail = std::string("Lv 12\r\n") + kTestUtf8;
  EXPECT_EQ(SetSaveInfo(kTestUtf8, "Chapter 2", detail.c_str()), 1);
  SetSaveIcon(png.data(), static_cast<uint32_t>(png.size()));
  std::vector<uint8_t> image = Image(kImageBytes, 4);
  const int32_t slot = NextAutosaveSlot();
  EXPECT_EQ(slot, 1);
  // This call posts the request and runs it to the end, so the worker is idle again on return. It
  // reports success as 1, not as the worker's kSaveDone.
  EXPECT_EQ(SaveDataRequest(0, image.data(), kImageBytes, slot), 1);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);

  EXPECT_EQ(SlotFile("auto0001", "SAVEDATA.DAT"), image);
  const std::vector<uint8_t> info = SlotFile("auto0001", "info.txt");
  ASSERT_EQ(info.size(), 1299u);
  auto field = [&](size_t at, size_t size) { return std::string(info.begin() + at, info.begin() + at + size); };
  const std::string sjis_detail = std::string("Lv 12\r\n") + kTestSjis;
  EXPECT_EQ(field(0, 128), kTestSjis + std::string(128 - 6, '\0'));
  EXPECT_EQ(field(128, 128), "Chapter 2" + std::string(128 - 9, '\0'));
  EXPECT_EQ(field(256, 1024), sjis_detail + std::string(1024 - sjis_detail.size(), '\0'));
  const std::string date = field(1280, 19);
  SaveDate parsed{};
  ASSERT_EQ(ParseSaveDate(&parsed, date.c_str()), 1);
  char again[64];
  // Printing the parsed numbers again and comparing the whole string also fixes the separators and
  // the leading zeros, which the parsed fields alone would not show.
  std::snprintf(again, sizeof(again), "%04d/%02d/%02d %02d:%02d:%02d", parsed.year, parsed.month, parsed.day, parsed.hour,
                parsed.minute, parsed.second);
  EXPECT_EQ(date, again);
  EXPECT_GE(parsed.year, 2024);

  const std::vector<uint8_t> icon = SlotFile("auto0001", "icon0.png");
  EXPECT_EQ(icon, png);
  EXPECT_TRUE(PngDecodesTo(icon, 256, 144, rgb));
  // auto0001 now has its info.txt, so the first slot without one is 2.
  EXPECT_EQ(NextAutosaveSlot(), 2);
}

TEST_F(SaveSlotTest, DefaultThumbnailAndCutTexts) {
  std::vector<uint8_t> default_icon(5000);  // two full chunks and a part
  for (size_t i = 0; i < default_icon.size(); ++i) default_icon[i] = static_cast<uint8_t>(i / 7);
  dir_.Write("base/system/icon_as.png", default_icon);
  // SetUp cleared the icon in memory, so the autosave takes the file from the second path. The
  // file for the first path was never made, so using that one would fail the comparison below.
  SetSaveIconPaths((dir_ / "base/system/icon0.png").c_str(), (dir_ / "base/system/icon_as.png").c_str());

  std::string long_title;
  // Each pass appends one whole 3-byte character, cycling through the three. The 100 characters
  // need 200 bytes in Shift-JIS, more than the 128-byte title field, hence the result 0 from
  // SetSaveInfo.
  for (int i = 0; i < 100; ++i) long_title.append(kTestUtf8 + 3 * (i % 3), 3);
  EXPECT_EQ(SetSaveInfo(long_title.c_str(), "", ""), 0);
  std::vector<uint8_t> image = Image(256, 5);
  EXPECT_EQ(SaveDataRequest(0, image.data(), 256, 3), 1);
  EXPECT_EQ(SlotFile("auto0003", "icon0.png"), default_icon);
  const std::vector<uint8_t> info = SlotFile("auto0003", "info.txt");
  ASSERT_EQ(info.size(), 1299u);
  const std::string title(info.begin(), info.begin() + 128);
  // 63 characters fill 126 bytes. A 64th would end at 128 and leave no room for the terminator,
  // and filling byte 126 alone would cut a character in half.
  EXPECT_EQ(title.find('\0'), 126u) << "63 whole characters, then the terminator";
  EXPECT_EQ(title.substr(0, 6), kTestSjis);
  EXPECT_EQ(title.substr(126), std::string(2, '\0'));

  SetSaveIconPaths("", (dir_ / "base/system/missing.png").c_str());
  EXPECT_EQ(SaveDataRequest(0, image.data(), 256, 4), 1) << "no thumbnail does not stop a save";
  EXPECT_FALSE(SlotHas("auto0004", "icon0.png"));
  EXPECT_TRUE(SlotHas("auto0004", "info.txt"));
}

// A full disk in the middle of a save: the image fails first, or the image
// and info are written and the thumbnail fails. Either way every file of the
// slot keeps its previous bytes and no temporary file is left behind.
TEST_F(SaveSlotTest, FailedWriteLeavesThePreviousSlotIntact) {
  // With 819200 bytes the image itself exceeds the limit. With 4096 the image and the 1299-byte
  // info fit, and only the thumbnail is too big. That this still brings back the old image shows
  // that the new files are all written before the first one replaces an old file.
  struct Case {
    uint32_t image_bytes;
    uint64_t limit;
  } cases[] = {{kImageBytes, 65536}, {4096, 65536}};
  for (const Case& c : cases) {
    std::vector<uint8_t> rgb;
    const std::vector<uint8_t> old_png = Thumbnail(1, &rgb);
    SetSaveInfo("First", "", "");
    SetSaveIcon(old_png.data(), static_cast<uint32_t>(old_png.size()));
    std::vector<uint8_t> old_image = Image(c.image_bytes, 6);
    ASSERT_EQ(SaveDataRequest(0, old_image.data(), c.image_bytes, 1), 1);
    const std::vector<uint8_t> old_info = SlotFile("auto0001", "info.txt");

    const std::vector<uint8_t> new_png = Thumbnail(2, &rgb);
    SetSaveInfo("Second", "", "");
    SetSaveIcon(new_png.data(), static_cast<uint32_t>(new_png.size()));
    std::vector<uint8_t> new_image = Image(c.image_bytes, 7);
    {
      // The limit must end with this block, because the next pass starts with a save that has to
      // succeed and whose thumbnail is larger than the limit.
      FileSizeLimit full_disk(c.limit);
      ASSERT_TRUE(full_disk.Active());
      EXPECT_EQ(SaveDataRequest(0, new_image.data(), c.image_bytes, 1), kSaveFailed) << c.image_bytes;
    }
    EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
    EXPECT_EQ(SlotFile("auto0001", "SAVEDATA.DAT"), old_image) << c.image_bytes;
    EXPECT_EQ(SlotFile("auto0001", "info.txt"), old_info) << c.image_bytes;
    EXPECT_EQ(SlotFile("auto0001", "icon0.png"), old_png) << c.image_bytes;
    EXPECT_EQ(SlotListing("auto0001"), (std::vector<std::string>{"SAVEDATA.DAT", "icon0.png", "info.txt"}));
    EXPECT_TRUE(SaveSumsMatch(old_image.data(), c.image_bytes));
  }

  // A folder standing where the slot's image goes cannot be replaced, even by root.
  std::filesystem::create_directories(dir_ / "Quilmarion/game/slot0009/SAVEDATA.DAT");
  std::vector<uint8_t> image = Image(64, 8);
  EXPECT_EQ(Save(&image, 0, 9), kSaveFailed);
}

// A save whose files cannot all replace the old ones, by a folder standing
// where one of them goes. Until the image is in, the old image stays the
// slot's with the info.txt it had (bytes and age, which picks the next
// autosave slot), and the save fails; once the image is in, the save has
// happened, with its info.txt, whatever becomes of the thumbnail.
TEST_F(SaveSlotTest, TheResultSaysWhichImageTheSlotHolds) {
  struct Case {
    const char* blocked;  // the file a folder stands for
    int32_t result;
    bool new_image;
  } cases[] = {
      {"info.txt", kSaveFailed, false},
      {"SAVEDATA.DAT", kSaveFailed, false},
      {"icon0.png", kSaveDone, true},
  };
  const std::vector<uint8_t> old_image = Image(64, 11);
  const std::vector<uint8_t> old_icon = Bytes("old thumbnail");
  std::vector<uint8_t> old_info(1299, 0);
  std::memcpy(old_info.data(), "Old", 3);
  const auto old_time = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1000000000)));
  std::vector<uint8_t> rgb;
  const std::vector<uint8_t> new_png = Thumbnail(3, &rgb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    const std::string folder = "Quilmarion/game/auto0001/";
    // The cases share auto0001, and a folder left by one would block the next, so each starts from
    // an empty game folder.
    std::filesystem::remove_all(dir_ / "Quilmarion/game");
    dir_.Write(folder + "SAVEDATA.DAT", old_image);
    dir_.Write(folder + "info.txt", old_info);
    dir_.Write(folder + "icon0.png", old_icon);
    std::filesystem::remove(dir_ / (folder + c.blocked));
    // The inner folder keeps the blocking one from being empty, so it can be neither renamed over
    // nor removed by a plain delete.
    std::filesystem::create_directories(dir_ / (folder + c.blocked + "/inside"));
    // The time is set last, after the writes that would renew it. In the info.txt case it lands on
    // the blocking folder, whose time is not checked.
    std::filesystem::last_write_time(dir_ / (folder + "info.txt"), old_time);
    // The other autosave slots were written later than the old save, before
    // the new one.
    for (int32_t n = 2; n <= 8; ++n) SetInfoTime("auto000" + std::to_string(n), 1500000000);

    SetSaveInfo("New", "", "");
    SetSaveIcon(new_png.data(), static_cast<uint32_t>(new_png.size()));
    std::vector<uint8_t> image = Image(64, 12);
    // A failure comes back as the worker's negative code, but success is 1, so kSaveDone is
    // translated here.
    EXPECT_EQ(SaveDataRequest(0, image.data(), 64, 1), c.result < 0 ? c.result : 1);
    EXPECT_EQ(SaveWorkerState(), kSaveOpNone);

    const auto file = dir_ / (folder + c.blocked);
    EXPECT_TRUE(std::filesystem::is_directory(file)) << "the folder stays";
    if (std::string(c.blocked) != "SAVEDATA.DAT") {
      EXPECT_EQ(SlotFile("auto0001", "SAVEDATA.DAT"), c.new_image ? image : old_image);
    }
    if (std::string(c.blocked) != "info.txt") {
      std::vector<uint8_t> info = SlotFile("auto0001", "info.txt");
      EXPECT_EQ(info.size(), 1299u);
      // The added zero ends the string even if the file came back empty or without a terminator,
      // so a bad result shows as a failed comparison and not as a read past the end.
      info.push_back(0);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data())), c.new_image ? "New" : "Old");
      EXPECT_EQ(std::filesystem::last_write_time(dir_ / (folder + "info.txt")) == old_time, !c.new_image);
      EXPECT_EQ(NextAutosaveSlot(), c.new_image ? 2 : 1);
    }
    // The old thumbnail is expected in both remaining cases, since both fail before the new image
    // is in.
    if (std::string(c.blocked) != "icon0.png") { EXPECT_EQ(SlotFile("auto0001", "icon0.png"), old_icon); }
    EXPECT_EQ(SlotListing("auto0001"), (std::vector<std::string>{"SAVEDATA.DAT", "icon0.png", "info.txt"}))
        << "no temporary or kept file is left";
  }
}

// Without a choice made in the dialog, a save ends as failed while a load or a select ends as
// closed. None of them may create a folder or mark a slot as used.
TEST_F(SaveSlotTest, DialogRequestsEndWithoutAChoice) {
  std::vector<uint8_t> image = Image(64, 9);
  EXPECT_EQ(Save(&image, kSaveModeDialog, 0), kSaveFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Quilmarion/game")) << "nothing written";
  EXPECT_EQ(Load(&image, kSaveModeDialog, -1), kSaveClosed);
  EXPECT_EQ(SaveRequestSelect(0), 1);
  EXPECT_EQ(SaveWorkerState(), kSaveOpDelete);
  EXPECT_EQ(SaveWorker(1), kSaveClosed);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
  EXPECT_EQ(GetLastSaveSlot(), -1);

  uint8_t small[7] = {};
  // A buffer too small for the sums and a null buffer are refused at the request itself, with 0,
  // so the worker never gets an operation to run.
  EXPECT_EQ(SaveRequestSave(0, small, sizeof(small), 0, 0, false), 0);
  EXPECT_EQ(SaveRequestLoad(0, nullptr, 64, 0, 0), 0);
  EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
}

TEST_F(SaveSlotTest, CheckSumOfADialogSlot) {
  std::vector<uint8_t> image = Image(64, 10);
  ASSERT_EQ(Save(&image, 0, 3), kSaveDone);
  std::vector<uint8_t> buffer(64);
  // The load is only requested, not run: SaveCheckSum compares the file with the size given in the
  // latest load request, so each check below is preceded by the size it should use.
  SaveRequestLoad(0, buffer.data(), 64, 0, -1);
  EXPECT_EQ(SaveCheckSum(2), 1);
  EXPECT_EQ(SaveCheckSum(3), 0) << "no save";
  SaveRequestLoad(0, buffer.data(), 60, 0, -1);
  EXPECT_EQ(SaveCheckSum(2), 0) << "another size";
  SaveRequestLoad(0, buffer.data(), 64, 0, -1);
  // The image still carries the sums of its undamaged bytes, so one flipped bit is enough to make
  // them disagree. The size was set back to 64 just before, so it cannot be the cause of the 0.
  image[5] ^= 0x80;
  dir_.Write("Quilmarion/game/slot0003/SAVEDATA.DAT", image);
  EXPECT_EQ(SaveCheckSum(2), 0) << "damaged";
}

// With the data archive mounted, data files come from it and nothing else,
// while save images stay on disk and are still found.
TEST_F(SaveSlotTest, SavesBesideTheDataArchive) {
  ArchiveWriter archive;
  const std::vector<uint8_t> default_icon = Bytes("autosave icon from the archive");
  archive.Add("system/icon_as.png", default_icon);
  std::vector<uint8_t> index, data;
  archive.Build(&index, &data);
  dir_.Write("base/data.lst", index);
  dir_.Write("base/data.psa", data);
  ASSERT_EQ(OpenArchive((dir_ / "base/data.lst").c_str(), (dir_ / "base/data.psa").c_str()), 1);
  // No such file is on disk. The path lies under the folder of data.lst and data.psa, and the rest
  // of it, system/icon_as.png, is the name of the entry in the archive.
  SetSaveIconPaths("", (dir_ / "base/system/icon_as.png").c_str());

  std::vector<uint8_t> image = Image(64, 12);
  ASSERT_EQ(SaveDataRequest(0, image.data(), 64, 1), 1);
  EXPECT_EQ(SlotFile("auto0001", "icon0.png"), default_icon);
  ASSERT_EQ(Save(&image, 0, 1), kSaveDone);
  std::vector<uint8_t> loaded(64);
  EXPECT_EQ(Load(&loaded, 0, 1), kSaveDone);
  EXPECT_EQ(loaded, image);
  SaveRequestLoad(0, loaded.data(), 64, 0, -1);
  EXPECT_EQ(SaveCheckSum(0), 1);
  // The open archive outlives the fixture's own state, so it is closed here lest later tests look
  // for their data files in it.
  CloseArchive();
}

TEST_F(SaveSlotTest, AutosaveSlotsAndTheNewestSlot) {
  EXPECT_EQ(NextAutosaveSlot(), 1);
  EXPECT_EQ(NewestSaveSlot(), 0);
  // Slot 2 is made older than slot 1, yet 3 is expected next: a slot without info.txt is taken
  // before any age is compared.
  SetInfoTime("auto0001", 1000);
  SetInfoTime("auto0002", 900);
  EXPECT_EQ(NextAutosaveSlot(), 3) << "the first without info.txt";
  // Slots 6 and 7 share the oldest time, 500, so the lower one, 6, is chosen.
  const int64_t times[8] = {1000, 900, 800, 700, 600, 500, 500, 950};
  for (int i = 0; i < 8; ++i) SetInfoTime("auto000" + std::to_string(i + 1), times[i]);
  EXPECT_EQ(NextAutosaveSlot(), 6) << "the oldest, the lower of a tie";

  SetInfoTime("slot0003", 2000);
  SetInfoTime("slot0010", 3000);
  SetInfoTime("slot0200", 2500);
  // slot0010 has the latest time, and the answer is its place in the dialog, 10 - 1 = 9. The
  // higher-numbered slot0200 is older and must not win. With no save at all the answer was 0.
  EXPECT_EQ(NewestSaveSlot(), 9);
}

TEST_F(SaveSlotTest, RootKeepsItsOwnSeparator) {
  std::vector<uint8_t> image = Image(64, 11);
  ASSERT_EQ(SetSaveRoot((dir_.Path() + "/Back\\").c_str()), 0);
  EXPECT_EQ(Save(&image, 0, 1), kSaveDone);
  EXPECT_EQ(dir_.Read("Back/game/slot0001/SAVEDATA.DAT"), image) << "\"\\\" ended the root; no \"/\" was added";

  EXPECT_EQ(SetSaveRoot(std::string(259, 'r').c_str()), -1) << "no room for the \"/\"";
  EXPECT_EQ(SetSaveRoot(""), -1);
  // Slot 2 is new under this root, so finding it there shows where this save went after the two
  // refused calls.
  EXPECT_EQ(Save(&image, 0, 2), kSaveDone);
  EXPECT_EQ(dir_.Read("Back/game/slot0002/SAVEDATA.DAT"), image) << "the root was kept";
}

// The date starts out zeroed, and the third and the last field have no part in the text and stay
// 0. Text shorter than 19 characters is accepted, but a twentieth character makes the parse fail.
TEST(SaveUtil, ParseSaveDateByPosition) {
  struct Case {
    const char* text;
    int ok;
    SaveDate date;
  } cases[] = {
      {"2024/03/09 21:05:59", 1, {2024, 3, 0, 9, 21, 5, 59, 0}},
      {"1999/12/31 00:00:00", 1, {1999, 12, 0, 31, 0, 0, 0, 0}},
      {"2024/03/09", 1, {2024, 3, 0, 9, 0, 0, 0, 0}},  // fields past the end read 0
      {"2024/03/09 21:05:590", 0, {}},
  };
  for (const Case& c : cases) {
    SaveDate date{};
    EXPECT_EQ(ParseSaveDate(&date, c.text), c.ok) << c.text;
    // After a refusal only the result counts; what the date then holds is left open.
    if (c.ok == 0) continue;
    EXPECT_EQ(std::memcmp(&date, &c.date, sizeof(date)), 0) << c.text;
  }
}

TEST(SaveUtil, CaptureRecord) {
  SscTRecord record{};
  EXPECT_FALSE(record.Set("system/sslogo.png", 480, 480)) << "not initialised";
  EXPECT_EQ(record.Init(), 0);
  EXPECT_EQ(record.state, 1u);
  EXPECT_EQ(record.Init(), -1);
  EXPECT_TRUE(record.Set("system/sslogo.png", 480, 480));
  EXPECT_STREQ(record.name, "system/sslogo.png");
  EXPECT_EQ(record.width, 480);
  // A longer name is cut to 259 characters and the call still succeeds. A null name is accepted
  // too and clears the old one, while the width and height are taken as usual.
  const std::string long_name(300, 'n');
  EXPECT_TRUE(record.Set(long_name.c_str(), 1, 1));
  EXPECT_EQ(std::string(record.name), long_name.substr(0, 259));
  EXPECT_TRUE(record.Set(nullptr, 2, 3));
  EXPECT_STREQ(record.name, "") << "no name empties it";
  EXPECT_EQ(record.height, 3);
}

using SaveFilesTest = FileTest;

TEST_F(SaveFilesTest, TitleIdAndMemorySnapshot) {
  dir_.Write("savefile/titleid.txt", std::string("QUIL00123456\n"));
  // Room for nine characters and the terminator, so the longer line in the file is cut to
  // QUIL00123.
  char id[10];
  EXPECT_EQ(ReadTitleId(id, (dir_ / "savefile/titleid.txt").c_str()), 1);
  EXPECT_STREQ(id, "QUIL00123");
  EXPECT_EQ(ReadTitleId(id, (dir_ / "savefile/none.txt").c_str()), 0);
  EXPECT_STREQ(id, "");
  dir_.Write("savefile/short.txt", std::string("QU"));
  // Filling the buffer first shows that the terminator after QU is written by the call and is not
  // a zero left over from the missing file before.
  std::memset(id, 'x', sizeof(id));
  EXPECT_EQ(ReadTitleId(id, (dir_ / "savefile/short.txt").c_str()), 1);
  EXPECT_STREQ(id, "QU") << "ended after what the file holds";

  auto paths = std::make_unique<EnginePaths>();
  paths->Init();
  paths->SetDataDir(dir_.Path().c_str());
  uint8_t* block = GetSmemoryBlock();
  for (uint32_t i = 0; i < kSmemoryBytes; ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
  // WriteSmemory does not create the savedata folder; without it the call reports 0.
  EXPECT_EQ(WriteSmemory(*paths), 0) << "no savedata folder";
  std::filesystem::create_directories(dir_ / "savedata");
  EXPECT_EQ(WriteSmemory(*paths), 1);
  const std::vector<uint8_t> file = dir_.Read("savedata/_smemory.dat");
  // The file is the block as it stands in memory, followed by a 4-byte mark stored with the lowest
  // byte first.
  ASSERT_EQ(file.size(), kSmemoryBytes + 4);
  EXPECT_EQ(std::memcmp(file.data(), block, kSmemoryBytes), 0);
  EXPECT_EQ(Le32(&file[kSmemoryBytes]), 0x46365678u);
  FileSizeLimit full_disk(1000);
  EXPECT_EQ(WriteSmemory(*paths), 0);
}
