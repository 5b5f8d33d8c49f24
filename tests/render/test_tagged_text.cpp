// Tagged text on the headless recording: what each tag does to the runs the
// font draws (their text, style, colour, place and size), ruby, the limit,
// line steps, inline images and input icons, and the measure.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/input/key_codes.h"
#include "render/font2.h"
#include "render/text_renderer.h"
#include "tests/render/draw_world.h"

namespace {

using namespace platform::input;

// A run as the reader sees it: its copies (shadow, outline) folded into one.
struct StyledRun {
  std::string text;
  std::string style;  // "plain", "shadow", "black outline", "white outline"
  uint32_t rgb;
  float x, y, size;  // of the run itself, in render pixels
};

class TaggedTextTest : public DrawWorldTest {
protected:
  // At (10, 20): render pixels (20, 40).
  int32_t Draw(const std::string& text, int32_t size = 16, int32_t limit = 99999, int32_t ruby_room = 0,
               int32_t no_shadow = 0) {
    return DrawTaggedText(&global->text, 10, 20, text.c_str(), size, 1.0f, 1.0f, limit, ruby_room, 0xFFFFFF,
                          no_shadow);
  }

  float Width(const std::string& text, float size) {
    return static_cast<float>(Font2MeasureSjis(&global->font, text.c_str(), size, nullptr, nullptr, nullptr, 1.0f));
  }

  // The runs drawn since Mark(): consecutive quads of one text are one run,
  // the last of them the run itself.
  std::vector<StyledRun> Runs() {
    std::vector<StyledRun> runs;
    const std::vector<TextQuad> quads = TextQuads();
    for (size_t i = 0; i < quads.size();) {
      size_t n = 1;
      while (i + n < quads.size() && quads[i + n].text == quads[i].text) ++n;
      const TextQuad& q = quads[i + n - 1];
      std::string style = "plain";
      if (n == 2) style = quads[i].rgb == 0 ? "shadow" : "?";
      if (n == 13) style = quads[i].rgb == 0 ? "black outline" : quads[i].rgb == 0xFFFFFF ? "white outline" : "?";
      runs.push_back({q.text, style, q.rgb, q.x, q.y, q.size});
      i += n;
    }
    return runs;
  }
};

// ---- colour and outline tags ----

TEST_F(TaggedTextTest, ColourAndOutlineTagsSetTheStyleOfTheRunsAfterThem) {
  struct Expect {
    std::string text, style;
    uint32_t rgb;
  };
  struct Case {
    const char* tagged;
    std::vector<Expect> runs;
  };
  const Case cases[] = {
      {"A#8CB", {{"A", "shadow", 0xFFFFFF}, {"B", "black outline", 0xAFBFFF}}},
      {"#9CA", {{"A", "white outline", 0x3F3FCF}}},
      // Entries 7 and 8 share a colour: no flush, the run takes 8's outline.
      {"#7CA#8CB", {{"AB", "black outline", 0xAFBFFF}}},
      {"#8CA#7CB", {{"AB", "shadow", 0xAFBFFF}}},
      {"#9CA#7CB", {{"A", "white outline", 0x3F3FCF}, {"B", "shadow", 0xAFBFFF}}},
      {"#1EA#0EB", {{"A", "black outline", 0xFFFFFF}, {"B", "shadow", 0xFFFFFF}}},
      {"#2EA", {{"A", "white outline", 0xFFFFFF}}},
      {"#3CA#11CB", {{"A", "shadow", 0xFF7700}, {"B", "shadow", 0xFFFFFF}}},
      {"#10CA", {{"A", "shadow", 0xD9BB5D}}},
      {"#900cA", {{"A", "shadow", 0xFF0000}}},
      {"#999cA", {{"A", "shadow", 0xFFFFFF}}},
      {"#5cA", {{"A", "shadow", 0x00008D}}},
      {"#45cA", {{"A", "shadow", 0x00718D}}},
      // An unknown letter, and a second "#", put "*" in place of the run.
      {"AB#5ZC", {{"*", "shadow", 0xFFFFFF}, {"C", "shadow", 0xFFFFFF}}},
      {"A##B", {{"*", "shadow", 0xFFFFFF}, {"B", "shadow", 0xFFFFFF}}},
      // Tags that only the message code reads leave the run whole.
      {"A#3WB#FC", {{"AB", "shadow", 0xFFFFFF}, {"C", "shadow", 0xFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tagged);
    Mark();
    Draw(c.tagged);
    const std::vector<StyledRun> runs = Runs();
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text) << i;
      EXPECT_EQ(runs[i].style, c.runs[i].style) << i;
      EXPECT_EQ(runs[i].rgb, c.runs[i].rgb) << i;
    }
  }
}

TEST_F(TaggedTextTest, NoShadowDrawsTheRunAlone) {
  Draw("AB", 16, 99999, 0, 1);
  const std::vector<StyledRun> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].style, "plain");
  EXPECT_EQ(runs[0].x, 20.0f);
  EXPECT_EQ(runs[0].y, 40.0f);
}

