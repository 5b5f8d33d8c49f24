// Contact between characters: the search for the next touching entry of the
// shared contact pool, the per-tick step that pushes characters apart (and
// opens doors, and makes a follower step back from a monster), landing on
// another volume, the segment test against contact boxes, and the hit roll.
// The pool is guarded by the game's contact lock: the operations of a
// character hold its writer side for their whole run and take the reader
// side again for each search.
#include "actor/char_contact.h"

#include <cmath>

#include "actor/actor_pools.h"
#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/contact_table.h"
#include "actor/move_common.h"
#include "actor/player.h"
#include "core/table/number.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

// Entry flags.
constexpr uint32_t kEnabled = 0x1;
constexpr uint32_t kPushed = 0x10;
constexpr uint32_t kSolid = 0x20;
constexpr uint32_t kIgnoreIdlePushed = 0x40;
constexpr uint32_t kBody = 0x100;
constexpr uint32_t kExcluded = 0x400;
constexpr uint32_t kUnmovable = 0x800;
constexpr uint32_t kSpecialLayer = 0x2000;

// State bits of a character that takes no contact.
constexpr uint32_t kNoContact = 0x40 | 0x10000;
// A volume's attribute: it can be stood on.
constexpr uint32_t kStandable = 0x4;
// The contact layer: only nodes of posed models take part.
constexpr uint32_t kContactLayer = 0x1;

constexpr int32_t kKindParty = 1;
constexpr int32_t kKindMonster = 4;

constexpr float kHeavyWeight = 500.0f;
constexpr float kWeightless = 0.0001f;
constexpr float kPushReach = 2.5f;
constexpr float kStandFraction = 0.25f;

// The follower's step-back from a monster it keeps touching.
constexpr float kContactTimerRate = 5.0f;

constexpr float kNeverBelow = -99999.0f;
constexpr float kNoHitYet = 9999999.0f;

CharAtari* PoolEntry(uint32_t i) { return static_cast<CharAtari*>(CharAtariPool.items[i]); }

uint32_t PoolCount() { return CharAtariPool.items != nullptr ? CharAtariPool.count : 0; }

bool OnLayer(const ModelNode* node) { return (node->m_state & kContactLayer) != 0; }

bool TakesContact(const CCharMgr* c) { return (c->motion.stateBits & kNoContact) == 0; }

// Sets or clears a flag on every entry of the character's parts: a
// character never touches its own parts.
void MarkParts(CCharMgr* c, bool set) {
  if (c->motion.parts == nullptr) return;
  for (int32_t p = 0; p < c->motion.partCount; ++p) {
    CCharMgr* part = c->motion.parts[p];
    if (part == nullptr || part->atariList == nullptr) continue;
    for (int32_t i = 0; i < part->atariCount; ++i) {
      if (set) {
        part->atariList[i]->flags |= kExcluded;
      } else {
        part->atariList[i]->flags &= ~kExcluded;
      }
    }
  }
}

// The writer side with the parts marked, for one operation.
class ContactPass {
public:
  explicit ContactPass(CCharMgr* c) : lock_(true), c_(c) { MarkParts(c_, true); }
  ~ContactPass() { MarkParts(c_, false); }
  ContactPass(const ContactPass&) = delete;
  ContactPass& operator=(const ContactPass&) = delete;

private:
  ContactLockGuard lock_;
  CCharMgr* c_;
};

// Moves a node's world translation for a search and puts it back after.
class ShiftedNode {
public:
  ShiftedNode(ModelNode* node, const Vec4* by) : node_(node) {
    float* t = node_->m_world.GetTranslationPtr();
    saved_ = Vec4::Vec4XYZ(t[0], t[1], t[2]);
    if (by != nullptr) {
      t[0] += by->x;
      t[1] += by->y;
      t[2] += by->z;
    }
  }
  ~ShiftedNode() {
    float* t = node_->m_world.GetTranslationPtr();
    t[0] = saved_.x;
    t[1] = saved_.y;
    t[2] = saved_.z;
  }
  ShiftedNode(const ShiftedNode&) = delete;
  ShiftedNode& operator=(const ShiftedNode&) = delete;

private:
  ModelNode* node_;
  Vec4 saved_;
};

