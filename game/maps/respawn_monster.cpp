// Monsters that come back: a fallen, faded or parked monster of the number
// revived at a place, and a group's returning monster placed near the leader.
#include <cmath>
#include <cstdint>

#include "actor/char_atari.h"
#include "actor/char_light.h"
#include "actor/char_mgr.h"
#include "chardef/object_set.h"
#include "core/math/math_constants.h"
#include "core/table/number.h"
#include "enemy/core/monster.h"
#include "field/collision_mask.h"
#include "field/map_record.h"
#include "game/maps/spawn_object.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/hit_test.h"

namespace {

constexpr uint32_t kMonsterKind = 0x4;
constexpr float kParkedBelowX = -50000.0f;

}  // namespace

void CMonster::ClearCombatMemory() {
  combatMemory.flag = 0;
  for (auto& h : combatMemory.hits) h = {-1, 0};
  for (auto& r : combatMemory.records) r = {-1, {0, 0, 0}};
  combatMemory.counters[0] = combatMemory.counters[1] = 0;
}

// Walks the arrangement list in order and revives the first match. The preferred character skips
// the kind and state tests but must still carry the number, and a faded or parked match earlier in
// the list is taken before it.
CCharMgr* GameMain::RespawnMonster(int32_t number, const Vec4* position, CCharMgr* preferred, int32_t clear) {
  if (position == nullptr) return nullptr;
  CCharMgr* found = nullptr;
  for (uint32_t i = 0; i < GetArrangeObjectCount() && found == nullptr; ++i) {
    CCharMgr* c = AsCharMgr(GetArrangeObject(i));
    if (c == nullptr || (c != preferred && (c->kind & kMonsterKind) == 0)) continue;
    if (c->typeCode - static_cast<int32_t>(kMonsterCodeBase) != number) continue;
    // A body still fading, say with deathFade 0.5, is passed over although its life is below 1.
    const bool faded = c->GetParam(2) < 1.0f && c->motion.deathFade < 0.1f;
    if (c == preferred || faded || c->GetPos()->x < kParkedBelowX) found = c;
  }
  if (found == nullptr) return nullptr;

  found->ClearAilments();
  ResetColorFade(&found->motion.colourPulse, 1);
  found->ChangeAnimationByName("ANI_RESURRECT", -1, 1);
  found->RunActionScript(found->timeScale, found->timeScale, -1);
  found->SetPosV(position);
  found->motion.deathTimer = 0.0f;
  ResetColorFade(&found->motion.colourPulse, 1);
  found->status.hp = found->GetParam(1);
  SetCharAtariFlags(found, 0x1);
  found->thinkState.alertState = kAlertGiveUp;
  // Parts lost or spent in the last life start whole again.
  found->SetupAllParts();
  // The preferred character need not be a CMonster; one that is not is revived without these
  // steps.
  if (auto* monster = dynamic_cast<CMonster*>(found)) {
    monster->homePoint = *position;
    monster->targetPoint = *position;
    monster->awake = 1;
    monster->statusWord = 0;
    if (clear != 0) monster->ClearCombatMemory();
  }
  return found;
}

namespace {

constexpr int32_t kPlaceTries = 10;
constexpr int32_t kUnderSurface = 11;
constexpr uint32_t kFloorGroups = 0x3;
constexpr uint32_t kFreeSpaceGroups = 1099;
constexpr uint32_t kSightGroups = 0x803;

// Whether any of the map's models has a face of the material on the segment.
bool MaterialUnder(const MapRecord* map, int32_t material, const Vec4& top, const Vec4& bottom) {
  // Without a map a material placement cannot succeed: every try is skipped and PlaceNearLeader
  // returns 0.
  if (map == nullptr) return false;
  for (ModelNode* model : map->models)
    if (model != nullptr && HitTestModelSegment(model, kCollisionNodes, &top, &bottom, nullptr, 1, 0) == material) return true;
  return false;
}

}  // namespace

