// What windows draw, read back as command lists from the recording headless
// device: each drawing kind with its vertices, texels and colours, the text
// with its alignment and squeeze, the outline ring, the scroll bar and the
// cursor corners, the blending and layout level around a window, and the
// order of its children.
#include <cstdio>
#include <string>
#include <vector>

#include "shell/display.h"
#include "tests/render/draw_world.h"
#include "tests/support/render_state_log.h"
#include "tests/support/window_params.h"
#include "tests/support/window_pool_scope.h"
#include "ui/diary_list.h"
#include "ui/menu_widgets.h"
#include "ui/menu_window.h"
#include "ui/window_draw.h"

namespace {

class WindowDrawTest : public DrawWorldTest {
protected:
  void SetUp() override {
    DrawWorldTest::SetUp();
    windows_.emplace(game);
    sheet_ = tex->Create("t_sheet", 256, 128, nullptr, nullptr, 0, 0);
    ASSERT_GE(sheet_, 0);
    global->system_textures[kTexMenuCommon] = tex->Create("t_menucom", 1024, 1024, nullptr, nullptr, 0, 0);
    ASSERT_GE(global->system_textures[kTexMenuCommon], 0);
    states_.Attach(*gs);
    Mark();
  }
  void TearDown() override {
    states_.Detach();
    windows_.reset();
    DrawWorldTest::TearDown();
  }

  // A window of the block, as its last update left it: opaque, white, at
  // the origin, to be drawn.
  CKrQuiWindowBase* Window(const WindowBlock& block) {
    CKrQuiWindowBase* w = MakeWindow(block);
    w->texture = sheet_;
    w->alpha = 1.0f;
    w->drawPending = 1;
    w->active = 1;
    return w;
  }
  void DrawOne(CKrQuiWindowBase* w) {
    Mark();
    states_.sent.clear();
    w->Draw(gs, tex, &global->text);
  }

  // Each draw since Mark(): its texture, primitive and indices, then its
  // vertices at (x, y) in menu units, with u and v in texels of the texture
  // for textured ones, and their colour RRGGBBAA.
  std::string Golden() const {
    std::string out;
    for (const RecordedDraw& d : Draws()) {
      char line[96];
      std::snprintf(line, sizeof line, "%s p%u n%u:", SlotName(d.stride == 24 ? d.slot : -1).c_str(),
                    unsigned{d.primitive}, d.count);
      out += line;
      const float w = d.slot >= 0 ? static_cast<float>(tex->GetWidth(d.slot)) : 1.0f;
      const float h = d.slot >= 0 ? static_cast<float>(tex->GetHeight(d.slot)) : 1.0f;
      // A single sprite quad comes through the polygon path, whose y runs
      // downwards.
      const bool sprite = d.stride == 24 && d.primitive == 1 && d.vertices.size() == 4;
      for (const RecordedVertex& v : d.vertices) {
        const float y = sprite ? (v.y + 1.0f) * (kHeight / 2) : PixelY(v.y);
        if (d.stride == 24) {
          std::snprintf(line, sizeof line, " (%g,%g %g,%g %02x%02x%02x%02x)", PixelX(v.x), y, v.u * w, v.v * h, v.r,
                        v.g, v.b, v.a);
        } else {
          std::snprintf(line, sizeof line, " (%g,%g %02x%02x%02x%02x)", PixelX(v.x), y, v.r, v.g, v.b, v.a);
        }
        out += line;
      }
      out += "\n";
    }
    return out;
  }
  // The render states sent since DrawOne, as "state=value1,value2".
  std::vector<std::string> States() const {
    std::vector<std::string> out;
    for (const CueRenderState& s : states_.sent)
      out.push_back(std::to_string(s.state) + "=" + std::to_string(s.value1) + "," + std::to_string(s.value2));
    return out;
  }

  std::string SlotName(int32_t slot) const {
    if (slot == sheet_) return "sheet";
    if (slot == global->system_textures[kTexMenuCommon]) return "menucom";
    return slot < 0 ? "none" : "slot" + std::to_string(slot);
  }

