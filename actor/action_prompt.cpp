// What the controlled character can act on each tick (the prompt balloon
// and text over the nearest thing to talk to, open or examine) and the
// pick-up of dropped pieces by the party.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "effect/debris2d.h"
#include "effect/emotion_balloon.h"
#include "effect/notice_popup.h"
#include "field/field_objects.h"
#include "game/items/message_log.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

// UpdateActionPrompt finds the nearest object with a talk label within a character's reach, links
// the character to it and shows a balloon and popup text for it. UpdateItemDrops takes one dropped
// piece per call: past a minimum age it draws the piece toward the nearest active party member in
// range, then ends it and grants the item or experience. Both need the game and its scene and do
// nothing without them. They share no state of their own, so neither depends on the other having
// run.
constexpr uint32_t kStateNoPrompts = 0x1 | 0x10;
constexpr uint32_t kStateKeepLinked = 0x40;
// Compared with squared distances to spare a root: the reach is about 2.24 units, and the corpse
// reach below about 1.22.
constexpr float kPromptReachSquared = 5.0f;
constexpr float kCorpseReachSquared = 1.5f;
constexpr float kSameFloor = 0.5f;
constexpr uint32_t kStateStandsFor = 0x20000000;  // the candidate stands for the object of its type name
constexpr float kMonsterFar = 8.0f;
constexpr float kMonsterNear = 4.0f;
constexpr uint32_t kKindMonster = 4;
constexpr float kStill = 0.1f;
constexpr int32_t kTalkFirst = 58, kTalkLast = 59;
constexpr int32_t kActFirst = 60, kActLast = 61;
constexpr int32_t kPromptFrameTicks = 5;
constexpr int32_t kPromptTextSlot = 3;
constexpr int32_t kTextTalk = 234;
constexpr int32_t kTextAct = 235;
constexpr int32_t kTextPicked = 226;
constexpr int32_t kEventBox = -2;
constexpr int32_t kMemberSilentBox = 2;  // this member opens event boxes without the prompt

constexpr int32_t kMagnetItem = 744;
constexpr float kMagnetRange = 12.0f;
constexpr float kMagnetPull = 8.00004f;
constexpr float kRangePull = 0.33333f;
constexpr float kAgeBeforePull = 10.0f;
constexpr float kCollectHalf = 0.5f;
constexpr float kCollectBelow = 1.5f;
constexpr float kFarthest = 9999999.0f;
constexpr int32_t kCoinFirst = 660, kCoinLast = 667;
constexpr int32_t kCoinsBecomeExp = 35;  // the member's attribute kind that turns coins into experience
constexpr uint32_t kAtodeAwardExp = 42;
constexpr int32_t kPickSound = 10;

// A remainder below 1, such as 0.4, counts as dead.
bool Alive(CCharMgr& c) { return c.GetParam(2) >= 1.0f; }

// Whether the animation on the top layer lets the character be prompted:
// one of its idle and move animations.
bool Idle(CCharMgr& c) {
  const int32_t now = c.GetAnimation(-1);
  for (const int32_t i : {4, 5, 6, 7, 8})
    if (c.cachedAnims[i] == now) return true;
  // The dash and swim animations sit in the player's own table, so they count only for a CPlayer
  // whose kind is exactly 1.
  if (const auto* player = dynamic_cast<CPlayer*>(&c); player != nullptr && c.kind == 1) {
    for (const int32_t i : {kPlayerAnimDashL, kPlayerAnimSwimL})
      if (player->playerAnims[i] == now) return true;
  }
  return false;
}

// While the 0x40 event bit is set, the link made on an earlier tick survives even when no
// candidate is found.
void Unlink(CCharMgr& c, const CGame& game) {
  if ((game.EventStateBits & kStateKeepLinked) == 0) c.motion.linked = nullptr;
}

// System text id formatted with the number, within the popup's bounds.
void PromptText(int32_t id) {
  char text[kNoticeTextBytes];
  StrFormat(text, GetText(id), 0);
  PopupQueueAddText(kPromptTextSlot, text);
}

// The player's own block wins; otherwise the member id is looked up and range-checked, so an
// unknown character gives null instead of a bad index.
const MemberBlock* BlockOf(GameMain& scene, const CCharMgr* c) {
  if (const auto* player = dynamic_cast<const CPlayer*>(c); player != nullptr && player->memberBlock != nullptr)
    return player->memberBlock;
  const int32_t member = scene.GetMemberIdOfChar(c);
  return member >= 0 && member < kPartyMemberCount ? &scene.members[member] : nullptr;
}

}  // namespace

