// Party membership: members join the trio or come as the guest, are
// separated, and the trio is replaced; the party characters are created,
// removed and rebuilt with their stored status and their effect sets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/sys/text_field.h"
#include "core/table/number.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "field/party_char.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/atode_revoke.h"
#include "shell/global.h"
#include "shell/paths.h"

namespace {

constexpr int32_t kTrio = 3;
// Characters off the field stay alive but stand at this x, far from the others, until they are
// needed again.
constexpr float kParkX = -100000.0f;
constexpr int32_t kNoPartyExp = 999999999;
// The party characters' own effect sets are named after the first four
// letters of their definition.
constexpr size_t kEffectSetStemChars = 4;

// Empty slots hold -1, so this test comes before a slot's value is used as an index.
bool IsMember(int32_t member) { return member >= 0 && member < kPartyMemberCount; }
bool IsOffField(int32_t state) { return state == kMemberOffField || state == kMemberParked; }

// The first 40 bytes of the status block are the stored block A, the next
// 40 block B.
void StoreStatus(GameMain& scene, int32_t member, const CCharMgr& c) {
  // Stops the build if the two stored blocks no longer cover CharStatus exactly; otherwise a new
  // status field would be lost when a character is rebuilt.
  static_assert(sizeof(LevelRecord) + sizeof scene.MemberStatusStore.statusBonus[0] == sizeof(CharStatus));
  std::memcpy(&scene.MemberStatusStore.levelRecords[member], &c.status, sizeof(LevelRecord));
  std::memcpy(scene.MemberStatusStore.statusBonus[member], c.status.bonus, sizeof scene.MemberStatusStore.statusBonus[member]);
}
void RestoreStatus(const GameMain& scene, int32_t member, CCharMgr& c) {
  // Must mirror StoreStatus block for block, since a rebuilt character gets its status back
  // through this pair.
  std::memcpy(&c.status, &scene.MemberStatusStore.levelRecords[member], sizeof(LevelRecord));
  std::memcpy(c.status.bonus, scene.MemberStatusStore.statusBonus[member], sizeof c.status.bonus);
}

// Parameter 2 below 1 means a dead character, which has to lie and not stand.
void PlayStanding(CCharMgr& c) { c.ChangeAnimationByName(c.GetParam(2) >= 1.0f ? "ANI_WAIT" : "ANI_DEAD2", -1, 1); }


}  // namespace

// Closes gaps in the trio without changing its order; the guest slot and MemberState stay as they
// are. From -1, -1, 4 the first pass gives -1, 4, -1, the second 4, -1, -1, and a third finds
// nothing to move.
void GameMain::CompactActiveSlots() {
  for (bool moved = true; moved;) {
    moved = false;
    for (int32_t s = 0; s < kTrio - 1; ++s) {
      if (ActiveParty[s] >= 0 || ActiveParty[s + 1] < 0) continue;
      ActiveParty[s] = ActiveParty[s + 1];
      ActiveParty[s + 1] = -1;
      moved = true;
    }
  }
}

