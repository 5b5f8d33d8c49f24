// The achievement conditions: small checks that the code runs where the
// counter they look at changes. A check only queues the number; the frame
// step reports it later.
#include <cstdint>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "field/map_explore.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

// Statistics flag words.
constexpr uint32_t kFlagBattleTime = 447;
constexpr uint32_t kFlagTotalKills = 528;
// Both ends are included, which makes 36 flags.
constexpr uint32_t kFlagFirstMemory = 1301;
constexpr uint32_t kFlagLastMemory = 1336;
constexpr uint32_t kFlagRushCleared = 4971;
constexpr uint32_t kFlagRetries = 4973;
constexpr uint32_t kFlagMostMoney = 4975;
constexpr uint32_t kFlagWalked = 4976;
constexpr uint32_t kFlagGuards = 4977;
constexpr uint32_t kFlagAerialKills = 4979;
constexpr uint32_t kFlagSkillFinishes = 4980;
constexpr uint32_t kFlagExcellentKills = 4981;
constexpr uint32_t kFlagUnhurt = 4988;

constexpr int32_t kAchieveMapAll = 1;
constexpr int32_t kAchieveMemoryAll = 2;
constexpr int32_t kAchieveTreasure = 3;
constexpr int32_t kAchieveItems = 5;
constexpr int32_t kAchieveMaterials = 7;
constexpr int32_t kAchieveSkills = 11;
constexpr int32_t kAchieveForge = 12;
constexpr int32_t kAchieveGold = 13;
constexpr int32_t kAchieveWanderer = 18;
constexpr int32_t kAchieveGenocider = 19;
constexpr int32_t kAchieveGuard = 20;
constexpr int32_t kAchieveAerial = 22;
constexpr int32_t kAchieveSkillFinish = 23;
constexpr int32_t kAchieveExcellent = 24;
constexpr int32_t kAchieveFirstLeader = 27;  // 27 to 32 by character kind 1 to 6
constexpr int32_t kAchieveBossShortly = 48;
constexpr int32_t kAchieveUnhurt = 49;
constexpr int32_t kAchieveRush = 50;
constexpr int32_t kAchieveNoRetry = 51;

constexpr uint32_t kGoldMark = 1000000;
constexpr uint32_t kKillMark = 2000;
constexpr uint32_t kWalkMark = 20000000;
constexpr uint32_t kLeaderTimeMark = 540000;  // five hours of ticks
constexpr uint32_t kBossTimeMark = 900;
constexpr int32_t kFullRatio = 1000;  // per mille

constexpr int32_t kCollectedItems = 900;  // catalogue ids 0 to 899
constexpr uint8_t kPickUpKind = 133;
constexpr int32_t kTopSkillLevel = 3;
constexpr int32_t kSkilledMembers = 6;

// The checks that look at a slowly changing value run on one tick of every
// period, so they spread over the ticks. A scene not linked to a game object
// has no ticks.
bool OnTickPhase(const CGame* game, int32_t period, int32_t phase) {
  // Period 64 with phase 29 passes on ticks 29, 93, 157 and so on. The null test also covers the
  // callers' later use of game.
  return game != nullptr && static_cast<int32_t>(game->GameTickClock()) % period == phase;
}

// Found x 1000 / listed, truncated; an empty list counts as complete.
bool Complete(int32_t found, int32_t listed) {
  // 9 of 10 gives 900, and 1999 of 2000 gives 999.5, cut to 999, so nothing short of the whole
  // list passes. The 64-bit product cannot overflow, and the test of listed keeps 0 out of the
  // division.
  return listed <= 0 || static_cast<int64_t>(found) * kFullRatio / listed >= kFullRatio;
}

}  // namespace

bool GameMain::Earned(int32_t number) const {
  // A number outside the table counts as not earned. The checks that walk long lists ask this
  // first to spare the loop.
  return number >= 0 && number < kAchievementCount && game->achievementUnlocked[number] != 0;
}

void GameMain::QueueWhen(bool condition, int32_t number) {
  // Repeats are not filtered here: a condition that stays true queues its number at each call.
  if (condition) game->QueueAchievement(number);
}

// Raises a feat counter (it stops at its top rather than wrap to 0) and
// queues its number once the counter reaches the mark.
void GameMain::CountFeat(uint32_t flag, uint32_t mark, int32_t number) {
  uint32_t& word = game->flags.words[flag];
  if (word != UINT32_MAX) ++word;
  // Counting from 0 with a mark of 50, the 49th call queues nothing, the 50th does, and so does
  // each later one.
  QueueWhen(word >= mark, number);
}

void GameMain::CheckAchievement13() {
  // The highest sum seen here is kept in the flag word, so spending does not undo it: 1200000
  // still counts after the party is down to 300000.
  uint32_t& most = game->flags.words[kFlagMostMoney];
  if (PartyMoney > most) most = PartyMoney;
  QueueWhen(most >= kGoldMark, kAchieveGold);
}

void GameMain::CheckAchievement50() { QueueWhen(GetFlag(kFlagRushCleared) != 0, kAchieveRush); }

void GameMain::CheckAchievement49() { QueueWhen(GetFlag(kFlagUnhurt) != 0, kAchieveUnhurt); }

