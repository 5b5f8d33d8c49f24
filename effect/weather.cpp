/*
 * Runs one weather type at a time as a pool of billboards, with everything but the particles
 * themselves held in g_weather. Each tick PSystemBuildVertices steps the parameter blend, spawns,
 * sizes the buffer, turns four shared corners to the camera and moves the particles, which keep
 * their finished corners. PSystemFillVertices then copies those corners into the triangle list
 * that PSystemDraw submits. The order build, fill, draw matters, because a build with live
 * particles empties the list and may replace the buffer.
 */
#include "effect/weather.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/math_constants.h"
#include "core/math/matrix.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "effect/effect_pools.h"
#include "graphics/device/graphic_system.h"
#include "platform/crt.h"
#include "render/tex_mgr_y.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

constexpr float kDegrees = 0.0174533f;
// Particle3DCreate divides the lifetime by the interval, so this floor also keeps that division
// away from zero.
constexpr float kMinInterval = 0.3f;
constexpr float kStopThinning = 60.0f;  // a stopping fade spaces spawns this much wider
// Corners 0 and 1 are the upper pair, 2 and 3 the lower; both triangles share the edge 1-2 and
// wind the same way.
constexpr int32_t kFillOrder[kParticleVertices] = {0, 1, 2, 1, 3, 2};

enum : int32_t {
  kStateDepthWrite = 5,
  kStateDepthTest = 7,
  kStateDepthCompare = 9,
};

// Ages in ticks: alpha rises up to fadeInEnd, stays full until fadeOutStart and is back at 0 at
// lifetime. Rain rises over 0 to 3 and falls over 12 to 15.
struct Life {
  float lifetime, fadeInEnd, fadeOutStart;
};

WeatherState g_weather{kWeatherNone, 0.0f, 0.0f, 0.0f, nullptr, 0, 0, 0, {-1, -1, -1}, {}, {}, {}, {}, {}};

WeatherParticle* At(uint32_t i) { return static_cast<WeatherParticle*>(ParticlePool.items[i]); }

// Also guards the texture index: types 1 to 3 use textures[type - 1], so any other type must be
// turned away first.
bool Running(int32_t type) { return type >= kWeatherRain && type <= kWeatherSpores; }

Life LifeOf(int32_t type) { return type == kWeatherRain ? Life{15.0f, 3.0f, 12.0f} : Life{90.0f, 10.0f, 80.0f}; }

// A script's set as kept: angles in radians, not stopping.
ParticleParams Kept(const ParticleParams& p) {
  // Particle3DGetParam hands out sets already in radians, so passing one back through here scales
  // its two angles down a second time.
  ParticleParams k = p;
  k.rotationSpread *= kDegrees;
  k.spin *= kDegrees;
  // Only Particle3DStop raises the flag; clearing it here keeps a script's own blend from ending
  // in a reset.
  k.stopFlag = 0;
  return k;
}

// The quad stands upright in the x-z plane, two units high, before any turning. The corner order
// must match kU and kV in PSystemUpdateParticle and kFillOrder.
void SetCorners(float halfWidth) {
  g_weather.corners[0] = Vec4::Vec4XYZ(-halfWidth, 0.0f, 1.0f);
  g_weather.corners[1] = Vec4::Vec4XYZ(halfWidth, 0.0f, 1.0f);
  g_weather.corners[2] = Vec4::Vec4XYZ(-halfWidth, 0.0f, -1.0f);
  g_weather.corners[3] = Vec4::Vec4XYZ(halfWidth, 0.0f, -1.0f);
}

void FreeBuffer() {
  if (g_weather.vertexBuffer != nullptr) MemFree(g_weather.vertexBuffer);
  g_weather.vertexBuffer = nullptr;
  g_weather.vertexCapacity = 0;
}

// The old contents are dropped, not copied. The size is worked out in 64 bits so the limit is
// tested before narrowing. After a failure the buffer is null with capacity 0, so the next build
// with live particles tries again.
bool AllocBuffer(int32_t vertices) {
  FreeBuffer();
  const uint64_t bytes = static_cast<uint64_t>(vertices) * sizeof(PolygonVertex);
  if (vertices <= 0 || bytes > MemHeap::kMaxRequest) return false;
  g_weather.vertexBuffer = static_cast<PolygonVertex*>(MemAllocBack(static_cast<uint32_t>(bytes), "ptsysvtx"));
  if (g_weather.vertexBuffer == nullptr) return false;
  g_weather.vertexCapacity = vertices;
  return true;
}

