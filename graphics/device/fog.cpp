/*
 * Turns the fog distances into the factors kept on the graphics system.
 */
#include "graphics/device/fog.h"

#include "graphics/device/graphic_system.h"

int32_t SetFog(const Vec4& colour, float near_distance, float far_distance, float density) {
  GraphicSystem* gs = GetGraphicSystem();
  if (gs == nullptr) return 1;
  gs->fog_color[0] = colour.x;
  gs->fog_color[1] = colour.y;
  gs->fog_color[2] = colour.z;
  gs->fog_color[3] = colour.w;
  const float range = far_distance - near_distance;
  // Near 100 and far 500 give -0.0025; the test keeps equal distances from dividing by zero.
  gs->fog[0] = range > 0.0f ? -1.0f / range : 0.0f;
  gs->fog[1] = far_distance;
  gs->fog[2] = 0.0f;
  gs->fog[3] = density;
  return 1;
}