// Whether `upper` stands on `lower` high enough that the two are not
// pushed apart: above a quarter of a box's or cylinder's height, or above
// the lower half of a sphere. Unscaled.
bool StandsOn(const ModelNode* upper, const ModelNode* lower) {
  if ((lower->m_attr & kStandable) == 0) return false;
  const float upperZ = ContactOrigin(upper).z;
  const float lowerZ = ContactOrigin(lower).z;
  if (ContactShape(lower) == 1) return upperZ > lowerZ - ContactSphereRadius(lower) * 0.5f;
  return upperZ > lowerZ + (lower->m_bbox[1].z - lower->m_bbox[0].z) * kStandFraction;
}

// The share of a push the character keeps out of: 1.0 moves it not at all.
float WeightShare(float own, float other) {
  float w;
  if (std::fabs(own) < kWeightless && std::fabs(other) < kWeightless) {
    w = 0.5f;
  } else {
    const float sum = own + other;
    w = sum != 0.0f ? own / sum : 0.5f;
  }
  if (own > kHeavyWeight) return 1.0f;
  if (other > kHeavyWeight) return 0.0f;
  return w;
}

int32_t SecondActionState(const CCharMgr* c) {
  const auto* player = c->kind == kKindParty ? dynamic_cast<const CPlayer*>(c) : nullptr;
  return player != nullptr ? player->actionPhase : 0;
}

// A door touched by a party character opens, unless it opens only by
// other means or is open already.
void OpenTouchedDoor(CCharMgr* self, CCharMgr* other) {
  CCharMgr* door = nullptr;
  if (self->IsDoor() != 0 && other->kind == kKindParty) {
    door = self;
  } else if (other->IsDoor() != 0 && self->kind == kKindParty) {
    door = other;
  }
  auto* d = door != nullptr ? dynamic_cast<CObjDoor*>(door) : nullptr;
  if (d != nullptr && d->mode == 0 && d->IsClosed() != 0) d->TryOpen(0);
}

// A follower that stays against a monster steps back from it now and then.
void StepBackFromMonster(CPlayer* p, float step) {
  CGame* game = GetGame();
  GameMain* scene = game != nullptr ? game->gameMain : nullptr;
  if (scene == nullptr) return;
  if (!move::HeldLongEnough(*p, kContactTimerRate * step)) return;
  const int32_t guest = scene->ActiveParty[kGuestSlot];
  if (guest >= 0 && scene->GetMemberIdOfChar(p) == guest) return;
  if ((p->motion.stateBits & 0x80000) != 0 || (p->motion.actFlagsAll & 0x40) != 0) return;
  move::StepBackAndTurn(*p);
}

// The character pushes the other: the other moves by its push unless that
// puts it into the map, in which case it goes back to where it was.
void PushOther(CCharMgr* other, const Vec4& push) {
  GameMain* scene = GetGameMain();
  Vec4 p = *other->GetPos();
  p.x += push.x;
  p.y += push.y;
  p.z += other->motion.mapCollisionSize + 0.5f;
  if (Vec3Dot(other->motion.pushVector, push) < 0.0f) other->motion.pushVector.Clear();
  if (Vec3Dot(other->motion.extraVelocity, push) < 0.0f) other->motion.extraVelocity.Clear();
  // The pushed character keeps clear of the map as its own moves do.
  const uint32_t mask = other->MoveCollisionMask(move::kMoveMaskBase, true, true);
  if (scene != nullptr && scene->MapHitSphere(&p, other->motion.mapCollisionSize, nullptr, mask, nullptr, nullptr) != 0) {
    other->SetPosV(&other->motion.previousPosition);
    return;
  }
  const Vec4* at = other->GetPos();
  other->SetPos(at->x + push.x, at->y + push.y, at->z);
}

// The horizontal circle of a sphere or cylinder for standing tests.
float StandRadius(const ModelNode* node) {
  return ContactShape(node) == 1 ? ContactSphereRadius(node) : ContactCylinderRadius(node);
}

// A circle at (x, y) of radius r resting on a box's top face: its centre
// within reach of the face, and then either well inside it or over an edge
// by less than the radius.
bool CircleRestsOnBox(float x, float y, float r, const Vec4& lo, const Vec4& hi) {
  if (x < lo.x - r || x > hi.x + r || y < lo.y - r || y > hi.y + r) return false;
  const float h = r * 0.7071f;
  if (x >= lo.x - h && x <= hi.x + h && y >= lo.y - h && y <= hi.y + h) return true;
  const Vec4 c = Vec4::Vec4XY(x, y);
  float d2;
  if (lo.x > x) {
    d2 = DistSqPointSegment2XY(c, lo.x, lo.y, lo.x, hi.y);
  } else if (x > hi.x) {
    d2 = DistSqPointSegment2XY(c, hi.x, lo.y, hi.x, hi.y);
  } else if (lo.y > y) {
    d2 = DistSqPointSegment2XY(c, lo.x, lo.y, hi.x, lo.y);
  } else {
    d2 = DistSqPointSegment2XY(c, lo.x, hi.y, hi.x, hi.y);
  }
  return d2 < r * r;
}

}  // namespace

