// Drop-piece requests: what is queued, the two limits, deferred kind 39
// making the piece, and the live-piece count that bounds them.
#include <gtest/gtest.h>

#include <memory>

#include "actor/actor_pools.h"
#include "effect/debris2d.h"
#include "game/maps/engine_message.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game_main.h"
#include "shell/atode_room.h"
#include "shell/global.h"
#include "tests/support/drop_queue_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/test_game.h"

namespace {

class SpawnObjectTest : public DropQueueTest {
protected:
  // The entries of the immediate slot, in order, up to the first free one.
  static int32_t QueuedCount() {
    int32_t n = 0;
    while (GetGlobalObject()->atode_kinds[kAtodeImmediateSlot][n] != 0) ++n;
    return n;
  }
  static const DropBlock* Queued(int32_t i) {
    EXPECT_EQ(GetGlobalObject()->atode_kinds[kAtodeImmediateSlot][i], 39u);
    return reinterpret_cast<const DropBlock*>(GetGlobalObject()->atode_values[kAtodeImmediateSlot][i]);
  }
  // Runs the queue's entries the way the flush does, and empties it.
  static void RunQueued() {
    CGLOBAL* global = GetGlobalObject();
    for (int32_t i = 0; global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
      EngineMessageProc(global->atode_kinds[kAtodeImmediateSlot][i], global->atode_values[kAtodeImmediateSlot][i]);
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
    }
    Scratch().Reset();
  }

  TestGame world;
  GameMain& scene = *world.main;};

TEST_F(SpawnObjectTest, ARequestQueuesItsBlockRaisedAndMakesThePieceAfterTheFrame) {
  const Vec4 at = Vec4::Vec4XYZ(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(scene.RequestSpawnObject(662, &at, 0x10000, 2.0f), 1);
  EXPECT_EQ(scene.LiveDebrisCount, 1);
  ASSERT_EQ(QueuedCount(), 1);
  const DropBlock* block = Queued(0);
  EXPECT_EQ(block->itemId, 662);
  EXPECT_EQ(block->position.x, 1.0f);
  EXPECT_EQ(block->position.y, 2.0f);
  EXPECT_FLOAT_EQ(block->position.z, 3.1f);
  EXPECT_EQ(block->kindWord, 0x10000u);
  EXPECT_EQ(block->speedFactor, 2.0f);
  EXPECT_EQ(GetArrangeObjectCount(), 0u) << "nothing is made before the flush";

  RunQueued();
  ASSERT_EQ(GetArrangeObjectCount(), 1u);
  auto* piece = dynamic_cast<CDebris2D*>(GetArrangeObject(0));
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(piece->itemId, 662u);
  EXPECT_EQ(piece->kind, 0x10000u);
  EXPECT_FLOAT_EQ(piece->GetPos()->z, 3.1f);
  EXPECT_EQ(piece->arrangeId, 501) << "the count, which already holds the piece, + 500";
  EXPECT_EQ(scene.LiveDebrisCount, 1);
  delete piece;
  EXPECT_EQ(scene.LiveDebrisCount, 0);
}

TEST_F(SpawnObjectTest, The129thRequestIsRefusedUntilAPieceGoes) {
  const Vec4 at{};
  for (int32_t i = 0; i < 128; ++i) ASSERT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 1) << i;
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 0);
  EXPECT_EQ(scene.LiveDebrisCount, 128);
  EXPECT_EQ(QueuedCount(), 128) << "a refused request queues nothing";

  RunQueued();
  ASSERT_EQ(GetArrangeObjectCount(), 128u);
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 0) << "pieces alive count as queued ones did";
  delete GetArrangeObject(0);
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 1);
  EXPECT_EQ(scene.LiveDebrisCount, 128);
  RunQueued();
}

TEST_F(SpawnObjectTest, AFullObjectArrayRefusesAndKind39ThenCountsItsPieceBackDown) {
  const Vec4 at{};
  // Room for one more object when the request is made ...
  for (uint32_t i = 0; i + 1 < kObjectArrayCapacity; ++i) ASSERT_NE(new FakeChar(), nullptr);
  ASSERT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 1);
  // ... none by the time it is carried out.
  ASSERT_NE(new FakeChar(), nullptr);
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 0) << "512 objects";
  EXPECT_EQ(scene.LiveDebrisCount, 1);
  RunQueued();
  EXPECT_EQ(GetArrangeObjectCount(), 512u);
  EXPECT_EQ(scene.LiveDebrisCount, 0) << "the piece that was counted will never be";

  // A block run without its request (or after a reset) leaves the count at 0.
  delete GetArrangeObject(0);
  DropBlock block{660, at, 0x10000, 1.0f};
  EngineMessageProc(kMsgDropPiece, reinterpret_cast<uintptr_t>(&block));
  EXPECT_EQ(scene.LiveDebrisCount, 0);
  delete GetArrangeObject(GetArrangeObjectCount() - 1);
  EXPECT_EQ(scene.LiveDebrisCount, 0) << "never below 0";
}

// A frame that has already queued as many deferred entries as the queue
// holds refuses the request: no drop message is lost with the piece it
// counted.
TEST_F(SpawnObjectTest, AFullFrameQueueRefusesWithoutKeepingTheCount) {
  CGLOBAL* global = GetGlobalObject();
  for (int32_t i = 0; i < 255; ++i) global->AtodePush(kAtodeNothing, 0, kAtodeNow);
  EXPECT_TRUE(AtodeRoomNow(*global));
  global->AtodePush(kAtodeNothing, 0, kAtodeNow);
  EXPECT_FALSE(AtodeRoomNow(*global)) << "256 entries fill the frame's list";
  const Vec4 at{};
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 0);
  EXPECT_EQ(scene.LiveDebrisCount, 0);
  global->AtodeFlush(0);
  EXPECT_EQ(QueuedCount(), 0);
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 1) << "the next frame has room";
  EXPECT_EQ(scene.LiveDebrisCount, 1);
  RunQueued();
  EXPECT_EQ(GetArrangeObjectCount(), 1u);
  delete GetArrangeObject(0);
}

TEST_F(SpawnObjectTest, NoScratchMemoryRefusesWithoutKeepingTheCount) {
  ASSERT_NE(Scratch().Alloc(kAtodeImmediateScratchBytes), nullptr);
  const Vec4 at{};
  EXPECT_EQ(scene.RequestSpawnObject(660, &at, 0x10000, 1.0f), 0);
  EXPECT_EQ(scene.LiveDebrisCount, 0);
  EXPECT_EQ(QueuedCount(), 0);
}

}  // namespace
