// The pick-up log column on the headless recording: which lines of the ring
// are drawn and where, the backing, the scroll alphas, the squeeze of wide
// lines and the key-item mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/message_log.h"
#include "graphics/device/graphics_host.h"
#include "render/message_log.h"
#include "shell/display.h"
#include "tests/render/draw_world.h"

namespace {

// One text quad as the checks read it. The y is already cleared of the glyph offset, so it equals
// the y that the line was drawn at.
struct Line {
  std::string text;
  float y;
  uint8_t alpha;
  uint32_t rgb;
};

class MessageLogTest : public DrawWorldTest {
protected:
  // Each ring slot gets its own index as text, so a drawn "L57" proves that slot 57 was read.
  void SetUp() override {
    DrawWorldTest::SetUp();
    log = &scene->messageLog;
    log->owner = scene.get();
    for (int32_t i = 0; i < kMessageLogLines; ++i) {
      const std::string text = "L" + std::to_string(i);
      std::snprintf(log->text[i], sizeof(log->text[i]), "%s", text.c_str());
      log->colour[i] = 0xFFFFFFFF;
    }
    // -1 marks an empty party slot. With just the first slot filled the column stands at its
    // lowest place, and tests that need it higher fill slots 1 and 2.
    scene->ActiveParty[0] = 0;
    scene->ActiveParty[1] = scene->ActiveParty[2] = scene->ActiveParty[3] = -1;
    // Where a line drawn at y = 100 shows its top, to read line positions.
    PushHiResLayout();
    DrawTaggedText(&global->text, 18, 100, "L0", 18, 1.0f, 1.0f, 99999, 0, 0xFFFFFF, 0);
    const std::vector<TextQuad> probe = TextQuads();
    PopHiResLayout();
    ASSERT_FALSE(probe.empty());
    // The offset between the y passed in and the top of the recorded quad. Lines() takes it off
    // again, so expected positions don't depend on the font.
    text_top_ = probe.back().y - 100.0f;
    // Without this the probe text would count among the lines of the first draw that a test reads.
    Mark();
  }

  // Uses the same layout as the probe in SetUp. With another one text_top_ would not fit the
  // recorded positions.
  void Draw(float hudAlpha) {
    PushHiResLayout();
    DrawMessageLog(*log, hudAlpha);
    PopHiResLayout();
  }

  // The lines drawn, bottom first; the drop shadows are left out.
  std::vector<Line> Lines() const {
    std::vector<Line> lines;
    // Shadows are told apart by their pure black colour, so a line whose tinted colour came out as
    // 0 would be dropped here too.
    for (const TextQuad& q : TextQuads())
      if (q.rgb != 0) lines.push_back({q.text, q.y - text_top_, q.alpha, q.rgb});
    return lines;
  }

  // Untextured rectangles (the backing), corners in render pixels.
  std::vector<DrawnRect> Fills() const {
    std::vector<DrawnRect> fills;
    for (const RecordedDraw& d : Draws()) {
      // A stride of 16 means vertices without texture coordinates; text and sprites have 24.
      // Vertices 0 and 3 are opposite corners of the quad.
      if (d.stride != 16 || d.vertices.size() != 4) continue;
      const RecordedVertex& a = d.vertices[0];
      const RecordedVertex& b = d.vertices[3];
      fills.push_back({-1, PixelX(a.x), PixelY(a.y), PixelX(b.x), PixelY(b.y), 0, 0, 0, 0, a.r, a.g, a.b, a.a});
    }
    return fills;
  }

