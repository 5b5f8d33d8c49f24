// How a party member follows the leader: the trail of waypoints the leader
// leaves where the straight line is lost, the point the member makes for,
// and its walk along the trail with speed, weaving, sway, hop, warp and
// the locomotion animation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "actor/move_common.h"
#include "actor/player.h"
#include "chardef/object_set.h"
#include "combat/player_ai.h"
#include "core/math/math_constants.h"
#include "core/memory/mem_alloc.h"
#include "core/table/number.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "shell/system_data.h"

namespace {

constexpr int32_t kAnimRun = 4;
constexpr int32_t kAnimWalk = 7;
constexpr int32_t kAnimJump = 14;
constexpr uint32_t kStateSwimming = 0x80000;
constexpr uint32_t kFlagWalkTogether = 519;
constexpr float kStopDist = 12.0f;
constexpr float kJumpRise = 1.0f;
constexpr float kWarpTicks = 60.0f;
constexpr float kFarSq = 400.0f;
constexpr float kBossReach = 9999.0f;
constexpr float kWeaveTurn = 0.34907f;

float TickStep() { return static_cast<float>(GetFrameStep()); }

// The horizontal heading of a vector; 0 for a zero vector, so that no NaN
// reaches a yaw.
float Heading(const Vec4& v) { return (v.x == 0.0f && v.y == 0.0f) ? 0.0f : CalcAngle2D(v.x, v.y); }

// The map mask of a party character's tests.
uint32_t FollowMask(CPlayer& p, const GameMain* scene) {
  uint32_t mask = ((p.motion.stateBits & 0x1000) != 0 || (p.GetActFlags() & 0x800000) != 0) ? 0x455u : 0x457u;
  if (p.status.sizeClass < 0 || (p.kind == 1 && scene != nullptr && scene->ActiveFieldItem == kFieldItemShrink))
    mask &= ~0x400u;
  return mask;
}

bool SegmentBlocked(GameMain& scene, const Vec4& from, const Vec4& to, uint32_t mask) {
  Vec4 move = to.Sub(from);
  move.w = 0.0f;
  return scene.TestMapCollision(&from, &move, nullptr, nullptr, mask, nullptr) != 0;
}

// Another character stands in the way toward q.
bool ContactToward(CPlayer& p, const Vec4& q) {
  Vec4 d = q.Sub(*p.GetPos());
  d.w = 0.0f;
  return p.ContactStep(0x20, 1, &d, 15, 0, nullptr, 0) != 0;
}

CCharMgr* Leader(CPlayer& p, CGame* game) {
  if (p.followed != nullptr) return p.followed;
  return game != nullptr ? game->ControlledCharacter : nullptr;
}

Vec4 Raised(const Vec4& v, float by) { return Vec4::Vec4XYZ(v.x, v.y, v.z + by); }

// Moves t toward r by at most `most`.
void EaseToward(Vec4& t, const Vec4& r, float most) {
  Vec4 d = r.Sub(t);
  d.w = 0.0f;
  const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(len > 0.0f)) return;
  const float s = std::min(len, most) / len;
  t.x += d.x * s;
  t.y += d.y * s;
  t.z += d.z * s;
}

FollowTrail* Tail(FollowTrail* head) {
  FollowTrail* t = head;
  while (t->next != nullptr) t = t->next;
  return t;
}

void LinkAfter(FollowTrail* t, const Vec4& q) {
  auto* node = static_cast<FollowTrail*>(MemAlloc(sizeof(FollowTrail), "flist"));
  if (node == nullptr) return;  // the trail keeps its shape
  *node = FollowTrail{q, 0, t, nullptr};
  t->next = node;
}

}  // namespace

