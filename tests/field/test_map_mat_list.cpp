// What the map screen's information list draws, read back from the
// recording headless device: rows in order with the count text checked
// against its data format, empty rows kept, long texts squeezed, and the
// place names fitted to their parts.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "field/map_menu.h"
#include "field/map_screen.h"
#include "menu/diary_tables.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

// Each test builds a window by hand. The list tests draw it once and then work backwards from the
// recorded draws: icons are told apart by their texture slot and texts are rebuilt from glyph
// runs. Positions are therefore screen pixels, with the list's origin at (100, 50) added in. Rows
// are 28 pixels apart and an icon sits 4 below the top of its row.
class MapMatListDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // The pool scope is optional so that it can be opened after the base set-up has run and closed
    // again before the base tear-down.
    windows_.emplace(game);
    // The slot stored here is what Sheet(kMapIconSheet) gives back later; the helpers below use it
    // to separate icon draws from text draws.
    global->system_textures[kMapIconSheet] = tex->Create("t_mapicon", 256, 256, nullptr, nullptr, 0, 0);
    ASSERT_GE(Sheet(kMapIconSheet), 0);
    stories_[0] = StoryEntry{5, "Short", nullptr, 0, nullptr};
    stories_[1] = StoryEntry{6, "A story title that runs on far past the width of one row of the list", nullptr, 0,
                             nullptr};
    // The diary only points at the fixture's own array, so TearDown has to take the pointer and
    // the count back before the fixture goes away.
    game->diary.stories = stories_;
    game->diary.storyCount = 2;
  }
  void TearDown() override {
    game->diary.stories = nullptr;
    game->diary.storyCount = 0;
    for (MapMarker& m : scene->mapMarkers) m = MapMarker{};
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // The list at (100, 50) holding the group, drawn once.
  void DrawList(MarkerGroup* group, int32_t mode = 0, int32_t first = -1, int32_t second = -1) {
    auto* list = MakeWindow<CKrQuiMapMatList>(WindowBlock("MATLIST").At(100, 50));
    ASSERT_NE(list, nullptr);
    list->markerGroup = group;
    // Mode 0 is used here for a plain group, 5 for a group under a story header named by the first
    // id, and 1 for two ids without any group.
    list->displayMode = mode;
    list->firstId = first;
    list->secondId = second;
    list->alpha = 1.0f;
    list->drawPending = 1;
    // Marked just before drawing, so a test that draws several times in a loop reads back only the
    // latest list.
    Mark();
    list->Draw(gs, tex, &global->text);
  }
  // The texts drawn, each after its shadow one pixel right and down, with
  // their widths in pixels: a long text comes in several glyph runs.
  struct Shown {
    std::string text;
    float y, width;
  };
  // Runs with the same y are joined into one line. A shadow lies one pixel lower than its text, so
  // it forms a line of its own, and lines alternate shadow, text, shadow, text. The order of
  // drawing is kept.
  std::vector<Shown> Texts() const {
    const std::vector<TextQuad> quads = TextQuads();
    std::vector<float> right;  // the right edge of each run, in the same order
    for (const RecordedDraw& d : Draws()) {
      // Four vertices outside the icon sheet mean a glyph run, which keeps this list in step with
      // TextQuads(); the scroll hint's six-vertex band is left out.
      if (d.vertices.size() == 4 && d.slot != Sheet(kMapIconSheet)) right.push_back(PixelX(d.vertices[1].x));
    }
    std::vector<Shown> lines;
    std::vector<float> lefts;
    for (size_t i = 0; i < quads.size() && i < right.size(); ++i) {
      if (lines.empty() || quads[i].y != lines.back().y) {
        lines.push_back({"", quads[i].y, 0.0f});
        lefts.push_back(quads[i].x);
      }
      lines.back().text += quads[i].text;
      // Recomputed at every run, so the final value reaches from the left of the first run to the
      // right of the last.
      lines.back().width = right[i] - lefts.back();
    }
    std::vector<Shown> out;
    // The odd lines are the texts themselves; the even ones are their shadows.
    for (size_t i = 1; i < lines.size(); i += 2) out.push_back(lines[i]);
    return out;
  }
  std::vector<DrawnRect> Icons() const { return ListRects(Sheet(kMapIconSheet)); }

  StoryEntry stories_[2] = {};
  std::optional<WindowPoolScope> windows_;
};

