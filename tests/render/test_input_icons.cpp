// Input icons: the glyph tables, and what each drawer puts on the screen for
// a pad type and a binding: a cell of the button sheet, a name in shadowed
// text, or nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/device/shader.h"
#include "input/key_config.h"
#include "platform/input/key_codes.h"
#include "render/input_icons.h"
#include "tests/render/draw_world.h"

namespace {

using namespace platform::input;

constexpr const char* kAction = "Guard";

// What a drawer showed: a cell, a text, or nothing.
struct Shown {
  int32_t column = -1, row = -1;
  std::string text;
  bool operator==(const Shown&) const = default;
};
Shown Cell(int32_t column, int32_t row) { return {column, row, ""}; }
Shown Text(std::string text) { return {-1, -1, std::move(text)}; }
const Shown kNothing{};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  if (s.column >= 0) return out << "cell (" << s.column << ", " << s.row << ")";
  return s.text.empty() ? out << "nothing" : out << '"' << s.text << '"';
}

class InputIconTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    NoBindings();
  }

  // What the drawing showed at (30, 40) with scale 1.5, checked for its
  // place and size.
  Shown Drawn(const std::function<void()>& draw) {
    Mark();
    draw();
    const std::vector<DrawnRect> icons = Sprites();
    const std::vector<TextQuad> texts = TextQuads();
    EXPECT_LE(icons.size() + (texts.empty() ? 0 : 1), 1u) << "one icon or one name";
    if (!icons.empty()) {
      const DrawnRect& icon = icons[0];
      EXPECT_EQ(icon.slot, Sheet(kButtonGlyphSheet));
      EXPECT_NEAR(icon.x0, 30.0f, 1e-3);
      EXPECT_NEAR(icon.y0, 40.0f, 1e-3);
      EXPECT_NEAR(icon.x1, 54.0f, 1e-3);
      EXPECT_NEAR(icon.y1, 64.0f, 1e-3);
      EXPECT_EQ(icon.a, 127);
      const float half_texel = 0.5f / kButtonSheet;
      const float column = (icon.u0 - half_texel) * 16.0f, row = (icon.v0 - half_texel) * 16.0f;
      EXPECT_FLOAT_EQ(icon.u1 - icon.u0, 1.0f / 16.0f);
      EXPECT_FLOAT_EQ(icon.v1 - icon.v0, 1.0f / 16.0f);
      return Cell(static_cast<int32_t>(std::lround(column)), static_cast<int32_t>(std::lround(row)));
    }
    if (texts.empty()) return kNothing;
    // A shadowed name two units lower, 14/16 of the icon high: the shadow's
    // runs, then the text's.
    const size_t half = texts.size() / 2;
    const TextQuad& first = texts[half];
    EXPECT_EQ(first.x, 60.0f);
    EXPECT_EQ(first.y, 84.0f);
    EXPECT_EQ(first.size, 42.0f);
    std::string text;
    for (size_t i = half; i < texts.size(); ++i) text += texts[i].text;
    return Text(text);
  }

  Shown Action() {
    return Drawn([&] { DrawActionIcon(*game, kAction, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); });
  }
};

// ---- the glyph tables ----

TEST_F(InputIconTest, KeyGlyphsCoverNinetyFourCodes) {
  int32_t with_glyph = 0;
  for (int32_t code = -300; code < 300; ++code) {
    float u0 = -1, u1 = -1, v0 = -1, v1 = -1;
    if (!KeyGlyphCell(code, &u0, &u1, &v0, &v1)) {
      EXPECT_EQ(u0, -1.0f) << "untouched without a glyph";
      continue;
    }
    ++with_glyph;
    EXPECT_GE(code, 1);
    EXPECT_LE(code, 211);
    EXPECT_FLOAT_EQ(u1 - u0, 0.0625f);
    EXPECT_FLOAT_EQ(v1 - v0, 0.0625f);
  }
  EXPECT_EQ(with_glyph, 94);
}

