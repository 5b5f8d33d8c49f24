#include "actor/map_objects.h"

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/atode_revoke.h"

namespace {

// The deferred entries of this kind delete a placed object.
constexpr int32_t kAtodeDeleteObject = 10;

void DeleteObject(CArrangeBase* object) {
  AtodeRevoke(kAtodeDeleteObject, reinterpret_cast<uintptr_t>(object));
  delete object;
}

// Whether a party slot holds the party character. A slot whose member is
// off the field (state 4) is parked for good (state 5) on the way, and the
// character being looked at takes its resting motion: lying while fallen,
// else standing.
bool HeldByPartySlot(CCharMgr* character) {
  CGame* game = GetGame();
  GameMain* main = GetGameMain();
  if (game == nullptr) return false;
  bool held = false;
  for (int32_t slot = 0; slot < kPartyMemberCount; ++slot) {
    if (main != nullptr && main->MemberState[slot] == kMemberOffField) {
      main->MemberState[slot] = kMemberParked;
      character->ChangeAnimationByName(character->status.hp < 1.0f ? "ANI_DEAD2" : "ANI_WAIT", -1, 1);
      if (auto* player = dynamic_cast<CPlayer*>(character)) player->actionPhase = 0;
    }
    // Every slot is compared, the one just parked too: a character that a
    // slot still holds must not be deleted under it.
    if (game->partyChars.entries[slot].character == character) held = true;
  }
  return held;
}

// Walks the objects last first and hands each that does not stay to `drop`.
template <class Drop>
void WalkMapObjects(bool activeOnly, Drop drop) {
  for (uint32_t i = GetArrangeObjectCount(); i-- > 0;) {
    if (i >= GetArrangeObjectCount()) continue;  // a deletion took more than one
    CArrangeBase* object = GetArrangeObject(i);
    if (activeOnly && !object->IsActive()) continue;
    if (object->kind == 1) {
      CCharMgr* character = AsCharMgr(object);
      if (character != nullptr && HeldByPartySlot(character)) continue;
    }
    drop(object);
  }
}

}  // namespace

int DeleteAllMapObjects() {
  for (uint32_t i = GetArrangeObjectCount(); i-- > 0;) {
    if (i < GetArrangeObjectCount()) DeleteObject(GetArrangeObject(i));
  }
  if (CGame* game = GetGame()) {
    for (PartyCharacterSlot& entry : game->partyChars.entries) entry.character = nullptr;
    // The leader went with the others.
    game->ControlledCharacter = nullptr;
  }
  return 1;
}

int DeleteMapObjectsKeepParty() {
  WalkMapObjects(false, DeleteObject);
  return 1;
}

int ResetObjectsForSameMap() {
  WalkMapObjects(true, ForgetObjectEverywhere);
  return 1;
}

CArrangeBase* ReinitObjectById(int32_t id) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object->arrangeId != id) continue;
    object->Init();
    CCharMgr* c = AsCharMgr(object);
    if (c != nullptr && c->IsActive() && c->motion.parts != nullptr) {
      for (int32_t p = 0; p < c->motion.partCount; ++p)
        if (c->motion.parts[p] != nullptr) c->motion.parts[p]->motion.parent = c;
    }
    return object;
  }
  return nullptr;
}

CArrangeBase* FindObjectByDisplayId(int32_t id) {
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CArrangeBase* object = GetArrangeObject(i);
    if (object->arrangeId == id) return object;
  }
  return nullptr;
}
