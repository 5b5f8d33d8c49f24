#include "field/field_objects.h"

#include "actor/actor_services.h"
#include "chardef/object_set.h"
#include "shell/game.h"
#include "shell/game_main.h"

int CLever::Init() {
  CCharMgr::Init();
  startFlag = 0;
  state = 0;
  noChange = 0;
  return 1;
}

// Opening and the door's motions come with the field objects' own work.
void CObjTBox::Open() {}
void CObjDoor::Interact() {}

namespace {

constexpr float kRefusalReach = 2.0f;
constexpr float kNoRefusal = -50000.0f;

}  // namespace

int32_t CObjDoor::IsClosed() {
  if (state == 0) return 1;
  if (state != 1) return 0;
  const ObjectSet* set = objectSetTable != nullptr ? objectSetTable->GetObjectSet(motion.objectSetIndex) : nullptr;
  const int32_t stop = set != nullptr ? set->FindAnimeSet("ANI_STOP1") : -1;
  return stop >= 0 && GetAnimation(-1) == stop ? 1 : 0;
}

// The refusal message, the key's sound and the door's event come with the
// field objects' own work.
void CObjDoor::TryOpen(int32_t forced) {
  if (lock != 0) return;
  GameMain* scene = GetGameMain();
  CCharMgr* leader = GetLeaderChar();
  if (mode == 0 && forced == 0 && refusedPoint.x > kNoRefusal && leader != nullptr) {
    const Vec4* at = leader->GetPos();
    if (at->x > refusedPoint.x - kRefusalReach && at->x < refusedPoint.x + kRefusalReach &&
        at->y > refusedPoint.y - kRefusalReach && at->y < refusedPoint.y + kRefusalReach)
      return;
  }
  if (keyItem >= 0 && forced == 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) {
    if (leader != nullptr) refusedPoint = *leader->GetPos();
    return;
  }
  state = 4;
  if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) | 0x3u);
}

void CWarpPt::Activate(int32_t byLeader) {
  if (CGame* game = GetGame(); game != nullptr && byLeader != 0) game->flags.words[437] = 1;
}