// Each path returns 0, so the outcome shows only in the link, monsterFar, the balloon, the popup
// and the area prompt.
int32_t UpdateActionPrompt(CCharMgr* c) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (c == nullptr || scene == nullptr) return 0;
  // Returns before Unlink, so the link keeps its value during the cooldown; a count of 3 skips
  // three calls.
  if (c->promptCooldown > 0) {
    --c->promptCooldown;
    return 0;
  }
  if ((game->EventStateBits & kStateNoPrompts) != 0 || !Idle(*c)) {
    Unlink(*c, *game);
    return 0;
  }
  const Vec4 p = *c->GetPos();
  CCharMgr* best = nullptr;
  float bound = kPromptReachSquared;
  for (uint32_t i = 0; i < GetArrangeObjectCount(); ++i) {
    CCharMgr* o = AsCharMgr(GetArrangeObject(i));
    if (o == nullptr || o == c || (o->kind & 0xFF) == 0 || o->talkLabel[0] == '\0' || o->talkLabel[0] == '-') continue;
    // A box is judged by whether it is still closed, and its life value is not asked for.
    if (o->IsTreasureBox() != 0) {
      if (static_cast<CObjTBox*>(o)->IsOpened() != 0) continue;
    } else if (!Alive(*o)) {
      continue;
    }
    const Vec4 q = *o->GetPos();
    // Objects with kind bit 0x2 skip the height test. For the rest a difference of 0.4 passes and
    // 0.5 fails; the negated form also rejects NaN.
    if ((o->kind & 0x2) == 0 && !(std::fabs(q.z - p.z) < kSameFloor)) continue;
    const Vec4 d = q.Sub(p);
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    // The bound shrinks to each accepted candidate, and on a tie the object earlier in the array
    // stays.
    if (!(squared < bound)) continue;
    if ((o->motion.stateBits & kStateStandsFor) != 0) {
      const CCharMgr* body = AsCharMgr(scene->FindCharByName(o->typeName, c));
      if (body != nullptr && body->motion.corpseHold != 0.0f && !(squared < kCorpseReachSquared)) continue;
    }
    best = o;
    bound = squared;
  }
  if (best == nullptr) {
    Unlink(*c, *game);
    return 0;
  }
  c->motion.linked = best;
  c->monsterFar = 0;
  int32_t alert = 1;
  // alert stays 1 only if the 8.0 search finds a monster and the character is either moving or has
  // one within the 4.0 search too. monsterFar ends as its opposite.
  if (c->FindObjectInBox(kMonsterFar, kKindMonster, 1) == 0) {
    alert = 0;
    c->monsterFar = 1;
  } else if (std::fabs(c->motion.lastMoveVector.x) < kStill && std::fabs(c->motion.lastMoveVector.y) < kStill &&
             c->FindObjectInBox(kMonsterNear, kKindMonster, 1) == 0) {
    alert = 0;
    c->monsterFar = 1;
  }
  if ((best->kind & 0x3) != 0) {
    EmoBalloonSetPrompt(&scene->balloons, c, best, kTalkFirst, kTalkLast, kPromptFrameTicks, alert, 1.0f, 0);
    PromptText(kTextTalk);
    return 0;
  }
  if (best->IsTreasureBox() != 0 && static_cast<CObjTBox*>(best)->GetKeyItem() == kEventBox) {
    // Room for the 3 prefix characters, a full 32-byte name and the terminator. The precision
    // below stops the read at the end of name even if it has no terminator.
    char label[sizeof best->name + 4];
    std::snprintf(label, sizeof label, "PA_%.*s", static_cast<int>(sizeof best->name), best->name);
    // Repeated each tick while the box stays nearest; an entry already held for this actor and box
    // only has its countdown refreshed.
    scene->SetAreaActionPrompt(2, best->GetPos(), best->name, label, best, game->ControlledCharacter);
    if (scene->GetMemberIdOfChar(game->ControlledCharacter) == kMemberSilentBox) return 0;
  }
  EmoBalloonSetPrompt(&scene->balloons, c, best, kActFirst, kActLast, kPromptFrameTicks, alert, 1.0f, 0);
  PromptText(kTextAct);
  return 0;
}

