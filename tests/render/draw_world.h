// A started program with everything the text and icon drawers read: the
// sample font in the glyph cache, the text renderer and the icon sheets as
// white textures made in memory, the system texts of the input icons, the
// input manager and a game scene; drawing open on cue 0 at a render size of
// 960 x 540, two render pixels a virtual unit. What was drawn since Mark()
// reads back from the cue and the headless device.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/table/text_db.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "graphics/cue/command_cue.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/gpu/gpu.h"
#include "platform/os.h"
#include "platform/window/window.h"
#include "render/font2.h"
#include "render/text_encoding.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "tests/support/glyph_cell_text.h"
#include "tests/support/font_release.h"
#include "tests/support/font_writer.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/shell_fixture.h"
#include "tests/support/started_program.h"
#include "tests/support/table_writer.h"
#include "tests/support/test_lang_path.h"

// A glyph-cache run as drawn, in render pixels.
struct TextQuad {
  std::string text;
  float x, y;   // the bottom edge's left end and the top
  float size;   // height
  float slant;  // how far the top edge stands right of the bottom one
  uint32_t rgb;
  uint8_t alpha;
};

// A 2D rectangle or sprite as drawn: its texture and its corners.
struct DrawnRect {
  int32_t slot;
  float x0, y0, x1, y1;  // 2D units of the layout (render pixels for the 2D lists)
  float u0, v0, u1, v1;  // fractions of the texture
  uint8_t r, g, b, a;
};

class DrawWorldTest : public ShellTest {
protected:
  static constexpr int32_t kWidth = 960, kHeight = 540;

  // Sheet sizes: the drawers' texture coordinates are fractions of these.
  static constexpr int32_t kButtonSheet = 256, kRuneSheetW = 512, kRuneSheetH = 256, kTinySheet = 64,
                           kAsciiSheetW = 1024, kAsciiSheetH = 256, kIconSheet = 256, kSkillSheet = 512;

  void SetUp() override {
    ShellTest::SetUp();
    platform::window::HeadlessReset();
    platform::gpu::headless::Reset();
    platform::UseManualClock(true, 1000000);
    global = StartProgram(kWidth, kHeight);
    ASSERT_NE(global, nullptr);
    game = global->game;
    scene = std::make_unique<GameMain>();
    scene->game = game;
    game->gameMain = scene.get();
    gs = &global->kernel;
    tex = &global->tex_mgr;

    MakeSheets();
    dir_.Write("font.itf", WriteFont(SampleFont()));
    ASSERT_TRUE(Font2Init(&global->font, gs, 72, (dir_ / "font.itf").c_str(), nullptr, nullptr));
    InitTextRenderer(&global->text, gs, Sheet(kTexSmallFont), Sheet(kTexFaceNames), Sheet(kTexRuneFont),
                     Sheet(kTexConsoleButtons), &global->font);
    WriteSystemTexts();

    gs->can_draw = 1;
    DrawMask = kDrawCue0Open;
    gs->frame_counter += 2;
    Mark();
  }

  void TearDown() override {
    DrawMask = 0;
    if (global != nullptr) {
      FreeTextDbs();
      ReleaseFont2(global->font);
      game->gameMain = nullptr;
      global->ShutDown();
    }
    platform::UseManualClock(false);
    ShellTest::TearDown();
  }

  TexSlot Sheet(int32_t which) const { return global->system_textures[which]; }

  // Forgets what was drawn so far; a test that draws much marks as it goes.
  void Mark() {
    gs->FlushCues();
    gs->frame_counter += 2;
    first_command_ = gs->cues.cue[0].write;
  }

  std::vector<RecordedDraw> Draws() const { return RecordedDraws(*gs, *tex, 0, first_command_); }

  // The glyph-cache runs drawn since Mark(), in order.
  std::vector<TextQuad> TextQuads() const {
    std::vector<TextQuad> quads;
    for (const RecordedDraw& d : Draws()) {
      const Font2Cell* cell = CellOf(d.slot);
      if (cell == nullptr || d.vertices.size() != 4) continue;
      const RecordedVertex& top = d.vertices[0];
      const RecordedVertex& bottom = d.vertices[2];
      quads.push_back({CellText(*cell), PixelX(bottom.x), PixelY(top.y), PixelY(bottom.y) - PixelY(top.y),
                       PixelX(top.x) - PixelX(bottom.x), uint32_t{top.r} << 16 | uint32_t{top.g} << 8 | top.b,
                       top.a});
    }
    return quads;
  }

  // Rectangles of the 2D lists (two triangles each) drawn since Mark() with
  // the slot, corners in render pixels.
  std::vector<DrawnRect> ListRects(TexSlot slot) const {
    std::vector<DrawnRect> rects;
    for (const RecordedDraw& d : Draws()) {
      if (d.slot != slot || d.stride != 24) continue;
      for (size_t i = 0; i + 6 <= d.vertices.size(); i += 6) {
        // Each rectangle: (top-left, top-right, bottom-left) and
        // (top-right, bottom-right, bottom-left).
        const RecordedVertex& a = d.vertices[i];
        const RecordedVertex& b = d.vertices[i + 4];
        rects.push_back({d.slot, PixelX(a.x), PixelY(a.y), PixelX(b.x), PixelY(b.y), a.u, a.v, b.u, b.v, a.r, a.g,
                         a.b, a.a});
      }
    }
    return rects;
  }