void AppendFollowPoint(FollowTrail* head, const Vec4& q, const Vec4& from, uint8_t grounded, CCharMgr* owner) {
  FollowTrail* t = Tail(head);
  const Vec4 r = (t->prev != nullptr && t->prev->prev != nullptr) ? t->prev->prev->headPos : from;
  const float dx = t->headPos.x - q.x;
  const float dy = t->headPos.y - q.y;
  const float flatSq = dx * dx + dy * dy;
  if (grounded == 0 && t->headPos.z - q.z > kJumpRise) {
    t->jumpPoint = 1;
    if (flatSq < 0.25f) EaseToward(t->headPos, r, 0.5f);
    return;
  }
  if (q.z - t->headPos.z > kJumpRise) {
    if (flatSq < 4.0f) EaseToward(t->headPos, r, 2.0f);
    t->jumpPoint = 1;
    LinkAfter(t, q);
    return;
  }
  GameMain* scene = GetGameMain();
  CPlayer* p = owner != nullptr ? AsPlayer(owner) : nullptr;
  const uint32_t mask = p != nullptr ? FollowMask(*p, scene) : 0x457u;
  if (scene != nullptr && SegmentBlocked(*scene, r, q, mask)) {
    LinkAfter(t, q);
    return;
  }
  if (p != nullptr && p->motion.model != nullptr && ContactToward(*p, q)) return;
  t->headPos.x = q.x;
  t->headPos.y = q.y;
  t->headPos.z = q.z;
}

void AdvanceFollowTrail(FollowTrail* head) {
  FollowTrail* n = head->next;
  if (n == nullptr) return;
  head->headPos = n->headPos;
  RemoveFollowTrailNode(n);
}

void CPlayer::GetFollowPoint(Vec4* out) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  CCharMgr* leader = Leader(*this, game);
  if (leader == nullptr) {
    *out = *GetPos();
    return;
  }
  const Vec4 lp = *leader->GetPos();
  if (aiState == AI_FOLLOW || aiState == AI_FIGHT || aiState == AI_FETCH_ITEM || aiState == AI_BREAK_OBJECT) {
    *out = lp;
    return;
  }
  const int32_t s = scene->GetPartySlotOfChar(this);
  if (s < 0 || s > 3) {
    *out = lp;
    return;
  }
  Vec4 o = s <= 1 ? Vec4::Vec4XYZ(-1.33f, 1.0f, 0.0f) : s == 2 ? Vec4::Vec4XYZ(1.33f, 1.0f, 0.0f)
                                                          : Vec4::Vec4XYZ(0.0f, 2.0f, 0.0f);
  o.RotateZ(-leader->motion.yaw);
  Vec4 u = o;
  u.Normalize3();
  const float h = motion.mapCollisionSize;
  const Vec4 l = Raised(lp, h + 0.1f);
  const uint32_t mask = FollowMask(*this, scene);
  Vec4 move = u.Scale(h + 2.5f);
  move.z += 2.5f;
  move.w = 0.0f;
  Vec4 hit{};
  Vec4 point;
  if (scene->TestMapCollision(&l, &move, &hit, nullptr, mask, nullptr) != 0) {
    point = hit;
    float k = h;
    for (int32_t guard = 0; guard < 64; ++guard) {
      point = point.Sub(u.Scale(k));
      const Vec4 off = point.Sub(l);
      if (off.x * u.x + off.y * u.y + off.z * u.z < 0.0f) {
        *out = lp;
        return;
      }
      if (scene->MapHitSphere(&point, h, nullptr, mask, nullptr, nullptr) == 0) break;
      k += 0.25f;
    }
  } else {
    point = lp.Add(o);
  }
  const Vec4 top = Raised(point, 2.0f);
  Vec4 down = Vec4::Vec4XYZ(0.0f, 0.0f, -1000.0f);
  if (scene->TestMapCollision(&top, &down, &hit, nullptr, mask, nullptr) != 0) {
    *out = Raised(hit, 0.1f);
    out->w = 1.0f;
  } else {
    *out = lp;
  }
}