// A retry count of 0 also holds before any attempt, so the moment of the call carries the rest of
// the condition.
void GameMain::CheckAchievement51() { QueueWhen(GetFlag(kFlagRetries) == 0, kAchieveNoRetry); }

void GameMain::CheckAchievement48() { QueueWhen(GetFlag(kFlagBattleTime) <= kBossTimeMark, kAchieveBossShortly); }

void GameMain::QueueAchievement12() { game->QueueAchievement(kAchieveForge); }

void GameMain::CheckAchievement5() {
  if (Earned(kAchieveItems)) return;
  for (int32_t id = 0; id < kCollectedItems; ++id) {
    const ItemRecord* r = GetItemRecord(id);
    // Missing records and kinds 0 and 133 are not required; the first other item not yet obtained
    // ends the check.
    if (r == nullptr || r->kind == 0 || r->kind == kPickUpKind) continue;
    if (!obtained.IsSet(id)) return;
  }
  game->QueueAchievement(kAchieveItems);
}

void GameMain::CheckAchievement7() {
  if (Earned(kAchieveMaterials)) return;
  const DiaryTables& diary = game->diary;
  int32_t listed = 0;
  int32_t found = 0;
  for (int32_t i = 0; diary.materials != nullptr && i < diary.materialCount; ++i) {
    const int32_t id = diary.materials[i].itemId;
    if (id < 0) continue;  // a heading
    ++listed;
    // An id past the catalogue still counts as listed, so it keeps the ratio below 1000. With rows
    // -1, 10 and 20 and only 10 obtained, 1 of 2 gives 500.
    if (id < kCatalogueItemCount && obtained.IsSet(id)) ++found;
  }
  QueueWhen(Complete(found, listed), kAchieveMaterials);
}

void GameMain::CheckAchievement19() { QueueWhen(GetFlag(kFlagTotalKills) >= kKillMark, kAchieveGenocider); }

void GameMain::CheckAchievement2() {
  for (uint32_t flag = kFlagFirstMemory; flag <= kFlagLastMemory; ++flag) {
    if (GetFlag(flag) == 0) return;
  }
  game->QueueAchievement(kAchieveMemoryAll);
}

void GameMain::CheckAchievement1() {
  if (!OnTickPhase(game, 64, 29)) return;
  QueueWhen(GetMapExploreRatio(this) >= kFullRatio, kAchieveMapAll);
}

// The kind must be 1 to 6: kind 3 reads flag kLeaderTimeFlag + 2 and queues 29, while kind 0 would
// reach the flag below the group and number 26.
void GameMain::CheckLeaderTime(int32_t kind) {
  if (!OnTickPhase(game, 32, 7)) return;
  const uint32_t flag = kLeaderTimeFlag + static_cast<uint32_t>(kind - 1);
  QueueWhen(GetFlag(flag) >= kLeaderTimeMark, kAchieveFirstLeader + kind - 1);
}

void GameMain::CheckAchievement27() { CheckLeaderTime(1); }
void GameMain::CheckAchievement28() { CheckLeaderTime(2); }
void GameMain::CheckAchievement29() { CheckLeaderTime(3); }
void GameMain::CheckAchievement30() { CheckLeaderTime(4); }
void GameMain::CheckAchievement31() { CheckLeaderTime(5); }
void GameMain::CheckAchievement32() { CheckLeaderTime(6); }

void GameMain::CheckAchievement11() {
  if (Earned(kAchieveSkills)) return;
  for (int32_t m = 0; m < kSkilledMembers; ++m) {
    // Null comes back only for a member number out of range, so kSkilledMembers must not exceed
    // kPartyMemberCount.
    const MemberBlock* block = LiveMemberBlock(m);
    for (const SkillSlot& slot : block->skills) {
      // A slot with a negative id is skipped, so a member without skills does not hold the
      // achievement back.
      if (slot.id >= 0 && slot.level < kTopSkillLevel) return;
    }
  }
  game->QueueAchievement(kAchieveSkills);
}

void GameMain::CheckAchievement3() { QueueWhen(RatioOfFlagsWithBit21() >= kFullRatio, kAchieveTreasure); }

void GameMain::CheckAchievement18() { QueueWhen(GetFlag(kFlagWalked) >= kWalkMark, kAchieveWanderer); }

// Each call raises its counter, so these four must run once per event; repeating one would count
// the same feat twice.
void GameMain::CountAerialKill() { CountFeat(kFlagAerialKills, 1000, kAchieveAerial); }
void GameMain::CountExcellentKill() { CountFeat(kFlagExcellentKills, 500, kAchieveExcellent); }
void GameMain::CountGuard() { CountFeat(kFlagGuards, 50, kAchieveGuard); }
void GameMain::CountSkillFinish() { CountFeat(kFlagSkillFinishes, 500, kAchieveSkillFinish); }

const MemberBlock* GameMain::LiveMemberBlock(int32_t member) const {
  if (member < 0 || member >= kPartyMemberCount) return nullptr;
  // The cast gives null for an empty place or a character that is not a CPlayer, and the scene's
  // own block is then used. The result is borrowed: fetch it anew rather than keep it, as the live
  // player can change.
  const auto* player = dynamic_cast<const CPlayer*>(game->partyChars.entries[member].character);
  return player != nullptr && player->memberBlock != nullptr ? player->memberBlock : &members[member];
}