TEST_F(MapMatListDrawTest, CountRowsTakeTheDataFormatOnlyWithOneIntegerAndEmptyRowsKeepTheirPlace) {
  scene->mapMarkers[3].kind = 5;  // neither story nor quest: an empty row
  // The first entry names marker 3, while the other two carry the counts 7 and 12 that the rows
  // show.
  MarkerGroupEntry entries[3] = {{0, 3}, {3, 7}, {2, 12}};
  MarkerGroup group{0, 1, 3, entries};
  // Just one number is passed to the format, so a text with %s, %n or a second %d would make
  // printf read or write through something it was not given. Those, and a text with no conversion,
  // fall back to the bare number.
  const struct {
    const char* format;
    const char* first;
    const char* second;
  } cases[] = {
      {"%d found", "7 found", "12 found"},
      {"%s found", "7", "12"},
      {"%d of %d", "7", "12"},
      {"%n", "7", "12"},
      {"no number", "7", "12"},
  };
  for (const auto& c : cases) {
    WriteSystemTexts({{122, c.format}});
    DrawList(&group);
    const std::vector<Shown> texts = Texts();
    ASSERT_EQ(texts.size(), 2u) << c.format;
    EXPECT_EQ(texts[0].text, c.first) << c.format;
    EXPECT_EQ(texts[1].text, c.second) << c.format;
    EXPECT_FLOAT_EQ(texts[1].y - texts[0].y, 28.0f) << c.format;
    // Icon 9 in the second row, icon 1 in the third: the first row stays empty.
    const std::vector<DrawnRect> icons = Icons();
    ASSERT_EQ(icons.size(), 2u) << c.format;
    EXPECT_EQ((std::vector<float>{icons[0].x0, icons[0].y0, icons[0].x1, icons[0].y1}),
              (std::vector<float>{100, 82, 124, 106}))
        << c.format;
    EXPECT_FLOAT_EQ(icons[1].y0, 110.0f) << c.format;
    // The sheet has 8 columns of 32 pixels. The left edge is half a texel in, 0.5 / 256, which
    // times 8 is 0.5 / 32 of a column.
    EXPECT_FLOAT_EQ(icons[0].u0 * 8.0f, 0.0f + 0.5f / 32.0f) << "cell 9: the first of the second row";
  }
}

TEST_F(MapMatListDrawTest, StoryHeaderAndStoryRowsWithLongTitlesSqueezedTo198) {
  scene->mapMarkers[4].kind = 4;
  // The marker's extra is the story id: 6 picks stories_[1], while the header's id 5 picks
  // stories_[0].
  scene->mapMarkers[4].extra = 6;
  MarkerGroupEntry entries[1] = {{0, 4}};
  MarkerGroup group{0, 4, 1, entries};
  DrawList(&group, 5, 5);
  const std::vector<Shown> texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Short");
  EXPECT_EQ(texts[1].text, stories_[1].title);
  EXPECT_FLOAT_EQ(texts[1].y - texts[0].y, 28.0f) << "the header row is 28 high";
  int32_t shortWidth = 0;
  MeasureTaggedText(&global->text, "Short", 24, 1.0f, &shortWidth, nullptr, nullptr);
  // The glyph quads reach a pixel or two past the measured pen.
  EXPECT_NEAR(texts[0].width, static_cast<float>(shortWidth), 3.0f) << "a row that fits keeps scale 1";
  EXPECT_NEAR(texts[1].width, 198.0f, 1.0f);
  const std::vector<DrawnRect> icons = Icons();
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_FLOAT_EQ(icons[0].y0, 54.0f) << "the header's icon at y 4";
  EXPECT_FLOAT_EQ(icons[1].y0, 82.0f);
}

TEST_F(MapMatListDrawTest, NamesAreSqueezedToTheWidthTheirPartAllows) {
  auto* menu = MakeWindow<CKrQuiMapMenu>(WindowBlock("MAPMENU"));
  ASSERT_NE(menu, nullptr);
  WindowBlock name("NOWPOSNAME");
  name.Params().textSize = 24.0f;
  name.Params().textMaxWidth = 100.0f;
  menu->AllocChildren(1);
  menu->SetChild(0, MakeWindow(name));
  // The parts are bound from the children, so the name window must already be in place.
  menu->BindParts();
  ASSERT_NE(menu->nowPosName, nullptr);
  const char* longName = "Harbour of the Northern Lights";
  int32_t width = 0;
  MeasureTaggedText(&global->text, longName, 24, 1.0f, &width, nullptr, nullptr);
  // Without this the long name could fit and the squeeze would go untested.
  ASSERT_GT(width, 100);
  const struct {
    const char* text;
    float scale;
  } cases[] = {{longName, 100.0f / static_cast<float>(width)}, {"Bay", 1.0f}, {"", 1.0f}};
  for (const auto& c : cases) {
    menu->SetNowPosName(c.text);
    EXPECT_STREQ(menu->nowPosName->params.text, c.text);
    EXPECT_FLOAT_EQ(menu->nowPosName->params.textScale, c.scale) << c.text;
  }
}

