// What the memory gallery draws in sprites besides its parts: the party
// icons of a record and the collection ratio's digits, read back from the
// recording headless device.
#include <optional>
#include <string>
#include <vector>

#include "actor/game_state.h"
#include "game/records/records.h"
#include "menu/memory_menu.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

class MemoryDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    windows_.emplace(game);
    faces_ = tex->Create("t_minface", 256, 128, nullptr, nullptr, 0, 0);
    digits_ = tex->Create("t_digits", 1024, 512, nullptr, nullptr, 0, 0);
    ASSERT_GE(faces_, 0);
    ASSERT_GE(digits_, 0);
    game->gameTextures[kGameTexMinFace] = faces_;
  }
  void TearDown() override {
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // Each drawn sprite: its corners in menu units (two of the sprite
  // readback's units), its texel corners on a sheet of the size, its alpha
  // byte.
  struct Cell {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    int a;
  };
  std::vector<Cell> Cells(TexSlot slot, float sheetW, float sheetH) const {
    std::vector<Cell> cells;
    for (const DrawnRect& r : Sprites()) {
      if (r.slot != slot) continue;
      // Less the half texel that sprites sample at.
      cells.push_back({2.0f * r.x0, 2.0f * r.y0, 2.0f * r.x1, 2.0f * r.y1, r.u0 * sheetW - 0.5f, r.v0 * sheetH - 0.5f, r.u1 * sheetW - 0.5f,
                       r.v1 * sheetH - 0.5f, r.a});
    }
    return cells;
  }
  static void ExpectCells(const std::vector<Cell>& got, const std::vector<Cell>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
      const Cell& g = got[i];
      const Cell& w = want[i];
      EXPECT_NEAR(g.x0, w.x0, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.y0, w.y0, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.x1, w.x1, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.y1, w.y1, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.u0, w.u0, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.v0, w.v0, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.u1, w.u1, 0.01f) << what << " " << i;
      EXPECT_NEAR(g.v1, w.v1, 0.01f) << what << " " << i;
      EXPECT_EQ(g.a, w.a) << what << " " << i;
    }
  }

  TexSlot faces_ = -1;
  TexSlot digits_ = -1;

private:
  std::optional<WindowPoolScope> windows_;
};