  // Sprites drawn through the polygon path since Mark() (a strip of four),
  // corners in virtual units.
  std::vector<DrawnRect> Sprites() const {
    std::vector<DrawnRect> sprites;
    for (const RecordedDraw& d : Draws()) {
      if (d.vertices.size() != 4 || CellOf(d.slot) != nullptr) continue;
      const RecordedVertex& a = d.vertices[0];
      const RecordedVertex& b = d.vertices[3];
      sprites.push_back({d.slot, (a.x + 1.0f) * 240.0f, (a.y + 1.0f) * 135.0f, (b.x + 1.0f) * 240.0f,
                         (b.y + 1.0f) * 135.0f, a.u, a.v, b.u, b.v, a.r, a.g, a.b, a.a});
    }
    return sprites;
  }

  static float PixelX(float clip) { return std::round((clip + 1.0f) * (kWidth / 2) * 100.0f) / 100.0f; }
  static float PixelY(float clip) { return std::round((1.0f - clip) * (kHeight / 2) * 100.0f) / 100.0f; }

  // A Shift-JIS string from its bytes.
  static std::string Sjis(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
  }

  // Bindings on device 0: none but those the test sets.
  static void NoBindings() {
    ClearKeyBindings(0);
    ClearPadBindings(0);
  }
  static void SetPadType(uint8_t type) { GetSystemData().SetByte(kSysPadType, type); }

  CGLOBAL* global = nullptr;
  CGame* game = nullptr;
  std::unique_ptr<GameMain> scene;
  GraphicSystem* gs = nullptr;
  CTexMgr* tex = nullptr;

private:
  const Font2Cell* CellOf(TexSlot slot) const {
    const Font2& font = global->font;
    for (int32_t i = 0; i < font.capacity; ++i)
      if (font.cells[i].texture == slot && slot >= 0) return &font.cells[i];
    return nullptr;
  }
  // The Shift-JIS text of a cell's glyph codes.
  static std::string CellText(const Font2Cell& cell) { return GlyphCellText(cell); }

  void MakeSheets() {
    struct Made {
      int32_t which;
      const char* name;
      int32_t width, height;
    };
    const Made system[] = {{kTexSmallFont, "t_small", 256, 256},
                           {kTexRuneFont, "t_rune", kRuneSheetW, kRuneSheetH},
                           {kTexFaceNames, "t_tiny", kTinySheet, kTinySheet * 2},
                           {kTexConsoleButtons, "t_console", 256, 256},
                           {kButtonGlyphSheet, "t_button", kButtonSheet, kButtonSheet},
                           {kItemIconSheet, "t_item0", kIconSheet, kIconSheet},
                           {kItemIconSheet2, "t_item1", kIconSheet, kIconSheet},
                           {kAsciiDigitSheet, "t_ascii", kAsciiSheetW, kAsciiSheetH},
                           {kSkillIconSheet, "t_skill", kSkillSheet, kSkillSheet},
                           {kBattleHudSheet, "t_battle", kIconSheet, kIconSheet}};
    for (const Made& m : system) {
      global->system_textures[m.which] = tex->Create(m.name, m.width, m.height, nullptr, nullptr, 0, 0);
      ASSERT_GE(global->system_textures[m.which], 0) << m.name;
    }
    game->gameTextures[kGameTexSystem01] = tex->Create("t_sys01", kIconSheet, kIconSheet, nullptr, nullptr, 0, 0);
    game->gameTextures[kCondIconSheet] = tex->Create("t_cond1", kIconSheet, kIconSheet, nullptr, nullptr, 0, 0);
    game->gameTextures[kCondIconSheet2] = tex->Create("t_cond2", kIconSheet, kIconSheet, nullptr, nullptr, 0, 0);
  }

protected:
  // The system texts: 558 (no key), 574 to 576 (the mouse) and the key
  // names from 577, each "T<row>" unless given.
  void WriteSystemTexts(const std::map<int32_t, std::string>& given = {}) {
    std::vector<std::string> texts(700);
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "T" + std::to_string(i);
    texts[574] = "Wheel up";
    texts[575] = "Wheel down";
    texts[576] = "Button %d";
    for (const auto& [row, text] : given) texts[static_cast<size_t>(row)] = text;
    std::vector<const char*> rows;
    for (const std::string& t : texts) rows.push_back(t.c_str());
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(rows, true));
    LoadSystemText(lang_);
  }

private:
  TestLangPath lang_{dir_.Path(), "en"};
  int32_t first_command_ = 0;
};
