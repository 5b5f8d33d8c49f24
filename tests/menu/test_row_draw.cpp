// What the list rows and panes draw from the menu sheets besides their
// texts: the skill rating bars, the rows' mark cell and the caption's framed
// icon, read back from the recording headless device.
#include <cstdio>
#include <optional>
#include <vector>

#include "core/table/item_table.h"
#include "menu/chara_status.h"
#include "menu/item_list.h"
#include "menu/skill_menu.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "ui/window_draw.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

// A filled rectangle in menu units with its colour.
struct Fill {
  float x0, y0, x1, y1;
  uint32_t argb;
};

class RowDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    windows_.emplace(game);
    marks_ = tex->Create("t_mt1", 1024, 512, nullptr, nullptr, 0, 0);
    frames_ = tex->Create("t_ifwin", 256, 256, nullptr, nullptr, 0, 0);
    ASSERT_GE(marks_, 0);
    ASSERT_GE(frames_, 0);
    global->system_textures[kTexMenuParts1] = marks_;
    game->gameTextures[kWindowFrameSheet] = frames_;
    items_.resize(kItemRecordCount);
    for (int32_t id = 0; id < kCatalogueItemCount; ++id) items_[id].id = id;
    items_[3].name = "Sword";
    items_[3].iconNo = 2;
    game->items.records = items_.data();
    for (int32_t id = 0; id < kSkillCount; ++id) {
      SkillRecord& s = game->skills.records[id];
      s = SkillRecord{};
      s.id = id;
      s.levelIds[0] = s.levelIds[1] = -1;
      std::snprintf(s.name, sizeof s.name, "S%d", id);
    }
    SkillRecord& slash = game->skills.records[5];
    slash.nextExp[1] = 50;
    slash.ratings[0] = 0;
    slash.ratings[1] = 10;
    slash.ratings[2] = 3;
    slash.ratings[3] = 7;
    for (MemberBlock& m : scene->members) {
      for (SkillSlot& s : m.skills) s = {-1, 0, 0, -1};
    }
    scene->members[0].skills[0] = {5, 0, 1, 10};
  }
  void TearDown() override {
    game->items.records = nullptr;
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // The untextured rectangles drawn since Mark(), in menu units.
  std::vector<Fill> Fills() const {
    std::vector<Fill> fills;
    for (const RecordedDraw& d : Draws()) {
      if (d.stride != 16 || d.vertices.size() != 4) continue;
      const RecordedVertex& a = d.vertices[0];
      const RecordedVertex& z = d.vertices[3];
      fills.push_back({PixelX(a.x), PixelY(a.y), PixelX(z.x), PixelY(z.y),
                       uint32_t{a.a} << 24 | uint32_t{a.r} << 16 | uint32_t{a.g} << 8 | a.b});
    }
    return fills;
  }

  TexSlot marks_ = -1;
  TexSlot frames_ = -1;

private:
  std::optional<WindowPoolScope> windows_;
  std::vector<ItemRecord> items_;
};

void ExpectFills(const std::vector<Fill>& got, const std::vector<Fill>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x0, want[i].x0, 0.02f) << i;
    EXPECT_NEAR(got[i].y0, want[i].y0, 0.02f) << i;
    EXPECT_NEAR(got[i].x1, want[i].x1, 0.02f) << i;
    EXPECT_NEAR(got[i].y1, want[i].y1, 0.02f) << i;
    EXPECT_EQ(got[i].argb, want[i].argb) << i;
  }
}

