// The action markers of the field: what the leader can act on, the one it
// faces or the player touches, its sight and prompt, and the action played
// out once started; and the sight over the monster in focus.
#include <cmath>
#include <cstring>

#include "actor/char_mgr.h"
#include "core/sys/str_format.h"
#include "core/table/number.h"
#include "core/table/text_db.h"
#include "effect/efx_library.h"
#include "effect/notice_popup.h"
#include "effect/target_sight.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "render/sprite_math.h"
#include "shell/frame_step.h"
#include "shell/global.h"

namespace {

constexpr uint32_t kStateHeld = 0x401;  // an event holds the field, or an action plays out
constexpr int32_t kKindBox = 1;
constexpr int32_t kKindGimmick = 3;
constexpr uint32_t kKindMonster = 4;
constexpr float kMonsterNear = 8.0f;
// A marker whose radius is at or below this has no distance limit.
constexpr float kAnyDistance = 0.1f;
constexpr float kTouchReachSquared = 1024.0f;  // 32 pixels
constexpr float kNoScore = 999999.0f;

constexpr int32_t kTextBoxPrompt = 238;
constexpr int32_t kTextPrompt = 239;
constexpr int32_t kTextGimmickPrompt = 240;
constexpr int32_t kPromptIcon = 103;
constexpr int32_t kPromptSlot = 3;
constexpr int32_t kPromptSound = 27;

// Sight styles.
constexpr int32_t kSightPrompt = 11;
constexpr int32_t kSightOther = 12;
constexpr int32_t kSightElsewhere = 13;
constexpr float kSightPromptSize = 2.0f;
constexpr float kSightOtherSize = 1.75f;

// Playing out.
constexpr int32_t kStepWalk = 100;
constexpr int32_t kStepCast = 50;
constexpr int32_t kCharWalker = 3;
constexpr int32_t kCharCaster = 5;
constexpr float kWalkerSpeed = 1.5f;
constexpr float kCasterSpeed = 0.55f;
constexpr int32_t kEffectCastBeam = 115145;
constexpr int32_t kEffectCastHit = 115150;
constexpr int32_t kEffectCastStart = 116865;
constexpr int32_t kEffectWalkerHit = 110130;

// The focus sight and its touch region.
constexpr uint32_t kNoticeTicks = 70;
constexpr int32_t kFocusRegion = 6507;

// A filter of -1 fits whatever the leader is, even with no leader at all. Other values need a
// leader whose typeCode is equal.
bool FilterFits(int32_t filter, const CCharMgr* leader) {
  return filter == -1 || (leader != nullptr && filter == leader->typeCode);
}

// A marker bound to a model node follows it: elements 12 to 14 of the node's world matrix are its
// translation, read anew on each call. The stored position counts only without a node.
Vec4 MarkerPosition(const GameMain::ActionPrompt& e) {
  if (e.node == nullptr) return e.position;
  const float* t = &e.node->m_world.m[12];
  return {t[0], t[1], t[2], 1.0f};
}

float HorizontalDistanceSquared(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The touch of this tick: mode 1 a tap, 2 a drag, 0 none.
int32_t TouchPoint(float* x, float* y) {
  *x = *y = -100.0f;
  // Taps come before drags and drags before holds. With no touch the point stays at -100, -100.
  CGLOBAL* global = GetGlobalObject();
  if (global == nullptr) return 0;
  const TouchGesture& g = global->gesture;
  if (g.tapped != 0) {
    g.GetTapPos(x, y);
    return 1;
  }
  if (g.dragState != kGestureIdle) {
    g.GetTouchPos(x, y);
    // A drag that has just ended counts as a tap, so lifting the finger over a marker confirms it,
    // while a drag still under way only points at it.
    return g.dragState == kGestureEnded ? 1 : 2;
  }
  if (g.holdState != kGestureIdle) {
    g.GetTapPos(x, y);
    return 1;
  }
  return 0;
}

// The nearest kind-3 marker to the leader, and whether it may be prompted.
struct Gimmick {
  int32_t index = -1;
  float distance = 0.0f;
  bool eligible = false;

  void Offer(int32_t i, const GameMain::ActionPrompt& e, const Vec4& leader, bool canPrompt) {
    // The distance is measured to the target character, not to the marker's own position, so a
    // marker without a target cannot take part.
    if (e.target == nullptr) return;
    const Vec4& p = *e.target->GetPos();
    const float dx = p.x - leader.x, dy = p.y - leader.y, dz = p.z - leader.z;
    const float d = dx * dx + dy * dy + dz * dz;
    // On equal distances the marker offered first stays.
    if (index >= 0 && d >= distance) return;
    index = i;
    distance = d;
    // The flag belongs to the nearest marker alone: a nearer one that may not be prompted replaces
    // a farther one that may, and then no kind-3 marker is prompted.
    eligible = canPrompt;
  }
};

}  // namespace

// Runs in one of two ways. While the field is held it only plays out a started action and returns
// before the countdowns, so the markers do not age. Otherwise it ages them, picks one index at
// most for the leader, and publishes that marker in currentAction and promptedTarget.
void GameMain::UpdateActionMarkers() {
  CCharMgr* leader = game->ControlledCharacter;
  if ((game->EventStateBits & kStateHeld) != 0) {
    if (currentAction.started == 0 || leader == nullptr || currentAction.target == nullptr) return;
    CCharMgr* target = currentAction.target;
    const Vec4 at = *target->GetPos();
    // The party turns to the target.
    for (int32_t slot : ActiveParty) {
      if (slot < 0 || slot >= kPcCount) continue;
      CCharMgr* member = game->partyChars.entries[slot].character;
      if (member == nullptr || member == leader) continue;
      const Vec4& p = *member->GetPos();
      // Matches the facing vector (sin yaw, -cos yaw) used further down. For a target straight
      // along +y the arctangent is 0, the yaw is pi, and the facing comes out as (0, 1).
      member->motion.yaw = std::atan2(-(at.x - p.x), at.y - p.y) + 3.14159265f;
    }
    leader->actionWait = 0.0f;
    const Vec4 from = *leader->GetPos();
    const float distance = std::sqrt(HorizontalDistanceSquared(at, from) + (at.z - from.z) * (at.z - from.z));
    if (leader->actionStep == kStepWalk) {
      // Moving the step on to 101 makes this branch run once; the following ticks fall through to
      // the wait countdown.
      leader->actionStep = kStepWalk + 1;
      // Characters other than the two below have nothing to travel, so their action lands on the
      // next tick.
      currentAction.wait = 1;
      if (leader->typeCode == kCharWalker) {
        // The wait is the travel time at a fixed speed: 30 units at 1.5 per tick give 20 ticks. It
        // is kept at 1 or more, because a wait of 0 would skip the landing branch, which needs the
        // count to drop to 0.
        const int32_t ticks = RoundToInt(distance / kWalkerSpeed);
        currentAction.wait = ticks > 0 ? ticks : 1;
      } else if (leader->typeCode == kCharCaster) {
        const int32_t ticks = RoundToInt(distance / kCasterSpeed);
        currentAction.wait = ticks > 1 ? ticks : 1;
        const Vec4 angles{0.0f, 0.0f, std::atan2(-(at.x - from.x), at.y - from.y) + 3.14159265f, 0.0f};
        currentAction.effect = RequestEffect(kEffectCastBeam, &from, &angles, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, leader);
      }
    } else if (leader->actionStep == kStepCast) {
      leader->actionStep = kStepCast + 1;
      RequestEffect(kEffectCastStart, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    target);
    } else if (currentAction.wait <= 0) {
      // The landing is over or the wait is not set yet. The action stays alive as long as the
      // leader still plays this animation, and is closed on the first tick it plays another.
      if (std::strcmp(leader->GetAnimationName(-1), "ANI_GIMMICK") != 0) {
        game->EventStateBits &= ~kStateSceneFraming;
        currentAction.started = 0;
        currentAction.target = nullptr;
      }
    } else if (--currentAction.wait == 0) {
      if (leader->typeCode == kCharWalker) {
        RequestEffect(kEffectWalkerHit, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      target);
      } else if (leader->typeCode == kCharCaster) {
        EfxStopById(&game->efx, kEffectCastBeam, 1, 0);
        RequestEffect(kEffectCastHit, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      target);
      }
      switch (currentAction.kind) {
        case kKindBox:
          leader->motion.linked = target;
          // The check comes first because the cast is valid only for a real treasure box; a target
          // of another class still gets its event.
          if (target->IsTreasureBox() != 0) static_cast<CObjTBox*>(target)->ResetItem();
          game->RequestEvent(target->talkLabel, leader);
          break;
        // Ends with the landing effect alone. Without this case the kind would fall to the default
        // and request an event.
        case 2:
          break;
        case kKindGimmick:
          target->status.hp = 0.0f;
          EfxStopByOwner(&game->efx, target, 1, 0);
          target->ChangeAnimationByName("ANI_DEAD", -1, 1);
          if (target->dropEffect != 0)
            RequestEffect(target->dropEffect, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, target);
          break;
        default:
          game->RequestEvent(target->talkLabel, nullptr);
          break;
      }
    }
    return;
  }

  // 1. The touch of this tick.
  float touchX = 0.0f, touchY = 0.0f;
  const int32_t touchMode = TouchPoint(&touchX, &touchY);
  float bestTouch = kTouchReachSquared;
  float bestScore = kNoScore;
  int32_t chosen = -1;
  currentAction.touchChosen = 0;
  const Vec4 leaderPos = leader != nullptr ? *leader->GetPos() : Vec4{};
  Vec4 facing{0.0f, -1.0f, 0.0f, 0.0f};
  if (leader != nullptr) facing = {std::sin(leader->motion.yaw), -std::cos(leader->motion.yaw), 0.0f, 0.0f};

  // 2. Age the markers and choose among the leader's.
  Gimmick elsewhere;
  for (int32_t i = 0; i < kActionMarkers; ++i) {
    ActionPrompt& e = actionMarkers[i];
    // A marker lives only as long as its countdown is renewed. One set to 3 is handled on two
    // passes, and on the third it reaches 0 and is skipped.
    if (e.countdown <= 0 || --e.countdown == 0) continue;
    const Vec4 p = MarkerPosition(e);
    if (areaItemMark == 0 && leader != nullptr && FilterFits(e.filter, leader)) {
      if (e.radius > kAnyDistance && HorizontalDistanceSquared(p, leaderPos) > e.radius * e.radius) continue;
      const float dx = p.x - leaderPos.x, dy = p.y - leaderPos.y, dz = p.z - leaderPos.z;
      // The lowest score wins: squared distance, weighted by how far the marker lies off the
      // leader's facing. One unit straight ahead gives 0.01 * (2 - 1) = 0.01, one unit behind
      // gives 0.01 * (2 + 1) = 0.03.
      const float score = (dx * dx + dy * dy + dz * dz) * 0.01f * (2.0f - (facing.x * dx + facing.y * dy));
      if (touchMode == 0) {
        if (score < bestScore) bestScore = score, chosen = i;
        continue;
      }
      const float world[3] = {p.x, p.y, p.z};
      float screen[4] = {};
      WorldToScreen(world, screen, &camera.blocks[0], camera.GetViewMatrix());
      // The first test keeps the divisor at 1 or more before the depth is computed. Both are
      // written as negated ranges so that a NaN from the projection is rejected too.
      if (!(screen[3] >= 1.0f) || !(screen[2] / screen[3] >= -0.35f && screen[2] / screen[3] <= 1.0f)) continue;
      const float sx = screen[0] - touchX, sy = screen[1] - touchY;
      // While the screen is touched, the score plays no part. The limit starts at 1024, so a
      // marker 20 by 20 pixels away (800) can be chosen and one 24 by 24 away (1152) cannot.
      if (sx * sx + sy * sy < bestTouch) {
        bestTouch = sx * sx + sy * sy;
        chosen = i;
        if (touchMode == 1) currentAction.touchChosen = 1;
      }
    } else if (e.kind == kKindGimmick) {
      // Of the kind-3 markers that are not the leader's to use, only the nearest gets a sight, set
      // after the loop.
      elsewhere.Offer(i, e, leaderPos, false);
    } else {
      TargetSightSet(e.sightName, &p, 0.0f, kSightElsewhere, e.countdown == 5 ? 1 : 0);
    }
  }
  // 3.
  if (elsewhere.index >= 0) {
    const Vec4 p = MarkerPosition(actionMarkers[elsewhere.index]);
    TargetSightSet(actionMarkers[elsewhere.index].sightName, &p, 0.0f, kSightElsewhere, 0);
  }

  // 4. The prompt of the chosen marker.
  const CCharMgr* previous = promptedTarget;
  // Cleared ahead of the leader check, so that without a leader no action from the tick before
  // stays available.
  currentAction.target = nullptr;
  currentAction.kind = 0;
  currentAction.filter = -1;
  promptedTarget = nullptr;
  if (leader == nullptr) return;
  // Shows the prompt and publishes the marker as the current action. It runs once per tick at
  // most, since both callers demand the chosen index.
  const auto prompt = [&](const ActionPrompt& e, const Vec4& p, int32_t textId) {
    TargetSightSet(e.sightName, &p, kSightPromptSize, kSightPrompt, 0);
    char text[kNoticeTextBytes];
    // The texts come from data: the formatter takes the arguments by type
    // and stays within the buffer.
    if (textId == kTextPrompt)
      StrFormat(text, GetText(textId), kPromptIcon, e.target != nullptr ? e.target->typeName : "");
    else
      StrFormat(text, GetText(textId), kPromptIcon);
    PopupQueueAddText(kPromptSlot, text);
    if (e.target != previous) {
      const float at[3] = {p.x, p.y, p.z};
      game->soundTable.PlaySEOrVoiceAt(kPromptSound, at, 100, 0, 0, 0, 1.0f, 0);
    }
    currentAction.target = e.target;
    currentAction.kind = e.kind;
    currentAction.filter = e.filter;
    promptedTarget = e.target;
  };
  Gimmick gimmick;
  // Set when a marker of another kind is shown without its prompt; the kind-3 marker then gets no
  // prompt either.
  bool gimmicksHeld = false;
  bool monsterChecked = false, monsterNear = false;
  for (int32_t i = 0; i < kActionMarkers; ++i) {
    const ActionPrompt& e = actionMarkers[i];
    if (e.countdown <= 0 || !FilterFits(e.filter, leader) || e.owner != leader) continue;
    const Vec4 p = MarkerPosition(e);
    bool held = areaItemMark != 0 || i != chosen || leader->actionWait > 0.0f;
    if (!held && e.kind != kKindGimmick) {
      // The search around the leader is left until a marker has passed the cheaper tests. Kind-3
      // markers skip it, so a monster nearby does not hold them back.
      if (!monsterChecked) monsterNear = leader->FindObjectInBox(kMonsterNear, kKindMonster, 0) != 0;
      monsterChecked = true;
      held = monsterNear;
    }
    if (e.kind == kKindGimmick) {
      // Offered even when held: the nearest one decides, and it is prompted only if it is also the
      // chosen marker.
      gimmick.Offer(i, e, leaderPos, !held);
    } else if (held) {
      TargetSightSet(e.sightName, &p, kSightOtherSize, kSightOther, 0);
      gimmicksHeld = true;
    } else {
      prompt(e, p, e.kind == kKindBox ? kTextBoxPrompt : kTextPrompt);
    }
  }
  if (gimmick.index >= 0) {
    const ActionPrompt& e = actionMarkers[gimmick.index];
    const Vec4 p = MarkerPosition(e);
    if (gimmick.eligible && !gimmicksHeld) {
      prompt(e, p, kTextGimmickPrompt);
      // Written for kind 3 only; the shared prompt leaves this field untouched.
      currentAction.detail = e.detail;
    } else {
      TargetSightSet(e.sightName, &p, kSightOtherSize, kSightOther, 0);
    }
  }
}

void GameMain::UpdateTargetFocus() {
  // Runs ahead of the focus check, whose early return would otherwise stop the clock. A positive
  // notice lasts until the frame steps add up to 70, then both fields return to 0.
  if (commandModeNotice > 0) {
    ++commandModeNotice;
    commandModeClock += static_cast<float>(GetFrameStep());
    if (commandModeClock >= static_cast<float>(kNoticeTicks)) {
      commandModeNotice = 0;
      commandModeClock = 0.0f;
    }
  }
  CCharMgr* focus = focusObject;
  // A monster whose hp has fallen below 1 keeps its sight until its death fade has run out.
  const bool shown = focus != nullptr && (focus->kind & kKindMonster) != 0 && focus->motion.activityLevel != 0.0f &&
                     (focus->status.hp >= 1.0f || focus->motion.deathFade > 0.0f) && (game->EventStateBits & kStateHeld) == 0;
  if (!shown) {
    // The focus is dropped and not merely hidden, so it does not come back by itself when an event
    // ends.
    focusObject = nullptr;
    return;
  }
  // Id 42 gives "ifm00042". Even an 11-character negative number fits: 3 + 11 + the end make 15
  // bytes.
  char name[16];
  StrFormat(name, "ifm%05d", focus->displayId);
  TargetSightSet(name, focus->GetPos(), kSightPromptSize, 0, 0);
  if (CGLOBAL* global = GetGlobalObject()) {
    // The rectangle runs from 8, 19 to 144, 87 and is set again on each tick that shows the sight.
    global->gesture.SetTouchRegionRect(kFocusRegion, 8.0f, 19.0f, 8.0f + 136.0f, 19.0f + 68.0f);
    global->gesture.EnableTouchRegion(kFocusRegion, 1, 0);
  }
}
