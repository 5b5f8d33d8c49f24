// The deferred-release queue and the per-frame scratch memory. Frames are
// stepped by setting the kernel's frame counter, as the end of a frame and a
// drain of the cues move it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "tests/support/global_fixture.h"
#include "tests/support/message_box_log.h"

namespace {

class DeferredTest : public GlobalTest {
protected:
  void SetUp() override {
    GlobalTest::SetUp();
    Current() = this;
    global->engine_message = &Message;
  }
  // The shut-down's flushes still run what is pending.
  void TearDown() override {
    GlobalTest::TearDown();
    Current() = nullptr;
  }

  static DeferredTest*& Current() {
    static DeferredTest* test = nullptr;
    return test;
  }

  // Messages of kind 30 are logged by value; a handler given for a value
  // runs after the log entry.
  static int32_t Message(uint32_t kind, uintptr_t value) {
    DeferredTest& t = *Current();
    t.ran.push_back(std::to_string(value));
    const auto handler = t.handlers.find(value);
    if (handler != t.handlers.end()) handler->second();
    (void)kind;
    return 0;
  }

  void Push(uintptr_t value, uint32_t mode = kAtodeFrame) { global->AtodePush(kMessage, value, mode); }
  void SetFrame(uint32_t counter) { global->kernel.frame_counter = counter; }
  // One frame's end: the counter moves on and the frame's flush runs.
  void EndFrame() {
    ++global->kernel.frame_counter;
    global->AtodeFlush(0);
  }
  std::vector<std::string> Ran() {
    std::vector<std::string> taken;
    taken.swap(ran);
    return taken;
  }
  int32_t SlotStamped(uint32_t frame) {
    for (int32_t s = 0; s < kAtodeFrameSlots; ++s)
      if (global->slot_frames[s] == frame) return s;
    return -1;
  }

  static constexpr uint32_t kMessage = 30;
  std::vector<std::string> ran;
  std::map<uintptr_t, std::function<void()>> handlers;
};

TEST_F(DeferredTest, EachFramesEntriesRunThreeFramesLaterInPushOrder) {
  SetFrame(10);
  std::vector<std::vector<std::string>> flushes;
  for (int f = 0; f < 8; ++f) {
    if (f < 5) {
      Push(100 * f + 1);
      Push(100 * f + 2);
    }
    EndFrame();
    flushes.push_back(Ran());
  }
  const std::vector<std::vector<std::string>> expected = {
      {}, {}, {"1", "2"}, {"101", "102"}, {"201", "202"}, {"301", "302"}, {"401", "402"}, {},
  };
  EXPECT_EQ(flushes, expected);
}

TEST_F(DeferredTest, TheImmediateSlotRunsAtTheNextFlush) {
  SetFrame(10);
  Push(5, kAtodeNow);
  Push(6);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), std::vector<std::string>{"5"});
}

// Below frame 3 no stamp is young: every slot runs at once.
TEST_F(DeferredTest, InTheFirstThreeFramesEverySlotRuns) {
  const std::pair<uint32_t, bool> cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
  for (const auto& [frame, runs] : cases) {
    SetFrame(frame);
    Push(frame);
    global->AtodeFlush(0);
    EXPECT_EQ(Ran().size(), runs ? 1u : 0u) << "frame " << frame;
    global->AtodeFlush(1);
    Ran();
  }
}

TEST_F(DeferredTest, ModeTwoDrainsTheCuesAndRunsEverySlot) {
  SetFrame(30);
  Push(1);
  Push(2, kAtodeDrainCues);
  EXPECT_EQ(global->cue_flush_request, 1);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(global->kernel.frame_counter, 32u) << "a drain ages every slot by two";
  EXPECT_EQ(global->cue_flush_request, 0);
}

// With every frame slot taken and one of them young, the cues are drained
// and the entry waits in the immediate slot.
TEST_F(DeferredTest, FullFrameSlotsSendPushesToTheImmediateSlot) {
  for (uint32_t frame = 10; frame < 14; ++frame) {
    SetFrame(frame);
    Push(frame);
  }
  SetFrame(14);
  Push(99);
  EXPECT_EQ(global->kernel.frame_counter, 16u);
  EXPECT_EQ(global->atode_kinds[kAtodeImmediateSlot][0], kMessage);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), (std::vector<std::string>{"10", "11", "12", "13", "99"})) << "at 16 frames 10 to 13 are old";
}

