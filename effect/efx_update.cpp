/*
 * Takes the live effects through one tick. EfxUpdateAll walks the creation list under the
 * library's lock, and EfxUpdateNode advances the clock, then motion, tracks, matrices, hits and
 * model, then the trail, the event entries and the ground check. An ending is a phase with its own
 * clock, endCountdown and endTime, and EfxLinkEnding can pass it on to the parent and siblings.
 * Hooks and new children can end the effect or reuse its slot midway, so the code asks Watch after
 * them before it goes on with the object.
 */
#include "effect/efx_update.h"

#include <algorithm>
#include <cmath>

#include "core/memory/mem_alloc.h"
#include "effect/efx_library.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/key_track.h"
#include "model/model_release.h"
#include "model/model_update.h"
#include "platform/crt.h"
#include "shell/frame_step.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kAngleFloor = 0.00001f;       // smaller angles turn nothing
constexpr float kEndingMargin = 0.00001f;     // keeps an ending phase going while its end waits
constexpr float kNaturalEndExtra = 0.000001f; // a natural end: the ending phase plus this
constexpr float kGravityScale = 0.005f;

// Event entry kinds.
enum : int32_t {
  kSpawnAtFrame = 1,
  kSpawnAtEndFrame = 2,
  kSpawnEvery = 3,
  kSpawnOnHitA = 4,
  kSpawnOnHitB = 5,
  kSoundAtFrame = 6,
  kSoundAtEndFrame = 7,
  kTickHookA = 8,
  kTickHookB = 9,
  kSpawnEveryLimited = 10,
  kSpawnEveryRandom = 11,
  kSpawnOnceRandom = 12,
};

// True even for a track without keys, unlike TrackKeyed. The pivot and size paths are chosen by
// this, so they may run with the default value.
bool TrackOn(const EfxDef* def, int32_t track) { return def->tracks[track].enable != 0; }
bool TrackKeyed(const EfxDef* def, int32_t track) {
  return def->tracks[track].enable != 0 && def->tracks[track].keys.count > 0;
}

// A track is used while enabled and keyed; an enabled track without keys
// gives its default like a disabled one.
Vec4 TrackValue(const EfxDef* def, int32_t track, float time, const Vec4& fallback) {
  if (!TrackKeyed(def, track)) return fallback;
  Vec4 value{};
  EvalKeyTrack(&def->tracks[track].keys, time, &value, false, false);
  return value;
}

Vec4 NonNegative(Vec4 v) {
  v.x = std::max(v.x, 0.0f);
  v.y = std::max(v.y, 0.0f);
  v.z = std::max(v.z, 0.0f);
  v.w = std::max(v.w, 0.0f);
  return v;
}

// The turn of the three angles, about y, then x, then z, each only when it
// is larger than the floor. False when none is.
bool AnglesToQuat(const Vec4& angles, Quat& q) {
  const struct {
    float angle;
    Vec4 axis;
  } turns[3] = {{angles.y, {0, 1, 0, 0}}, {angles.x, {1, 0, 0, 0}}, {angles.z, {0, 0, 1, 0}}};
  q = {0.0f, 0.0f, 0.0f, 1.0f};
  bool any = false;
  for (const auto& turn : turns) {
    // The negated comparison also skips an angle that is not a number.
    if (!(std::fabs(turn.angle) > kAngleFloor)) continue;
    Quat r;
    QuatFromAxisAngle(r, turn.axis, turn.angle);
    QuatMul(q, q, r);
    any = true;
  }
  return any;
}

// a x b x c.
Mat44 Product(const Mat44& a, const Mat44& b, const Mat44& c) {
  Mat44 out;
  // The second product has out as both input and result, so Mul has to allow that.
  a.Mul(out, b);
  return out.Mul(out, c);
}

Mat44 Translation(float x, float y, float z) {
  Mat44 m;
  return MatTranslation(m, x, y, z);
}

// floor(t), 0 for negatives; kinds 3, 10, 11 and 12 count whole frames.
int64_t WholeFrames(float t) {
  // The negated test sends a value that is not a number to 0 as well. From 9.0e18 on the result is
  // capped, because the cast could leave the int64 range.
  if (!(t >= 1.0f)) return 0;
  if (t >= 9.0e18f) return INT64_MAX;
  return static_cast<int64_t>(std::floor(t));
}

// The start is open and the end closed, so a passing clock fires once: with param 5, the tick from
// 4.5 to 5.0 fires and the one from 5.0 to 5.5 does not. The first tick goes from a negative time
// to 0, which lets param 0 fire.
bool Crosses(float before, float now, int32_t param) {
  const auto at = static_cast<float>(param);
  return before < at && at <= now;
}

// The countdown gets one frame more than the latest end-frame spawn, so that endTime can reach it:
// a param of 10 gives a countdown of 11. Relatives are not told here; EfxBeginEnding does that
// through EfxLinkEnding.
void BeginOwnEnding(EfxObject* o, const EfxDef* def) {
  o->endCountdown = EfxEndingLength(def) + 1.0f;
  o->endTime = 0.0f;
}