  MessageLog* log = nullptr;

private:
  float text_top_ = 0.0f;
};

TEST_F(MessageLogTest, WindowRunsFromTheReadIndexToAtMostTenLines) {
  struct Case {
    int32_t read, write;
    float scroll;
    std::vector<std::string> drawn;  // bottom first
  };
  // The ring has 100 slots, so 95 to 3 is 100 - 95 + 3 = 8 lines, and equal indices mean none.
  // While scrolling, an eleventh line is drawn if one waits: 98 to 2 holds just four, so four are
  // drawn.
  const Case cases[] = {
      {95, 3, 0.0f, {"L95", "L96", "L97", "L98", "L99", "L0", "L1", "L2"}},
      {7, 7, 0.0f, {}},
      {10, 12, 0.0f, {"L10", "L11"}},
      {0, 15, 0.0f, {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"}},
      // A scroll step shows the line that comes in too.
      {0, 15, 2.0f, {"L0", "L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10"}},
      {98, 2, 2.0f, {"L98", "L99", "L0", "L1"}},
      // A wrapped ring with many lines waiting still shows ten, not all of
      // them up the screen.
      {50, 3, 0.0f, {"L50", "L51", "L52", "L53", "L54", "L55", "L56", "L57", "L58", "L59"}},
  };
  for (const Case& c : cases) {
    Mark();
    log->readIndex = c.read;
    log->writeIndex = c.write;
    log->scrollTimer = c.scroll;
    Draw(1.0f);
    std::vector<std::string> drawn;
    for (const Line& l : Lines()) drawn.push_back(l.text);
    EXPECT_EQ(drawn, c.drawn) << c.read << " " << c.write;
    // There is one backing for the whole column, and none at all for an empty window.
    EXPECT_EQ(Fills().size(), c.drawn.empty() ? 0u : 1u) << c.read << " " << c.write;
  }
}

TEST_F(MessageLogTest, ColumnStandsAboveTheFilledPartyRows) {
  struct Case {
    int32_t second, third;
    float y0;
  };
  // Each filled row lifts the column by 30 units: 453, 423, 393. The count stops at the first gap,
  // so a filled third slot behind an empty second one changes nothing.
  const Case cases[] = {{-1, -1, 453}, {1, -1, 423}, {1, 2, 393}, {-1, 2, 453}};
  log->readIndex = 0;
  log->writeIndex = 2;
  for (const Case& c : cases) {
    Mark();
    scene->ActiveParty[1] = c.second;
    scene->ActiveParty[2] = c.third;
    Draw(1.0f);
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].y, c.y0 - 18) << c.second << " " << c.third;
    EXPECT_EQ(lines[1].y, c.y0 - 36);
    const std::vector<DrawnRect> fills = Fills();
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x0, 8);
    EXPECT_EQ(fills[0].x1, 173);
    // The backing reaches from 10 below the column's base to 20 above its lines. Two lines of 18
    // at base 453 give 453 + 10 - 36 - 20 = 407 as the top and 463 as the bottom.
    EXPECT_EQ(fills[0].y0, c.y0 + 10 - 36 - 20);
    EXPECT_EQ(fills[0].y1, c.y0 + 10);
  }
}

TEST_F(MessageLogTest, BackingAndLineAlphas) {
  struct Case {
    const char* name;
    int32_t write;
    float scroll, hud;
    float top;        // backing
    uint8_t backing;  // alpha byte
    std::vector<uint8_t> lines;  // bottom first
    float first_y;
  };
  // 453 + 10 - 18 n - 20, moved down by the part of the step run while few
  // lines wait; the lines slide down with it.
  const Case cases[] = {
      {"one line, still", 1, 0.0f, 0.8f, 425, 81, {204}, 435},  // 0.5 x 0.8 x 0.8
      {"one line, full HUD", 1, 0.0f, 1.0f, 425, 127, {255}, 435},
      {"one line leaving", 1, 3.0f, 1.0f, 425 + 7, 76, {153}, 435 + 7},  // p 0.6, r 0.4
      {"three lines scrolling", 3, 2.5f, 0.8f, 389 + 9, 102, {102, 204, 204}, 435 + 9},
      {"backlog scrolling", 15, 2.5f, 1.0f, 263, 127,
       {127, 255, 255, 255, 255, 255, 255, 255, 255, 255, 127}, 435 + 9},
  };
  // The timer counts down from 5. At 3.0 the leaving line keeps 3 / 5 = 0.6 of its alpha (153) and
  // has slid 0.4 x 18 = 7.2, seen as 7; the backing is 0.5 x 0.6 x 255 = 76. With a backlog the
  // backing stays at 463 - 180 - 20 = 263, while the lines still slide by 9 and both the leaving
  // and the incoming one are at half alpha.
  for (const Case& c : cases) {
    Mark();
    log->readIndex = 0;
    log->writeIndex = c.write;
    log->scrollTimer = c.scroll;
    Draw(c.hud);
    const std::vector<DrawnRect> fills = Fills();
    ASSERT_EQ(fills.size(), 1u) << c.name;
    EXPECT_EQ(fills[0].y0, c.top) << c.name;
    EXPECT_EQ(fills[0].a, c.backing) << c.name;
    EXPECT_EQ(fills[0].r | fills[0].g | fills[0].b, 0) << "black";
    const std::vector<Line> lines = Lines();
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].alpha, c.lines[i]) << c.name << " line " << i;
      // The pitch stays 18 while scrolling, so the column slides as one piece.
      EXPECT_EQ(lines[i].y, c.first_y - 18.0f * static_cast<float>(i)) << c.name << " line " << i;
    }
  }
}

