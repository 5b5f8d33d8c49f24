/*
 * Checks the key configuration: which actions may not share an input, how a newly pressed input is
 * captured for binding, how bindings travel to and from the settings record, and which text names
 * each binding. Most tests call Start to get the defaults, edit a few slots and compare the
 * outcome with a table of cases, resetting between rows because edits and registered pairs
 * persist. The export test works on raw byte offsets, and the round trip then rebuilds the input
 * system from those bytes. The text tests need the core, the file system and a loaded text table
 * first, which their own fixture provides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/file/file_system.h"
#include "core/memory/mem_alloc.h"
#include "core/table/text_db.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "input/key_config.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "shell/system_data.h"
#include "tests/support/input_fixture.h"
#include "tests/support/key_texts.h"
#include "tests/support/settings_image.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace {

namespace pin = platform::input;

using KeyConfigTest = InputTest;

// Holds one search result as strings, so that two results compare by the names themselves and not
// by the buffers they came from.
struct Conflict {
  bool found;
  std::string first, second;
  bool operator==(const Conflict&) const = default;
};

// Lets a failed comparison print readable names, such as "Enter / Back", or "none" when nothing
// was found.
std::ostream& operator<<(std::ostream& out, const Conflict& c) {
  return out << (c.found ? c.first + " / " + c.second : std::string("none"));
}

using FindFn = bool (*)(char*, size_t, char*, size_t, int32_t);

// Runs a search on device 0. The names are kept only when a conflict was found, so a failed search
// equals {false, "", ""} whatever it left in the buffers.
Conflict Find(FindFn find) {
  char first[32] = "", second[32] = "";
  const bool found = find(first, sizeof(first), second, sizeof(second), 0);
  return {found, found ? first : "", found ? second : ""};
}

TEST_F(KeyConfigTest, StartUpRegistersTheConflictPairs) {
  Start();
  // Each pair is stored once, under one of its two names: Enter lists Back, but Back does not list
  // Enter. PageL and Information1 both clash with Enter and Back yet not with each other, so those
  // two may share an input.
  const std::map<std::string, std::vector<std::string>, std::less<>> expected = {
      {"Enter", {"Back", "Information1", "Information2", "PageL", "PageR"}},
      {"Back", {"Information1", "Information2", "PageL", "PageR"}},
      {"PageL", {"PageR"}},
      {"Information1", {"Information2"}},
      {"ItemMenu", {"CampMenu", "Minimap", "WorldMap"}},
      {"CampMenu", {"Minimap", "WorldMap"}},
      {"Minimap", {"WorldMap"}},
  };
  EXPECT_EQ(Mgr().conflicts, expected);

  AddKeyConflict("Up", "Up");
  EXPECT_EQ(Mgr().conflicts.count("Up"), 0u) << "a pair of equal names is ignored";
  // A null second name pairs the action with the other configurable actions. There are 34 of them,
  // hence 33 partners, with Walk itself left out.
  AddKeyConflict("Walk", nullptr);
  ASSERT_EQ(Mgr().conflicts["Walk"].size(), 33u);
  EXPECT_EQ(Mgr().conflicts["Walk"].front(), "Up");
  EXPECT_EQ(Mgr().conflicts["Walk"].back(), "TargetChangeRev");
}

TEST_F(KeyConfigTest, ConflictsCompareEqualSlotsOfRegisteredPairs) {
  struct Case {
    const char* name;
    void (*edit)();
    FindFn find;
    Conflict expected;
  };
  // A conflict needs the same kind, the same code and the same slot number in both actions of a
  // registered pair. E in slot 1 of PageL therefore does not clash with E in slot 0 of PageR, and
  // a mouse code equal to a key code does not clash either.
  const Case cases[] = {
      {"defaults", [] {}, FindKeyConflict, {false, "", ""}},
      {"default mouse", [] {}, FindMouseConflict, {false, "", ""}},
      {"default pad", [] {}, FindPadConflict, {false, "", ""}},
      {"Back on C", [] { SetKeyBinding("Back", 0, pin::DIK_C, 0); }, FindKeyConflict, {true, "Enter", "Back"}},
      {"PageL slot 1 on E, PageR slot 0 on E", [] { SetKeyBinding("PageL", 1, pin::DIK_E, 0); }, FindKeyConflict,
       {false, "", ""}},
      {"slot 0 before slot 1",
       [] {
         // This makes a clash in slot 1 and the next line one in slot 0. The later name pair is
         // reported, because slot 0 is searched across the pairs before slot 1 is looked at.
         SetKeyBinding("Enter", 1, pin::DIK_ESCAPE, 0);
         SetKeyBinding("Minimap", 0, pin::DIK_O, 0);
       },
       FindKeyConflict, {true, "Minimap", "WorldMap"}},
      {"first action in name order",
       [] {
         // Both edits cause a clash in slot 0, so the name order decides: Back sorts before the
         // menu actions and is reported first.
         SetKeyBinding("CampMenu", 0, pin::DIK_I, 0);
         SetKeyBinding("PageL", 0, pin::DIK_X, 0);
       },
       FindKeyConflict, {true, "Back", "PageL"}},
      {"a key and a mouse code of the same number", [] { SetMouseBinding("Back", 0, pin::DIK_C, 0); },
       FindKeyConflict, {false, "", ""}},
      {"mouse", [] { SetMouseBinding("Information2", 2, 4, 0), SetMouseBinding("Information1", 2, 4, 0); },
       FindMouseConflict, {true, "Information1", "Information2"}},
      {"pad", [] { SetPadBinding("Back", 0, kSouthFace, 0); }, FindPadConflict, {true, "Enter", "Back"}},
      {"pad buttons compare as stored", [] { SetPadBinding("Back", 0, 16, 0); }, FindPadConflict, {false, "", ""}},
      {"everything against Walk",
       [] {
         // Walk is in none of the pairs made at start, so without this registration the shared
         // arrow key would go unreported.
         AddKeyConflict("Walk", nullptr);
         SetKeyBinding("Walk", 1, pin::DIK_DOWN, 0);
       },
       FindKeyConflict, {true, "Walk", "Down"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The edits change the live bindings and may add pairs, so each case needs its own fresh
    // start.
    Reset();
    ConnectPad();
    Start();
    c.edit();
    EXPECT_EQ(Find(c.find), c.expected);
  }

  // Three bytes hold two letters and the terminator, and one byte holds the terminator alone. The
  // 'x' shows that the terminator really is written.
  char first[3] = "", second[1] = {'x'};
  SetKeyBinding("Back", 0, pin::DIK_C, 0);
  ASSERT_TRUE(FindKeyConflict(first, sizeof(first), second, sizeof(second), 0));
  EXPECT_STREQ(first, "En") << "names are cut to the buffer";
  EXPECT_STREQ(second, "");
  EXPECT_FALSE(FindKeyConflict(first, sizeof(first), second, sizeof(second), 1));
}

TEST_F(KeyConfigTest, CaptureTakesTheFirstBindableInputOfTheTick) {
  struct Case {
    const char* name;
    void (*press)();
    bool key_found;
    uint32_t key;
  };
  // When several keys go down in one tick, a fixed list decides, not the order of pressing or the
  // key number: NOCONVERT is pressed first and has the lower code, yet DELETE is captured.
  const Case keys[] = {
      {"nothing", [] {}, false, 0},
      {"grave cannot be bound", [] { SetKey(pin::DIK_GRAVE, true); }, false, 0},
      {"list order", [] { SetKey(pin::DIK_NOCONVERT, true), SetKey(pin::DIK_DELETE, true); }, true, pin::DIK_DELETE},
      {"conversion keys come last",
       [] { SetKey(pin::DIK_CONVERT, true), SetKey(pin::DIK_NEXT, true); }, true, pin::DIK_NEXT},
      {"escape first", [] { SetKey(pin::DIK_SLEEP, true), SetKey(pin::DIK_ESCAPE, true); }, true, pin::DIK_ESCAPE},
  };
  for (const Case& c : keys) {
    SCOPED_TRACE(c.name);
    Reset();
    Start();
    c.press();
    PollInput();
    uint32_t code = 0;
    EXPECT_EQ(PollBindableKey(&code), c.key_found);
    if (c.key_found) {
      EXPECT_EQ(code, c.key);
    }
    PollInput();
    EXPECT_FALSE(PollBindableKey(&code)) << "only a new press is captured";
  }

  Reset();
  Start();
  uint32_t code = 0;
  EXPECT_FALSE(PollBindableMouse(&code));
  SetMouseButton(7, true);
  // Button 7 and the wheel act in the same tick. The button alone would give code 10 (3 + 7), so
  // the 2 expected below shows that the wheel is looked at first.
  Devices().wheel = -120;
  PollInput();
  ASSERT_TRUE(PollBindableMouse(&code));
  EXPECT_EQ(code, 2u) << "wheel towards the user before the buttons";
  // Button 7 is still down but is no longer a new press, and the wheel's turn counted for the
  // previous poll only.
  PollInput();
  EXPECT_FALSE(PollBindableMouse(&code));
}

TEST_F(KeyConfigTest, PadCaptureNamesThePseudoButtonFirst) {
  pin::PadState& pad = ConnectPad();
  Start();
  uint32_t button = 0;
  pad.buttons = pin::kPadA;
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  EXPECT_EQ(button, 51u) << "the south face, before A itself";
  // Going from A to X within one poll is enough, since X is a new press of its own.
  pad.buttons = pin::kPadX;
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  EXPECT_EQ(button, 48u) << "the west face";

  // Without aliases the physical button answers; a fixed-button pad's
  // triggers can be bound as they are.
  for (int32_t pseudo = kFirstPseudoButton; pseudo < kPadButtonCount; ++pseudo) SetPadButtonAlias(pseudo, 0, 0);
  pad.buttons = 0;
  PollInput();
  pad.buttons = pin::kPadA;
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  EXPECT_EQ(button, 15u);
  // A stays held, so it is not captured again and the trigger is the one new press of this tick.
  pad.left_trigger = 255;
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  EXPECT_EQ(button, 4u);

  // A joystick-style pad's trigger axes do not count: its triggers are
  // buttons 7 and 8 as well.
  Reset();
  pin::HeadlessJoystick& j = AttachJoystick();
  Start();
  j.axes[3] = pin::kAxisMax;
  PollInput();
  // The axis does reach the trigger record, so the refusal on the next line comes from the capture
  // and not from a missing reading.
  EXPECT_EQ(Pad(kPadLeftTrigger).trigger, 1);
  EXPECT_FALSE(PollBindablePadButton(&button));
  // The array counts from 0, so index 6 is button 7.
  j.buttons[6] = 0x80;
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  EXPECT_EQ(button, 53u) << "button 7 is the left trigger";
  j.buttons[6] = 0;
  j.buttons[13] = 0x80;  // button 14: no pseudo button stands for it
  PollInput();
  ASSERT_TRUE(PollBindablePadButton(&button));
  // Physical buttons are stored as 14 plus their number: button 14 gives 28, just as button 1 gave
  // 15 above.
  EXPECT_EQ(button, 28u);
}

// The settings record bytes of stored action n, slot s.
uint32_t KeyAt(int n, int s) { return 492 + 6 * n + 2 * s; }
// Each slot takes two bytes, the kind and then the code, with three slots to an action. For 34
// actions that is 204 bytes, so the keys fill 492 to 695 and the pad bindings 732 to 935.
uint32_t PadAt(int n, int s) { return 732 + 6 * n + 2 * s; }

// These are positions in the record and can differ from the configuration indices further down:
// SkillTrg is stored as 17 but configured as 18.
constexpr int kStoredSkillTrg = 17, kStoredAttack = 10, kStoredTargetChangeRev = 32, kStoredWalk = 33;

TEST_F(KeyConfigTest, ExportWritesTheBindingBytes) {
  Start();
  SystemData data;
  // The fill value makes a byte that the export skipped stand out from one it wrote as zero.
  std::memset(data.bytes, 0xAA, sizeof(data.bytes));
  ExportKeyBindings(data.bytes, kSystemDataBytes);
  const SettingsImage first_run = FirstRunImage();
  for (uint32_t at = 492; at < 936; ++at) {
    // SkillTrg and TargetChangeRev have no default keys and so no entry. Their six bytes each must
    // keep the fill, where an entry with empty slots would write zeros.
    const bool no_key_entry = (at >= KeyAt(kStoredSkillTrg, 0) && at < KeyAt(kStoredSkillTrg, 3)) ||
                              (at >= KeyAt(kStoredTargetChangeRev, 0) && at < KeyAt(kStoredTargetChangeRev, 3));
    if (no_key_entry) {
      EXPECT_EQ(data.bytes[at], 0xAA) << "an action without a key entry keeps its bytes, offset " << at;
    } else if (at >= 696 && at < 732) {
      EXPECT_EQ(data.bytes[at], 0xAA) << "between the key and the pad bindings, offset " << at;
    } else {
      EXPECT_EQ(data.bytes[at], first_run[at]) << "offset " << at;
    }
  }
  // The bytes just before and just after the bindings belong to other settings and must survive
  // the export.
  EXPECT_EQ(data.bytes[491], 0xAA);
  EXPECT_EQ(data.bytes[936], 0xAA);
  // Kind 3 marks a pad button, and 53 is the pseudo button for the left trigger.
  EXPECT_EQ(data.bytes[PadAt(kStoredSkillTrg, 0)], 3);
  EXPECT_EQ(data.bytes[PadAt(kStoredSkillTrg, 0) + 1], 53);
  EXPECT_EQ(data.bytes[PadAt(kStoredWalk, 0)], 0) << "no pad binding: 0, 0";

  // An entry with empty slots writes zeros; a mouse code beyond the records
  // goes back as stored.
  SetKeyBinding("SkillTrg", 1, pin::DIK_G, 0);
  // The entry made by the line before stays after its slot is cleared, so the export now
  // overwrites the six bytes it left alone earlier.
  ClearKeyBinding("SkillTrg", 1, 0);
  SetMouseBinding("Attack", 2, 200, 0);
  ExportKeyBindings(data.bytes, kSystemDataBytes);
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(data.bytes[KeyAt(kStoredSkillTrg, s)], 0);
    EXPECT_EQ(data.bytes[KeyAt(kStoredSkillTrg, s) + 1], 0);
  }
  EXPECT_EQ(data.bytes[KeyAt(kStoredAttack, 2)], 2);
  EXPECT_EQ(data.bytes[KeyAt(kStoredAttack, 2) + 1], 200);

  // A record that ends inside the bindings takes only the bytes it has.
  std::memset(data.bytes, 0xAA, sizeof(data.bytes));
  // The size given is 734, which leaves room for the first pad slot at 732 and 733 but for nothing
  // after it.
  ExportKeyBindings(data.bytes, PadAt(0, 1));
  EXPECT_EQ(data.bytes[PadAt(0, 0)], 3);
  for (uint32_t at = PadAt(0, 1); at < kSystemDataBytes; ++at) EXPECT_EQ(data.bytes[at], 0xAA) << "offset " << at;
}

// The edits cover the cases that could get lost on the way: a new key entry, a mouse code, a
// cleared key slot, a pad button on an action that had none, a cleared pad slot and a mouse code
// beyond the records.
TEST_F(KeyConfigTest, ExportedBindingsReadBackTheSame) {
  ConnectPad();
  Start();
  SetKeyBinding("SkillTrg", 2, pin::DIK_G, 0);
  SetMouseBinding("Enter", 2, 5, 0);
  ClearKeyBinding("Up", 0, 0);
  SetPadBinding("Walk", 1, 23, 0);
  ClearPadBinding("Enter", 0, 0);
  SetMouseBinding("Attack", 1, 200, 0);
  // The export goes into the live system settings, because that is where the bindings must be read
  // from after the restart.
  ExportKeyBindings(GetSystemData().bytes, kSystemDataBytes);

  // Takes a snapshot of each slot of each configurable action, so that one comparison covers the
  // whole table.
  const auto bindings = [] {
    std::vector<std::pair<int, uint32_t>> out;
    for (int n = 0; n < kConfigActionCount; ++n) {
      for (int s = 0; s < 3; ++s) {
        uint8_t kind = 0;
        uint32_t code = 0;
        // A missing entry is recorded as -1 to tell it from an empty slot of kind 0. emplace_back
        // takes code by reference, so the pair gets the value the call has just written, in
        // whatever order the arguments are evaluated.
        out.emplace_back(GetKeyBinding(GetConfigActionName(n), s, &kind, &code, 0) ? kind : -1, code);
        out.emplace_back(GetPadBinding(GetConfigActionName(n), s, &code, 0) ? 3 : 0, code);
      }
    }
    return out;
  };
  const auto before = bindings();
  // Input is torn down and built anew, so the edits can only come back by way of the exported
  // bytes.
  DestroyInput();
  CreateInput();
  ResetKeyConfig();
  SyncKeyBindings();  // the settings file was read: its bindings apply
  EXPECT_EQ(bindings(), before);
}

// Adds a loaded text table to the input fixture. Start is still left to each test, because some
// need a pad connected before it and the action table needs no start at all.
class KeyConfigTextTest : public KeyConfigTest {
protected:
  void SetUp() override {
    KeyConfigTest::SetUp();
    // The order matters: the file must be written before LoadSystemText reads it, and the core and
    // the file system are started ahead of that.
    ASSERT_EQ(CoreSystemInit(), 1);
    FileSystemInit();
    dir_.Write(lang_.Relative("text/strSystem.dbin"), KeyConfigTextsDbin());
    LoadSystemText(lang_);
  }
  void TearDown() override {
    // Takes things down in the reverse order of SetUp, with the texts freed while the core is
    // still running.
    FreeTextDbs();
    FileSystemExit();
    CoreSystemExit();
    KeyConfigTest::TearDown();
  }

  // Fills the buffer with '#' so that a missing terminator would show in the result. Returning
  // c_str() cuts the string at the terminator and drops the unused rest.
  static std::string KeyText(int32_t index, int32_t slot, size_t size = 32) {
    std::string out(size, '#');
    GetKeyBindingText(index, slot, out.data(), size);
    return out.c_str();
  }
  static std::string PadText(int32_t index, int32_t slot, size_t size = 32) {
    std::string out(size, '#');
    GetPadBindingText(index, slot, out.data(), size);
    return out.c_str();
  }

  // dir_ must stay declared before lang_, since members are initialised in this order and lang_ is
  // built from the directory's path.
  TempDir dir_;
  TestLangPath lang_{dir_.Path()};
};

// Configuration indices.
constexpr int kUp = 0, kDown = 1, kEnter = 4, kBack = 5, kZoomIn = 8, kZoomOut = 9, kAttack = 10, kAvoid = 11,
              kPartyChange = 12, kPartyChangeRev = 13, kGuard = 16, kSkillTrg = 18, kItemMenu = 23, kTouch = 30,
              kWalk = 33;

TEST_F(KeyConfigTextTest, ActionTable) {
  EXPECT_STREQ(GetConfigActionName(0), "Up");
  EXPECT_STREQ(GetConfigActionName(29), "WorldMap");
  // Text numbers do not follow the index: action 29 has T513 and action 30 has T512.
  EXPECT_STREQ(GetConfigActionText(29), "T513");
  EXPECT_STREQ(GetConfigActionName(30), "Touch");
  EXPECT_STREQ(GetConfigActionText(30), "T512");
  EXPECT_STREQ(GetConfigActionText(33), "T516");
  EXPECT_EQ(GetConfigActionName(34), nullptr);
  EXPECT_EQ(GetConfigActionName(-1), nullptr);
  EXPECT_EQ(GetConfigActionText(34), nullptr);
  EXPECT_STREQ(FindConfigActionText("Action"), "T500");
  EXPECT_EQ(FindConfigActionText("SELECT"), nullptr);
  EXPECT_EQ(FindConfigActionText("walk"), nullptr) << "names compare exactly";
}

TEST_F(KeyConfigTextTest, KeyAndMouseBindingTexts) {
  Start();
  SetKeyBinding("Back", 2, pin::DIK_GRAVE, 0);
  SetMouseBinding("Down", 2, 200, 0);
  SetKeyBinding("ItemMenu", 1, 4000, 0);
  // T558 stands in wherever there is no name to show: an empty slot, a key that cannot be bound
  // such as grave, a code beyond the keys, or an index outside the table. Mouse buttons are shown
  // counted from 0, so stored code 200 reads "Mouse 197" (200 - 3).
  const struct {
    int index, slot;
    const char* text;
  } cases[] = {
      {kEnter, 0, "T621"},        {kEnter, 1, "T604"},       {kEnter, 2, "T558"},  {kBack, 1, "T577"},
      {kBack, 2, "T558"},         {kAttack, 0, "Mouse 0"},   {kWalk, 0, "Mouse 1"}, {kPartyChange, 1, "T574"},
      {kPartyChangeRev, 1, "T575"}, {kZoomIn, 0, "T645"},    {kZoomOut, 0, "T653"}, {kUp, 1, "T670"},
      {kDown, 2, "Mouse 197"},    {kItemMenu, 1, "T558"},    {kSkillTrg, 0, "T558"}, {34, 0, "T558"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyText(c.index, c.slot), c.text) << c.index << " / " << c.slot;
  EXPECT_STREQ(GetKeyNameText(pin::DIK_PRIOR), "T671");
  EXPECT_STREQ(GetKeyNameText(pin::DIK_NEXT), "T676");
  EXPECT_STREQ(GetKeyNameText(pin::DIK_CONVERT), "T679");
  EXPECT_STREQ(GetKeyNameText(pin::DIK_NOCONVERT), "T680");
  EXPECT_STREQ(GetKeyNameText(256), "T558");
  // Four bytes leave room for three letters and the terminator.
  EXPECT_EQ(KeyText(kAttack, 0, 4), "Mou") << "cut to the buffer";
}

TEST_F(KeyConfigTextTest, PadBindingTexts) {
  struct Case {
    int index, slot;
    const char* joystick;  // on a joystick-style pad
    const char* xinput;    // on a fixed-button pad
  };
  // The same pseudo button gets a different number on each kind of pad, because the text names the
  // physical button behind its alias: the south face is button 2 on a joystick but button 1 on a
  // fixed-button pad. The directions read the same on both.
  const Case cases[] = {
      {kAvoid, 0, "Button 3", "Button 2"},   // east face
      {kEnter, 0, "Button 2", "Button 1"},   // south face
      {kSkillTrg, 0, "Button 7", "T572"},    // left trigger: the trigger itself on a fixed-button pad
      {kGuard, 0, "Button 8", "T573"},
      {kItemMenu, 0, "Button 1", "Button 3"},
      {kUp, 0, "T559", "T559"},
      {kDown, 0, "T560", "T560"},
      {kZoomIn, 0, "T568", "T568"},
      {kZoomOut, 0, "T569", "T569"},
      {kTouch, 0, "T558", "T558"},
      {kEnter, 1, "T558", "T558"},
  };
  for (const bool xinput : {false, true}) {
    SCOPED_TRACE(xinput ? "fixed-button pad" : "joystick");
    Reset();
    // Without a connected pad the texts use the joystick numbering, so the first pass needs no
    // device.
    if (xinput) ConnectPad();
    Start();
    for (const Case& c : cases)
      EXPECT_EQ(PadText(c.index, c.slot), xinput ? c.xinput : c.joystick) << c.index << " / " << c.slot;
  }

  // Codes 15 to 46 read as "Button" with the code less 14, so 46 gives "Button 32", while 14 and
  // 47 fall outside and give T557. Button 50 takes the text of its alias, or its own text T559
  // when the alias is 0. Aliases of -7, 47 and 59 name nothing and also give T557.
  const struct {
    uint32_t button;
    int32_t alias;  // for a pseudo button
    const char* text;
  } bound[] = {
      {4, 0, "T572"},     {5, 0, "T573"},         {14, 0, "T557"},     {15, 0, "Button 1"}, {46, 0, "Button 32"},
      {47, 0, "T557"},    {200, 0, "T557"},       {50, 0, "T559"},     {50, 13, "T571"},    {50, 59, "T557"},
      {50, 47, "T557"},   {50, -7, "T557"},       {50, 46, "Button 32"},
  };
  for (const auto& b : bound) {
    SetPadBinding("Back", 2, b.button, 0);
    // The alias is set anew for each row, since the one from the previous row would otherwise
    // still apply to button 50.
    SetPadButtonAlias(50, b.alias, 0);
    EXPECT_EQ(PadText(kBack, 2), b.text) << b.button << " alias " << b.alias;
  }
  EXPECT_EQ(PadText(kAvoid, 0, 5), "Butt");
}

}  // namespace
