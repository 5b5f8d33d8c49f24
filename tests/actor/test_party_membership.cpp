// Party membership: joining the trio and as the guest, separating, the trio
// replaced, and the characters rebuilt with their stored status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actor/player.h"
#include "actor/status_mgr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/party_kinds.h"
#include "tests/script/commands/command_call.h"
#include "script/event_words.h"

namespace {

// Members 0 to 5 each have a definition "pcN" of kind N + 1 and a status
// record (HP 100 at level 1 to 1090 at 99); member 6 has none. Member 0
// leads at (5, 5, 0); the rest are not in the party.
class PartyTest : public ActorTest {
protected:
  // Definitions, state and slot come before LoadPartyCharacter, which builds the character from
  // them and puts it under control. The position comes last because it needs the character.
  void SetUp() override {
    ActorTest::SetUp();
    // A fatal failure inside the helper would only return from the helper; the wrapper stops SetUp
    // as well.
    ASSERT_NO_FATAL_FAILURE(AddPartyKinds(game, 6, {0, 1, 2, 3, 4, 5}));
    main.MemberState[0] = kMemberLeader;
    main.ActiveParty[0] = 0;
    main.LoadPartyCharacter(0, 0);
    ASSERT_NE(Char(0), nullptr);
    ASSERT_EQ(game.ControlledCharacter, Char(0));
    Char(0)->SetPos(5, 5, 0);
  }
  void TearDown() override {
    game.status.Release();
    // Cleared before the base teardown, so that no pointer to a party character outlives it.
    game.ControlledCharacter = nullptr;
    ActorTest::TearDown();
  }

  // Null for a member that has no character on the field.
  CCharMgr* Char(int32_t m) const { return game.partyChars.entries[m].character; }
  // Slot 0 is the leader, slots 0 to 2 form the trio, and slot 3 is the guest slot; -1 marks an
  // empty one.
  std::vector<int32_t> Slots() const {
    return {main.ActiveParty[0], main.ActiveParty[1], main.ActiveParty[2], main.ActiveParty[3]};
  }
};

TEST_F(PartyTest, JoiningFillsTheTrioThenTheGuestSlotThenRefuses) {
  for (int32_t m = 1; m <= 3; ++m) ASSERT_EQ(main.JoinPartyMember(m, 0), 1) << m;
  EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1, 2, 3}));
  // Taking the guest slot through an ordinary join still gives the in-party state; kMemberGuest
  // comes from JoinGuestMember.
  EXPECT_EQ(main.MemberState[3], kMemberInParty);
  for (int32_t m = 1; m <= 3; ++m) {
    ASSERT_NE(Char(m), nullptr);
    EXPECT_EQ(Char(m)->kind, 1u);
    EXPECT_FLOAT_EQ(Char(m)->GetPos()->x, 5.0f) << "at the leader";
    EXPECT_EQ(static_cast<CPlayer*>(Char(m))->followed, Char(0));
  }
  // A refused join must leave no trace: no character, state still 0 and the slots as they were.
  EXPECT_EQ(main.JoinPartyMember(4, 0), 0) << "a full party";
  EXPECT_EQ(Char(4), nullptr);
  EXPECT_EQ(main.MemberState[4], 0);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(PartyTest, ALevelZeroMemberJoinsAtLevelOneWithFullHp) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  CCharMgr* c = Char(1);
  EXPECT_EQ(c->status.level, 1);
  // Level 1 is the bottom of the curve, so the maximum HP is the record's minimum of 100.
  EXPECT_FLOAT_EQ(c->status.maxHp, 100.0f);
  EXPECT_FLOAT_EQ(c->status.hp, 100.0f);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[1].level, 1) << "the store follows";
}

TEST_F(PartyTest, JoiningAMemberInTheTrioOnlyRefreshes) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  CCharMgr* before = Char(2);
  // Moved away first, so that the later x of 5 shows the join placed the member at the leader
  // again.
  before->SetPos(40, 0, 0);
  // The second argument 1 also makes the member leader, which the joins with 0 do not.
  ASSERT_EQ(main.JoinPartyMember(2, 1), 1);
  EXPECT_EQ(Char(2), before) << "not rebuilt";
  EXPECT_FLOAT_EQ(before->GetPos()->x, 5.0f) << "back at the leader";
  EXPECT_EQ(main.ActiveParty[0], 2) << "made the leader";
  EXPECT_EQ(game.ControlledCharacter, before);
}

