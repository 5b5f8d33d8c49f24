// The leader's tick of input: the stick and the logical actions turned into
// movement, locomotion animations, attacks, dodges, guard, the dash with
// its tool, the charge, the struggle, gimmicks, talk and the world map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "actor/char_atari.h"
#include "actor/contact_table.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "actor/game_state.h"
#include "actor/prompts.h"
#include "combat/gauge_gain.h"
#include "combat/lock_on.h"
#include "combat/player_ai.h"
#include "combat/skills.h"
#include "field/interaction_point.h"
#include "core/math/math_constants.h"
#include "core/sys/str_format.h"
#include "core/table/text_db.h"
#include "effect/notice_popup.h"
#include "model/model_node.h"
#include "input/input_mgr.h"
#include "input/touch_gesture.h"
#include "platform/os.h"
#include "input/key_binding.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/global.h"

namespace {

using move::kKindMonster;
using move::kStateDashing;
using move::kStateSwimming;

constexpr uint32_t kFlagEventHold = 409;
constexpr uint32_t kFlagWorldMapBlockA = 412;
constexpr uint32_t kFlagExTrickle = 440;
constexpr uint32_t kFlagLeaderChangeAnyway = 446;
constexpr uint32_t kFlagSlowStick = 519;
constexpr uint32_t kFlagNoLeaderChangeA = 521;
constexpr uint32_t kFlagNoLeaderChangeB = 522;
constexpr uint32_t kFlagGimmickKind3 = 538;
constexpr uint32_t kFlagWorldMapBlockB = 557;

constexpr int16_t kToolSpawner = 744;
constexpr int16_t kToolExBoost = 743;
constexpr int32_t kWorldMapItem = 686;

constexpr uint32_t kActNoMove = 0x10;
constexpr uint32_t kActDashLocked = 0x40;
constexpr uint32_t kActNoAttackCharge = 0x20;
constexpr uint32_t kActChargeAttackAnyway = 0x40000;
constexpr uint32_t kActChargeStopA = 0x20000;
constexpr uint32_t kActChargeStopB = 0x80000;
constexpr uint32_t kActHeld = 0x100000;
constexpr uint32_t kActNoAvoid = 0x100040;
constexpr uint32_t kActNoGuard = 0x10100000;

constexpr float kDashFull = 150.0f;
constexpr float kDashRelease = 120.0f;
constexpr float kRightAngles3 = 2.3561947f;  // 135 degrees
// A hit node marked as the body (its contact entry gets the body flag).
constexpr uint32_t kBodyNode = 0x80;
// The flash move volume's height for a character without a head node.
constexpr float kFlashMoveHeadless = 1.5f;
constexpr int32_t kMessageLeaderChange = 33;
constexpr int32_t kFlashGlowEffect = 110570;
constexpr int32_t kDashGlowEffect = 100060;
// The under-water tool's two hint lines while swimming: the system text,
// the number it shows and the popup line.
constexpr int32_t kSwimTextA = 236, kSwimValueA = 112, kSwimSlotA = 4;
constexpr int32_t kSwimTextB = 237, kSwimValueB = 116, kSwimSlotB = 3;
constexpr int32_t kDashTrailEffect = 100065;
constexpr int32_t kTouchFirst = 6501;
constexpr int32_t kTouchLast = 6506;

float Step() { return static_cast<float>(GetFrameStep()); }

void CountDown(float& t) {
  if (t > 0.0f) t = std::max(0.0f, t - Step());
}

// The hit dispatch's recent hits on the character lose their frames, so the
// same attacks may reach it again at once.
void ClearRecentHits(CCharMgr& c) {
  for (CCharMgr::HitInterval& h : c.hitIntervals) h.frames = 0;
}

float Wrap(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

bool Is(const char* name, const char* a) { return name != nullptr && std::strcmp(name, a) == 0; }
template <typename... T>
bool IsAny(const char* name, T... names) {
  return (Is(name, names) || ...);
}

bool Triggered(const char* action) { return IsActionTrigger(action, 0); }
bool SkillHeld() { return IsActionHeld("SkillTrg", 0); }

bool AnyTouchAction(const GameMain& scene) {
  for (int32_t w : scene.menuRequests)
    if (w != 0) return true;
  return false;
}

// The start of a dash step: the dashing bit and the power cleared.
void EndDash(CPlayer& p, GameMain& scene) {
  scene.dashPower = 0.0f;
  p.motion.stateBits &= ~kStateDashing;
}

// A dash animation released at 120 power or more ends in its last part with
// a push along the heading.
void ReleaseDash(CPlayer& p, GameMain& scene, const char* a1) {
  if (IsAny(a1, "ANI_DASH_S", "ANI_DASH_L") && scene.dashPower >= kDashRelease) {
    p.RequestAnimationByName("ANI_DASH_E", -1, 1);
    p.motion.pushVector = p.motion.pushVector.Add(p.motion.lastMoveVector.Scale(1.2f));
  }
  EndDash(p, scene);
}

void DashEffect(CPlayer& p, GameMain& scene, int32_t id) {
  scene.RequestEffect(id, nullptr, nullptr, nullptr, &p.motion.worldCopy, &p, nullptr, nullptr, &p, nullptr, &p);
}

// 9. The tools in use: the spawner, the dash and the dash's scales.
void ControlTools(CPlayer& p, CGame& game, GameMain& scene, const Vec4& stick) {
  const int16_t tool = scene.ActiveFieldItem;
  const char* a1 = p.GetAnimationName(1);
  if (tool == kToolSpawner && scene.heldItemFlag != 0) {
    if (game.time.flag_b != 0 && game.time.count_b % 32 == 0 && crt::rand() % 1000 < 850) {
      int32_t kind = 661;
      if (crt::rand() % 1000 >= 500)
        kind = 660;
      else if (crt::rand() % 1000 < 200)
        kind = 662;
      scene.RequestSpawnObject(kind, p.GetPos(), 0x10000, 1.0f);
    }
  } else if (tool == kFieldItemDash && IsActionHeld("Avoid", 0)) {
    const bool moving = stick.x != 0.0f || stick.y != 0.0f;
    if (Is(a1, "ANI_DASH_E") && moving && (p.GetActFlags() & kActDashLocked) == 0) {
      p.ChangeAnimationByName("ANI_DASH_S", -1, 1);
      scene.dashPower = kDashFull;
      p.motion.yaw = p.motion.targetYaw = Wrap(CalcAngle2D(stick.x, stick.y) + kPi);
    } else if (IsAny(a1, "ANI_RUN", "ANI_WAIT", "ANI_DASH_S", "ANI_DASH_L") && moving) {
      p.motion.stateBits |= kStateDashing;
      if (scene.dashPower < 1.0f) scene.dashPower = 45.0f;
      scene.dashPower += Step() * p.timeScale * 2.0f;
      if (scene.dashPower >= kDashFull) {
        scene.dashPower = kDashFull;
        scene.SetScreenFade(0, 0.5f, 3);
        // At full power the dash shines on its model every 4 and 8 ticks.
        if (game.time.WholeTickFlag != 0) {
          if (game.time.WholeTickCount % 8 == 0) DashEffect(p, scene, kDashGlowEffect);
          if (game.time.WholeTickCount % 4 == 0) DashEffect(p, scene, kDashTrailEffect);
        }
      }
      if (!IsAny(a1, "ANI_DASH_S", "ANI_DASH_L")) p.RequestAnimationByName("ANI_DASH_S", -1, 1);
    } else {
      ReleaseDash(p, scene, a1);
    }
  }
  if (tool != kFieldItemDash || !IsActionHeld("Avoid", 0)) ReleaseDash(p, scene, a1);
  float f = scene.dashPower / kDashFull;
  if (tool != kFieldItemDash) f *= 0.75f;
  scene.dashAnimScale = 1.0f + 0.6f * f * f;
  scene.dashMoveScale = 1.0f + f * f;
}

// The gimmick the leader stands at; false when its type code is another
// character's (the press falls through to the world map).
bool UseGimmick(CPlayer& p, CGame& game, GameMain& scene) {
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CCharMgr* c = PartySlotChar(game, scene, slot);
    if (c == nullptr || c->motion.position.x < -50000.0f) continue;
    const char* rest = (c->motion.stateBits & kStateSwimming) != 0 ? "ANI_SWIM_S"
                       : c->motion.weaponDrawn != 0                ? "ANI_DISARM"
                                                                   : "ANI_WAIT";
    c->ChangeAnimationByName(rest, -1, 1);
    c->ResetMoveState(1);
  }
  GameMain::GimmickSlot& g = scene.gimmick;
  g.pending = 0;
  if (g.typeCode == p.typeCode) {
    ClearInputEdges();
    game.flags.words[kFlagGimmickKind3] = g.kind == 3 ? 1 : 0;
    p.ChangeAnimationByName("ANI_GIMMICK", -1, 1);
    Vec4 point = GetInteractionPoint(*g.object);
    if (g.matrix != nullptr)
      point = Vec4::Vec4XYZW(g.matrix->m[12], g.matrix->m[13], g.matrix->m[14], 1.0f);
    else if (g.kind >= 1 && g.kind <= 3)
      point = *g.object->GetPos();
    const Vec4 d = point.Sub(p.motion.position);
    p.motion.yaw = p.motion.targetYaw = Wrap(CalcAngle2D(d.x, d.y) + kPi);
    g.busy = 1;
    g.second = 0;
    game.EventStateBits |= 0x400;
    return true;
  }
  if (g.typeCode == -1) {
    ClearInputEdges();
    SetKeyPrompt(scene.keyPrompts, 4, 10, 20.0f);
    game.RequestEvent(g.event, &p);
    return true;
  }
  return false;
}

// The world-map item from the field; true when the press was taken.
bool WorldMapPress(CPlayer& p, CGame& game, GameMain& scene) {
  const auto flag = [&game](uint32_t id) { return game.flags.GetFlag(id) != 0; };
  if (!Triggered("WorldMap") || flag(kFlagWorldMapBlockA) || flag(kFlagWorldMapBlockB) ||
      flag(kFlagNoLeaderChangeA) || flag(kFlagNoLeaderChangeB))
    return false;
  if (UseItem(scene, kWorldMapItem, &p) != 0) {
    game.EventStateBits |= 0x1;
    for (int32_t slot = 0; slot < kActivePartySlots; ++slot)
      if (CCharMgr* c = PartySlotChar(game, scene, slot); c != nullptr) c->ResetMoveState(0);
  }
  ClearInputEdges();
  return true;
}

// The flash move volume: the character's body volume where the dodge starts
// (a sphere or column hit node of one of its contact entries), standing as
// high as its head above its model; an enemy attack reaching it in the next
// ticks is a flash move. True when an entry gave one.
bool RecordFlashMove(CPlayer& p) {
  ContactLockGuard lock(false);
  bool recorded = false;
  for (int32_t i = 0; i < p.atariCount; ++i) {
    const ModelNode* n = p.atariList[i] != nullptr ? p.atariList[i]->node : nullptr;
    if (n == nullptr || (n->m_attr & kBodyNode) == 0 ||
        (n->m_attr & (kAttrCollisionSphere | kAttrCollisionCylinder)) == 0)
      continue;
    p.flashMove.position = ContactOrigin(n);
    p.flashMove.size = ContactSphereRadius(n);
    p.flashMove.height = kFlashMoveHeadless;
    if (p.xform.headNode != nullptr && p.motion.model != nullptr) {
      Vec4 head, model;
      p.xform.headNode->m_world.GetTranslation(head);
      p.motion.model->m_world.GetTranslation(model);
      p.flashMove.height = head.z - model.z;
    }
    recorded = true;
  }
  return recorded;
}

// The dodge: a step toward the stick (or the near monster target), the
// chain's window and, on the chain's first step, the flash move of an
// attack that touches the character.
void Dodge(CPlayer& p, CGame& game, GameMain& scene, const Vec4& stick, int32_t rawX, int32_t rawY) {
  SetKeyPrompt(scene.keyPrompts, 7, 10, 20.0f);
  scene.stanceTimer = std::max(150.0f, scene.stanceTimer);
  float dir = 0.0f;
  if (rawX == 0 && rawY == 0) {
    dir = p.motion.targetYaw;
    CCharMgr* t = p.motion.target;
    if (t != nullptr && (t->kind & kKindMonster) != 0) {
      const Vec4 d = t->motion.position.Sub(p.motion.position);
      if (d.x * d.x + d.y * d.y < 144.0f) {
        dir = CalcAngle2D(d.x, d.y) + kPi;
        p.motion.yaw = p.motion.targetYaw = Wrap(dir);
      }
    }
  } else {
    dir = CalcAngle2D(stick.x, stick.y) + kPi;
  }
  dir = Wrap(dir);
  if ((p.motion.stateBits & kStateSwimming) != 0) {
    p.ChangeAnimationByName("ANI_SWIM_STEP", -1, 1);
    p.motion.yaw = p.motion.targetYaw = dir;
    return;
  }
  if (++p.dodgeCount == 1) {
    p.dodgeWindow = 10.0f;
    if (p.dodgeCooldown <= 0.0f && game.flags.GetFlag(kFlagEventHold) == 0 && RecordFlashMove(p))
      p.dodgeCooldown = 4.0f;
  } else {
    p.dodgeWindow = 7.0f;
    p.dodgeCount = 2;
  }
  const float d = Wrap(dir - p.motion.yaw);
  if (std::fabs(d) <= kRightAngles3) {
    p.ChangeAnimationByName("ANI_STEP_F", -1, 1);
    p.motion.yaw = p.motion.targetYaw = dir;
  } else {
    p.ChangeAnimationByName("ANI_STEP_B", -1, 1);
    p.motion.yaw = p.motion.targetYaw = Wrap(dir + kPi);
  }
  game.soundTable.PlaySEOrVoiceAt(scene.restrictedMode != 0 ? 704 : 23, &p.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
  p.motion.lastVelocity = Vec4{};
  p.motion.moveVector = Vec4{};
  p.motion.lastMoveVector = Vec4{};
  p.turnEnabledAny = 1;
  p.layers[0].turnEnabled = p.layers[1].turnEnabled = 1;
  p.dodgeYaw = dir;
}

// A line of the under-water tool's hints; a line queued already is not
// queued twice.
void SwimPopup(int32_t textId, int32_t value, int32_t slot) {
  char text[kNoticeTextBytes];
  // The text comes from data: the formatter takes the argument by type and
  // stays within the buffer.
  StrFormat(text, GetText(textId), value);
  PopupQueueAddText(slot, text);
}

// 13 to 17: steering, the stick's state, the selected target, locomotion
// and the presses.
void ControlActions(CPlayer& p, CGame& game, GameMain& scene, const Vec4& stick, float x, float y, int32_t rawX,
                    int32_t rawY, bool slowStick, bool& attackStarted) {
  const auto flag = [&game](uint32_t id) { return game.flags.GetFlag(id) != 0; };
  const uint32_t act = p.GetActFlags();
  // 13. Steering.
  if ((act & kActNoMove) == 0) {
    p.SetMoveVector(stick.x, stick.y, 0.0f);
  } else {
    if (p.aiState != AI_CHANT && p.turnEnabledAny == 0 && std::fabs(stick.x) + std::fabs(stick.y) > 0.0001f)
      p.motion.targetYaw = Wrap(CalcAngle2D(stick.x, stick.y) + kPi);
    x = y = 0.0f;
  }
  // 14. Stick state.
  const bool centred = std::fabs(x) / 127.0f + std::fabs(y) / 127.0f < 0.00001f;
  const float rx = static_cast<float>(rawX), ry = static_cast<float>(rawY);
  p.motion.runFlag = ((x * x + y * y) / (127.0f * 127.0f) >= 0.5f ||
                  (slowStick && (rx * rx + ry * ry) / (127.0f * 127.0f) >= 0.5f))
                     ? 1
                     : 0;
  // 15. Selected target.
  if (game.ControlledCharacter == &p) {
    if (Triggered("TargetChange")) {
      CycleSelectedTarget(-1);
    } else if (Triggered("TargetChangeRev")) {
      CycleSelectedTarget(1);
    } else if (IsActionLongHeld("TargetChange", 0) || IsActionLongHeld("TargetChangeRev", 0)) {
      scene.selectedTarget = nullptr;
    } else if (scene.selectedTarget != nullptr) {
      const Vec4 d = scene.selectedTarget->motion.position.Sub(p.motion.position);
      if (d.x * d.x + d.y * d.y + d.z * d.z > 900.0f) scene.selectedTarget = nullptr;
    }
  }
  if (p.aiState == AI_CHANT) return;
  // 16. Locomotion.
  const char* anim = p.GetAnimationName(-1);
  const bool swimming = (p.motion.stateBits & kStateSwimming) != 0;
  if (swimming) {
    if (scene.ActiveFieldItem == kFieldItemUnderWater) {
      SwimPopup(kSwimTextA, kSwimValueA, kSwimSlotA);
      SwimPopup(kSwimTextB, kSwimValueB, kSwimSlotB);
    }
    if (!IsAny(anim, "ANI_SWIM_STEP", "ANI_SWIMATK", "ANI_SWIMTAMEATK")) {
      const char* want = centred ? "ANI_SWIM_S" : "ANI_SWIM_L";
      if (!Is(anim, want)) p.ChangeAnimationByName(want, -1, 1);
    }
  } else if (IsAny(anim, "ANI_SWIM_S", "ANI_SWIM_L", "ANI_SWIM_STEP")) {
    p.ChangeAnimationByName("ANI_SWIM_E", -1, 1);
  } else if ((p.motion.stateBits & kStateDashing) != 0) {
    // the dash plays its own animations
  } else if (p.slideStarted != 0 && p.motion.grounded != 0) {
    const float heading = centred ? p.motion.yaw
                                  : CalcAngle2D(p.motion.moveVector.x, p.motion.moveVector.y) + kPi;
    const float d = Wrap(heading - p.motion.yaw);
    p.RequestAnimationByName(d > 0.34907f ? "ANI_SLIDE_R" : d < -0.34907f ? "ANI_SLIDE_L" : "ANI_SLIDE", -1, 1);
  } else {
    if (IsAny(anim, "ANI_SLIDE", "ANI_SLIDE_L", "ANI_SLIDE_R")) {
      p.motion.targetYaw = p.motion.yaw;
      p.ChangeAnimationByName("ANI_SLIDE_END", -1, 1);
    }
    const char* loco = centred ? "ANI_WAIT" : p.motion.runFlag != 0 ? "ANI_RUN" : "ANI_WALK";
    if (p.attackFlagAny == 0) {
      for (int32_t layer : {1, 0}) {
        if (layer == 1 && p.motion.layerNode[1] == nullptr) continue;
        if (p.motion.grounded == 0) {
          const int r = p.RequestAnimationByName("ANI_JUMP", layer, 1);
          if (r == 0 && !Is(p.GetAnimationName(layer), "ANI_JUMP")) p.RequestAnimationByName(loco, layer, 1);
        } else {
          p.RequestAnimationByName(loco, layer, 1);
        }
      }
    }
  }

  // 17. The presses.
  bool acted = false;
  const bool hp = p.status.hp >= 1.0f;
  const bool touch = AnyTouchAction(scene);
  bool guardPass = false;
  if (IsActionRapid("Guard", 0) && scene.restrictedMode == 0 && !SkillHeld() && Is(anim, "ANI_GUARD")) {
    // a. Guard held.
    p.dodgeCooldown = -30.0f;
    p.attackRequest = p.avoidRequest = 0;
    acted = true;
    guardPass = true;
  }
  if (!guardPass) {
    // b. Skills.
    acted = ExtraSkillTrigger(&p) != 0;
    if (acted || IsSkillTriggerInput()) guardPass = true;
  }
  if (!guardPass) {
    // c. Avoid press.
    if (!SkillHeld() && Triggered("Avoid")) p.avoidRequest = 1;
    if ((act & kActNoAvoid) != 0) p.avoidRequest = 0;
    // d. Action, talk, world map and attack presses.
    const auto attackPress = [&] {
      if (hp && scene.restrictedMode == 0 && !SkillHeld() && Triggered("Attack")) p.attackRequest = 1;
    };
    GameMain::GimmickSlot& g = scene.gimmick;
    // The object the prompt search linked, while no monster is near.
    const CCharMgr* partner = p.motion.linked;
    if (hp && !touch) {
      const bool gimmickPress = (Triggered("Action") || g.pending != 0) && g.busy == 0 && g.object != nullptr;
      if (gimmickPress) {
        // A gimmick of another character falls through to the world map.
        if (UseGimmick(p, game, scene) || WorldMapPress(p, game, scene))
          acted = true;
        else
          attackPress();
      } else if ((Triggered("Attack") || Triggered("Enter")) && partner != nullptr && p.monsterFar != 0 &&
                 partner->talkLabel[0] != '\0' && std::strcmp(partner->talkLabel, "-") != 0) {
        SetKeyPrompt(scene.keyPrompts, 4, 10, 20.0f);
        if (!Is(anim, "ANI_HAGIHAGI")) game.RequestEvent(partner->talkLabel, &p);
        acted = true;
      } else if (WorldMapPress(p, game, scene)) {
        acted = true;
      } else {
        attackPress();
      }
    } else if (WorldMapPress(p, game, scene)) {
      acted = true;
    } else {
      attackPress();
    }
    // e. Attack.
    if (p.attackRequest > 0 && --p.attackRequest == 0 && !acted && !touch) {
      // The tap that made this attack draws no touch ripple.
      scene.tapSuppress = 1;
      attackStarted = true;
      if (!flag(kFlagEventHold)) {
        SetKeyPrompt(scene.keyPrompts, 4, 10, 20.0f);
        const bool member = (p.kind & 0xFF) == 1;
        if (p.layers[1].attackFlag == 0 && scene.chargeReady == 0) {
          scene.stanceTimer = std::max(150.0f, scene.stanceTimer);
          p.StartAttack();
          if (member) p.OnAttackInput();
          p.avoidRequest = 0;
        }
        if (scene.chargeReady != 0 && IsAny(anim, "ANI_DASH_S", "ANI_DASH_L", "ANI_DASH_E")) {
          p.ChangeAnimationByName("ANI_DASH_ATK", -1, 1);
          p.ClearCharge();
          p.avoidRequest = 0;
          attackStarted = false;
          scene.stanceTimer = std::max(150.0f, scene.stanceTimer);
          if (member) p.OnAttackInput();
        }
      }
      acted = true;
    }
    // f. Dodge.
    const AilmentState& ail = p.motion.ailments;
    if (p.avoidRequest > 0 && --p.avoidRequest == 0 && !acted && ail.timers[4] <= 0.0f &&
        ail.timers[kAilmentHalt] <= 0.0f && ail.timers[kAilmentHalt2] <= 0.0f) {
      Dodge(p, game, scene, stick, rawX, rawY);
      acted = true;
    }
  }
  // g. Guard.
  bool guardOpen = true;
  if (scene.guardLatch[0] != 0 || scene.guardLatch[1] != 0) {
    if (IsActionPadUp("Guard", 0))
      scene.guardLatch[0] = scene.guardLatch[1] = 0;
    else
      guardOpen = false;
  }
  const bool guardTrigger = Triggered("Guard");
  if (guardOpen && !acted && (p.GetActFlags() & kActNoGuard) == 0 && !flag(kFlagEventHold) &&
      scene.restrictedMode == 0 && !SkillHeld() && (guardTrigger || IsActionRapid("Guard", 0)) && !swimming) {
    if (guardTrigger) {
      SetKeyPrompt(scene.keyPrompts, 5, 10, 20.0f);
      if (p.guardSlowTimer > 0.0f) {
        ClearSlowMotion();
        RequestTimeScale(0.05f, 1);
      }
      p.guardWindow = 0.0f;
      if (p.dodgeCooldown <= 0.0f) {
        p.guardWindow = 7.0f;
        ClearRecentHits(p);
      }
      p.guardSlowTimer = 0.0f;
    }
    p.avoidRequest = p.attackRequest = 0;
    p.dodgeCooldown = -30.0f;
    if (p.HasAnimation("ANI_GUARD") != 0) p.ChangeAnimationByName("ANI_GUARD", -1, 1);
  }
}

// 18. The charge builds while no attack starts and is spent by the next.
void ControlCharge(CPlayer& p, CGame& game, GameMain& scene, const std::string& anim, bool attackStarted) {
  const bool swimming = (p.motion.stateBits & kStateSwimming) != 0;
  if (!attackStarted) {
    const uint32_t act = game.ControlledCharacter != nullptr ? game.ControlledCharacter->GetActFlags() : 0;
    if (game.flags.GetFlag(kFlagEventHold) == 0 && (act & (kActChargeStopA | kActChargeStopB)) == 0 &&
        !IsAny(anim.c_str(), "ANI_BOM1", "ANI_BOM2", "ANI_BOM3")) {
      scene.chargeCounter += Step();
      if (scene.chargeReady == 0) {
        if (static_cast<int32_t>(scene.chargeCounter) > 24) {
          scene.chargeReady = 1;
          scene.chargeCounter = 0.0f;
          p.ChargeReadyEffect();
          game.soundTable.PlaySEOrVoiceAt(19, &p.GetPos()->x, 100, 0, 0, 0, 1.0f, 0);
        }
        if (static_cast<int32_t>(scene.chargeCounter) > 7) p.ChargeBuildEffect();
      }
      if (scene.chargeReady != 0) p.ChargeHoldEffect();
    } else {
      p.ClearCharge();
    }
    return;
  }
  const uint32_t act = p.GetActFlags();
  if ((act & kActNoAttackCharge) == 0 || (act & kActChargeAttackAnyway) != 0 || swimming) {
    if (scene.chargeReady > 0) {
      p.attackSpeed = 1.0f;
      p.motion.weaponDrawn = 1;
      p.RequestAnimationByName(swimming ? "ANI_SWIMTAMEATK" : "ANI_TAMEATK1", -1, 1);
    }
    scene.chargeCounter = 0.0f;
    scene.chargeReady = 0;
  }
}

// 19. Mashing the stick and the buttons shortens a struggle.
void ControlStruggle(CPlayer& p, GameMain& scene, int32_t rawX, int32_t rawY) {
  float& timer = p.motion.ailments.timers[kAilmentFear];
  const float sx = static_cast<float>(rawX), sy = static_cast<float>(rawY);
  if ((p.GetActFlags() & kActHeld) == 0 || p.motion.ailments.timers[kAilmentHalt2] > 0.0f) {
    scene.lastStick = Vec4::Vec4XY(sx, sy);
    scene.mashPower = 0.0f;
    return;
  }
  bool mashed = std::fabs(sx - scene.lastStick.x) + std::fabs(sy - scene.lastStick.y) > 127.0f;
  for (const char* a : {"SkillTrg", "Guard", "Action", "Attack", "Avoid", "Enter", "Back", "PartyChange",
                        "PartyChangeRev", "ExtraSkill", "ItemMenu"})
    mashed = mashed || Triggered(a);
  if (mashed)
    scene.mashPower += 3.0f;
  else
    scene.mashPower *= 0.5f;
  scene.lastStick = Vec4::Vec4XY(sx, sy);
  if (timer > 0.0f && scene.mashPower >= 3.0f) timer -= Step() * scene.mashPower;
}

// 20. The party's AI state bytes settle to 0 outside the states that last.
void ControlPartyAiStates(CPlayer& p, CGame& game, GameMain& scene) {
  for (int32_t slot = 0; slot < kActivePartySlots; ++slot) {
    CPlayer* c = AsPlayer(PartySlotChar(game, scene, slot));
    if (c == nullptr || (c->kind & 0xFF) != 1) continue;
    const uint8_t s = c->aiState;
    if (c == &p) {
      if (s != AI_CHANT) c->aiState = AI_FOLLOW;
    } else if (s != AI_FIGHT && s != AI_FETCH_ITEM && s != AI_BREAK_OBJECT && s != AI_CHANT && s != AI_SKILL) {
      c->aiState = AI_FOLLOW;
    }
  }
}

// 21. Regeneration, the blocked-move count and the lagging position, and
// layer 0 taking over layer 1's attack.
void ControlAftercare(CPlayer& p, CGame& game) {
  p.UpdateRegen();
  const Vec4& mv = p.motion.moveVector;
  const Vec4& hv = p.motion.lastMoveVector;
  if (std::fabs(mv.x) + std::fabs(mv.y) > 0.1f && std::fabs(hv.x) + std::fabs(hv.y) > 0.1f) {
    const Vec4 d = p.smoothedPos.Sub(p.motion.position);
    if (d.x * d.x + d.y * d.y + d.z * d.z < 0.001f) {
      if (p.blockedMoveCounter < 127.0f) p.blockedMoveCounter += Step();
    } else if (p.blockedMoveCounter > 0.0f) {
      p.blockedMoveCounter *= 0.5f;
    }
    p.smoothedPos = p.smoothedPos.Scale(0.8f).Add(p.motion.position.Scale(0.2f));
  } else if (p.blockedMoveCounter > 0.0f) {
    p.blockedMoveCounter *= 0.5f;
  }
  if (p.layers[0].animTime > 1.0f &&
      (p.attackFlagAny >= 2 || (p.attackFlagAny == 1 && Is(p.GetAnimationName(0), "ANI_WAIT"))))
    p.RequestAnimation(p.layers[1].curAnim, 0, 1);
  // The flash-guard glow: every other whole tick at the next glow node.
  if (p.flashGlowTimer > 0.0f || p.flashGlowOn != 0) {
    const auto tick = static_cast<int32_t>(game.time.GameTicks);
    if (p.flashGlowTick != tick) {
      if ((tick & 1) != 0) {
        ModelNode* nodes[4];
        int32_t count = 0;
        for (ModelNode* n : p.flashGlowNodes)
          if (n != nullptr) nodes[count++] = n;
        if (count > 0) {
          const Mat44& m = nodes[(tick / 2) % count]->m_world;
          const Vec4 at = Vec4::Vec4XYZW(m.m[12], m.m[13], m.m[14], 1.0f);
          if (GameMain* scene = GetGameMain())
            scene->RequestEffect(kFlashGlowEffect, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &p);
        }
      }
      p.flashGlowTick = tick;
    }
  }
}

// The HUD's touch buttons: camp, item menus, the minimap (while it is
// drawn) and the zoom slider (for 2.5 s after a zoom).
void ControlTouchButtons(CGame& game, GameMain& scene) {
  CGLOBAL* global = game.global;
  if (global == nullptr) return;
  TouchGesture& g = global->gesture;
  for (int32_t id = kTouchFirst; id <= kTouchLast; ++id) {
    if (g.FindTouchRegion(id) != nullptr) continue;
    if (g.AddTouchRegion(id) < 0) continue;
    TouchRegionDesc d{};
    d.id = id;
    d.param = id <= 6503 ? static_cast<uintptr_t>(19 + id - kTouchFirst) : 0;
    d.gestures = 8;
    d.x1 = d.y1 = d.x2 = d.y2 = -100.0f;
    g.SetTouchRegion(id, d);
  }
  const auto rect = [&g](int32_t id, float x1, float y1, float x2, float y2, bool on) {
    g.SetTouchRegionShape(id, 0);
    g.SetTouchRegionRect(id, x1, y1, x2, y2);
    g.EnableTouchRegion(id, on ? 1 : 0, 0);
  };
  rect(6501, 179.0f, 235.0f, 220.0f, 272.0f, true);
  rect(6502, 428.0f, 223.0f, 480.0f, 272.0f, true);
  rect(6503, 448.0f, 200.0f, 480.0f, 235.0f, true);
  // No button while the big map is up (shown mode 2) or the minimap is off (4).
  const bool minimap = scene.mapRecord.models[2] != nullptr && scene.timerMode == 0 &&
                       game.flags.GetFlag(kFlagLeaderChangeAnyway) == 0 &&
                       game.currentBoss == nullptr && game.minimapMode != 2 && game.minimapMode != 4 &&
                       (game.EventStateBits & 0x10) == 0;
  g.SetTouchRegionCircle(6504, 438.0f, 41.0f, 45.0f);
  if (TouchRegion* r = g.FindTouchRegion(6504)) r->param = 1;
  g.EnableTouchRegion(6504, minimap ? 1 : 0, 0);
  const bool zoom = platform::TickMs() - g.GetLastZoomTime() < 2500;
  rect(6505, 136.0f, 216.0f, 174.0f, 244.0f, zoom);
  g.SetTouchRegionGroup(6505, 24);
  rect(6506, 180.0f, 216.0f, 344.0f, 244.0f, zoom);
  g.SetTouchRegionGroup(6506, 25);
  for (int32_t id : {6505, 6506})
    if (TouchRegion* r = g.FindTouchRegion(id)) r->param = 0;
}

// 22. Every tick: the leader change, the camera and the stance timers.
void ControlEveryTick(CPlayer& p, CGame& game, GameMain& scene, bool controlled) {
  if (!SkillHeld() &&
      ((game.flags.GetFlag(kFlagNoLeaderChangeA) == 0 && game.flags.GetFlag(kFlagNoLeaderChangeB) == 0) ||
       game.flags.GetFlag(kFlagLeaderChangeAnyway) != 0)) {
    const int32_t request = Triggered("PartyChange") ? 1 : Triggered("PartyChangeRev") ? 2 : 0;
    if (request != 0) {
      SetKeyPrompt(scene.keyPrompts, 6, 10, 20.0f);
      scene.leaderChangeRequest = request;
    }
  }
  if (controlled) scene.camera.SetFollowPoint(&p.motion.lastGroundPoint, &p);
  p.UpdateCameraFraming(0);
  CountDown(scene.stanceTimer);
  CountDown(scene.stanceTimer2);
  scene.UpdateCommandMode();
}

}  // namespace

int CPlayer::Control(int32_t) {
  CGame* game = GetGame();
  GameMain* scene = GetGameMain();
  if (game == nullptr || scene == nullptr) return 1;
  const auto flag = [game](uint32_t id) { return game->flags.GetFlag(id) != 0; };
  const bool controlled = game->ControlledCharacter == this;
  AilmentState& ail = motion.ailments;

  // 1. Can act.
  const bool canAct = GetParam(2) >= 1.0f && ail.timers[kAilmentHalt] <= 0.0f && ail.timers[kAilmentHalt2] <= 0.0f;

  // 2. Save point.
  if (flag(kFlagEventHold) && scene->mapRecord.position.w > 0.5f) {
    scene->savePointPos = scene->mapRecord.position;
    std::memcpy(scene->savePointMap, scene->mapRecord.name, sizeof scene->savePointMap);
  }
  // 3. Exploration of the minimap.
  scene->UpdateExploration();
  // 4. A target that left play is forgotten.
  if (motion.target != nullptr && motion.target->kind == 0) motion.target = nullptr;
  // The leader is not engaged the way an AI-driven character is.
  engagementTimer = 0.0f;

  // 5. Timers.
  CountDown(guardWindow);
  CountDown(guardHitTimer);
  if (flashGlowTimer > 0.0f) flashGlowTimer = std::max(0.0f, flashGlowTimer - Step() * GetTimeScale());
  if (dodgeCooldown > 0.0f)
    dodgeCooldown = std::max(0.0f, dodgeCooldown - Step());
  else if (dodgeCooldown < 0.0f)
    dodgeCooldown = std::min(0.0f, dodgeCooldown + Step());
  if (motion.propWord3 == 0 && guardSlowTimer > 0.0f) {
    CountDown(guardSlowTimer);
    if (guardSlowTimer <= 0.0f) ClearRecentHits(*this);
  }

  // 6. Stick.
  const int32_t rawX = GetMoveAxisX(0);
  const int32_t rawY = GetMoveAxisY(0);
  float x = static_cast<float>(rawX);
  float y = static_cast<float>(rawY);
  const bool slowStick = flag(kFlagSlowStick);
  if (slowStick) {
    x *= 0.75f;
    y *= 0.75f;
  }
  Vec4 stick = Vec4::Vec4XYZ(x / 127.0f, -y / 127.0f, 0.0f);
  bool attackStarted = false;  // set when a normal attack starts this tick (step e)

  if (controlLockTime > 0.0f) {
    // Held in a grip: the input is not read, and nothing asks for a leader
    // change, since the character stays able to act.
    motion.target = nullptr;
  } else if (!canAct) {
    // 7. Cannot act: only a leader change is asked for.
    motion.target = nullptr;
    const char* top = GetAnimationName(-1);
    if (game->global != nullptr) {
      if (Is(top, "ANI_DEAD2")) {
        game->global->AtodePush(kMessageLeaderChange, 1, 0);
      } else if (ail.timers[kAilmentHalt] > 0.0f || ail.timers[kAilmentHalt2] > 0.0f ||
                 (!Is(top, "ANI_DEAD") && motion.deathTimer == 0.0f && motion.activityLevel > 0.0f)) {
        game->global->AtodePush(kMessageLeaderChange, 0, 0);
      }
    }
  } else {
    // 8. Camera space.
    float sx = stick.x, sy = stick.y;
    if (scene->camera.HoldInputDir(&sx, &sy) == 0) {
      stick.RotateZ(scene->camera.GetYaw());
      if (stick.x * stick.x + stick.y * stick.y > 1.0f) {
        const float len = std::sqrt(stick.x * stick.x + stick.y * stick.y);
        stick.x /= len;
        stick.y /= len;
      }
    } else {
      stick.x = sx;
      stick.y = sy;
    }
    ControlTools(*this, *game, *scene, stick);
    // 10. EX trickle.
    if (flag(kFlagExTrickle)) {
      scene->exTrickle += Step();
      while (scene->exTrickle >= 1.0f) {
        scene->exTrickle -= 1.0f;
        AddEXGauge(scene, 4, nullptr, nullptr, 1, 0);
        if (scene->ActiveFieldItem == kToolExBoost) AddEXGauge(scene, scene->heldItemFlag != 0 ? 24 : 10, nullptr, nullptr, 1, 0);
      }
    }
    // 11. Lock-on.
    LockOnStep(this);
    const uint32_t act = GetActFlags();
    if ((act & kActHeld) == 0 && aiState == AI_CHANT) {
      // 12. Chant.
      if (Triggered("Attack")) chantProgress += 2.0f * timeScale * Step();
      UpdateChant();
    } else {
      // The animation as locomotion found it; the charge reads the same.
      const std::string anim = GetAnimationName(-1);
      ControlActions(*this, *game, *scene, stick, x, y, rawX, rawY, slowStick, attackStarted);
      if (aiState != AI_CHANT) ControlCharge(*this, *game, *scene, anim, attackStarted);
      ControlStruggle(*this, *scene, rawX, rawY);
    }
    ControlPartyAiStates(*this, *game, *scene);
    ControlAftercare(*this, *game);
    ControlTouchButtons(*game, *scene);
  }
  ControlEveryTick(*this, *game, *scene, controlled);
  return 1;
}
