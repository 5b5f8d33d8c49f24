#include "field/field_objects.h"

#include <cstring>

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

void CLever::SetState(int32_t on) {
  ChangeAnimationByName(on != 0 ? "ANI_STOP2" : "ANI_STOP1", -1, 1);
  state = on != 0 ? 1 : 0;
}

// Opening and the door's motions come with the field objects' own work.
void CObjTBox::Open() {}
void CObjDoor::Interact() {}

namespace {

constexpr float kRefusalReach = 2.0f;
constexpr float kNoRefusal = -50000.0f;
constexpr uint32_t kDoorOpenBit = 0x1;
constexpr uint32_t kDoorSetBits = 0x3;

// The object's event label, unless it names none.
void RequestOwnEvent(CArrangeBase* object) {
  CGame* game = GetGame();
  if (game == nullptr || object->eventLabel[0] == '\0' || std::strcmp(object->eventLabel, "--------") == 0) return;
  game->RequestEvent(object->eventLabel, object);
}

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
  if (forced == 0 && LeaderAtRefusal()) return;
  GameMain* scene = GetGameMain();
  if (keyItem >= 0 && forced == 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) {
    if (CCharMgr* leader = GetLeaderChar()) refusedPoint = *leader->GetPos();
    return;
  }
  state = 4;
  if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) | kDoorSetBits);
}

bool CObjDoor::LeaderAtRefusal() const {
  CCharMgr* leader = GetLeaderChar();
  if (mode != 0 || refusedPoint.x <= kNoRefusal || leader == nullptr) return false;
  const Vec4* at = leader->GetPos();
  return at->x > refusedPoint.x - kRefusalReach && at->x < refusedPoint.x + kRefusalReach &&
         at->y > refusedPoint.y - kRefusalReach && at->y < refusedPoint.y + kRefusalReach;
}

void CObjDoor::Open(int32_t forced) {
  if (lock != 0) return;
  if (forced == 0 && LeaderAtRefusal()) return;
  GameMain* scene = GetGameMain();
  if (keyItem >= 0 && forced == 0 && (scene == nullptr || scene->GetItemCount(keyItem) <= 0)) {
    if (CCharMgr* leader = GetLeaderChar()) refusedPoint = *leader->GetPos();
  } else {
    state = 3;
    ChangeAnimationByName("ANI_STOP2", -1, 1);
    if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) | kDoorSetBits);
    if (forced != 0) return;
  }
  RequestOwnEvent(this);
}

void CObjDoor::Close(int32_t quiet) {
  if (lock != 0) return;
  state = 6;
  ClearOpenBit();
  if (quiet == 0) RequestOwnEvent(this);
}

void CObjDoor::SetClosed(int32_t quiet) {
  if (lock != 0) return;
  state = 1;
  ChangeAnimationByName("ANI_STOP1", -1, 1);
  ClearOpenBit();
  if (quiet == 0) RequestOwnEvent(this);
}

void CObjDoor::ClearOpenBit() {
  GameMain* scene = GetGameMain();
  if (flagId >= 0 && scene != nullptr) SetFlag(flagId, scene->GetFlag(static_cast<uint32_t>(flagId)) & ~kDoorOpenBit);
}

void CWarpPt::Activate(int32_t byLeader) {
  if (CGame* game = GetGame(); game != nullptr && byLeader != 0) game->flags.words[437] = 1;
}
