#include "core/math/point_light.h"

// The lights come with the map's light table; until then the table holds
// none, so there is nothing to remove.
void PointLightTable::Remove(int32_t /*index*/) {}
void PointLightTable::SetPos(int32_t /*index*/, float /*x*/, float /*y*/, float /*z*/) {}

void PointLightTable::Update(float, const Vec4*, float, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
