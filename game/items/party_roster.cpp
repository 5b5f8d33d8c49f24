// The party roster: who leads, the order of the trio, the party list of
// joined characters, the variety of the trio's attack types and the party's
// command mode.
#include <cstdint>
#include <initializer_list>

#include "actor/player.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "input/key_binding.h"
#include "shell/system_data.h"

namespace {

constexpr int32_t kTrio = 3;
constexpr int32_t kLeaderChangeSound = 9;
constexpr int32_t kFirstJoinedFlag = 413;  // + character 1 to 6, less 1
constexpr int32_t kJoinableCharacters = 6;

constexpr int32_t kVoiceAttackMode = 10;
constexpr int32_t kVoiceAvoidMode = 11;

}  // namespace

// A target of 0 or more picks that member out of the trio, -1 passes the lead to the next one and
// -2 to the last in the unbroken run of able members. Returns 1 when the lead changed; a 0 may
// still have refreshed the controlled character.
int32_t GameMain::ChangePartyLeader(int32_t target, int32_t skipHpCheck, int32_t noEffects) {
  if (target < -2 || target >= kPartyMemberCount) return 0;
  int32_t* slots = ActiveParty;
  auto charOf = [&](int32_t member) -> CCharMgr* {
    return member >= 0 && member < kPartyMemberCount ? game->partyChars.entries[member].character : nullptr;
  };
  // A member without a character counts as not alive.
  auto alive = [&](int32_t member) {
    const CCharMgr* c = charOf(member);
    return c != nullptr && c->GetParam(2) >= 1.0f;
  };
  auto setLeaderChar = [&] { game->ControlledCharacter = charOf(slots[0]); };
  // The new leader is written last, so its mark stands even if both are the same member.
  auto setStates = [&](int32_t oldLeader, int32_t newLeader) {
    if (oldLeader >= 0 && oldLeader < kPartyMemberCount) MemberState[oldLeader] = kMemberInParty;
    if (newLeader >= 0 && newLeader < kPartyMemberCount) MemberState[newLeader] = kMemberLeader;
  };

  // The order on entry, needed later to tell whether the leader changed and to rebuild the turn
  // order.
  const int32_t before[kTrio] = {slots[0], slots[1], slots[2]};
  int32_t movedTo = -1;  // the slot the old leader went to
  int32_t paired = -1;   // the slot whose trail pairs with it

  bool backward = target == -2;
  if (target >= 0) {
    int32_t found = -1;
    for (int32_t s = 0; s < kTrio && found < 0; ++s) {
      if (slots[s] == target) found = s;
    }
    // Slot 0 means the target already leads; -1 means it is not in the trio.
    if (found <= 0) {
      if (found == 0) setLeaderChar();
      return 0;
    }
    slots[0] = slots[found];
    slots[found] = before[0];
    setStates(before[0], slots[0]);
    movedTo = found;
  } else if (target == -1) {
    // Each able follower moves up one slot until the first empty or fallen one. {0, 1, 2} becomes
    // {1, 2, 0}, but with member 2 down it stops at {1, 0, 2}.
    for (int32_t s = 1; s < kTrio; ++s) {
      const int32_t member = slots[s];
      if (member < 0 || (skipHpCheck == 0 && !alive(member))) break;
      slots[s - 1] = member;
      slots[s] = -1;
      movedTo = s;
    }
    if (movedTo > 0) {
      slots[movedTo] = before[0];
      setStates(before[0], slots[0]);
      paired = movedTo == 1 ? 2 : 1;
    } else {
      // Nobody behind the leader can take over: look back along the trio.
      backward = true;
      skipHpCheck = 0;
      noEffects = 0;
    }
  }
  if (backward) {
    // Counts the able members from slot 0 on, the leader included. A run of three turns {0, 1, 2}
    // into {2, 0, 1}; a run of one leaves nobody to take over.
    int32_t run = 0;
    while (run < kTrio && slots[run] >= 0 && (skipHpCheck != 0 || alive(slots[run]))) ++run;
    if (run == 0) return 0;
    if (run == 1) {
      setLeaderChar();
      return 0;
    }
    const int32_t leader = slots[run - 1];
    for (int32_t s = run - 1; s > 0; --s) slots[s] = slots[s - 1];
    slots[0] = leader;
    MemberState[leader] = kMemberLeader;
    if (slots[1] >= 0) MemberState[slots[1]] = kMemberInParty;
    movedTo = 1;
    paired = 2;
  }

  CCharMgr* leaderChar = charOf(slots[0]);
  game->ControlledCharacter = leaderChar;
  controlTimer = 0.0f;
  controlFlag = 0;
  if (CPlayer* newLeader = AsPlayer(leaderChar)) newLeader->forceCritical = 0;

  // Trails: the new leader and the slot the old one went to, then that slot
  // and its pair. Only living party characters exchange trails; the camera
  // follows the new leader whatever their state.
  const int32_t pairs[2][2] = {{0, movedTo}, {movedTo, paired}};
  for (int32_t i = 0; i < 2; ++i) {
    // A direct pick leaves paired at -1, so just the first pair is handled.
    if (pairs[i][0] < 0 || pairs[i][1] < 0) continue;
    CPlayer* a = AsPlayer(charOf(slots[pairs[i][0]]));
    CPlayer* b = AsPlayer(charOf(slots[pairs[i][1]]));
    if (a == nullptr || b == nullptr) continue;
    if (alive(slots[pairs[i][0]]) && alive(slots[pairs[i][1]])) SwapFollowTrails(&a->followTrail, &b->followTrail);
    // Here a is the new leader's own character, so leaderChar is not null.
    if (i == 0) camera.SetFollowPoint(leaderChar->GetPos(), leaderChar);
  }

  const bool quiet = noEffects != 0 || (game->EventStateBits & kStateEvent) != 0;
  if (slots[0] != before[0] && !quiet && menuOpen == 0 && window == nullptr)
    game->soundTable.PlaySEOrVoice(kLeaderChangeSound, 100, 0, 0, 0, 1);

  // The guest slot is outside the trio but follows the same leader, so it must be pointed at the
  // new one too.
  for (int32_t s : {1, 2, kGuestSlot}) {
    if (CPlayer* follower = AsPlayer(charOf(slots[s]))) follower->followed = leaderChar;
  }

  // The trio keeps its turn order, starting from the new leader.
  for (int32_t i = 0; i < kTrio; ++i) {
    if (before[i] != slots[0]) continue;
    // Rotates the order on entry, replacing the swap made above: picking 2 from {0, 1, 2} had
    // given {2, 1, 0} and now becomes {2, 0, 1}.
    for (int32_t s = 0; s < kTrio; ++s) slots[s] = before[(i + s) % kTrio];
    break;
  }
  if (slots[0] < 0) {
    slots[0] = slots[1];
    slots[1] = -1;
  }
  // Rotation can leave a gap: {0, 1, -1} led by 1 becomes {1, -1, 0}, which this closes to {1, 0,
  // -1}.
  if (slots[1] < 0) {
    slots[1] = slots[2];
    slots[2] = -1;
  }

  for (PartyCharacterSlot& entry : game->partyChars.entries) {
    if (CPlayer* player = AsPlayer(entry.character)) player->ClearAiCommands();
  }
  return 1;
}