// ---- ruby, slant, size ----

TEST_F(TaggedTextTest, RubyIsCentredOverItsBaseAndThePenStaysBehindTheBase) {
  const std::string base = Sjis({0x82, 0xA0, 0x82, 0xA2});  // two kana
  const std::string ruby = Sjis({0x82, 0xA9, 0x82, 0xC8});
  const std::string after = Sjis({0x82, 0xA4});
  Draw(base + "#4R" + ruby + "#0R" + after, 24);
  const std::vector<StyledRun> runs = Runs();
  ASSERT_EQ(runs.size(), 3u);
  const float base_width = Width(base, 24.0f);
  const float ruby_width = Width(ruby, 15.6f);
  EXPECT_EQ(runs[0].text, base);
  EXPECT_EQ(runs[0].size, 48.0f);
  // Ruby at max(9.5, 0.65 x 24) = 15.6, its top 16 - 2 units above the line.
  EXPECT_EQ(runs[1].text, ruby);
  EXPECT_FLOAT_EQ(runs[1].size, 31.2f);
  const float left = 10.0f + base_width - std::trunc(ruby_width * 0.5f + 0.5f + 4 * 24 * 0.25f);
  EXPECT_EQ(runs[1].x, 2.0f * left);
  EXPECT_EQ(runs[1].y, 2.0f * 6.0f);
  EXPECT_NEAR(left + ruby_width / 2.0f, 10.0f + base_width / 2.0f, 1.0f) << "centred";
  EXPECT_EQ(runs[2].text, after);
  EXPECT_EQ(runs[2].x, 2.0f * (10.0f + base_width));
}

TEST_F(TaggedTextTest, SlantIsHalfTheSizeAndSizeTagsScaleWhatIsPending) {
  Draw("A#iB#nC#21SD", 16);
  const std::vector<TextQuad> quads = TextQuads();
  ASSERT_EQ(quads.size(), 6u);
  EXPECT_EQ(quads[1].text, "A");
  EXPECT_EQ(quads[1].slant, 0.0f);
  EXPECT_EQ(quads[3].text, "B");
  EXPECT_EQ(quads[3].slant, 16.0f) << "8 units";
  EXPECT_EQ(quads[5].slant, 0.0f);
  // #21S does not flush: "CD" is one run at 24.
  EXPECT_EQ(quads[5].text, "CD");
  EXPECT_EQ(quads[5].size, 48.0f);
}

// ---- the limit, line breaks and line steps ----

