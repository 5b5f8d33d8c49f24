/*
 * Keeps two pools of timed emitters tied to characters: one requests an effect at nodes of the
 * owner's model, the other holds the place and timing of a sound. Creation fills a record under
 * the pool's lock; EfxContUpdate counts effect emitters down, emits, and queues a release once
 * time runs out. The owner-wide releases only queue too, while the single releases and the FreeAll
 * functions take records out of the pool. Owners, nodes and time factors are held by pointer and
 * must outlive their use here.
 */
#include "effect/efx_cont.h"

#include <cmath>

#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/sema.h"
#include "effect/effect_pools.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/atode_revoke.h"
#include "shell/global.h"

namespace {

constexpr float kFarAway = -100000.0f;
constexpr float kNever = 1000000.0f;
constexpr float kLowestNode = -20000.0f;
// Model trees are shallow; a deeper one is taken as damaged and cut.
constexpr int32_t kMaxDepth = 256;
// Counts down by this when no game object offers its time factor.
constexpr float kUnitFactor = 1.0f;

// Locks a pool's lock for a scope; nothing without a lock.
class WriteGuard {
public:
  explicit WriteGuard(RwLock* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->WriteLock();
  }
  ~WriteGuard() {
    if (lock_ != nullptr) lock_->WriteUnlock();
  }
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

private:
  RwLock* lock_;
};

CEfxCont* EfxAt(uint32_t i) { return static_cast<CEfxCont*>(EfxContPool.items[i]); }
CPSECont* PseAt(uint32_t i) { return static_cast<CPSECont*>(PSEContPool.items[i]); }

// Element 14 of the world matrix is the node's height. A node with a mesh counts even when it is
// marked hidden.
bool Qualifies(const ModelNode& node) {
  return node.m_world.m[14] >= kLowestNode && (node.m_mesh != nullptr || (node.m_attr & kAttrHidden) == 0);
}

// Both walks visit the same entries in the same order; a null out only
// counts.
int32_t Walk(ModelNode* node, ModelNode** out, int32_t capacity, int32_t written, int32_t depth) {
  // Lists a node once per counted child, so nodes with more children are picked more often; leaves
  // are not listed themselves. A qualifying root with a leaf and a qualifying child B, which has
  // one leaf, gives root, B, root.
  if (node == nullptr || node->m_child == nullptr || depth > kMaxDepth) return written;
  const bool qualifies = Qualifies(*node);
  for (int32_t i = 0; i < node->m_numchild; ++i) {
    const ModelNode* child = node->m_child[i];
    if (child == nullptr) continue;
    if (child->m_numchild > 0) {
      // A child with children of its own counts its parent even if that parent does not qualify;
      // the test matters only for leaf children.
      written = Walk(node->m_child[i], out, capacity, written, depth + 1);
    } else if (!qualifies) {
      continue;
    }
    if (out != nullptr && written < capacity) out[written] = node;
    ++written;
  }
  return written;
}

Vec4 NodePosition(const ModelNode* node) {
  return Vec4::Vec4XYZW(node->m_world.m[12], node->m_world.m[13], node->m_world.m[14], node->m_world.m[15]);
}

float Heading(const CCharMgr& owner) {
  return owner.motion.savedYawSet != 0 ? owner.motion.savedYaw : owner.motion.yaw;
}

// Returns an address so that an emitter follows later changes of the factor. The fallback is
// static because its address must outlive the call.
const float* SpeedSourceOf(CCharMgr* owner, int32_t source) {
  static const float unit = kUnitFactor;
  switch (source) {
    case kEmitterOwnerScale: return &owner->timeScale;
    case kEmitterOwnerScale2: return &owner->timeScale2;
    default: {
      // The global time factor, which stays 1.0; also for values no
      // command passes.
      CGLOBAL* global = GetGlobalObject();
      return global != nullptr ? &global->tick_decrement : &unit;
    }
  }
}

// The node to emit at: the random pick, unless it lies within the spacing
// of the last point; then a random one of those beyond it, or else the
// farthest (the first of equals).
int32_t PickNode(const CEfxCont& e) {
  // The count must be at least 1, or the remainder below divides by zero; EfxContCreate refuses a
  // model without nodes.
  const int32_t count = e.nodeCount;
  const int32_t pick = crt::rand() % count;
  const float s = e.spacing > 0.0f ? e.spacing : 0.0f;
  if (e.lastNode < 0) return pick;
  // An unattached effect is measured from where it was emitted, an attached one from where its
  // node is now.
  const Vec4 ref = e.attach == 0 ? e.lastPosition : NodePosition(e.nodes[e.lastNode]);
  const float s2 = s * s;
  if (NodePosition(e.nodes[pick]).DistSq3(ref) > s2) return pick;
  int32_t beyond = 0, farthest = 0;
  float farthestD2 = -1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float d2 = NodePosition(e.nodes[i]).DistSq3(ref);
    if (d2 > s2) ++beyond;
    if (d2 > farthestD2) {
      farthestD2 = d2;
      farthest = i;
    }
  }
  if (beyond == 0) return farthest;
  // Picks by rank among the nodes beyond the spacing. With spacing 10 and squared distances 0, 64,
  // 225 and 400, two exceed 100: rank 0 gives index 2, rank 1 index 3. With spacing 30 none would,
  // and index 3 is returned as the farthest.
  int32_t nth = crt::rand() % beyond;
  for (int32_t i = 0; i < count; ++i) {
    if (NodePosition(e.nodes[i]).DistSq3(ref) <= s2) continue;
    if (nth-- == 0) return i;
  }
  return farthest;
}

