// The field overlay's start on the sample data: stopped and empty, its
// three textures in their order, and its two matrices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/timers/field_overlay.h"
#include "shell/global.h"
#include "tests/shell/scene_fixture.h"

namespace {

using FieldOverlayTest = SceneTest;

TEST_F(FieldOverlayTest, StartsStoppedWithItsTexturesAndMatrices) {
  auto overlay = std::make_unique<FieldOverlay>();
  // Fills the object with a non-zero pattern first, so every zero checked below must have been
  // written by the init and cannot be left over from the allocation.
  std::memset(static_cast<void*>(overlay.get()), 0x5A, sizeof *overlay);
  // Set after the fill to a value of its own, since this is the one field the test expects the
  // init to leave alone.
  overlay->spare = 7;
  GameMain* owner = reinterpret_cast<GameMain*>(overlay.get());  // any address: only stored
  overlay->InitFieldOverlay(owner);

  EXPECT_EQ(overlay->kind, 0);
  EXPECT_EQ(overlay->direction, 0);
  EXPECT_FLOAT_EQ(overlay->intensity, 0.0f);
  EXPECT_EQ(overlay->params[0], 0);
  EXPECT_EQ(overlay->params[1], 0);
  EXPECT_EQ(overlay->stopping, 1);
  EXPECT_FLOAT_EQ(overlay->current, 0.0f);
  EXPECT_FLOAT_EQ(overlay->target, 0.0f);
  EXPECT_EQ(overlay->owner, owner);
  for (uint8_t b : overlay->work) ASSERT_EQ(b, 0);
  EXPECT_EQ(overlay->spare, 7) << "left as it was";
  EXPECT_FLOAT_EQ(overlay->speeds[1], 0.0f);
  EXPECT_FLOAT_EQ(overlay->scroll[0], 0.0f);
  EXPECT_EQ(overlay->period, 0);
  EXPECT_FLOAT_EQ(overlay->viewOffsets[1], 0.0f);
  EXPECT_FLOAT_EQ(overlay->vector.w, 0.0f);

  // Blizzard, snow light, cloud: the sample pictures are 32, 64 and 128 wide.
  const int32_t widths[3] = {32, 64, 128};
  for (int32_t i = 0; i < 3; ++i) {
    // The slot is asserted before it is used for the width lookup, so a texture that failed to
    // load ends the test here and is not looked up by a negative slot.
    ASSERT_GE(overlay->textures[i], 0) << i;
    EXPECT_EQ(global->tex_mgr.GetWidth(overlay->textures[i]), widths[i]) << i;
  }

  // Maps a 480 by 272 pixel area to -1..1 on both axes, with the offset in elements 12 and 13: x 0
  // gives -1 and x 480 gives 480 / 240 - 1 = 1. The second matrix only negates y.
  const float screen[16] = {1.0f / 240.0f, 0, 0, 0, 0, 1.0f / 136.0f, 0, 0, 0, 0, 0, 0, -1.0f, -1.0f, 0, 1.0f};
  const float flip[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(overlay->screen.m[i], screen[i]) << i;
    EXPECT_EQ(overlay->flip.m[i], flip[i]) << i;
  }
  // The slots were taken from the global texture manager, so each is given back once here.
  for (int32_t slot : overlay->textures) global->tex_mgr.Release(slot, 0);
}

}  // namespace
