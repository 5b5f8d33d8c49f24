// The message windows: texts and their cuts, tags, the reveal with its
// typing sound, the closing keys, hiding, the closing effects, the event
// picture and the geometry.
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/time.h"
#include "game/scene/game.h"
#include "render/sjis_cut.h"
#include "tests/ui/msg_window_fixture.h"

namespace {

// Written as byte escapes, so the test does not depend on the encoding of the source. It counts as
// two bytes in the lengths below, and a cut between 0x82 and 0xA0 would leave a lone lead byte.
const char kPair[] = "\x82\xa0";  // one double-byte character

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Capacity counts the terminator, so a capacity of 4 keeps three bytes of "abcd". When the next
// character is a pair and only one byte is left, the text ends before it, a byte short of what
// would fit.
TEST(SjisCut, CutsNeverKeepHalfAPair) {
  struct Case {
    std::string dest, src;
    size_t capacity;
    std::string want;
  } const cases[] = {
      {"", "abc", 4, "abc"},
      {"", "abcd", 4, "abc"},
      {"ab", std::string("c") + kPair, 5, "abc"},  // the pair needs bytes 3 and 4 of 4
      {"ab", std::string("c") + kPair, 6, std::string("abc") + kPair},
      {"", "ab\x82", 8, "ab"},  // a lead byte that ends the text
      {"", std::string(kPair) + "#5W", 8, std::string(kPair) + "#5W"},
  };
  for (const Case& c : cases) {
    // Four extra bytes filled with 'z' stand behind the capacity. The first of them, at index
    // capacity, must still be 'z' afterwards, which shows an overrun by even a lone terminator.
    std::vector<char> buffer(c.capacity + 4, 'z');
    std::memcpy(buffer.data(), c.dest.c_str(), c.dest.size() + 1);
    // The result is the length of the whole text, not of the part added: "ab" with "c" appended
    // returns 3.
    EXPECT_EQ(SjisAppendCut(buffer.data(), c.capacity, c.src.c_str()), c.want.size()) << c.src;
    EXPECT_EQ(std::string(buffer.data()), c.want) << c.src;
    EXPECT_EQ(buffer[c.capacity], 'z') << "nothing written past the capacity";
  }
}

using MsgWindowText = MsgWindowTest;

// With keep at 0, window 0 turns missing lines into empty ones, so "first" becomes "first\n\n".
// With keep at 1 it ends after the last line given. Windows 1 and 2 are not padded even with keep
// at 0.
TEST_F(MsgWindowText, TalkTextsHaveThreeLinesUnlessKept) {
  struct Case {
    int32_t window;
    const char *line2, *line3;
    int32_t keep;
    const char* want;
  } const cases[] = {
      {0, nullptr, nullptr, 0, "first\n\n"},
      {0, nullptr, nullptr, 1, "first"},
      {0, nullptr, "third", 0, "first\n\nthird"},
      {0, "second", "third", 1, "first\nsecond\nthird"},
      {1, nullptr, nullptr, 0, "first"},
      {2, "second", nullptr, 0, "first\nsecond"},
  };
  for (const Case& c : cases) {
    MsgWindow& w = main.messageWindows[c.window];
    MsgWinSetText(&w, "Name", "first", c.line2, c.line3, c.keep);
    EXPECT_STREQ(w.text, c.want) << c.window << " " << c.keep;
    // Setting a text also opens the window and drops the old position and voice; -1 stands for
    // none in both.
    EXPECT_EQ(w.active, 1);
    EXPECT_EQ(w.x, -1);
    EXPECT_EQ(w.voiceId, -1);
  }
}

TEST_F(MsgWindowText, LongTextsAndNamesAreCutBetweenCharacters) {
  // 766 bytes and a pair: the pair would end at byte 768, past the 767 kept.
  const std::string line = Repeat('a', 766) + kPair;
  // Keep is 1 here so that no padding newlines join the 766 bytes being counted.
  MsgWinSetText(&Talk(), nullptr, line.c_str(), nullptr, nullptr, 1);
  EXPECT_EQ(std::strlen(Talk().text), 766u);
  // Two long lines: the text ends at 767 bytes, the second line cut.
  MsgWinSetText(&Plain(), nullptr, Repeat('b', 500).c_str(), Repeat('c', 500).c_str(), nullptr, 0);
  // That is 500 bytes, one newline and 266 bytes of the second line.
  EXPECT_EQ(std::strlen(Plain().text), 767u);

  // A name keeps at most 31 bytes. Thirty letters and a pair would need 32, so the whole pair
  // goes; 29 letters and a pair fill the 31 exactly, and only the "p" after them is lost.
  const std::string name = Repeat('n', 30) + kPair;
  MsgWinSetText(&Notice(), name.c_str(), "x", nullptr, nullptr, 0);
  EXPECT_EQ(std::string(Notice().name), Repeat('n', 30));
  MsgWinSetName(&Talk(), (Repeat('o', 29) + kPair + "p").c_str());
  EXPECT_EQ(std::string(Talk().nameOverride), Repeat('o', 29) + kPair);
  MsgWinSetName(&Talk(), "");
  EXPECT_STREQ(Talk().nameOverride, "");
}

// The search passes over tags with other letters, so "a#3Wb#7M" gives 7 for M. A tag without
// digits counts as found with the value 0, and a number too large for 32 bits stops at 2147483647
// instead of wrapping round.
TEST_F(MsgWindowText, TagsAreFoundByLetterAndPairsAreSteppedOverWhole) {
  struct Case {
    std::string text;
    char letter;
    int32_t found, value;
  } const cases[] = {
      {"#12Mabc", 'M', 1, 12},
      {"#-5pabc", 'p', 1, -5},
      {"a#3Wb#7M", 'M', 1, 7},
      {"#M", 'M', 1, 0},
      {"#3m", 'M', 0, 0},  // letters are case-sensitive
      {"\x81#7M", 'M', 0, 0},  // "#" is the pair's second byte
      {"abc#12", 'M', 0, 0},   // cut inside the tag
      {"#99999999999M", 'M', 1, 2147483647},
  };
  for (const Case& c : cases) {
    MsgWinSetText(&Plain(), nullptr, c.text.c_str(), nullptr, nullptr, 0);
    // Reset for each case, so that a value left by the case before cannot pass for this one's
    // result.
    int32_t value = 0;
    EXPECT_EQ(MsgWinFindTag(&Plain(), c.letter, &value), c.found) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Tags 0, 2 and 1 put the window at the left, the middle and the right: 0, 142 and 284, where 284
// is the 960 wide screen less the 676 wide window. Tag 3 selects place mode 1, and "p" takes the x
// as written with mode 2. "#f" only sets the picture's side, so it combines with a placement tag.
TEST_F(MsgWindowText, SpeakerPlacementTags) {
  TickChar* speaker = AddChar(1);
  std::strcpy(speaker->typeName, "Speaker");
  struct Case {
    const char* text;
    int32_t x, y;
    uint32_t placeMode, stillRight;
  } const cases[] = {
      {"#0Mhi", 0, 360, 0, 0},   {"#1Mhi", 284, 360, 0, 0},   {"#3Mhi", 0, 360, 1, 0},
      {"#2Mhi", 142, 360, 0, 0}, {"#150phi", 150, 360, 2, 0}, {"#f#0Mhi", 0, 360, 0, 1},
  };
  // No case ticks the window, so it never begins to open and each text is placed afresh.
  for (const Case& c : cases) {
    MsgWinSetSpeaker(&Talk(), speaker, c.text, nullptr, nullptr, 0);
    EXPECT_EQ(Talk().x, c.x) << c.text;
    EXPECT_EQ(Talk().y, c.y) << c.text;
    EXPECT_EQ(Talk().placeMode, c.placeMode) << c.text;
    EXPECT_EQ(Talk().stillRight, c.stillRight) << c.text;
    EXPECT_EQ(Talk().hasSpeaker, 1u);
    EXPECT_STREQ(Talk().name, "Speaker");
  }
  // An open window keeps its place for the next speaker.
  Talk().openProgress = 3.0f;
  // The table left x at 0, so this tag moves a window that is already open. The untagged text
  // after it then keeps the 284.
  MsgWinSetSpeaker(&Talk(), speaker, "#1Mhi", nullptr, nullptr, 0);
  MsgWinSetSpeaker(&Talk(), speaker, "again", nullptr, nullptr, 0);
  EXPECT_EQ(Talk().x, 284);
  // Without a speaker the name of the previous one must not stay behind.
  MsgWinSetSpeaker(&Talk(), nullptr, "nobody", nullptr, nullptr, 0);
  EXPECT_EQ(Talk().hasSpeaker, 0u);
  EXPECT_STREQ(Talk().name, "");
}

// The results fit 2 * screenX - 338, rounded and held between 0 and 284, where 338 is half the
// window's width. So 300 gives 262, 169.25 gives 0.5 and rounds up to 1, and 400 would give 462
// but stops at 284.
TEST(MsgWinSpeakerX, CentresOnTheSpeakerWithinTheScreen) {
  const struct {
    float screenX;
    int16_t x;
  } cases[] = {{169.0f, 0}, {169.25f, 1}, {300.0f, 262}, {311.0f, 284}, {400.0f, 284}, {10.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(MsgWinSpeakerX(c.screenX), c.x) << c.screenX;
}

// ---- the reveal ----

using MsgWindowReveal = MsgWindowTest;

// The cursor is a byte offset into the text, tags included: "ab" ends at 2, "#30W" at 6 and the
// text at 10. The wait is counted from the start of the text, not from the moment the tag is
// reached, or the hold would last beyond tick 30.
TEST_F(MsgWindowReveal, AWaitTagHoldsTheRevealUntilItsTick) {
  MsgWinSetText(&Talk(), nullptr, "ab#30Wcdef", nullptr, nullptr, 1);
  std::vector<uint32_t> cursors;
  for (int32_t tick = 1; tick <= 33; ++tick) {
    Tick(Talk());
    if (tick <= 2 || tick >= 30) cursors.push_back(Talk().cursor);
  }
  // Ticks 1, 2, then 30 to 33: held at the tag until 30 ticks have passed,
  // then two characters a tick.
  EXPECT_EQ(cursors, (std::vector<uint32_t>{2, 6, 6, 8, 10, 10}));
  // The field keeps the tag's number after the wait is over; it is not counted down.
  EXPECT_EQ(Talk().revealWait, 30);
}

// Neither the tags nor the run between them use up the two characters of a tick. In 14 bytes, "a"
// ends at 1, the first tag at 3, the run at 9, the second tag at 11, and "h" is the tick's second
// character at 12.
TEST_F(MsgWindowReveal, TextBetweenTwoRTagsShowsAtOnce) {
  MsgWinSetText(&Plain(), nullptr, "a#Rbcdefg#Rhij", nullptr, nullptr, 0);
  Tick(Plain());
  EXPECT_EQ(Plain().cursor, 12u) << "a, the shown run and h";
  EXPECT_EQ(Plain().instant, 0);
  // Unclosed: the end of the text turns it off.
  MsgWinSetText(&Plain(), nullptr, "a#Rbcdefg", nullptr, nullptr, 0);
  Tick(Plain());
  EXPECT_EQ(Plain().cursor, 9u);
  EXPECT_EQ(Plain().instant, 0);
}

TEST_F(MsgWindowReveal, ATextCutInsideATagOrOnALeadByteEndsAtItsTerminator) {
  for (const char* text : {"ab#12", "ab#", "ab#-"}) {
    MsgWinSetText(&Plain(), nullptr, text, nullptr, nullptr, 0);
    // Four ticks are more than these texts need, so a cursor that stepped past the terminator
    // would show.
    Tick(Plain(), 4);
    EXPECT_EQ(Plain().cursor, std::strlen(text)) << text;
  }
  // A lead byte with nothing after it never reaches the window.
  MsgWinSetText(&Plain(), nullptr, "ab\x82", nullptr, nullptr, 0);
  EXPECT_STREQ(Plain().text, "ab");
  Tick(Plain(), 3);
  EXPECT_EQ(Plain().cursor, 2u);
}

TEST_F(MsgWindowReveal, TheTypingSoundIsSpacedByMoreThan45Milliseconds) {
  struct Case {
    int32_t window;
    uint64_t gap;  // µs between the two ticks
    bool again;
  } const cases[] = {
      {0, 45000, false}, {0, 45001, true}, {2, 45001, true}, {0, 10000, false},
  };
  for (const Case& c : cases) {
    MsgWindow& w = main.messageWindows[c.window];
    MsgWinSetText(&w, nullptr, "abcdefgh", nullptr, nullptr, 1);
    TickWith([&w] { MsgWinUpdate(&w); });
    const uint64_t first = w.lastTypeSound;
    // The test clock has to stand still between the tick and this line for the two times to be
    // equal.
    EXPECT_EQ(first, GetTimeMicro()) << "the first character sounds";
    // The limit itself is still too soon: at 45000 the time of the last sound stays, and at 45001
    // it is renewed.
    TickWith([&w] { MsgWinUpdate(&w); }, c.gap);
    EXPECT_EQ(w.lastTypeSound != first, c.again) << c.window << " " << c.gap;
  }
  // No typing sound in the notice window, nor while a voice of the text
  // plays.
  MsgWinSetText(&Notice(), nullptr, "abcdefgh", nullptr, nullptr, 1);
  MsgWinSetText(&Talk(), nullptr, "#12Vabcdefgh", nullptr, nullptr, 1);
  for (int32_t i = 0; i < 4; ++i) {
    Tick(Notice());
    Tick(Talk());
  }
  // A time of 0 means that no typing sound was recorded since the text was set, although the four
  // ticks revealed characters in both windows.
  EXPECT_EQ(Notice().lastTypeSound, 0u);
  EXPECT_EQ(Talk().lastTypeSound, 0u);
  EXPECT_EQ(Talk().voiceId, 12);
}

// ---- keys ----

using MsgWindowKeys = MsgWindowTest;

// State bit 0x1 blocks closing unless prompt is set, which is how a text shown by a waiting script
// can still be closed while the field is stopped.
TEST_F(MsgWindowKeys, ARevealedWindowClosesUnlessTheFieldIsStoppedWithoutAWaitingScript) {
  struct Case {
    uint32_t stateBits;
    uint8_t prompt;
    const char* key;
    bool closes;
  } const cases[] = {
      {0, 0, "Enter", true},  {0, 0, "Back", true},
      {1, 0, "Enter", false}, {1, 1, "Enter", true},  {0, 0, "PageL", false},
  };
  for (const Case& c : cases) {
    game.EventStateBits = c.stateBits;
    MsgWinSetText(&Talk(), nullptr, "hi", nullptr, nullptr, 1);
    Tick(Talk(), 2);
    // The text must be fully revealed before the key is pressed, since a key does something else
    // during the reveal.
    ASSERT_GE(Talk().cursor, 2u);
    Talk().prompt = c.prompt;
    Talk().voiceId = 5;
    // The prompt appears where Enter or Back would close the window. In the PageL case it appears
    // too, because the window could be closed and only the key is wrong.
    EXPECT_EQ(MsgWinShowsPrompt(&Talk()), c.closes || std::strcmp(c.key, "PageL") == 0) << c.key;
    // Drops the sounds made during the reveal, so that only those of the key press are compared.
    sounds.clear();
    Press(c.key);
    Tick(Talk());
    EXPECT_EQ(Talk().active == 0, c.closes) << c.key << " " << c.stateBits << " " << int(c.prompt);
    EXPECT_EQ(sounds, c.closes ? std::vector<int32_t>{4} : std::vector<int32_t>{}) << c.key;
    // A closing key stops the text's voice, whether it closes or not.
    EXPECT_EQ(Talk().voiceId, std::strcmp(c.key, "PageL") == 0 ? 5 : -1) << c.key;
    // Some cases leave the window open. Closing it by hand and letting it fade out starts the next
    // case from a closed window.
    Talk().active = 0;
    TickClosed(Talk());
  }
  game.EventStateBits = 0;
}

// Showing everything needs a waiting script and a wait of at most 1. A text with "#2W" therefore
// keeps its timing whatever the player presses.
TEST_F(MsgWindowKeys, BackShowsTheWholeTextWhileAScriptWaitsUnlessAWaitAboveOne) {
  struct Case {
    const char* text;
    uint8_t prompt;
    bool shown;
  } const cases[] = {
      {"abcdefghijkl", 1, true},
      {"abcdefghijkl", 0, false},
      {"#1Wabcdefghijkl", 1, true},
      {"#2Wabcdefghijkl", 1, false},
  };
  for (const Case& c : cases) {
    MsgWinSetText(&Talk(), nullptr, c.text, nullptr, nullptr, 1);
    Talk().prompt = c.prompt;
    Tick(Talk());
    Press("Back");
    Tick(Talk());
    // 999 lies far beyond these short texts and marks the text as wholly shown, so it cannot be
    // mistaken for a cursor that got there by typing.
    EXPECT_EQ(Talk().cursor == 999u, c.shown) << c.text << " " << int(c.prompt);
    EXPECT_EQ(Talk().active, 1) << "showing is not closing";
  }
}

// The lock loses one per tick, so 20 lasts through tick 20. The presses at ticks 1, 3 and on to 19
// are all swallowed and none is remembered, so the window closes only on a new press afterwards.
TEST_F(MsgWindowKeys, AnInputLockIgnoresEnterAndHidesThePromptForItsTicks) {
  MsgWinSetText(&Notice(), "", "A box", nullptr, nullptr, 0);
  Notice().inputLock = 20.0f;
  // A new press on every other tick (a key held down is pressed once).
  for (int32_t tick = 1; tick <= 20; ++tick) {
    if (tick % 2 == 1) Press("Enter");
    Tick(Notice());
    ASSERT_EQ(Notice().active, 1) << tick;
    // The lock runs out during the 20th tick: its frame shows the icon.
    EXPECT_EQ(MsgWinShowsPrompt(&Notice()), tick == 20) << tick;
  }
  EXPECT_EQ(Notice().inputLock, 0.0f);
  Press("Enter");
  Tick(Notice());
  EXPECT_EQ(Notice().active, 0);
}

// The hide timer climbs by one per tick to 7, where the window is invisible, and falls back at the
// same rate after the release. Enter is refused from the first tick of holding, while the window
// can still be partly seen.
TEST_F(MsgWindowKeys, HoldingPageRHidesTheTalkWindowAndBlocksTheKeys) {
  MsgWinSetText(&Talk(), nullptr, "hi", nullptr, nullptr, 1);
  Tick(Talk(), 9);
  EXPECT_EQ(MsgWinAlpha(&Talk()), 1.0f);
  Hold("PageR");
  for (int32_t tick = 1; tick <= 7; ++tick) {
    Press("Enter");
    Tick(Talk());
    EXPECT_EQ(Talk().active, 1) << tick;
  }
  EXPECT_EQ(Talk().hideTimer, 7.0f);
  EXPECT_EQ(MsgWinAlpha(&Talk()), 0.0f);
  Release("PageR");
  Tick(Talk(), 7);
  EXPECT_EQ(MsgWinAlpha(&Talk()), 1.0f);
  Press("Enter");
  Tick(Talk());
  EXPECT_EQ(Talk().active, 0);
}

// ---- closing ----

using MsgWindowClosing = MsgWindowTest;

// Closing clears bit 0x8 and leaves other bits alone, so 0x9 becomes 0x1, but with 0x10 also set
// nothing is cleared. Window 1 puts a duck state of 1 back to 0 unless keepMusicDucked is set, and
// leaves a 2 as it is; window 0 does not touch the duck state.
TEST_F(MsgWindowClosing, PauseBitsAndTheMusicDuckComeBackOnClosing) {
  struct Case {
    int32_t window;
    uint32_t bits;
    uint8_t duck, keepDucked;
    uint32_t bitsAfter;
    uint8_t duckAfter;
  } const cases[] = {
      {1, 0x8, 1, 0, 0x0, 0},   {1, 0x18, 1, 0, 0x18, 0}, {1, 0x8, 1, 1, 0x0, 1},
      {1, 0x0, 2, 0, 0x0, 2},   {0, 0x8, 1, 0, 0x0, 1},   {2, 0x9, 0, 0, 0x1, 0},
  };
  for (const Case& c : cases) {
    MsgWindow& w = main.messageWindows[c.window];
    MsgWinSetText(&w, "Name", "hi", nullptr, nullptr, 1);
    w.keepMusicDucked = c.keepDucked;
    Tick(w, 3);
    game.EventStateBits = c.bits;
    main.BgmDuckState = c.duck;
    // Closed directly rather than by a key, since the bits of a case could block the key.
    w.active = 0;
    // After three ticks of opening, two ticks of closing do not complete the fade, so the closing
    // effects must still be pending.
    Tick(w, 2);
    EXPECT_EQ(game.EventStateBits, c.bits) << "nothing happens before the window has faded out";
    TickClosed(w);
    EXPECT_EQ(game.EventStateBits, c.bitsAfter) << c.window << " " << c.bits;
    EXPECT_EQ(main.BgmDuckState, c.duckAfter) << c.window << " " << int(c.duck);
    EXPECT_STREQ(w.text, "");
    EXPECT_STREQ(w.name, "");
    EXPECT_EQ(w.openProgress, 0.0f);
  }
  // The last case ends with bit 0x1 set, which would stop windows from closing in a later test.
  game.EventStateBits = 0;
}

// Both tags are reached in one tick, so both pictures load, and the first one's texture, 200, is
// released when the second takes its place. Each texture must be released exactly once, 201 only
// after the fade.
TEST_F(MsgWindowClosing, OnlyTheLastPictureOfATalkTextStaysAndGoesWithTheWindow) {
  MsgWinSetText(&Talk(), nullptr, "#5F#7Fabc", nullptr, nullptr, 1);
  Tick(Talk());
  const std::vector<std::string> pictures = Pictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_NE(pictures[0].find("/visual/f_00005.itp"), std::string::npos) << pictures[0];
  EXPECT_NE(pictures[1].find("/visual/f_00007.itp"), std::string::npos) << pictures[1];
  EXPECT_EQ(main.eventStill.texture, 201);
  EXPECT_EQ(main.eventStill.tint, 0xFFFFFFFFu);
  EXPECT_EQ(ReleasedSlots(), std::vector<int32_t>{200});
  // Showing the shown picture again loads nothing.
  EventStillShow(&main.eventStill, 7);
  EXPECT_EQ(Pictures().size(), 2u);

  Press("Enter");
  Tick(Talk(), 2);
  ASSERT_EQ(Talk().active, 0);
  EXPECT_EQ(main.eventStill.texture, 201) << "kept while the window fades out";
  TickClosed(Talk());
  EXPECT_EQ(main.eventStill.texture, -1);
  EXPECT_EQ(ReleasedSlots(), (std::vector<int32_t>{200, 201}));
}

TEST_F(MsgWindowClosing, PicturesOnlyInTalkTextsAndOnlyWhenTheyLoad) {
  MsgWinSetText(&Notice(), nullptr, "#5Fabc", nullptr, nullptr, 1);
  Tick(Notice());
  EXPECT_TRUE(Pictures().empty());
  MsgWinSetText(&Talk(), nullptr, "#9Fabc", nullptr, nullptr, 1);
  Tick(Talk());
  // The file was asked for but its load failed, which leaves no picture and does not disturb the
  // window.
  EXPECT_EQ(Pictures().size(), 1u);
  EXPECT_EQ(main.eventStill.texture, -1);
  // A negative number is formatted within the path's room.
  MsgWinSetText(&Talk(), nullptr, "#-2147483647Fabc", nullptr, nullptr, 1);
  Tick(Talk());
  // The number takes 11 characters, far more than the five digits of the usual names, and must
  // come through uncut.
  EXPECT_NE(Pictures().back().find("/visual/f_-2147483647.itp"), std::string::npos);
}

// ---- geometry ----

TEST(MsgWinLayout, EachKindAndPlacement) {
  // The frame is the text width plus 144 and at least 256: 300 gives 444, while 50 gives 256.
  // Speaker windows are 676 wide, or 760 with a picture. The extra 84 is split over both sides, so
  // x 100 becomes 58, and the result is then pushed back inside the screen: 284 gives 242, which
  // would end at 1002, so it becomes 200. An explicit position skips the split and stays at 150.
  struct Case {
    const char* what;
    uint8_t kind;
    int16_t x, y;
    uint32_t hasSpeaker, placeMode, stillRight;
    uint8_t frameless;
    int32_t W, L, H;
    bool still;
    MsgWinRect want;
  } const cases[] = {
      {"notice", 1, -1, -1, 0, 0, 0, 0, 300, 1, 28, false, {258, 150, 444, 180, 326, 218}},
      {"notice of three lines", 1, -1, -1, 0, 0, 0, 0, 300, 3, 28, false, {258, 150, 444, 180, 326, 174}},
      {"talk without position", 0, -1, -1, 0, 0, 0, 0, 500, 3, 28, false, {16, 364, 908, 180, 88, 388}},
      {"speaker", 0, 100, 360, 1, 0, 0, 0, 500, 3, 28, false, {100, 360, 676, 180, 172, 384}},
      {"speaker with a picture", 0, 100, 360, 1, 0, 0, 0, 500, 3, 28, true, {58, 360, 760, 180, 298, 384}},
      {"picture at the right", 0, 100, 360, 1, 0, 1, 0, 500, 3, 28, true, {58, 360, 760, 180, 130, 384}},
      {"wide", 0, 0, 360, 1, 1, 0, 0, 500, 3, 28, false, {0, 360, 960, 180, 72, 384}},
      {"explicit with a picture", 0, 150, 360, 1, 2, 0, 0, 500, 3, 28, true, {150, 360, 760, 180, 390, 384}},
      {"pushed back from the right", 0, 284, 360, 1, 0, 0, 0, 500, 3, 28, true, {200, 360, 760, 180, 440, 384}},
      {"pushed back from the left", 0, 20, 360, 1, 0, 0, 0, 500, 3, 28, true, {0, 360, 760, 180, 240, 384}},
      {"plain, centred", 2, 40, 40, 0, 0, 0, 0, 200, 2, 28, false, {308, 166, 344, 180, 380, 212}},
      {"no speaker, small", 0, 200, -1, 0, 0, 0, 0, 50, 1, 28, false, {200, 166, 256, 180, 272, 234}},
      {"frameless", 0, 40, 50, 0, 0, 0, 1, 100, 1, 28, false, {40, 50, 100, 12, 40, 50}},
  };
  for (const Case& c : cases) {
    MsgWindow w{};
    w.kind = c.kind;
    w.x = c.x;
    w.y = c.y;
    w.hasSpeaker = c.hasSpeaker;
    w.placeMode = c.placeMode;
    w.stillRight = c.stillRight;
    w.frameless = c.frameless;
    MsgWinRect r{};
    // Text size and picture are passed in as numbers, so the layout is tested without a font or a
    // loaded texture.
    MsgWinLayoutMeasured(&w, c.W, c.L, c.H, c.still, &r);
    const std::vector<int32_t> got = {r.x, r.y, r.w, r.h, r.textX, r.textY};
    const std::vector<int32_t> want = {c.want.x, c.want.y, c.want.w, c.want.h, c.want.textX, c.want.textY};
    EXPECT_EQ(got, want) << c.what;
  }
}

// The icon is 32 by 32, given as left, top, right, bottom. The frame ends at 776 and 540, so the
// icon sits 16 inside the right edge and 20 above the bottom. A picture at the right moves it 200
// to the left, clear of the picture; without a frame it lies outside the rectangle.
TEST(MsgWinLayout, PromptIconRectangles) {
  const MsgWinRect r{100, 360, 676, 180, 172, 384};
  struct Case {
    uint32_t stillRight;
    uint8_t frameless;
    std::vector<int32_t> want;
  } const cases[] = {
      {0, 0, {728, 488, 760, 520}},
      {1, 0, {528, 488, 560, 520}},
      {0, 1, {856, 548, 888, 580}},
  };
  for (const Case& c : cases) {
    MsgWindow w{};
    w.stillRight = c.stillRight;
    w.frameless = c.frameless;
    std::vector<int32_t> got(4);
    MsgWinPromptRect(&w, r, got.data());
    EXPECT_EQ(got, c.want) << c.stillRight << " " << int(c.frameless);
  }
}

// A non-empty override replaces the name even when it hides the plate, as " " does over "Ann". A
// leading ASCII space hides the plate whatever follows, but the double-byte space 0x81 0x40 does
// so only when it stands alone.
TEST(MsgWinLayout, NamePlateRules) {
  struct Case {
    const char *name, *override;
    uint8_t frameless;
    bool plate;
  } const cases[] = {
      {"Ann", "", 0, true},     {"", "", 0, false},       {" Ann", "", 0, false},
      {"\x81\x40", "", 0, false}, {"\x81\x40x", "", 0, true}, {"", "Bob", 0, true},
      {"Ann", " ", 0, false},   {"Ann", "", 1, false},
  };
  for (const Case& c : cases) {
    MsgWindow w{};
    std::strcpy(w.name, c.name);
    std::strcpy(w.nameOverride, c.override);
    w.frameless = c.frameless;
    EXPECT_EQ(MsgWinShowsNamePlate(&w), c.plate) << "'" << c.name << "' '" << c.override << "'";
  }
}

// Opening and hiding both run over 7 ticks: 3.5 / 7 gives 0.5, and progress beyond 7 stays at
// full. Kind 1 ignores the hide timer, so it is opaque even with the timer at 7.
TEST(MsgWinAlpha, OpeningAndHiding) {
  const struct {
    uint8_t kind;
    float open, hide, alpha;
  } cases[] = {{0, 3.5f, 0.0f, 0.5f}, {0, 9.0f, 0.0f, 1.0f}, {0, 9.0f, 3.5f, 0.5f}, {1, 9.0f, 7.0f, 1.0f}};
  for (const auto& c : cases) {
    MsgWindow w{};
    w.kind = c.kind;
    w.openProgress = c.open;
    w.hideTimer = c.hide;
    EXPECT_FLOAT_EQ(MsgWinAlpha(&w), c.alpha) << int(c.kind) << " " << c.open << " " << c.hide;
  }
}

}  // namespace