// Member -1 stands for all. Mode 0 deletes and rebuilds the chosen characters, modes 1 and 2 keep
// existing ones and create only those absent, and mode 2 also stores the status of everyone
// outside the party. The result is 1 even for a bad member or a failed creation, so callers must
// look at the party entry itself.
int32_t GameMain::LoadPartyCharacter(int32_t member, int32_t mode) {
  if (member < -1 || member >= kPartyMemberCount) return 1;
  // Only compared at the end: mode 0 may have deleted this object by then, so it must not be
  // dereferenced.
  CCharMgr* const leaderBefore = game->ControlledCharacter;
  // Nothing still being drawn may be freed.
  if (game->global != nullptr) game->global->kernel.FlushCues();
  // Has to run before the deletions, because it reads the live characters.
  StorePartyMemberState();
  const int32_t first = member < 0 ? 0 : member;
  const int32_t last = member < 0 ? kPartyMemberCount - 1 : member;
  EfxLibrary* library = &game->efx;

  if (mode == 0) {
    for (int32_t m = first; m <= last; ++m) {
      CCharMgr*& slot = game->partyChars.entries[m].character;
      CCharMgr* c = slot;
      if (c == nullptr) continue;
      // The status is read, effects stopped and references to the character dropped while it still
      // exists; the delete comes last.
      StoreStatus(*this, m, *c);
      EfxStopByOwner(library, c, 1, 0);
      AtodeRevoke(static_cast<int32_t>(kAtodeDeleteObject), reinterpret_cast<uintptr_t>(c));
      DetachObjectEverywhere(c);
      // Leaves no pointer to the deleted leader. The creation loop sets it again for the member
      // whose state is leader.
      if (game->ControlledCharacter == c) game->ControlledCharacter = nullptr;
      // The destructor gives back the contact entries and the character set.
      delete c;
      slot = nullptr;
    }
  } else if (mode == 2) {
    for (int32_t m = 0; m < kPartyMemberCount; ++m) {
      CCharMgr* c = game->partyChars.entries[m].character;
      if (c == nullptr || InParty(m)) continue;
      StoreStatus(*this, m, *c);
      EfxStopByOwner(library, c, 1, 0);
    }
  }
  if (mode != 1) CompactActiveSlots();

  for (int32_t m = first; m <= last; ++m) {
    CCharMgr*& slot = game->partyChars.entries[m].character;
    // As an unsigned number a negative state becomes very large, so the upper bound below turns it
    // away too.
    const auto state = static_cast<uint32_t>(MemberState[m]);
    if (mode != 0 && slot != nullptr) {
      if (state == kMemberLeader) game->ControlledCharacter = slot;
      continue;
    }
    if (state < kMemberInParty || state > kMemberParked) continue;
    // A copy, because creating the character may overwrite the stored record; it is put back right
    // after. A stored level of 0 means there is nothing to restore, and the character keeps the
    // status it was created with.
    const LevelRecord stored = MemberStatusStore.levelRecords[m];
    CCharMgr* c = CreatePartyChar(&game->partyChars.entries[m], 0);
    if (stored.level > 0) MemberStatusStore.levelRecords[m] = stored;
    slot = c;
    if (c == nullptr) continue;
    c->SetPos(IsOffField(static_cast<int32_t>(state)) ? kParkX : 0.0f, 0.0f, 0.0f);
    if (state == kMemberLeader) game->ControlledCharacter = c;

    c->UpdatePose(1);
    c->UpdateGroundPoint(1);
    c->UpdateCameraFraming(1);
    // Points into the scene's own array, so the character does not own it.
    if (CPlayer* p = AsPlayer(c)) p->memberBlock = &members[m];
    if (stored.level > 0) {
      RestoreStatus(*this, m, *c);
      // The EXP is at least what the stored level needs; then an empty award
      // settles the level against it.
      float floor = static_cast<float>(kNoPartyExp);
      const auto kind = static_cast<uint32_t>(c->typeCode);
      // For stored level 5 the least EXP is the curve at 4. A kind outside 1 to 8 has no such
      // curve and gets the constant instead.
      if (kind >= 1 && kind <= 8) {
        const StatusRecord* record = game->FindStatusRecord(kind);
        // Without its record a playable kind keeps the EXP it has.
        floor = record != nullptr ? static_cast<float>(CalcLevelCurve(stored.level - 1, record->expMin,
                                                                      record->expMax))
                                  : 0.0f;
      }
      c->status.experience = std::max(c->status.experience, floor);
      const CharStatus none{};
      AwardExp(&none, 0, -1);
      // Stored once more, since the award may have changed the level and the stats.
      StoreStatus(*this, m, *c);
    }
    if (c->GetParam(2) < 1.0f) {
      c->ChangeAnimationByName("ANI_DEAD2", -1, 1);
      c->motion.activityLevel = 0.0f;
    }
  }

  // Rebuilding may have replaced the leader's object, so the followers, guest included, are
  // pointed at the new one, or at null when the first slot has no character.
  CCharMgr* leader = IsMember(ActiveParty[0]) ? game->partyChars.entries[ActiveParty[0]].character : nullptr;
  for (int32_t s = 1; s < kActivePartySlots; ++s) {
    if (!IsMember(ActiveParty[s])) continue;
    if (CPlayer* p = AsPlayer(game->partyChars.entries[ActiveParty[s]].character)) p->followed = leader;
  }

  // Comes before the loading below, which skips members still listed: a purged set frees its
  // entry.
  if (mode != 1) PurgeCharEffectSets();
  CheckPartyVariety();

  if (mode != 1) {
    EfxUnmarkTextures(library, 1);
    bool loaded = false;
    PartyEffectSets& sets = partyEffectSets;
    for (int32_t m = 0; m < kPartyMemberCount && sets.count < kPartyMemberCount; ++m) {
      const CCharMgr* c = game->partyChars.entries[m].character;
      // Members without a character or off the field get no effect set.
      if (c == nullptr || IsOffField(MemberState[m])) continue;
      if (std::find(sets.members, sets.members + sets.count, m) != sets.members + sets.count) continue;
      const char* definition = DefinitionName(*c);
      if (definition == nullptr) continue;
      // A failed load leaves the entry to the next member.
      char* name = sets.names[sets.count];
      // A definition called abcdef would give the name efx_abcd and the file efx/efx_abcd.ite.
      std::snprintf(name, kEffectSetNameBytes, "efx_%.*s", static_cast<int>(kEffectSetStemChars), definition);
      sets.members[sets.count] = m;
      char relative[kEffectSetNameBytes + 16];
      std::snprintf(relative, sizeof relative, "efx/%s.ite", name);
      if (EfxLoadFile(library, GetPathRing().MakeDataPath(relative)) != 0) {
        ++sets.count;
        loaded = true;
      } else {
        // The count was not raised, so clearing the entry is enough to take the failed set back.
        sets.members[sets.count] = -1;
        std::memset(name, 0, kEffectSetNameBytes);
      }
    }
    if (loaded) LoadEffectSetResources();
    EfxMarkTextures(library, 1);
  }

  ApplyPartyStatus(0);
  if (game->ControlledCharacter != leaderBefore) camera.ResetObserver(0);
  RefreshPartyOrder();
  return 1;
}

