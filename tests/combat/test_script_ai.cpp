/*
 * Checks how ScriptAiLoad turns a character name into a monster from a status row and a .sab file,
 * and how a cache of kinds serves later calls. Each test starts with two status rows and a
 * temporary base folder, writes files below text/, loads by name and compares the character with
 * the row and the file's bytes. The first load of a kind adds an entry to StatusMgrPool that owns
 * the rule table, and the characters only point at it through ai.rules. So the cache must be freed
 * before a changed file is read again, and a character's rules must be looked at before that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/arrange_base.h"
#include "actor/status_mgr.h"
#include "combat/script_ai.h"
#include "enemy/core/monster.h"
#include "shell/paths.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/script_ai_writer.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uint32_t kBatCode = 0x100041;  // a plain rule-table monster

// Status rows in the game's table and script-AI files in a data folder of
// their own; the arena is checked whole at the end.
class ScriptAiTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    // The base folder belongs to the shared path ring, so the old one is kept for TearDown to put
    // back.
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir_.Path().c_str()));
    ASSERT_TRUE(game.status.Allocate(2, "ItemData"));
    Row(0, "E0107", kBatCode, "");
    Row(1, "e0200", 0x100042, "sai_x");
  }
  void TearDown() override {
    // The entries own their rule tables, so the cache is emptied before the world's tables and the
    // base fixture go.
    FreeAllStatusMgrEntries();
    world.ReleaseTables();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    ActorTest::TearDown();
  }

  // Fills one status row and returns it. The floats are exact in binary, so the tests can compare
  // them with EXPECT_EQ and need no tolerance. The strings are copied with strcpy, so id and sai
  // must fit the record's fields.
  StatusRecord& Row(int32_t i, const char* id, uint32_t code, const char* sai) {
    StatusRecord& r = game.status.records[i];
    r = StatusRecord{};
    std::strcpy(r.idText, id);
    std::strcpy(r.name, "Cave Bat");
    std::strcpy(r.scriptAi, sai);
    r.charId = code;
    r.level = 12;
    r.sizeClass = 0xFF;  // a signed byte: -1
    r.money = 0xFFFFFFF6;  // -10
    r.topSpeed = 6.5f;
    r.acceleration = 0.25f;
    r.deceleration = 0.5f;
    r.turnSpeed = 0.125f;
    r.walkMul = 0.75f;
    r.runMul = 1.25f;
    r.mapSize = 12.0f;
    r.shadowSize = 14.0f;
    r.weight = 80.0f;
    r.reactDistance = 300.0f;
    r.loseSightDistance = 500.0f;
    r.viewAngle = 60.0f;
    r.blindAngle = 30.0f;
    r.loseSightTime = 0xFFFE;  // a signed 16-bit value: -2
    r.actionRange = 1000.0f;
    r.levelCorrection = 1.125f;
    r.stunResist = 70;
    r.stunDefence = 12;
    r.stunDecrease = 5;
    r.stunDecreaseStunned = 8;
    r.activeStart = 6.5f;
    r.activeEnd = 18.25f;
    r.vanishAtEnd = 1;
    r.deathEffect = 5001;
    r.weakEffect = 7002;
    r.deathJump = 1;
    // Gives the pairs (1, 10) to (6, 60), so the first kind is 1 and the last value is 60.
    for (uint8_t k = 0; k < 6; ++k) {
      r.attrKinds[k] = static_cast<uint8_t>(k + 1);
      r.attrValues[k] = static_cast<uint8_t>(10 * (k + 1));
    }
    r.dropItem = 400;
    r.dropChance = 50;
    r.dropMin = 1;
    r.dropMax = 3;
    r.rareItem = 401;
    r.rareChance = 16;
    r.rareItem2 = 402;
    r.rareChance2 = 2;
    std::strcpy(r.deathEffectNode, "Bone_head");
    return r;
  }

  // The stem keeps its letter case, which matters on file systems that tell cases apart.
  void WriteAi(const std::string& stem, const std::vector<uint8_t>& bytes) { dir_.Write("text/" + stem + ".sab", bytes); }

  // Copies the 9216 bytes of the rule table. A null table gives an empty vector, so it never
  // compares equal to a table of zeros. The cache entry that owns the table must still be there.
  static std::vector<uint8_t> Rules(const CCharMgr* c) {
    if (c->ai.rules == nullptr) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(c->ai.rules);
    return std::vector<uint8_t>(p, p + 9216);
  }

  TempDir dir_;
  std::string previousBase_;
};

TEST_F(ScriptAiTest, AKindIsMadeFromItsStatusRowAndScriptAiFileAndCached) {
  // The chain of calls works on a temporary, so its result is moved out before that temporary ends
  // with the statement. Byte 29 is the tenth byte of the settings, which start at byte 20, and
  // comes back as reserved9[0].
  const ScriptAiWriter file =
      std::move(ScriptAiWriter().Word20(77).Targeting(-3).Water(1).FirstRule(2).DefaultOrder(5).FloatHeight(2.5f)
                    .Byte(29, 9).NumberedRules());
  WriteAi("e0107", file.Bytes());

  CCharMgr* c = ScriptAiLoad("e0107");
  ASSERT_NE(c, nullptr);
  // Dereferencing the pointer makes typeid give the class of the object itself and not CCharMgr.
  EXPECT_EQ(typeid(*c), typeid(CMonsSAI));
  EXPECT_EQ(c->typeCode, 0x100041);
  EXPECT_STREQ(c->charIdText, "e0107") << "lower case";
  EXPECT_STREQ(c->displayName, "Cave Bat");
  EXPECT_EQ(c->status.level, 12);
  EXPECT_EQ(c->status.sizeClass, -1);
  // Row sets no HP, so the 100 is not one of its values; the character also starts with full HP.
  EXPECT_EQ(c->status.maxHp, 100.0f);
  EXPECT_EQ(c->status.hp, 100.0f);
  EXPECT_EQ(c->status.money, -10.0f);
  EXPECT_EQ(c->status.attrs[0].attr, 1);
  EXPECT_EQ(c->status.attrs[5].value, 60);

  const CharMotion& m = c->motion;
  // The top speed goes to both maxSpeed and baseMaxSpeed, and the row's walkMul becomes
  // runThreshold. A character starts at rest, with a current speed of 0.
  const std::pair<float, float> floats[] = {
      {m.currentSpeed, 0.0f},     {m.acceleration, 0.25f},      {m.deceleration, 0.5f},  {m.maxSpeed, 6.5f},
      {m.baseMaxSpeed, 6.5f},     {m.turnSpeed, 0.125f},        {m.runThreshold, 0.75f},      {m.runMul, 1.25f},
      {m.mapCollisionSize, 12.0f}, {m.shadowSize, 14.0f},       {m.weight, 80.0f},       {m.reactionDistance, 300.0f},
      {m.viewAngle, 60.0f},       {m.loseSightDistance, 500.0f}, {m.blindAngle, 30.0f},  {m.actionRange, 1000.0f},
      {m.levelCorrection, 1.125f}, {c->objFlags.activeStartHour, 6.5f}, {c->objFlags.activeEndHour, 18.25f}};
  for (size_t i = 0; i < std::size(floats); ++i) EXPECT_EQ(floats[i].first, floats[i].second) << i;
  EXPECT_EQ(m.loseSightTime, -2);
  EXPECT_EQ(m.stunResistance, 70);
  EXPECT_EQ(m.stunDefence, 12);
  EXPECT_EQ(m.stunDecrease, 5);
  EXPECT_EQ(m.stunDecreaseStunned, 8);
  EXPECT_EQ(m.deathEffect, 5001);
  EXPECT_EQ(m.weakPointEffect, 7002);
  EXPECT_EQ(m.deathJump, 1);
  EXPECT_EQ(c->objFlags.vanishAtEnd, 1);
  // The row's deathEffectNode is what ends up in statusName.
  EXPECT_STREQ(c->statusName, "Bone_head");
  const ItemDrop common = c->drops[0], rare = c->drops[1], rare2 = c->drops[2];
  EXPECT_EQ((std::vector<int>{common.kind, common.chance, common.minimum, common.maximum}),
            (std::vector<int>{400, 50, 1, 3}));
  EXPECT_EQ((std::vector<int>{rare.kind, rare.chance, rare2.kind, rare2.chance}), (std::vector<int>{401, 16, 402, 2}));

  // The settings are the file's bytes 20 to 35, the handle aside.
  const AiSettings& s = c->ai.settings;
  EXPECT_EQ(s.scriptHandle, -1) << "the stored word is not used";
  EXPECT_EQ(s.ruleMode, 0);
  EXPECT_EQ(s.targeting, -3);
  EXPECT_EQ(s.waterBehaviour, 1);
  EXPECT_EQ(s.firstRule, 2);
  EXPECT_EQ(s.defaultOrder, 5);
  EXPECT_EQ(s.reserved9[0], 9);
  EXPECT_EQ(s.floatHeight, 2.5f);
  EXPECT_EQ(Rules(c), file.RuleBytes());

  ASSERT_EQ(StatusMgrPool.count, 1u);
  const StatusMgrEntry* e = FindStatusMgrEntry("e0107");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "e0107");
  EXPECT_EQ(e->typeCode, 0x100041u);
  EXPECT_EQ(e->useCount, 1u);
  EXPECT_EQ(e->aiRules, c->ai.rules) << "the kind owns the table";
  // Compares every byte, padding too, so the entry has to hold a bytewise copy of the character's
  // settings.
  EXPECT_EQ(std::memcmp(&e->aiSettings, &s, sizeof s), 0);
}

// A name in any letter case finds the status row, then the cached entry:
// the second character gets the first one's values and shares its table.
TEST_F(ScriptAiTest, TheCacheServesFurtherCharactersOfTheKindInAnyCase) {
  // The file is named by the name as given, so both spellings are written and either one can be
  // opened.
  WriteAi("E0107", ScriptAiWriter().Targeting(4).NumberedRules().Bytes());
  WriteAi("e0107", ScriptAiWriter().Targeting(4).NumberedRules().Bytes());
  CCharMgr* first = ScriptAiLoad("E0107");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->ai.rules, nullptr);
  // After the first load the row gets another speed and the files shrink to three bytes. A second
  // load that read either again would not give 6.5 and the same rules.
  game.status.records[0].topSpeed = 99.0f;  // the table is not read again
  dir_.Write("text/E0107.sab", std::vector<uint8_t>{1, 2, 3});
  dir_.Write("text/e0107.sab", std::vector<uint8_t>{1, 2, 3});

  CCharMgr* second = ScriptAiLoad("e0107");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(StatusMgrPool.count, 1u);
  EXPECT_EQ(FindStatusMgrEntry("e0107")->useCount, 2u);
  EXPECT_STREQ(second->charIdText, first->charIdText);
  EXPECT_STREQ(second->displayName, first->displayName);
  EXPECT_EQ(second->typeCode, first->typeCode);
  EXPECT_EQ(second->motion.maxSpeed, 6.5f);
  EXPECT_EQ(second->motion.runThreshold, first->motion.runThreshold);
  EXPECT_EQ(second->status.level, first->status.level);
  EXPECT_EQ(second->status.sizeClass, first->status.sizeClass);
  EXPECT_EQ(second->status.hp, first->status.hp);
  EXPECT_EQ(second->motion.loseSightTime, first->motion.loseSightTime);
  EXPECT_EQ(std::memcmp(second->drops, first->drops, sizeof first->drops), 0);
  EXPECT_EQ(std::memcmp(&second->ai.settings, &first->ai.settings, sizeof(AiSettings)), 0);
  // The same address, not just equal bytes: the second character shares the table and has no copy.
  EXPECT_EQ(second->ai.rules, first->ai.rules);
  EXPECT_STREQ(second->statusName, first->statusName);
}

// The stem is the SAI column when the row has one, whatever the name, else
// the name as given.
TEST_F(ScriptAiTest, TheFileIsNamedByTheSaiColumnOrTheName) {
  WriteAi("e0107", ScriptAiWriter().Targeting(1).Bytes());
  WriteAi("sai_x", ScriptAiWriter().Targeting(2).Bytes());
  // A file under the name itself is there too, with targeting 3, so the 2 expected for e0200 shows
  // that the column wins over the name.
  WriteAi("e0200", ScriptAiWriter().Targeting(3).Bytes());
  const struct {
    const char* name;
    int targeting;
  } cases[] = {{"e0107", 1}, {"e0200", 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const CCharMgr* c = ScriptAiLoad(k.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ai.settings.targeting, k.targeting);
  }
}

// Only rule-AI mode 0 reads the rule table; any other mode keeps the
// settings and an empty table.
TEST_F(ScriptAiTest, ModesOtherThanZeroLoadSettingsWithoutRules) {
  // A skipped table is there but zeroed, which differs from the null table of a missing file;
  // Rules tells the two apart.
  const std::vector<uint8_t> none(9216, 0);
  for (const uint8_t mode : {0, 1, 2, 255}) {
    // The braces turn the byte into an int, so the trace prints a number and not a character.
    SCOPED_TRACE(int{mode});
    const ScriptAiWriter file = std::move(ScriptAiWriter().RuleMode(mode).Targeting(6).Water(2).NumberedRules());
    WriteAi("e0107", file.Bytes());
    const CCharMgr* c = ScriptAiLoad("e0107");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ai.settings.ruleMode, mode);
    EXPECT_EQ(c->ai.settings.targeting, 6);
    EXPECT_EQ(c->ai.settings.waterBehaviour, 2);
    EXPECT_EQ(Rules(c), mode == 0 ? file.RuleBytes() : none);
    // All modes use the same name, so without this the next one would get the settings cached for
    // the mode before.
    FreeAllStatusMgrEntries();
  }
}

// No file, or one a byte short, gives a character with no settings and no
// rules, cached all the same; a longer file is read for its first 9,256
// bytes. The header is never tested.
TEST_F(ScriptAiTest, MissingAndShortFilesGiveNoSettingsAndNoRules) {
  std::vector<uint8_t> whole = ScriptAiWriter().Header("anything").Targeting(5).NumberedRules().Bytes();
  // A whole file is 40 bytes of header and settings and 9216 bytes of rules, 9256 in all. This one
  // has 9255, and the long one has 40 bytes of 0xAB after the end.
  std::vector<uint8_t> shortFile(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> longFile = whole;
  longFile.resize(whole.size() + 40, 0xAB);
  const std::vector<uint8_t> empty;
  const struct {
    const char* what;
    const std::vector<uint8_t>* bytes;  // null: no file
    bool loaded;
  } cases[] = {{"missing", nullptr, false}, {"short", &shortFile, false}, {"long", &longFile, true},
               {"empty", &empty, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Takes away the file of the case before. Removing a file that is not there is no error.
    std::filesystem::remove(dir_ / "text/e0107.sab");
    if (k.bytes != nullptr) WriteAi("e0107", *k.bytes);
    const CCharMgr* c = ScriptAiLoad("e0107");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ai.settings.targeting, k.loaded ? 5 : 0);
    EXPECT_EQ(c->ai.settings.ruleMode, 0);
    EXPECT_EQ(c->ai.settings.scriptHandle, -1);
    EXPECT_EQ(c->ai.rules != nullptr, k.loaded);
    // The rules start at byte 40. The comparison ends with the whole file, so none of the 0xAB
    // bytes may turn up in the table.
    if (k.loaded) { EXPECT_EQ(Rules(c), std::vector<uint8_t>(whole.begin() + 40, whole.end())); }
    EXPECT_EQ(StatusMgrPool.count, 1u) << "cached with or without a file";
    // An entry is made even when the file fails, so it has to go or the next case would never open
    // its file.
    FreeAllStatusMgrEntries();
  }
}

TEST_F(ScriptAiTest, UnknownNamesMakeNothing) {
  const uint32_t objects = GetArrangeObjectCount();
  // An id one character short, one a character too long and the display name all fail, so the id
  // must match in full. The cast gives the null the same type as the other names, which the list
  // needs.
  for (const char* name : {"e010", "e01077", "Cave Bat", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(name != nullptr ? name : "null");
    EXPECT_EQ(ScriptAiLoad(name), nullptr);
  }
  // An unchanged object count shows that no half-made character is left behind.
  EXPECT_EQ(GetArrangeObjectCount(), objects);
  EXPECT_EQ(StatusMgrPool.count, 0u);
}

// With the cache full the character is made but not cached, and it gets no
// rule table (nobody would own it); the next one reads the table and the
// file again.
TEST_F(ScriptAiTest, AFullCacheGivesAnUncachedCharacterWithoutARuleTable) {
  for (uint32_t i = 0; i < StatusMgrPool.capacity; ++i) {
    auto* e = static_cast<StatusMgrEntry*>(StatusMgrPool.Add(sizeof(StatusMgrEntry), "StatusMgr"));
    ASSERT_NE(e, nullptr);
    // Zeroing the entry leaves its rule table null, so freeing the cache at the end finds no table
    // to release for it.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    std::strcpy(e->name, "other");
    e->aiSettings.scriptHandle = -1;
  }
  ASSERT_EQ(StatusMgrPool.capacity, 128u);
  WriteAi("e0107", ScriptAiWriter().Targeting(7).NumberedRules().Bytes());
  // The speed in the row changes after the first round's checks, so the 2.0 in the second round
  // can only come from reading the row again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const CCharMgr* c = ScriptAiLoad("e0107");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->typeCode, 0x100041);
    EXPECT_EQ(c->ai.settings.targeting, 7) << "the settings stay";
    EXPECT_EQ(c->ai.rules, nullptr);
    EXPECT_EQ(c->motion.maxSpeed, round == 0 ? 6.5f : 2.0f) << "the row is read each time";
    EXPECT_EQ(FindStatusMgrEntry("e0107"), nullptr);
    game.status.records[0].topSpeed = 2.0f;
  }
}

}  // namespace