// Brings the list in line with the trio and the joined flags. Entries hold the member number plus
// one, so that 0 can mean empty.
void GameMain::RefreshPartyOrder() {
  for (int32_t s = 0; s < kTrio; ++s) {
    const int32_t member = ActiveParty[s];
    if (member >= 0 && PartyOrder[s] != member + 1) SetPartyListEntry(PartyOrder[s], member + 1);
  }
  // A character whose flag is set is added if missing; one whose flag is clear is taken out, even
  // if the trio loop has just placed it.
  for (int32_t c = 1; c <= kJoinableCharacters; ++c) {
    bool listed = false;
    for (int32_t code : PartyOrder) listed = listed || code == c;
    if (GetFlag(static_cast<uint32_t>(kFirstJoinedFlag + c - 1)) != 0) {
      if (!listed) SetPartyListEntry(0, c);
    } else {
      SetPartyListEntry(c, 0);
    }
  }
  int32_t kept = 0;
  // Closes gaps in place and keeps the order: 3, 0, 1, 0 becomes 3, 1, 0, 0. Writing never
  // overtakes reading, since kept is at most i.
  for (int32_t i = 0; i < kPartyListEntries; ++i) {
    if (PartyOrder[i] != 0) PartyOrder[kept++] = PartyOrder[i];
  }
  while (kept < kPartyListEntries) PartyOrder[kept++] = 0;
  StorePartyMemberState();
}

// Sets 0 with fewer than three countable members, 1 when the three attack types all differ and 2
// when at least two match. A member in the guest state is not counted.
void GameMain::CheckPartyVariety() {
  int32_t types[kTrio];
  int32_t count = 0;
  for (int32_t s = 0; s < kTrio; ++s) {
    const int32_t member = ActiveParty[s];
    if (member < 0 || member >= kPartyMemberCount) continue;
    if (MemberState[member] != kMemberInParty && MemberState[member] != kMemberLeader) continue;
    if (CCharMgr* c = game->partyChars.entries[member].character) types[count++] = c->GetAttackAttribute();
  }
  if (count < kTrio) {
    partyVariety = 0;
    return;
  }
  const bool allDiffer = types[0] != types[1] && types[0] != types[2] && types[1] != types[2];
  partyVariety = allDiffer ? 1 : 2;
}

// Attack is tested first and wins when both actions trigger in one tick.
void GameMain::UpdateCommandMode() {
  uint8_t wanted = 0;
  if (IsActionTrigger("CommandAttack", 0)) {
    wanted = 0;
  } else if (IsActionTrigger("CommandAvoid", 0)) {
    wanted = 1;
  } else {
    return;
  }
  SystemData& settings = GetSystemData();
  // Choosing the mode already set ends here, so neither the voice nor the notice repeats.
  if (settings.UByte(kSysCommandMode) == wanted) return;
  settings.SetByte(kSysCommandMode, wanted);
  if (ActiveParty[0] >= 0) PlayMemberVoice(ActiveParty[0], wanted == 0 ? kVoiceAttackMode : kVoiceAvoidMode);
  commandModeNotice = 1;
}