void CPlayer::UpdateFollowTrail() {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  CCharMgr* leader = Leader(*this, game);
  if (leader == nullptr) return;
  const float lift = 1.1f * leader->motion.mapCollisionSize;
  const uint32_t mask = FollowMask(*this, scene);
  const Vec4 p = Raised(*GetPos(), lift);

  // 1. Back off to where the member stood before its last move.
  if (SegmentBlocked(*scene, p, followTrail.headPos, mask) && ContactToward(*this, followTrail.headPos))
    PushFollowTrail(&followTrail, Raised(motion.previousPosition, lift), 0);

  // 2. The tail.
  Vec4 f;
  GetFollowPoint(&f);
  f = Raised(f, lift);
  lastFollowPoint = f;
  AppendFollowPoint(&followTrail, f, p, leader->motion.grounded, this);

  // 3. One random pair a tick.
  const int32_t i = ++trailTestFrom;
  const int32_t j = trailTestTo = trailTestTo + 1 + crt::rand() % 5;
  FollowTrail* a = GetFollowTrailNode(&followTrail, i);
  FollowTrail* b = GetFollowTrailNode(&followTrail, j);
  if (b != nullptr && ((a != nullptr && a->next == b) || followTrail.next == b)) b = nullptr;
  if (a == nullptr && b == nullptr) {
    trailTestTo = 0;
    trailTestFrom = -1;
    return;
  }
  // 4.
  Vec4 s = p;
  if (a != nullptr && a->next != nullptr) {
    s = a->headPos;
  } else {
    a = nullptr;
    trailTestFrom = -1;
  }
  Vec4 e;
  if (trailTestFrom > trailTestTo || b == nullptr || b == a || b->next == nullptr) {
    trailTestTo = trailTestFrom + 1;
    e = lastFollowPoint;
    b = nullptr;
  } else {
    e = b->headPos;
  }
  // 5. A clear sweep cuts the waypoints between.
  const float h = motion.mapCollisionSize;
  if (scene->MapHitCapsule(&s, &e, h + 0.01f, nullptr, mask, nullptr, nullptr, nullptr, 0) != 0) return;
  if (ContactToward(*this, e)) return;
  if (a != nullptr && b != nullptr) {
    TrimFollowTrail(a, b);
  } else if (a != nullptr) {
    if (a->next != nullptr && a->next->next != nullptr) PushFollowTrail(a->next->next, e, 1);
  } else if (b != nullptr) {
    FollowTrail* first = followTrail.next;
    if (first != nullptr && first != b) {
      TrimFollowTrail(first, b);
      RemoveFollowTrailNode(first);
    }
  } else {
    PushFollowTrail(&followTrail, e, 1);
  }
}

namespace {

// Squared distance with the z difference weighted by 0.25 (halved first).
float FlatterSq(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = (a.z - b.z) * 0.5f;
  return dx * dx + dy * dy + dz * dz;
}

bool Playing(CCharMgr& c, int32_t layer, int32_t anim) { return anim >= 0 && c.layers[layer].curAnim == anim; }

}  // namespace

void CPlayer::AIMove(int32_t guestFlag) {
  GameMain* scene = GetGameMain();
  CGame* game = scene != nullptr ? scene->game : nullptr;
  if (game == nullptr) return;
  const float step = TickStep();
  const int32_t slot = std::max(scene->GetPartySlotOfChar(this), 0);

  // 1. Distance scale and near factor.
  const float c = scene->partyEffectScale;
  float k = 1.0f - (1.0f - c) * (1.0f - c);
  k = k * k * k;
  float m = 2.0f;
  if (game->flags.GetFlag(kFlagWalkTogether) != 0) {
    m = 1.0f;
    k = static_cast<float>(slot * slot) * 0.2f * k;
  } else if (GetSystemData().UByte(kSysCommandMode) == 1) {
    m = 0.25f;
    k *= 0.2f;
  }

  // 2. The state's handler; following is below.
  switch (aiState) {
    case AI_FIGHT: AIFight(); break;
    case AI_FETCH_ITEM: FetchItem(); break;
    case AI_BREAK_OBJECT: BreakObject(); break;
    case AI_SKILL: AISkillUse(); break;
    case AI_FOLLOW: FollowLeader(guestFlag != 0, k, m); break;
    default: break;
  }
  FollowUpkeep(step, guestFlag != 0);
  ChooseLocomotion();
}