TEST_F(RowDrawTest, RowRatingBarsFillByTheRatingAndScaleAboutTheRowCentre) {
  auto* row = MakeWindow<CKrQuiSkillListBtn>(WindowBlock("ROW").Size(480, 96));
  row->member = 0;
  row->slot = 0;
  row->shortcut = -1;
  row->colour = 0xFFFFFFFFu;
  struct Case {
    float scale;
    std::vector<Fill> fills;
  };
  // Ratings 0, 10, 3 and 7: the first bar stays black, the second is full.
  const Case cases[] = {
      {1.0f,
       {{324, 92, 432, 96, 0xFF000000u},
        {324, 100, 432, 104, 0xFF000000u},
        {324, 100, 432, 104, 0xFFFFFF00u},
        {324, 108, 432, 112, 0xFF000000u},
        {324, 108, 356.4f, 112, 0xFF00FFFFu},
        {324, 116, 432, 120, 0xFF000000u},
        {324, 116, 399.6f, 120, 0xFF00FF00u}}},
      {0.5f,
       {{332, 95, 386, 97, 0xFF000000u},
        {332, 99, 386, 101, 0xFF000000u},
        {332, 99, 386, 101, 0xFFFFFF00u},
        {332, 103, 386, 105, 0xFF000000u},
        {332, 103, 348.2f, 105, 0xFF00FFFFu},
        {332, 107, 386, 109, 0xFF000000u},
        {332, 107, 369.8f, 109, 0xFF00FF00u}}},
  };
  for (const Case& c : cases) {
    Mark();
    {
      const MenuUnitsScope units;
      row->DrawItem(gs, tex, &global->text, 100.0f, 50.0f, 1.0f, c.scale);
    }
    SCOPED_TRACE(c.scale);
    ExpectFills(Fills(), c.fills);
  }
  // Drawn by the window walk the row's place is taken in menu units too.
  row->params.x = 100.0f;
  row->params.y = 50.0f;
  row->alpha = 1.0f;
  row->drawPending = 1;
  Mark();
  row->Draw(gs, tex, &global->text);
  {
    SCOPED_TRACE("window walk");
    ExpectFills(Fills(), cases[0].fills);
  }
  // The remove entry and an empty slot draw their text only.
  for (const int32_t slot : {-2, 1}) {
    row->slot = slot;
    Mark();
    const MenuUnitsScope units;
    row->DrawItem(gs, tex, &global->text, 100.0f, 50.0f, 1.0f, 1.0f);
    EXPECT_TRUE(Fills().empty()) << slot;
  }
}

TEST_F(RowDrawTest, MarkedRowsShowTheMarkCell) {
  auto* skillRow = MakeWindow<CKrQuiSkillListBtn>(WindowBlock("ROW").Size(480, 96));
  skillRow->slot = -2;
  auto* itemRow = MakeWindow<CKrQuiItemListBtn>(WindowBlock("ROW").Size(480, 96));
  itemRow->entryId = 3;
  struct Case {
    CKrQuiListBtn* row;
    int32_t* mark;
    int32_t markValue;
    float scale;
    std::vector<float> corners;  // none without a mark
  };
  // The skill row's cell keeps its place and grows about its own centre;
  // the item row's scales about the row's centre as its other parts do.
  const Case cases[] = {
      {skillRow, &skillRow->markWord, 0, 1.0f, {}},
      {skillRow, &skillRow->markWord, 1, 1.0f, {459, 41, 555, 137}},
      {skillRow, &skillRow->markWord, 1, 0.5f, {483, 65, 531, 113}},
      {itemRow, &itemRow->markWord, 0, 1.0f, {}},
      {itemRow, &itemRow->markWord, 1, 1.0f, {459, 41, 555, 137}},
      {itemRow, &itemRow->markWord, 2, 0.5f, {399.5f, 69.5f, 447.5f, 117.5f}},
  };
  for (const Case& c : cases) {
    c.row->colour = 0xFFFFFFFFu;
    *c.mark = c.markValue;
    Mark();
    {
      const MenuUnitsScope units;
      c.row->DrawItem(gs, tex, &global->text, 100.0f, 50.0f, 1.0f, c.scale);
    }
    const std::vector<DrawnRect> cells = ListRects(marks_);
    SCOPED_TRACE(c.row == itemRow ? "item row" : "skill row");
    if (c.corners.empty()) {
      EXPECT_TRUE(cells.empty()) << c.scale;
      continue;
    }
    ASSERT_EQ(cells.size(), 1u) << c.scale;
    const DrawnRect& r = cells[0];
    EXPECT_EQ((std::vector<float>{r.x0, r.y0, r.x1, r.y1}), c.corners) << c.scale;
    EXPECT_NEAR(r.u0 * 1024.0f, 576.0f, 0.6f);
    EXPECT_NEAR(r.u1 * 1024.0f, 672.0f, 0.6f);
    EXPECT_NEAR(r.v0 * 512.0f, 96.0f, 0.6f);
    EXPECT_NEAR(r.v1 * 512.0f, 192.0f, 0.6f);
    EXPECT_EQ(r.r, 0xFF);
  }
}

