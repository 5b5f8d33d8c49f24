// The message and prompt commands and the choice-menu commands, run as the
// executor runs a statement's handler: the texts they post into the message
// windows, how "TalkMes" and "SetName" wait for another speaker's window to
// close, the prompt waits, the item notices with their sounds and lock, and
// the choice menu's layout, initial cursor and result flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/table/text_db.h"
#include "field/system_dialog.h"
#include "game/scene/object_pool.h"
#include "script/commands/command_installers.h"
#include "script/commands/message_commands.h"
#include "script/event_words.h"
#include "tests/support/dialog_answer.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"
#include "tests/ui/msg_window_fixture.h"
#include "ui/minimap_icon.h"
#include "ui/ui_pools.h"

namespace {

using Arg = std::variant<int32_t, std::string>;

// Runs message, prompt and choice handlers through the event command table, one tick per Run, and
// reads the windows, menu, sounds and flags they change. A handler that answers 0 is holding its
// statement, so a test calls Run again with the same command until it answers 1, and the statement
// context carries over between those calls. Windows fade only when stepped, which OpenUp and
// CloseOut do in place of frames. The command table and the text tables are global, so TearDown
// restores the one and frees the other.
class MessageCommandTest : public MsgWindowTest {
protected:
  void SetUp() override {
    MsgWindowTest::SetUp();
    // The whole table is kept, because the two installers below overwrite entries that other tests
    // may use.
    for (int32_t n = 0; n < kEventCommandCount; ++n) saved_[n] = EventCommandTable[n];
    InstallMessageCommands(EventCommandTable);
    InstallChoiceCommands(EventCommandTable);
    ScriptMenuInit(&game.scriptMenu);
    // This global would otherwise carry a prompt left waiting by one test into the next.
    StandalonePromptPending = 0;
  }
  void TearDown() override {
    for (int32_t n = 0; n < kEventCommandCount; ++n) EventCommandTable[n] = saved_[n];
    FreeTextDbs();
    MsgWindowTest::TearDown();
  }

  // System texts: row n is "T<n>" unless given.
  void Texts(const std::vector<std::pair<int32_t, std::string>>& given) {
    // There are 560 rows, so an id passed in must be below 560.
    std::vector<std::string> texts(560);
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "T" + std::to_string(i);
    for (const auto& [id, text] : given) texts[static_cast<size_t>(id)] = text;
    // The rows point into the strings above, so all replacements have to be made before this.
    std::vector<const char*> rows;
    for (const std::string& t : texts) rows.push_back(t.c_str());
    TestLangPath lang(textDir_.Path());
    textDir_.Write(lang.Relative("text/strSystem.dbin"), MakeTextDbin(rows, true));
    LoadSystemText(lang);
  }

