// The party roster: leader changes forwards, backwards and to a chosen
// member with the trails, the camera, the sound and the followers; the party
// list; the trio's variety; the command mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "actor/player.h"
#include "input/key_binding.h"
#include "platform/input/key_codes.h"
#include "shell/system_data.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/input_fixture.h"
#include "tests/support/played_sounds.h"

namespace {

constexpr uint32_t kCommandModeByte = 1;

// A trio A, B, C (members 0, 1, 2) on the field, A leading, everyone at
// full HP; each trail head sits at x = 1, 2, 3.
class RosterTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    for (int32_t m = 0; m < 3; ++m) {
      CPlayer& p = party_[m];
      p.kind = 1;
      // A type code of m + 1 maps back to member index m, so a lookup by character agrees with the
      // entry and active slot set below.
      p.typeCode = m + 1;
      p.memberBlock = &main.members[m];
      p.status.maxHp = 100.0f;
      p.status.hp = 100.0f;
      p.followTrail.headPos.x = static_cast<float>(m + 1);
      game.partyChars.entries[m].character = &p;
      main.ActiveParty[m] = m;
      main.MemberState[m] = m == 0 ? kMemberLeader : kMemberInParty;
    }
    game.ControlledCharacter = &party_[0];
  }
  void TearDown() override {
    // The characters belong to this fixture, so the game's pointers to them are cleared before the
    // base tears down.
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
    WorkAreaTest::TearDown();
  }

  std::vector<int32_t> Trio() const { return {main.ActiveParty[0], main.ActiveParty[1], main.ActiveParty[2]}; }
  // Listed by member, not by party slot, so a value that moves here means a trail was really
  // exchanged and not just that the order changed.
  std::vector<float> Trails() const {
    return {party_[0].followTrail.headPos.x, party_[1].followTrail.headPos.x, party_[2].followTrail.headPos.x};
  }

  CPlayer party_[3];
};

TEST_F(RosterTest, LeaderChangesByTarget) {
  using V = std::vector<int32_t>;
  constexpr uint32_t kB = 2, kC = 4, kA = 1;
  const struct {
    const char* what;
    int32_t target;
    int32_t skipHp;
    uint32_t down;  // bits of members at 0 HP
    V start;
    int32_t result;
    V trio;
    int32_t controlled;  // the member whose character is then controlled; -1 none set
  } rows[] = {
      {"forwards", -1, 0, 0, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"forwards, B down: back to A alone", -1, 0, kB, {0, 1, 2}, 0, {0, 1, 2}, 0},
      {"forwards, C down", -1, 0, kC, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"forwards, B down, HP not checked", -1, 1, kB, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"forwards, the leader down", -1, 0, kA, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"forwards with two", -1, 0, 0, {0, 1, -1}, 1, {1, 0, -1}, 1},
      {"backwards", -2, 0, 0, {0, 1, 2}, 1, {2, 0, 1}, 2},
      {"backwards, C down", -2, 0, kC, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"backwards, B down", -2, 0, kB, {0, 1, 2}, 0, {0, 1, 2}, 0},
      {"backwards, the leader down", -2, 0, kA, {0, 1, 2}, 0, {0, 1, 2}, -1},
      {"the leader chosen", 0, 0, 0, {0, 1, 2}, 0, {0, 1, 2}, 0},
      {"C chosen", 2, 0, 0, {0, 1, 2}, 1, {2, 0, 1}, 2},
      {"B chosen, down all the same", 1, 0, kB, {0, 1, 2}, 1, {1, 2, 0}, 1},
      {"a member outside the trio", 5, 0, 0, {0, 1, 2}, 0, {0, 1, 2}, -1},
      {"below -2", -3, 0, 0, {0, 1, 2}, 0, {0, 1, 2}, -1},
      {"above 9", 10, 0, 0, {0, 1, 2}, 0, {0, 1, 2}, -1},
  };
  // A target of -1 turns the trio forwards, -2 backwards, and 0 to 9 names a member. A result of 0
  // has two forms: with the leader confirmed, as when A is chosen again, the controlled character
  // is still set to A; with the request refused, it is left alone. Choosing a member by number
  // ignores HP, unlike a turn.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (int32_t m = 0; m < 3; ++m) {
      party_[m].status.hp = (row.down >> m & 1) != 0 ? 0.0f : 100.0f;
      main.ActiveParty[m] = row.start[m];
      main.MemberState[m] = m == 0 ? kMemberLeader : kMemberInParty;
    }
    // Cleared so that a refused request shows up as a null pointer instead of the previous row's
    // character.
    game.ControlledCharacter = nullptr;
    EXPECT_EQ(main.ChangePartyLeader(row.target, row.skipHp, 1), row.result);
    EXPECT_EQ(Trio(), row.trio);
    const int32_t leader = main.ActiveParty[0];
    EXPECT_EQ(game.ControlledCharacter, row.controlled < 0 ? nullptr : &party_[row.controlled]);
    if (row.result == 1) {
      // The states are indexed by member, not by slot, so the old leader is looked up through the
      // row's starting order.
      EXPECT_EQ(main.MemberState[leader], kMemberLeader);
      EXPECT_EQ(main.MemberState[row.start[0]], kMemberInParty);
      EXPECT_EQ(main.camera.followChar, &party_[leader]);
      EXPECT_EQ(main.camera.followPoint, party_[leader].GetPos());
    }
  }
}