// A weapon row marks its eight attribute values with icons 16 to 23 of the
// second condition sheet, right to left from attack: each a quarter cell cut
// from inside the sheet, so that the icons show under the clamped
// addressing the menus draw with, not only where the rows wrap.
TEST_F(RowDrawTest, AWeaponRowMarksItsAttributeValuesWithCellsInsideTheSecondSheet) {
  const TexSlot sheet = tex->Create("t_cond2", 128, 128, nullptr, nullptr, 0, 0);
  ASSERT_GE(sheet, 0);
  game->gameTextures[kCondIconSheet2] = sheet;
  ItemRecord* sword = scene->GetItemRecord(3);
  ASSERT_NE(sword, nullptr);
  sword->kind = 1;
  auto* row = MakeWindow<CKrQuiItemListBtn>(WindowBlock("ROW").Size(480, 96));
  row->entryId = 3;
  row->colour = 0xFFFFFFFFu;
  Mark();
  {
    const MenuUnitsScope units;
    row->DrawItem(gs, tex, &global->text, 100.0f, 50.0f, 1.0f, 1.0f);
  }
  std::vector<DrawnRect> icons;
  for (const DrawnRect& r : Sprites())
    if (r.slot == sheet) icons.push_back(r);
  ASSERT_EQ(icons.size(), 8u);
  // Attack, drain, critical, SP, poison, paralysis, freeze, flame: icons 16
  // to 23, four to a row of the sheet.
  for (size_t i = 0; i < icons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(icons[i].u0, 0.25f * static_cast<float>(i % 4), 0.01f);
    EXPECT_NEAR(icons[i].v0, 0.25f * static_cast<float>(i / 4), 0.01f);
    EXPECT_LE(icons[i].v1, 1.0f);
  }
  game->gameTextures[kCondIconSheet2] = -1;
}

TEST_F(RowDrawTest, TheInfoPaneDrawsItsBarsWhereItGlidesAndEmptyForNoSkill) {
  auto* info = MakeWindow<CKrQuiSkillInfo>(WindowBlock("SKILLINFO").At(40, 20).Size(300, 260));
  info->BindParts();
  info->colour = 0xFFFFFFFFu;
  struct Case {
    int32_t slot;
    float progress;  // -1 no glide
    float left, top;
    std::vector<float> filled;  // the bars' right ends over the tracks
  };
  // Gliding from (0, 0) half way: the place moves linearly.
  const Case cases[] = {
      {0, -1.0f, 152, 154, {264, 264, 185.6f, 230.4f}},
      {0, 3.5f, 132, 144, {244, 244, 165.6f, 210.4f}},
      {1, -1.0f, 152, 154, {}},
  };
  for (const Case& c : cases) {
    info->SetSkill(0, c.slot);
    info->moveProgress = c.progress;
    info->moveFrom[0] = info->moveFrom[1] = 0.0f;
    info->moveFromAlpha = 0.0f;
    info->alpha = 1.0f;
    info->drawPending = 1;
    Mark();
    info->Draw(gs, tex, &global->text);
    std::vector<Fill> want;
    const uint32_t colours[] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u};
    for (int32_t k = 0; k < 4; ++k) {
      const float y = c.top + 24.0f * static_cast<float>(k);
      want.push_back({c.left, y, c.left + 112.0f, y + 8.0f, 0xFF000000u});
      if (!c.filled.empty() && k != 0) want.push_back({c.left, y, c.filled[k], y + 8.0f, colours[k]});
    }
    SCOPED_TRACE(c.slot);
    SCOPED_TRACE(c.progress);
    ExpectFills(Fills(), want);
  }
  // Nothing when the pane was not due to draw.
  info->alpha = 1.0f;
  info->drawPending = 0;
  Mark();
  info->Draw(gs, tex, &global->text);
  EXPECT_TRUE(Fills().empty());
}

TEST_F(RowDrawTest, TheListShowsItsScrollBarPastFourEntriesAndTheEmptyTextByMode) {
  auto* list = MakeWindow<CKrQuiItemListMenu>(WindowBlock("LIST").At(100, 40).Size(480, 328));
  list->colour = 0xFFFFFFFFu;
  std::vector<int32_t> ids(20, 3);
  struct Case {
    int32_t count;
    int32_t mode;
    bool bar;
    const char* empty;  // the text drawn, or none
  };
  const Case cases[] = {
      {20, 0, true, nullptr},  {5, 0, true, nullptr}, {4, 0, false, nullptr},
      {3, 0, false, nullptr},  {0, 0, false, "T187"}, {0, 1, false, "T188"},
  };
  for (const Case& c : cases) {
    list->params.partValue = c.mode;
    list->SetList(ids.data(), nullptr, c.count, nullptr, 0);
    list->alpha = 1.0f;
    list->drawPending = 1;
    Mark();
    list->Draw(gs, tex, &global->text);
    const std::vector<Fill> fills = Fills();
    SCOPED_TRACE(c.count);
    if (c.bar) {
      // The track: 352 high, 468 right and 12 above the list, at half alpha.
      ASSERT_FALSE(fills.empty());
      EXPECT_NEAR(fills[0].x0, 568.0f, 0.02f);
      EXPECT_NEAR(fills[0].y0, 28.0f, 0.02f);
      EXPECT_NEAR(fills[0].y1, 380.0f, 0.02f);
      EXPECT_EQ(fills[0].argb & 0xFFFFFFu, 0u);
    } else {
      EXPECT_TRUE(fills.empty());
    }
    const std::vector<TextQuad> quads = TextQuads();
    EXPECT_EQ(quads.empty(), c.empty == nullptr);
    for (const TextQuad& q : quads) EXPECT_EQ(q.text, c.empty != nullptr ? c.empty : "");
  }
}