int32_t CharAtari::FindContact(uint32_t entryMask, int32_t testOnly, Vec4* pushSelf, Vec4* pushOther,
                               CharAtari** found, int32_t* start, uint32_t classMask, int32_t predict) {
  ContactLockGuard guard(false);
  CCharMgr* self = owner;
  const int32_t shape = ContactShape(node);
  const uint32_t selfActs = self->motion.actFlagsAll;
  const float selfScale = ContactScale(self);
  // What depends on the searcher alone holds for the whole walk.
  if (!OnLayer(node) || !TakesContact(self) || shape > 2) return 0;
  const uint32_t count = PoolCount();
  for (uint32_t i = *start < 0 ? 0u : static_cast<uint32_t>(*start); i < count; ++i) {
    CharAtari* e = PoolEntry(i);
    CCharMgr* other = e->owner;
    if ((e->flags & (kEnabled | kBody)) != (kEnabled | kBody) || (e->flags & entryMask) == 0) continue;
    if (other == nullptr || other == self || e->node == nullptr) continue;
    if ((node->m_defmask & e->node->m_atkmask) == 0 || (e->node->m_atkmask & classMask) == 0) continue;
    if (!(other->motion.activityLevel > 0.0f)) continue;
    if (!OnLayer(e->node) || !TakesContact(other) || (e->flags & kExcluded) != 0) continue;
    if ((selfActs & kSpecialLayer) != 0 && (e->flags & kSpecialLayer) == 0) continue;
    if ((other->motion.actFlagsAll & kSpecialLayer) != 0 && (e->flags & kSolid) == 0 &&
        (flags & kSpecialLayer) == 0)
      continue;
    // A volume of both round kinds names no cell of the table.
    const int32_t otherShape = ContactShape(e->node);
    if (otherShape > 2) continue;

    int32_t hit;
    {
      ShiftedNode shifted(e->node, predict != 0 ? &other->motion.lastMoveVector : nullptr);
      hit = ContactTestTable[shape * 3 + otherShape](testOnly, node, e->node, pushSelf, pushOther, selfScale,
                                                     ContactScale(other));
    }
    if (hit == 0) continue;
    *found = e;
    if ((entryMask & kIgnoreIdlePushed) != 0 && (e->flags & kPushed) != 0 && other->IsBusy() == 0) continue;
    if (testOnly == 0) *start = static_cast<int32_t>(i) + 1;
    return 1;
  }
  return 0;
}

int CCharMgr::ContactStep(uint32_t entryMask, int32_t testOnly, const Vec4* offset, uint32_t classMask,
                          int32_t predict, CCharMgr** owners, int32_t capacity) {
  ContactPass pass(this);
  Vec4 pushSelf{};
  Vec4 pushOther{};
  if (!(motion.activityLevel > 0.0f) || !TakesContact(this)) return 0;

  const float step = static_cast<float>(GetFrameStep());
  CGame* game = GetGame();
  int32_t listed = 0;
  int32_t any = 0;
  for (int32_t k = 0; k < atariCount; ++k) {
    CharAtari* e = atariList[k];
    if (!OnLayer(e->node) || (e->flags & (kEnabled | kBody)) != (kEnabled | kBody)) continue;
    if ((e->flags & (kPushed | kSolid)) == 0 || (e->flags & kExcluded) != 0) continue;
    ShiftedNode shifted(e->node, offset);
    int32_t index = 0;
    CharAtari* f = nullptr;
    while (e->FindContact(entryMask, testOnly, &pushSelf, &pushOther, &f, &index, classMask, predict) != 0) {
      any = 1;
      CCharMgr* other = f->owner;
      if (owners != nullptr && listed < capacity) {
        bool known = false;
        for (int32_t n = 0; n < listed; ++n) known = known || owners[n] == other;
        if (!known) owners[listed++] = other;
      }
      OpenTouchedDoor(this, other);
      if (testOnly != 0) return 1;

      if ((e->flags & kPushed) != 0) {
        if (StandsOn(e->node, f->node)) continue;
        const float w = WeightShare(motion.weight, other->motion.weight);
        const float reach = kPushReach * pushSelf.Length2();
        pushSelf.Normalize3();
        pushOther.Normalize3();
        float amount;
        if (IsBusy() != 0) {
          amount = other->IsBusy() == 0 || SecondActionState(other) != 0 ? 0.0f : std::fmin(timeScale, reach);
        } else if (other->IsBusy() != 0) {
          amount = std::fmin(timeScale, reach);
        } else {
          amount = std::fmin(timeScale, (1.0f - w) * reach);
        }
        motion.pushVector.AddAssign(pushSelf.Scale(amount));
        if (kind == kKindParty && other->kind == kKindMonster && game != nullptr && this != game->ControlledCharacter &&
            GetParam(2) >= 1.0f) {
          if (auto* player = dynamic_cast<CPlayer*>(this)) StepBackFromMonster(player, step);
        }
      } else {
        if (StandsOn(f->node, e->node) || (f->flags & kUnmovable) != 0) continue;
        PushOther(other, pushOther);
      }
    }
  }
  return any;
}