TEST_F(TaggedTextTest, TheLimitCutsTagsButNeverACharacter) {
  struct Case {
    std::string text;
    int32_t limit;
    std::vector<std::pair<std::string, uint32_t>> runs;
  };
  const std::string kana = Sjis({0x82, 0xA0});
  const Case cases[] = {
      {"AB#1CD", 4, {{"AB", 0xFFFFFF}}},  // the colour tag is cut: no effect
      {"A" + kana + "B", 2, {{"A" + kana, 0xFFFFFF}}},  // the lead byte takes its partner along
      {"AB#1CD", -1, {{"AB", 0xFFFFFF}, {"D", 0xFFFFAA}}},  // a negative limit reads everything
      {"AB#1CD", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.limit));
    Mark();
    Draw(c.text, 16, c.limit);
    std::vector<std::pair<std::string, uint32_t>> runs;
    for (const StyledRun& r : Runs()) runs.emplace_back(r.text, r.rgb);
    EXPECT_EQ(runs, c.runs);
  }
}

TEST_F(TaggedTextTest, LinesStepByTheSizeAndTheRubyRoom) {
  struct Case {
    const char* text;
    int32_t ruby_room;
    float first_y, step;  // units
  };
  for (const Case& c : {Case{"A\nB", 0, 20, 24}, Case{"A\\nB", 0, 20, 24}, Case{"A\nB", 1, 33, 37}}) {
    SCOPED_TRACE(c.text + std::to_string(c.ruby_room));
    Mark();
    Draw(c.text, 24, 99999, c.ruby_room);
    const std::vector<StyledRun> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].y, 2.0f * c.first_y);
    EXPECT_EQ(runs[1].y, 2.0f * (c.first_y + c.step));
    EXPECT_EQ(runs[1].x, 20.0f) << "the pen goes back";
  }
}

TEST_F(TaggedTextTest, LargeTextInEnglishStepsItsLinesTenPixelsCloser) {
  // #20S: 16 x 20 / 14 = 22, also for the "A" already read.
  for (const uint32_t language : {0u, 1u}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    Mark();
    Draw("A#20S\nB\nC");
    const std::vector<StyledRun> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size, 44.0f);
    const float step = IsEnglish() ? 12.0f : 22.0f;
    EXPECT_EQ(runs[1].y, 2.0f * (20.0f + step));
    EXPECT_EQ(runs[2].y, 2.0f * (20.0f + 2.0f * step));
  }
}

// ---- rune font ----

TEST_F(TaggedTextTest, RuneFontRunsGoToTheRuneSheetAndAdvanceSevenTenthsOfACell) {
  const int32_t pen = Draw("#1rAB#0rC", 16);
  size_t rune_vertices = 0;
  for (const RecordedDraw& d : Draws())
    if (d.slot == Sheet(kTexRuneFont)) rune_vertices += d.vertices.size();
  EXPECT_EQ(rune_vertices, 12u) << "two characters";
  const std::vector<StyledRun> runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "C");
  EXPECT_EQ(runs[0].x, 2.0f * (10 + 22)) << "trunc(2 x 16 x 0.7)";
  EXPECT_EQ(pen, 22 + static_cast<int32_t>(Width("C", 16.0f)));
}

// ---- inline images ----

struct ImageCall {
  int32_t id;
  float x, y, alpha, size;
  uint32_t colour;
  int32_t flag;
};
std::vector<ImageCall> g_images;
void RecordImage(int32_t id, float x, float y, float alpha, float size, uint32_t colour, int32_t flag) {
  g_images.push_back({id, x, y, alpha, size, colour, flag});
}

TEST_F(TaggedTextTest, InlineImagesCallTheHookAndMoveThePenBySizeAndThree) {
  g_images.clear();
  global->text.icon_hook = RecordImage;
  const float a = Width("A", 16.0f);
  DrawTaggedText(&global->text, 10, 20, "A#5I#7sB", 16, 0.5f, 1.0f, 99999, 0, 0x123456, 0);
  ASSERT_EQ(g_images.size(), 2u);
  EXPECT_EQ(g_images[0].id, 5);
  EXPECT_EQ(g_images[0].x, 10.0f + a - 2.0f);
  EXPECT_EQ(g_images[0].y, 18.0f);
  EXPECT_EQ(g_images[0].alpha, 0.5f);
  EXPECT_EQ(g_images[0].size, 20.0f);
  EXPECT_EQ(g_images[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(g_images[0].flag, 0);
  EXPECT_EQ(g_images[1].id, 10007);
  EXPECT_EQ(g_images[1].x, 10.0f + a + 19.0f - 2.0f);
  const std::vector<StyledRun> runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].x, 2.0f * (10.0f + a + 38.0f));
  global->text.icon_hook = nullptr;
}