namespace {

CCharMgr* CharOf(const CGame& game, int32_t member) {
  return IsMember(member) ? game.partyChars.entries[member].character : nullptr;
}

// A live character's level set as a member's: its first 40 status bytes
// are the level record.
void SetLiveLevel(GameMain& scene, CCharMgr& c, int32_t member, int32_t level) {
  LevelRecord record;
  std::memcpy(&record, &c.status, sizeof record);
  // The record is a local copy, so SetMemberLevel also writes the result to the member's stored
  // block and the two stay alike. If the level is already the one asked for, nothing changes.
  scene.SetMemberLevel(&record, member, level);
  std::memcpy(&c.status, &record, sizeof record);
}

// A new member stands where the leader stands, waiting.
void StandAtLeader(const CGame& game, CCharMgr& c) {
  // The leader itself is not moved; without a leader the character stays where it is.
  if (game.ControlledCharacter != nullptr && game.ControlledCharacter != &c) c.SetPosV(game.ControlledCharacter->GetPos());
  c.ChangeAnimationByName("ANI_WAIT", -1, 1);
}

// No action running: -1.
void ClearActionState(CCharMgr& c) {
  if (CPlayer* p = AsPlayer(&c)) p->actionState = -1;
}

// Turns x and y about the z axis and leaves z and w alone: (1, 0) turned by pi / 2 becomes (0, 1).
Vec4 TurnZ(const Vec4& v, float a) {
  const float c = std::cos(a);
  const float s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z, v.w};
}

// In radians this is 45 degrees; used with both signs, it sets the two followers 90 degrees apart.
constexpr float kQuarterTurn = 0.7854f;

}  // namespace

// Gives 0 only for a bad member or when no slot is free. A member already present keeps slot and
// character, but is still brought to the leader and can still be made leader.
int32_t GameMain::JoinPartyMember(int32_t member, int32_t makeLeader) {
  if (!IsMember(member)) return 0;
  // Closing the gaps first makes the first free slot the one right behind the members.
  CompactActiveSlots();
  int32_t slot = -1;
  bool present = false;
  for (int32_t s = 0; s < kActivePartySlots && !present; ++s) {
    if (ActiveParty[s] == member) {
      slot = s;
      present = true;
    }
  }
  if (!present) {
    for (int32_t s = 0; s < kActivePartySlots && slot < 0; ++s) {
      if (ActiveParty[s] < 0) slot = s;
    }
    if (slot < 0) return 0;
    ActiveParty[slot] = member;
    // A parked character is separated first, so it leaves cleanly.
    if (CharOf(*game, member) != nullptr) {
      // Separation finds the member through its slot, so the slot is filled before the call; it
      // also empties that slot, so it is filled again after.
      SeparatePartyMember(member);
      ActiveParty[slot] = member;
    }
    // Must be set before the load, which creates characters only for states from in party to
    // parked.
    MemberState[member] = kMemberInParty;
    LoadPartyCharacter(member, 0);
  }
  if (CCharMgr* c = CharOf(*game, member)) {
    if (c->GetParam(0) < 1.0f || c->GetParam(1) < 1.0f) {
      SetLiveLevel(*this, *c, member, 1);
      c->AddHP(10000.0f, 1, nullptr);
    }
    StandAtLeader(*game, *c);
  }
  if (makeLeader != 0) ChangePartyLeader(member, 0, 0);
  RefreshPartyOrder();
  return 1;
}

