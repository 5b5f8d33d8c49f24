// What the action prompts ask of a character: whether an object of a kind
// stands close (a monster near holds the prompts back).
#include <algorithm>
#include <cmath>

#include "actor/char_mgr.h"
#include "chardef/object_set.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// Searches the arranged objects for a living one of exactly the given kind inside a box around the
// character, and stops at the first match. With lineTest set, a candidate behind a wall is passed
// over and the search goes on.
constexpr uint32_t kStateGone = 0x8;
constexpr float kLineTestHeight = 6.0f;
constexpr uint32_t kWallGroups = 3;

}  // namespace

int CCharMgr::FindObjectInBox(float h, uint32_t kind, int32_t lineTest) {
  const Vec4 p = *GetPos();
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* other = AsCharMgr(GetArrangeObject(i));
    if (other == nullptr || other->kind != kind || (other->kind & 0xFF) == 0) continue;
    const CharStatus* status = other->GetStatus();
    if (status == nullptr || !(status->hp >= 1.0f) || (other->motion.stateBits & kStateGone) != 0) continue;
    const Vec4 q = *other->GetPos();
    // h is half the side of the box, measured from the character along each axis, with the edge
    // included.
    if (std::fabs(q.x - p.x) > h || std::fabs(q.y - p.y) > h || std::fabs(q.z - p.z) > h) continue;
    if (lineTest == 0) return 1;
    if (std::fabs(p.z - q.z) > kLineTestHeight) continue;
    GameMain* scene = GetGameMain();
    if (scene == nullptr) return 1;
    // The line runs level, 0.5 above the higher of the two positions.
    const Vec4 from{p.x, p.y, std::max(p.z, q.z) + 0.5f, 1.0f};
    const Vec4 along{q.x - p.x, q.y - p.y, 0.0f, 0.0f};
    if (scene->TestMapCollision(&from, &along, nullptr, nullptr, kWallGroups, nullptr) == 0) return 1;
  }
  return 0;
}