void UpdateItemDrops(CArrangeBase* object) {
  auto* d = dynamic_cast<CDebris2D*>(object);
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (d == nullptr || scene == nullptr) return;
  const auto endCheck = [d] {
    if (d->IsExpired() != 0) d->End();
  };
  if ((d->kind & kDebrisCollectable) == 0) {
    endCheck();
    return;
  }
  if (d->dead != 0) return;
  // At an age of exactly 10 the piece still waits. One without an icon ends here at once.
  if (!(d->GetAge() > kAgeBeforePull)) {
    if (d->HasIcon() == 0)
      d->End();
    else
      endCheck();
    return;
  }
  const bool magnet = scene->ActiveFieldItem == kMagnetItem;
  const CCharMgr* leader = game->ControlledCharacter;
  // Without a leader or the magnet the range is 0, so only a member at exactly the piece's
  // coordinates would qualify.
  const float range = magnet ? kMagnetRange : leader != nullptr ? leader->pickupRange : 0.0f;
  const Vec4 at = *d->GetPos();

  CCharMgr* nearest = nullptr;
  float best = kFarthest;
  for (const int32_t member : scene->ActiveParty) {
    CCharMgr* c = member >= 0 && member < kPartyMemberCount ? game->partyChars.entries[member].character : nullptr;
    if (c == nullptr || c->kind != 1) continue;
    const Vec4 q = *c->GetPos();
    // Range is tested per axis, so with the magnet a member 12 away on both x and y qualifies at
    // about 17 units. The nearest is then chosen by horizontal distance alone.
    if (std::fabs(q.x - at.x) > range || std::fabs(q.y - at.y) > range || std::fabs(q.z - at.z) > range) continue;
    const float dx = q.x - at.x, dy = q.y - at.y;
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = c;
    }
  }
  if (nearest == nullptr) {
    endCheck();
    return;
  }

  const Vec4 q = *nearest->GetPos();
  const Vec4 v = q.Sub(at);
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  const float full = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A piece exactly on the character gets a zero direction instead of a division by zero.
  const Vec4 u = full > 0.0f ? Vec4::Vec4XYZW(v.x / full, v.y / full, v.z / full, 0.0f) : Vec4{};
  const float k = magnet ? kMagnetPull : (leader != nullptr ? leader->pickupRange : 0.0f) * kRangePull;
  // The pull weakens beyond 4 horizontal units. With a pickupRange of 3, k is about 1, so at
  // distance 8 the divisor is 2 and s about 0.5. With the magnet s reaches the cap of 1 anywhere
  // in its range.
  float s = std::clamp(k / std::max(1.0f, 0.25f * length), -1.0f, 1.0f);
  const auto motion = static_cast<DebrisMotion>(d->GetMotionState());
  // Applied after the clamp, so a piece still in motion is pulled by at most 0.1.
  if (motion != DebrisMotion::Settled && motion != DebrisMotion::Resting) s *= 0.1f;
  // Never past the character: each component at most what is left of it.
  const auto cut = [](float step, float left) { return std::fabs(step) > std::fabs(left) ? left : step; };
  const float tick = static_cast<float>(GetFrameStep());
  Vec4* pos = d->GetPos();
  pos->x += cut(u.x * s, v.x) * tick;
  pos->y += cut(u.y * s, v.y) * tick;
  pos->z += cut(u.z * s, v.z) * tick;

  // Uses the position from before this step, so a piece that arrives now is collected on a later
  // call.
  const bool inside = std::fabs(q.x - at.x) <= kCollectHalf && std::fabs(q.y - at.y) <= kCollectHalf &&
                      q.z >= at.z - kCollectBelow && q.z <= at.z + kCollectHalf;
  if (!inside) return;
  // The id and position are read after this, so End must leave the object in place.
  d->End();
  const auto item = static_cast<int32_t>(d->GetItemId());
  const MemberBlock* block = BlockOf(*scene, nearest);
  if (item >= kCoinFirst && item <= kCoinLast && block != nullptr && block->equipEffects[kCoinsBecomeExp] > 0) {
    // Coins 660 to 667 give n from 1 to 8 and n cubed experience: 660 gives 1, 662 gives 27, 667
    // gives 512. The coin is then not gained as an item.
    const auto n = static_cast<uint32_t>(item - (kCoinFirst - 1));
    if (CGLOBAL* global = GetGlobalObject(); global != nullptr) global->AtodePush(kAtodeAwardExp, n * n * n, kAtodeNow);
  } else if (scene->GainItem(item) != 0) {
    if (const ItemRecord* record = scene->GetItemRecord(item); record != nullptr) {
      char line[kMessageLogLineBytes];
      StrFormat(line, GetText(kTextPicked), static_cast<int16_t>(record->iconNo), record->name);
      scene->AddTextLog(0, line, static_cast<uint32_t>(-1));
    }
  }
  game->soundTable.PlaySEOrVoiceAt(kPickSound, &d->GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
}
