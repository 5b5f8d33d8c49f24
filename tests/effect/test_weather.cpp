/*
 * Runs the weather particles through creation, blending, stopping and replacement, and checks what
 * each leaves in the weather state, the particle pool and the vertex buffer. Particle3DCreate
 * picks a type and its set, Particle3DSetParam and Particle3DStop change it over a number of
 * frames, and the ticks carry the change out. A tick builds the particles, frees the dead ones and
 * then fills the buffer, in that order. The pool and the weather state are global, so the tests
 * read them directly after each step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effect/effect_pools.h"
#include "effect/weather.h"
#include "tests/effect/hud_effect_fixture.h"

namespace {

// The script's sets by type: interval, size and stretch.
ParticleParams Rain() {
  ParticleParams p{};
  p.interval = 0.3f;
  p.size = 0.02f;
  p.stretch = 75.0f;
  return p;
}
ParticleParams Snow() {
  ParticleParams p{};
  p.interval = 2.0f;
  p.size = 0.1f;
  p.stretch = 1.0f;
  p.meanVelocity[2] = -0.1f;
  return p;
}

class WeatherTest : public HudEffectTest {
protected:
  // Freeing comes before filling, so the buffer holds six vertices for each particle still in the
  // pool and none for those that just died.
  void Tick(float step = 1.0f) {
    PSystemBuildVertices(&centre, step, &eye, &centre);
    PSystemFreeDead();
    PSystemFillVertices();
  }
  // Valid only for i below ParticlePool.count, and the cast relies on the pool holding nothing but
  // weather particles.
  WeatherParticle& At(uint32_t i) { return *static_cast<WeatherParticle*>(ParticlePool.items[i]); }

  Vec4 centre = Vec4::Vec4XYZ(0.0f, 0.0f, 0.0f);
  Vec4 eye = Vec4::Vec4XYZ(0.0f, -10.0f, 0.0f);  // a level camera looking along +y
};

TEST_F(WeatherTest, TheSpawnIntervalIsAtLeast03AndSizesTheBuffer) {
  ParticleParams p = Rain();
  p.interval = 0.1f;
  p.rotationSpread = 90.0f;
  Particle3DCreate(kWeatherRain, &p);
  const WeatherState& w = GetWeatherState();
  EXPECT_FLOAT_EQ(w.current.interval, 0.3f);
  EXPECT_NEAR(w.current.rotationSpread, 1.570797f, 1e-5f) << "kept in radians";
  EXPECT_EQ(w.vertexCapacity, 6 * 50) << "15 / 0.3 (just under 50 in floats), whole, + 1 particles";
  ASSERT_NE(w.vertexBuffer, nullptr);
  Particle3DCreate(kWeatherNone, &p);
  EXPECT_EQ(w.type, kWeatherNone);
  EXPECT_EQ(w.vertexBuffer, nullptr);
}

TEST_F(WeatherTest, ABlendMovesEveryFieldLinearlyAndReportsTheFramesLeft) {
  ParticleParams from = Snow();
  Particle3DCreate(kWeatherSnow, &from);
  ParticleParams to = from;
  to.size = 0.4f;
  to.stretch = 4.0f;
  to.acceleration[0] = 0.3f;
  to.spin = 30.0f;
  Particle3DSetParam(30, &to);
  ParticleParams now{}, target{};
  EXPECT_EQ(Particle3DGetParam(&now, &target), 30);
  // Ten of 30 frames is a third of the way: stretch goes from 1 to 4 and stands at 2, and spin has
  // reached 10 of its 30 degrees, kept in radians.
  for (int tick = 1; tick <= 10; ++tick) Tick();
  EXPECT_EQ(Particle3DGetParam(&now, &target), 20);
  EXPECT_FLOAT_EQ(now.size, 0.1f + 0.3f / 3.0f);
  EXPECT_FLOAT_EQ(now.stretch, 2.0f);
  EXPECT_FLOAT_EQ(now.acceleration[0], 0.1f);
  EXPECT_NEAR(now.spin, 10.0f * 0.0174533f, 1e-6f);
  EXPECT_FLOAT_EQ(target.size, 0.4f);
  // Runs one tick past the blend's 30 frames, so the end values are read after the blend has
  // closed.
  for (int tick = 11; tick <= 31; ++tick) Tick();
  EXPECT_EQ(Particle3DGetParam(&now, &target), 0);
  EXPECT_FLOAT_EQ(now.size, 0.4f);
  EXPECT_FLOAT_EQ(target.size, 0.4f) << "without a blend the target is the current set";

  Particle3DSetParam(0, &from);
  EXPECT_EQ(Particle3DGetParam(&now, nullptr), 0);
  EXPECT_FLOAT_EQ(now.size, 0.1f) << "no frames: at once";
}

TEST_F(WeatherTest, AStopOver60FramesThinsTheSpawningThenClearsAtOnce) {
  ParticleParams p = Rain();
  Particle3DCreate(kWeatherRain, &p);
  for (int tick = 0; tick < 30; ++tick) Tick();
  const uint32_t steady = ParticlePool.count;
  EXPECT_GT(steady, 20u);
  Particle3DStop(60);
  uint32_t midway = 0;
  // The type must survive all 60 ticks. The interval has then grown from 0.3 to 18, and only the
  // 61st tick clears the weather.
  for (int tick = 1; tick <= 60; ++tick) {
    Tick();
    if (tick == 10) midway = ParticlePool.count;
    ASSERT_EQ(GetWeatherState().type, kWeatherRain) << tick;
  }
  EXPECT_GT(midway, 0u);
  EXPECT_LT(ParticlePool.count, steady / 2) << "fewer spawns as the interval grows";
  EXPECT_NEAR(GetWeatherState().current.interval, 18.0f, 0.01f) << "60 times the interval at the end";
  Tick();
  EXPECT_EQ(GetWeatherState().type, kWeatherNone);
  EXPECT_EQ(ParticlePool.count, 0u) << "every particle goes at that moment";
  EXPECT_EQ(GetWeatherState().vertexBuffer, nullptr);

  Particle3DCreate(kWeatherRain, &p);
  for (int tick = 0; tick < 5; ++tick) Tick();
  Particle3DStop(0);
  EXPECT_EQ(ParticlePool.count, 0u) << "no frames: at once";
}

TEST_F(WeatherTest, ANewTypeReplacesTheOldAndItsParticles) {
  ParticleParams rain = Rain(), snow = Snow();
  Particle3DCreate(kWeatherRain, &rain);
  for (int tick = 0; tick < 10; ++tick) Tick();
  ASSERT_GT(ParticlePool.count, 0u);
  Particle3DCreate(kWeatherSnow, &snow);
  EXPECT_EQ(ParticlePool.count, 0u);
  EXPECT_EQ(GetWeatherState().type, kWeatherSnow);
  EXPECT_EQ(GetWeatherState().vertexCapacity, 6 * 46) << "90 / 2 + 1";
  for (int tick = 0; tick < 60; ++tick) Tick();
  ASSERT_GT(ParticlePool.count, 0u);
  // Still 90 after 60 ticks, so the field holds the whole life and not what is left of it.
  EXPECT_EQ(At(0).lifetime, 90.0f);
  EXPECT_EQ(GetWeatherState().verticesFilled, 6 * static_cast<int32_t>(ParticlePool.count));
}

// The drop's extent in x and z after one update.
void Extent(const WeatherParticle& p, float* width, float* height, float* lean) {
  // The bounds start inverted, so the first vertex replaces both ends of each axis.
  float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
  for (const PolygonVertex& v : p.vertices) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    z0 = std::min(z0, v.z);
    z1 = std::max(z1, v.z);
  }
  *width = x1 - x0;
  *height = z1 - z0;
  // Top corners (0, 1) against bottom corners (2, 3).
  *lean = (p.vertices[0].x + p.vertices[1].x) * 0.5f - (p.vertices[2].x + p.vertices[3].x) * 0.5f;
}

TEST_F(WeatherTest, ARainDropIsAVerticalStreakThreeUnitsTall) {
  ParticleParams p = Rain();
  Particle3DCreate(kWeatherRain, &p);
  PSystemBuildVertices(&centre, 0.0f, &eye, &centre);  // turns the corners, spawns nothing
  ASSERT_EQ(ParticlePool.count, 0u);
  ASSERT_TRUE(PSystemSpawnParticle(&centre));
  WeatherParticle& drop = At(0);
  PSystemUpdateParticle(&drop, 1.0f);
  float width = 0.0f, height = 0.0f, lean = 0.0f;
  Extent(drop, &width, &height, &lean);
  // The height is twice the size times the stretch: 2 * 0.02 * 75 = 3.
  EXPECT_NEAR(height, 3.0f, 1e-4f);
  EXPECT_NEAR(width, 0.014f, 1e-5f);
  EXPECT_NEAR(lean, 0.0f, 1e-6f);
  EXPECT_EQ(drop.vertices[0].u, 0.0f);
  EXPECT_EQ(drop.vertices[3].v, 1.0f);
  EXPECT_EQ(drop.vertices[0].a, 85) << "a third into its fade-in";

  p.meanVelocity[0] = 0.5f;  // a wind along +x
  // With 0 frames the wind is in force at once, so the next spawn already uses it.
  Particle3DSetParam(0, &p);
  ASSERT_TRUE(PSystemSpawnParticle(&centre));
  WeatherParticle& windy = At(1);
  PSystemUpdateParticle(&windy, 1.0f);
  Extent(windy, &width, &height, &lean);
  EXPECT_LT(lean, -1.0f) << "the streak's top trails behind its motion";

  PSystemFillVertices();
  EXPECT_EQ(GetWeatherState().verticesFilled, 12);
  const PolygonVertex* out = GetWeatherState().vertexBuffer;
  // Two triangles that share the edge between corners 1 and 2. The first drop's six vertices open
  // the buffer because it is item 0 of the pool.
  const int order[6] = {0, 1, 2, 1, 3, 2};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k].x, drop.vertices[order[k]].x) << k;
}

TEST_F(WeatherTest, SpawnsStopAt512Particles) {
  ParticleParams p = Snow();
  Particle3DCreate(kWeatherSnow, &p);
  int made = 0;
  while (PSystemSpawnParticle(&centre)) ++made;
  EXPECT_EQ(made, 512);
  // The buffer was sized for 46 particles at creation, so this tick has to enlarge it before it
  // can write 3072 vertices.
  Tick();
  EXPECT_EQ(ParticlePool.count, 512u);
  EXPECT_GE(GetWeatherState().vertexCapacity, 6 * 512) << "the buffer grew to hold them";
  EXPECT_EQ(GetWeatherState().verticesFilled, 6 * 512);
}

}  // namespace