void CPlayer::FollowLeader(bool guest, float k, float m) {
  GameMain* scene = GetGameMain();
  CGame* game = scene->game;
  CCharMgr* leader = Leader(*this, game);
  if (leader == nullptr) return;
  const float step = TickStep();
  const bool boss = game->currentBoss != nullptr;
  const Vec4 pos = *GetPos();

  // 3. A reached waypoint gives way to the next.
  FollowTrail& head = followTrail;
  if (head.next != nullptr) {
    const Vec4 a = head.headPos.Sub(motion.previousPosition);
    const Vec4 b = pos.Sub(motion.previousPosition);
    const float dx = head.headPos.x - pos.x, dy = head.headPos.y - pos.y;
    const float d = dx * dx + dy * dy;
    if (a.x * b.x + a.y * b.y + a.z * b.z <= 0.0f && d < 1.0f) {
      if (d < 0.25f) {
        AdvanceFollowTrail(&head);
      } else if (!SegmentBlocked(*scene, Raised(pos, 1.0f), head.next->headPos, FollowMask(*this, scene)) &&
                 !ContactToward(*this, head.next->headPos)) {
        AdvanceFollowTrail(&head);
      }
    }
  }

  // 4. Another member's skill asks for a follow-up.
  if (followUpCeiling != 0) {
    const int32_t ceiling = followUpCeiling;
    followUpCeiling = 0;
    CCharMgr* old = motion.target;
    motion.target = nullptr;
    CCharMgr* found = AsCharMgr(scene->FindVisibleGaugeEnemy(this, boss ? kBossReach : 14.0f, 4, 0, 1));
    motion.target = found;
    if (found != nullptr && TryAISkill(3, ceiling) != 0)
      engageCount = std::max<int8_t>(engageCount, 3);
    else if (aiState != AI_SKILL)
      motion.target = old;
  }

  // 5.
  if (IsAttacking() != 0) return;

  // 6. Distance.
  Vec4 f;
  GetFollowPoint(&f);
  const Vec4 h = head.headPos;
  float d;
  bool converged;
  const int32_t dashE = AsPlayer(leader) != nullptr ? AsPlayer(leader)->playerAnims[kPlayerAnimDashE] : -1;
  if (scene->dashPower >= 150.0f || Playing(*leader, 0, dashE)) {
    d = std::max(f.DistSq3(h), pos.DistSq3(h));
    converged = f.DistSq3(h) < 0.1f;
  } else {
    d = std::max({FlatterSq(f, h), FlatterSq(pos, h), FlatterSq(pos, f)});
    converged = FlatterSq(f, h) < 0.1f;
  }

  if (d < k * kStopDist) {
    // 7. Stop.
    speedOverride = StepScale(speedOverride, 0.9f);
    if (speedOverride < 0.01f) motion.moveVector = Vec4{};
    idleTimerOn = 1;
  } else {
    // 8. Move toward the head.
    Vec4 dir = Vec4::Vec4XY(h.x - pos.x, h.y - pos.y);
    if (dir.x != 0.0f || dir.y != 0.0f) dir.Normalize3();
    if (!guest && game->flags.GetFlag(kFlagWalkTogether) == 0 && converged &&
        std::fabs(dir.x) + std::fabs(dir.y) > 0.001f) {
      const Vec4 before = dir;
      dir.RotateZ(weaveSide == 0 ? -kWeaveTurn * step : kWeaveTurn * step);
      const float r = motion.mapCollisionSize;
      const Vec4 probe = pos.Add(Vec4::Vec4XYZ(r * dir.x, r * dir.y, r * (2.0f * r + 1.0f + dir.z)));
      if (scene->MapHitSphere(&probe, r + 0.01f, nullptr, FollowMask(*this, scene), nullptr, nullptr) != 0)
        dir = before;
    }
    motion.moveVector = dir;
    if (guest) {
      const float keep = motion.turnSpeed;
      motion.turnSpeed = StepScale(keep, 0.2f);
      TurnMoveVector();
      motion.turnSpeed = keep;
    } else {
      TurnMoveVector();
    }
    const float r = 10.0f * m;
    if (r * 2.5f * k > d) {
      const float target = motion.maxSpeed * d * (10.0f / r) * motion.speedFactor * 0.1f;
      speedOverride = StepTowards(speedOverride, 0.9f, target);
      if (motion.currentSpeed > speedOverride) speedOverride = (motion.currentSpeed + speedOverride) * 0.5f;
    } else {
      const float over = std::min((d - r) * 10.0f / r, 40.0f);
      const float catchUp = std::max(0.0f, 3.0f * leader->motion.maxSpeed - motion.maxSpeed);
      speedOverride =
          StepTowards(speedOverride, 0.9f, catchUp * over * 0.025f + motion.speedFactor * motion.maxSpeed);
    }
  }

  // 9. After moving.
  if (!guest) {
    if (awayTime > kWarpTicks && leaderDistSq > (boss ? kBossReach : kFarSq)) {
      WarpBehindLeader();
      return;
    }
    CCharMgr* controlled = game->ControlledCharacter;
    const bool air = motion.grounded == 0 && controlled != nullptr && pos.z <= controlled->GetPos()->z + 0.1f;
    const bool wading = controlled != nullptr && (motion.stateBits & 0x8000000) != 0 &&
                        (controlled->motion.stateBits & 0x8000000) != 0;
    const int32_t l0 = layers[0].curAnim;
    const bool walking = Playing(*this, 0, cachedAnims[kAnimWalk]) || Playing(*this, 0, cachedAnims[kAnimRun]);
    if ((air || wading) && scene->evBox.HitTest(8, 0, &pos, 0.0f) < 0 && (motion.stateBits & kStateSwimming) == 0 && motion.verticalSpeed > -0.5f && walking &&
        l0 >= 0) {
      motion.grounded = 0;
      motion.verticalSpeed = 0.05f;
      motion.position.z += 0.2f;
      dodgeCount = 1;
      dodgeWindow = 1.0f;
      ChangeAnimationByName("ANI_STEP_F", -1, 1);
      motion.actFlagsAll |= 0x400;
      layers[0].actFlags |= 0x400;
      layers[1].actFlags |= 0x400;
      motion.targetYaw = dodgeYaw = motion.yaw;
    }
  } else {
    speedOverride = std::min(speedOverride, 1.3f * motion.maxSpeed);
    if (leaderDistSq > kFarSq) speedOverride = 0.0f;
  }
}