  // One tick that runs the statement's handler once, with the context kept
  // between runs of one statement; 1 when it finished (advance), 0 while it
  // holds.
  int32_t Run(uint16_t opcode, const std::vector<Arg>& args) {
    // The handler is expected to overwrite this; -1 matches neither finished nor held if it does
    // not.
    int32_t advance = -1;
    TickWith([&] { advance = RunHandler(opcode, args); });
    return advance;
  }
  int32_t RunHandler(uint16_t opcode, const std::vector<Arg>& args) {
    // A new context is made when the command changes or the last statement finished. A held
    // "WaitPrompt" thus finds its own state on the next run, while a second one after it starts
    // clean.
    if (opcode != lastOpcode_) context_ = StatementContext{};
    lastOpcode_ = opcode;
    // The list starts zeroed, so arguments a test leaves out read as 0 or as empty text.
    ScriptArg list[kScriptArgs] = {};
    for (size_t i = 0; i < args.size(); ++i) {
      if (const auto* n = std::get_if<int32_t>(&args[i])) list[i].value.SetInt(*n);
      if (const auto* t = std::get_if<std::string>(&args[i])) std::strncpy(list[i].text, t->c_str(), 255);
    }
    static const uint8_t kBody[4] = {};
    ScriptFunc function{};
    int32_t advance = -1;
    // The table starts at kOpEndOfBlock, so that opcode has index 0.
    EventCommandTable[opcode - kOpEndOfBlock](kBody, &advance, &function, &context_, list, nullptr);
    if (advance != 0) lastOpcode_ = 0;
    return advance;
  }
  // The window's own steps while it opens.
  void OpenUp(MsgWindow& w) {
    for (int i = 0; i < 9; ++i) MsgWinUpdate(&w);
  }
  // The window's own steps until it has faded out, at most 20.
  void CloseOut(MsgWindow& w) {
    // The limit keeps a window that does not fade from hanging the test.
    for (int i = 0; i < 20 && MsgWinIsVisible(&w); ++i) MsgWinUpdate(&w);
  }
  std::vector<int32_t> Played() {
    // Reading empties the list, so each check sees only the sounds since the last one.
    std::vector<int32_t> ids = sounds;
    sounds.clear();
    return ids;
  }
  // The two texts share one block: the name scripts use at byte 0 and the one the window shows at
  // byte 32, so the first must stay under 32 bytes.
  void Slot(int32_t i, const char* name, const char* typeName) {
    std::memset(game.partyChars.entries[i].params, 0, sizeof game.partyChars.entries[i].params);
    std::strcpy(reinterpret_cast<char*>(game.partyChars.entries[i].params), name);
    std::strcpy(reinterpret_cast<char*>(game.partyChars.entries[i].params + 32), typeName);
  }

