// What the diary's library panes draw beside their parts: the monster's
// picture and weakness, and the two columns of the drop list, read back
// from the recording headless device.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/table/char_table.h"
#include "menu/diary_library.h"
#include "tests/render/draw_world.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"

namespace {

// The pool scope is built on `game`, so it is made after the base SetUp and dropped before the
// base TearDown. It sits in an optional so that its lifetime can follow those two calls instead of
// the fixture object's own.
class LibraryDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    windows_.emplace(game);
  }
  void TearDown() override {
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // A Draw can clear drawPending, as the end of the picture test checks, so the tests arm a pane
  // again before drawing it another time.
  static void ReadyToDraw(CKrQuiWindowBase* w) {
    w->alpha = 1.0f;
    w->drawPending = 1;
  }

  // The monster pane with WEAK at (200, 100), text size 16, and MONSWINDOW
  // at (10, 20).
  CKrQuiMonsterContents* MonsterPane() {
    auto* pane = MakeWindow<CKrQuiMonsterContents>(WindowBlock("MCONTENTS"));
    pane->AllocChildren(CKrQuiMonsterContents::kParts);
    // Child k takes the name kPartNames[k], so the pane gets its parts in its own order. BindParts
    // must come after the loop, once the children are in place.
    for (int32_t k = 0; k < CKrQuiMonsterContents::kParts; ++k) {
      WindowBlock b(CKrQuiMonsterContents::kPartNames[k]);
      if (std::string(b.Params().name) == "WEAK") b.At(200, 100).Params().textSize = 16.0f;
      if (std::string(b.Params().name) == "MONSWINDOW") b.At(10, 20);
      pane->SetChild(k, MakeWindow(b));
    }
    pane->BindParts();
    return pane;
  }

  std::optional<WindowPoolScope> windows_;
};

TEST_F(LibraryDrawTest, TheWeaknessIsItsIconOrTheNoWeaknessTextOrDashes) {
  CKrQuiMonsterContents* pane = MonsterPane();
  ASSERT_NE(pane, nullptr);
  // The sample font has no box-drawing glyphs for the dashes of weakness 0.
  pane->weakness = -1;
  ReadyToDraw(pane);
  Mark();
  pane->Draw(gs, tex, &global->text);
  const std::vector<TextQuad> quads = TextQuads();
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].text, "T120");
  EXPECT_EQ(quads[0].x, 326.0f) << "WEAK's x plus 126";
  EXPECT_EQ(quads[0].y, 100.0f);
  EXPECT_EQ(quads[0].rgb, 0x000000u);
  EXPECT_TRUE(ListRects(global->system_textures[kBattleHudSheet]).empty());
  for (int32_t kind : {24, 25, 26}) {
    pane->weakness = kind;
    ReadyToDraw(pane);
    Mark();
    pane->Draw(gs, tex, &global->text);
    EXPECT_TRUE(TextQuads().empty());
    const std::vector<DrawnRect> sprites = ListRects(global->system_textures[kBattleHudSheet]);
    ASSERT_EQ(sprites.size(), 1u) << kind;
    const DrawnRect& s = sprites[0];
    // From WEAK at (200, 100) the icon starts 122 to the right and 2 above, and is 26 square: 322
    // + 26 = 348 and 98 + 26 = 124.
    EXPECT_EQ((std::vector<float>{s.x0, s.y0, s.x1, s.y1}), (std::vector<float>{322, 98, 348, 124})) << kind;
    // The kind picks a 32-texel column of the 512-texel sheet: 24 gives 32 to 64, 25 gives 64 to
    // 96, and 26 gives 96 to 128. The row stays at 128 to 160.
    EXPECT_FLOAT_EQ(s.u0 * 512.0f, static_cast<float>(32 + 32 * (kind - 24)));
    EXPECT_FLOAT_EQ(s.u1 * 512.0f, static_cast<float>(64 + 32 * (kind - 24)));
    EXPECT_FLOAT_EQ(s.v0 * 512.0f, 128.0f);
    EXPECT_FLOAT_EQ(s.v1 * 512.0f, 160.0f);
  }
}

TEST_F(LibraryDrawTest, ThePictureIsASquareBesideTheFrameFadedBySevenths) {
  CKrQuiMonsterContents* pane = MonsterPane();
  const TexSlot slot = tex->Create("t_tp", 256, 256, nullptr, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  pane->drawnPicture = slot;
  pane->pictureFade = 3.5f;
  ReadyToDraw(pane);
  Mark();
  pane->Draw(gs, tex, &global->text);
  const std::vector<DrawnRect> sprites = ListRects(slot);
  ASSERT_EQ(sprites.size(), 1u);
  const DrawnRect& p = sprites[0];
  // The picture is inset by 6 from MONSWINDOW at (10, 20) and is 256 square, so it runs from (16,
  // 26) to (272, 282) and shows the whole texture.
  EXPECT_EQ((std::vector<float>{p.x0, p.y0, p.x1, p.y1, p.u0, p.v0, p.u1, p.v1}),
            (std::vector<float>{16, 26, 272, 282, 0, 0, 1, 1}));
  // A fade of 3.5 out of 7 is one half, and half of 255 is 127.5, cut down to 127.
  EXPECT_EQ(p.a, 0x7F);

  // An alpha this close to zero draws no picture, yet the pending draw still counts as used up.
  pane->alpha = 0.00005f;
  pane->drawPending = 1;
  Mark();
  pane->Draw(gs, tex, &global->text);
  EXPECT_TRUE(ListRects(slot).empty());
  EXPECT_EQ(pane->drawPending, 0);
}

TEST_F(LibraryDrawTest, TheDropListDrawsNamesInTwoColumnsAndDashesForUnknownOnes) {
  auto* list = MakeMenu<CKrQuiDropMonsListMenu>(WindowBlock("DROPMONSLIST"), {WindowBlock("BACKWINDOW").At(100, 40)});
  list->BindParts();
  StatusRecord records[3] = {};
  std::strcpy(records[0].name, "Slime");
  std::strcpy(records[1].name, "Bat");
  std::strcpy(records[2].name, "Wolf");
  const StatusRecord* pointers[3] = {&records[0], &records[1], &records[2]};
  // Runs parallel to the records: the 0 in the middle hides "Bat" behind dashes, while its place
  // in the list is kept.
  int32_t known[3] = {1, 0, 1};
  list->records = pointers;
  list->known = known;
  list->count = 3;
  ReadyToDraw(list);
  Mark();
  list->Draw(gs, tex, &global->text);
  std::vector<std::string> drawn;
  for (const TextQuad& q : TextQuads())
    drawn.push_back(q.text + " " + std::to_string(static_cast<int>(q.x)) + "," + std::to_string(static_cast<int>(q.y)));
  const std::string dashes =
      Sjis({0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C, 0x81, 0x7C});
  // Entries fill a row from left to right before the next row starts. From BACKWINDOW at (100, 40)
  // the columns begin 32 and 319 to the right, the first row 24 down, and the second row 28 below
  // that, at 92.
  EXPECT_EQ(drawn, (std::vector<std::string>{"Slime 132,64", dashes + " 419,64", "Wolf 132,92"}));
  // Not freed by the list: the block was the test's.
  list->records = nullptr;
  // The arrays live on this stack frame, which is gone by the time TearDown destroys the window,
  // so the list must not keep their addresses.
  list->known = nullptr;
  list->count = 0;
}

}  // namespace