// The effect of the slot is still the one being updated: a hook or a child's
// first update may have ended it, and the slot may hold another by now.
struct Watch {
  const EfxSlot* slot;
  const EfxDef* def;
  // The definition alone is not enough, because the slot may be reused by another effect with the
  // same one.
  int32_t serial;
  bool Gone() const { return slot->def != def || slot->object->serial != serial; }
};

// Unlinks the slot from its draw list and the creation order.
void Unlink(EfxLibrary* library, int32_t index) {
  EfxLiveLists& lists = GetEfxLiveLists();
  EfxSlot& slot = library->slots[index];
  // The ends of each list are compared instead of looking up which list holds the slot. This reads
  // the slot's own links, so it must come before they are reset.
  for (int32_t list = 0; list < kEfxDrawLists; ++list) {
    if (lists.head[list] == index) lists.head[list] = slot.next;
    if (lists.tail[list] == index) lists.tail[list] = slot.prev;
  }
  if (slot.prev >= 0) library->slots[slot.prev].next = slot.next;
  if (slot.next >= 0) library->slots[slot.next].prev = slot.prev;
  if (lists.createdHead == index) lists.createdHead = slot.nextCreated;
  if (lists.createdTail == index) lists.createdTail = slot.prevCreated;
  if (slot.prevCreated >= 0) library->slots[slot.prevCreated].nextCreated = slot.nextCreated;
  if (slot.nextCreated >= 0) library->slots[slot.nextCreated].prevCreated = slot.prevCreated;
  // Reset last, since closing both chains above reads these links.
  slot.next = slot.prev = slot.nextCreated = slot.prevCreated = -1;
  ++lists.changes;
}

void Destroy(EfxLibrary* library, int32_t index) {
  // The order matters: unlink while the links still stand, then give back the model instance and
  // the trail, because EfxResetObject wipes both handles. A null def makes EfxUpdateNode skip the
  // slot and makes a Watch still held on it report the effect gone.
  Unlink(library, index);
  EfxSlot& slot = library->slots[index];
  EfxDropModelInstance(library, slot.object);
  if (slot.object->trailIndex >= 0) EfxFreeTrail(library, slot.object->trailIndex);
  slot.def = nullptr;
  EfxResetObject(slot.object);
}

// Creates count children of the effect id on the slot (fewer when one
// cannot be made: the rest could not be either).
void Spawn(EfxLibrary* library, const Watch& watch, int32_t id, int64_t count, float* timeScale,
           const Mat44* matrix) {
  const int32_t index = library->SlotIndex(watch.slot);
  EfxObject* o = watch.slot->object;
  const Vec4 origin{};
  // Asked before each child, since creating the previous one may have ended this effect. A count
  // of zero or less creates nothing.
  for (int64_t n = 0; n < count && !watch.Gone(); ++n)
    if (EfxCreate(library, id, &origin, o->attachA, o->attachB, matrix, 0.0f, &o->userData,
                  static_cast<int32_t>(sizeof(EffectParamBlock)), index, o->scaled, timeScale, o->owner, -1,
                  o->drawScale) < 0)
      break;
}

// The world matrix moved to the hit point: where on-hit children start with
// behaviour flag 0x200.
Mat44 HitMatrix(const EfxObject* o, const Vec4& point) {
  Mat44 m = o->world;
  m.m[12] = point.x;
  m.m[13] = point.y;
  m.m[14] = point.z;
  return m;
}

void SpawnOnHit(EfxLibrary* library, const Watch& watch, const EfxEventEntry& entry, float* scale, const Vec4& point) {
  const EfxObject* o = watch.slot->object;
  // Children of a hit run on the time scale stored for that hit, or on the effect's own when there
  // is none.
  float* timeScale = scale != nullptr ? scale : o->timeScale;
  if ((watch.def->behaviourFlags & kEfxChildrenAtHit) != 0) {
    const Mat44 matrix = HitMatrix(o, point);
    Spawn(library, watch, entry.id, entry.count, timeScale, &matrix);
  } else {
    Spawn(library, watch, entry.id, entry.count, timeScale, nullptr);
  }
}

// The motion matrix: the integrated and tracked rotation (about the pivot
// when that track is on), then the position, then the revolution.
Mat44 MotionMatrix(const EfxDef* def, const EfxObject* o) {
  const Vec4 move = o->motionPosition.Add(o->trackPosition);
  Mat44 m;
  Quat q;
  // Type 1 gets no rotation in its matrix; EfxUpdateNode adds its integrated z angle to rot2d
  // instead. Angles that are all below the floor take the same short path, a plain translation.
  if (def->type == 1 || !AnglesToQuat(o->rotation.Add(o->trackRotation), q)) {
    MatTranslation(m, move.x, move.y, move.z);
  } else {
    m.FromQuat(q);
    if (TrackOn(def, kEfxTrackPivot)) {
      Vec4 p = o->pivot;
      // A model's pivot is in its own units, before its size.
      if (def->type == 4) {
        // A pivot of 6 with size 2 becomes 3. An axis shrunk to almost nothing gets 0 instead of a
        // huge quotient.
        p.x = std::fabs(o->size.x) >= 0.001f ? p.x / o->size.x : 0.0f;
        p.y = std::fabs(o->size.y) >= 0.001f ? p.y / o->size.y : 0.0f;
        p.z = std::fabs(o->size.z) >= 0.001f ? p.z / o->size.z : 0.0f;
      }
      // Brings the pivot to the origin, turns there and moves back, so the pivot itself stays in
      // place.
      m = Product(Translation(-p.x, -p.y, -p.z), m, Translation(p.x, p.y, p.z));
    }
    m.Translate(move.x, move.y, move.z);
  }
  // Multiplied after the translation, so it swings the moved position around the origin, where the
  // rotation above turned the effect in place.
  if (AnglesToQuat(o->revolution.Add(o->trackRevolution), q)) {
    Mat44 revolve;
    revolve.FromQuat(q);
    m.Mul(m, revolve);
  }
  return m;
}