  StatementContext context_{};
  uint16_t lastOpcode_ = 0;

private:
  TempDir textDir_;
  ScriptCommandHandler saved_[kEventCommandCount] = {};
};

TEST_F(MessageCommandTest, Message2JoinsItsLinesKeepingInnerEmptyLines) {
  struct Case {
    std::vector<std::string> lines;
    const char* text;
  };
  const Case cases[] = {
      {{"A", "", "B"}, "A\n\nB"},
      {{"", "A"}, "\nA"},
      {{"A", "", "", ""}, "A"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<Arg> args{3, 100, -1};
    // The command takes ten lines, so short cases are padded with empty ones. Trailing empty lines
    // are dropped, while leading and inner ones stay as line feeds.
    for (int i = 0; i < 10; ++i) args.emplace_back(i < static_cast<int>(c.lines.size()) ? c.lines[i] : "");
    // A leftover name shows that posting a message clears the override.
    MsgWinSetName(&Talk(), "Old");
    EXPECT_EQ(Run(kEvMessage2, args), 1);
    EXPECT_EQ(context_.continueFlag, 0u) << "stops for the frame";
    EXPECT_STREQ(Talk().text, c.text);
    EXPECT_STREQ(Talk().nameOverride, "");
    EXPECT_EQ(Talk().x, 100);
    EXPECT_EQ(Talk().y, -1);
    EXPECT_EQ(Talk().frameless, 3);
    EXPECT_EQ(Talk().active, 1);
  }
  // 767 bytes at most, never half a double-byte character.
  std::vector<Arg> args{0, -1, -1};
  const std::string line(254, 'x');
  for (int i = 0; i < 3; ++i) args.emplace_back(line);
  args.emplace_back("\x82\xa0\x82\xa0");
  for (int i = 0; i < 6; ++i) args.emplace_back("");
  Run(kEvMessage2, args);
  EXPECT_EQ(std::strlen(Talk().text), 767u) << "3 x 254 + 3 line feeds and the first pair; the second is cut";
}

TEST_F(MessageCommandTest, TalkMesReplacesTheSameSpeakerAndClosesForAnother) {
  Slot(0, "Rin", "Rin D.");
  Slot(1, "Kai", "Kai K.");
  EXPECT_EQ(Run(kEvTalkMes, {"Rin", "one", "", ""}), 1);
  EXPECT_STREQ(Talk().name, "Rin D.");
  OpenUp(Talk());
  EXPECT_EQ(Run(kEvTalkMes, {"Rin", "two", "", ""}), 1) << "the same speaker replaces the text";
  // Only the start of the text is compared, so anything the window adds behind it does not matter.
  EXPECT_EQ(std::string(Talk().text).rfind("two", 0), 0u);
  EXPECT_EQ(Talk().active, 1);

  struct Case {
    const char* speaker;
    const char* name;  // posted with
  };
  // The window still shows the previous speaker in each case: first Rin, then Kai. "Nobody" fills
  // no slot and is posted with an empty name.
  for (const Case& c : {Case{"Kai", "Kai K."}, Case{"Nobody", ""}}) {
    EXPECT_EQ(Run(kEvTalkMes, {c.speaker, "three", "", ""}), 0) << c.speaker;
    EXPECT_EQ(Talk().active, 0) << "the other speaker's window starts closing";
    // One step is not enough to fade the window out, so the statement must still hold on the next
    // run.
    MsgWinUpdate(&Talk());
    EXPECT_EQ(Run(kEvTalkMes, {c.speaker, "three", "", ""}), 0) << "held while it fades";
    CloseOut(Talk());
    EXPECT_EQ(Run(kEvTalkMes, {c.speaker, "three", "", ""}), 1);
    EXPECT_STREQ(Talk().name, c.name);
    EXPECT_EQ(Talk().active, 1);
    OpenUp(Talk());
  }
  // The window shows no name: a name is set at once; another then waits.
  EXPECT_EQ(Run(kEvSetName, {"Guest"}), 1);
  EXPECT_EQ(Run(kEvSetName, {"Other"}), 0) << "another name closes the window first";
  CloseOut(Talk());
  EXPECT_EQ(Run(kEvSetName, {"Other"}), 1);
  // A name set by "SetName" makes every speaker the same one.
  EXPECT_EQ(Run(kEvTalkMes, {"Kai", "four", "", ""}), 1);
  MsgWinUpdate(&Talk());
  // Rin follows Kai without a wait, because the name shown is "Other" for both.
  EXPECT_EQ(Run(kEvTalkMes, {"Rin", "five", "", ""}), 1);
  EXPECT_STREQ(MsgWinShownName(&Talk()), "Other");
}

TEST_F(MessageCommandTest, WaitPromptWaitsForOneKeyAloneOrForTheWindowsToClose) {
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 0);
  EXPECT_EQ(StandalonePromptPending, 1);
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 0);
  // With no window open, the prompt ends on a key press, which plays sound 4 and clears the
  // pending mark.
  Press("Enter");
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{4});
  EXPECT_EQ(StandalonePromptPending, 0);

  Run(kEvMessage, {"Hello"});
  // With a window open, the wait is handed to that window's own prompt mark and the standalone one
  // stays 0.
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 0);
  EXPECT_EQ(Plain().prompt, 1) << "the open window may now be closed";
  EXPECT_EQ(StandalonePromptPending, 0);
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 0);
  // Clearing the mark by hand takes the place of the player closing the window.
  Plain().active = 0;
  EXPECT_EQ(Run(kEvWaitPrompt, {}), 1);

  Run(kEvTalkMes, {"Nobody", "hi", "", ""});
  // Sounds from the earlier steps are thrown away so that the empty list below speaks for the
  // close alone.
  Played();
  EXPECT_EQ(Run(kEvClosePrompt, {}), 1);
  EXPECT_EQ(Talk().active, 0);
  EXPECT_EQ(Played(), std::vector<int32_t>{}) << "closing plays nothing";
}

