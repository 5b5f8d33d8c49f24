// The current map's table of up to 64 point lights. Placed objects that own
// a light hold its index.
#pragma once

#include <cstdint>

struct Vec4;

class PointLightTable {
public:
  static constexpr int32_t kCapacity = 64;

  // Removes light n; later lights move down one index. An index outside
  // the table does nothing.
  void Remove(int32_t index);
  // Moves light n to (x, y, z); an index outside the table does nothing.
  void SetPos(int32_t index, float x, float y, float z);
  // Once a frame: the lights' phases by the time scale, the hour and the
  // four phase hours, lit near the point. Comes with the light table.
  void Update(float timeScale, const Vec4* point, float hour, int32_t a, int32_t b, int32_t c, int32_t d,
              int32_t e, int32_t f);
};
