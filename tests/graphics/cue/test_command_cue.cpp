// Recording into the command cues: payload pages, the command ring and its
// bounds, the cue states and the draw mask, frame slots and flushing.
#include <gtest/gtest.h>

#include <cstring>

#include "core/sys/time.h"
#include "graphics/texture/render_target.h"
#include "tests/graphics/cue/cue_fixture.h"
#include "tests/support/message_box_log.h"

namespace hl = platform::gpu::headless;

namespace {

class CommandCueTest : public CueTest {};

TEST_F(CommandCueTest, PayloadsAreCutFromPagesThatNeverOverflow) {
  CommandCue& cue = Cue();
  // A command without payload takes no page space.
  uint8_t* cursor = cue.page_cursor;
  const int32_t write = cue.write;
  EXPECT_EQ(gs->CueCommand(kCueEnd, 0), nullptr);
  EXPECT_EQ(cue.page_cursor, cursor);
  EXPECT_EQ(cue.write, (write + 1) % kCueCommands);
  EXPECT_EQ(cue.commands[write].code, kCueEnd);

  // A payload that ends before the page end stays on the page; one whose
  // rounded size would end exactly at the page end starts a new page.
  cue.page_cursor = cue.page_end - 32;
  uint8_t* page_end = cue.page_end;
  EXPECT_EQ(gs->CueCommand(kCueRenderState, 12), page_end - 32);  // 12 rounds to 16
  EXPECT_EQ(cue.page_cursor, page_end - 16);
  void* moved = gs->CueCommand(kCueConstants, 16);
  EXPECT_NE(moved, page_end - 16);
  EXPECT_NE(cue.page_end, page_end);
  EXPECT_EQ(cue.page_cursor, static_cast<uint8_t*>(moved) + 16);
  EXPECT_EQ(cue.page_end - static_cast<uint8_t*>(moved), 16384);
  // Payloads hold pointers, so each starts on a pointer boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(gs->CueCommand(kCueRenderState, 12)) % alignof(void*), 0u);
}

TEST_F(CommandCueTest, TheCommandIndexWrapsAfterEntry47999) {
  CommandCue& cue = Cue();
  cue.read = cue.write = 47999;
  gs->CueCommand(kCueDepthBias, sizeof(CueDepthBias));
  EXPECT_EQ(cue.commands[47999].code, kCueDepthBias);
  EXPECT_EQ(cue.write, 0);
  gs->CueCommand(kCueViewRect, sizeof(CueViewRect));
  EXPECT_EQ(cue.commands[0].code, kCueViewRect);
  EXPECT_EQ(cue.write, 1);
  gs->CloseCue(0);
  EXPECT_EQ(cue.read, cue.write);
}

// A frame that records more than the ring holds between two closes: the
// commands not yet run are never overwritten; what does not fit is refused
// and counted, and the ring keeps room for the present and the end.
TEST_F(CommandCueTest, AFullCueRefusesCommandsInsteadOfOverwritingThem) {
  CommandCue& cue = Cue();
  const int32_t start = cue.write;
  for (int32_t i = 0; i < 48000; ++i) {
    if (auto* p = Record<CueRenderState>(kCueRenderState)) *p = CueRenderState{23, i, 0};
  }
  EXPECT_EQ(Waiting(), 47997);
  EXPECT_EQ(cue.refused, 3u);
  for (int32_t i = 0; i < 47997; i += 997) {
    const ::CueCommand& c = cue.commands[(start + i) % kCueCommands];
    ASSERT_EQ(static_cast<const CueRenderState*>(c.payload)->value1, i);
  }
  EXPECT_NE(gs->cues.CueCommand(0, kCueRenderState, 12, kCueReservePresent), nullptr);
  EXPECT_EQ(gs->cues.CueCommand(0, kCueRenderState, 12, kCueReservePresent), nullptr);
  EXPECT_EQ(cue.refused, 4u);
  gs->CloseCue(0);  // the end command still fits, and the whole cue runs
  EXPECT_EQ(cue.commands[(start + 47998) % kCueCommands].code, kCueEnd);
  EXPECT_EQ(Waiting(), 0);
  EXPECT_NE(Record<CueRenderState>(kCueRenderState), nullptr);
}

TEST_F(CommandCueTest, ACueWithoutAPageLeftRecordsNothing) {
  MessageBoxLog boxes;
  CommandCue& cue = Cue();
  while (cue.pages.Alloc(16384, 0) != nullptr) {
  }
  cue.page_cursor = cue.page_end;
  const int32_t write = cue.write;
  EXPECT_EQ(Record<CueRenderState>(kCueRenderState), nullptr);
  EXPECT_EQ(cue.write, write);
  EXPECT_FALSE(boxes.entries.empty());
}

TEST_F(CommandCueTest, PayloadBlocksAreAlignedTo16AtLeast) {
  CRMemory& ring = gs->payload[0];
  const uint32_t shift = ring.shift;
  void* block = gs->AllocCuePayload(100, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  void* wide = gs->AllocCuePayload(8, 256);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
  EXPECT_EQ(ring.shift, shift);  // the ring's own alignment is back

  // An exhausted ring shows its message and gives nothing.
  MessageBoxLog boxes;
  EXPECT_EQ(gs->AllocCuePayload(7372800, 4), nullptr);
  EXPECT_EQ(boxes.entries, std::vector<std::string>{"Error|CRMemory Allocation Failed."});
  // Cue 1 has its own, smaller ring.
  gs->current_cue = 1;
  EXPECT_EQ(gs->AllocCuePayload(460801, 16), nullptr);
  EXPECT_NE(gs->AllocCuePayload(400000, 16), nullptr);
}

// Render states drive each cue through not begun (0), open (1) and closed (2).
TEST_F(CommandCueTest, RenderStatesDriveTheCueStates) {
  struct Step {
    int32_t state;
    int32_t cue0, cue1;
    uint32_t mask;
    int32_t recorded0;  // commands left waiting in cue 0 afterwards
  } steps[] = {
      {24, 1, 0, 1, -1},       // open: begin command and the depth states recorded
      {24, 1, 0, 1, -1},       // again: begin command again, no new selection
      {29, 2, 0, 9, 0},        // close: the cue runs
      {29, 2, 0, 9, 0},        // closing a closed cue records nothing
      {33, 0, 0, 0, 0},        // not begun
      {26, 0, 2, 16, 0},       // closing cue 1 that never opened: only the mask
      {30, 0, 0, 0, 0},        // cue 1 not begun
      {25, 0, 1, 2, 0},        // open cue 1: it is selected and recorded into
      {31, 0, 1, 2, 0},        // cue 0 not begun (already)
      {24, 1, 1, 3, -1},
      {27, 0, 1, 2, -1},       // cue 0 not begun; what it holds waits for a close
      {32, 0, 0, 0, -1},
      {28, 0, 0, 0, -1},
      {25, 0, 1, 2, -1},
      {26, 0, 2, 18, -1},      // cue 1 closed: it runs; its open bit stays
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    const int32_t before = Waiting();
    gs->SetRenderState(s.state, 0, 0);
    EXPECT_EQ(gs->cue_state[0], s.cue0);
    EXPECT_EQ(gs->cue_state[1], s.cue1);
    EXPECT_EQ(DrawMask, s.mask);
    if (s.recorded0 >= 0) {
      EXPECT_EQ(Waiting(), s.recorded0);
    }
    if (s.state == 24) {
      EXPECT_GT(Waiting(), before);
    }
  }
}

TEST_F(CommandCueTest, OpeningAnOpenCueSelectsNothing) {
  gs->SetRenderState(24, 0, 0);
  gs->current_cue = 1;
  gs->SetRenderState(24, 0, 0);
  EXPECT_EQ(gs->current_cue, 1);  // no new selection
  gs->SetRenderState(33, 0, 0);
  gs->SetRenderState(24, 0, 0);
  EXPECT_EQ(gs->current_cue, 0);
}

TEST_F(CommandCueTest, DrawsAreDroppedOnceTheirCueClosedThisFrame) {
  gs->can_draw = 1;
  struct Step {
    int32_t state;
    int32_t current;
    bool draws;
  } steps[] = {
      {24, 0, true},
      {29, 0, false},  // cue 0 closed this frame
      {24, 0, false},  // reopening without state 33 does not help
      {33, 0, false},  // not begun: nothing open
      {24, 0, true},   // after state 33 the cue opens again
      {25, 1, true},
      {26, 1, false},
      {29, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.state);
    gs->SetRenderState(s.state, 0, 0);
    gs->current_cue = s.current;
    EXPECT_EQ(gs->DrawMaskAllows(), s.draws);
  }
  DrawMask = kDrawCue0Open;
  gs->can_draw = 0;  // between the frame's end and the next message pump
  EXPECT_FALSE(gs->DrawMaskAllows());
}

TEST_F(CommandCueTest, FlushingEmptyCuesOnlyFlushesTheContext) {
  const uint32_t counter = gs->frame_counter;
  gs->FlushCues();
  EXPECT_EQ(hl::TraceCalls(), std::vector<std::string>{"Flush"});
  EXPECT_EQ(gs->frame_counter, counter + 2);
}

// Only this thread retires frame slots: with both in flight (a frame whose
// present never ran) selecting a cue waits one step, then frees the oldest.
TEST_F(CommandCueTest, SelectingACueNeverWaitsForever) {
  gs->SubmitFrame();
  ASSERT_EQ(gs->cues.slot_read, gs->cues.slot_write);
  ASSERT_TRUE(gs->cues.SlotsFull(0));
  platform::UseManualClock(true, 5000000);
  EXPECT_EQ(gs->SelectCue(0), 1);
  EXPECT_EQ(GetTimeMicro(), 5100000u);
  EXPECT_FALSE(gs->cues.SlotsFull(0));
  EXPECT_NE(gs->cues.slot_read, gs->cues.slot_write);
  // With a slot free there is no wait.
  EXPECT_EQ(gs->SelectCue(1), 1);
  EXPECT_EQ(GetTimeMicro(), 5100000u);
  EXPECT_EQ(gs->current_cue, 1);
}

TEST_F(CommandCueTest, StageConstantsAreCopiedAndTheirCacheEntryForgotten) {
  ConstantCacheEntry* entry = GetConstantCacheEntry(6, 2);
  ASSERT_NE(entry, nullptr);
  entry->bytes = 12;
  GetConstantCacheEntry(6, 3)->bytes = 12;
  float words[3] = {1.0f, 2.0f, 3.0f};
  gs->SetStageConstants(6, 2, words, 3);
  words[0] = 9.0f;  // the cue holds its own copy
  const ::CueCommand& c = Cue().commands[(Cue().write + kCueCommands - 1) % kCueCommands];
  ASSERT_EQ(c.code, kCueConstants);
  const auto* p = static_cast<const CueConstants*>(c.payload);
  EXPECT_EQ(p->reg, 2u);
  EXPECT_EQ(p->count, 3u);
  EXPECT_EQ(p->stage, 6u);
  EXPECT_EQ(static_cast<const float*>(p->words)[0], 1.0f);
  EXPECT_EQ(entry->bytes, 0u);
  EXPECT_EQ(GetConstantCacheEntry(6, 3)->bytes, 12u);
  ClearConstantCache();
  EXPECT_EQ(GetConstantCacheEntry(6, 3)->bytes, 0u);
  EXPECT_EQ(GetConstantCacheEntry(15, 0), nullptr);
  EXPECT_EQ(GetConstantCacheEntry(0, 16), nullptr);
  EXPECT_TRUE(IsConstantCacheCheckOn());
  SetConstantCacheCheck(0);
  EXPECT_FALSE(IsConstantCacheCheckOn());
  SetConstantCacheCheck(1);
}

TEST_F(CommandCueTest, ATextureIsInTheCueUntilItsBindRuns) {
  TexRecord& white = tex->records_[gs->white_texture];
  EXPECT_FALSE(gs->IsTextureInCue(white.view));
  auto* bind = Record<CueTextureBind>(kCueTextureBind);
  *bind = CueTextureBind{white.view, 0, 0, 0, 0, 6, 0};
  EXPECT_TRUE(gs->IsTextureInCue(white.view));
  EXPECT_FALSE(gs->IsTextureInCue(nullptr));
  gs->CloseCue(0);
  EXPECT_FALSE(gs->IsTextureInCue(white.view));
}

TEST_F(CommandCueTest, RenderTargetChangesSetTheViewportOfWhatFollows) {
  UserRenderTarget target{};
  target.width = 320;
  target.height = 200;
  struct Case {
    int32_t kind;
    int32_t slot;
    int32_t kind_after, width, height;
  } cases[] = {
      {4, 3, 4, 320, 200},
      {4, -1, 0, 1280, 720},  // a target without a colour slot
      {0, 3, 0, 1280, 720},
  };
  for (const Case& c : cases) {
    target.color_slot = c.slot;
    gs->SetRenderTarget(c.kind, &target);
    EXPECT_EQ(gs->target_kind, c.kind_after);
    EXPECT_EQ(gs->viewport_width, c.width);
    EXPECT_EQ(gs->viewport_height, c.height);
    const ::CueCommand& command = Cue().commands[(Cue().write + kCueCommands - 1) % kCueCommands];
    ASSERT_EQ(command.code, kCueTarget);
    EXPECT_EQ(static_cast<const CueTarget*>(command.payload)->kind, static_cast<uint32_t>(c.kind));
  }
}

}  // namespace