TEST_F(RowDrawTest, TheCaptionFramesTheItemIconAndDrawsOnlyWhenDue) {
  auto* caption = MakeWindow<CKrQuiItemCaption>(WindowBlock("ITEMCAPTION").At(40, 300).Size(880, 120));
  caption->colour = 0xFFFFFFFFu;
  caption->mode = CKrQuiItemCaption::kModeItem;
  caption->itemId = 3;
  caption->alpha = 1.0f;
  caption->drawPending = 1;
  Mark();
  caption->Draw(gs, tex, &global->text);
  const std::vector<DrawnRect> frame = ListRects(frames_);
  ASSERT_EQ(frame.size(), 9u);
  // A 66 x 66 frame at (0, -2) from the caption: its corners 16 texels of
  // (96, 16)..(144, 64).
  EXPECT_EQ((std::vector<float>{frame[0].x0, frame[0].y0}), (std::vector<float>{40, 298}));
  EXPECT_EQ((std::vector<float>{frame[8].x1, frame[8].y1}), (std::vector<float>{106, 364}));
  EXPECT_NEAR(frame[0].u0 * 256.0f, 96.0f, 0.01f);
  EXPECT_NEAR(frame[0].v0 * 256.0f, 16.0f, 0.01f);
  EXPECT_NEAR(frame[8].u1 * 256.0f, 144.0f, 0.01f);
  EXPECT_NEAR(frame[8].v1 * 256.0f, 64.0f, 0.01f);
  EXPECT_FALSE(TextQuads().empty()) << "the name line";

  // Not due to draw: nothing of its own.
  caption->drawPending = 0;
  Mark();
  caption->Draw(gs, tex, &global->text);
  EXPECT_TRUE(ListRects(frames_).empty());
  EXPECT_TRUE(TextQuads().empty());
}

TEST_F(RowDrawTest, TheStatusPanelCutsItsStrengthAndDefenceIconsFromTheSharedSheetByItsSize) {
  // The shared menu sheet is 1024 texels square (the scroll bar's thumb lies
  // at its far corner); the icons stand at texels 496..512 of it.
  const TexSlot menucom = tex->Create("t_menucom", 1024, 1024, nullptr, nullptr, 0, 0);
  ASSERT_GE(menucom, 0);
  global->system_textures[kTexMenuCommon] = menucom;
  auto* panel = MakeWindow<CKrQuiCharaStatus>(WindowBlock("STATUS").At(100, 50).Size(400, 160));
  ASSERT_NE(panel, nullptr);
  panel->SetMemberPlain(0);
  panel->alpha = 1.0f;
  panel->colour = 0xFFFFFFFFu;
  panel->drawPending = 1;
  Mark();
  panel->Draw(gs, tex, &global->text);
  const std::vector<DrawnRect> icons = ListRects(menucom);
  const float texels[2][4] = {{496, 0, 512, 32}, {496, 32, 512, 64}};
  ASSERT_EQ(icons.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const DrawnRect& r = icons[i];
    EXPECT_NEAR(r.u0 * 1024.0f, texels[i][0], 0.6f) << i;
    EXPECT_NEAR(r.v0 * 1024.0f, texels[i][1], 0.6f) << i;
    EXPECT_NEAR(r.u1 * 1024.0f, texels[i][2], 0.6f) << i;
    EXPECT_NEAR(r.v1 * 1024.0f, texels[i][3], 0.6f) << i;
    EXPECT_NEAR(r.x1 - r.x0, 16.0f, 0.6f) << i;
    EXPECT_NEAR(r.y1 - r.y0, 32.0f, 0.6f) << i;
  }
}

}  // namespace