void Emit(CEfxCont& e) {
  const int32_t chosen = PickNode(e);
  ModelNode* node = e.nodes[chosen];
  const Vec4 at = NodePosition(node);
  if (GameMain* scene = GetGameMain()) {
    auto* clock = const_cast<float*>(e.speedSource);
    if (e.attach == 0) {
      const Vec4 turn = Vec4::Vec4XYZ(0.0f, 0.0f, Heading(*e.owner));
      scene->RequestEffect(e.effect, &at, &turn, nullptr, nullptr, e.owner, nullptr, nullptr, nullptr, clock,
                           e.owner);
    } else {
      scene->RequestEffect(e.effect, nullptr, nullptr, nullptr, &node->m_world, e.owner, nullptr, nullptr, nullptr,
                           clock, e.owner);
    }
  }
  e.lastNode = static_cast<int16_t>(chosen);
  e.lastPosition = at;
}

void QueueRelease(uint32_t kind, void* emitter) {
  if (CGLOBAL* global = GetGlobalObject()) global->AtodePush(kind, reinterpret_cast<uintptr_t>(emitter), kAtodeNow);
}

bool Holds(const ObjectPool& pool, const void* item) {
  for (uint32_t i = 0; i < pool.count; ++i)
    if (pool.items[i] == item) return true;
  return false;
}

}  // namespace

int32_t CountEffectNodes(ModelNode* root) { return Walk(root, nullptr, 0, 0, 0); }

int32_t CollectEffectNodes(ModelNode* root, ModelNode** out, int32_t capacity) {
  const int32_t found = Walk(root, out, capacity, 0, 0);
  return found < capacity ? found : capacity;
}

RwLock* EfxContLock() {
  CGame* game = GetGame();
  return game != nullptr ? &game->efxContLock : nullptr;
}

RwLock* PSEContLock() {
  CGame* game = GetGame();
  return game != nullptr ? &game->effectPoolLock : nullptr;
}

void EfxContCreate(CCharMgr* owner, int32_t effect, int32_t duration, int32_t interval, int32_t speedSource,
                   int32_t attach, float spacing) {
  WriteGuard lock(EfxContLock());
  if (owner == nullptr || EfxContPool.items == nullptr || EfxContPool.count >= kEfxContCapacity) return;
  const int32_t count = CountEffectNodes(owner->motion.model);
  // The node count is kept in 16 bits.
  if (count < 1 || count > INT16_MAX) return;
  auto* e = static_cast<CEfxCont*>(EfxContPool.Add(sizeof(CEfxCont), "CEfxCont"));
  if (e == nullptr) return;
  *e = CEfxCont{};
  e->lastPosition = Vec4::Vec4XYZW(kFarAway, 0.0f, 0.0f, 0.0f);
  e->lastNode = -1;
  e->effect = -1;
  e->remaining = e->interval = kNever;
  e->owner = owner;
  e->nodes = static_cast<ModelNode**>(MemAllocBack(static_cast<uint32_t>(count * sizeof(ModelNode*)), "CEfxNode"));
  if (e->nodes == nullptr) {
    // The record is taken back under the same lock, so an update cannot pick up an emitter without
    // nodes.
    EfxContPool.Remove(e);
    return;
  }
  e->nodeCount = static_cast<int16_t>(CollectEffectNodes(owner->motion.model, e->nodes, count));
  e->effect = effect;
  // Starting both at the duration makes the first update emit. With duration 60, interval 20 and a
  // factor of 1, emissions fall on updates 1, 20, 40 and 60, and update 61 queues the release.
  e->remaining = e->nextEmission = static_cast<float>(duration);
  e->interval = static_cast<float>(interval);
  e->attach = attach;
  e->spacing = spacing;
  e->speedSource = SpeedSourceOf(owner, speedSource);
}

void EfxContUpdate() {
  // The pointers are copied under the read lock and used after it is dropped, so emitting does not
  // hold the lock. No emitter may be removed while the second loop runs.
  CEfxCont* emitters[kEfxContCapacity];
  uint32_t count = 0;
  if (RwLock* lock = EfxContLock()) lock->ReadLock();
  if (EfxContPool.items != nullptr) {
    count = EfxContPool.count < kEfxContCapacity ? EfxContPool.count : kEfxContCapacity;
    for (uint32_t i = 0; i < count; ++i) emitters[i] = EfxAt(i);
  }
  if (RwLock* lock = EfxContLock()) lock->ReadUnlock();

  for (uint32_t i = count; i-- > 0;) {
    CEfxCont& e = *emitters[i];
    // Its release is already queued, so it must neither emit nor be queued again.
    if (e.remaining < 0.0f) continue;
    e.remaining -= *e.speedSource;
    if (e.remaining <= e.nextEmission) {
      // One update emits at most once, even if the factor skips several intervals. An interval of
      // 0 leaves the mark in place, which emits on every update.
      e.nextEmission -= e.interval;
      Emit(e);
    }
    if (e.remaining < 0.0f) QueueRelease(kAtodeEfxCont, &e);
  }
}

