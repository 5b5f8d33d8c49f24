// Textured 2D primitives: what the texture manager lets through to the list
// builder, and the vertices each primitive kind takes.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/cue/command_cue.h"
#include "graphics/texture/draw_2d.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace {

TEST(PrimVertexCount, VerticesOfEachKind) {
  struct Case {
    int32_t type;
    int32_t vertices;
  };
  for (const Case c : {Case{0, 9}, Case{1, 5}, Case{2, 6}, Case{3, 5}, Case{4, 6}, Case{5, 4}, Case{6, 0}, Case{-1, 0}})
    EXPECT_EQ(PrimVertexCount(3, c.type), c.vertices) << c.type;
}

class Draw2dTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    SetPrimitiveRecorder(&OnDraw, this);
  }
  void TearDown() override {
    SetPrimitiveRecorder(nullptr, nullptr);
    DrawMask = 0;
    TextureTest::TearDown();
  }
  static void OnDraw(void* self, const PrimitiveDraw& d) { static_cast<Draw2dTest*>(self)->drawn.push_back(d); }

  std::vector<PrimitiveDraw> drawn;
};

// Recorded only with a texture slot, drawing open and the draw mask letting
// the current cue through; a recorded draw binds its texture to the frame.
TEST_F(Draw2dTest, PrimitivesPassTheDrawTests) {
  const TexSlot slot = tex->Create("quad", 32, 32, nullptr, nullptr, 10, 0);
  Settle();
  const SpriteVertex v[4] = {};
  struct Case {
    const char* what;
    TexSlot slot;
    uint8_t can_draw;
    uint32_t mask;
    int32_t cue;
    int32_t type;
    int32_t result;
  };
  const Case cases[] = {
      {"negative slot", -1, 1, kDrawCue0Open, 0, 1, 0},
      {"drawing closed", slot, 0, kDrawCue0Open, 0, 1, 0},
      {"no cue open", slot, 1, 0, 0, 1, 0},
      {"cue 0 closed", slot, 1, kDrawCue0Open | kDrawCue0Closed, 0, 1, 0},
      {"cue 1 closed", slot, 1, kDrawCue1Open | kDrawCue1Closed, 1, 1, 0},
      {"no such kind", slot, 1, kDrawCue0Open, 0, 9, 0},
      {"open", slot, 1, kDrawCue0Open, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drawn.clear();
    gs->can_draw = c.can_draw;
    DrawMask = c.mask;
    gs->current_cue = c.cue;
    EXPECT_EQ(tex->DrawPrimitives(c.slot, v, 2, 0, c.type), c.result);
    ASSERT_EQ(drawn.size(), size_t(c.result));
    EXPECT_EQ(tex->IsIdle(slot), c.result == 0 ? 1 : 0);
  }
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].slot, slot);
  EXPECT_EQ(drawn[0].vertices, v);
  EXPECT_EQ(drawn[0].vertex_count, 4);
  EXPECT_EQ(drawn[0].count, 2);
  gs->current_cue = 0;
}

}  // namespace