  TexSlot sheet_ = -1;
  RenderStateLog states_;

private:
  std::optional<WindowPoolScope> windows_;
};

// A 200 x 100 window at (100, 50) over texels (16, 8)-(80, 40) of a 256 x
// 128 sheet, cut at 8 and 56 across and 4 and 24 down, filled half-opaque
// orange, with an outline box three units wide.
WindowBlock Sample(int32_t kind) {
  WindowBlock b("W");
  b.At(100, 50).Size(200, 100).Draw(kind);
  WindowParams& p = b.Params();
  p.texLeft = 16;
  p.texTop = 8;
  p.texRight = 80;
  p.texBottom = 40;
  p.cut1X = 8;
  p.cut2X = 56;
  p.cut1Y = 4;
  p.cut2Y = 24;
  p.fillColour = 0x80FF8040u;
  p.outlineWidth = 3;
  return b;
}

TEST_F(WindowDrawTest, EachKindDrawsItsPrimitive) {
  const struct {
    int32_t kind;
    const char* golden;
    std::vector<std::string> states;
  } cases[] = {
      {0, "", {}},
      // Half a texel inside the texture rectangle, and half a texel more from
      // the sprite submit: 16.5 + 0.5 and 79.5 + 0.5.
      {1, "sheet p1 n4: (100,50 17,9 ffffffff) (300,50 80,9 ffffffff) (100,150 17,40 ffffffff) "
          "(300,150 80,40 ffffffff)\n",
       {}},
      // Stacked: rows at 50, 54 (cut1Y), 142 (150 - (40 - (24 + 8))) and 150.
      {2, "sheet p0 n18: (100,50 16,8 ffffffff) (300,50 80,8 ffffffff) (300,54 80,12 ffffffff) "
          "(100,50 16,8 ffffffff) (300,54 80,12 ffffffff) (100,54 16,12 ffffffff) (100,54 16,12 ffffffff) "
          "(300,54 80,12 ffffffff) (300,142 80,32 ffffffff) (100,54 16,12 ffffffff) (300,142 80,32 ffffffff) "
          "(100,142 16,32 ffffffff) (100,142 16,32 ffffffff) (300,142 80,32 ffffffff) (300,150 80,40 ffffffff) "
          "(100,142 16,32 ffffffff) (300,150 80,40 ffffffff) (100,150 16,40 ffffffff)\n",
       {}},
      // Side by side: columns at 100, 108 (cut1X), 292 (300 - (80 - (56 + 16))) and 300.
      {3, "sheet p0 n18: (100,50 16,8 ffffffff) (108,50 24,8 ffffffff) (108,150 24,40 ffffffff) "
          "(100,50 16,8 ffffffff) (108,150 24,40 ffffffff) (100,150 16,40 ffffffff) (108,50 24,8 ffffffff) "
          "(292,50 72,8 ffffffff) (292,150 72,40 ffffffff) (108,50 24,8 ffffffff) (292,150 72,40 ffffffff) "
          "(108,150 24,40 ffffffff) (292,50 72,8 ffffffff) (300,50 80,8 ffffffff) (300,150 80,40 ffffffff) "
          "(292,50 72,8 ffffffff) (300,150 80,40 ffffffff) (292,150 72,40 ffffffff)\n",
       {}},
      {5, "none p1 n10: (103,53 ff8040ff) (97,47 ff8040ff) (297,53 ff8040ff) (303,47 ff8040ff) "
          "(297,147 ff8040ff) (303,153 ff8040ff) (103,147 ff8040ff) (97,153 ff8040ff) (103,53 ff8040ff) "
          "(97,47 ff8040ff)\n",
       {}},
      // Bottom then top at the left edge, 108, 156 and the right edge; clear
      // at both ends, the fill's alpha 0x80 inside; the alpha test set to
      // (1, 1) around it and, having been off, put back as (0, 31).
      {6, "none p1 n8: (100,150 ff804000) (100,50 ff804000) (108,150 ff804080) (108,50 ff804080) "
          "(156,150 ff804080) (156,50 ff804080) (300,150 ff804000) (300,50 ff804000)\n",
       {"2=1,1", "2=0,31"}},
      {7, "", {}},
  };
  for (const auto& c : cases) {
    DrawOne(Window(Sample(c.kind)));
    EXPECT_EQ(Golden(), c.golden) << c.kind;
    EXPECT_EQ(States(), c.states) << c.kind;
  }

  // The nine-part frame: the same lines both ways, nine pieces.
  DrawOne(Window(Sample(4)));
  const std::string nine = Golden();
  EXPECT_EQ(nine.substr(0, nine.find(':')), "sheet p0 n54");
  EXPECT_NE(nine.find("(108,54 24,12 ffffffff) (292,54 72,12 ffffffff) (292,142 72,32 ffffffff)"),
            std::string::npos)
      << "the stretched middle piece: " << nine;
}

TEST_F(WindowDrawTest, TheBandPutsBackAnAlphaTestThatWasOnAndGlowsWholeAdditively) {
  gs->SetRenderState(2, 1, 15);
  CKrQuiWindowBase* w = Window(Sample(6));
  w->glow = 0.25f;
  DrawOne(w);
  EXPECT_EQ(States(), (std::vector<std::string>{"2=1,1", "2=1,15", "0=1,0", "0=0,0"}));
  EXPECT_EQ(Golden(),
            "none p1 n8: (100,150 ff804000) (100,50 ff804000) (108,150 ff804080) (108,50 ff804080) "
            "(156,150 ff804080) (156,50 ff804080) (300,150 ff804000) (300,50 ff804000)\n"
            "none p1 n8: (100,150 ff80403f) (100,50 ff80403f) (108,150 ff80403f) (108,50 ff80403f) "
            "(156,150 ff80403f) (156,50 ff80403f) (300,150 ff80403f) (300,50 ff80403f)\n");
}

TEST_F(WindowDrawTest, TheOutlineRingTakesTheOutlineColourTimesTheWindowsAndTheIntensity) {
  CKrQuiWindowBase* w = Window(Sample(1));
  w->outline = 0.5f;
  w->colour = 0xFF80FFFFu;
  w->params.outlineColour = 0xFF4080FFu;
  DrawOne(w);
  const std::string golden = Golden();
  ASSERT_NE(golden.find("none"), std::string::npos) << golden;
  const std::string ring = golden.substr(golden.find("none"));
  // Two units inside and outside the rectangle, closed; red 0x40 x 0x80 /
  // 255, alpha 0.5 x 255.
  EXPECT_EQ(ring,
            "none p1 n10: (102,52 2080ff7f) (98,48 2080ff7f) (298,52 2080ff7f) (302,48 2080ff7f) "
            "(298,148 2080ff7f) (302,152 2080ff7f) (102,148 2080ff7f) (98,152 2080ff7f) (102,52 2080ff7f) "
            "(98,48 2080ff7f)\n");
}

TEST_F(WindowDrawTest, MovesBlendImagesAndTheCursorBySquareRootAndTheRestLinearly) {
  // A quarter of the way: t = 0.25 linear, 0.5 by square root, from a
  // rectangle at (0, 0)-(100, 50) that was clear.
  const struct {
    int32_t kind;
    const char* firstVertex;
  } cases[] = {
      {1, "(50,25 17,9 ffffff7f)"},  // 0.5 of the way, half opaque
      {3, "(25,12 16,8 ffffff3f)"},  // frame lines snap to whole units
      {6, "(25,75 ff804000)"},  // the band's bottom-left
      {5, "(103,53 ff8040ff)"},   // the outline box is not blended
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* w = Window(Sample(c.kind));
    w->moveProgress = 1.75f;
    w->moveFrom[0] = 0.0f;
    w->moveFrom[1] = 0.0f;
    w->moveFrom[2] = 100.0f;
    w->moveFrom[3] = 50.0f;
    w->moveFromAlpha = 0.0f;
    DrawOne(w);
    const std::string golden = Golden();
    const size_t at = golden.find('(');
    ASSERT_NE(at, std::string::npos) << c.kind;
    EXPECT_EQ(golden.substr(at, golden.find(')') + 1 - at), c.firstVertex) << c.kind << "\n" << golden;
  }

  // The cursor corners glide as the image does: top-left at (50, 25).
  CKrQuiWindowBase* button = Window(Sample(0));
  button->moveProgress = 1.75f;
  button->moveFrom[2] = 100.0f;
  button->moveFrom[3] = 50.0f;
  Mark();
  global->pixel_coord = 1;
  PushHiResLayout();
  button->DrawCursor();
  PopHiResLayout();
  global->pixel_coord = 0;
  const std::string corners = Golden();
  EXPECT_EQ(corners.substr(0, corners.find(')') + 1), "menucom p0 n24: (50,25 384,0 ffffff7f)") << corners;
}

TEST(MoveBlendTest, ThePlaceAndAlphaBlendFromTheGlidesStartBySquareRootOrLinearly) {
  // From (0, 0) at alpha 0 towards (100, 40) at alpha 1, a quarter of the
  // way (1.75 of 7): 0.5 by square root, 0.25 linearly.
  struct Case {
    float progress;
    bool linear;
    float x, y, a;
  };
  const Case cases[] = {
      {1.75f, false, 50.0f, 20.0f, 0.5f}, {1.75f, true, 25.0f, 10.0f, 0.25f},
      {7.0f, true, 100.0f, 40.0f, 1.0f},  {-1.0f, false, 100.0f, 40.0f, 1.0f},
      {-1.0f, true, 100.0f, 40.0f, 1.0f},
  };
  for (const Case& c : cases) {
    CKrQuiWindowBase w;
    w.moveProgress = c.progress;
    w.moveFrom[0] = w.moveFrom[1] = 0.0f;
    w.moveFromAlpha = 0.0f;
    w.alpha = 0.8f;  // the linear place-only form leaves a given alpha alone
    float x = 100.0f;
    float y = 40.0f;
    float a = 1.0f;
    if (c.linear) {
      float placeX = x;
      float placeY = y;
      BlendMoveFromLinear(w, &placeX, &placeY);
      EXPECT_FLOAT_EQ(placeX, c.x) << c.progress;
      EXPECT_FLOAT_EQ(placeY, c.y) << c.progress;
      BlendMoveFromLinear(w, &x, &y, &a);
    } else {
      BlendMoveFrom(w, &x, &y, &a);
    }
    EXPECT_FLOAT_EQ(x, c.x) << c.progress << " " << c.linear;
    EXPECT_FLOAT_EQ(y, c.y) << c.progress << " " << c.linear;
    EXPECT_FLOAT_EQ(a, c.a) << c.progress << " " << c.linear;
  }
}

TEST_F(WindowDrawTest, AFocusedButtonIsDrawnOverItsNeighbourAndTheCursorComesOnTop) {
  CKrQuiWindowBase* menu = Window(WindowBlock("MENU"));
  menu->focusEnabled = 1;
  WindowBlock left = Sample(1);
  left.At(0, 0).Size(60, 20).Name("LEFT");
  WindowBlock right = Sample(1);
  right.At(40, 0).Size(60, 20).Name("RIGHT");
  CKrQuiWindowBase* a = Window(left);
  CKrQuiWindowBase* b = Window(right);
  menu->AllocChildren(2);
  menu->SetChild(0, a);
  menu->SetChild(1, b);
  a->SetFocused(1, 1);
  menu->focus = a;
  menu->cursorShown = 1;
  a->params.cursorLeft = -4;
  a->params.cursorRight = 4;
  a->params.cursorTop = -2;
  a->params.cursorBottom = 30;
  DrawOne(menu);
  // RIGHT, then the focused LEFT over it, then the four corners around LEFT
  // widened by its margins to (-4, -2)-(64, 50).
  EXPECT_EQ(Golden(),
            "sheet p1 n4: (40,0 17,9 ffffffff) (100,0 80,9 ffffffff) (40,20 17,40 ffffffff) "
            "(100,20 80,40 ffffffff)\n"
            "sheet p1 n4: (0,0 17,9 ffffffff) (60,0 80,9 ffffffff) (0,20 17,40 ffffffff) "
            "(60,20 80,40 ffffffff)\n"
            "menucom p0 n24: (-4,-2 384,0 ffffffff) (44,-2 432,0 ffffffff) (44,46 432,48 ffffffff) "
            "(-4,-2 384,0 ffffffff) (44,46 432,48 ffffffff) (-4,46 384,48 ffffffff) "
            "(16,-2 432,0 ffffffff) (64,-2 480,0 ffffffff) (64,46 480,48 ffffffff) "
            "(16,-2 432,0 ffffffff) (64,46 480,48 ffffffff) (16,46 432,48 ffffffff) "
            "(-4,2 384,48 ffffffff) (44,2 432,48 ffffffff) (44,50 432,96 ffffffff) "
            "(-4,2 384,48 ffffffff) (44,50 432,96 ffffffff) (-4,50 384,96 ffffffff) "
            "(16,2 432,48 ffffffff) (64,2 480,48 ffffffff) (64,50 480,96 ffffffff) "
            "(16,2 432,48 ffffffff) (64,50 480,96 ffffffff) (16,50 432,96 ffffffff)\n");
  EXPECT_EQ(menu->cursorShown, 0) << "drawn once; the next cursor step shows it again";
  EXPECT_EQ(a->drawPending + b->drawPending, 0);

  // In pointer mode the corners stay hidden.
  global->gesture.pointerMode = 1;
  menu->drawPending = a->drawPending = b->drawPending = 1;
  menu->cursorShown = 1;
  DrawOne(menu);
  EXPECT_EQ(Golden().find("menucom"), std::string::npos);
  global->gesture.pointerMode = 0;
}

TEST_F(WindowDrawTest, BlendingOfAWindowAndItsGlowIsItsOwnChildrenKeepTheirsAndAllIsPutBack) {
  CKrQuiWindowBase* w = Window(Sample(3));
  w->params.blend = 1;
  w->glow = 0.5f;
  WindowBlock multiply = Sample(1);
  multiply.Params().blend = 2;
  CKrQuiWindowBase* child = Window(multiply);
  CKrQuiWindowBase* plain = Window(Sample(1));
  w->AllocChildren(2);
  w->SetChild(0, child);
  w->SetChild(1, plain);
  global->pixel_coord = 0;
  DrawOne(w);
  EXPECT_EQ(States(), (std::vector<std::string>{
                          "0=1,0",  // the window: additive
                          "0=1,0",  // its glow: additive
                          "0=0,0",  // back to alpha blending after the glow
                          "0=0,0",  // the window's blending put back
                          "0=2,0",  // the child multiplies
                          "0=0,0",  // and puts it back; the plain child asks nothing
                      }));
  EXPECT_EQ(gs->GetRenderStateValue(0), 0);
  EXPECT_FALSE(IsHiResLayout()) << "the layout level is popped";
  EXPECT_EQ(global->pixel_coord, 0u) << "the coordinates flag is put back";
  EXPECT_EQ(Golden().substr(0, 13), "sheet p0 n18:") << "the frame, then its glow";
}

TEST_F(WindowDrawTest, AWindowAtOneThousandthOpacitySkipsItsWholeSubtree) {
  for (const float alpha : {0.001f, 0.0011f}) {
    CKrQuiWindowBase* w = Window(Sample(1));
    CKrQuiWindowBase* child = Window(Sample(3));
    w->AllocChildren(1);
    w->SetChild(0, child);
    w->alpha = alpha;
    DrawOne(w);
    EXPECT_EQ(w->drawPending, 0) << alpha;
    EXPECT_EQ(Golden().empty(), alpha <= 0.001f) << alpha;
    EXPECT_EQ(child->drawPending, alpha <= 0.001f ? 1 : 0) << alpha;
  }
}

TEST_F(WindowDrawTest, TheScrollBarThumbSpansItsPartAtLeastFortyEightUnitsInsideTheTrack) {
  const struct {
    const char* what;
    float start, end;
    int32_t top, bottom;
  } cases[] = {
      {"the whole content", 0.0f, 1.0f, 0, 300},
      {"1 % at the top: 48 units from the top", 0.0f, 0.01f, 0, 48},
      {"1 % in the middle: widened both ways, the odd unit upwards", 0.5f, 0.51f, 127, 175},
      {"1 % at the end: moved up to end at the bottom", 0.99f, 1.0f, 252, 300},
      {"ratios past the ends are held to the track", -0.5f, 1.5f, 0, 300},
  };
  for (const auto& c : cases) {
    // As a window's draw calls it: in menu units.
    Mark();
    global->pixel_coord = 1;
    PushHiResLayout();
    DrawScrollBarAt(gs, tex, 400.0f, 20.0f, 300, 0.8f, c.start, c.end);
    PopHiResLayout();
    global->pixel_coord = 0;
    const float top = 20.0f + static_cast<float>(c.top);
    const float bottom = 20.0f + static_cast<float>(c.bottom);
    char thumb[512];
    std::snprintf(thumb, sizeof thumb,
                  "menucom p1 n8: (395,%g 1008,976 ffffffcc) (411,%g 1024,976 ffffffcc) "
                  "(395,%g 1008,992 ffffffcc) (411,%g 1024,992 ffffffcc) (395,%g 1008,1008 ffffffcc) "
                  "(411,%g 1024,1008 ffffffcc) (395,%g 1008,1024 ffffffcc) (411,%g 1024,1024 ffffffcc)\n",
                  top, top, top + 16, top + 16, bottom - 16, bottom - 16, bottom, bottom);
    const std::string golden = Golden();
    const size_t at = golden.find("menucom");
    ASSERT_NE(at, std::string::npos) << c.what;
    EXPECT_EQ(golden.substr(at), thumb) << c.what;
    // The track: six units wide, black at half the opacity.
    EXPECT_EQ(golden.substr(0, at), "none p1 n4: (400,20 00000066) (406,20 00000066) (400,320 00000066) (406,320 00000066)\n")
        << c.what;
  }
}

// "ABCD" at size 16 measures 36 units in the test font.
WindowBlock TextBlock(int32_t align, float maxWidth, float scale) {
  WindowBlock b("T");
  b.At(100, 50).Size(200, 40).Text("ABCD");
  WindowParams& p = b.Params();
  p.textSize = 15.6f;  // rounded to 16
  p.textAlign = align;
  p.textBoxWidth = 200;
  p.textMaxWidth = maxWidth;
  p.textScale = scale;
  p.textX = 4;
  p.textY = 2;
  return b;
}

TEST_F(WindowDrawTest, TextIsAlignedInItsBoxAndSqueezedToItsMaximumWidth) {
  int32_t width = 0;
  MeasureTaggedText(&global->text, "ABCD", 16, 1.0f, &width, nullptr, nullptr);
  ASSERT_EQ(width, 36);
  const struct {
    const char* what;
    int32_t align;
    float maxWidth, scale;
    float left;   // the white run's left end; its shadow lies one unit right and down
    float right;  // its right end
  } cases[] = {
      {"left", 0, 0, 1.0f, 104, 141},
      {"centred: (200 - 36) / 2 in", 1, 0, 1.0f, 186, 223},
      {"right: 200 - 36 in", 2, 0, 1.0f, 268, 305},
      {"twice the maximum width: half the scale", 0, 18, 1.0f, 104, 122.5f},
      {"and a smaller own scale wins", 0, 18, 0.4f, 104, 118.8f},
      {"within the maximum: the own scale", 0, 36, 1.0f, 104, 141},
      {"a maximum of 1 or less squeezes nothing", 0, 1, 1.0f, 104, 141},
  };
  for (const auto& c : cases) {
    CKrQuiWindowBase* w = Window(TextBlock(c.align, c.maxWidth, c.scale));
    w->colour = 0xFFFF8080u;
    w->params.textColour = 0xFF80FF40u;
    DrawOne(w);
    const std::vector<TextQuad> quads = TextQuads();
    ASSERT_EQ(quads.size(), 2u) << c.what;
    EXPECT_EQ(quads[1].text, "ABCD");
    EXPECT_EQ(quads[1].x, c.left) << c.what;
    EXPECT_EQ(quads[1].y, 52.0f) << c.what;
    EXPECT_EQ(quads[1].size, 16.0f) << c.what;
    EXPECT_EQ(quads[1].rgb, 0x808020u) << "the text colour times the window's";
    const std::string golden = Golden();
    const size_t second = golden.find('\n') + 1;
    const size_t right = golden.find(" (", golden.find(" (", second) + 2) + 2;
    EXPECT_EQ(std::stof(golden.substr(right)), c.right) << c.what << "\n" << golden;
  }
}

TEST_F(WindowDrawTest, GlowingTextIsDrawnAgainAdditivelyAndOutlinedFromItsAlignedLeft) {
  CKrQuiWindowBase* w = Window(TextBlock(2, 0, 1.0f));
  w->glow = 0.5f;
  w->outline = 1.0f;
  DrawOne(w);
  EXPECT_EQ(States(), (std::vector<std::string>{"0=1,0", "0=0,0"}));
  const std::vector<TextQuad> quads = TextQuads();
  ASSERT_EQ(quads.size(), 4u);
  EXPECT_EQ(quads[3].x, 268.0f);
  EXPECT_EQ(quads[3].alpha, 127) << "the glow as opacity";
  const std::string golden = Golden();
  ASSERT_NE(golden.find("none"), std::string::npos) << golden;
  // From the aligned left to the unaligned right: 268 .. 304 (100 + 4 + 200).
  EXPECT_EQ(golden.substr(golden.find("none"), 48), "none p1 n10: (270,54 ffffffff) (266,50 ffffffff)");
  EXPECT_NE(golden.find("(302,54 ffffffff)"), std::string::npos) << golden;
}

}  // namespace