TEST_F(MessageLogTest, LinesTakeTheTintAndWideOnesAreSqueezed) {
  // Wide enough at size 18 to pass 141 units.
  const std::string wide = "WWWWWWWWWWWWWWWWWWWW";
  int32_t width = 0;
  MeasureTaggedText(&global->text, wide.c_str(), 18, 1.0f, &width, nullptr, nullptr);
  // If the font made this text narrower, no squeeze would happen and the width check below would
  // prove nothing.
  ASSERT_GT(width, 141);
  std::snprintf(log->text[0], sizeof(log->text[0]), "%s", wide.c_str());
  std::snprintf(log->text[1], sizeof(log->text[1]), "%s", "WWW");
  // For blue, 0x40 x 0x80 / 255 is 64 x 128 / 255 = 32.1, which gives 0x20.
  log->colour[0] = 0xFF80FF40;
  scene->hudTint = 0xFFFF8080;
  log->readIndex = 0;
  log->writeIndex = 2;
  Draw(1.0f);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rgb, 0x808020u) << "0x80 x 0xFF, 0xFF x 0x80, 0x40 x 0x80, each over 255";
  // The wide line is drawn at 141 / width of its own width; the narrow one
  // at its full width.
  const auto spans = [&] {
    std::vector<float> out;
    for (const RecordedDraw& d : Draws())
      if (d.vertices.size() == 4 && d.stride == 24 && d.vertices[0].r != 0)
        out.push_back(PixelX(d.vertices[1].x) - PixelX(d.vertices[0].x));
    return out;
  };
  // Kept as a copy now, because spans() reads the current recording and the Mark() calls below
  // start it afresh.
  const std::vector<float> drawn = spans();
  ASSERT_EQ(drawn.size(), 2u);
  for (const char* text : {wide.c_str(), "WWW"}) {
    Mark();
    PushHiResLayout();
    DrawTaggedText(&global->text, 18, 100, text, 18, 1.0f, 1.0f, 99999, 0, 0xFFFFFF, 0);
    PopHiResLayout();
    const std::vector<float> full = spans();
    ASSERT_EQ(full.size(), 1u);
    // Comparing pointers is enough to know the wide text: the list holds the very pointer that
    // wide.c_str() returns, and the string isn't changed in between.
    const float expected = text == wide.c_str() ? 141.0f / static_cast<float>(width) : 1.0f;
    EXPECT_NEAR(drawn[text == wide.c_str() ? 0 : 1] / full[0], expected, 0.01f) << text;
  }
}

TEST_F(MessageLogTest, KeyItemMarkNeedsTheItemAndTheDisplayWord) {
  struct Case {
    int16_t count;
    int32_t display;
    bool drawn;
  };
  // Both conditions are needed: a count of 3 with the display word at 0 draws nothing, and neither
  // does the word alone with a count of 0.
  const Case cases[] = {{1, 1, true}, {0, 1, false}, {3, 0, false}};
  // An empty window leaves the mark alone.
  log->readIndex = log->writeIndex = 40;
  scene->ActiveParty[1] = 4;
  for (const Case& c : cases) {
    Mark();
    scene->itemCounts[683] = c.count;
    game->keyItemDisplay = c.display;
    Draw(0.6f);
    const std::vector<DrawnRect> marks = ListRects(Sheet(kBattleHudSheet));
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(marks.size(), c.drawn ? 1u : 0u) << c.count << " " << c.display;
    if (!c.drawn) continue;
    EXPECT_EQ(marks[0].x0, 4);
    // With the second party slot filled the mark's top is at 423, the same height as the column's
    // base for one extra row. The mark is 48 units square.
    EXPECT_EQ(marks[0].y0, 423);
    EXPECT_EQ(marks[0].x1, 52);
    EXPECT_EQ(marks[0].y1, 471);
    EXPECT_FLOAT_EQ(marks[0].u0 * kIconSheet, 128);
    EXPECT_FLOAT_EQ(marks[0].v1 * kIconSheet, 176);
    // The mark follows the HUD alpha: 0.6 x 255 = 153.
    EXPECT_EQ(marks[0].a, 153);
  }
}

TEST_F(MessageLogTest, PixelFlagIsPutBack) {
  log->readIndex = 0;
  log->writeIndex = 1;
  GraphicsHost& host = GetGraphicsHost();
  // Both starting states are tried, since a draw that left the flag at one fixed value would still
  // pass for the other.
  for (bool was : {false, true}) {
    host.SetPixelCoordMode(was);
    Draw(1.0f);
    EXPECT_EQ(host.IsPixelCoordMode(), was);
  }
  // The loop ends with the flag on, and the host is shared beyond this test.
  host.SetPixelCoordMode(false);
}

}  // namespace
