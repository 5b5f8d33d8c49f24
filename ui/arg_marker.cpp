#include "ui/arg_marker.h"

#include "ui/ui_pools.h"

void ArgMarkerDelete(int32_t argId) {
  ObjectPool& pool = ArgMarkerPool;
  for (uint32_t i = pool.count; i > 0 && pool.items != nullptr; --i) {
    auto* marker = static_cast<ArgMarker*>(pool.items[i - 1]);
    if (marker != nullptr && marker->argId == argId) pool.Remove(marker);
  }
}