TEST_F(DeferredTest, TexturesAndBlocksAreReleasedWhenRun) {
  CTexMgr& tex = global->tex_mgr;
  constexpr TexSlot kSlot = 7;
  std::strcpy(tex.names_[kSlot], "tex");
  tex.refs_[kSlot] = 2;
  SetFrame(40);
  auto* word = static_cast<int32_t*>(global->AtodeTempAlloc(4, 1));
  ASSERT_NE(word, nullptr);
  *word = kSlot;
  void* block = MemAlloc(64, "deferred");
  global->AtodePush(kAtodeTexture, reinterpret_cast<uintptr_t>(word), kAtodeFrame);
  global->AtodePush(kAtodeFree, reinterpret_cast<uintptr_t>(block), kAtodeFrame);
  global->AtodeFlush(0);
  EXPECT_EQ(tex.refs_[kSlot], 2) << "young";
  EXPECT_NE(MemBlockBytes(block), 0u);
  SetFrame(43);
  global->AtodeFlush(0);
  EXPECT_EQ(tex.refs_[kSlot], 1) << "one reference given back, without force";
  EXPECT_EQ(MemBlockBytes(block), 0u);
}

// A texture handed back waits three frames in a word of the frame's
// scratch; with that scratch full it is released at once, not lost.
TEST_F(DeferredTest, ATextureHandedBackWithoutScratchIsReleasedAtOnce) {
  MessageBoxLog boxes;
  CTexMgr& tex = global->tex_mgr;
  constexpr TexSlot kSlot = 9;
  std::strcpy(tex.names_[kSlot], "tex");
  tex.refs_[kSlot] = 3;
  SetFrame(40);
  global->AtodeReleaseTexture(kSlot);
  EXPECT_EQ(tex.refs_[kSlot], 3) << "waits";
  while (global->AtodeTempAlloc(16, 1) != nullptr) {
  }
  global->AtodeReleaseTexture(kSlot);
  EXPECT_EQ(tex.refs_[kSlot], 2);
  SetFrame(43);
  global->AtodeFlush(0);
  EXPECT_EQ(tex.refs_[kSlot], 1);
}

TEST_F(DeferredTest, NullTexturesAndBlocksQueueNothing) {
  SetFrame(10);
  global->AtodePush(kAtodeTexture, 0, kAtodeFrame);
  global->AtodePush(kAtodeFree, 0, kAtodeNow);
  EXPECT_EQ(SlotStamped(10), -1);
  EXPECT_EQ(global->atode_kinds[kAtodeImmediateSlot][0], 0u);
  global->AtodeFlush(1);
  EXPECT_EQ(global->atode_errors, 0u);
}

// A push made by an entry of a top-level flush lands in the nested area of
// the slot being flushed: only a nested flush runs it.
TEST_F(DeferredTest, PushesDuringAFlushWaitForANestedFlush) {
  SetFrame(10);
  handlers[1] = [this] { Push(2, kAtodeNow); };
  Push(1);
  global->AtodePush(kAtodeNestedFlush, 0, kAtodeFrame);
  SetFrame(13);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), (std::vector<std::string>{"1", "2"}));

  // Without one, the entry goes with its slot.
  handlers[3] = [this] { Push(4, kAtodeNow); };
  SetFrame(20);
  Push(3);
  SetFrame(23);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), std::vector<std::string>{"3"});
  global->AtodeFlush(1);
  EXPECT_TRUE(Ran().empty());
}

// An entry that flushes (as a map load does) leaves the state 0: a later
// entry of the same flush pushes as outside a flush.
TEST_F(DeferredTest, AfterANestedFlushLaterPushesAreFiledAsOutsideAFlush) {
  SetFrame(20);
  uint8_t state_seen = 0xFF;
  handlers[1] = [this] { global->AtodeFlush(1); };
  handlers[2] = [this, &state_seen] {
    state_seen = global->atode_state;
    Push(3);
  };
  Push(1);
  Push(2);
  SetFrame(23);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(state_seen, 0);
  const int32_t slot = SlotStamped(23);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(global->atode_kinds[slot][0], kMessage) << "filed among the top-level entries";
  SetFrame(26);
  global->AtodeFlush(0);
  EXPECT_EQ(Ran(), std::vector<std::string>{"3"});
}

// Entries a top-level flush has run are free again at once: a push into the
// slot being flushed takes the first of them.
TEST_F(DeferredTest, RunEntriesOfATopLevelFlushAreFreeAgain) {
  SetFrame(20);
  int32_t landed = -1;
  handlers[1] = [this] { global->AtodeFlush(1); };
  handlers[2] = [this, &landed] {
    Push(3);
    const int32_t slot = SlotStamped(20);
    for (int32_t e = 0; slot >= 0 && e < kAtodeSeparator && landed < 0; ++e)
      if (global->atode_kinds[slot][e] == kMessage && global->atode_values[slot][e] == 3) landed = e;
  };
  Push(1);
  Push(2);
  global->AtodeFlush(1);
  EXPECT_EQ(landed, 0);
}

