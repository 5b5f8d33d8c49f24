/*
 * Checks how experience from kills and events reaches party members, and how kills feed the
 * counters, the library achievement, the weapon trigger and the saved image. A test places members
 * through OnField or Away, which write straight into the shared game and main objects, then calls
 * Award and reads the result back from the character or the stored record. Both helpers leave
 * experience as it was, so a loop that reuses a member must zero it before each award. The later
 * tests drive the kill functions directly and look at main's counters and at the queues in game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/player.h"
#include "effect/bounce_text.h"
#include "effect/notice_popup.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/effect_pools.h"
#include "tests/support/played_sounds.h"

namespace {

constexpr uint32_t kDifficultyWord = 404;

// Party members 0 to 2 (character kinds 1 to 3) on one experience curve;
// a member is given a character on the field or kept only in the scene.
class ExperienceTest : public WorkAreaTest {
protected:
  // The base fixture comes first because UseCurve works on the world, game and main objects it
  // prepares. TearDown goes the other way and drops the effect pools before the base.
  void SetUp() override {
    WorkAreaTest::SetUp();
    effects_ = std::make_unique<EffectPools>();
    UseCurve(1000.0f, 9000.0f);
  }
  void TearDown() override {
    effects_.reset();
    WorkAreaTest::TearDown();
  }

  // Takes every status word and notice away at once.
  static void ClearPopups() {
    while (GetBounceTextCount() > 0) RemoveBounceText(const_cast<BounceTextPopup*>(GetBounceText(0)));
    // The loop above ends because each removal of entry 0 lowers the count; the notices have a
    // call that frees their whole queue.
    PopupQueueFreeAll();
  }
  std::unique_ptr<EffectPools> effects_;

  // Experience bounds for every member (the status record and the scene's
  // range words), HP from 100 to 1000.
  void UseCurve(float expMin, float expMax) {
    // SetUp has already built a status table by the time a test asks for another curve, so the old
    // tables are released before MakeStatus builds new ones.
    world.ReleaseTables();
    MakeStatus({{1, expMin, expMax, "pc01"}, {2, expMin, expMax, "pc02"}, {3, expMin, expMax, "pc03"}});
    // The HP bounds are the same for all records. The level-up test relies on them when it works
    // out the new maximum as 100 plus a share of 900.
    for (int32_t i = 0; i < game.status.count; ++i) {
      game.status.records[i].hpMin = 100.0f;
      game.status.records[i].hpMax = 1000.0f;
    }
    // Words 6 and 7 of a range row are the experience bounds. They get the same values as the
    // records, so that members on the field and away follow one curve.
    for (float(&range)[8] : main.statusRanges) {
      range[6] = expMin;
      range[7] = expMax;
    }
  }

  // A joined member on the field at the level, HP full at 500.
  CPlayer& OnField(int32_t member, int16_t level, int32_t state = kMemberInParty) {
    // The character lives in the fixture's own array, and game.partyChars keeps a plain pointer to
    // it. Calling this again for the same member resets level, HP, flag and state, but not
    // experience or equipment.
    CPlayer& c = players[member];
    c.kind = 1;
    c.typeCode = member + 1;
    c.status.level = level;
    c.status.maxHp = 500.0f;
    c.status.hp = 500.0f;
    c.memberBlock = &main.members[member];
    game.partyChars.entries[member].character = &c;
    game.flags.words[kPartyFlagBase + member] = 1;
    main.MemberState[member] = state;
    return c;
  }

  // A joined member without a character.
  LevelRecord& Away(int32_t member, int16_t level) {
    // This writes only the stored record and the joined flag. It does not take a character off the
    // field, so use it for a member that OnField has not placed in the same test.
    LevelRecord& r = main.MemberStatusStore.levelRecords[member];
    r.level = level;
    r.maxHp = 500.0f;
    r.hp = 500.0f;
    game.flags.words[kPartyFlagBase + member] = 1;
    return r;
  }

  // The level given here is that of the defeated monster, or the one an event names. With the
  // default of -1 the award goes to members 0 to 5; otherwise it goes to the one member given.
  void Award(int16_t level, float experience, int32_t fromKill, int32_t which = -1) {
    CharStatus reward{};
    reward.level = level;
    reward.experience = experience;
    main.AwardExp(&reward, fromKill, which);
  }

  // gtest builds a new fixture object for each test, so these characters start afresh each time
  // and outlive the pointers a test stores to them.
  CPlayer players[kPartyMemberCount];
};

// Two factors are multiplied: difficulty, for kills only, and level difference. Above the
// monster's level the award is divided by 1.5 per level for at most 10 levels, so levels 30 and 45
// gain the same. Below it the award grows by 1.1 per level for at most 5, so levels 15 and 2 gain
// the same.
TEST_F(ExperienceTest, AFieldMemberTakesTheRewardByDifficultyAndLevelDifference) {
  struct Case {
    uint32_t difficulty;
    int16_t memberLevel;  // the monster is level 20
    int32_t fromKill;
    float gained;
  } const cases[] = {
      {0x2, 20, 1, 50.0f},          // Nightmare halves
      {0x2, 30, 1, 0.8670765f},     // 50 / 1.5^10
      {0x2, 45, 1, 0.8670765f},     // never less
      {0x2, 21, 1, 33.333332f},     // 50 / 1.5
      {0x0, 15, 1, 161.05103f},     // 100 x 1.1^5
      {0x0, 2, 1, 161.05103f},      // never more
      {0x0, 19, 1, 110.0f},
      {0x4, 20, 1, 150.0f},         // Easy
      {0x1, 20, 1, 75.0f},          // Hard
      {0x6, 20, 1, 150.0f},         // bit 0x4 wins
      {0x2, 20, 0, 100.0f},         // an event's award is not scaled by difficulty
      {0x2, 30, 0, 1.734153f},     // but by the level difference
  };
  for (const Case& c : cases) {
    game.flags.words[kDifficultyWord] = c.difficulty;
    CPlayer& p = OnField(0, c.memberLevel);
    p.status.experience = 0.0f;
    Award(20, 100.0f, c.fromKill);
    EXPECT_FLOAT_EQ(p.status.experience, c.gained) << c.difficulty << " level " << c.memberLevel;
    // A level 20 member holding 50 experience has far less than the curve asks for that level. The
    // award must leave the level alone and not work it out downwards.
    EXPECT_EQ(p.status.level, c.memberLevel);
  }
}

// Here 1.1 per level applies in both directions, again for at most 10 levels above and 5 below,
// and a kill's share is then halved. For level 10 that gives 100 x 1.61051 / 2 = 80.5255. Events
// skip the level difference too, unlike on the field.
TEST_F(ExperienceTest, AMemberWithoutACharacterTakesHalfOfTheGentlerCurve) {
  struct Case {
    uint32_t difficulty;
    int16_t memberLevel;
    int32_t fromKill;
    float gained;
  } const cases[] = {
      {0x2, 20, 1, 25.0f},
      {0x2, 30, 1, 9.6385803f},   // 50 / 1.1^10 / 2
      {0x2, 40, 1, 9.6385803f},
      {0x0, 10, 1, 80.525513f},  // 100 x 1.1^5 / 2
      {0x2, 30, 0, 100.0f},      // an event's award whole
  };
  for (const Case& c : cases) {
    game.flags.words[kDifficultyWord] = c.difficulty;
    LevelRecord& r = Away(1, c.memberLevel);
    r.experience = 0.0f;
    Award(20, 100.0f, c.fromKill);
    EXPECT_FLOAT_EQ(r.experience, c.gained) << c.difficulty << " level " << c.memberLevel;
  }
}

TEST_F(ExperienceTest, JoinedFlagsPartySlotsAndHealthDecideWhoGetsIt) {
  OnField(0, 10);
  CPlayer& notJoined = OnField(1, 10);
  // OnField sets the joined flag itself, so it has to be cleared after that call. The same order
  // holds for the other members below that lose their flag.
  game.flags.words[kPartyFlagBase + 1] = 0;
  CPlayer& inSlot = OnField(2, 10);
  game.flags.words[kPartyFlagBase + 2] = 0;
  main.ActiveParty[1] = 2;  // in the party without its joined flag
  LevelRecord& away = Away(3, 10);
  LevelRecord& awayNotJoined = Away(4, 10);
  game.flags.words[kPartyFlagBase + 4] = 0;
  LevelRecord& awayDown = Away(5, 10);
  awayDown.hp = 0.5f;
  LevelRecord& beyond = Away(6, 10);  // -1 means members 0 to 5

  // The levels are equal and no difficulty is set, so a full share is 40 and the share of a member
  // who is away is 20.
  Award(10, 40.0f, 1);
  EXPECT_FLOAT_EQ(players[0].status.experience, 40.0f);
  EXPECT_FLOAT_EQ(notJoined.status.experience, 0.0f);
  EXPECT_FLOAT_EQ(inSlot.status.experience, 40.0f);
  EXPECT_FLOAT_EQ(away.experience, 20.0f);
  EXPECT_FLOAT_EQ(awayNotJoined.experience, 0.0f);
  EXPECT_FLOAT_EQ(awayDown.experience, 0.0f);
  EXPECT_FLOAT_EQ(beyond.experience, 0.0f);

  // One member by index; an index from a script outside 0 to 9 gives nothing.
  Award(10, 40.0f, 1, 6);
  EXPECT_FLOAT_EQ(beyond.experience, 20.0f);
  // Of the negative values only -1 has a meaning. The others, and indices from 10 up, must be
  // refused before they are used to reach a member.
  for (const int32_t which : {-2, 10, 1000, INT32_MIN}) Award(10, 40.0f, 1, which);
  EXPECT_FLOAT_EQ(players[0].status.experience, 40.0f);
  EXPECT_FLOAT_EQ(beyond.experience, 20.0f);
  // A null reward has no expectation of its own; the call passes by returning.
  main.AwardExp(nullptr, 1, -1);

  // A fallen member on the field gets nothing; one at level 0 (a character
  // being raised to its level) still does. Away, level 0 takes only events.
  players[0].status.hp = 0.5f;
  players[0].status.experience = 0.0f;
  Award(10, 40.0f, 1, 0);
  EXPECT_FLOAT_EQ(players[0].status.experience, 0.0f);
  away.level = 0;
  away.experience = 0.0f;
  // The reward's level is 0 as well, so the level difference plays no part and the refusal comes
  // from the member's own level 0. The event below then pays its 40 in full.
  Award(0, 40.0f, 1, 3);
  EXPECT_FLOAT_EQ(away.experience, 0.0f);
  Award(0, 40.0f, 0, 3);
  EXPECT_FLOAT_EQ(away.experience, 40.0f);
}

// The signed byte in slot 34 is a percentage added to a kill's award. With 20, an award of 100
// becomes 120 on the field and 60 away; with -50 it becomes 50 and 25. Event awards ignore it.
TEST_F(ExperienceTest, KindThirtyFourAddsItsPercentageToKills) {
  struct Case {
    int8_t bonus;
    int32_t fromKill;
    float field;
    float away;
  } const cases[] = {
      {20, 1, 120.0f, 60.0f}, {-50, 1, 50.0f, 25.0f}, {0, 1, 100.0f, 50.0f}, {20, 0, 100.0f, 100.0f},
  };
  for (const Case& c : cases) {
    CPlayer& p = OnField(0, 10);
    p.status.experience = 0.0f;
    main.members[0].equipEffects[34] = c.bonus;
    LevelRecord& r = Away(1, 10);
    r.experience = 0.0f;
    main.members[1].equipEffects[34] = c.bonus;
    Award(10, 100.0f, c.fromKill);
    EXPECT_FLOAT_EQ(p.status.experience, c.field) << int{c.bonus} << " kill " << c.fromKill;
    EXPECT_FLOAT_EQ(r.experience, c.away) << int{c.bonus} << " kill " << c.fromKill;
  }
}

// Curve 1000 to 9000: levels 2 and 3 need 1000 and 2000, level 4 needs 3001.
TEST_F(ExperienceTest, ALevelUpKeepsTheHpRatioAndIsShownOnlyForAFullShareOfAKill) {
  struct Case {
    int32_t state;
    int32_t fromKill;
    float reward;
    bool shown;
  } const cases[] = {
      {kMemberInParty, 1, 2500.0f, true},
      {kMemberLeader, 1, 2500.0f, true},
      {kMemberGuest, 1, 5000.0f, false},  // halved: no show
      {kMemberInParty, 0, 2500.0f, false},
  };
  PlayedSounds sounds(game.soundTable);
  for (const Case& c : cases) {
    // Words, notices and sounds pile up across cases, so they are emptied here and the counts
    // below belong to this case alone.
    ClearPopups();
    sounds.Tick();
    sounds.Clear();
    CPlayer& p = OnField(0, 1, c.state);
    p.status.experience = 0.0f;
    p.status.hp = 125.0f;  // a quarter
    Award(1, c.reward, c.fromKill);
    EXPECT_EQ(p.status.level, 3) << c.state;
    EXPECT_EQ(main.MemberStatusStore.levelRecords[0].level, 3) << "the stored block follows";
    EXPECT_FLOAT_EQ(p.status.experience, 2500.0f);
    // Level 3 is 2 steps out of 98 from level 1 to level 99, which gives about 110.2 HP. That is
    // below the 500 set by OnField: the maximum is taken anew from the curve, and current HP
    // becomes a quarter of it, about 27.6.
    const float maxHp = 100.0f + 900.0f * std::pow(2.0f / 98.0f, 1.15f);
    EXPECT_FLOAT_EQ(p.status.maxHp, maxHp);
    EXPECT_FLOAT_EQ(p.status.hp, maxHp * 0.25f);
    EXPECT_EQ(sounds.Ids(), c.shown ? std::vector<int32_t>{5} : std::vector<int32_t>{}) << c.state;
    if (!c.shown) {
      EXPECT_EQ(GetBounceTextCount(), 0) << c.state << " kill " << c.fromKill;
      EXPECT_EQ(GetNoticeCount(), 0) << c.state << " kill " << c.fromKill;
      continue;
    }
    ASSERT_EQ(GetBounceTextCount(), 1);
    const BounceTextPopup* word = GetBounceText(0);
    EXPECT_STREQ(word->text, "Level Up!");
    EXPECT_EQ(word->colour, 0xFFFFFF00u);
    EXPECT_EQ(word->followed, p.GetPos());
    EXPECT_EQ(word->owner, &p);
    EXPECT_FLOAT_EQ(word->offset.z, 1.5f);
    EXPECT_FLOAT_EQ(word->scale, 0.75f);
    ASSERT_EQ(GetNoticeCount(), 1);
    EXPECT_EQ(GetNotice(0)->kind, 0u);
    EXPECT_EQ(GetNotice(0)->member, 0);
    EXPECT_EQ(GetNotice(0)->value, -1);
  }

  // Away from the field a kill's level-up queues the notice only.
  ClearPopups();
  sounds.Tick();
  sounds.Clear();
  // Member 2 has no character in this test. The 5000 is halved to 2500, which again reaches level
  // 3, and the HP ratio of 400 to 500 must survive as 0.8.
  LevelRecord& r = Away(2, 1);
  r.experience = 0.0f;
  r.hp = 400.0f;
  r.maxHp = 500.0f;
  Award(1, 5000.0f, 1, 2);
  EXPECT_EQ(r.level, 3);
  EXPECT_FLOAT_EQ(r.hp, r.maxHp * 0.8f);
  EXPECT_EQ(GetBounceTextCount(), 0);
  EXPECT_TRUE(sounds.Ids().empty());
  ASSERT_EQ(GetNoticeCount(), 1);
  EXPECT_EQ(GetNotice(0)->member, 2);
}

// Curve 25 to 4000: level 98 totals 111,771.
TEST_F(ExperienceTest, TheTopLevelPinsTheExperienceAtTheLevel98Total) {
  // This replaces the curve SetUp chose. Its total for level 98 lies well below the million
  // awarded next, so the cap is certain to be reached.
  UseCurve(25.0f, 4000.0f);
  CPlayer& p = OnField(0, 59);
  p.status.experience = 0.0f;
  LevelRecord& r = Away(1, 59);
  r.experience = 0.0f;
  Award(59, 1000000.0f, 0);
  EXPECT_EQ(p.status.level, 60) << "no further through experience";
  EXPECT_EQ(r.level, 60);
  // Floats near this size are 1/128 apart, so the literal is the same float as 111771. The total
  // is pinned there, even though the member's level is 60.
  EXPECT_FLOAT_EQ(p.status.experience, 111771.0001f);
  EXPECT_FLOAT_EQ(r.experience, 111771.0001f);
  // At level 60 a small, an empty and a huge reward must all leave the pinned total exactly where
  // it is.
  for (const float reward : {5.0f, 0.0f, 3000000.0f}) {
    Award(60, reward, 1);
    EXPECT_EQ(p.status.level, 60);
    EXPECT_FLOAT_EQ(p.status.experience, 111771.0001f) << reward;
    EXPECT_FLOAT_EQ(r.experience, 111771.0001f) << reward;
  }
}

// ---- kills ------------------------------------------------------------------------

TEST_F(ExperienceTest, KillsAreCountedUpToAHundredForTheMonstersOnly) {
  struct Case {
    int32_t code;
    int32_t result;
  } const cases[] = {{0x100000, 1}, {0x1000BF, 1}, {0x0FFFFF, 0}, {0x1000C0, 0}, {-1, 0}, {0, 0}, {5, 0}};
  for (const Case& c : cases) EXPECT_EQ(main.CountKill(c.code), c.result) << std::hex << c.code;
  EXPECT_EQ(main.MonsterKillCount[0], 1);
  EXPECT_EQ(main.MonsterKillCount[191], 1);

  main.MonsterInfoBits[7] = 0x40;  // a drop seen before the first kill
  // One kill more than the limit shows that the count stops at 100. The fact bits end up all set,
  // whatever was known before.
  for (int i = 0; i < 101; ++i) main.CountKill(0x100007);
  EXPECT_EQ(main.MonsterKillCount[7], 100);
  EXPECT_EQ(main.MonsterInfoBits[7], 0xFFFF);
}

TEST_F(ExperienceTest, TheMonsterLibraryAchievementWaitsForEveryListedMonster) {
  // The queue is marked free before each stage, so slot 0 shows what the next kill queued and not
  // an earlier entry.
  std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
  main.CountKill(0x100001);
  EXPECT_EQ(game.achievementQueue[0], 6) << "an empty library is complete";

  std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
  MonsterEntry library[] = {{-1, "", "", "Area", 0, "", nullptr},
                                  {0x100003, "e0103", "", "", 0, "", nullptr},
                                  {0x100004, "e0104", "", "", 0, "", nullptr},
                                  {0x200000, "x", "", "", 0, "", nullptr}};
  game.diary.monsters = library;
  game.diary.monsterCount = 4;
  // One of the two listed monsters still has no kills, so nothing may be queued yet. The kill of
  // 0x100004 below completes the set.
  main.CountKill(0x100003);
  EXPECT_EQ(game.achievementQueue[0], kAchievementQueueFree);
  main.CountKill(0x100004);
  EXPECT_EQ(game.achievementQueue[0], 6) << "headings and codes outside the monsters are not waited for";

  std::memset(game.achievementQueue, kAchievementQueueFree, sizeof game.achievementQueue);
  // Once the achievement is marked as unlocked, a complete library must not queue it again. The
  // kill itself still goes into the counter.
  game.achievementUnlocked[6] = 1;
  main.CountKill(0x100004);
  EXPECT_EQ(game.achievementQueue[0], kAchievementQueueFree);
  EXPECT_EQ(main.MonsterKillCount[4], 2) << "still counted once earned";
  // The library is a local array, so game must let go of it before the test returns.
  game.diary.monsters = nullptr;
  game.diary.monsterCount = 0;
}

// The trigger counts kills made while the leader wields the weapon, or by a
// party character that wields it.
TEST_F(ExperienceTest, TheKillTriggerRequestsItsEventAtZeroAndClearsItself) {
  CPlayer& leader = OnField(0, 10);
  CPlayer& other = OnField(1, 10);
  // The leader is found through this pointer, which leads into the fixture's array and is
  // therefore cleared at the end of the test.
  game.ControlledCharacter = &leader;
  main.members[0].equipIds[0] = 5;
  main.members[1].equipIds[0] = 9;
  CCharMgr monster;
  monster.kind = 4;

  main.SetKillTrigger(5, 0x100003, 2, "mp6321:EV_Door");
  main.CheckKillTrigger(0x100004, &leader);
  EXPECT_EQ(main.killTrigger.remaining, 2) << "another monster";
  // The killer holds weapon 9, yet the kill counts because the leader holds weapon 5. One of the
  // two kills asked for is now left.
  main.CheckKillTrigger(0x100003, &other);
  EXPECT_EQ(main.killTrigger.remaining, 1) << "the leader wields it";
  main.members[0].equipIds[0] = 1;
  main.CheckKillTrigger(0x100003, &other);
  main.CheckKillTrigger(0x100003, &monster);
  main.CheckKillTrigger(0x100003, nullptr);
  EXPECT_EQ(main.killTrigger.remaining, 1) << "nobody wields it";
  // Now the killer wields the weapon and the leader does not. This kill takes the remaining count
  // from 1 to 0, which requests the event.
  main.members[1].equipIds[0] = 5;
  main.CheckKillTrigger(0x100003, &other);
  EXPECT_EQ(game.eventPending, 1u);
  EXPECT_STREQ(game.eventNames[0], "mp6321:EV_Door");
  const KillTrigger cleared{};
  EXPECT_EQ(std::memcmp(&main.killTrigger, &cleared, sizeof cleared), 0);
  main.CheckKillTrigger(0x100003, &other);
  EXPECT_EQ(game.eventPending, 1u) << "fired once";

  // What arms nothing.
  struct Case {
    int32_t weapon, monster, count;
    const char* name;
  } const idle[] = {{0, 0x100003, 1, "a:b"}, {-5, 0x100003, 1, "a:b"}, {5, 0x100003, 1, ""},
                    {5, 0, 1, "a:b"},        {5, 0x100003, 0, "a:b"}};
  // The event requested above is still pending, so the count must stay at 1. In the rows with an
  // empty name or a zero count, weapon and monster both match, and that argument alone holds the
  // trigger back.
  for (const Case& c : idle) {
    main.SetKillTrigger(c.weapon, c.monster, c.count, c.name);
    main.CheckKillTrigger(0x100003, &other);
    EXPECT_EQ(game.eventPending, 1u) << c.weapon << " " << c.monster << " " << c.count;
  }
  game.ControlledCharacter = nullptr;
}

TEST_F(ExperienceTest, TheKillTriggerNameIsCutToItsRecord) {
  const std::string longName = "s:" + std::string(100, 'f');
  main.SetKillTrigger(5, 0x100003, 1, longName.c_str());
  // The record keeps 63 characters and a terminator: here the two of the prefix and 61 of the
  // filler.
  EXPECT_EQ(std::string(main.killTrigger.event), longName.substr(0, 63));
  main.SetKillTrigger(5, 0x100003, 1, nullptr);
  EXPECT_EQ(main.killTrigger.event[0], '\0');

  // A record from a save without its terminator is read within its bytes;
  // a name the event ring cannot hold is refused there.
  CPlayer& leader = OnField(0, 10);
  game.ControlledCharacter = &leader;
  main.members[0].equipIds[0] = 5;
  main.SetKillTrigger(5, 0x100003, 1, "x");
  std::memset(main.killTrigger.event, 'e', sizeof main.killTrigger.event);
  main.CheckKillTrigger(0x100003, &leader);
  EXPECT_EQ(game.eventPending, 0u);
  // The trigger is cleared even though its name was refused, so it does not try again on the next
  // kill.
  EXPECT_EQ(main.killTrigger.weapon, 0);
  game.ControlledCharacter = nullptr;
}

// The kill counts, the known facts and the trigger go into the snapshot at
// their places, little-endian.
TEST_F(ExperienceTest, TheSnapshotHoldsKillsAndTheTrigger) {
  main.MonsterKillCount[0] = 3;
  main.MonsterKillCount[191] = 100;
  main.MonsterInfoBits[0] = 0x0140;
  main.MonsterInfoBits[191] = 0xFFFF;
  main.SetKillTrigger(0x01020304, 0x100005, 7, "mp6321:EV_Door_not_broken");
  // The filler is not zero, so a zero read back below was really written by the snapshot and was
  // not there before.
  std::vector<uint8_t> image(819200, 0xCC);
  main.MakeAutoSaveTemp(image.data());
  // Putting the value together byte by byte checks the stored order itself, whatever the byte
  // order of the machine running the test.
  auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(image[at] | image[at + 1] << 8 | image[at + 2] << 16 | image[at + 3] << 24);
  };
  // The fact words take 2 bytes for each of 192 monsters: 28760 + 384 = 29144, where the one-byte
  // kill counts begin. Checking the first and last entries of both fixes the start and the element
  // size.
  EXPECT_EQ(image[28760], 0x40);
  EXPECT_EQ(image[28761], 0x01);
  EXPECT_EQ(image[28760 + 2 * 191], 0xFF);
  EXPECT_EQ(image[29144], 3);
  EXPECT_EQ(image[29144 + 191], 100);
  EXPECT_EQ(le32(383072), 0x01020304u);
  EXPECT_EQ(le32(383076), 0x100005u);
  EXPECT_EQ(le32(383080), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[383084])), "mp6321:EV_Door_not_broken");
  // The name is much shorter than its 64 bytes, so this last byte shows that the whole field is
  // written, not just the text.
  EXPECT_EQ(image[383084 + 63], 0);
}

}  // namespace