namespace {

TEST_F(WindowDrawTest, APictureDrawsItsInnerPartOneToOneFadedBySevenths) {
  auto* picture = MakeWindow<CKrQuiAsyncLoadDraw>(WindowBlock("PIC").At(100, 50));
  ASSERT_NE(picture, nullptr);
  const TexSlot slot = tex->Create("t_pict", 1024, 512, nullptr, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  picture->shownTexture = slot;
  picture->pictureWidth = 1024;
  picture->pictureHeight = 512;
  picture->pictureFade = 3.5f;
  picture->alpha = 1.0f;
  picture->drawPending = 1;
  DrawOne(picture);
  EXPECT_EQ(Golden(), "slot" + std::to_string(slot) +
                          " p0 n6: (112,62 12,12 ffffff7f) (828,62 728,12 ffffff7f) (828,525 728,475 ffffff7f) "
                          "(112,62 12,12 ffffff7f) (828,525 728,475 ffffff7f) (112,525 12,475 ffffff7f)\n");

  picture->alpha = 0.00005f;
  picture->drawPending = 1;
  DrawOne(picture);
  EXPECT_EQ(Golden(), "");
  EXPECT_EQ(picture->drawPending, 0);
}

TEST_F(WindowDrawTest, ALongListDrawsItsScrollBarBesideItByItsKind) {
  struct Case {
    int32_t kind;
    float x;
  };
  for (const Case& c : {Case{0, 308.0f}, Case{9, 620.0f}}) {
    auto* list = MakeWindow<CKrQuiDiaryListMenu>(WindowBlock("LIST").At(100, 50));
    ASSERT_NE(list, nullptr);
    list->params.partValue = c.kind;
    std::vector<ListEntry> entries(20);
    list->SetList(entries.data(), 20);
    list->listKind = c.kind;  // as its rows would have set it
    list->alpha = 1.0f;
    list->drawPending = 1;
    DrawOne(list);
    char track[96];
    std::snprintf(track, sizeof track, "none p1 n4: (%g,38 0000007f) (%g,38 0000007f)", c.x, c.x + 6.0f);
    EXPECT_EQ(Golden().rfind(track, 0), 0u) << c.kind << "\n" << Golden();
    DestroyWindowTree(list, 1);
  }
}

}  // namespace
