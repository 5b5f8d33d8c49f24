// Levers and switches: the struck lever, the group levers and step
// switches that fire one event together, and the floor plates.
#include <cstring>

#include "actor/char_atari.h"
#include "field/field_object_calls.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kKindFieldObject = 0x08;
constexpr uint32_t kKindMonster = 0x04;
constexpr int32_t kTypeGroupLever = 258;
constexpr int32_t kTypeStepSwitch = 259;

// A step switch is held by what stands within this of it: the squared
// horizontal distance, squared again.
constexpr float kStepReach = 0.25f;
constexpr float kPlateHeightSlack = 0.5f;
constexpr int32_t kPlateMembers = 3;

// The group event: the object's event label, which the spawner sets, taken
// at the first step. Empty or "-" names queue nothing.
void RequestGroupEvent(char (&name)[kGroupEventBytes], const CArrangeBase& object) {
  if (name[0] == '\0') {
    static_assert(sizeof(object.eventLabel) >= kGroupEventBytes - 1);
    std::memcpy(name, object.eventLabel, kGroupEventBytes - 1);
    name[kGroupEventBytes - 1] = '\0';
  }
  CGame* game = GetGame();
  if (game == nullptr || name[0] == '\0' || name[0] == '-') return;
  game->RequestEvent(name, nullptr);
}

// Calls fn for every other live member of the object's group.
template <class T, class Fn>
void ForEachInGroup(const T& self, int32_t typeCode, Fn&& fn) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* other = AsCharMgr(GetArrangeObject(i));
    if (other == nullptr || other == &self || !other->IsActive()) continue;
    if ((other->kind & kKindFieldObject) == 0 || other->typeCode != typeCode || other->GetParam(2) < 1.0f) continue;
    auto* member = dynamic_cast<T*>(other);
    if (member != nullptr && member->groupNo == self.groupNo) fn(*member);
  }
}

float FlatDistSqSq(const CCharMgr& a, const CCharMgr& b) {
  const float dx = a.motion.position.x - b.motion.position.x;
  const float dy = a.motion.position.y - b.motion.position.y;
  const float d = dx * dx + dy * dy;
  return d * d;
}

}  // namespace

int CLever::ProcessDeath(int32_t) {
  if (motion.deathTimer <= 0.0f) {
    if (noChange == 0) {
      ChangeAnimationByName(state == 0 ? "ANI_LEVER_ON" : "ANI_LEVER_OFF", -1, 1);
      RequestOwnEvent(this);
      state = state == 0 ? 1 : 0;
    }
    status.hp = status.maxHp;
  }
  return 0;
}

int CLeverD::Init() {
  CCharMgr::Init();
  started = 0;
  connectCounter = 0;
  std::memset(groupEvent, 0, sizeof groupEvent);
  return 1;
}

int CLeverD::AIStep(int32_t) {
  if (started == 0) {
    started = 1;
    ChangeAnimationByName("ANI_FIRST", -1, 1);
  }
  if (connectCounter == 1 && PlaysOnLayer(this, 0, "ANI_TUNAGI")) {
    bool all = true;
    ForEachInGroup(*this, kTypeGroupLever, [&](CLeverD& other) { all = all && PlaysOnLayer(&other, 0, "ANI_TUNAGI"); });
    if (all) {
      connectCounter = 2;
      RequestGroupEvent(groupEvent, *this);
    }
  }
  if (PlaysOnLayer(this, 0, "ANI_FIRST")) connectCounter = 0;
  return 0;
}

int CSwitchS::Init() {
  CCharMgr::Init();
  pressed = 0;
  fired = 0;
  std::memset(groupEvent, 0, sizeof groupEvent);
  presser = nullptr;
  return 1;
}

void CSwitchS::ForgetObject(CArrangeBase* object) {
  CCharMgr::ForgetObject(object);
  // A presser that goes lets the switch rise at its next step.
  if (presser == object) presser = nullptr;
}

int CSwitchS::AIStep(int32_t) {
  if (pressed == 0) {
    // The last matching object in array order holds the switch.
    for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
      CCharMgr* other = AsCharMgr(GetArrangeObject(i));
      if (other == nullptr || other == this || !other->IsActive() || (other->kind & kKindMonster) != 0) continue;
      if (other->GetParam(2) < 1.0f || FlatDistSqSq(*this, *other) > kStepReach) continue;
      presser = other;
      if (pressed == 0) ChangeAnimationByName("ANI_PATA1", -1, 1);
      pressed = 1;
    }
  } else if (presser == nullptr || FlatDistSqSq(*this, *presser) > kStepReach) {
    ChangeAnimationByName("ANI_PATA2", -1, 1);
    pressed = 0;
  }
  if (PlaysOnLayer(this, 0, "ANI_STOP2") && fired == 0) {
    bool all = true;
    ForEachInGroup(*this, kTypeStepSwitch, [&](CSwitchS& other) {
      all = all && other.fired == 0 && PlaysOnLayer(&other, 0, "ANI_STOP2");
    });
    if (all) {
      fired = 1;
      RequestGroupEvent(groupEvent, *this);
    }
  }
  return 0;
}

int CObjFSwitch::Init() {
  CCharMgr::Init();
  state = 0;
  return 1;
}

namespace {

// The press box from the plate's first contact entry: the node's extent in
// x and y around the plate, its top at the node's world z plus its height.
struct PressBox {
  float minX, maxX, minY, maxY, top;
  bool Holds(const CCharMgr& c) const {
    const Vec4& p = c.motion.position;
    return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY && p.z > top - kPlateHeightSlack &&
           p.z < top + kPlateHeightSlack;
  }
};

bool PlatePressed(CObjFSwitch& plate) {
  ContactLockGuard lock(false);
  if (plate.atariCount < 1 || plate.atariList == nullptr || plate.atariList[0]->node == nullptr) return false;
  const ModelNode* node = plate.atariList[0]->node;
  const float halfX = (node->m_bbox[1].x - node->m_bbox[0].x) * 0.5f;
  const float halfY = (node->m_bbox[1].y - node->m_bbox[0].y) * 0.5f;
  const float height = node->m_bbox[1].z - node->m_bbox[0].z;
  const Vec4& at = plate.motion.position;
  const PressBox box{at.x - halfX, at.x + halfX, at.y - halfY, at.y + halfY, node->m_world.m[14] + height};

  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return false;
  if (plate.groupNo == 0) return game->ControlledCharacter != nullptr && box.Holds(*game->ControlledCharacter);
  if (plate.groupNo != 1) return false;
  int32_t on = 0;
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    const int32_t member = scene->ActiveParty[slot];
    if (member < 0 || member >= kPartyMemberCount) continue;
    const CCharMgr* c = game->partyChars.entries[member].character;
    if (c != nullptr && box.Holds(*c)) ++on;
  }
  return on >= kPlateMembers;
}

}  // namespace

int CObjFSwitch::AIStep(int32_t) {
  if (state == 2) {
    if (PlaysOnTop(this, "ANI_STOP2")) {
      // The plate's own label, as it stands.
      if (CGame* game = GetGame()) game->RequestEvent(eventLabel, this);
      state = 3;
    }
    return 1;
  }
  if (state == 3) return 1;
  if (state == 0) {
    state = 1;
    ChangeAnimationByName("ANI_STOP1", -1, 1);
  }
  if (PlatePressed(*this)) {
    ChangeAnimationByName("ANI_PATA1", -1, 1);
    state = 2;
  }
  return 1;
}