// Linear mix, u from 0 (start) to 1 (target): an interval going from 2 to 120 stands at 61 when u
// is 0.5. stopFlag is left out, since StepBlend reads it from the target.
void Blend(float u) {
  ParticleParams& c = g_weather.current;
  const ParticleParams &a = g_weather.start, &b = g_weather.target;
  const auto mix = [u](float from, float to) { return from * (1.0f - u) + to * u; };
  c.interval = mix(a.interval, b.interval);
  c.size = mix(a.size, b.size);
  c.stretch = mix(a.stretch, b.stretch);
  for (int32_t i = 0; i < 4; ++i) {
    c.meanVelocity[i] = mix(a.meanVelocity[i], b.meanVelocity[i]);
    c.velocitySpread[i] = mix(a.velocitySpread[i], b.velocitySpread[i]);
    c.acceleration[i] = mix(a.acceleration[i], b.acceleration[i]);
    c.turbulence[i] = mix(a.turbulence[i], b.turbulence[i]);
  }
  c.rotationSpread = mix(a.rotationSpread, b.rotationSpread);
  c.spin = mix(a.spin, b.spin);
}

// Steps a running blend; true when it ended in a stop.
bool StepBlend(float d) {
  if (g_weather.blendDuration <= 0.0f) return false;
  g_weather.blendElapsed += d;
  // A tick landing exactly on the duration still blends, with u = 1. With steps of 1, a 30-frame
  // blend therefore finishes on the 31st tick.
  if (g_weather.blendElapsed <= g_weather.blendDuration) {
    Blend(g_weather.blendElapsed / g_weather.blendDuration);
    return false;
  }
  g_weather.blendElapsed = g_weather.blendDuration = 0.0f;
  g_weather.current = g_weather.target;
  if (g_weather.target.stopFlag == 0) return false;
  PSystemResetAll();
  return true;
}

void TurnCorners(const Vec4& eye, const Vec4& lookAt) {
  Vec4 dir = Vec4::Vec4XYZ(eye.x - lookAt.x, eye.y - lookAt.y, eye.z - lookAt.z);
  // With eye and look-at at the same point the zero vector is kept rather than normalised.
  if (dir.Length3() > 0.0f) dir.Normalize3();
  g_weather.viewDirection = dir;
  // For a camera on the -y side, dir (0, -1, 0), both angles come out 0 and the corners stay as
  // SetCorners made them.
  const float yaw = kPi - std::atan2(dir.x, dir.y);
  const float pitch = kPi * 0.5f - std::atan2(dir.Length2(), dir.z);
  // The corners are rebuilt before each turn because the rotations work in place and would
  // otherwise add up from tick to tick.
  SetCorners(g_weather.type == kWeatherRain ? 0.35f : 1.0f);
  for (Vec4& corner : g_weather.corners) corner.RotateX(pitch).RotateZ(yaw);
}

}  // namespace

void WeatherLoadTextures() {
  // Set before the early return, so without a global object each slot reads -1 and PSystemDraw
  // skips the type.
  for (int32_t& slot : g_weather.textures) slot = -1;
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr) return;
  const char* const files[3] = {"system/sy_rain.itp", "system/sy_snow.itp", "system/sy_spore.itp"};
  for (int32_t i = 0; i < 3; ++i)
    g_weather.textures[i] = global->tex_mgr.LoadFile(GetPathRing().MakeDataPath(files[i]), 0, 0);
}

void SetWeatherTexture(int32_t type, int32_t slot) {
  if (Running(type)) g_weather.textures[type - 1] = slot;
}

const WeatherState& GetWeatherState() { return g_weather; }

// Textures and the three parameter sets survive; type, blend, buffer and particles go. The pool is
// walked from the back so the index stays below the shrinking count.
void PSystemResetAll() {
  g_weather.type = kWeatherNone;
  g_weather.spawnAccumulator = 0.0f;
  g_weather.blendElapsed = g_weather.blendDuration = 0.0f;
  FreeBuffer();
  g_weather.verticesFilled = 0;
  g_weather.lastNeeded = 0;
  for (uint32_t i = ParticlePool.count; i-- > 0;) ParticlePool.Remove(At(i));
}

