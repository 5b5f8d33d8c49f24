// Experience, levels and kills: the party's share of a reward, the level
// curve climb with its show, the monster library's kill counts and the
// event kill trigger. All of it lives in the game scene's work area.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "effect/bounce_text.h"
#include "effect/notice_popup.h"
#include "game/items/monster_number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"

namespace {

constexpr int32_t kAllFieldMembers = -1;  // which: members 0 to 5
constexpr int32_t kFieldMembers = 6;
constexpr int32_t kTopLevel = 60;
// A member at the top level keeps the total of this level as experience.
constexpr int32_t kPinLevel = 98;
constexpr float kPinMargin = 0.0001f;

// The level difference between member and monster counts within these.
constexpr int32_t kLowestDifference = -5;
constexpr int32_t kHighestDifference = 10;
constexpr float kFieldUpBase = 1.5f;   // a member above the monster, on the field
constexpr float kAwayUpBase = 1.1f;    // and away from it
constexpr float kDownBase = 1.1f;      // a member below the monster
constexpr float kAwayShare = 0.5f;

constexpr int32_t kEffectExpBonus = 34;  // equipment effect: percent more from kills

constexpr int32_t kLevelUpEffect = 100180;
constexpr int32_t kLevelUpSound = 5;
constexpr int32_t kLevelUpVoice = 6;
constexpr uint32_t kLevelUpColour = 0xFFFFFF00u;
constexpr const char* kLevelUpWord = "Level Up!";
constexpr float kLevelUpHeight = 1.5f;

constexpr int32_t kAchieveMonsters = 6;
constexpr uint8_t kMostKills = 100;
constexpr uint16_t kAllKnown = 0xFFFF;

// The experience at the level difference d (member level less monster
// level): divided by upBase per level above, multiplied by 1.1 per level
// below.
float ByLevelDifference(float base, int32_t d, float upBase) {
  d = std::clamp(d, kLowestDifference, kHighestDifference);
  if (d > 0) return base / std::pow(upBase, static_cast<float>(d));
  if (d < 0) return base * std::pow(kDownBase, static_cast<float>(-d));
  return base;
}

// The first 40 bytes of a character's status are the stored status block.
LevelRecord ToLevelRecord(const CharStatus& s) {
  LevelRecord r{};
  r.level = s.level;
  r.sizeClass = s.sizeClass;
  r.maxHp = s.maxHp;
  r.hp = s.hp;
  r.strength = s.strength;
  r.defence = s.defence;
  r.experience = s.experience;
  r.money = s.money;
  for (int i = 0; i < 6; ++i) {
    r.attrs[2 * i] = s.attrs[i].attr;
    r.attrs[2 * i + 1] = s.attrs[i].value;
  }
  return r;
}

void FromLevelRecord(const LevelRecord& r, CharStatus* s) {
  s->level = r.level;
  s->sizeClass = r.sizeClass;
  s->maxHp = r.maxHp;
  s->hp = r.hp;
  s->strength = r.strength;
  s->defence = r.defence;
  s->experience = r.experience;
  s->money = r.money;
  for (int i = 0; i < 6; ++i) s->attrs[i] = AttributePair{r.attrs[2 * i], r.attrs[2 * i + 1]};
}

// HP over maximum HP; a block without a maximum counts as whole.
float HpRatio(float hp, float maxHp) { return maxHp > 0.0f ? hp / maxHp : 1.0f; }

}  // namespace

uint32_t MonsterNumber(int32_t code) { return static_cast<uint32_t>(code) - kMonsterCodeBase; }

void GameMain::AwardExp(const CharStatus* record, int32_t fromKill, int32_t which) {
  // Members come from event commands as well: only 0 to 9 and -1 mean anyone.
  if (record == nullptr || which < kAllFieldMembers || which >= kPartyMemberCount) return;
  float base = record->experience;
  if (fromKill != 0) base *= GetExpRate();
  const int32_t first = which == kAllFieldMembers ? 0 : which;
  const int32_t last = which == kAllFieldMembers ? kFieldMembers - 1 : which;
  for (int32_t m = first; m <= last; ++m) {
    if (game->partyChars.entries[m].character != nullptr) {
      AwardMemberExp(*record, base, fromKill, m);
    } else {
      AwardStoredMemberExp(*record, base, fromKill, m);
    }
  }
}

