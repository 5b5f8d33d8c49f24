#include "field/event_chr.h"

#include "shell/game.h"

int32_t CEventChrMgr::TouchTest(const Vec4* position, float radius, int32_t peek, int32_t /*byControlled*/) {
  if (passThrough != 0) {
    inside = 0;
    return 0;
  }
  const int32_t result = VolumeHitTest(position, radius);
  if (peek == 0) {
    if (result == 1) {
      if (inside == 0) {
        if (CGame* game = GetGame(); game != nullptr) game->RequestEvent(talkLabel, this);
      }
      inside = 1;
    } else {
      inside = 0;
    }
  }
  return result;
}

int32_t CEventChrMgr::VolumeHitTest(const Vec4* position, float radius) {
  const Vec4& at = *GetPos();
  if (position->z + radius < at.z || position->z - radius > at.z + volumeHeight) return 0;
  const float dx = position->x - at.x, dy = position->y - at.y;
  const float reach = volumeRadius + radius;
  return dx * dx + dy * dy <= reach * reach ? 1 : 0;
}