TEST_F(InputIconTest, GlyphCellsOfKeysAndPadButtons) {
  using Lookup = bool (*)(int32_t, float*, float*, float*, float*);
  struct Case {
    const char* what;
    Lookup lookup;
    int32_t code;
    Shown cell;
  };
  const Case cases[] = {
      {"F1", KeyGlyphCell, DIK_F1, Cell(0, 0)},
      {"4", KeyGlyphCell, DIK_4, Cell(15, 0)},
      {"circumflex", KeyGlyphCell, DIK_CIRCUMFLEX, Cell(7, 1)},
      {"slash", KeyGlyphCell, DIK_SLASH, Cell(12, 4)},
      {"divide", KeyGlyphCell, DIK_DIVIDE, Cell(12, 4)},
      {"return", KeyGlyphCell, DIK_RETURN, Cell(0, 8)},
      {"keypad enter", KeyGlyphCell, DIK_NUMPADENTER, Cell(0, 8)},
      {"space", KeyGlyphCell, DIK_SPACE, Cell(0, 10)},
      {"insert", KeyGlyphCell, DIK_INSERT, Cell(0, 11)},
      {"delete", KeyGlyphCell, DIK_DELETE, Cell(11, 2)},
      {"equals", KeyGlyphCell, DIK_EQUALS, kNothing},
      {"F10", KeyGlyphCell, DIK_F10, kNothing},
      {"key 0", KeyGlyphCell, 0, kNothing},
      {"key 212", KeyGlyphCell, 212, kNothing},
      {"key -1", KeyGlyphCell, -1, kNothing},
      {"pad 0, style 1", PadGlyphCell1, 0, Cell(1, 6)},
      {"pad 4, style 0", PadGlyphCell0, 4, Cell(4, 8)},
      {"pad 4, style 1", PadGlyphCell1, 4, Cell(8, 6)},
      {"pad 14, style 0", PadGlyphCell0, 14, kNothing},
      {"pad 14, style 1", PadGlyphCell1, 14, kNothing},
      {"pad 14, style 2", PadGlyphCell2, 14, kNothing},
      {"pad 27, style 1", PadGlyphCell1, 27, kNothing},
      {"pad 27, style 2", PadGlyphCell2, 27, kNothing},
      {"pad 28, style 0", PadGlyphCell0, 28, kNothing},
      {"pad 28, style 1", PadGlyphCell1, 28, Cell(5, 6)},
      {"pad 28, style 2", PadGlyphCell2, 28, kNothing},
      {"pad 25, style 0", PadGlyphCell0, 25, kNothing},
      {"pad 25, style 1", PadGlyphCell1, 25, Cell(9, 0)},
      {"pad 26, style 2", PadGlyphCell2, 26, Cell(8, 7)},
      {"pad 47, style 1", PadGlyphCell1, 47, kNothing},
      {"pseudo 48, style 0", PadGlyphCell0, 48, Cell(11, 7)},
      {"pseudo 57, style 1", PadGlyphCell1, 57, Cell(0, 9)},
      {"pseudo 59, style 0", PadGlyphCell0, 59, Cell(10, 0)},
      {"pad 60, style 0", PadGlyphCell0, 60, kNothing},
      {"pad -1, style 2", PadGlyphCell2, -1, kNothing},
  };
  for (const Case& c : cases) {
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    const bool found = c.lookup(c.code, &u0, &u1, &v0, &v1);
    const Shown cell = found ? Cell(static_cast<int32_t>(u0 * 16), static_cast<int32_t>(v0 * 16)) : kNothing;
    EXPECT_EQ(cell, c.cell) << c.what;
  }
}