TEST_F(RosterTest, TrailsAreExchangedBetweenLivingPairs) {
  using F = std::vector<float>;
  EXPECT_EQ(main.ChangePartyLeader(-1, 0, 1), 1);
  // (B, C, A) before the turn order: B with A, then A with C.
  EXPECT_EQ(Trails(), (F{3, 1, 2}));

  // The first change left both the trails and the order turned, so both are put back before the
  // case with C down.
  for (int32_t m = 0; m < 3; ++m) party_[m].followTrail.headPos.x = static_cast<float>(m + 1);
  main.ActiveParty[0] = 0, main.ActiveParty[1] = 1, main.ActiveParty[2] = 2;
  party_[2].status.hp = 0.0f;
  EXPECT_EQ(main.ChangePartyLeader(-1, 0, 1), 1);
  EXPECT_EQ(Trails(), (F{2, 1, 3})) << "C is down: only B and A";
}

TEST_F(RosterTest, FollowersFollowTheNewLeaderAndOrdersAreDropped) {
  CPlayer guest;
  guest.kind = 1;
  game.partyChars.entries[7].character = &guest;
  main.ActiveParty[kGuestSlot] = 7;
  // Every field starts away from zero, so the zeros checked after the change can only come from
  // the change itself. The guest is included because it sits in the guest slot and must be reset
  // and redirected with the trio.
  for (CPlayer* p : {&party_[0], &party_[1], &party_[2], &guest}) {
    p->fetchOrder = 1;
    p->engageCount = 3;
    p->followUpCeiling = 10500;
    p->queuedSkill = 12;
    p->queuedSkillObject = &guest;
  }
  main.controlTimer = 5.0f;
  main.controlFlag = 1;
  EXPECT_EQ(main.ChangePartyLeader(2, 0, 1), 1);
  EXPECT_EQ(party_[0].followed, &party_[2]);
  EXPECT_EQ(party_[1].followed, &party_[2]);
  EXPECT_EQ(guest.followed, &party_[2]);
  for (CPlayer* p : {&party_[0], &party_[1], &party_[2], &guest}) {
    EXPECT_EQ(p->fetchOrder, 0);
    EXPECT_EQ(p->engageCount, 0);
    EXPECT_EQ(p->followUpCeiling, 0);
    EXPECT_EQ(p->queuedSkill, 0);
    EXPECT_EQ(p->queuedSkillObject, nullptr);
  }
  EXPECT_EQ(main.controlTimer, 0.0f);
  EXPECT_EQ(main.controlFlag, 0);
  // The guest is local to this test, so its entry is emptied before it goes out of scope.
  game.partyChars.entries[7].character = nullptr;
}