void Particle3DCreate(int32_t type, const ParticleParams* params) {
  if (type == kWeatherNone || params == nullptr) {
    PSystemResetAll();
    return;
  }
  // A buffer here means weather has already been started, so its particles and blend are cleared
  // before the new type takes over.
  if (g_weather.vertexBuffer != nullptr) PSystemResetAll();
  g_weather.current = Kept(*params);
  g_weather.type = type;
  g_weather.current.interval = std::max(g_weather.current.interval, kMinInterval);
  // Sized from the particles the type keeps alive at this spawn rate.
  const float life = type == kWeatherRain ? 15.0f : (Running(type) ? 90.0f : 0.0f);
  // Rain at interval 1 gives 15 + 1 = 16 particles, or 96 vertices. The extra one keeps the
  // request above zero even for a type with no lifetime.
  const int32_t expected = static_cast<int32_t>(life / g_weather.current.interval) + 1;
  AllocBuffer(kParticleVertices * expected);
  g_weather.verticesFilled = 0;
  SetCorners(1.0f);
  g_weather.viewDirection = Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f);
}

void Particle3DSetParam(int32_t frames, const ParticleParams* params) {
  if (params == nullptr) return;
  if (frames > 0) {
    // Starting from the current mix lets a call during a running blend carry on without a jump.
    // The new target has no stop flag, so it also calls off a stopping fade.
    g_weather.start = g_weather.current;
    g_weather.target = Kept(*params);
    g_weather.blendElapsed = 0.0f;
    g_weather.blendDuration = static_cast<float>(frames);
  } else {
    g_weather.current = Kept(*params);
    g_weather.blendElapsed = g_weather.blendDuration = 0.0f;
  }
}

int32_t Particle3DGetParam(ParticleParams* current, ParticleParams* target) {
  if (current != nullptr) *current = g_weather.current;
  const bool blending = g_weather.blendDuration > 0.0f && g_weather.blendDuration > g_weather.blendElapsed;
  if (target != nullptr) *target = blending ? g_weather.target : g_weather.current;
  // Rounded to the nearest frame: 30 with 12.4 elapsed gives 18. With under half a frame left this
  // is 0 although target still receives the blend's target.
  return blending ? static_cast<int32_t>(std::lround(g_weather.blendDuration - g_weather.blendElapsed)) : 0;
}

void Particle3DStop(int32_t frames) {
  g_weather.blendElapsed = 0.0f;
  if (frames > 0) {
    g_weather.start = g_weather.current;
    g_weather.target = g_weather.current;
    // An interval of 2 heads for 120, so spawning thins out while living particles finish. The
    // flag then makes StepBlend reset everything at the end.
    g_weather.target.interval *= kStopThinning;
    g_weather.target.stopFlag = 1;
    g_weather.blendDuration = static_cast<float>(frames);
  } else {
    g_weather.blendDuration = 0.0f;
    PSystemResetAll();
  }
}

