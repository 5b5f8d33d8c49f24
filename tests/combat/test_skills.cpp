// Skill use: payment with the cost reduction, use counts and levels with
// their notices, helpers' assist requests, the class's start; chanting;
// and the leader's skill and extra-skill input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actor/player.h"
#include "combat/skills.h"
#include "core/file/file_system.h"
#include "core/math/math_constants.h"
#include "core/table/text_db.h"
#include "effect/bounce_text.h"
#include "effect/notice_popup.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/system_data.h"
#include "tests/support/action_char.h"
#include "tests/support/effect_pools.h"
#include "tests/support/head_popups.h"
#include "tests/support/played_sounds.h"
#include "tests/support/table_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_lang_path.h"

namespace {

// A party character whose class start answers as the test says and
// counts its calls; it notes the animations it is asked for.
class SkillChar : public CPlayer {
public:
  // Notes the skill and answers with start, so a test sets start to 0 to play a class that
  // refuses.
  int32_t StartSkillAction(const SkillRecord* skill) override {
    started.push_back(skill->id);
    return start;
  }
  // Passes the request on after noting it, so the animation really changes and GetAnimationName
  // can be checked.
  int RequestAnimationByName(const char* name, int32_t layer, int32_t force) override {
    requested.emplace_back(name);
    return CPlayer::RequestAnimationByName(name, layer, force);
  }
  int32_t start = 1;
  std::vector<int32_t> started;
  std::vector<std::string> requested;
};

constexpr int32_t kSkill = 40;
constexpr int32_t kExtra = 41;
constexpr int32_t kUpSkill = 42;

class SkillTest : public ActionCharTest {
protected:
  // The text file is written before LoadSystemText reads it, and its 225 entries are just enough
  // to hold 223 and 224, the two texts of a level gain.
  void SetUp() override {
    ActionCharTest::SetUp();
    FileSystemInit();
    std::vector<const char*> texts(225, "");
    texts[223] = "Learned";
    texts[224] = "Level up";
    dir_.Write(lang_.Relative("text/strSystem.dbin"), MakeTextDbin(texts, true));
    LoadSystemText(lang_);
    pools_ = std::make_unique<EffectPools>();
    popups = std::make_unique<HeadPopups>();
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    for (const char* name : {"ANI_WAIT", "ANI_CHANT"}) Anim(name, {});
    for (int32_t id = 0; id < kSkillCount; ++id) {
      SkillRecord& s = game.skills.records[id];
      s = SkillRecord{};
      s.id = id;
      s.levelIds[0] = s.levelIds[1] = -1;
      // An icon number of 100 + id lets a popup tell which skill it shows: 140 is kSkill.
      s.iconNo = 100 + id;
    }
    SkillChar* party[] = {&a, &b, &c};
    for (int32_t i = 0; i < 3; ++i) {
      Bind(*party[i]);
      party[i]->kind = 1;
      // The type code is one above the party index, so the tests reach a character's member data
      // with typeCode - 1.
      party[i]->typeCode = i + 1;
      party[i]->CacheAnimIndices(kind->set);
      party[i]->status.hp = party[i]->status.maxHp = 100.0f;
      game.partyChars.entries[i].character = party[i];
      main.ActiveParty[i] = i;
      // The fields in order end with the level and the count of uses; an id of -1 marks a free
      // slot.
      for (SkillSlot& s : main.members[i].skills) s = {-1, 0, 0, -1};
      for (int16_t& s : main.members[i].shortcuts) s = -1;
      for (int16_t& e : main.members[i].equipIds) e = -1;
    }
    main.ActiveParty[3] = -1;
    monster.kind = 4;
    monster.status.hp = 100.0f;
    monster.SetPos(5.0f, 0.0f, 0.0f);
    game.ControlledCharacter = &a;
    // The gauge holds 100 units for each SP point, so 10000 pays for a cost of 100.
    main.spGauge = 10000;
  }
  // The system data is shared, so the two bytes that tests change go back to 0. Queued popups and
  // bounce texts are cleared while the pools set up for them still exist.
  void TearDown() override {
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
    game.currentBoss = nullptr;
    GetSystemData().SetByte(52, 0);
    GetSystemData().SetByte(1, 0);
    sounds.reset();
    PopupQueueFreeAll();
    ClearBounceText();
    popups.reset();
    pools_.reset();
    FreeTextDbs();
    FileSystemExit();
    ActionCharTest::TearDown();
  }