TEST_F(MemoryDrawTest, PartyIconsAreTheSmallFacesOfTheMaskLeftToRight) {
  struct Case {
    const char* what;
    uint32_t mask;
    float x, y, scale, alpha;
    std::vector<Cell> cells;
  };
  const Case cases[] = {
      {"nobody", 0u, 10.0f, 10.0f, 1.0f, 1.0f, {}},
      {"members above 9 are none", 1u << 10 | 1u << 31, 10.0f, 10.0f, 1.0f, 1.0f, {}},
      // Width int(16.8) = 16, height int(22.4) = 22, 4 apart; the place
      // truncated.
      {"two at a boss panel's scale",
       1u << 1 | 1u << 6,
       100.7f,
       50.9f,
       0.35f,
       1.0f,
       {{100, 50, 116, 72, 48, 0, 95, 62, 255}, {120, 50, 136, 72, 48, 64, 95, 126, 255}}},
      {"first and last at a ranking row's scale",
       1u << 0 | 1u << 9,
       10.0f,
       20.0f,
       0.6f,
       0.5f,
       {{10, 20, 38, 58, 0, 0, 47, 62, 127}, {42, 20, 70, 58, 192, 64, 239, 126, 127}}},
  };
  for (const Case& c : cases) {
    Mark();
    DrawPartyIcons(c.mask, c.x, c.y, c.scale, c.alpha);
    ExpectCells(Cells(faces_, 256.0f, 128.0f), c.cells, c.what);
  }
  game->gameTextures[kGameTexMinFace] = -1;
  Mark();
  DrawPartyIcons(1u, 0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_TRUE(Draws().empty()) << "no sheet, no icons";
}

TEST_F(MemoryDrawTest, TheRatioDrawsItsDigitsEndingBesideTheWindowAndGlidesWithIt) {
  auto* ratio = MakeWindow<CKrQuiMemoryCollectRatio>(WindowBlock("MEMCP").At(100, 200));
  ASSERT_NE(ratio, nullptr);
  const auto draw = [&] {
    ratio->alpha = 1.0f;
    ratio->drawPending = 1;
    Mark();
    ratio->Draw(gs, tex, &global->text);
  };
  ratio->value = 50;
  draw();
  EXPECT_TRUE(ListRects(digits_).empty()) << "no digit sheet";

  ratio->digitSheet = digits_;
  struct Case {
    int32_t value;
    float glide;  // the take-over's progress, -1 none
    std::vector<Cell> cells;
  };
  // Digit k of n moved right by 188 + 24 (k - n); digit d's texels from
  // 512.5 + 32 d to 543.5 + 32 d across, 320.5 to 383.5 down.
  const Case cases[] = {
      {0, -1.0f, {{264, 200, 296, 264, 512.5f, 320.5f, 543.5f, 383.5f, 255}}},
      {50,
       -1.0f,
       {{240, 200, 272, 264, 672.5f, 320.5f, 703.5f, 383.5f, 255},
        {264, 200, 296, 264, 512.5f, 320.5f, 543.5f, 383.5f, 255}}},
      {100,
       -1.0f,
       {{216, 200, 248, 264, 544.5f, 320.5f, 575.5f, 383.5f, 255},
        {240, 200, 272, 264, 512.5f, 320.5f, 543.5f, 383.5f, 255},
        {264, 200, 296, 264, 512.5f, 320.5f, 543.5f, 383.5f, 255}}},
      // Halfway by the square root of 1.75 / 7 from a rectangle at 0 with
      // alpha 0: every edge and the alpha halved.
      {7, 1.75f, {{50 + 164, 100, 66 + 164, 132, 736.5f, 320.5f, 767.5f, 383.5f, 127}}},
  };
  for (const Case& c : cases) {
    ratio->value = c.value;
    ratio->moveProgress = c.glide;
    for (float& edge : ratio->moveFrom) edge = 0.0f;
    ratio->moveFromAlpha = 0.0f;
    draw();
    ExpectCells(Cells(digits_, 1024.0f, 512.0f), c.cells, std::to_string(c.value).c_str());
  }
}

TEST_F(MemoryDrawTest, TheBossPanelShowsEachBattlesBestTimeAndPartyAtTheDifficulty) {
  SealRecords();
  SetRecord(1, 1, 6165, 1u << 2 | 1u << 3);
  SetRecord(4, 1, 1860, 1u << 0);
  auto* panel = MakeWindow<CKrQuiMemoryContents>(WindowBlock("MCONTENTS2"));
  ASSERT_NE(panel, nullptr);
  panel->kind = 1;
  panel->AllocChildren(2);
  panel->SetChild(0, MakeWindow(WindowBlock("CELL")));
  panel->SetChild(1, MakeWindow(WindowBlock("CELL").At(300, 0)));
  struct Shown {
    std::string text;
    uint32_t rgb;
  };
  const auto draw = [&] {
    for (CKrQuiWindowBase* w : {static_cast<CKrQuiWindowBase*>(panel), panel->GetChild(0), panel->GetChild(1)}) {
      w->alpha = 1.0f;
      w->drawPending = 1;
    }
    Mark();
    panel->Draw(gs, tex, &global->text);
    std::vector<Shown> shown;
    for (const TextQuad& q : TextQuads()) {
      if (q.rgb != 0) shown.push_back({q.text, q.rgb});  // less the shadows
    }
    return shown;
  };
  struct Case {
    int32_t level;
    uint32_t fresh;  // battles with a new record at the level
    uint32_t counter;
    std::vector<Shown> texts;
    std::vector<Cell> icons;
  };
  // Times of 30 frames a second; icons at the cell's place + (84 - 27,
  // 144 + 10) at scale 0.35; a new record pulses green by the counter.
  const Case cases[] = {
      {1,
       0u,
       0u,
       {{"3:25:50", 0xFFFFFF}, {"--:--:--", 0xFFFFFF}},
       {{57, 154, 73, 176, 96, 0, 143, 62, 255}, {77, 154, 93, 176, 144, 0, 191, 62, 255}}},
      {4, 0u, 0u, {{"1:02:00", 0xFFFFFF}, {"--:--:--", 0xFFFFFF}}, {{57, 154, 73, 176, 0, 0, 47, 62, 255}}},
      {4, 1u << 1, 16u, {{"1:02:00", 0x7FFF7F}, {"--:--:--", 0xFFFFFF}}, {{57, 154, 73, 176, 0, 0, 47, 62, 255}}},
      {4, 1u << 1, 40u, {{"1:02:00", 0xBFFFBF}, {"--:--:--", 0xFFFFFF}}, {{57, 154, 73, 176, 0, 0, 47, 62, 255}}},
  };
  for (const Case& c : cases) {
    SetDifficulty(c.level);
    ClearRecordFlags();
    if (c.fresh != 0) SetRecordFlag(c.level, 1, 1);
    scene->PlayTimeTicks = c.counter;
    const std::vector<Shown> shown = draw();
    ASSERT_EQ(shown.size(), c.texts.size()) << c.level;
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.texts[i].text) << c.level << " " << i;
      EXPECT_EQ(shown[i].rgb, c.texts[i].rgb) << c.level << " " << i;
    }
    ExpectCells(Cells(faces_, 256.0f, 128.0f), c.icons, std::to_string(c.level).c_str());
  }
  ClearRecordFlags();
}

}  // namespace