// Replaces the guest. The old one is separated first, and the new one counts as joined only once
// its character exists.
int32_t GameMain::JoinGuestMember(int32_t member) {
  if (!IsMember(member) || ActiveParty[kGuestSlot] == member) return 0;
  // A member of the trio cannot be the guest too: it would hold two slots.
  for (int32_t s = 0; s < kGuestSlot; ++s)
    if (ActiveParty[s] == member) return 0;
  const int32_t previous = ActiveParty[kGuestSlot];
  if (CharOf(*game, previous) != nullptr) SeparatePartyMember(previous);
  // Read after the separation, so a failed join puts back the emptied slot and not the guest who
  // has just left.
  const int32_t slotBefore = ActiveParty[kGuestSlot];
  const int32_t stateBefore = MemberState[member];
  ActiveParty[kGuestSlot] = member;
  MemberState[member] = kMemberGuest;
  LoadPartyCharacter(member, 0);
  CCharMgr* c = CharOf(*game, member);
  if (c == nullptr) {
    // Without a character the guest never joined.
    ActiveParty[kGuestSlot] = slotBefore;
    MemberState[member] = stateBefore;
    return 0;
  }
  if (c->GetParam(0) < 1.0f || c->GetParam(1) < 1.0f) SetLiveLevel(*this, *c, member, 1);
  // A guest is healed on every join, while a trio member is healed only if its level or HP was
  // below 1.
  c->AddHP(10000.0f, 1, nullptr);
  StandAtLeader(*game, *c);
  // Keeps the map and the place where the guest joined.
  CopyText(guestMapName, mapRecord.name);
  guestPos = *c->GetPos();
  return 1;
}

// Parks the character instead of deleting it, so its object and status remain for a later return.
// Gives 0 for a member without a slot, or for a leader who cannot hand over the lead.
int32_t GameMain::SeparatePartyMember(int32_t member) {
  if (!IsMember(member)) return 0;
  int32_t slot = -1;
  // A leader first gives up the lead, which may reorder the slots, so the second attempt searches
  // again. If the member still leads after that, nothing has been parked.
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    slot = -1;
    for (int32_t s = 0; s < kActivePartySlots && slot < 0; ++s) {
      if (ActiveParty[s] == member) slot = s;
    }
    if (slot < 0) return 0;
    if (MemberState[member] != kMemberLeader) break;
    if (attempt == 1) return 0;
    ChangePartyLeader(-1, 1, 0);
  }

  MemberState[member] = kMemberParked;
  if (CCharMgr* c = CharOf(*game, member)) {
    PlayStanding(*c);
    ClearActionState(*c);
    StoreStatus(*this, member, *c);
    EfxStopByOwner(&game->efx, c, 1, 0);
    c->SetPos(kParkX, 0.0f, 0.0f);
  }
  ActiveParty[slot] = -1;
  // Only the first two slots can leave a gap inside the trio: taking the middle one from 1, 2, 3
  // gives 1, -1, 3 and then 1, 3, -1.
  if (slot <= 1) {
    for (int32_t s = slot; s < kTrio - 1; ++s) {
      if (ActiveParty[s] >= 0) continue;
      ActiveParty[s] = ActiveParty[s + 1];
      ActiveParty[s + 1] = -1;
    }
  }
  CompactActiveSlots();
  // These calls come after the slots and the state have changed, so that they work from the new
  // party.
  PurgeCharEffectSets();
  CheckPartyVariety();
  RefreshPartyOrder();
  hudReady = 0;
  return 1;
}

