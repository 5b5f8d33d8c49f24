/*
 * Follows SP and EX gains from the moment they are thrown as orbs to their credit in the gauge. A
 * spawn either adds a record to the shared OrbSpritePool or, when many orbs fly or the pool is
 * nearly full, credits the gain at once. OrbSpriteUpdate moves the orbs, credits arrivals and
 * refreshes the flight count that later spawns consult. Finished records stay in the pool until
 * OrbSpriteFreeDead sweeps them, so the pool's count and the number of flying orbs differ.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "combat/gauge_gain.h"
#include "core/math/matrix.h"
#include "effect/effect_pools.h"
#include "effect/orb_sprite.h"
#include "tests/effect/hud_effect_fixture.h"
#include "tests/support/fake_char.h"

namespace {

// The pool and the flight count outlive a single spawn, so setup runs one update on an empty field
// to bring the count to 0.
class OrbTest : public HudEffectTest {
protected:
  void SetUp() override {
    HudEffectTest::SetUp();
    identity.SetIdentity();
    attacker.SetPos(0.0f, 0.0f, 0.0f);
    victim.SetPos(1.0f, 0.0f, 0.0f);
    OrbSpriteUpdate(&game());  // no orb in flight
  }

  OrbSprite& At(uint32_t i) { return *static_cast<OrbSprite*>(OrbSpritePool.items[i]); }
  void Spawn(int32_t kind) { OrbSpriteSpawn(nullptr, &origin, 0.5f, &identity, &identity, kind); }
  int32_t Orbs() {
    int32_t n = 0;
    // Sparkles and finished records share the pool but carry no gain, so they are left out.
    for (uint32_t i = 0; i < OrbSpritePool.count; ++i) n += At(i).kind == kOrbSP || At(i).kind == kOrbEX ? 1 : 0;
    return n;
  }
  // Ticks until no orb flies, with the finished records swept as the flush
  // does; the ticks it took.
  int FlyAll(int limit = 600) {
    int ticks = 0;
    // The limit stops a flight that never lands; a result equal to it means orbs were still
    // flying, hence the callers' check for less.
    while (Orbs() > 0 && ticks < limit) {
      OrbSpriteUpdate(&game());
      OrbSpriteFreeDead();
      ++ticks;
    }
    return ticks;
  }

  Mat44 identity;
  Vec4 origin{};
  FakeChar attacker, victim;
};

TEST_F(OrbTest, AGainOf150WithNoneInFlightThrowsOneOrbFromTheVictim) {
  AddSP(&scene(), 150, &attacker, &victim, 0, 0);
  ASSERT_EQ(OrbSpritePool.count, 1u);
  EXPECT_EQ(scene().spGauge, 0) << "credited only on arrival";
  const OrbSprite& o = At(0);
  EXPECT_EQ(o.kind, kOrbSP);
  EXPECT_LE(std::hypot(o.vx, o.vy), 25.0f);
  EXPECT_EQ(o.size, 0.0f);
  EXPECT_EQ(o.alpha, 0.0f);
  // An SP orb carries 150. The 100 waits in the store until the next 50 completes a second orb.
  AddSP(&scene(), 100, &attacker, &victim, 0, 0);
  EXPECT_EQ(OrbSpritePool.count, 1u) << "100 stays in the store";
  AddSP(&scene(), 50, &attacker, &victim, 0, 0);
  EXPECT_EQ(OrbSpritePool.count, 2u);
  game().flags.words[440] = 1;
  // EX orbs carry 1000 each: 2500 throws two and stores 500, which with the two SP orbs makes
  // four.
  AddEXGauge(&scene(), 2500, &attacker, &victim, 0, 0);
  EXPECT_EQ(Orbs(), 4);
  EXPECT_EQ(scene().exOrbStore, 500);
}

TEST_F(OrbTest, WithManyInFlightGainsAreCreditedAtOnce) {
  for (int i = 0; i < 21; ++i) Spawn(kOrbSP);  // the flight count is still 0
  ASSERT_EQ(OrbSpritePool.count, 21u);
  // Only the update raises the flight count to 21. It may add records too, so the pool is counted
  // after it.
  OrbSpriteUpdate(&game());
  const uint32_t records = OrbSpritePool.count;
  for (int i = 0; i < 10; ++i) Spawn(kOrbSP);
  EXPECT_EQ(OrbSpritePool.count, records) << "(21 + 1) x 6 = 132: every gain at once";
  EXPECT_EQ(scene().spGauge, 1500);
  game().flags.words[440] = 1;
  Spawn(kOrbEX);
  EXPECT_EQ(game().flags.words[435], 1000u);
}

TEST_F(OrbTest, EachOrbCreditsExactlyOnceOnArrivalOrAtOnce) {
  game().flags.words[440] = 1;
  for (int i = 0; i < 40; ++i) {
    // Every fourth spawn is EX: 10 EX and 30 SP gains, whichever way each is credited.
    Spawn(i % 4 == 3 ? kOrbEX : kOrbSP);
    OrbSpriteUpdate(&game());  // the flight count follows
  }
  EXPECT_LT(Orbs(), 40) << "some were credited at once";
  const int ticks = FlyAll();
  EXPECT_LT(ticks, 600);
  EXPECT_EQ(scene().spGauge, 30 * 150);
  EXPECT_EQ(game().flags.words[435], 10u * 1000u);
  // Further ticks let the sparkles fade and show that a landed orb does not pay again.
  for (int i = 0; i < 60; ++i) {
    OrbSpriteUpdate(&game());
    OrbSpriteFreeDead();
  }
  EXPECT_EQ(OrbSpritePool.count, 0u) << "the sparkles faded";
  EXPECT_EQ(scene().spGauge, 30 * 150);
}

TEST_F(OrbTest, AnOrbOlderThan150TicksSteersOntoItsGauge) {
  Spawn(kOrbSP);
  OrbSprite& o = At(0);
  o.x = -400.0f;  // far off, still flying away
  o.y = 600.0f;
  o.vx = -30.0f;
  o.vy = 30.0f;
  o.age = 151.0f;
  OrbSpriteUpdate(&game());
  EXPECT_EQ(o.kind, kOrbFinished) << "it steers fully and arrives";
  EXPECT_EQ(scene().spGauge, 150);
  // The arrived orb still holds its record, so the three sparkles sit at indices 1 to 3.
  EXPECT_EQ(OrbSpritePool.count, 4u) << "three sparkles at the gauge";
  // The SP gauge's arc point for SP 0: (441, 243) plus (0, 34) turned by 0.99484.
  EXPECT_FLOAT_EQ(At(1).x, 441.0f + std::trunc(-34.0f * std::sin(0.99484f)));
  // The offsets are cut to whole pixels before being added: -28.5 becomes -28 and 18.5 becomes 18,
  // so the point is (413, 261).
  EXPECT_FLOAT_EQ(At(1).y, 243.0f + std::trunc(34.0f * std::cos(0.99484f)));
}

TEST_F(OrbTest, AResetFinishesOrbsWithoutCreditAndTheFlushFreesThem) {
  for (int i = 0; i < 5; ++i) Spawn(kOrbSP);
  for (int i = 0; i < 8; ++i) OrbSpriteUpdate(&game());
  ASSERT_GT(OrbSpritePool.count, 5u) << "with trail sparkles";
  OrbSpriteResetAll();
  for (uint32_t i = 0; i < OrbSpritePool.count; ++i) EXPECT_EQ(At(i).kind, kOrbFinished);
  OrbSprite* first = &At(0);
  // Queues a removal for a record the sweep is about to free; left in the queue, it would point at
  // a freed record.
  global().AtodePush(kAtodeOrbSprite, reinterpret_cast<uintptr_t>(first), kAtodeFrame);
  OrbSpriteFreeDead();
  EXPECT_EQ(OrbSpritePool.count, 0u);
  EXPECT_EQ(Queued(kAtodeOrbSprite), 0) << "its queued removal is revoked";
  EXPECT_EQ(scene().spGauge, 0);
}

TEST_F(OrbTest, SparklesAreAddedOnlyBelow127Records) {
  for (int i = 0; i < 110; ++i) Spawn(kOrbSPSparkle);
  // Of 130 requests 128 succeed: the one that finds 127 records is still added, and the next finds
  // 128 and is refused.
  for (int i = 0; i < 20; ++i) Spawn(kOrbSPSparkle);
  EXPECT_EQ(OrbSpritePool.count, 128u);
  Spawn(kOrbSPSparkle);
  EXPECT_EQ(OrbSpritePool.count, 128u) << "refused above 127";
  Spawn(kOrbSP);
  EXPECT_EQ(scene().spGauge, 150) << "from 120 records an orb's gain is credited at once";
}

}  // namespace
