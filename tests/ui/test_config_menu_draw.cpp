// What the button cell of the button-assignment menus and the binding cell of
// the key-config menu draw, read back from the recording headless device.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "graphics/device/shader.h"
#include "input/button_assign.h"
#include "input/key_config.h"
#include "platform/input/key_codes.h"
#include "shell/pad_button_map.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/config_menu.h"
#include "ui/diary_list.h"
#include "ui/key_config_menu.h"
#include "ui/option_menus.h"
#include "ui/window_draw.h"

namespace {

using namespace platform::input;

// A sprite quad in menu units with its texels.
struct Quad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
  // Taken from the first vertex and compared exactly, unlike the coordinates.
  uint8_t a;
};

// Draws single buttons without opening a menu and turns the recorded vertices back into menu units
// and sheet texels. The binding-cell tests further down build on this fixture too.
class ConfigCellDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    // The pool scope needs the game, which is there only after the base set-up. That is why it is
    // held in an optional and filled here instead of being built with the fixture.
    windows_.emplace(game);
    sheet_ = tex->Create("menu_mt3", 1024, 1024, nullptr, nullptr, 0, 0);
    ASSERT_GE(sheet_, 0);
    InitButtonAssign(&game->buttonAssign, game);
    const int32_t defaults[] = {2, 1, 0, 3, 4, 5};
    for (int32_t tag = 0; tag < 6; ++tag) StoreButtonAssign(&game->buttonAssign, tag, defaults[tag]);
    // Key bindings and the key-config state are global, so they are emptied before each test, and
    // the state again afterwards.
    NoBindings();
    KeyConfig = {};
  }
  void TearDown() override {
    KeyConfig = {};
    // The windows go before the base class takes down the world they were made in.
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // A button at (100, 50), as its last update left it, with a back part
  // when asked.
  CKrQuiConfigBtn* Button(int32_t variant, bool withBack) {
    auto* b = MakeWindow<CKrQuiConfigBtn>(WindowBlock("ATTACKBTN").At(100, 50).Size(340, 82));
    if (withBack) {
      b->AllocChildren(1);
      b->SetChild(0, MakeWindow(WindowBlock("CONFIGBTNBACK").At(10, 20).Size(300, 40)));
    }
    // Runs after the back part has been attached, so that the button can find it among its
    // children.
    b->BindParts();
    b->variant = variant;
    b->alpha = 1.0f;
    b->active = 1;
    return b;
  }
  // Marks the recording first, so repeated calls in a loop each return their own quads. Draws from
  // another sheet or without exactly four vertices are passed over. Vertices 0 and 3 are opposite
  // corners, which is enough to describe an upright rectangle.
  std::vector<Quad> DrawButton(CKrQuiConfigBtn* b) {
    Mark();
    // Set by hand, since no update runs before the draw here.
    b->drawPending = 1;
    b->Draw(gs, tex, &global->text);
    std::vector<Quad> quads;
    for (const RecordedDraw& d : Draws()) {
      if (d.slot != sheet_ || d.vertices.size() != 4) continue;
      const RecordedVertex& a = d.vertices[0];
      const RecordedVertex& z = d.vertices[3];
      // The sprite path adds half a texel of its own.
      quads.push_back({PixelX(a.x), (a.y + 1.0f) * (kHeight / 2), PixelX(z.x), (z.y + 1.0f) * (kHeight / 2),
                       a.u * 1024.0f - 0.5f, a.v * 1024.0f - 0.5f, z.u * 1024.0f - 0.5f, z.v * 1024.0f - 0.5f, a.a});
    }
    return quads;
  }
  // The grey added to the last sprite drawn.
  float AddedGrey() const {
    // Reads the first draw since the mark, which is the glyph, and scales its added colour to
    // 0..255, so 0.4 becomes 102. The three channels must agree for the colour to be a grey.
    // Returns -1 when nothing was drawn.
    const std::vector<RecordedDraw> draws = Draws();
    if (draws.empty()) return -1.0f;
    const std::vector<float>& colours = draws[0].constants[kStageVertex].at(1);
    EXPECT_FLOAT_EQ(colours[4], colours[5]);
    EXPECT_FLOAT_EQ(colours[4], colours[6]);
    return std::round(colours[4] * 255.0f);
  }

  TexSlot sheet_ = -1;

private:
  std::optional<WindowPoolScope> windows_;
};