// Swaps the trio in steps that depend on their order: slots and states first, then the places of
// those who stay, then parking those who leave, then the load, and the placing last. The guest
// slot is kept. With full set all characters are rebuilt and the party is laid out afresh.
void GameMain::SetActiveTrio(const int32_t trio[3], int32_t full) {
  int32_t old[kTrio];
  for (int32_t s = 0; s < kTrio; ++s) {
    old[s] = ActiveParty[s];
    ActiveParty[s] = IsMember(trio[s]) ? trio[s] : -1;
  }
  // Members who never joined stay out.
  for (int32_t& state : MemberState) {
    // Everyone who ever joined is parked first; the loop below then raises those who hold a slot,
    // so no old leader state survives.
    if (state != 0) state = kMemberParked;
  }
  for (int32_t s = 0; s < kActivePartySlots; ++s) {
    if (IsMember(ActiveParty[s])) MemberState[ActiveParty[s]] = s == 0 ? kMemberLeader : (s == kGuestSlot ? kMemberGuest : kMemberInParty);
  }

  CCharMgr* const oldLeader = game->ControlledCharacter;
  Vec4 places[kTrio]{};
  // The new leader takes over the old leader's place, unless it was in the trio already: then its
  // own position replaces this below.
  if (oldLeader != nullptr) places[0] = *oldLeader->GetPos();
  bool kept[kTrio] = {};
  for (int32_t s = 0; s < kTrio; ++s) {
    CCharMgr* c = CharOf(*game, ActiveParty[s]);
    if (c == nullptr) continue;
    for (int32_t& o : old) {
      if (o != ActiveParty[s]) continue;
      kept[s] = true;
      places[s] = *c->GetPos();
      // Clearing the entry marks this member as staying, so the parking loop passes over it.
      o = -1;
      break;
    }
  }
  for (int32_t s = 0; s < kTrio; ++s) {
    CCharMgr* c = CharOf(*game, old[s]);
    // The null test comes first because it also covers old[s] = -1, which must not index
    // MemberState. A member who now holds another slot is not parked.
    if (c == nullptr || MemberState[old[s]] != kMemberParked) continue;
    if (s == 0) {
      // The one who leaves the first slot hands its place and facing to the new leader before
      // being parked itself.
      if (CCharMgr* leader = CharOf(*game, ActiveParty[0])) {
        leader->SetPosV(c->GetPos());
        leader->motion.yaw = c->motion.yaw;
        leader->motion.drawYaw = c->motion.drawYaw;
        leader->motion.savedYaw = c->motion.savedYaw;
        PlayStanding(*leader);
        ClearActionState(*leader);
      }
    }
    c->SetPos(kParkX, 0.0f, 0.0f);
  }

  LoadPartyCharacter(-1, full != 0 ? 0 : 2);
  CCharMgr* leader = game->ControlledCharacter;
  // Needed even after the handover above, since a rebuilt character starts at the origin.
  if (leader != nullptr) leader->SetPosV(&places[0]);

  for (int32_t m = 0; m < kPartyMemberCount; ++m) {
    CCharMgr* c = CharOf(*game, m);
    if (c == nullptr) continue;
    bool skip = false;
    // In a partial change the members who stay keep their pose and height; in a full one nobody is
    // skipped.
    for (int32_t s = 0; s < kTrio && full == 0; ++s) skip = skip || (kept[s] && ActiveParty[s] == m);
    if (skip) continue;
    c->motion.grounded = 1;
    c->MoveVertical();
    c->UpdateGroundPoint(1);
    c->UpdateCameraFraming(1);
    if (c->kind == 1 && (c->motion.stateBits & 0x80000) != 0)
      c->RequestAnimationByName("ANI_SWIM_S", -1, 1);
    else
      c->ChangeAnimationByName("ANI_WAIT", -1, 1);
  }

  if (full != 0) {
    // Sets all positions itself, so the placing by slot below is left to partial changes.
    ResetPartyPositions(0);
    return;
  }
  if (leader == nullptr) return;
  for (int32_t s = 1; s < kTrio; ++s) {
    CCharMgr* c = CharOf(*game, ActiveParty[s]);
    if (c == nullptr) continue;
    if (kept[s]) {
      c->SetPosV(&places[s]);
      continue;
    }
    // With RandFloat at 0.5 and a leader yaw of 0, the follower in slot 1 is offset by about
    // (-0.71, 0.71) and the one in slot 2 by (0.71, 0.71). The random part varies the distance
    // between 0.9 and 1.1.
    const Vec4 offset{0.0f, 0.9f + 0.2f * RandFloat(), 1.0f, 0.0f};
    const Vec4 turned = TurnZ(offset, -leader->motion.yaw + (s == 1 ? kQuarterTurn : -kQuarterTurn));
    PlacePartyMember(0, c, 0, s, leader->GetPos(), &turned, nullptr);
  }
}