TEST_F(MessageCommandTest, ItemNoticesComposeTheirTextsWithSoundAndLock) {
  Texts({{549, "Got:"}, {550, "Gald"}, {551, "%d %s"}, {552, "%s x%d"}, {553, "%d#%s x%d %s"}, {554, "%d#%s %s"}});
  struct Case {
    int32_t item, count;
    const char* text;
  };
  // The amount is the price by the count, 50 x 2 = 100, put before the text of row 549. Id 10000
  // is money and uses row 552 with the count itself.
  const Case cases[] = {
      {663, 2, "100 Got:"},  // 50 a piece
      {10000, 7, "Gald x7"},
      {660, 0, "0 Got:"},
      {5000, 1, "Got:"},  // no such item
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(kEvGetItemMessageEx, {c.item, c.count, 3}), 1);
    EXPECT_EQ(std::string(Notice().text).rfind(c.text, 0), 0u) << c.item << ": " << Notice().text;
  }
  // A format that does not take the arguments gives the text alone.
  for (const char* format : {"%s %s %d", "%d coins", "%d %s %s", "%*d %s", "%ld %s", "%d %n"}) {
    // Texts writes the whole table again, so rows not given here fall back to their "T" names.
    Texts({{551, format}});
    Run(kEvGetItemMessageExPlus, {663, 2, 3, "Plain", 0, 0});
    EXPECT_STREQ(Notice().text, "Plain") << format;
  }

  Played();
  main.BgmDuckState = 0;
  EXPECT_EQ(Run(kEvGetItemMessage, {663, 1}), 1);
  EXPECT_EQ(Played(), std::vector<int32_t>{37});
  EXPECT_EQ(main.BgmDuckState, 1);
  EXPECT_EQ(Notice().inputLock, 140.0f);
  // A duck state of 2 must survive the notice, whereas 0 was raised to 1 above.
  main.BgmDuckState = 2;
  Run(kEvGetItemMessageExPlus, {663, 1, 0, "x", 1, 1});
  EXPECT_EQ(main.BgmDuckState, 2);
  EXPECT_EQ(Notice().inputLock, 0.0f) << "no lock";
  EXPECT_EQ(Notice().keepMusicDucked, 1);
  for (const auto& [kind, sound] : {std::pair{1, 36}, std::pair{2, 10}}) {
    Played();
    Run(kEvGetItemMessageEx, {663, 1, kind});
    EXPECT_EQ(Played(), std::vector<int32_t>{sound});
    EXPECT_EQ(Notice().inputLock, 0.0f);
  }
}

TEST_F(MessageCommandTest, PlaceNameMinimapIconsAndTheRest) {
  const std::string longName = std::string(62, 'p') + "\x82\xa0";
  // The name is 64 bytes long. 63 would leave half of the last pair, so the cut falls at 62.
  EXPECT_EQ(Run(kEvSetPlaceName, {longName}), 1);
  EXPECT_EQ(std::strlen(main.mapName), 62u) << "cut before the pair that does not fit";
  ASSERT_TRUE(MinimapIconPool.Create(4, "MMapPopup", kPoolBack));
  for (int32_t id : {5, 6, 5}) {
    auto* icon = static_cast<MinimapIcon*>(MinimapIconPool.Add(sizeof(MinimapIcon), "icon"));
    ASSERT_NE(icon, nullptr);
    *icon = MinimapIcon{};
    icon->iconId = id;
  }
  // The first argument picks icons by id, both of those with 5; a second of 0 hides them and a
  // non-zero one, here 2, shows them again.
  EXPECT_EQ(Run(kEvShowMinipop, {5, 0}), 1);
  std::vector<uint32_t> hidden;
  for (uint32_t i = 0; i < MinimapIconPool.count; ++i)
    hidden.push_back(static_cast<MinimapIcon*>(MinimapIconPool.items[i])->hidden);
  EXPECT_EQ(hidden, (std::vector<uint32_t>{1, 0, 1}));
  Run(kEvShowMinipop, {5, 2});
  EXPECT_EQ(static_cast<MinimapIcon*>(MinimapIconPool.items[0])->hidden, 0u);
  MinimapIconPool.Clear();
  EXPECT_EQ(Run(kEvAddItemLog, {1, "a", "b"}), 1);
  EXPECT_EQ(Run(kEvBtlPopup, {"Nobody", "hit"}), 1);
}

// ---- choice menus ----