void CPlayer::FollowUpkeep(float step, bool guest) {
  GameMain* scene = GetGameMain();
  CGame* game = scene->game;
  // 10. Cooldown, engagement and the pending skill.
  if (aiState != AI_FIGHT) {
    if (GetActValue() == 0 && game->flags.GetFlag(409) == 0) aiSkillCooldown -= step * timeScale;
    if (aiState != AI_SKILL) engageCount = 0;
  }
  if (motion.target == nullptr) {
    fetchOrder = 0;
    pendingAISkill = 0;
    aiSkillWait = 0.0f;
    aiSkillWaitLimit = 0;
  }
  PointMove();
  // The weave side changes now and then.
  if (weaveTimer > 0.0f) weaveTimer = std::max(0.0f, weaveTimer - step);
  if (!(weaveTimer > 0.0f)) {
    const int32_t slot = scene->GetPartySlotOfChar(this);
    weaveSide = slot == 1 ? 0 : slot == 2 ? 1 : crt::rand() & 1;
    weaveTimer = 60.0f + static_cast<float>(crt::rand() % 60);
  }
  // The bump sway runs down, faster while it is large.
  if (status.hp >= 1.0f && game->ControlledCharacter != this && GetActValue() == 0 && swayTime > 0.0f) {
    swayTime -= step;
    for (float threshold : {100.0f, 85.0f, 70.0f})
      if (swayTime > threshold) swayTime -= step;
    swayTime = std::max(swayTime, 0.0f);
  } else {
    swayOn = 0;
    swayTime = 0.0f;
  }
  if (!guest && game->flags.GetFlag(kFlagWalkTogether) == 0 && swayOn != 0) {
    const float t = std::min(swayTime, 115.0f) - 30.0f;
    const float a = t <= 30.0f ? 0.17453f : t < 60.0f ? t / 30.0f * 0.17453f
                                                      : ((t - 60.0f) * 0.0043633f + 0.17453f) * t / 30.0f;
    motion.moveVector.RotateZ(weaveSide != 0 ? a * step : -a * step);
  }
}