TEST_F(PartyTest, CompactionMovesMembersForwardAndLeavesTheGuest) {
  // Compaction moves only the numbers, so member 6 can stand in the guest slot although it has no
  // definition.
  main.ActiveParty[0] = -1;
  main.ActiveParty[1] = 4;
  main.ActiveParty[2] = -1;
  main.ActiveParty[3] = 6;
  main.CompactActiveSlots();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{4, -1, -1, 6}));
  main.ActiveParty[0] = -1;
  main.ActiveParty[1] = -1;
  // A gap of two slots: 5 has to travel from slot 2 to slot 0 in one call.
  main.ActiveParty[2] = 5;
  main.CompactActiveSlots();
  EXPECT_EQ(Slots(), (std::vector<int32_t>{5, -1, -1, 6}));
}

TEST_F(PartyTest, SeparatingTheLeaderHandsOverFirst) {
  EXPECT_EQ(main.SeparatePartyMember(0), 0) << "a lone leader stays";
  EXPECT_EQ(main.MemberState[0], kMemberLeader);
  EXPECT_EQ(main.SeparatePartyMember(-1), 0);
  EXPECT_EQ(main.SeparatePartyMember(3), 0) << "in no slot";

  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  // Set beforehand, so that the 0 checked below is the work of the separation.
  main.hudReady = 1;
  // Member 1 takes the lead before member 0 leaves, turning 0, 1, 2 into 1, 2 with no gap. Member
  // 0 keeps its character, parked at x = -100000.
  EXPECT_EQ(main.SeparatePartyMember(0), 1);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{1, 2, -1, -1}));
  EXPECT_EQ(main.MemberState[0], kMemberParked);
  EXPECT_EQ(main.MemberState[1], kMemberLeader);
  EXPECT_EQ(game.ControlledCharacter, Char(1));
  EXPECT_FLOAT_EQ(Char(0)->GetPos()->x, -100000.0f);
  EXPECT_EQ(main.hudReady, 0);
}

// A member that leaves ends its action: its action state is none again.
TEST_F(PartyTest, ASeparatedMemberEndsItsAction) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  CPlayer* member = AsPlayer(Char(2));
  ASSERT_NE(member, nullptr);
  member->actionState = 101;
  EXPECT_EQ(main.SeparatePartyMember(2), 1);
  EXPECT_EQ(member->actionState, -1);
}

TEST_F(PartyTest, AFailedGuestJoinPutsEverythingBack) {
  ASSERT_EQ(main.JoinGuestMember(2), 1);
  EXPECT_EQ(main.ActiveParty[kGuestSlot], 2);
  EXPECT_EQ(main.MemberState[2], kMemberGuest);
  EXPECT_FLOAT_EQ(Char(2)->status.hp, Char(2)->status.maxHp);
  EXPECT_EQ(main.JoinGuestMember(2), 0) << "the guest already";

  // Member 6 has no definition: no character can be made.
  EXPECT_EQ(main.JoinGuestMember(6), 0);
  EXPECT_EQ(main.ActiveParty[kGuestSlot], -1) << "the previous guest was separated";
  EXPECT_EQ(main.MemberState[6], 0);
  EXPECT_EQ(main.MemberState[2], kMemberParked);
}

// "JoinGuest" naming a member of the trio changes nothing: the member would
// hold two slots.
TEST_F(PartyTest, JoinGuestRefusesAMemberOfTheTrio) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  CommandTable commands(&InstallPartyCommands);
  // Tries both the leader and an ordinary member, since each already holds a slot.
  for (const int32_t member : {0, 1}) {
    commands.Run(kEvJoinGuest, {member});
    EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1, -1, -1})) << member;
  }
  EXPECT_EQ(main.MemberState[0], kMemberLeader);
  EXPECT_EQ(main.MemberState[1], kMemberInParty);
  commands.Run(kEvJoinGuest, {2});
  EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1, -1, 2})) << "a member outside the trio joins";
}