void PSEContCreate(CCharMgr* owner, int32_t sound, float x, float y, float z, float, float duration, float interval,
                   int32_t relative, int32_t trackMotion, int32_t layer, float fadeIn, float fadeOut) {
  WriteGuard lock(PSEContLock());
  // An emitter without owner would be removed again at once.
  if (owner == nullptr || PSEContPool.items == nullptr || PSEContPool.count >= kPSEContCapacity) return;
  auto* e = static_cast<CPSECont*>(PSEContPool.Add(sizeof(CPSECont), "CPSECont"));
  if (e == nullptr) return;
  *e = CPSECont{};
  e->owner = owner;
  e->sound = sound;
  e->duration = e->remaining = e->nextPlay = duration;
  e->interval = interval;
  e->fadeIn = fadeIn;
  e->fadeOut = fadeOut;
  e->relative = relative;
  e->position[0] = x;
  e->position[1] = y;
  e->position[2] = z;
  e->volume = 100;
  // A fixed sound is placed now; one without position stays without.
  if (relative == 0 && x >= kNoSoundPosition) {
    const Vec4& at = *owner->GetPos();
    // Turns the offset by the negated heading: at a heading of a quarter turn c is 0 and s is -1,
    // so offset (1, 0) lands at (0, -1) from the owner.
    const float a = -Heading(*owner), c = std::cos(a), s = std::sin(a);
    e->position[0] = at.x + x * c - y * s;
    e->position[1] = at.y + x * s + y * c;
    e->position[2] = at.z + z;
  }
  if (trackMotion != 0) {
    e->layer = layer;
    // Remembers the animation the layer has at creation; -1 in both fields means that no motion is
    // tracked.
    e->motion = owner->GetAnimation(layer);
  } else {
    e->layer = e->motion = -1;
  }
}

void EfxContReleaseByOwner(const CCharMgr* owner) {
  WriteGuard lock(EfxContLock());
  // Queuing leaves the pool unchanged during the loop, and the records stay in it until their
  // release is carried out.
  for (uint32_t i = EfxContPool.count; i-- > 0;)
    if (EfxAt(i)->owner == owner) QueueRelease(kAtodeEfxCont, EfxAt(i));
}

void PSEContReleaseByOwner(const CCharMgr* owner) {
  WriteGuard lock(PSEContLock());
  for (uint32_t i = PSEContPool.count; i-- > 0;)
    if (PseAt(i)->owner == owner) QueueRelease(kAtodePSECont, PseAt(i));
}

// Must run before the record leaves the pool, as the record holds the array's address. Clearing
// the pointer makes a second call do nothing.
void EfxContFreeBuffer(CEfxCont* emitter) {
  if (emitter == nullptr || emitter->nodes == nullptr) return;
  MemFree(emitter->nodes);
  emitter->nodes = nullptr;
  emitter->nodeCount = 0;
}

void EfxContFreeAll() {
  WriteGuard lock(EfxContLock());
  // Going from the back keeps the indices still to visit in range while entries are removed.
  for (uint32_t i = EfxContPool.count; i-- > 0;) {
    CEfxCont* e = EfxAt(i);
    // A release still queued for it must not reach the freed record.
    AtodeRevoke(static_cast<int32_t>(kAtodeEfxCont), reinterpret_cast<uintptr_t>(e));
    EfxContFreeBuffer(e);
    EfxContPool.Remove(e);
  }
}

void PSEContFreeAll() {
  WriteGuard lock(PSEContLock());
  for (uint32_t i = PSEContPool.count; i-- > 0;) {
    CPSECont* e = PseAt(i);
    AtodeRevoke(static_cast<int32_t>(kAtodePSECont), reinterpret_cast<uintptr_t>(e));
    PSEContPool.Remove(e);
  }
}

void EfxContRelease(CEfxCont* emitter) {
  WriteGuard lock(EfxContLock());
  // The pool is searched by address before the record is read, so a release for an emitter already
  // gone does nothing.
  if (emitter == nullptr || !Holds(EfxContPool, emitter)) return;
  // An emitter can be queued both by its own timeout and by its owner's release; the leftover
  // entry must not reach a later record at the same address.
  AtodeRevoke(static_cast<int32_t>(kAtodeEfxCont), reinterpret_cast<uintptr_t>(emitter));
  EfxContFreeBuffer(emitter);
  EfxContPool.Remove(emitter);
}

void PSEContRelease(CPSECont* emitter) {
  WriteGuard lock(PSEContLock());
  // Remove reports whether the pool held the record, so no separate search is needed, and there is
  // no node array to free.
  if (PSEContPool.Remove(emitter))
    AtodeRevoke(static_cast<int32_t>(kAtodePSECont), reinterpret_cast<uintptr_t>(emitter));
}