TEST_F(MapMatListDrawTest, UnknownItemSlotsAreRowsOfMinusSignsAndAZeroIdTakesNoRow) {
  const struct {
    int32_t first, second;
    size_t rows;
  } cases[] = {{-1, -1, 2}, {-1, 0, 1}, {0, 0, 0}};
  // An id of -1 still takes a row, whereas 0 takes none, so (-1, 0) gives one row and (0, 0) an
  // empty list.
  for (const auto& c : cases) {
    DrawList(nullptr, 1, c.first, c.second);
    const std::vector<Shown> texts = Texts();
    ASSERT_EQ(texts.size(), c.rows) << c.first << " " << c.second;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].text, "\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C\x81\x7C");
      EXPECT_FLOAT_EQ(texts[i].y - texts[0].y, 28.0f * static_cast<float>(i));
    }
  }
}

TEST_F(MapMatListDrawTest, AListThatScrollsDrawsItsBarAndWithoutTouchTheHint) {
  WriteSystemTexts({{43, "Scroll"}, {122, "%d"}});
  MarkerGroupEntry entries[10];
  for (MarkerGroupEntry& e : entries) e = {2, 1};
  MarkerGroup group{0, 1, 10, entries};
  for (const bool touch : {false, true}) {
    global->gesture.pointerMode = touch ? 1 : 0;
    // Ten rows of 28 need 280 pixels but the clip leaves 100, so the list has to scroll.
    auto* list = MakeWindow<CKrQuiMapMatList>(WindowBlock("MATLIST").At(100, 50).Clip(-9999, 0, 9999, 100));
    ASSERT_NE(list, nullptr);
    list->markerGroup = &group;
    list->alpha = 1.0f;
    list->drawPending = 1;
    Mark();
    list->Draw(gs, tex, &global->text);
    std::vector<RecordedDraw> bands;
    for (const RecordedDraw& d : Draws())
      if (d.vertices.size() == 6 && d.slot != Sheet(kMapIconSheet)) bands.push_back(d);
    const std::vector<Shown> texts = Texts();
    if (touch) {
      EXPECT_TRUE(bands.empty());
      EXPECT_NE(texts.back().text, "Scroll");
      continue;
    }
    ASSERT_EQ(bands.size(), 1u);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "Scroll");
    // Below the list band: y 100 + 50 - 6 = 144, the band from 142 to 170,
    // ending at x 100 + 222 + 64.
    int32_t w = 0;
    MeasureTaggedText(&global->text, "Scroll", 24, 1.0f, &w, nullptr, nullptr);
    // The hint ends 12 pixels past x 322, the list's 100 + 222. For a width of 60 the text starts
    // at 274 and the band at 256, is fully dark from 288 and ends at 386.
    const float textX = 322.0f - static_cast<float>(w) + 12.0f;
    const std::vector<RecordedVertex>& v = bands[0].vertices;
    const float xs[6] = {std::trunc(textX - 18.0f), std::trunc(textX - 18.0f), std::trunc(textX - 18.0f) + 32.0f,
                         std::trunc(textX - 18.0f) + 32.0f, 386.0f, 386.0f};
    // The vertices come in top and bottom pairs from left to right: alpha rises from 0 to 127 over
    // the first 32 pixels, then stays level.
    const uint8_t alphas[6] = {0, 0, 127, 127, 127, 127};
    for (int32_t i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(PixelX(v[i].x), xs[i]) << i;
      EXPECT_FLOAT_EQ(PixelY(v[i].y), (i & 1) != 0 ? 170.0f : 142.0f) << i;
      EXPECT_EQ(v[i].a, alphas[i]) << i;
      EXPECT_EQ(v[i].r, 0) << i;
    }
  }
  // The last pass leaves touch mode on.
  global->gesture.pointerMode = 0;
}

}  // namespace
