// The current map's table of up to 64 point lights. Placed objects that own
// a light hold its index.
#pragma once

#include <cstdint>

class PointLightTable {
public:
  static constexpr int32_t kCapacity = 64;

  // Removes light n; later lights move down one index. An index outside
  // the table does nothing.
  void Remove(int32_t index);
  // Moves light n to (x, y, z); an index outside the table does nothing.
  void SetPos(int32_t index, float x, float y, float z);
};