// Style 2 draws a pseudo button as the button it stands for; a chain that
// leads back into the pseudo buttons gives up without a glyph.
TEST_F(InputIconTest, StyleTwoFollowsThePseudoButtonsAliases) {
  float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  SetPadButtonAlias(48, 50, 0);
  SetPadButtonAlias(50, 19, 0);
  ASSERT_TRUE(PadGlyphCell2(48, &u0, &u1, &v0, &v1));
  EXPECT_EQ(u0 * 16, 1.0f);
  EXPECT_EQ(v0 * 16, 7.0f);
  SetPadButtonAlias(50, 0, 0);
  ASSERT_TRUE(PadGlyphCell2(48, &u0, &u1, &v0, &v1));
  EXPECT_EQ(u0 * 16, 1.0f) << "button 0";
  EXPECT_EQ(v0 * 16, 6.0f);
  SetPadButtonAlias(50, 48, 0);
  EXPECT_FALSE(PadGlyphCell2(48, &u0, &u1, &v0, &v1));
  SetPadButtonAlias(50, 14, 0);
  EXPECT_FALSE(PadGlyphCell2(48, &u0, &u1, &v0, &v1));
}

// ---- the drawers ----

TEST_F(InputIconTest, ActionIconsFollowThePadTypeAndTheBinding) {
  enum Kind { kPad, kKey, kMouse, kEmptyKeySlot, kNone };
  struct Case {
    const char* what;
    uint8_t pad_type;
    Kind kind;
    int32_t code;
    Shown shown;
  };
  const Case cases[] = {
      {"pad button A, style 0", 0, kPad, 15, Cell(9, 7)},
      {"pad button A, style 1", 1, kPad, 15, Cell(0, 6)},
      {"pad button A, pad type 3", 3, kPad, 15, Cell(13, 6)},
      {"pad button A, pad type 9", 9, kPad, 15, Cell(13, 6)},
      {"pad button 14", 0, kPad, 14, kNothing},
      {"pad button 28, style 1", 1, kPad, 28, Cell(5, 6)},
      {"pad button 28, style 0", 0, kPad, 28, kNothing},
      {"a key binding on a pad", 0, kKey, DIK_RETURN, kNothing},
      {"slash", 2, kKey, DIK_SLASH, Cell(12, 4)},
      {"divide", 2, kKey, DIK_DIVIDE, Cell(12, 4)},
      {"return", 2, kKey, DIK_RETURN, Cell(0, 8)},
      {"keypad enter", 2, kKey, DIK_NUMPADENTER, Cell(0, 8)},
      {"F10 has no glyph", 2, kKey, DIK_F10, Text(GetKeyNameText(DIK_F10))},
      {"a pad binding on the keyboard", 2, kPad, 15, kNothing},
      {"mouse button 3", 2, kMouse, 3, Cell(7, 8)},
      {"mouse button 5", 2, kMouse, 5, Cell(9, 8)},
      {"mouse button 6", 2, kMouse, 6, Text("Button 3")},
      {"the wheel turned away", 2, kMouse, 1, Text("Wheel up")},
      {"the wheel turned back", 2, kMouse, 2, Text("Wheel down")},
      {"an emptied key slot", 2, kEmptyKeySlot, 0, Text(GetKeyNameText(0))},
      {"no binding", 2, kNone, 0, kNothing},
      {"no binding on a pad", 0, kNone, 0, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoBindings();
    SetPadType(c.pad_type);
    switch (c.kind) {
      case kPad: SetPadBinding(kAction, 0, static_cast<uint32_t>(c.code), 0); break;
      case kKey: SetKeyBinding(kAction, 0, static_cast<uint32_t>(c.code), 0); break;
      case kMouse: SetMouseBinding(kAction, 0, static_cast<uint32_t>(c.code), 0); break;
      case kEmptyKeySlot:
        SetKeyBinding(kAction, 0, DIK_A, 0);
        ClearKeyBinding(kAction, 0, 0);
        break;
      case kNone: break;
    }
    EXPECT_EQ(Action(), c.shown);
    const bool use_pad = c.pad_type != 2;
    EXPECT_EQ(DrawBindingIcon(*game, use_pad ? 1 : 0, 0, kAction, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0) != 0,
              c.shown != kNothing);
  }
}

TEST_F(InputIconTest, PadIconsAreFixedCellsOrTheMinimapButton) {
  SetPadButtonAlias(57, 21, 0);
  struct Case {
    int32_t kind;
    uint8_t pad_type;
    Shown shown;
  };
  const Case cases[] = {
      {0, 2, Cell(11, 6)}, {1, 0, Cell(7, 8)}, {2, 5, Cell(8, 8)},   {3, 0, Cell(14, 7)}, {3, 1, Cell(8, 6)},
      {3, 3, Cell(3, 7)},  {3, 2, kNothing},   {3, 4, kNothing},     {4, 0, kNothing},    {-1, 0, kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " on pad type " + std::to_string(c.pad_type));
    SetPadType(c.pad_type);
    EXPECT_EQ(Drawn([&] { DrawPadIcon(*game, c.kind, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }), c.shown);
  }
}

TEST_F(InputIconTest, PadButtonIconsUseStyleTwoForTheKeyboardToo) {
  struct Case {
    uint8_t pad_type;
    int32_t button;
    Shown shown;
  };
  for (const Case& c : {Case{0, 16, Cell(10, 7)}, Case{1, 16, Cell(14, 5)}, Case{2, 16, Cell(14, 6)},
                        Case{3, 16, Cell(14, 6)}, Case{0, 27, kNothing}}) {
    SCOPED_TRACE(std::to_string(c.button) + " on pad type " + std::to_string(c.pad_type));
    SetPadType(c.pad_type);
    bool result = false;
    EXPECT_EQ(Drawn([&] { result = DrawPadButtonIcon(*game, c.button, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }),
              c.shown);
    EXPECT_EQ(result, c.shown != kNothing);
  }
}

TEST_F(InputIconTest, KeysWithoutAGlyphShowTheirName) {
  for (const int32_t code : {0, 212, -5, static_cast<int32_t>(DIK_EQUALS)}) {
    SCOPED_TRACE(code);
    bool result = false;
    EXPECT_EQ(Drawn([&] { result = DrawKeyIcon(*game, code, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }),
              Text(GetKeyNameText(static_cast<uint32_t>(code))));
    EXPECT_TRUE(result);
  }
}

// The mouse-button text is data: only a single "%d" takes the number, any
// other "%" is shown as it stands, and the text is cut at 127 characters.
TEST_F(InputIconTest, MouseButtonTextsNeverReachAFormatter) {
  struct Case {
    std::string text;
    int32_t button;
    std::string shown;
  };
  const Case cases[] = {
      {"Button %d!", 6, "Button 3!"},
      {"%d", 0, "-3"},
      {"%s%n", 6, "%s%n"},
      {"%d of %d", 6, "%d of %d"},
      {"100%", 6, "100%"},
      {"%x", 7, "%x"},
      {std::string(200, 'M'), 6, std::string(127, 'M')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteSystemTexts({{576, c.text}});
    EXPECT_EQ(Drawn([&] { DrawMouseIcon(*game, c.button, 30, 40, 0.5f, 1.5f, 0xFFFFFFFF, 0); }), Text(c.shown));
  }
}

// The multiply and add colours reach the sprite; alpha goes to the vertices.
TEST_F(InputIconTest, IconsCarryTheColourAndTheAddedColour) {
  DrawKeyIcon(*game, DIK_A, 30, 40, 1.0f, 1.0f, 0x80FF0000, 0x000000FF);
  const std::vector<RecordedDraw> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<std::vector<float>>& uploads = draws[0].constants[kStageVertex];
  ASSERT_GE(uploads.size(), 2u);
  const std::vector<float> expected = {1.0f, 0.0f, 0.0f, 128.0f / 255.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  ASSERT_EQ(uploads[1].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(uploads[1][i], expected[i]) << i;
  EXPECT_EQ(draws[0].vertices[0].a, 255);
}

}  // namespace