void GameMain::AwardMemberExp(const CharStatus& record, float base, int32_t fromKill, int32_t member) {
  CCharMgr* c = game->partyChars.entries[member].character;
  const auto level = static_cast<int32_t>(c->GetParam(0));
  if (level >= 1 && c->GetParam(2) < 1.0f) return;  // down
  if (GetFlag(kPartyFlagBase + static_cast<uint32_t>(member)) == 0 && !InParty(member)) return;

  float e = ByLevelDifference(base, level - record.level, kFieldUpBase);
  // A member off the field takes half and levels without a show.
  const bool halved = MemberState[member] != kMemberInParty && MemberState[member] != kMemberLeader;
  if (halved) e *= kAwayShare;
  const int32_t bonus = LiveMemberBlock(member)->equipEffects[kEffectExpBonus];
  if (fromKill != 0 && bonus != 0) e += e * static_cast<float>(bonus) / 100.0f;
  c->status.experience += e;

  int32_t reached = level;
  while (reached < kTopLevel && c->status.experience >= static_cast<float>(GetExpForLevel(reached, c))) ++reached;
  if (reached != level) {
    const float ratio = HpRatio(c->GetParam(2), c->GetParam(1));
    LevelRecord live = ToLevelRecord(c->status);
    SetMemberLevel(&live, member, reached);
    FromLevelRecord(live, &c->status);
    c->status.hp = c->GetParam(1) * ratio;
    if (fromKill != 0 && !halved) {
      const float scale = c->kind == 1 ? partyEffectScale : 1.0f;
      game->CreateEffectObj(kLevelUpEffect, c->GetPos(), nullptr, nullptr, nullptr, 0.0f, nullptr, 0, -1, 0,
                            nullptr, c, scale);
      game->soundTable.PlaySEOrVoice(kLevelUpSound, 100, 0, 0, 0, 1);
      const Vec4 above{0.0f, 0.0f, kLevelUpHeight, 0.0f};
      SpawnBounceText(c->GetPos(), c, &above, kLevelUpWord, kLevelUpColour, 1.0f, 0);
      PlayMemberVoice(member, kLevelUpVoice);
      PopupQueueAdd(kNoticeLevelUp, member, -1, 0);
    }
  }
  if (reached == kTopLevel) {
    const float* range = statusRanges[member];
    c->status.experience = static_cast<float>(CalcLevelCurve(kPinLevel, range[6], range[7])) + kPinMargin;
  }
}

void GameMain::AwardStoredMemberExp(const CharStatus& record, float base, int32_t fromKill, int32_t member) {
  LevelRecord& stored = MemberStatusStore.levelRecords[member];
  if (GetFlag(kPartyFlagBase + static_cast<uint32_t>(member)) == 0 || stored.hp < 1.0f) return;
  if (stored.level <= 0 && fromKill != 0) return;

  float e = ByLevelDifference(base, stored.level - record.level, kAwayUpBase) * kAwayShare;
  const int32_t bonus = LiveMemberBlock(member)->equipEffects[kEffectExpBonus];
  if (fromKill != 0 && bonus != 0) e += e * static_cast<float>(bonus) / 100.0f;
  if (fromKill == 0) e = base;
  stored.experience += e;

  const float* range = statusRanges[member];
  const int32_t level = stored.level;
  int32_t reached = level;
  while (reached < kTopLevel && stored.experience >= static_cast<float>(CalcLevelCurve(reached, range[6], range[7])))
    ++reached;
  if (reached != level) {
    const float ratio = HpRatio(stored.hp, stored.maxHp);
    SetMemberLevel(&stored, member, reached);
    stored.hp = stored.maxHp * ratio;
    if (fromKill != 0) PopupQueueAdd(kNoticeLevelUp, member, -1, 0);
  }
  if (reached == kTopLevel)
    stored.experience = static_cast<float>(CalcLevelCurve(kPinLevel, range[6], range[7])) + kPinMargin;
}

int32_t GameMain::CountKill(int32_t code) {
  const uint32_t n = MonsterNumber(code);
  if (n >= kMonsterKinds) return 0;
  if (MonsterKillCount[n] < kMostKills) {
    ++MonsterKillCount[n];
    MonsterInfoBits[n] = kAllKnown;
  }
  if (Earned(kAchieveMonsters)) return 1;
  const DiaryTables& diary = game->diary;
  int32_t valid = 0;
  int32_t killed = 0;
  for (int32_t i = 0; diary.monsters != nullptr && i < diary.monsterCount; ++i) {
    const uint32_t listed = MonsterNumber(diary.monsters[i].id);
    // Headings and codes outside the monsters are no monsters to defeat.
    if (listed >= kMonsterKinds) continue;
    ++valid;
    if (MonsterKillCount[listed] >= 1) ++killed;
  }
  if (valid > 0 && killed * 1000 / valid < 1000) return 1;
  game->QueueAchievement(kAchieveMonsters);
  return 1;
}

void GameMain::SetKillTrigger(int32_t weapon, int32_t monster, int32_t count, const char* event) {
  killTrigger = KillTrigger{};
  killTrigger.weapon = weapon;
  killTrigger.monster = monster;
  killTrigger.remaining = count;
  // The name comes from a script: cut it to what the record holds.
  if (event != nullptr) std::memcpy(killTrigger.event, event, strnlen(event, kKillTriggerNameBytes - 1));
}

const MemberBlock* GameMain::MemberBlockOfChar(const CCharMgr* character) const {
  if (character == nullptr) return nullptr;
  const auto* player = dynamic_cast<const CPlayer*>(character);
  if (player != nullptr && player->memberBlock != nullptr) return player->memberBlock;
  const int32_t member = GetMemberIdOfChar(character);
  return member >= 0 && member < kPartyMemberCount ? &members[member] : nullptr;
}

void GameMain::CheckKillTrigger(int32_t code, CCharMgr* killer) {
  KillTrigger& t = killTrigger;
  if (t.event[0] == '\0' || t.weapon <= 0) return;
  auto wields = [this, &t](const CCharMgr* c) {
    const MemberBlock* block = MemberBlockOfChar(c);
    return block != nullptr && block->equipIds[0] == t.weapon;
  };
  if (!wields(game->ControlledCharacter) && !wields(killer)) return;
  if (t.monster <= 0 || t.monster != code || t.remaining <= 0) return;
  if (--t.remaining > 0) return;
  // A record that came back from a save image may lack its terminator.
  char name[kKillTriggerNameBytes] = {};
  std::memcpy(name, t.event, strnlen(t.event, kKillTriggerNameBytes - 1));
  game->RequestEvent(name, nullptr);
  t = KillTrigger{};
}