// Coordinates went through clip space and back, so they are compared with a small tolerance.
void ExpectQuad(const Quad& q, const Quad& want) {
  EXPECT_NEAR(q.x0, want.x0, 0.01f);
  EXPECT_NEAR(q.y0, want.y0, 0.01f);
  EXPECT_NEAR(q.x1, want.x1, 0.01f);
  EXPECT_NEAR(q.y1, want.y1, 0.01f);
  EXPECT_NEAR(q.u0, want.u0, 0.01f);
  EXPECT_NEAR(q.v0, want.v0, 0.01f);
  EXPECT_NEAR(q.u1, want.u1, 0.01f);
  EXPECT_NEAR(q.v1, want.v1, 0.01f);
  EXPECT_EQ(q.a, want.a);
}

TEST_F(ConfigCellDrawTest, TheGlyphFollowsTheButtonAndTheNameTheActionHoldingIt) {
  struct Case {
    int32_t value;
    float glyphTop;
    bool named;
    float nameU, nameV;
  };
  // The glyph rows on the sheet do not follow the button numbers: button 1 starts at texel 256 and
  // button 3 at 128. The name depends on the assignment, so button 1 shows guard because guard
  // holds it. Value 7 belongs to no action and gets the glyph of button 0 without a name.
  const Case cases[] = {
      {0, 64.5f, true, 704, 736},   // change
      {1, 256.5f, true, 480, 736},  // guard
      {2, 192.5f, true, 480, 704},  // attack
      {3, 128.5f, true, 704, 704},  // step
      {4, 320.5f, true, 480, 768},  // extra
      {5, 384.5f, true, 480, 800},  // skill
      {7, 64.5f, false, 0, 0},      // no battle action
  };
  CKrQuiConfigBtn* b = Button(0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    b->value = c.value;
    const std::vector<Quad> quads = DrawButton(b);
    ASSERT_EQ(quads.size(), c.named ? 2u : 1u);
    // The glyph stands at (261, 9) from the button's origin (100, 50) and is 64 units square. Its
    // texels run from 960.5 to 1023.5, half a texel inside the cell on both sides.
    ExpectQuad(quads[0], {361, 59, 425, 123, 960.5f, c.glyphTop, 1023.5f, c.glyphTop + 63.0f, 255});
    if (c.named)
      ExpectQuad(quads[1], {116, 73, 340, 105, c.nameU + 0.5f, c.nameV + 0.5f, c.nameU + 223.5f, c.nameV + 31.5f, 255});
  }
}

// Variant 1 keeps the sizes and texels of variant 0 but moves the parts: the glyph stands at (8,
// 11) and the name at (64, 27) from the button's origin.
TEST_F(ConfigCellDrawTest, APopupChoiceDrawsAtItsOwnPlaces) {
  CKrQuiConfigBtn* b = Button(1, false);
  b->value = 2;
  const std::vector<Quad> quads = DrawButton(b);
  ASSERT_EQ(quads.size(), 2u);
  ExpectQuad(quads[0], {108, 61, 172, 125, 960.5f, 192.5f, 1023.5f, 255.5f, 255});
  ExpectQuad(quads[1], {164, 77, 388, 109, 480.5f, 704.5f, 703.5f, 735.5f, 255});
}