TEST_F(MessageCommandTest, MenuOpenStartsOnTheFlagsValueOrWritesMinusOne) {
  struct Case {
    uint32_t flag;
    int32_t cursor;
    uint32_t after;
  };
  // The cursor goes to the choice whose value the flag holds: 20 is the second, index 1. 25
  // matches none, so the cursor starts at 0 and the flag becomes -1.
  for (const Case& c : {Case{20, 1, 20}, Case{25, 0, 0xFFFFFFFFu}}) {
    EXPECT_EQ(Run(kEvMenuReset, {}), 1);
    for (int32_t v : {10, 20, 30}) Run(kEvMenuAdd, {v, "choice " + std::to_string(v)});
    game.flags.words[77] = c.flag;
    EXPECT_EQ(Run(kEvMenuOpen, {77, -1, -1, 0, -1, 4, 1}), 1);
    EXPECT_EQ(game.scriptMenu.cursor, c.cursor) << c.flag;
    EXPECT_EQ(game.flags.words[77], c.after);
    EXPECT_EQ(game.scriptMenu.open, 1u);
  }
  EXPECT_EQ(game.scriptMenu.menuX, 79);
  EXPECT_EQ(game.scriptMenu.menuY, 79);
  // A row is 40 high, so three choices make 120; the menu below shows one row of its five and is
  // 40.
  EXPECT_EQ(game.scriptMenu.menuHeight, 120);

  Run(kEvMenuReset, {});
  for (int32_t v = 0; v < 5; ++v) Run(kEvMenuAdd, {v, std::string(70, 'c')});
  EXPECT_EQ(std::strlen(game.scriptMenu.choiceText[0]), 63u);
  Run(kEvMenuOpen, {77, 10, 200, 0, -1, 4, 1});
  EXPECT_EQ(game.scriptMenu.visibleRows, 1);
  EXPECT_EQ(game.scriptMenu.menuHeight, 40);
}

TEST_F(MessageCommandTest, MenuCloseKeepsOrOverwritesTheResultOnlyInsideTheFlags) {
  struct Case {
    int32_t var, value;
    uint32_t after;
  };
  // -999 keeps the flag's value, while 0 is a real result and replaces it. Variables 5000 and -1
  // lie outside the flags, so flag 77 keeps 20.
  for (const Case& c : {Case{77, -999, 20}, Case{77, 0, 0}, Case{5000, 3, 20}, Case{-1, 3, 20}}) {
    Run(kEvMenuReset, {});
    Run(kEvMenuAdd, {0, "zero"});
    Run(kEvMenuAdd, {20, "twenty"});
    game.flags.words[77] = 20;
    Run(kEvMenuOpen, {c.var, -1, -1, 0, -1, 4, 1});
    if (c.var != 77) {
      // Flag 77 holds 20, the second choice, so a cursor of 0 shows that no flag was read for the
      // other variables.
      EXPECT_EQ(game.scriptMenu.cursor, 0) << "a variable outside the flags is not read";
    }
    EXPECT_EQ(Run(kEvMenuClose, {5, c.value}), 1);
    EXPECT_EQ(game.flags.words[77], c.after) << c.var << " " << c.value;
    EXPECT_EQ(game.scriptMenu.open, 0u);
    EXPECT_EQ(game.scriptMenu.fadeFrames, 6);
  }
}

TEST_F(MessageCommandTest, YesNoMenuStoresTheAnswerAndWaitsBeneathARunningDialog) {
  for (const auto& [answer, stored] : {std::pair{1, 1u}, std::pair{0, 0u}}) {
    // 7 is neither answer, so a stored 0 can be told from a flag left alone.
    game.flags.words[30] = 7;
    ScriptDialogAnswers(answer);
    EXPECT_EQ(Run(kEvYesNoMenu, {30, "Sure?", 0}), 1);
    StopDialogAnswers();
    EXPECT_EQ(game.flags.words[30], stored);
    EXPECT_STREQ(SystemDialogLastText, "Sure?");
  }
  // Stepped again by the scene beneath the dialog it opened: it waits.
  game.EventStateBits |= kStateSystemDialog;
  game.flags.words[30] = 7;
  EXPECT_EQ(Run(kEvYesNoMenuEx, {30, "Again?", 1, 5}), 0);
  // The held statement must not touch the flag, since the dialog above has not been answered yet.
  EXPECT_EQ(game.flags.words[30], 7u);
  // The bit was set by hand with no dialog behind it, so it is taken off by hand as well.
  game.EventStateBits &= ~kStateSystemDialog;
}

}  // namespace