TEST_F(RosterTest, TheChangeIsHeardOnlyOutsideMenusAndEvents) {
  PlayedSounds sounds(game.soundTable);
  int32_t dummyWindow = 0;
  const struct {
    const char* what;
    int32_t menuOpen;
    void* window;
    int32_t noEffects;
    uint32_t stateBits;
    int32_t target;
    bool heard;
  } rows[] = {
      {"plain", 0, nullptr, 0, 0, -1, true},
      {"menu open", 1, nullptr, 0, 0, -1, false},
      {"window", 0, &dummyWindow, 0, 0, -1, false},
      {"no effects", 0, nullptr, 1, 0, -1, false},
      {"an event holds the field", 0, nullptr, 0, kStateEvent, -1, false},
      {"the leader chosen again", 0, nullptr, 0, 0, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // A successful turn leaves another member leading. The order is restored for each row, and the
    // last row depends on it, since target 0 must be the current leader.
    for (int32_t m = 0; m < 3; ++m) main.ActiveParty[m] = m;
    main.menuOpen = row.menuOpen;
    main.window = row.window;
    game.EventStateBits = row.stateBits;
    sounds.Clear();
    main.ChangePartyLeader(row.target, 0, row.noEffects);
    EXPECT_EQ(sounds.Ids(), row.heard ? std::vector<int32_t>{9} : std::vector<int32_t>{});
  }
  // The window pointer refers to a local variable and must not outlive it.
  main.window = nullptr;
}

TEST_F(RosterTest, VarietyOfTheTriosAttackTypes) {
  main.members[0].attackType = 24;
  main.members[1].attackType = 25;
  main.members[2].attackType = 26;
  main.CheckPartyVariety();
  EXPECT_EQ(main.partyVariety, 1);
  main.members[2].attackType = 24;
  main.CheckPartyVariety();
  EXPECT_EQ(main.partyVariety, 2);
  // The override belongs to the character and wins over the attack type of 24 in the member block.
  // The trio then has three different types again, so the result goes back to 1.
  party_[2].attrOverride = 7;  // a skill's override: 60
  main.CheckPartyVariety();
  EXPECT_EQ(main.partyVariety, 1);
  main.MemberState[2] = kMemberGuest;
  main.CheckPartyVariety();
  EXPECT_EQ(main.partyVariety, 0) << "only members in the trio's states count";
  // Restored so that the missing character is the only reason for the next 0.
  main.MemberState[2] = kMemberInParty;
  game.partyChars.entries[1].character = nullptr;
  main.CheckPartyVariety();
  EXPECT_EQ(main.partyVariety, 0) << "a member without a character";
}

TEST_F(RosterTest, ThePartyListFollowsTheTrioAndTheJoinedFlags) {
  using V = std::vector<int32_t>;
  auto list = [&] { return V(main.PartyOrder, main.PartyOrder + kPartyListEntries); };
  // Character codes are one more than member indices, and the joined flag of code c is word 413 +
  // c - 1. Code 6 is in the starting list without a flag, so it has to disappear.
  for (uint32_t c : {1u, 2u, 3u, 5u}) game.flags.words[413 + c - 1] = 1;
  const int32_t start[6] = {6, 0, 1, 0, 2, 0};
  std::copy(start, start + 6, main.PartyOrder);
  main.ActiveParty[0] = 2, main.ActiveParty[1] = 0, main.ActiveParty[2] = 1;
  party_[0].memberWord = 7;
  party_[0].status.hp = 55.9f;
  party_[0].motion.ailments.timers[3] = 4.5f;
  party_[1].status.hp = -3.0f;
  // The trio 2, 0, 1 comes first as codes 3, 1, 2, and the joined code 5 follows. The refresh also
  // saves live status into the member blocks: HP 55.9 is cut to 55, and -3 is stored as 0.
  main.RefreshPartyOrder();
  EXPECT_EQ(list(), (V{3, 1, 2, 5, 0, 0}));
  EXPECT_EQ(main.members[0].storedWord, 7u);
  EXPECT_EQ(main.members[0].storedValue, 55);
  EXPECT_EQ(main.members[1].storedValue, 0);
  float timer = 0.0f;
  std::memcpy(&timer, main.members[0].ailments + 3 * sizeof(float), sizeof timer);
  EXPECT_EQ(timer, 4.5f);

  // A character that left is taken out and the rest close up.
  const int32_t stale[6] = {1, 4, 2, 0, 0, 0};
  std::copy(stale, stale + 6, main.PartyOrder);
  // With no trio the list is ruled by the flags alone. Codes 1 and 2 are still flagged and keep
  // their order; 3 and 5 are cleared so that they are not added.
  for (int32_t& s : main.ActiveParty) s = -1;
  for (uint32_t c : {3u, 5u}) game.flags.words[413 + c - 1] = 0;
  main.RefreshPartyOrder();
  EXPECT_EQ(list(), (V{1, 2, 0, 0, 0, 0}));

  // Codes already in the list change places; an old code not there does nothing.
  main.SetPartyListEntry(1, 2);
  EXPECT_EQ(list(), (V{2, 1, 0, 0, 0, 0}));
  main.SetPartyListEntry(6, 3);
  EXPECT_EQ(list(), (V{2, 1, 0, 0, 0, 0}));
  // An old code of -1 adds instead of replacing: 4 goes into the first free place.
  main.SetPartyListEntry(-1, 4);
  EXPECT_EQ(list(), (V{2, 1, 4, 0, 0, 0}));
}

// The command mode with the input system running and a game in play.
class CommandModeTest : public InputTest {
protected:
  void SetUp() override {
    InputTest::SetUp();
    Start();
    world_.main->ActiveParty[0] = 0;
  }
  // Presses the key for one poll.
  void Press(uint8_t key) {
    SetKey(key, true);
    PollInput();
    main().UpdateCommandMode();
    SetKey(key, false);
    PollInput();
  }
  GameMain& main() { return *world_.main; }

  TestGame world_;
};

TEST_F(CommandModeTest, TheCommandsSwitchTheStoredModeOnce) {
  SystemData& settings = GetSystemData();
  Press(platform::input::DIK_HOME);
  EXPECT_EQ(main().commandModeNotice, 0) << "attack while in attack mode: no voice, no notice";
  EXPECT_EQ(settings.UByte(kCommandModeByte), 0);
  Press(platform::input::DIK_END);
  EXPECT_EQ(settings.UByte(kCommandModeByte), 1);
  EXPECT_EQ(main().commandModeNotice, 1);
  // Cleared by hand so that a notice seen afterwards can only come from the next update.
  main().commandModeNotice = 0;
  main().UpdateCommandMode();
  EXPECT_EQ(main().commandModeNotice, 0) << "nothing pressed";
  Press(platform::input::DIK_HOME);
  EXPECT_EQ(settings.UByte(kCommandModeByte), 0);
  EXPECT_EQ(main().commandModeNotice, 1);
}

}  // namespace