// A scaled button grows about the centre of its back part, or about (293,
// 41) without one; a take-over glide blends the origin and the alpha.
TEST_F(ConfigCellDrawTest, TheButtonScalesAboutItsBackPartsCentreAndGlides) {
  struct Case {
    const char* what;
    bool withBack;
    float scale;
    float moveProgress;
    Quad glyph;
  };
  // With the back part the fixed point is (100 + 10 + 150, 50 + 20 + 20) = (260, 90). The glyph's
  // left edge, 361, lies 101 to the right of it, so scale 2 puts it at 260 + 202 = 462. Without
  // the back part the point is (393, 91) and the edge lands at 393 - 64 = 329.
  const Case cases[] = {
      {"back (10, 20) 300 x 40", true, 2.0f, -1.0f, {462, 28, 590, 156, 960.5f, 192.5f, 1023.5f, 255.5f, 255}},
      {"no back", false, 2.0f, -1.0f, {329, 27, 457, 155, 960.5f, 192.5f, 1023.5f, 255.5f, 255}},
      {"a quarter of the glide", false, 1.0f, 1.75f, {311, 34, 375, 98, 960.5f, 192.5f, 1023.5f, 255.5f, 127}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKrQuiConfigBtn* b = Button(0, c.withBack);
    b->value = 2;
    b->scale = c.scale;
    // A value of -1 means that no glide is running, and the moveFrom fields then have no effect.
    // At 1.75 the origin is half way from (0, 0) to (100, 50), which moves the glyph from 361 to
    // 311 and halves the alpha to 127.
    b->moveProgress = c.moveProgress;
    b->moveFrom[0] = 0.0f;
    b->moveFrom[1] = 0.0f;
    b->moveFromAlpha = 0.0f;
    const std::vector<Quad> quads = DrawButton(b);
    ASSERT_FALSE(quads.empty());
    ExpectQuad(quads[0], c.glyph);
  }
}

TEST_F(ConfigCellDrawTest, AFlashAndTheGlowLightTheGlyph) {
  // The flash rises by a fifth per step up to 5 and falls again after it: 2 gives 0.4, or 102, and
  // 9 gives 0.2, or 51. The glow is added and the sum is capped at 1. Flash 2 with glow 0.5 makes
  // 0.9, and 229.5 loses its fraction to become 229.
  const struct {
    int32_t flash;
    float glow;
    float grey;
  } cases[] = {{-1, 0.0f, 0}, {0, 0.0f, 0},    {2, 0.0f, 102}, {5, 0.0f, 255},
               {9, 0.0f, 51}, {-1, 2.0f, 255}, {2, 0.5f, 229}, {5, 0.5f, 255}};
  CKrQuiConfigBtn* b = Button(0, false);
  b->value = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.flash) + " " + std::to_string(c.glow));
    b->flash = c.flash;
    b->glow = c.glow;
    ASSERT_EQ(DrawButton(b).size(), 2u);
    EXPECT_EQ(AddedGrey(), c.grey);
  }
}

// The counter goes from 9 to -1 instead of reaching 10, and the eleventh update shows that it then
// rests there and does not start again.
TEST_F(ConfigCellDrawTest, TheFlashRunsTenUpdatesAndARefreshStopsIt) {
  CKrQuiConfigBtn* b = Button(0, false);
  b->flash = 0;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 11; ++i) {
    b->drawPending = 0;
    b->Update(0, 0, nullptr, -10000, -10000, 10000, 10000, 0);
    seen.push_back(b->flash);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1}));
  b->flash = 4;
  b->Refresh();
  EXPECT_EQ(b->flash, -1);
}

// ---- the key-config menu's binding cell ----

// What a binding cell showed: a cell of the button sheet, or a name.
struct Shown {
  // The defaults stand for a cell that drew nothing, which is what the capture test expects of the
  // other rows.
  int32_t column = -1, row = -1;
  std::string text;
  bool operator==(const Shown&) const = default;
};
// Lets a failed comparison print the cell or the name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  if (s.column >= 0) return out << "cell (" << s.column << ", " << s.row << ")";
  return s.text.empty() ? out << "nothing" : out << '"' << s.text << '"';
}

class KeyConfigCellDrawTest : public ConfigCellDrawTest {
protected:
  // Returns the first glyph taken from the button sheet and looks at the text only when there is
  // none, so a glyph hides any text drawn beside it.
  Shown DrawCell(int32_t configIndex) {
    auto* row = MakeWindow<CKrQuiDiaryListBtn>(WindowBlock("DIARYLISTBTN"));
    row->entryId = configIndex;
    Mark();
    DrawKeyConfigCell(row, gs, tex, &global->text, 30, 40, 1.0f, 1.0f);
    for (const DrawnRect& icon : Sprites()) {
      if (icon.slot != Sheet(kButtonGlyphSheet)) continue;
      // Takes off the half texel the sprite path adds. The sheet has 16 cells each way, so a left
      // edge of 9/16 gives column 9; rounding absorbs float error that a plain cast would turn
      // into 8.
      const float half = 0.5f / kButtonSheet;
      return {static_cast<int32_t>(std::lround((icon.u0 - half) * 16.0f)),
              static_cast<int32_t>(std::lround((icon.v0 - half) * 16.0f)), ""};
    }
    const std::vector<TextQuad> texts = TextQuads();
    std::string text;
    // The string is drawn twice, shadow first, so joining all the quads would give the text
    // doubled.
    for (size_t i = texts.size() / 2; i < texts.size(); ++i) text += texts[i].text;  // past the shadow
    return {-1, -1, text};
  }
};