int32_t StandOnTest(const CharAtari* entry, const Vec4* offset, const ModelNode* other, float tolerance,
                    float* top) {
  const ModelNode* own = entry->node;
  const Vec4 t = ContactOrigin(own).Add(*offset);
  const Vec4 u = ContactOrigin(other);
  const int32_t ownShape = ContactShape(own);
  const int32_t otherShape = ContactShape(other);
  const float bottom = ownShape == 1 ? t.z - ContactSphereRadius(own) : t.z + own->m_bbox[0].z;
  const float surface = otherShape == 1 ? u.z + ContactSphereRadius(other) : u.z + other->m_bbox[1].z;
  if (!(bottom >= surface) || !(surface > bottom + tolerance)) return 0;

  const bool ownBox = ownShape == 0;
  const bool otherBox = otherShape == 0;
  bool rests;
  if (ownBox && otherBox) {
    const Vec4 alo = t.Add(own->m_bbox[0]), ahi = t.Add(own->m_bbox[1]);
    const Vec4 blo = u.Add(other->m_bbox[0]), bhi = u.Add(other->m_bbox[1]);
    rests = !(alo.x >= bhi.x || blo.x >= ahi.x) && !(alo.y >= bhi.y || blo.y >= ahi.y);
  } else if (!ownBox && !otherBox) {
    const float r = StandRadius(own) + StandRadius(other);
    const float dx = t.x - u.x, dy = t.y - u.y;
    rests = dx * dx + dy * dy < r * r;
  } else {
    const ModelNode* box = ownBox ? own : other;
    const Vec4 at = ownBox ? t : u;
    const Vec4 centre = ownBox ? u : t;
    const float r = StandRadius(ownBox ? other : own);
    rests = CircleRestsOnBox(centre.x, centre.y, r, at.Add(box->m_bbox[0]), at.Add(box->m_bbox[1]));
  }
  if (!rests) return 0;
  *top = surface;
  return 1;
}

int CCharMgr::TestContact(uint32_t entryMask, const Vec4* pos, const Vec4* targetPos, float* height) {
  ContactPass pass(this);
  if (!(motion.activityLevel > 0.0f) || !TakesContact(this)) return 0;
  const Vec4 offset = pos->Sub(*GetPos());
  const float tolerance = targetPos->z - pos->z;
  for (int32_t k = 0; k < atariCount; ++k) {
    CharAtari* e = atariList[k];
    if (!OnLayer(e->node) || (e->flags & (kEnabled | kBody)) != (kEnabled | kBody) || (e->flags & kExcluded) != 0)
      continue;
    bool found = false;
    {
      ContactLockGuard read(false);
      const uint32_t count = PoolCount();
      for (uint32_t i = 0; i < count; ++i) {
        const CharAtari* c = PoolEntry(i);
        const CCharMgr* other = c->owner;
        if ((c->flags & (kEnabled | kSolid)) != (kEnabled | kSolid) || (c->flags & entryMask) == 0) continue;
        if ((c->flags & kExcluded) != 0 || other == nullptr || other == this || c->node == nullptr) continue;
        if ((e->node->m_defmask & c->node->m_atkmask) == 0 || !(other->motion.activityLevel > 0.0f)) continue;
        if (!OnLayer(c->node) || !TakesContact(other) || (c->node->m_attr & kStandable) == 0) continue;
        float top = 0.0f;
        if (StandOnTest(e, &offset, c->node, tolerance, &top) == 0) continue;
        *height = std::fmax(std::fmax(targetPos->z, top), kNeverBelow);
        found = true;
      }
    }
    if (found) return 1;
  }
  return 0;
}