// The world matrix of this tick from the local one: an attachment matrix,
// the parent by the attach mode, or nothing.
Mat44 WorldMatrix(EfxLibrary* library, const EfxDef* def, EfxObject* o) {
  const uint32_t behaviour = def->behaviourFlags;
  Mat44 w;
  // An attachment wins over the parent, and A over B. With neither an attachment to follow nor a
  // usable parent, the local matrix serves as the world matrix.
  if ((behaviour & kEfxFollowAttachA) != 0 && o->attachA != nullptr) return o->local.Mul(w, *o->attachA);
  if ((behaviour & kEfxFollowAttachB) != 0 && o->attachB != nullptr) return o->local.Mul(w, *o->attachB);
  if (o->parentSlot < 0 || o->matrixGiven != 0) return o->local;
  const EfxSlot* parent = o->parentSlot != kEfxDetached ? &library->slots[o->parentSlot] : nullptr;
  // Copied while the parent is linked. kEfxDetached gets past the test above, so a detached effect
  // goes on with the last copy and does not jump.
  if (parent != nullptr) o->parentMatrix = parent->object->world;
  Mat44 p = o->parentMatrix;
  // Mode 2 takes the parent's full matrix, mode 4 only its position, mode 6 its position and its
  // turn about z. Other modes ignore the parent.
  switch (def->attachMode) {
    case 2:
      if ((def->drawFlags & kEfxDrawScreenSpace) != 0 && parent != nullptr && parent->def != nullptr &&
          parent->def->type == 4)
        p = EfxRotationAndTranslation(p);
      return o->local.Mul(w, p);
    case 4:
      w = o->local;
      return w.Translate(p.m[12], p.m[13], p.m[14]);
    case 6:
      return o->local.Mul(w, EfxHeadingAndTranslation(p));
    default:
      return o->local;
  }
}

// Model effects: the instance posed at the effect's frame with its world
// matrix scaled by the size, facing the camera as the draw flags ask.
void PoseModel(EfxLibrary* library, const EfxDef* def, const EfxObject* o, const Mat44& view,
               const Mat44* projection) {
  const Vec4& size = o->size;
  Mat44 scaled;
  // With a pivot the scaling needs the same move to the origin and back as a rotation; without one
  // the rows are scaled directly. The size goes into a copy, so children that read this effect's
  // world matrix do not get it.
  if (TrackOn(def, kEfxTrackPivot)) {
    Mat44 scale;
    MatScaling(scale, size.x, size.y, size.z);
    const Vec4& p = o->pivot;
    Product(Translation(-p.x, -p.y, -p.z), scale, Translation(p.x, p.y, p.z)).Mul(scaled, o->world);
  } else {
    scaled = o->world;
    scaled.ScaleRows4(size.x, size.y, size.z);
  }
  // For a model the x value of the 2D rotation track shifts the animation frame, and the sum is
  // held at 0 or above.
  const float frame = std::max(0.0f, o->time + o->rot2d.x);
  const uint32_t flags = def->drawFlags;
  if ((flags & kEfxDrawScreenSpace) != 0) {
    const Mat44 world = EfxRotationAndTranslation(scaled);
    UpdateModel(o->modelInstance, &world, &library->screenMatrices[0], &library->screenMatrices[1], frame, nullptr, 0);
    return;
  }
  Mat44 world = scaled;
  if ((flags & kEfxDrawFaceCamera) != 0) {
    const Mat44& facing = (flags & kEfxDrawFaceYawOnly) != 0 ? EfxYawFacing(library, view)
                                                             : EfxLyingBillboard(library, view, true);
    scaled.Mul(world, facing);
    // The product with the facing matrix also turns the translation, so the position is put back.
    if ((flags & kEfxDrawFacingAtPosition) != 0) world.SetTranslation(o->position);
  }
  // The projection only reaches the model's controller hook, which reads it.
  UpdateModel(o->modelInstance, &world, &view, const_cast<Mat44*>(projection), frame, nullptr, 0);
}

