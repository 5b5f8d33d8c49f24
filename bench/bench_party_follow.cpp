// One AI tick of two members following a leader who walks a circle on a
// terrain of about 1,000 triangles, beside the least that tick must cost:
// one swept sphere and one contact probe per member. And the test for live
// effects ahead over 256 positions beside a plain distance loop over them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actor/player.h"
#include "bench/actor_bench_world.h"
#include "bench/terrain.h"
#include "combat/player_ai.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/collision_map.h"
#include "tests/support/test_game.h"

namespace {

using bench_terrain::Terrain;

class World : public ActorBenchWorld {
public:
  World() {
    GameMain& main = *game_->main;
    map_ = std::make_unique<CollisionMap>(main.mapRecord);
    map_->Add(CollisionModelSpec{.name = "@CA_ground", .nodes = Terrain(1000)});
    map_->Add("@CA_block", StepFaces(-1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 4.0f));
    for (int32_t m = 0; m < 3; ++m) {
      auto* p = new CPlayer();  // into the object array, which the pools empty
      p->kind = 1;
      p->typeCode = m + 1;
      p->status.hp = p->status.maxHp = 100.0f;
      p->motion.maxSpeed = 0.1f;
      p->motion.speedFactor = 1.0f;
      p->motion.speedScale = 1.0f;
      p->motion.turnSpeed = 0.75f;
      p->motion.mapCollisionSize = 0.4f;
      p->motion.grounded = 1;
      for (int32_t& a : p->cachedAnims) a = -1;
      for (int32_t& a : p->playerAnims) a = -1;
      p->memberBlock = &main.members[m];
      p->SetPos(-4.0f, -4.0f - 1.5f * static_cast<float>(m), 0.5f);
      p->motion.previousPosition = *p->GetPos();
      game_->game->partyChars.entries[m].character = p;
      main.ActiveParty[m] = m;
      main.MemberState[m] = m == 0 ? kMemberLeader : kMemberInParty;
      party_[m] = p;
    }
    game_->game->ControlledCharacter = party_[0];
    for (int32_t m = 1; m < 3; ++m) {
      party_[m]->followed = party_[0];
      party_[m]->ResetFollowPoint();
    }
  }
  ~World() {
    for (CPlayer* p : party_) PushFollowTrail(&p->followTrail, Vec4{}, 1);
  }

  // The leader walks a circle of radius 4 round the block; each member
  // keeps its trail and moves along it.
  void Tick() {
    const float a = 0.025f * static_cast<float>(tick_++);
    party_[0]->SetPos(4.0f * std::sin(a), -4.0f * std::cos(a), 0.5f);
    for (int32_t m = 1; m < 3; ++m) {
      CPlayer& p = *party_[m];
      const Vec4 d = party_[0]->GetPos()->Sub(*p.GetPos());
      p.leaderDistSq = d.x * d.x + d.y * d.y + d.z * d.z;
      p.UpdateFollowTrail();
      p.AIMove(0);
      p.motion.previousPosition = *p.GetPos();
      const Vec4& mv = p.motion.moveVector;
      p.SetPos(p.GetPos()->x + mv.x * p.speedOverride, p.GetPos()->y + mv.y * p.speedOverride, 0.5f);
    }
  }
  // The budget: one swept sphere and one contact probe per member.
  int32_t Budget() {
    int32_t hits = 0;
    for (int32_t m = 1; m < 3; ++m) {
      CPlayer& p = *party_[m];
      const Vec4 from = *p.GetPos();
      const Vec4 to = *party_[0]->GetPos();
      hits += game_->main->MapHitCapsule(&from, &to, 0.41f, nullptr, 0x457, nullptr, nullptr, nullptr, 0);
      Vec4 dir = to.Sub(from);
      dir.w = 0.0f;
      hits += p.ContactStep(0x20, 1, &dir, 15, 0, nullptr, 0);
    }
    return hits;
  }
  int32_t Nodes() const {
    int32_t n = 0;
    for (int32_t m = 1; m < 3; ++m)
      for (const FollowTrail* t = party_[m]->followTrail.next; t != nullptr; t = t->next) ++n;
    return n;
  }

private:
  std::unique_ptr<CollisionMap> map_;
  CPlayer* party_[3] = {};
  int tick_ = 0;
};

void PartyFollow_Tick(benchmark::State& state) {
  World world;
  for (auto _ : state) world.Tick();
  state.counters["nodes"] = world.Nodes();
}
BENCHMARK(PartyFollow_Tick);

void PartyFollow_Budget(benchmark::State& state) {
  World world;
  for (auto _ : state) benchmark::DoNotOptimize(world.Budget());
}
BENCHMARK(PartyFollow_Budget);

std::vector<Vec4> EffectPositions() {
  std::vector<Vec4> v;
  for (int32_t i = 0; i < 256; ++i) {
    const float a = 0.3f * static_cast<float>(i);
    v.push_back(Vec4::Vec4XYZ(15.0f * std::sin(a), 15.0f * std::cos(a), 1.0f));  // all round the member
  }
  return v;
}

void EffectAhead_256(benchmark::State& state) {
  const std::vector<Vec4> effects = EffectPositions();
  const Vec4 at = Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f);
  const Vec4 ahead = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);
  for (auto _ : state) {
    int32_t n = 0;
    for (const Vec4& e : effects) n += EffectLiesAhead(at, ahead, e, 0.5f, 10.0f, 2.0f) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(EffectAhead_256);

void PlainDistanceLoop_256(benchmark::State& state) {
  const std::vector<Vec4> effects = EffectPositions();
  for (auto _ : state) {
    int32_t n = 0;
    for (const Vec4& e : effects) n += (e.x * e.x + e.y * e.y < 100.0f) ? 1 : 0;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(PlainDistanceLoop_256);

}  // namespace

BENCHMARK_MAIN();
