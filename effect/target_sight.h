// Target sights: small named marker quads that game logic sets at world
// points every tick while they apply; a sight no longer set fades out. So
// far the setting side; the update and the drawing come with the effects'
// own work.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

struct TargetSight {
  Vec4 position;
  float size;   // half the quad's width in world units
  float alpha;  // 0 to 1
  int32_t kind;  // 0 to 13, -1 none
  int32_t refreshed;  // set since it was last drawn
  float age;
  int32_t appear;  // the pop-in runs
  char name[64];
};

// Sets the sight of the name (the first 63 characters count): a new one
// takes the position, an existing one glides 0.4 of the way to it; a size
// above 0 and a kind other than -1 replace the old; mode 1 starts a new
// sight's pop-in. 0 when the sight is new and the pool is full, else 1.
int32_t TargetSightSet(const char* name, const Vec4* position, float size, int32_t kind, int32_t mode);
// The live sight of the name, or null.
TargetSight* FindTargetSight(const char* name);