// A trail sample each time the effect's whole-frame count grows.
void SampleTrail(EfxLibrary* library, const EfxDef* def, EfxSlot& slot, float timeBefore) {
  EfxObject* o = slot.object;
  // A tick that spans several frames still adds one pair: from 2.4 to 5.1 the floor grows from 2
  // to 5, and one sample is written.
  if (o->time < 1.0f || !(std::floor(timeBefore) < std::floor(o->time))) return;
  const int32_t flip = (def->drawFlags & kEfxDrawTextureTurned) != 0 ? 1 : 0;
  const int32_t index = library->SlotIndex(&slot);
  if (def->type == 5) {
    EfxTrailAddRibbon(library, index, o->drawScale * o->size.x, &slot, flip);
    return;
  }
  if (def->type != 6) return;
  if (o->attachA == nullptr && o->attachB == nullptr) {
    EfxTrailAddRibbon(library, index, (o->size.x + o->size.y) * o->drawScale, &slot, flip);
    return;
  }
  Vec4 a = o->position, b = o->position;
  if (o->attachA != nullptr) o->attachA->GetTranslation(a);
  if (o->attachB != nullptr) o->attachB->GetTranslation(b);
  if (TrackOn(def, kEfxTrackSize)) {
    const Vec4 span = b.Sub(a);
    // Each edge is measured from the opposite end. A factor of 1 gives a and b themselves, 0.5
    // puts both on the middle, and more than 1 reaches beyond the attachments.
    const Vec4 nearA = b.Sub(span.Scale(o->size.x * o->drawScale));
    const Vec4 nearB = a.Add(span.Scale(o->size.y * o->drawScale));
    a = nearA;
    b = nearB;
  }
  EfxTrailAddPair(library->trails[o->trailIndex], &a, &b, flip);
}

}  // namespace

Mat44 EfxRotationAndTranslation(const Mat44& m) {
  Mat44 out;
  MatRotationOnly(out, m);
  out.m[12] = m.m[12];
  out.m[13] = m.m[13];
  out.m[14] = m.m[14];
  return out;
}

Mat44 EfxHeadingAndTranslation(const Mat44& m) {
  Mat44 out;
  MatRotationZ(out, m.AngleOfRow1XY());
  out.m[12] = m.m[12];
  out.m[13] = m.m[13];
  out.m[14] = m.m[14];
  return out;
}

float EfxEndFrame(const EfxDef* def) { return static_cast<float>(std::max(def->length, 0)); }

float EfxEndingLength(const EfxDef* def) {
  // Only end-frame spawns lengthen the ending, end-frame sounds do not. Starting at 0 also
  // discards negative params.
  int32_t longest = 0;
  for (const EfxEventEntry& entry : def->events)
    if (entry.kind == kSpawnAtEndFrame) longest = std::max(longest, entry.param);
  return static_cast<float>(longest);
}

void EfxBeginEnding(EfxLibrary* library, EfxSlot* slot) {
  BeginOwnEnding(slot->object, slot->def);
  EfxLinkEnding(library, slot->def, slot);
}

uint32_t EfxFrameCounter(const EfxLibrary* library) {
  const GraphicSystem* gs = library->graphics != nullptr ? library->graphics : GetGraphicSystem();
  return gs != nullptr ? gs->frame_counter : 0;
}

void EfxDropModelInstance(EfxLibrary* library, EfxObject* object) {
  ModelNode* instance = object->modelInstance;
  if (instance == nullptr) return;
  object->modelInstance = nullptr;
  // Both 1 and -1 mean the cache owns the instance, and freeing it here would leave the cache with
  // a dead pointer. Only 0 leaves the release to this function.
  if (library->modelCache.Return(instance) != 0) return;
  ReleaseModel(instance, 0);
  MemFree(instance);
}

void EfxFreeTrail(EfxLibrary* library, int32_t index) {
  if (index < 0 || index >= kEfxTrailCount) return;
  MemFree(library->trails[index]);
  library->trails[index] = nullptr;
}

void EfxResetObject(EfxObject* object) {
  *object = EfxObject{};
  object->groupId = -1;
  object->serial = -1;
  object->trailIndex = -1;
  object->drawPass = 255;
}

int32_t EfxUpdateAll(EfxLibrary* library, float step, const Mat44* view, const Mat44* projection) {
  EfxForgetViewCaches(library);
  const EfxLiveLists& lists = GetEfxLiveLists();
  // Held during the whole walk. EfxLinkEnding takes the same lock again from inside an update, so
  // it has to allow a second entry by the thread that holds it.
  SemaGuard guard(library->lock);
  const bool any = lists.createdHead >= 0;
  for (int32_t at = lists.createdHead; at >= 0;) {
    // Read before the update, because Destroy resets the links of the slot it frees.
    const int32_t next = library->slots[at].nextCreated;
    EfxUpdateNode(library, at, step, view, projection);
    at = next;
  }
  return any ? 1 : 0;
}