// ---- input icons ----

TEST_F(TaggedTextTest, InputIconTagsDrawTheBoundInputOnThePadOrTheKeyboard) {
  NoBindings();
  SetPadBinding("Information2", 0, 15, 0);
  SetKeyBinding("Information2", 0, DIK_I, 0);
  SetKeyBinding("Minimap", 0, DIK_M, 0);
  SetPadButtonAlias(57, 21, 0);
  struct Case {
    const char* text;
    uint8_t pad_type;
    int32_t column, row;
    float side;
  };
  const Case cases[] = {
      {"#3P", 0, 9, 7, 32},   // pad button 15 in style 0
      {"#3B", 1, 0, 6, 32},   // in style 1
      {"#3P", 2, 6, 2, 32},   // the "I" key
      {"#115A", 0, 14, 7, 16},  // pad icon 3: pseudo button 57 stands for 21
      {"#115A", 3, 3, 7, 16},   // the same in style 2
      {"#115A", 2, 9, 4, 16},   // on the keyboard the "Minimap" key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " pad type " + std::to_string(c.pad_type));
    SetPadType(c.pad_type);
    Mark();
    // Icons stand in the layout's space even when the text is drawn in pixels.
    global->pixel_coord = 1;
    Draw(c.text);
    EXPECT_EQ(global->pixel_coord, 1u);
    global->pixel_coord = 0;
    const std::vector<DrawnRect> icons = Sprites();
    ASSERT_EQ(icons.size(), 1u);
    const DrawnRect& icon = icons[0];
    EXPECT_EQ(icon.slot, Sheet(kButtonGlyphSheet));
    EXPECT_NEAR(icon.x0, 10.0f, 1e-3);
    EXPECT_NEAR(icon.y0, 20.0f, 1e-3);
    EXPECT_NEAR(icon.x1, 10.0f + c.side, 1e-3);
    EXPECT_NEAR(icon.y1, 20.0f + c.side, 1e-3);
    const float half_texel = 0.5f / kButtonSheet;
    EXPECT_FLOAT_EQ(icon.u0, c.column / 16.0f + half_texel);
    EXPECT_FLOAT_EQ(icon.v0, c.row / 16.0f + half_texel);
  }
}

TEST_F(TaggedTextTest, IconOffsetsMoveOnlyTheNextIcon) {
  NoBindings();
  SetPadType(0);
  SetPadBinding("Enter", 0, 15, 0);
  Draw("#-4X#2Y#0P#0P");
  const std::vector<DrawnRect> icons = Sprites();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_NEAR(icons[0].x0, 6.0f, 1e-3);
  EXPECT_NEAR(icons[0].y0, 22.0f, 1e-3);
  // The pen moves by the size (16), whatever the icon's.
  EXPECT_NEAR(icons[1].x0, 26.0f, 1e-3);
  EXPECT_NEAR(icons[1].y0, 20.0f, 1e-3);
}

TEST_F(TaggedTextTest, WithoutAnInputManagerOrABindingIconsLeaveOnlyTheirRoom) {
  NoBindings();
  SetPadType(0);
  const int32_t code_without_icon = Draw("#2PA");
  EXPECT_TRUE(Sprites().empty());
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].x, 2.0f * 26.0f);
  SetPadBinding("Enter", 0, 15, 0);
  DestroyInput();
  Mark();
  EXPECT_EQ(Draw("#0PA"), code_without_icon);
  EXPECT_TRUE(Sprites().empty());
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].x, 2.0f * 26.0f);
}

