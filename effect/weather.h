// Weather particles: rain, snow and drifting spores around the point the
// camera looks at. Event scripts start a weather type with a parameter set,
// blend the parameters over a number of frames and stop it with a fade;
// map loading stops it at once. Particles live in the "CPSystem" pool (512)
// and are drawn as one camera-facing triangle list a frame from a vertex
// buffer that only grows while the weather runs.
#pragma once

#include <cstdint>

#include "core/math/vector.h"
#include "graphics/texture/draw_2d.h"

class CTexMgr;
struct GraphicSystem;
struct Mat44;

enum WeatherType : int32_t {
  kWeatherNone = 0,
  kWeatherRain = 1,
  kWeatherSnow = 2,
  kWeatherSpores = 3,
};

constexpr uint32_t kParticleCapacity = 512;
constexpr int32_t kParticleVertices = 6;  // two triangles a particle

// The parameter set the script commands pass; 32-bit values in this order
// with no gaps. Angles are given in degrees and kept in radians.
struct ParticleParams {
  float interval;  // spawn interval in ticks (at least 0.3 once started)
  float size;      // scale of the billboard corners
  float stretch;   // vertical stretch about the particle's centre
  float meanVelocity[4];
  float velocitySpread[4];  // each component varies by half of it either way
  float acceleration[4];
  float turbulence[4];
  float rotationSpread;
  float spin;         // a tick
  uint32_t stopFlag;  // 1 in the target of a stopping fade
};
static_assert(sizeof(ParticleParams) == 22 * 4);

struct WeatherParticle {
  float age, lifetime, fadeInEnd, fadeOutStart, rotation;
  Vec4 velocity, drift, position;
  PolygonVertex vertices[4];
};

struct WeatherState {
  int32_t type;  // WeatherType
  float spawnAccumulator;
  float blendElapsed, blendDuration;  // duration 0: no blend
  PolygonVertex* vertexBuffer;        // "ptsysvtx"
  int32_t vertexCapacity;
  int32_t verticesFilled;
  int32_t lastNeeded;
  int32_t textures[3];  // types 1..3; -1 not loaded
  Vec4 viewDirection;
  Vec4 corners[4];
  ParticleParams current, target, start;
};

// Loads the three weather textures (program start); a missing one stays -1.
void WeatherLoadTextures();
// Starts a weather type with the parameters (type 0 stops everything).
void Particle3DCreate(int32_t type, const ParticleParams* params);
// Changes the parameters, blended over the frames when frames > 0.
void Particle3DSetParam(int32_t frames, const ParticleParams* params);
// The current set and the blend target (the current set when no blend
// runs); the frames left of a running blend, else 0.
int32_t Particle3DGetParam(ParticleParams* current, ParticleParams* target);
// Stops with a thinning fade over the frames, or at once.
void Particle3DStop(int32_t frames);
// Stops at once and frees every particle and the vertex buffer.
void PSystemResetAll();
// One tick: the blend, the spawning, the buffer's size, the billboard
// corners and every particle's move.
void PSystemBuildVertices(const Vec4* centre, float step, const Vec4* eye, const Vec4* lookAt);
// Spawns one particle around the centre; false when none can be.
bool PSystemSpawnParticle(const Vec4* centre);
void PSystemUpdateParticle(WeatherParticle* particle, float step);
// Removes the particles whose life is over.
void PSystemFreeDead();
// Writes the live particles' triangles into the vertex buffer.
void PSystemFillVertices();
// The weather step's last call of a tick: the vertices are filled.
void WeatherUpdate();
// The 3D pass, after the water ripples: the filled vertices in one draw
// with the type's texture and the camera's matrices.
void PSystemDraw(GraphicSystem& gs, CTexMgr& tex, const Mat44& view, const Mat44& projection);

const WeatherState& GetWeatherState();
// Puts a texture slot in place of a weather type's (tests and start-up).
void SetWeatherTexture(int32_t type, int32_t slot);