void CPlayer::ChooseLocomotion() {
  // 11. The animation.
  if (aiState == AI_FIGHT && GetActValue() != 0) return;
  const int32_t wait = cachedAnims[kAnimWait];
  const bool known = objectSetTable != nullptr &&
                     objectSetTable->GetAnimeSetEntry(motion.objectSetIndex, layers[0].curAnim) != nullptr;
  if (!known || guardHold > 0.0f) RequestAnimation(wait, -1, 1);
  const bool moving = speedOverride != 0.0f && std::fabs(motion.moveVector.x) + std::fabs(motion.moveVector.y) >= 0.01f;
  const int32_t active = GetAnimation(-1);
  const int32_t swimS = playerAnims[kPlayerAnimSwimS];
  const int32_t swimL = playerAnims[kPlayerAnimSwimL];
  const int32_t swimStep = playerAnims[kPlayerAnimSwimStep];
  if ((motion.stateBits & kStateSwimming) != 0) {
    const bool swimAttack = active >= 0 && (active == swimStep || active == playerAnims[kPlayerAnimSwimAtk] ||
                                            active == playerAnims[kPlayerAnimSwimTameAtk]);
    if (swimAttack) return;
    const int32_t want = moving ? swimL : swimS;
    if (want >= 0 && active != want) ChangeAnimation(want, -1, 1);
    return;
  }
  if (active >= 0 && (active == swimS || active == swimL || active == swimStep)) {
    ChangeAnimationByName("ANI_SWIM_E", -1, 1);
    return;
  }
  const int32_t slide = playerAnims[kPlayerAnimSlide];
  const int32_t slideL = playerAnims[kPlayerAnimSlideL];
  const int32_t slideR = playerAnims[kPlayerAnimSlideR];
  if (slideStarted != 0) {
    const float a = moving ? Heading(motion.moveVector) + kPi : motion.yaw;
    const float d = WrapAngle(a - motion.yaw);
    RequestAnimation(d > kWeaveTurn ? slideR : d < -kWeaveTurn ? slideL : slide, -1, 1);
    return;
  }
  if (active >= 0 && active != wait && (active == slide || active == slideL || active == slideR)) {
    motion.targetYaw = motion.yaw;
    ChangeAnimationByName("ANI_SLIDE_END", -1, 1);
  }
  int32_t layer = -1;
  if (motion.grounded == 0) {
    const int32_t jump = cachedAnims[kAnimJump];
    bool a = false;
    if (GetActValue() == 0 && jump >= 0) {
      const int switched = RequestAnimation(jump, 1, 1);
      a = switched == 0 && layers[1].curAnim != jump;
      const int switched0 = RequestAnimation(jump, 0, 1);
      layer = (switched0 == 0 && layers[0].curAnim != jump) ? (a ? -1 : 0) : (a ? 1 : -1);
    }
  }
  const int32_t walk = cachedAnims[kAnimWalk];
  const int32_t run = cachedAnims[kAnimRun];
  const int32_t l0 = layers[0].curAnim;
  if (DashTool(moving)) return;
  if (l0 >= 0 && (l0 == playerAnims[kPlayerAnimDashS] || l0 == playerAnims[kPlayerAnimDashL] ||
                  l0 == playerAnims[kPlayerAnimDashE]))
    RequestAnimation(playerAnims[kPlayerAnimDashE], -1, 1);
  if (motion.grounded == 0) return;
  const float t0 = layers[0].animTime;
  if (moving) {
    if (speedOverride < motion.maxSpeed * 0.5f) {
      if (walk >= 0 && l0 != walk && !(l0 == run && t0 <= 5.0f)) {
        RequestAnimation(walk, layer, 1);
        layers[0].animTime = 0.0f;
      }
    } else if (run >= 0 && l0 != run && !(l0 == walk && t0 <= 5.0f)) {
      RequestAnimation(run, layer, 1);
      layers[0].animTime = 0.0f;
    }
  } else if ((l0 == walk || l0 == run) && l0 >= 0 && t0 > 5.0f) {
    if (wait >= 0) RequestAnimation(wait, layer, 1);
    layers[0].animTime = 0.0f;
  } else if (l0 == wait && wait >= 0 && (layers[1].curAnim == walk || layers[1].curAnim == run) &&
             layers[1].curAnim >= 0) {
    RequestAnimation(wait, 1, 1);
    layers[1].animTime = 0.0f;
  }
}

