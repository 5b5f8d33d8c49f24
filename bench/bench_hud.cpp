// The HUD's per-tick quad build against filling the same number of vertex
// records with a plain loop, in one run. The scene has three members, four
// skills on the shortcuts and a boss with two HP layers and a stun gauge.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "actor/actor_pools.h"
#include "actor/player.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "render/hud_quads.h"
#include "render/vertex2d.h"
#include "tests/support/test_game.h"
#include "ui/enemy_gauge.h"

namespace {

// Builds the scene in the order core, pools, world, characters, and takes it down in reverse. The
// world holds raw pointers to the characters, while the unique_ptr members here own them.
struct Setup {
  Setup() {
    CoreSystemInit();
    CreateActorPools(1);
    world = std::make_unique<TestGame>();
    GameMain& main = *world->main;
    CGame& game = *world->game;
    // Each skill record gets its own index as id, so the ids 10 to 13 given out below find records
    // 10 to 13.
    for (int32_t i = 0; i < kSkillCount; ++i) game.skills.records[i].id = i;
    for (int32_t m = 0; m < 3; ++m) {
      members[m] = std::make_unique<CPlayer>();
      CPlayer& p = *members[m];
      p.kind = 1;
      p.typeCode = m + 1;
      p.status.level = 30;
      p.status.maxHp = 500.0f;
      p.status.hp = 400.0f;
      main.ActiveParty[m] = m;
      game.partyChars.entries[m].character = &p;
    }
    game.ControlledCharacter = members[0].get();
    MemberBlock& block = main.members[0];
    // Shortcut k points at skill slot k. The four skills have icons 5 to 8 and costs 20, 60, 100
    // and 140.
    for (int32_t k = 0; k < 4; ++k) {
      block.skills[k].id = static_cast<int16_t>(10 + k);
      block.shortcuts[k] = static_cast<int16_t>(k);
      game.skills.records[10 + k].iconNo = 5 + k;
      game.skills.records[10 + k].spCost = 20 + 40 * k;
    }
    boss = std::make_unique<CCharMgr>();
    main.spGauge = 5500;
    main.PartyMoney = 123456;
    game.flags.words[435] = 50000;
    // 750 of 1,000 HP matches the shown ratio of 0.75 in the gauge entry below.
    boss->status.maxHp = 1000.0f;
    boss->status.hp = 750.0f;
    boss->motion.stunPoints = 300;
    boss->motion.stunResistance = 1000;
    game.currentBoss = boss.get();
    game.bossBarCount = 1;
    // The reset has to come before entry 0 is filled, or it would undo the entry.
    EnemyGaugeListReset(&main.enemyGauges);
    main.enemyGauges.entries[0] = {.character = boss.get(), .state = 1, .shownRatio = 0.75f,
        .lastRatio = 0.0f, .holdTimer = 0.0f, .removeTimer = 0.0f, .slide = 0.0f, .rowOffset = 0.0f,
        .order = 0, .isBoss = 0u, .distSq = 0.0f};
  }
  ~Setup() {
    world->game->ControlledCharacter = nullptr;
    world->game->currentBoss = nullptr;
    // Members would otherwise be destroyed only after this body, when the pools and the core are
    // already gone. The explicit resets end the characters first, while the world still stands,
    // and then the world.
    for (auto& m : members) m.reset();
    boss.reset();
    world.reset();
    FreeActorPools();
    CoreSystemExit();
  }

  std::unique_ptr<TestGame> world;
  std::unique_ptr<CPlayer> members[3];
  std::unique_ptr<CCharMgr> boss;
};

void BM_BuildHudQuads(benchmark::State& state) {
  Setup setup;
  GameMain* main = setup.world->main.get();
  int32_t vertices = 0;
  for (auto _ : state) {
    BuildHudQuads(main);
    benchmark::DoNotOptimize(main->hud.HudSheetRects[0]);
  }
  const HudQuads& q = main->hud;
  // Summed after the loop, so the counting is not timed.
  vertices = q.HudSpriteBatches.spriteCount + q.sheetRectCount + q.glowSheetRectCount + q.sheetStripTotal + q.glowSheetStripTotal +
             q.skillIconRectCount + q.colorRect2Count + q.sheetRect2Count + q.glowColorRectCount;
  state.counters["vertices"] = vertices;
}
BENCHMARK(BM_BuildHudQuads);

// The reference: the same number of records written with the vertex setter.
void BM_PlainVertexFill(benchmark::State& state) {
  // One untimed build supplies the record count, so the fill follows the scene if the HUD changes.
  Setup setup;
  BuildHudQuads(setup.world->main.get());
  const HudQuads& q = setup.world->main->hud;
  const int32_t n = q.HudSpriteBatches.spriteCount + q.sheetRectCount + q.glowSheetRectCount + q.sheetStripTotal +
                    q.glowSheetStripTotal + q.skillIconRectCount + q.colorRect2Count + q.sheetRect2Count +
                    q.glowColorRectCount;
  SpriteVertex out[128];
  for (auto _ : state) {
    // The second bound keeps the writes inside the 128 records of the buffer.
    for (int32_t i = 0; i < n && i < 128; ++i)
      SetSpriteVertexFD(&out[i], static_cast<float>(i), 1.0f, 0.0f, 255, 255, 255, 255, 0.0f, 0.0f);
    benchmark::DoNotOptimize(out[0]);
  }
  // Reported under the same counter name as the HUD build, so the two counts can be checked
  // against each other.
  state.counters["vertices"] = n;
}
BENCHMARK(BM_PlainVertexFill);

}  // namespace

BENCHMARK_MAIN();