// Gives 1 when the effect ended or was replaced during the tick, and 0 when it lives on or the
// index or slot holds nothing to update.
int32_t EfxUpdateNode(EfxLibrary* library, int32_t index, float step, const Mat44* view, const Mat44* projection) {
  if (index < 0 || index >= kEfxSlotCount) return 0;
  EfxSlot& slot = library->slots[index];
  const EfxDef* d = slot.def;
  EfxObject* o = slot.object;
  if (d == nullptr || o == nullptr) return 0;
  const Watch watch{&slot, d, o->serial};
  const EfxHookTable& hooks = library->hooks;
  const uint32_t behaviour = d->behaviourFlags;
  const bool screen = (d->drawFlags & kEfxDrawScreenSpace) != 0;

  // 1, 2. The clock.
  const float timeBefore = o->time;
  const float endBefore = o->endTime;
  bool first = false;
  bool advancing = false;
  // The frame step, the effect's own time scale and the caller's step multiply into s, the number
  // of frames this tick is worth.
  float s = static_cast<float>(GetFrameStep()) * (o->timeScale != nullptr ? *o->timeScale : 1.0f) * step;
  o->hitSpawned = 0;
  // A negative time marks an effect that has not been updated yet. It gets one tick at exactly 0
  // with s = 0, so its matrices and frame 0 events come before any movement, and a delay starts to
  // count only on the next tick.
  if (o->time < 0.0f) {
    o->time = 0.0f;
    first = true;
    s = 0.0f;
    advancing = true;
  } else if (o->delay > 0.0f) {
    o->delay = std::max(o->delay - s, 0.0f);
  } else if (EfxIsEnding(o)) {
    o->endCountdown -= s;
    o->endTime += s;
    bool over = false;
    if (o->endCountdown < 0.0f) {
      if (o->trailIndex < 0) {
        o->endCountdown = 0.0f;
        // The end clock is put back, so an effect that has to wait for its removal crosses no
        // end-frame events meanwhile.
        o->endTime = endBefore;
        over = true;
      } else {
        o->endCountdown = kEndingMargin;  // the trail keeps the effect until it has faded
      }
    }
    // Called on each tick of the ending, but relatives are told once: the first call that gets
    // through detaches the effect, and later ones return early.
    EfxLinkEnding(library, d, &slot);
    if (over) {
      // Not before a frame has been drawn since the effect last moved (it may
      // still be drawn from), nor while a child read it this tick.
      if (EfxFrameCounter(library) - o->lastAdvanceFrame > 1u && o->childRefs == 0) {
        Destroy(library, index);
        return 1;
      }
      // With both values at 0 nothing would be left to show that the effect is ending, so a tiny
      // countdown stands in until the next try.
      if (o->endCountdown == 0.0f && o->endTime == 0.0f) o->endCountdown = kEndingMargin;
    }
  } else {
    o->time += s;
    advancing = true;
  }
  if (advancing && o->time >= EfxEndFrame(d)) {
    // Held at the last frame, so tracks and events see exactly that time. The extra on the
    // countdown keeps it above 0 when there are no end-frame spawns. A length of 0 or less ends on
    // the first tick, after one full update.
    o->time = EfxEndFrame(d);
    o->endCountdown = EfxEndingLength(d) + kNaturalEndExtra;
    o->endTime = 0.0f;
    EfxLinkEnding(library, d, &slot);
  }

  // 3.
  o->childRefs = 0;

  // 4. Motion, tracks, matrices and hits.
  bool hitA = false;
  bool hitB = false;
  Vec4 hitPointA{}, hitPointB{};
  if (!advancing) {
    o->updated = 0;
  } else {
    o->lastAdvanceFrame = EfxFrameCounter(library);
    o->prevTime = timeBefore;

    // The velocity changes before the position uses it: from rest with acceleration 1 and s = 1,
    // two ticks move the effect by 1 and then by 2.
    o->velocity.AddAssign(o->acceleration.Scale(s));
    if ((behaviour & kEfxLimitVelocity) != 0) {
      float* v = &o->velocity.x;
      const float* a = &o->acceleration.x;
      const float* limit = &o->velocityLimit.x;
      // The sign of the acceleration chooses the side: zero or positive caps the velocity from
      // above, negative from below. A limit for motion towards negative values is therefore
      // negative itself.
      for (int axis = 0; axis < 3; ++axis)
        v[axis] = a[axis] >= 0.0f ? std::min(v[axis], limit[axis]) : std::max(v[axis], limit[axis]);
    }
    // The record holds degrees per frame, while the running sum is in radians. Without a record
    // the sum stays as it is.
    if (const EfxVectorRecord* rot = d->motion[kEfxMotionRotation]) {
      o->rotation.x += rot->value.x * s * kDegToRad;
      o->rotation.y += rot->value.y * s * kDegToRad;
      o->rotation.z += rot->value.z * s * kDegToRad;
    }
    if (const EfxVectorRecord* rev = d->motion[kEfxMotionRevolution]) {
      o->revolution.x += rev->value.x * s * kDegToRad;
      o->revolution.y += rev->value.y * s * kDegToRad;
      o->revolution.z += rev->value.z * s * kDegToRad;
    }
    o->motionPosition.AddAssign(o->velocity.Scale(s));

    const float t = o->time;
    // Tracks give the value for this time and replace the last one, unlike the running sums above;
    // MotionMatrix adds the two together.
    o->trackRotation = TrackValue(d, kEfxTrackRotation, t, Vec4{}).Scale(kDegToRad);
    o->trackRevolution = TrackValue(d, kEfxTrackRevolution, t, Vec4{}).Scale(kDegToRad);
    o->trackPosition = TrackValue(d, kEfxTrackPosition, t, Vec4{});
    o->pivot = TrackValue(d, kEfxTrackPivot, t, Vec4{});
    o->viewOffset = TrackValue(d, kEfxTrackViewOffset, t, Vec4{}).x;

    // Rebuilt from base on each advancing tick, so rounding errors do not pile up in the local
    // matrix.
    o->local = MotionMatrix(d, o).Mul(o->local, o->base);
    // Gravity then acts on the finished world matrix, so it is not turned by the parent. It is
    // computed from the effect's time and not summed up: at time 10 with gravity 2 the axis drops
    // by 10 x 2 x 10 x 0.005 = 1.
    Mat44 w = WorldMatrix(library, d, o);
    // Gravity lowers one axis of the three; any other value from a file
    // lowers none.
    if (d->gravity > 0.0f && d->gravityAxis < 3) w.m[12 + d->gravityAxis] -= t * d->gravity * t * kGravityScale;

    if (o->parentSlot >= 0 && o->parentSlot != kEfxDetached) {
      EfxSlot& parent = library->slots[o->parentSlot];
      EfxObject* po = parent.object;
      // Marks the parent as read this tick. The parent refuses to be destroyed while the count is
      // not 0 and clears it in its own update.
      ++po->childRefs;
      if (EfxIsEnding(po) || parent.def == nullptr || po->time >= static_cast<float>(parent.def->length)) {
        // This comes after WorldMatrix, which could still read the parent. The link is cut before
        // EfxBeginEnding, so that call ends this effect alone and passes nothing on.
        o->parentSlot = kEfxDetached;
        if ((behaviour & kEfxEndWithParent) != 0) EfxBeginEnding(library, &slot);
      }
    }

    o->size = TrackValue(d, kEfxTrackSize, t, Vec4{1.0f, 1.0f, 1.0f, 1.0f});
    o->size.x *= o->scaleFactor[0];
    o->size.y *= o->scaleFactor[1];
    o->size.z *= o->scaleFactor[2];
    o->rot2d = TrackValue(d, kEfxTrackRotation2D, t, Vec4{});
    // The 2D angle is in degrees, so the z rotation that MotionMatrix leaves out for type 1 is
    // converted before it is added.
    if (d->type == 1) o->rot2d.x += o->rotation.z * kRadToDeg;
    o->colour = NonNegative(TrackValue(d, kEfxTrackColour, t, Vec4{1.0f, 1.0f, 1.0f, 1.0f}));
    o->colour2 = NonNegative(TrackValue(d, kEfxTrackColour2, t, Vec4{}));
    o->uvRect = TrackValue(d, kEfxTrackUvRect, t, Vec4{0.0f, 0.0f, 1.0f, 1.0f});
    if (d->textureSlot >= 0) {
      const CTexMgr* textures = EfxTextures(library);
      const float width = static_cast<float>(std::max(textures != nullptr ? textures->GetWidth(d->textureSlot) : 1, 1));
      const float height =
          static_cast<float>(std::max(textures != nullptr ? textures->GetHeight(d->textureSlot) : 1, 1));
      // Draws the rectangle in by half a texel on each side, which keeps filtering from picking up
      // what lies next to it: at a width of 64, x moves by 0.0078125. The size is at least 1, so
      // the division is valid without a texture manager.
      o->uvRect.x += 0.5f / width;
      o->uvRect.y += 0.5f / height;
      o->uvRect.z -= 0.5f / width;
      o->uvRect.w -= 0.5f / height;
    }
    o->uvShift = TrackValue(d, kEfxTrackUvShift, t, Vec4{});
    o->glow = std::max(TrackValue(d, kEfxTrackGlow, t, Vec4{}).x, 0.0f);
    if (TrackKeyed(d, kEfxTrackAlphaRef)) {
      // A value of 0.5 gives 127, and values outside 0 to 1 end at 0 or 255. Without keys the
      // result is -1, which differs from a real reference of 0.
      const float ref = TrackValue(d, kEfxTrackAlphaRef, t, Vec4{}).x * 255.0f;
      o->alphaRef = ref > 0.0f ? (ref < 255.0f ? static_cast<int32_t>(ref) : 255) : 0;
    } else {
      o->alphaRef = -1;
    }
    const Vec4 sphere = TrackValue(d, kEfxTrackHitSphere, t, Vec4{});
    o->hitSphere[0] = sphere.x;
    o->hitSphere[1] = sphere.y;
    o->hitSphere[2] = sphere.z;

    if (!screen) {
      if ((behaviour & kEfxTickHook6) != 0 && hooks.OwnerTickHookA != nullptr) hooks.OwnerTickHookA(&slot, 0, 0, 0);
      if ((behaviour & kEfxTickHook7) != 0 && hooks.OwnerTickHookB != nullptr) hooks.OwnerTickHookB(&slot, 0, 0, 0);
      if (watch.Gone()) return 1;
    }

    // Until the first update the world matrix is not set: the effect has no
    // previous position yet.
    const bool placed = o->world.m[12] >= -100000.0f;
    // Stored only now, so the tick hooks above still find the previous world matrix in the object.
    o->world = w;
    Vec4 at;
    w.GetTranslation(at);
    o->prevPosition = placed ? o->position : at;
    o->position = at;

    if (TrackKeyed(d, kEfxTrackHitSphere)) {
      const float radius = o->hitSphere[0];
      // The position stands in when a hook reports a hit but leaves the point alone. The first
      // tick makes no test.
      hitPointA = hitPointB = o->position;
      if (!first) {
        if ((d->hitFlags & 0x1) != 0 && hooks.HitTestHookA != nullptr)
          hitA = hooks.HitTestHookA(o->position.x, o->position.y, o->position.z, radius, &slot, &hitPointA) != 0;
        if (watch.Gone()) return 1;
        if ((d->hitFlags & 0x6) != 0 && hooks.HitTestHookB != nullptr)
          hitB = hooks.HitTestHookB(o->position.x, o->position.y, o->position.z, radius, &slot, &hitPointB) != 0;
        if (watch.Gone()) return 1;
      }
      // The ending starts before the event entries run, and the effect stays in its slot, so its
      // on-hit children are still created below.
      if (((behaviour & kEfxEndOnHitA) != 0 && hitA) || ((behaviour & kEfxEndOnHitB) != 0 && hitB))
        EfxBeginEnding(library, &slot);
    }

    if (view != nullptr && o->modelInstance != nullptr && d->type == 4) PoseModel(library, d, o, *view, projection);

    if (o->trailIndex >= 0) SampleTrail(library, d, slot, timeBefore);
    o->updated = 1;
  }

  // 5. The trail fades every update and holds the effect until it is empty.
  if (o->trailIndex >= 0) {
    o->updated = 1;
    LocusTrail* trail = library->trails[o->trailIndex];
    // An empty trail is given up only once it is closed. A running effect keeps an empty one for
    // later samples, while an ending effect loses it and can then be destroyed.
    if (trail != nullptr && o->endCountdown != 0.0f) trail->closed = 1;
    if (EfxTrailFade(trail, s, (d->drawFlags & kEfxDrawTextureTurned) != 0 ? 1 : 0) == 0) {
      EfxFreeTrail(library, o->trailIndex);
      o->trailIndex = -1;
      o->updated = 0;
    }
  }

  // 6. Event entries.
  for (int32_t e = 0; e < 4 && !watch.Gone(); ++e) {
    const EfxEventEntry& entry = d->events[e];
    switch (entry.kind) {
      case kSpawnAtFrame:
        if (advancing && Crosses(timeBefore, o->time, entry.param))
          Spawn(library, watch, entry.id, entry.count, o->timeScale, nullptr);
        break;
      // Follows the end clock, so it does not ask for advancing, which is false while the ending
      // runs.
      case kSpawnAtEndFrame:
        if (Crosses(endBefore, o->endTime, entry.param))
          Spawn(library, watch, entry.id, entry.count, o->timeScale, nullptr);
        break;
      case kSpawnEvery:
        // Fires when the quotient grows: with param 5, going from 4.8 to 5.2 takes it from 0 to 1.
        // A tick that passes several multiples spawns the count once.
        if (advancing && entry.param > 0 &&
            WholeFrames(o->time) / entry.param > WholeFrames(o->prevTime) / entry.param)
          Spawn(library, watch, entry.id, entry.count, o->timeScale, nullptr);
        break;
      case kSpawnOnHitA:
        // hitSpawned is cleared at the start of the tick and set by EfxSpawnOnHit, so a hit hook
        // that has already called that function does not get the children twice.
        if (hitA && o->hitSpawned == 0) SpawnOnHit(library, watch, entry, o->hitATimeScale, hitPointA);
        break;
      case kSpawnOnHitB:
        if (hitB) SpawnOnHit(library, watch, entry, o->hitBTimeScale, hitPointB);
        break;
      case kSoundAtFrame:
        if (advancing && Crosses(timeBefore, o->time, entry.param) && hooks.FrameSoundHook != nullptr)
          hooks.FrameSoundHook(&slot, 0, entry.id, entry.count);
        break;
      case kSoundAtEndFrame:
        if (Crosses(endBefore, o->endTime, entry.param) && hooks.EndSoundHook != nullptr)
          hooks.EndSoundHook(&slot, 0, entry.id, entry.count);
        break;
      case kTickHookA:
        if (advancing && hooks.TickEventHookA != nullptr) hooks.TickEventHookA(&slot, entry.param, entry.id, entry.count);
        break;
      case kTickHookB:
        if (advancing && hooks.TickEventHookB != nullptr) hooks.TickEventHookB(&slot, entry.param, entry.id, entry.count);
        break;
      case kSpawnEveryLimited:
      case kSpawnEveryRandom: {
        if (!advancing || entry.param <= 0) break;
        const int64_t q = WholeFrames(o->time) / entry.param;
        const int64_t p = WholeFrames(o->prevTime) / entry.param;
        if (!(p < q)) break;
        // The limited kind spawns while the quotient is at most count: param 5 and count 3 give
        // frames 5, 10 and 15. The random kind reads count as a percentage: 25 accepts 2500 of the
        // 10000 possible values.
        if (entry.kind == kSpawnEveryLimited ? q <= entry.count
                                             : crt::rand() % 10000 < int64_t{entry.count} * 100)
          Spawn(library, watch, entry.id, 1, o->timeScale, nullptr);
        break;
      }
      case kSpawnOnceRandom: {
        if (!advancing) break;
        // 0 means no number drawn yet, 1 to 10000 is the drawn number and -1 means done. The
        // number places the spawn between param and count: with param 20, count 60 and state 2500
        // it is due at frame 20 + 40 x 2500 / 10000 = 30. Once the frame reaches count, the spawn
        // happens whatever was drawn.
        int32_t& state = o->eventState[e];
        const int64_t frame = WholeFrames(o->time);
        const int64_t param = entry.param;
        const int64_t count = entry.count;
        if (state == -1) break;
        if (count <= frame) {
          // Set before Spawn, because creating the child may end this effect and the object may
          // then belong to another.
          state = -1;
          Spawn(library, watch, entry.id, 1, o->timeScale, nullptr);
        } else if (state == 0) {
          state = crt::rand() % 10000 + 1;
        } else if (param <= frame && param + (count - param) * state / 10000 <= frame) {
          state = -1;
          Spawn(library, watch, entry.id, 1, o->timeScale, nullptr);
        }
        break;
      }
      default:
        break;
    }
  }
  if (watch.Gone()) return 1;

  // 7. Ground check.
  if (o->drawPass == 255) {
    // 255 comes from EfxResetObject and marks a pass that is not chosen yet. Without a hook to
    // choose one, it becomes 0.
    if (hooks.FirstGroundCheckHook != nullptr)
      hooks.FirstGroundCheckHook(&slot, 0, 0, 0);
    else
      o->drawPass = 0;
  } else if (hooks.GroundCheckHook != nullptr) {
    hooks.GroundCheckHook(&slot, 1, 0, 0);
  }
  return 0;
}