// Each try draws a spot, probes downward for a surface, then tests for room, sight of the centre
// and entry points; the first spot to pass them all is kept. A refused try leaves the character
// where it stood.
int32_t PlaceNearLeader(CCharMgr* character, int32_t placement, MapRecord* map, const Vec4* centreArg) {
  GameMain* scene = GetGameMain();
  CGame* game = GetGame();
  CCharMgr* leader = game != nullptr ? game->ControlledCharacter : nullptr;
  if (character == nullptr || scene == nullptr || (centreArg == nullptr && leader == nullptr)) return 0;
  const Vec4 centre = centreArg != nullptr ? *centreArg : *leader->GetPos();
  // A given centre works without a leader: yaw 0 makes the forward direction (0, -1). A yaw of 90
  // degrees would make it (-1, 0).
  const float yaw = leader != nullptr ? leader->motion.yaw : 0.0f;
  // (0, -1) turned about Z by minus the leader's yaw.
  const float fx = -std::sin(yaw), fy = -std::cos(yaw);
  const float radius = character->motion.mapCollisionSize;

  for (int32_t attempt = 0; attempt < kPlaceTries; ++attempt) {
    const float d = 7.0f + 10.0f * RandFloat();
    // A draw of 0.25 gives turn 0, straight ahead; 0 gives -45 degrees, and draws near 1 approach
    // 135.
    const float turn = RandFloat() * kPi - kPi / 4.0f;
    const float c = std::cos(turn), s = std::sin(turn);
    Vec4 spot = Vec4::Vec4XYZ(centre.x + (fx * c - fy * s) * d, centre.y + (fx * s + fy * c) * d, centre.z);
    const Vec4 top = Vec4::Vec4XYZ(spot.x, spot.y, spot.z + 10.0f);
    // A displacement, not an end point: from 10 above the spot it reaches 20 below, the same
    // stretch that MaterialUnder gets as two end points.
    const Vec4 drop = Vec4::Vec4XYZ(0.0f, 0.0f, -30.0f);

    float surface = 0.0f;
    if (placement == kUnderSurface) {
      surface = scene->GetGroundHeight(&spot);
    } else if (placement > 0) {
      const Vec4 bottom = Vec4::Vec4XYZ(spot.x, spot.y, spot.z - 20.0f);
      if (!MaterialUnder(map, placement, top, bottom)) continue;
    }
    Vec4 hit{}, normal{};
    if (scene->TestMapCollision(&top, &drop, &hit, &normal, kFloorGroups, nullptr) == 0) continue;

    Vec4 place;
    if (placement == kUnderSurface) {
      if (!(hit.z < surface - 1.0f)) continue;
      place = Vec4::Vec4XYZ(hit.x, hit.y, hit.z + radius + 0.1f);
      // With surface 10 and hit.z 4 the height falls between 5 and 9, one unit clear of both. A
      // gap of 2 or less keeps the height just above the floor.
      if (surface - 1.0f > hit.z + 1.0f) place.z = hit.z + 1.0f + RandFloat() * (surface - 2.0f - hit.z);
    } else {
      // For a unit normal this refuses slopes steeper than about 75 degrees.
      if (normal.z < 0.25f) continue;
      // The centre goes radius + 0.1 off the face while the sphere tested next has radius + 0.01;
      // the 0.09 between them keeps a flat supporting face from counting as a hit.
      place = Vec4::Vec4XYZ(hit.x + normal.x * (radius + 0.1f), hit.y + normal.y * (radius + 0.1f),
                            hit.z + normal.z * (radius + 0.1f));
    }
    if (scene->MapHitSphere(&place, radius + 0.01f, nullptr, kFreeSpaceGroups, nullptr, nullptr) != 0) continue;
    const Vec4 toCentre = Vec4::Vec4XYZ(centre.x - place.x, centre.y - place.y, centre.z + 0.25f - place.z);
    if (scene->TestMapCollision(&place, &toCentre, nullptr, nullptr, kSightGroups, nullptr) != 0) continue;

    // CheckEntryPoints is asked of the character where it stands, so it is moved first and put
    // back when the place is refused.
    const Vec4 before = *character->GetPos();
    const Vec4 feet = Vec4::Vec4XYZ(place.x, place.y, place.z - radius);
    character->SetPosV(&feet);
    if (character->CheckEntryPoints(1, 0, nullptr, 0) != 0) {
      character->SetPosV(&before);
      continue;
    }
    if (character->IsMonster() != 0) {
      if (auto* monster = dynamic_cast<CMonster*>(character)) {
        // Comes first so that the values set below it stand.
        monster->ClearWork();
        monster->awake = 0;
        monster->restingPoint = feet;
        monster->homePoint = feet;
        monster->statusWord = 0;
        monster->statusWord2 = 0;
      }
    }
    return 1;
  }
  return 0;
}