TEST_F(DeferredTest, APushWhileANestedFlushStartsIsAnErrorButQueued) {
  SetFrame(10);
  bool queued = false;
  handlers[1] = [this] {
    Push(2, kAtodeNow);
    global->AtodeFlush(0);
  };
  handlers[2] = [this, &queued] {
    Push(3, kAtodeNow);
    const int32_t slot = SlotStamped(10);
    for (int32_t e = kAtodeNestedFirst; slot >= 0 && e < kAtodeEntries; ++e)
      queued = queued || (global->atode_kinds[slot][e] == kMessage && global->atode_values[slot][e] == 3);
  };
  Push(1);
  SetFrame(13);
  global->AtodeFlush(0);
  EXPECT_EQ(global->atode_errors, 1u);
  EXPECT_TRUE(queued);
}

// A full slot cannot take the 257th push: a texture or a block is released
// at once after the cues drain, anything else is an internal error.
TEST_F(DeferredTest, TheTwoHundredAndFiftySeventhPush) {
  SetFrame(50);
  for (uintptr_t i = 0; i < 256; ++i) Push(1000 + i);
  const uint32_t counter = global->kernel.frame_counter;
  Push(9999);
  EXPECT_EQ(global->atode_errors, 1u);
  void* block = MemAlloc(64, "deferred");
  global->AtodePush(kAtodeFree, reinterpret_cast<uintptr_t>(block), kAtodeFrame);
  EXPECT_EQ(MemBlockBytes(block), 0u) << "freed at once";
  EXPECT_EQ(global->kernel.frame_counter, counter + 2) << "after the cues drained";
  EXPECT_EQ(global->atode_errors, 1u);
  global->AtodeFlush(1);
  const std::vector<std::string> run = Ran();
  ASSERT_EQ(run.size(), 256u);
  EXPECT_EQ(run.front(), "1000");
  EXPECT_EQ(run.back(), "1255");
}

TEST_F(DeferredTest, TempAllocRoundsToSixteenAndComesBackWithItsSlot) {
  MessageBoxLog boxes;
  SetFrame(60);
  EXPECT_EQ(global->AtodeTempAlloc(0, 1), nullptr);
  EXPECT_EQ(global->AtodeTempAlloc(0, 0), nullptr);
  ASSERT_NE(global->AtodeTempAlloc(1, 0), nullptr);
  EXPECT_EQ(global->scratch[kAtodeImmediateSlot].remaining, 307200 - 16);
  global->scratch[kAtodeImmediateSlot].Reset();
  auto* a = static_cast<uint8_t*>(global->AtodeTempAlloc(1, 1));
  auto* b = static_cast<uint8_t*>(global->AtodeTempAlloc(17, 1));
  auto* c = static_cast<uint8_t*>(global->AtodeTempAlloc(4, 1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(c - b, 32);
  EXPECT_GE(SlotStamped(60), 0);
  // The immediate slot holds 307,200 bytes; a frame slot 20,480.
  EXPECT_NE(global->AtodeTempAlloc(307200, 0), nullptr);
  EXPECT_EQ(global->AtodeTempAlloc(16, 0), nullptr);
  EXPECT_EQ(global->AtodeTempAlloc(20480 - 48 + 16, 1), nullptr);
  EXPECT_EQ(boxes.entries,
            (std::vector<std::string>{"Error|VFMemory Allocation Failed.", "Error|VFMemory Allocation Failed."}));
  // A flush gives the memory back: the slot's next piece starts at its base.
  SetFrame(63);
  global->AtodeFlush(0);
  SetFrame(64);
  EXPECT_EQ(global->AtodeTempAlloc(16, 1), a);
  EXPECT_NE(global->AtodeTempAlloc(307200, 0), nullptr);
}

// With every frame slot stamped by another frame, per-frame memory comes
// from the newest.
TEST_F(DeferredTest, TempAllocWithoutAFreeSlotTakesTheNewest) {
  for (uint32_t frame : {10u, 13u, 12u, 11u}) {
    SetFrame(frame);
    Push(frame);
  }
  const int32_t newest = SlotStamped(13);
  SetFrame(20);
  ASSERT_NE(global->AtodeTempAlloc(16, 1), nullptr);
  EXPECT_EQ(global->slot_frames[newest], 20u);
}

}  // namespace