// ---- runs and numbers from data ----

TEST_F(TaggedTextTest, ARunLongerThanItsBufferIsDrawnWhole) {
  const std::string text(300, 'A');
  Draw(text + "#1C", 16, 99999, 0, 1);
  std::string drawn;
  for (const TextQuad& q : TextQuads()) drawn += q.text;
  EXPECT_EQ(drawn, text);
}

TEST_F(TaggedTextTest, TagNumbersFromDataSaturate) {
  int32_t width = 0, lines = 0, height = 0;
  MeasureTaggedText(&global->text, "#99999999999S", 16, 1.0f, &width, &lines, &height);
  EXPECT_EQ(height, INT32_MAX);
  // The size, the offsets and the pen hold at their ends.
  Draw("#99999999999X#99999999999SA#99999999999P\nB#-99999999999Y#0P");
  Draw("#99999999999I#99999999999c#99999999999C#99999999999RA#99999999999r\\nB");
  // A negative size grows to the lowest one; half of it is still a size.
  Draw("#99999999999S#99999999999S#iA", -5);
  MeasureTaggedText(&global->text, "#99999999999S#99999999999S#iA", -5, 1.0f, &width, &lines, &height);
  EXPECT_EQ(width, 0) << "no line is narrower than nothing";
}

// ---- measuring ----

TEST_F(TaggedTextTest, MeasureGivesTheWidestLineTheLineCountAndTheLineHeight) {
  const float ab = Width("AB", 16.0f), abcd = Width("ABCD", 16.0f);
  const std::string base = Sjis({0x82, 0xA0, 0x82, 0xA2});
  const std::string ruby = Sjis({0x82, 0xA9});
  struct Case {
    std::string text;
    int32_t size;
    int32_t width, lines, height;
  };
  const Case cases[] = {
      {"AB\nABCD", 16, static_cast<int32_t>(abcd), 2, 24},
      {"ABCD\\nAB", 16, static_cast<int32_t>(abcd), 2, 24},
      {"#0PAB", 16, static_cast<int32_t>(ab) + 16, 1, 24},       // icons add the size
      {"#5IAB", 16, static_cast<int32_t>(ab) + 16, 1, 24},       // and images too (3 less than drawn)
      {base + "#4R" + ruby + "#0R", 16, static_cast<int32_t>(Width(base, 16.0f)), 1, 24},  // ruby is dropped
      {"#iAB", 16, static_cast<int32_t>(ab) + 8, 1, 24},         // slant adds half the size
      {"#1rABC", 16, 33, 1, 24},                                 // rune font: trunc(3 x 16 x 0.7)
      {"#28SAB", 8, static_cast<int32_t>(ab), 1, 24},            // the size at the end counts
      {"#5ZCAB", 16, static_cast<int32_t>(ab), 1, 24},           // an unknown letter does not end the tag
      {"", 16, 0, 1, 24},
      {"AB", 24, static_cast<int32_t>(Width("AB", 24.0f)), 1, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t width = -1, lines = -1, height = -1;
    EXPECT_EQ(MeasureTaggedText(&global->text, c.text.c_str(), c.size, 1.0f, &width, &lines, &height), c.width);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(height, c.height);
  }
}

TEST_F(TaggedTextTest, NullTextsDrawNothingAndMeasureAsEmpty) {
  EXPECT_EQ(DrawTaggedText(&global->text, 0, 0, nullptr, 16, 1.0f, 1.0f, 99999, 0, 0, 0), 0);
  int32_t width = -1, lines = -1, height = -1;
  EXPECT_EQ(MeasureTaggedText(&global->text, nullptr, 16, 1.0f, &width, &lines, &height), 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(height, 24);
  EXPECT_TRUE(Draws().empty());
}

}  // namespace