// Following a leader who dashes with the dash tool: the member dashes too,
// or ends its dash where the leader stands or stops.
bool CPlayer::DashTool(bool moving) {
  GameMain* scene = GetGameMain();
  CGame* game = scene->game;
  if (scene->ActiveFieldItem != kFieldItemDash) return false;
  const int32_t dashS = playerAnims[kPlayerAnimDashS];
  const int32_t dashL = playerAnims[kPlayerAnimDashL];
  const int32_t dashE = playerAnims[kPlayerAnimDashE];
  const int32_t l0 = layers[0].curAnim;
  const bool dashing = l0 >= 0 && (l0 == dashS || l0 == dashL || l0 == dashE);
  if (!(scene->dashPower > 75.0f || dashing) || !moving) return false;
  CCharMgr* leader = Leader(*this, game);
  CPlayer* lp = leader != nullptr ? AsPlayer(leader) : nullptr;
  const float step = TickStep();
  const bool leaderStill =
      leader == nullptr ||
      (leader->GetAnimation(-1) >= 0 && leader->GetAnimation(-1) == leader->cachedAnims[kAnimWait]) ||
      std::fabs(leader->motion.lastDisplacement.x) + std::fabs(leader->motion.lastDisplacement.y) < 0.1f * step;
  if ((l0 == dashE && dashE >= 0 && (GetActFlags() & 0x40) != 0) || leaderStill) {
    RequestAnimation(dashE, -1, 1);
  } else if (motion.maxSpeed > motion.currentSpeed) {
    const bool leaderEnds = lp != nullptr && dashE >= 0 && lp->layers[0].curAnim == lp->playerAnims[kPlayerAnimDashE];
    RequestAnimation(leaderEnds ? dashE : cachedAnims[kAnimRun], -1, 1);
  } else if (!(l0 >= 0 && (l0 == dashS || l0 == dashL))) {
    RequestAnimation(dashS, -1, 1);
  } else {
    RequestAnimation(l0, -1, 1);
    if (scene->dashPower >= 150.0f) {
      const int32_t beat = static_cast<int32_t>(game->time.count_b);
      for (const auto& [every, id] : {std::pair{8, 100060}, std::pair{4, 100065}})
        if (beat % every == 0)
          scene->RequestEffect(id, GetPos(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, this);
    }
  }
  return true;
}