void EfxLinkEnding(EfxLibrary* library, const EfxDef* def, EfxSlot* slot) {
  if (def == nullptr || (def->behaviourFlags & (kEfxEndParent | kEfxEndSiblings)) == 0) return;
  EfxObject* o = slot->object;
  const int32_t parentIndex = o->parentSlot;
  if (parentIndex < 0 || parentIndex == kEfxDetached || parentIndex >= kEfxSlotCount) return;
  if ((def->behaviourFlags & kEfxEndParent) != 0) {
    EfxSlot& parent = library->slots[parentIndex];
    EfxObject* po = parent.object;
    // A parent that is already ending or has reached its length is left alone, so its countdown
    // does not start again.
    if (parent.def != nullptr && po->time < static_cast<float>(parent.def->length) && !EfxIsEnding(po)) {
      BeginOwnEnding(po, parent.def);
      // Carries the ending further up when the parent has such flags itself. The parent counts as
      // ending by now, so the test above stops a second round.
      EfxLinkEnding(library, parent.def, &parent);
    }
  }
  if ((def->behaviourFlags & kEfxEndSiblings) != 0) {
    SemaGuard guard(library->lock);
    const int32_t self = library->SlotIndex(slot);
    for (int32_t at = GetEfxLiveLists().createdHead; at >= 0; at = library->slots[at].nextCreated) {
      EfxSlot& sibling = library->slots[at];
      EfxObject* so = sibling.object;
      if (at == self || sibling.def == nullptr || so->parentSlot != parentIndex) continue;
      // Siblings only start their own ending here. Their links are followed later, when
      // EfxUpdateNode calls this function for them in their ending branch.
      if (so->time < static_cast<float>(sibling.def->length) && !EfxIsEnding(so)) BeginOwnEnding(so, sibling.def);
    }
  }
  // Makes later calls for this effect return early, and lets WorldMatrix go on with the last
  // copied parent matrix.
  o->parentSlot = kEfxDetached;
}

void EfxSpawnOnHit(EfxLibrary* library, EfxSlot* slot, const Vec4* hitPoint) {
  if (library == nullptr || slot == nullptr || slot->def == nullptr || slot->object == nullptr) return;
  const EfxObject* o = slot->object;
  const Watch watch{slot, slot->def, o->serial};
  // Copied before any spawn, so the entries share one point even if a new child changes or ends
  // the effect.
  const Vec4 point = hitPoint != nullptr ? *hitPoint : o->position;
  for (const EfxEventEntry& entry : watch.def->events)
    if (entry.kind == kSpawnOnHitA && !watch.Gone()) SpawnOnHit(library, watch, entry, o->hitATimeScale, point);
  // Tells an update in progress that these children exist already. It is left out when the slot
  // has changed hands, so another effect's flag is not touched.
  if (!watch.Gone()) slot->object->hitSpawned = 1;
}
