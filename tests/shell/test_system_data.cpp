/*
 * Checks the 972-byte system settings record in memory against its file on disk. Expected files
 * are built as byte images, written to the fixture's folder and loaded into the global record,
 * which is then compared byte by byte or asked through its accessors. Key and pad bindings take a
 * further step: the input system is started after the load, and a sync then joins it with the
 * record. Saving is tried with room on the disk, with too little, and with no usable folder. The
 * tests share the global record, so they set the bytes they depend on before reading them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"
#include "tests/support/env_var.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/settings_image.h"
#include "tests/support/shell_fixture.h"

namespace {

using SystemDataTest = ShellTest;

// Copies the record, so a later load or sync cannot change the result. The braces hold two
// pointers, which cannot become uint8_t elements, so the vector takes them as a begin and end
// range.
std::vector<uint8_t> Record() { return {GetSystemData().bytes, GetSystemData().bytes + kSystemDataBytes}; }

// Called after LoadSystemData and before SyncKeyBindings, so the sync finds a created input system
// with its key configuration reset.
void StartInput() {
  CreateInput();
  ResetKeyConfig();
}

// Stored-binding order indices used below.
constexpr int kEnter = 4, kAttack = 10, kGuard = 16, kSkillTrg = 17;

TEST_F(SystemDataTest, FirstRunHasTheDefaultsAndOnlySyncWritesThem) {
  LoadSystemData();
  EXPECT_TRUE(IsFirstRun());
  EXPECT_EQ(Record(), DefaultOptionsImage());
  EXPECT_FALSE(std::filesystem::exists(dir_ / kSettings)) << "loading writes nothing";
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "OSTREL/Quilmarion")) << "the folder is made for the file";

  // The load alone gave the default options image. The sync must turn both the record and the new
  // file into the first-run image, so the two stay equal.
  StartInput();
  SyncKeyBindings();
  EXPECT_EQ(dir_.Read(kSettings), FirstRunImage());
  EXPECT_EQ(Record(), FirstRunImage());
}

TEST_F(SystemDataTest, StoredBindingsAndAliasesReachTheInputSystem) {
  // Without a pad the defaults are those of a joystick-style pad.
  struct AliasCase {
    int pseudo;
    uint8_t stored;
    int32_t applied;  // the alias afterwards while byte 113 is set
    int32_t fallback;  // the default alias, which stands otherwise
  };
  // Stored 1, 20 and 46 are taken as aliases, while 0, 47 and 200 leave the default: pseudo button
  // 51 with 47 stored stays at 16.
  const AliasCase aliases[] = {
      {48, 0, 15, 15}, {49, 1, 1, 17}, {50, 46, 46, 18}, {51, 47, 16, 16}, {52, 200, 19, 19}, {53, 20, 20, 21},
  };
  // Byte 113 switches the stored aliases alone. The key and pad bindings below are expected to be
  // the same in both rounds.
  for (const uint8_t custom_map : {uint8_t{1}, uint8_t{0}}) {
    SettingsImage image = FirstRunImage();
    PutKeySlot(image, kEnter, 0, 3, 46);        // a pad kind among the keys: no key binding
    PutKeySlot(image, kEnter, 1, 2, 4);         // right mouse button
    PutKeySlot(image, kAttack, 0, 1, 200);      // a code above 127 stays unsigned
    PutPadSlot(image, kGuard, 0, 0, 55);        // no pad binding
    PutPadSlot(image, kGuard, 1, 3, 47);
    PutKeySlot(image, kSkillTrg, 2, 1, 9);      // an action without default keys gets its entry
    image[113] = custom_map;
    // One byte for each pseudo button: 48 is stored at offset 273 and 53 at offset 278.
    for (const AliasCase& a : aliases) image[225 + static_cast<size_t>(a.pseudo)] = a.stored;
    dir_.Write(kSettings, image);

    LoadSystemData();
    EXPECT_FALSE(IsFirstRun());
    EXPECT_EQ(Record(), image);
    StartInput();
    SyncKeyBindings();

    // Starting at 9, a value not expected from any call below, shows that kind 0 was really
    // written and not just left over.
    uint8_t kind = 9;
    uint32_t code = 9;
    ASSERT_TRUE(GetKeyBinding("Enter", 0, &kind, &code, 0));
    // A rejected key slot still counts as an entry: the call succeeds and reports kind 0. An empty
    // pad slot differs, as GetPadBinding returns false for it.
    EXPECT_EQ(kind, 0);
    ASSERT_TRUE(GetKeyBinding("Enter", 1, &kind, &code, 0));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(code, 4u);
    ASSERT_TRUE(GetKeyBinding("Attack", 0, &kind, &code, 0));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(code, 200u);
    ASSERT_TRUE(GetKeyBinding("SkillTrg", 2, &kind, &code, 0));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(code, 9u);
    uint32_t button = 0;
    EXPECT_FALSE(GetPadBinding("Guard", 0, &button, 0));
    ASSERT_TRUE(GetPadBinding("Guard", 1, &button, 0));
    EXPECT_EQ(button, 47u);
    // This slot was not changed above, so 51 comes from the first-run image and shows that
    // neighbouring slots are left alone.
    ASSERT_TRUE(GetPadBinding("Enter", 0, &button, 0));
    EXPECT_EQ(button, 51u);
    for (const AliasCase& a : aliases)
      EXPECT_EQ(GetPadButtonAlias(a.pseudo, 0), custom_map ? a.applied : a.fallback) << "pseudo button " << a.pseudo;
    EXPECT_EQ(dir_.Read(kSettings), image) << "a file that was read is not written back";
  }
}

TEST_F(SystemDataTest, FileFillsTheRecordFromItsStartAndAShortOneKeepsTheRest) {
  dir_.Write(kSettings, std::vector<uint8_t>(100, 5));
  LoadSystemData();
  EXPECT_FALSE(IsFirstRun());
  // The bytes past the 100 in the file are expected to be zero, apart from the window size, which
  // the load corrects.
  std::vector<uint8_t> expected(kSystemDataBytes, 0);
  std::fill(expected.begin(), expected.begin() + 100, 5);
  PutLe32(expected, 356, 1920);  // a 0 x 0 window is not offered: the widest size is taken
  PutLe32(expected, 360, 1080);
  EXPECT_EQ(Record(), expected);

  // A whole file and a longer one: all 972 bytes come from the file, up to
  // its last, and nothing after them is taken.
  for (const size_t length : {size_t{972}, size_t{1000}}) {
    SettingsImage file(length);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a shifted or cut
    // copy shows. Byte 971, the last one taken, is 144; byte 972 would be 151.
    for (size_t i = 0; i < length; ++i) file[i] = static_cast<uint8_t>(i * 7 + 3);
    // An offered size replaces the pattern here; otherwise the load would correct these eight
    // bytes and the comparison would fail.
    PutLe32(file, 356, 1920);
    PutLe32(file, 360, 1080);
    dir_.Write(kSettings, file);
    LoadSystemData();
    EXPECT_EQ(Record(), SettingsImage(file.begin(), file.begin() + 972)) << length;
  }
}

// An offered size is kept, and another gives way to the widest one. 1280 x 720 stays although the
// display reports just 1920 x 1080, so the list holds more than the reported modes; 1600 x 900 on
// a 1366-wide display becomes 1366 x 768.
TEST_F(SystemDataTest, StoredWindowSizeMustBeOneTheListOffers) {
  struct Case {
    std::vector<std::pair<int, int>> modes;
    int32_t stored_w, stored_h, w, h;
  };
  const Case cases[] = {
      {{{1920, 1080}}, 1280, 720, 1280, 720},
      {{{1920, 1080}}, 1024, 700, 1920, 1080},
      {{{1920, 1080}}, 0, 0, 1920, 1080},
      {{{1366, 768}, {1024, 768}}, 1600, 900, 1366, 768},
      {{{1366, 768}, {1024, 768}}, 1024, 768, 1024, 768},
  };
  for (const Case& c : cases) {
    // The modes of the previous case must go before the new ones are set, or the load could judge
    // the size by an old list.
    ClearDisplayModes();
    platform::window::SetHeadlessDisplayModes(c.modes);
    SettingsImage image = DefaultOptionsImage();
    PutLe32(image, 356, c.stored_w);
    PutLe32(image, 360, c.stored_h);
    dir_.Write(kSettings, image);
    LoadSystemData();
    EXPECT_EQ(GetSystemData().Int32(kSysWindowWidth), c.w) << c.stored_w << " x " << c.stored_h;
    EXPECT_EQ(GetSystemData().Int32(kSysWindowHeight), c.h) << c.stored_w << " x " << c.stored_h;
  }
}

TEST_F(SystemDataTest, SaveWritesWholeFilesOrNothing) {
  LoadSystemData();
  SystemData& data = GetSystemData();
  data.SetByte(19, 1);
  ASSERT_EQ(SaveSystemData(data), 1);
  EXPECT_EQ(dir_.Read(kSettings), Record());
  // Changed in memory only, so the 1 seen after the load must have come from the file. The
  // reference stays valid because the load refills the same global record.
  data.SetByte(19, 0);
  LoadSystemData();
  EXPECT_EQ(data.Byte(19), 1) << "round trip";

  {
    // A full disk: the old file stays whole and the record stays in force.
    FileSizeLimit full_disk(500);
    // Without a working limit the save would succeed and the checks below would prove nothing. 500
    // bytes is less than the 972 a whole file needs.
    ASSERT_TRUE(full_disk.Active());
    data.SetByte(19, 2);
    EXPECT_EQ(SaveSystemData(data), 0);
  }
  // Memory and disk now differ on purpose: the record holds the new 2, the file the 1 saved
  // before, and no temporary file remains.
  EXPECT_EQ(data.Byte(19), 2);
  const std::vector<uint8_t> on_disk = dir_.Read(kSettings);
  ASSERT_EQ(on_disk.size(), kSystemDataBytes);
  EXPECT_EQ(on_disk[19], 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string(kSettings) + ".tmp")));

  // A save folder that cannot be made: nothing is written, 0 is reported.
  dir_.Write("plain", std::string("a file"));
  // A directory cannot be created beneath a plain file, so the save fails before it has a place to
  // write.
  EnvVar blocked("XDG_DATA_HOME", (dir_ / "plain").c_str());
  EXPECT_EQ(SaveSystemData(data), 0);
  EXPECT_EQ(data.Byte(19), 2);
}

TEST_F(SystemDataTest, OptionResetLeavesDisplayLanguageAndThreeOptions) {
  SystemData data;
  // A filler in a local record, not the global one: bytes the reset skips must still read 0x7F.
  std::fill(std::begin(data.bytes), std::end(data.bytes), 0x7F);
  ResetOptionsToDefaults(&data);
  const SettingsImage defaults = DefaultOptionsImage();
  // The offsets the reset may touch. Left alone are 17, 19, 31 to 44, 46, 51 and everything from
  // 53 on; a new option needs a decision here.
  const auto reset = [](size_t offset) {
    return offset <= 16 || offset == 18 || (offset >= 20 && offset <= 30) || offset == 45 ||
           (offset >= 47 && offset <= 50) || offset == 52;
  };
  for (size_t offset = 0; offset < kSystemDataBytes; ++offset)
    EXPECT_EQ(data.bytes[offset], reset(offset) ? defaults[offset] : 0x7F) << "offset " << offset;
}

TEST_F(SystemDataTest, AccessorsReadTheirBytes) {
  struct Case {
    uint32_t offset;
    int8_t value;
    // Returning double lets bool, integer and float accessors share one table. The lambdas capture
    // nothing and read the global record when called, after the byte is set.
    std::function<double()> read;
    double expected;
  };
  // Out-of-range bytes matter most here. Shadow sizes fall back to 2048 for 9 and -1. Byte 48 fits
  // 1.2 - 0.1 x n held within 0.1 to 2.0: 4 gives 0.8, 30 would give -1.8 and ends at 0.1. Byte 49
  // rises instead, by 0.15 a step from 0.7.
  const Case cases[] = {
      {14, 0, [] { return IsTexScaleOn(); }, 0},
      {14, 3, [] { return IsTexScaleOn(); }, 1},
      {14, 1, [] { return GetTexScaleFactor(); }, 2},
      {14, 2, [] { return GetTexScaleFactor(); }, 4},
      {14, 3, [] { return GetTexScaleFactor(); }, 1},
      {16, 0, [] { return IsMsaaOn(); }, 0},
      {16, 1, [] { return IsMsaaOn(); }, 1},
      {16, 3, [] { return IsMsaaOn(); }, 1},
      {16, 4, [] { return IsMsaaOn(); }, 0},
      {16, 4, [] { return IsSupersampleOn(); }, 1},
      {16, 3, [] { return IsSupersampleOn(); }, 0},
      {23, 1, [] { return IsOption23On(); }, 1},
      {34, 1, [] { return IsPauseWhenInactive(); }, 1},
      {35, 0, [] { return IsOption35On(); }, 0},
      {26, 0, [] { return GetShadowMapSize(); }, 1024},
      {26, 1, [] { return GetShadowMapSize(); }, 2048},
      {26, 2, [] { return GetShadowMapSize(); }, 4096},
      {26, 3, [] { return GetShadowMapSize(); }, 8192},
      {26, 9, [] { return GetShadowMapSize(); }, 2048},
      {26, -1, [] { return GetShadowMapSize(); }, 2048},
      {27, 0, [] { return GetObjViewRange(); }, 25.0},
      {27, 1, [] { return GetObjViewRange(); }, 40.0},
      {27, 2, [] { return GetObjViewRange(); }, 65.0},
      {27, 3, [] { return GetObjViewRange(); }, 999999.0},
      {27, 0, [] { return GetObjDrawRange(); }, 135.0},
      {27, 3, [] { return GetObjDrawRange(); }, 999999.0},
      {27, 1, [] { return GetObjNearRange(); }, 50.0},
      {27, 2, [] { return GetObjNearRange(); }, 75.0},
      {48, 0, [] { return GetPictureFactorA(); }, 1.2},
      {48, 4, [] { return GetPictureFactorA(); }, 0.8},
      {48, 30, [] { return GetPictureFactorA(); }, 0.1},
      {48, -20, [] { return GetPictureFactorA(); }, 2.0},
      {49, 0, [] { return GetPictureFactorB(); }, 0.7},
      {49, 4, [] { return GetPictureFactorB(); }, 1.3},
      {49, 20, [] { return GetPictureFactorB(); }, 2.0},
      {49, -10, [] { return GetPictureFactorB(); }, 0.1},
  };
  for (const Case& c : cases) {
    // The cast keeps the bit pattern, so -20 is stored as 236 and the accessor has to read it as
    // signed to reach 2.0.
    GetSystemData().SetByte(c.offset, static_cast<uint8_t>(c.value));
    EXPECT_NEAR(c.read(), c.expected, 1e-6) << "byte " << c.offset << " = " << int{c.value};
  }
  EXPECT_EQ(GetFarDistance200(), 200.0f);
  EXPECT_EQ(GetFarDistance10000(), 10000.0f);
}

TEST_F(SystemDataTest, FrameRateByte) {
  struct Case {
    int8_t stored;
    bool fps30, fps60, fps120, unlimited;
  };
  // Exactly one flag is set in each row. Values outside 0 to 3, here 7 and -1, count as 30 frames.
  const Case cases[] = {
      {0, true, false, false, false}, {1, false, true, false, false}, {2, false, false, true, false},
      {3, false, false, false, true}, {7, true, false, false, false}, {-1, true, false, false, false},
  };
  for (const Case& c : cases) {
    GetSystemData().SetByte(kSysFrameRate, static_cast<uint8_t>(c.stored));
    // Decoded again after each change of the byte, before the four flags are asked.
    DecodeFrameRate();
    EXPECT_EQ(IsFrameRate30(), c.fps30) << int{c.stored};
    EXPECT_EQ(IsFrameRate60(), c.fps60) << int{c.stored};
    EXPECT_EQ(IsFrameRate120(), c.fps120) << int{c.stored};
    EXPECT_EQ(IsFrameRateUnlimited(), c.unlimited) << int{c.stored};
  }
}

}  // namespace