bool PSystemSpawnParticle(const Vec4* centre) {
  if (!Running(g_weather.type) || centre == nullptr || ParticlePool.count >= kParticleCapacity) return false;
  auto* p = static_cast<WeatherParticle*>(ParticlePool.Add(sizeof(WeatherParticle), "CPSystem"));
  if (p == nullptr) return false;
  *p = WeatherParticle{};
  const ParticleParams& c = g_weather.current;
  const Life life = LifeOf(g_weather.type);
  p->lifetime = life.lifetime;
  p->fadeInEnd = life.fadeInEnd;
  p->fadeOutStart = life.fadeOutStart;
  p->rotation = (RandFloat() - 0.5f) * c.rotationSpread;
  float v[4];
  // Mean 5 with spread 2 gives 4 to 6. The fourth component is drawn and stored, but the move uses
  // only the first three.
  for (int32_t i = 0; i < 4; ++i) v[i] = c.meanVelocity[i] + (RandFloat() - 0.5f) * c.velocitySpread[i];
  p->velocity = Vec4::Vec4XYZW(v[0], v[1], v[2], v[3]);
  // Halfway through its visible time the particle passes near a random
  // point up to 30 units around the centre and 15 above it.
  const float h = (life.fadeOutStart - life.fadeInEnd) * 0.5f;
  // Separate declarators fix the order of the three draws; as arguments of one call it would be
  // unspecified. The radius is drawn evenly, so points lie denser near the centre.
  const float ry = RandFloat(), rz = RandFloat(), turn = RandFloat();
  Vec4 around = Vec4::Vec4XYZ(0.0f, 30.0f * ry, 15.0f * rz);
  around.RotateZ(kTwoPi * turn);
  // Runs the motion backwards from that point. For rain h is 4.5, so back is 5.5 and a z velocity
  // of -2 starts the drop 11 units above it.
  const float back = h + 1.0f, fall = h * 0.5f * (h + 0.01f);
  p->position = Vec4::Vec4XYZ(centre->x + around.x - back * v[0] - fall * c.acceleration[0],
                              centre->y + around.y - back * v[1] - fall * c.acceleration[1],
                              centre->z + around.z - back * v[2] - fall * c.acceleration[2]);
  return true;
}

void PSystemUpdateParticle(WeatherParticle* particle, float step) {
  if (particle == nullptr) return;
  WeatherParticle& p = *particle;
  const ParticleParams& c = g_weather.current;
  const float r[3] = {RandFloat(), RandFloat(), RandFloat()};
  // The last step is cut short: a raindrop aged 14.5 with step 1 moves for 0.5 and stops at
  // exactly 15, where alpha is 0 and PSystemFreeDead can take it.
  const float aged = std::min(p.age + step, p.lifetime);
  const float t = aged - p.age;
  p.age = aged;
  p.rotation += c.spin * t;
  float* drift = &p.drift.x;
  float* velocity = &p.velocity.x;
  float* position = &p.position.x;
  for (int32_t i = 0; i < 3; ++i) {
    // Drift is a random walk added to the acceleration: turbulence 100 shifts it by at most 0.05
    // in a tick of 1. Velocity is updated before position, so the move uses the new velocity.
    drift[i] += (r[i] - 0.5f) * c.turbulence[i] * (t * 0.001f);
    velocity[i] += (c.acceleration[i] + drift[i]) * t;
    position[i] += velocity[i] * t;
  }
  float a = 1.0f;
  if (p.age < p.fadeInEnd)
    a = p.age / p.fadeInEnd;
  else if (p.age > p.fadeOutStart)
    a = (p.lifetime - p.age) / (p.lifetime - p.fadeOutStart);
  const auto alpha = static_cast<uint8_t>(std::clamp(255.0f * a, 0.0f, 255.0f));

  Vec4 corners[4];
  float meanZ = 0.0f;
  // Snow and spores turn about the view; one turn serves all four corners.
  const bool turns = g_weather.type != kWeatherRain;
  Mat44 turn;
  if (turns) {
    Quat q;
    QuatFromAxisAngle(q, g_weather.viewDirection, p.rotation).Normalize();
    turn.FromQuat(q);
  }
  for (int32_t i = 0; i < 4; ++i) {
    corners[i] = g_weather.corners[i];
    if (turns) {
      Vec4 turned;
      Vec3Rotate(turned, corners[i], turn);
      corners[i].x = turned.x;
      corners[i].y = turned.y;
      corners[i].z = turned.z;
    }
    corners[i].x *= c.size;
    corners[i].y *= c.size;
    corners[i].z *= c.size;
    meanZ += corners[i].z * 0.25f;
  }
  static constexpr float kU[4] = {0.0f, 1.0f, 0.0f, 1.0f}, kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int32_t i = 0; i < 4; ++i) {
    Vec4& k = corners[i];
    const float rise = k.z - meanZ;
    // The lean uses the height before stretching, so it precedes the write to k.z. With x velocity
    // 0.2, stretch 3 and a corner 1 above the middle, x shifts by -0.6, and the lower corners
    // shift the other way.
    if (g_weather.type == kWeatherRain) {
      // The streak leans along its motion.
      k.x -= p.velocity.x * rise * c.stretch;
      k.y -= p.velocity.y * rise * c.stretch;
    }
    k.z = rise * c.stretch + meanZ;
    p.vertices[i] = PolygonVertex{kU[i], kV[i], 255, 255, 255, alpha, k.x + p.position.x, k.y + p.position.y,
                                  k.z + p.position.z};
  }
}

