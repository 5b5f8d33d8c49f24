/*
 * Checks how an amount is divided into queued drop pieces, both for money and for orbs. Each split
 * fills the immediate queue and raises the live piece count; Drain then tallies the pieces by
 * kind, checks the values they share and undoes both effects. Every split must therefore be
 * drained before the next one, or its pieces would be counted twice.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "game/maps/engine_message.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "tests/support/drop_queue_fixture.h"
#include "tests/support/test_game.h"

namespace {

class MoneyDropTest : public DropQueueTest {
protected:
  void TearDown() override {
    Drain();
    DropQueueTest::TearDown();
  }
  // The queued pieces by kind; the queue is emptied and the count given back.
  std::map<int32_t, int32_t> Drain() {
    std::map<int32_t, int32_t> kinds;
    CGLOBAL* global = GetGlobalObject();
    // A kind of 0 ends the queue, so entries are cleared in order while the index moves on. Each
    // one also gives back its place in the live count, which keeps later rows clear of the limit.
    for (int32_t i = 0; global->atode_kinds[kAtodeImmediateSlot][i] != 0; ++i) {
      const auto* block = reinterpret_cast<const DropBlock*>(global->atode_values[kAtodeImmediateSlot][i]);
      ++kinds[block->itemId];
      EXPECT_EQ(block->kindWord, 0x10000u);
      EXPECT_FLOAT_EQ(block->position.z, 2.1f);
      EXPECT_FLOAT_EQ(block->speedFactor, 0.75f);
      global->atode_kinds[kAtodeImmediateSlot][i] = 0;
      LowerLiveDebrisCount(&scene);
    }
    Scratch().Reset();
    return kinds;
  }

  TestGame world;
  // Bound to an object owned by world, so world has to be declared first.
  GameMain& scene = *world.main;};

TEST_F(MoneyDropTest, AmountsSplitGreedilyThenBreakTowardTheWantedCount) {
  const Vec4 at{1, 2, 2, 1};
  const struct {
    bool orbs;
    int32_t amount, wanted;
    std::map<int32_t, int32_t> kinds;
  } rows[] = {
      {false, 6000, 8, {{666, 5}, {665, 2}}},            // 7 pieces, not 8
      {false, 5000, 1, {{666, 5}}},                      // one break all the same
      {false, 37, 1, {{662, 3}, {661, 1}, {660, 2}}},    // more than wanted: no break
      {false, 123, 9, {{663, 1}, {662, 7}, {660, 3}}},
      {false, 10, 3, {{661, 2}}},  // the broken piece counts whole: one break only
      {true, 12, 1, {{657, 2}, {656, 2}}},
      {true, 7, 9, {{656, 7}}},
      {false, 0, 5, {}},
      {true, 0, 5, {}},
  };
  // As an example, 123 with 9 wanted ends as one piece of 50, seven of 10 and three of 1: eleven
  // pieces, since a break is never cut short to hit the wanted count.
  for (const auto& row : rows) {
    if (row.orbs)
      scene.SplitOrbDrop(row.amount, row.wanted, &at, 1, 0.75f);
    else
      scene.SplitMoneyDrop(row.amount, row.wanted, &at, 0.75f);
    EXPECT_EQ(Drain(), row.kinds) << row.amount << " " << row.wanted;
  }
  // The orbs' kinds by mode.
  for (const auto& [mode, kind] : std::map<int32_t, int32_t>{{2, 658}, {0, 668}, {7, 668}}) {
    // An amount of 6 splits into a 1 and a 5, so one call shows both kinds of a mode's pair.
    scene.SplitOrbDrop(6, 0, &at, mode, 0.75f);
    EXPECT_EQ(Drain(), (std::map<int32_t, int32_t>{{kind, 1}, {kind + 1, 1}})) << mode;
  }
}

TEST_F(MoneyDropTest, PiecesBeyondTheLiveLimitAreSkipped) {
  const Vec4 at{1, 2, 2, 1};
  // With 126 pieces already live there is room for two more. Drain lowers the count for those two,
  // and the loop below takes back the 126.
  for (int32_t i = 0; i < 126; ++i) RaiseLiveDebrisCount(&scene);
  scene.SplitMoneyDrop(5, 5, &at, 0.75f);  // five coins of 1 wanted: two fit
  EXPECT_EQ(Drain(), (std::map<int32_t, int32_t>{{660, 2}}));
  for (int32_t i = 0; i < 126; ++i) LowerLiveDebrisCount(&scene);
}

}  // namespace