int CCharMgr::RayTestContact(const Vec4* start, const Vec4* segment, Vec4* hit, uint32_t entryMask) {
  ContactPass pass(this);
  const Vec4 end = start->Add(*segment);
  const Vec4 segLo = Vec4::Vec4XYZ(std::fmin(start->x, end.x), std::fmin(start->y, end.y), std::fmin(start->z, end.z));
  const Vec4 segHi = Vec4::Vec4XYZ(std::fmax(start->x, end.x), std::fmax(start->y, end.y), std::fmax(start->z, end.z));
  static constexpr int kTriangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {3, 2, 6}, {3, 6, 7}, {7, 6, 5}, {7, 5, 4},
                                            {4, 5, 1}, {4, 1, 0}, {0, 3, 7}, {0, 7, 4}, {2, 1, 5}, {2, 5, 6}};
  float best = kNoHitYet;
  int32_t any = 0;
  const uint32_t count = PoolCount();
  for (uint32_t i = 0; i < count; ++i) {
    const CharAtari* c = PoolEntry(i);
    if ((c->flags & entryMask) != entryMask || c->owner == this || (c->flags & kExcluded) != 0 || c->node == nullptr)
      continue;
    // The box turns with its node about the vertical axis.
    const ModelNode* n = c->node;
    const float yaw = n->m_world.AngleOfRow1XY();
    const Vec4 t = ContactOrigin(n);
    Vec4 p = n->m_bbox[0];
    Vec4 q = n->m_bbox[1];
    p.RotateZ(-yaw);
    q.RotateZ(-yaw);
    p = Vec4::Vec4XYZ(p.x + t.x, p.y + t.y, p.z + t.z);
    q = Vec4::Vec4XYZ(q.x + t.x, q.y + t.y, q.z + t.z);
    if (std::fmax(p.x, q.x) < segLo.x || std::fmin(p.x, q.x) > segHi.x || std::fmax(p.y, q.y) < segLo.y ||
        std::fmin(p.y, q.y) > segHi.y || std::fmax(p.z, q.z) < segLo.z || std::fmin(p.z, q.z) > segHi.z)
      continue;
    const Vec4 corners[8] = {
        Vec4::Vec4XYZ(p.x, p.y, p.z), Vec4::Vec4XYZ(q.x, p.y, p.z), Vec4::Vec4XYZ(q.x, q.y, p.z),
        Vec4::Vec4XYZ(p.x, q.y, p.z), Vec4::Vec4XYZ(p.x, p.y, q.z), Vec4::Vec4XYZ(q.x, p.y, q.z),
        Vec4::Vec4XYZ(q.x, q.y, q.z), Vec4::Vec4XYZ(p.x, q.y, q.z),
    };
    for (const auto& tri : kTriangles) {
      const Vec4& a = corners[tri[0]];
      const Vec4& b = corners[tri[1]];
      const Vec4& d = corners[tri[2]];
      Plane plane;
      PlaneFrom3Points(plane, a, b, d);
      Vec4 at;
      if (plane.IntersectSegment(at, *start, *segment) == 0 || at.InTriangle(a, b, d) == 0) continue;
      any = 1;
      if (hit == nullptr) return 1;
      const float d2 = start->DistSq3(at);
      if (d2 < best) {
        best = d2;
        *hit = at;
      }
    }
  }
  return any;
}

int CCharMgr::RollHitChance(CCharMgr* attacker, CCharMgr* defender) {
  if (defender->motion.ailments.timers[6] > 0.0f) return 1;  // cursed
  if ((defender->motion.actFlags2All & 0x1000) != 0) return 1;
  if (defender->motion.ailments.timers[11] != 0.0f) return 1;
  if (attacker->motion.ailments.timers[11] != 0.0f) return 1;
  const GameMain* scene = GetGameMain();
  if (kind == kKindParty) {
    const auto* self = dynamic_cast<const CPlayer*>(this);
    const MemberBlock* block = self != nullptr ? self->memberBlock : nullptr;
    if (block != nullptr && crt::rand() % 1000 < 10 * block->equipEffects[kEffectHitChance]) return 1;
  }
  if (attacker->kind == kKindParty) {
    const auto* a = dynamic_cast<const CPlayer*>(attacker);
    const MemberBlock* block = a != nullptr ? a->memberBlock : nullptr;
    if (block != nullptr && scene != nullptr && crt::rand() % 1000 < scene->GetCriHitBonus(block->equipIds[0]))
      return 1;
  }
  return 0;
}