TEST_F(KeyConfigCellDrawTest, TheCellShowsAGlyphOrTheBindingsName) {
  enum Kind { kKey, kMouse, kPad, kNone };
  const struct {
    const char* what;
    int32_t column;
    Kind kind;
    uint32_t code;
    Shown shown;
  } cases[] = {
      {"return", 0, kKey, DIK_RETURN, {0, 8, ""}},
      {"mouse button 3", 0, kMouse, 3, {7, 8, ""}},
      {"F10 has no glyph", 0, kKey, DIK_F10, {-1, -1, GetKeyNameText(DIK_F10)}},
      {"an empty keyboard slot", 0, kNone, 0, {-1, -1, "T558"}},
      {"pad button A", 1, kPad, 15, {9, 7, ""}},
  };
  SetPadType(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases bind the same action, so the binding of the case before must go first, or the
    // empty slot would still show it.
    NoBindings();
    KeyConfig.column = c.column;
    if (c.kind == kKey) SetKeyBinding("Enter", 0, c.code, 0);
    if (c.kind == kMouse) SetMouseBinding("Enter", 0, c.code, 0);
    if (c.kind == kPad) SetPadBinding("Enter", 0, c.code, 0);
    EXPECT_EQ(DrawCell(4), c.shown);
  }
}

TEST_F(KeyConfigCellDrawTest, DuringACaptureOnlyTheCapturedRowIsDrawn) {
  SetKeyBinding("Enter", 0, DIK_RETURN, 0);
  // Both rows get the same key, so a difference between them can come only from the capture. Once
  // capturing is 0 the row is drawn again, although capturedIndex still names the other one.
  SetKeyBinding(GetConfigActionName(5), 0, DIK_RETURN, 0);
  KeyConfig.column = 0;
  KeyConfig.capturing = 1;
  KeyConfig.capturedIndex = 4;  // "Enter"
  EXPECT_EQ(DrawCell(4), (Shown{0, 8, ""}));
  EXPECT_EQ(DrawCell(5), Shown{});
  KeyConfig.capturing = 0;
  EXPECT_EQ(DrawCell(5), (Shown{0, 8, ""}));
}

// ---- the extra-option menu's value cell ----

// The value stands at (194, 8) from the row, black, at 1.75 times the glyph
// size, whatever the row's own scale.
TEST_F(ConfigCellDrawTest, TheExtraOptionValueSitsAtItsPlaceInBlackAtOneAndThreeQuarters) {
  RegisterOptionMenuClasses();
  WindowBlock lines("EXOPTIONLIST");
  lines.Params().partValue = 8;
  auto* list = MakeWindow<CKrQuiDiaryListMenu>(lines);
  auto* row = MakeWindow<CKrQuiDiaryListBtn>(WindowBlock("DIARYLISTBTN").Size(520, 44));
  list->AllocChildren(1);
  list->SetChild(0, row);
  row->entryId = 0;  // the window size
  // With no entry text the value is the first string drawn, which the checks on texts[0] depend
  // on.
  row->entryText = "";
  for (const float scale : {1.0f, 1.25f}) {
    SCOPED_TRACE(scale);
    Mark();
    {
      // The scope covers just the drawing and ends before the quads are read back.
      const MenuUnitsScope units;
      row->DrawItem(gs, tex, &global->text, 30.0f, 40.0f, 1.0f, scale);
    }
    const std::vector<TextQuad> texts = TextQuads();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].x, 30.0f + 194.0f);
    EXPECT_EQ(texts[0].y, 40.0f + 8.0f);
    // That is 28 units for both scales, so the row's 1.25 must not reach the value.
    EXPECT_EQ(texts[0].size, 1.75f * 16.0f);
    EXPECT_EQ(texts[0].rgb, 0u);
  }
}

}  // namespace