void PSystemBuildVertices(const Vec4* centre, float step, const Vec4* eye, const Vec4* lookAt) {
  if (StepBlend(step)) return;
  const float interval = g_weather.current.interval;
  if (interval > 0.0f && centre != nullptr) {
    g_weather.spawnAccumulator += step;
    while (g_weather.spawnAccumulator > 0.0f) {
      const float share = g_weather.spawnAccumulator / interval;
      // The chance is the square of the share: half an interval saved up spawns on 250 of 1000
      // draws, a full one always. At 2.5 intervals two spawns are certain and the third has a 25 %
      // chance.
      if (static_cast<float>(crt::rand() % 1000) >= share * share * 1000.0f) break;
      PSystemSpawnParticle(centre);
      // Paid even when the spawn was refused, so a full pool builds no backlog and the loop still
      // ends.
      g_weather.spawnAccumulator -= interval;
    }
  }
  const auto count = static_cast<int32_t>(ParticlePool.count);
  if (Running(g_weather.type) && count > 0) {
    // The buffer only grows while the weather runs.
    if (g_weather.vertexCapacity < kParticleVertices * count) AllocBuffer(kParticleVertices * count);
    g_weather.lastNeeded = kParticleVertices * count;
    g_weather.verticesFilled = 0;
  }
  // Must precede the particle moves, which bake these corners into their vertices.
  if (eye != nullptr && lookAt != nullptr) TurnCorners(*eye, *lookAt);
  for (uint32_t i = 0; i < ParticlePool.count; ++i) PSystemUpdateParticle(At(i), step);
}

void PSystemFreeDead() {
  for (uint32_t i = ParticlePool.count; i-- > 0;) {
    WeatherParticle* p = At(i);
    if (p->age >= p->lifetime) ParticlePool.Remove(p);
  }
}

void PSystemFillVertices() {
  g_weather.verticesFilled = 0;
  PolygonVertex* out = g_weather.vertexBuffer;
  const int32_t room = g_weather.vertexCapacity;
  for (uint32_t i = 0; i < ParticlePool.count && out != nullptr; ++i) {
    const WeatherParticle& p = *At(i);
    // Particles at the end of their life are skipped here, so this may run before or after
    // PSystemFreeDead.
    if (p.age >= p.lifetime) continue;
    // Only whole particles are written: room for 100 vertices takes 16 of them, 96 vertices.
    if (g_weather.verticesFilled + kParticleVertices > room) break;
    PolygonVertex* at = out + g_weather.verticesFilled;
    for (int32_t k = 0; k < kParticleVertices; ++k) at[k] = p.vertices[kFillOrder[k]];
    g_weather.verticesFilled += kParticleVertices;
  }
}

void WeatherUpdate() { PSystemFillVertices(); }

void PSystemDraw(GraphicSystem& gs, CTexMgr& tex, const Mat44& view, const Mat44& projection) {
  const int32_t type = g_weather.type;
  if (!Running(type) || g_weather.textures[type - 1] < 0 || g_weather.verticesFilled <= 0) return;
  // Rain and spores meet the scene's depth; snow flies over it.
  const int32_t depth = type == kWeatherSnow ? 0 : 1;
  gs.SetRenderState(kStateDepthTest, depth, 0);
  gs.SetRenderState(kStateDepthWrite, 0, 0);
  gs.SetRenderState(kStateDepthCompare, depth, 0);
  Mat44 world;
  // The vertices already hold world positions, so the world matrix must stay the identity.
  world.SetIdentity();
  tex.DrawPolygon3D(g_weather.textures[type - 1], &world, &view, &projection, g_weather.vertexBuffer,
                    g_weather.verticesFilled, kPrimTriangleList, nullptr, nullptr, nullptr, 0);
  // The three states are set to 1 whatever they were before the draw.
  gs.SetRenderState(kStateDepthTest, 1, 0);
  gs.SetRenderState(kStateDepthWrite, 1, 0);
  gs.SetRenderState(kStateDepthCompare, 1, 0);
}