TEST_F(PartyTest, TheSameTrioReorderedKeepsEveryoneInPlace) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  // Three different x values, so that a swap of places or a move to the leader would show.
  const float xs[3] = {5, 7, 9};
  for (int32_t m = 0; m < 3; ++m) Char(m)->SetPos(xs[m], 1, 0);
  CCharMgr* chars[3] = {Char(0), Char(1), Char(2)};
  // The first entry becomes the leader, so control passes from member 0 to member 2.
  const int32_t trio[3] = {2, 0, 1};
  main.SetActiveTrio(trio, 0);
  EXPECT_EQ(Slots(), (std::vector<int32_t>{2, 0, 1, -1}));
  EXPECT_EQ(game.ControlledCharacter, chars[2]);
  EXPECT_EQ(main.MemberState[2], kMemberLeader);
  EXPECT_EQ(main.MemberState[0], kMemberInParty);
  for (int32_t m = 0; m < 3; ++m) {
    EXPECT_EQ(Char(m), chars[m]) << "kept, not rebuilt";
    EXPECT_FLOAT_EQ(Char(m)->GetPos()->x, xs[m]) << m;
  }
}

TEST_F(PartyTest, ARebuildKeepsTheStoredLevelAndRaisesTheExperience) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  CCharMgr* c = Char(1);
  LevelRecord live{};
  // Copies the leading bytes of the live status into a LevelRecord for SetMemberLevel, then writes
  // the same number of bytes back. That call also brings the stored block to level 10.
  std::memcpy(&live, &c->status, sizeof live);
  ASSERT_EQ(main.SetMemberLevel(&live, 1, 10), 1);
  std::memcpy(&c->status, &live, sizeof live);
  // Level 10 with no experience is inconsistent on purpose: the rebuild has to raise the
  // experience to fit the level.
  c->status.experience = 0.0f;
  main.LoadPartyCharacter(1, 0);
  ASSERT_NE(Char(1), nullptr);
  EXPECT_EQ(Char(1)->status.level, 10);
  // Levels 1 to 9 of 10 + 990 x ((l - 1) / 98)^2.5.
  EXPECT_GE(Char(1)->status.experience, static_cast<float>(CalcLevelCurve(9, 10.0f, 1000.0f)));
  EXPECT_EQ(main.MemberStatusStore.levelRecords[1].level, 10);
}

}  // namespace

namespace {

TEST_F(PartyTest, PurgingDropsTheSetsOfMembersGoneOrAway) {
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  // A separated member still has a character but is parked, which is a different reason for
  // removal than member 3, who has none.
  ASSERT_EQ(main.SeparatePartyMember(1), 1);
  GameMain::PartyEffectSets& sets = main.partyEffectSets;
  // The two entries to drop lie between two to keep, so member 2 must move from index 3 to index 1
  // together with its name.
  const int32_t listed[] = {0, 3, 1, 2};
  for (int32_t i = 0; i < 4; ++i) {
    sets.members[i] = listed[i];
    std::snprintf(sets.names[i], sizeof sets.names[i], "efx_pc%d", listed[i]);
  }
  sets.count = 4;
  main.PurgeCharEffectSets();
  ASSERT_EQ(sets.count, 2) << "3 has no character, 1 is parked";
  EXPECT_EQ(sets.members[0], 0);
  EXPECT_EQ(sets.members[1], 2);
  EXPECT_STREQ(sets.names[1], "efx_pc2");
  // The slot past the new count is blanked, so no old name is left there.
  EXPECT_STREQ(sets.names[2], "");
}

}  // namespace

namespace {

// A new party character takes its face picture "f_cNNN", numbered by its
// type code from 0, held at level 1; a member without a picture has none.
// The pictures are held by the texture manager already, so that the load
// finds them by name.
TEST_F(PartyTest, ANewMemberTakesItsFacePictureByTypeCode) {
  CTexMgr& tex = game.global->tex_mgr;
  constexpr int32_t kFace = 30;
  tex.refs_[kFace] = 1;
  // Member 1 has type code 2, which counted from 0 gives 001. Member 2 would need "f_c002", which
  // is not held, so its face stays -1.
  tex.SetName(kFace, "f_c001");
  ASSERT_EQ(main.JoinPartyMember(1, 0), 1);
  ASSERT_EQ(main.JoinPartyMember(2, 0), 1);
  const struct {
    int32_t member;
    int32_t face;
  } cases[] = {{1, kFace}, {2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    CPlayer* p = AsPlayer(Char(c.member));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->faceTexture, c.face);
  }
  EXPECT_EQ(tex.refs_[kFace], 2) << "one more holder";
  EXPECT_EQ(tex.marks_[kFace], 2) << "kept at level 1";
}

}  // namespace