  SkillRecord& Skill(int32_t id) { return game.skills.records[id]; }
  SkillSlot& Slot(int32_t member, int32_t slot) { return main.members[member].skills[slot]; }
  // The extra-skill gauge, full at 100000. It is a reference, so tests both set and read it.
  uint32_t& Ex() { return game.flags.words[435]; }
  bool Played(int32_t id) const {
    for (int32_t played : sounds->Ids())
      if (played == id) return true;
    return false;
  }

  SkillChar a, b, c;
  CCharMgr monster;
  std::unique_ptr<PlayedSounds> sounds;
  TempDir dir_;
  // Members are built in the order they are declared, so dir_ must stay above this line for its
  // path to exist.
  TestLangPath lang_{dir_.Path()};
  std::unique_ptr<HeadPopups> popups;

private:
  std::unique_ptr<EffectPools> pools_;
};

// The reduction is cut to whole points before it is taken off: 30 per cent of 25 is 7.5, so 7
// points off, 18 paid and 8200 left. For cost 7 it is 2.1, so 2 off, 5 paid and 9500 left. The
// recorded cost and the helper's request follow the full cost, so both rows with cost 25 read 2500
// and 3500.
TEST_F(SkillTest, TheLeaderPaysLessItsCostReductionAndHelpersAreAskedToAssist) {
  struct Row {
    const char* what;
    int32_t cost;
    int8_t reduction;
    bool byLeader;
    int32_t gauge;    // after the use, from 10000
    int32_t assist;   // the follower's request
    int16_t lastCost;
    // The figures fit 30 plus the full cost in gauge units over 15, in whole numbers: 2500 / 15 =
    // 166 gives 196, and 700 / 15 = 46 gives 76.
    float aiSkillCooldown;
  } const rows[] = {
      {"cost 0 gives nothing and asks the most help", 0, 0, true, 10000, 10500, 0, 30.0f},
      {"cost 25", 25, 0, true, 7500, 3500, 2500, 196.0f},
      {"cost 25 less 30 per cent of 25, in whole points", 25, 30, true, 8200, 3500, 2500, 196.0f},
      {"cost 7 less 30 per cent: 2 points off", 7, 30, true, 9500, 1500, 700, 76.0f},
      {"a follower pays nothing", 25, 0, false, 10000, 3500, 2500, 196.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    main.spGauge = 10000;
    Skill(kSkill).spCost = r.cost;
    SkillChar& user = r.byLeader ? a : b;
    // When b is the user, c is the helper to look at, since a user never asks itself.
    SkillChar& helper = r.byLeader ? b : c;
    main.members[user.typeCode - 1].equipEffects[kEffectSpCostCut] = r.reduction;
    user.motion.target = &monster;
    // Cleared in each row, so a request left from the row before cannot pass for a new one.
    user.followUpCeiling = helper.followUpCeiling = 0;
    EXPECT_EQ(SkillUse(&user, kSkill, nullptr), 1);
    EXPECT_EQ(main.spGauge, r.gauge);
    EXPECT_EQ(helper.followUpCeiling, r.assist);
    EXPECT_EQ(user.followUpCeiling, 0) << "the user asks no help of itself";
    EXPECT_EQ(user.lastSkillCost[0], r.lastCost);
    EXPECT_EQ(user.lastSkillCost[1], r.lastCost);
    EXPECT_EQ(user.lastSkillHalfCost, r.lastCost / 2);
    EXPECT_EQ(user.aiSkillCooldown, r.aiSkillCooldown);
    main.members[user.typeCode - 1].equipEffects[kEffectSpCostCut] = 0;
  }
  // Four of the five rows are the leader's. The follower's use adds no popup, so the last one
  // still belongs to the row before it.
  EXPECT_EQ(popups->Count(), 4u) << "the leader's skills show their names";
  EXPECT_EQ(popups->Last().kind, 1);
  EXPECT_EQ(popups->Last().duration, 60);
  EXPECT_EQ(popups->Last().icon, 140) << "the icon number";
}

// A helper is asked only in AI states 0, 2 and 11, when not busy and with a monster as the user's
// target. Command mode 1 stops every request, while mode 3 stops the fetching helper and still
// lets the idle one be asked.
TEST_F(SkillTest, OnlyIdleOrFollowingHelpersOutsideHoldModesAreAskedToAssist) {
  struct Row {
    const char* what;
    uint8_t aiState;
    uint8_t commandMode;
    bool busy;
    bool monsterTarget;
    bool asked;
  } const rows[] = {
      {"idle", 0, 0, false, true, true},         {"following", 2, 0, false, true, true},
      {"fetching", 11, 0, false, true, true},    {"fighting", 1, 0, false, true, false},
      {"busy", 0, 0, true, true, false},         {"command mode 1", 0, 1, false, true, false},
      {"mode 3 fetching", 11, 3, false, true, false}, {"mode 3 idle", 0, 3, false, true, true},
      {"no monster locked on", 0, 0, false, false, false},
  };
  Skill(kSkill).spCost = 10;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    GetSystemData().SetByte(1, r.commandMode);
    b.aiState = r.aiState;
    b.followUpCeiling = 0;
    // Action flag 0x20 marks a character that is busy with an action.
    b.layers[0].actFlags = r.busy ? 0x20 : 0;
    a.motion.target = r.monsterTarget ? &monster : nullptr;
    main.spGauge = 10000;
    ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
    EXPECT_EQ(b.followUpCeiling, r.asked ? 1500 : 0);
  }
}

TEST_F(SkillTest, UsesRaiseTheLevelWithTextsNoticesAndTheSound) {
  SkillRecord& s = Skill(kSkill);
  // The thresholds are compared with the total number of uses, which is not reset at a level gain.
  // With 1, 2 and 3, each of the first three uses gains a level.
  s.nextExp[0] = 1;
  s.nextExp[1] = 2;
  s.nextExp[2] = 3;
  // The attack speed is 1 + 0.25 x (level - 1), so level 3 gives 1.5. The level rises before the
  // speed is set, so the use that gains a level already runs at the new speed.
  s.levelFactor = 0.25f;
  // Slot 5 rather than 0, so the slot number in the notice cannot be mistaken for a default 0.
  Slot(0, 5) = {kSkill, 0, 0, 0};
  struct Step {
    const char* text;
    int32_t flag;
    float speed;
  } const steps[] = {{"Learned", 1, 1.0f}, {"Level up", 2, 1.25f}, {"Level up", 3, 1.5f}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    while (GetBounceTextCount() > 0) RemoveBounceText(const_cast<BounceTextPopup*>(GetBounceText(0)));
    sounds->Clear();
    ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
    EXPECT_EQ(Slot(0, 5).level, i + 1);
    ASSERT_EQ(GetBounceTextCount(), 1);
    EXPECT_STREQ(GetBounceText(0)->text, steps[i].text);
    EXPECT_EQ(GetBounceText(0)->colour, 0xFF7FFF7Fu);
    EXPECT_EQ(GetBounceText(0)->offset.z, 2.0f);
    // Bounce texts are removed before each step but notices are not, so their number grows with
    // the steps.
    ASSERT_EQ(GetNoticeCount(), i + 1);
    EXPECT_EQ(GetNotice(i)->kind, 1u);
    EXPECT_EQ(GetNotice(i)->value, 5) << "the slot";
    EXPECT_EQ(GetNotice(i)->flag, steps[i].flag);
    EXPECT_TRUE(Played(11));
    EXPECT_EQ(a.attackSpeed, steps[i].speed);
  }
  // At level 3 there is no further threshold: the count still rises.
  while (GetBounceTextCount() > 0) RemoveBounceText(const_cast<BounceTextPopup*>(GetBounceText(0)));
  ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
  EXPECT_EQ(Slot(0, 5).level, 3);
  EXPECT_EQ(Slot(0, 5).gathered, 4);
  EXPECT_EQ(GetBounceTextCount(), 0);
}

// Ability 46 is the low-HP attack bonus: it adds nothing to the uses.
TEST_F(SkillTest, EveryUseCountsOneUpToTheLimit) {
  // Two below the limit of 99999: the first use gives 99998, the second reaches the limit and the
  // third stays there. At level 3 no further level gain gets in the way.
  Slot(0, 0) = {kSkill, 0, 3, 99997};
  main.members[0].equipEffects[46] = 4;
  ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
  EXPECT_EQ(Slot(0, 0).gathered, 99998);
  ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
  EXPECT_EQ(Slot(0, 0).gathered, 99999);
  ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
  EXPECT_EQ(Slot(0, 0).gathered, 99999);
  main.members[0].equipEffects[46] = 0;
}

// Payment and counting come before the class start. The 2500 units are taken from 6000 and
// returned when the start answers 0, but the count stays at 1. The name popup belongs to a start
// that worked, so none appears.
TEST_F(SkillTest, AFailedClassStartGivesTheSpBackButKeepsTheUse) {
  Skill(kSkill).spCost = 25;
  Slot(0, 0) = {kSkill, 0, 0, 0};
  Skill(kSkill).nextExp[0] = 10;
  a.start = 0;
  main.spGauge = 6000;
  EXPECT_EQ(SkillUse(&a, kSkill, nullptr), 0);
  EXPECT_EQ(main.spGauge, 6000);
  EXPECT_EQ(Slot(0, 0).gathered, 1);
  EXPECT_EQ(popups->Count(), 0u);
  // A skill that gives SP gives none when it does not start.
  Skill(kSkill).spCost = -10;
  EXPECT_EQ(SkillUse(&a, kSkill, nullptr), 0);
  EXPECT_EQ(main.spGauge, 6000);
}

TEST_F(SkillTest, SkillsThatCannotBeUsedChangeNothing) {
  Skill(kSkill).spCost = 50;
  // A cost of 50 needs 5000 units, so this is one short.
  main.spGauge = 4999;
  EXPECT_EQ(SkillUse(&a, kSkill, nullptr), 0) << "too little SP";
  EXPECT_EQ(SkillUse(&a, 300, nullptr), 0) << "no such skill";
  // The gauge is full again, so the refusal below is due to the character and not to the SP.
  main.spGauge = 10000;
  EXPECT_EQ(SkillUse(&monster, kSkill, nullptr), 0) << "not a party character";
  EXPECT_EQ(main.spGauge, 10000);
  EXPECT_TRUE(a.started.empty());
}

// Shortcut 4 holds the extra skill and shortcut 5 its upgraded form. With item 197 in equipment
// place 3 the popup changes from icon 141 to 142, while the class still gets skill 41.
TEST_F(SkillTest, TheUpgradedExtraSkillIsShownWithTheAccessory) {
  main.members[0].shortcuts[4] = kExtra;
  main.members[0].shortcuts[5] = kUpSkill;
  ASSERT_EQ(SkillUse(&a, kExtra, nullptr), 1);
  EXPECT_EQ(popups->Last().icon, 141);
  main.members[0].equipIds[3] = 197;
  ASSERT_EQ(SkillUse(&a, kExtra, nullptr), 1);
  EXPECT_EQ(popups->Last().icon, 142);
  EXPECT_EQ(a.started.back(), kExtra) << "the class starts the skill asked for";
}

// The skill starts on the tick that completes the chant time, and the chant animation is asked for
// at 3 ticks but not at 1 or 2. While chanting, the yaw moves at most 0.1 a tick, so three ticks
// could turn 0.3 of the 1.57 needed. The last tick therefore has to face the target outright.
TEST_F(SkillTest, AChantWaitsItsTimeTurningToTheTargetThenUsesTheSkill) {
  struct Row {
    int32_t time;
    bool chantAnimation;
  } const rows[] = {{1, false}, {2, false}, {3, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.time);
    b.requested.clear();
    b.started.clear();
    b.motion.yaw = b.motion.targetYaw = 0.0f;
    b.chantSkill = kSkill;
    b.chantTime = r.time;
    b.chantProgress = 0.0f;
    b.motion.target = &monster;
    int32_t ticks = 0;
    // The limit of 10 ticks keeps a chant that never ends from hanging the test.
    while (b.chantSkill != 0 && ticks < 10) {
      b.UpdateChant();
      ++ticks;
      if (b.chantSkill != 0) { EXPECT_LE(std::fabs(b.motion.yaw), 0.1f * static_cast<float>(ticks) + 1e-6f); }
    }
    EXPECT_EQ(ticks, r.time);
    EXPECT_EQ(b.started, std::vector<int32_t>{kSkill});
    bool chanted = false;
    for (const std::string& name : b.requested) chanted |= name == "ANI_CHANT";
    EXPECT_EQ(chanted, r.chantAnimation);
    // Facing is (-sin yaw, -cos yaw), so a yaw of -pi/2 points along +x.
    EXPECT_NEAR(b.motion.yaw, -kPi / 2.0f, 1e-5f) << "facing the monster at +x";
    EXPECT_EQ(b.motion.targetYaw, b.motion.yaw);
  }
}

// At exactly 2 HP the chant goes on. Below it, one update drops the skill, the target and the AI
// state together, so no half-ended chant is left.
TEST_F(SkillTest, AMemberBelowTwoHpStopsChanting) {
  struct Row {
    float hp;
    bool stops;
  } const rows[] = {{1.99f, true}, {2.0f, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hp);
    b.status.hp = r.hp;
    b.chantSkill = kSkill;
    // Far longer than the single update made here, so the chant cannot finish and start the skill.
    b.chantTime = 30;
    b.chantProgress = 0.0f;
    b.aiState = 13;
    b.motion.target = &monster;
    b.UpdateChant();
    EXPECT_EQ(b.chantSkill == 0, r.stops);
    EXPECT_EQ(b.aiState == 0, r.stops);
    EXPECT_EQ(b.motion.target == nullptr, r.stops);
  }
  EXPECT_TRUE(b.started.empty());
}

// The target is at 0 HP and no other monster is set up to take its place, so the chant ends at
// once, with the waiting animation and no skill started.
TEST_F(SkillTest, AChantWithoutATargetToFindGoesBackToWaiting) {
  b.chantSkill = kSkill;
  b.chantTime = 30;
  monster.status.hp = 0.0f;
  b.motion.target = &monster;
  b.UpdateChant();
  EXPECT_EQ(b.chantSkill, 0);
  EXPECT_STREQ(b.GetAnimationName(0), "ANI_WAIT");
  EXPECT_TRUE(b.started.empty());
}

TEST_F(SkillTest, TheExtraSkillAndShortcutsFollowTheButtonsAndSettingByte52) {
  Skill(kSkill).spCost = 10;
  Skill(kUpSkill).spCost = 10;
  Skill(kExtra).spCost = 30;
  // Shortcut 4 holds a skill id, but the direction shortcuts hold slot numbers: Up leads through
  // slot 2 to kUpSkill and Down through slot 1 to kSkill.
  main.members[0].shortcuts[4] = kExtra;
  main.members[0].shortcuts[3] = 2;  // Up
  main.members[0].shortcuts[1] = 1;  // Down
  Slot(0, 1) = {kSkill, 0, 0, 0};
  Slot(0, 2) = {kUpSkill, 0, 0, 0};
  struct Row {
    const char* what;
    std::vector<const char*> pressed;
    uint8_t byte52;
    uint32_t ex;
    int32_t result;
    int32_t used;  // 0 none
    uint32_t exAfter;
  } const rows[] = {
      {"ExtraSkill alone fires the extra skill", {"ExtraSkill"}, 0, 100000, 1, kExtra, 0},
      {"not before the gauge is full", {"ExtraSkill"}, 0, 99999, 0, 0, 99999},
      {"with SkillTrg held the pad's button is Up", {"SkillTrg", "ExtraSkill"}, 0, 100000, 1, kUpSkill, 100000},
      {"with byte 52 the pad's ExtraSkill alone does nothing", {"ExtraSkill"}, 1, 100000, 0, 0, 100000},
      {"with byte 52 and SkillTrg held it fires", {"SkillTrg", "ExtraSkill"}, 1, 100000, 1, kExtra, 0},
      {"SkillTrg held alone uses nothing", {"SkillTrg"}, 0, 0, 0, 0, 0},
      {"SkillTrg and Down", {"SkillTrg", "SkillTrgDown"}, 0, 0, 1, kSkill, 0},
      {"a pad direction without SkillTrg", {"SkillTrgDown"}, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    GetSystemData().SetByte(52, r.byte52);
    Ex() = r.ex;
    main.spGauge = 10000;
    a.started.clear();
    // A row that used a skill leaves 0x20 set, which would spoil the check of that flag in the
    // next row.
    a.motion.actFlagsAll = 0;
    a.layers[0].actFlags = 0;
    for (const char* action : r.pressed) Press(action);
    EXPECT_EQ(ExtraSkillTrigger(&a), r.result);
    EXPECT_EQ(a.started, r.used != 0 ? std::vector<int32_t>{r.used} : std::vector<int32_t>{});
    // Only the extra skill empties the gauge. A direction skill leaves it as it was, even when the
    // ExtraSkill button stands for Up.
    EXPECT_EQ(Ex(), r.exAfter);
    EXPECT_EQ((a.GetActFlags() & 0x20) != 0, r.result == 1);
    PollInput();  // the presses end
  }
}

TEST_F(SkillTest, AnUnpaidExtraSkillLeavesTheGaugeFull) {
  Skill(kExtra).spCost = 60;
  main.members[0].shortcuts[4] = kExtra;
  // The cost of 60 needs 6000 units, so this is one short. The extra gauge is emptied only for a
  // skill that starts, so the player can try again once there is enough SP.
  main.spGauge = 5999;
  Ex() = 100000;
  Press("ExtraSkill");
  EXPECT_EQ(ExtraSkillTrigger(&a), 0);
  EXPECT_TRUE(Played(24));
  EXPECT_EQ(Ex(), 100000u);
  EXPECT_TRUE(a.started.empty());
  EXPECT_EQ(main.spGauge, 5999);
}

TEST_F(SkillTest, TheLeaderWithTheStickAtRestFacesItsMonsterAndRaisesTheBanner) {
  a.motion.target = &monster;  // at +x
  // Any value other than 30, so the 30 below shows that the use raised it.
  main.skillBanner = 12;
  ASSERT_EQ(SkillUse(&a, kSkill, nullptr), 1);
  // Facing (-sin yaw, -cos yaw): +x.
  EXPECT_NEAR(-std::sin(a.motion.yaw), 1.0f, 1e-5f);
  EXPECT_NEAR(-std::cos(a.motion.yaw), 0.0f, 1e-5f);
  EXPECT_EQ(a.motion.targetYaw, a.motion.yaw);
  EXPECT_EQ(main.skillBanner, 30);
  // This is a's type code, not its party index. It stays 1 after b's use, so a follower does not
  // replace the leader here.
  EXPECT_EQ(main.lastSkillUser, 1);
  // A follower does not turn.
  b.motion.target = &monster;
  ASSERT_EQ(SkillUse(&b, kSkill, nullptr), 1);
  EXPECT_EQ(b.motion.yaw, 0.0f);
  EXPECT_EQ(main.lastSkillUser, 1);
}

TEST_F(SkillTest, TheExtraButtonLevelRisesWhileNothingIsAskedAndTheAskingLeaderIsKeptAlive) {
  // The level rises by one a call and stops at 5, so the last two of the seven calls change
  // nothing.
  for (int32_t tick = 1; tick <= 7; ++tick) ExtraSkillTrigger(&a);
  EXPECT_EQ(main.exButtonLevel, 5);
  EXPECT_EQ(main.exRequest, 0);
  main.members[0].shortcuts[4] = kExtra;
  Ex() = 99999;
  // Asking clears bit 0x4 and must leave 0x1, so both are set beforehand.
  main.pauseBits = 0x5;
  Press("ExtraSkill");
  ExtraSkillTrigger(&a);
  EXPECT_EQ(main.exRequest, 1) << "asked, but the gauge is not full";
  EXPECT_EQ(main.exButtonLevel, 4);
  EXPECT_EQ(main.pauseBits, 0x1u);
  // Ends the first press, so the next one counts as new.
  PollInput();
  Ex() = 100000;
  // Below one point, so the 1.0 at the end shows that the use lifts the leader's HP to 1.
  a.status.hp = 0.5f;
  Press("ExtraSkill");
  EXPECT_EQ(ExtraSkillTrigger(&a), 1);
  EXPECT_EQ(main.exRequest, 0) << "taken";
  EXPECT_EQ(a.status.hp, 1.0f);
}

// The cost is the SP cost x 100, so 25 gives 2500. Both results come back through the pointers.
TEST_F(SkillTest, SkillPaymentIsTheCostInGaugeUnitsAndTheLeadersGauge) {
  main.spGauge = 1234;
  int32_t cost = 0, budget = 0;
  EXPECT_EQ(a.GetSkillPayment(&cost, &budget, 0, 25, 0), 0);
  EXPECT_EQ(cost, 2500);
  EXPECT_EQ(budget, 1234);
  b.GetSkillPayment(&cost, &budget, 0, 3, 0);
  EXPECT_EQ(cost, 300);
  // A follower's budget is a fixed 10000 whatever the gauge holds, 1234 here, which agrees with
  // followers paying nothing.
  EXPECT_EQ(budget, 10000);
}

}  // namespace
