/*
 * Keeps the live effects of an EfxLibrary in a fixed table of slots, each paired with one object.
 * EfxCreate claims a free slot under the library's lock, links it at the tail of its definition's
 * draw list and of the creation order, fills the object from the definition and runs a first
 * update. The link heads, tails and counters sit in the file-wide g_lists, and its change count
 * tells EfxEnumLive whether its remembered position still holds. The stop functions only move an
 * effect's clock to its end; later updates carry the ending out. The view-facing matrices are
 * computed on first request and stay until EfxForgetViewCaches, so that must run before a new view
 * is used.
 */
#include "effect/efx_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "effect/efx_file.h"
#include "effect/efx_update.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"
#include "model/model_load.h"
#include "model/model_release.h"
#include "model/model_tree.h"
#include "model/model_update.h"
#include "model/shadow_flags.h"
#include "platform/crt.h"

namespace {

constexpr float kDegToRad = 0.01745329f;
constexpr float kImmediateEndTime = 99999.9f;  // past every ending: the phase is skipped
constexpr float kQuickStep = 100.0f;           // the step of the stop functions' quick updates
constexpr int32_t kReleaseFileSteps = 5;       // quick updates per definition of a released file

constexpr Mat44 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

EfxLiveLists g_lists = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, -1, -1, 0, 0, 0};

// Where the last EfxEnumLive stopped: the slot it returned, that slot's
// list and walk number, and the lists' change count then.
struct EnumCursor {
  const EfxLibrary* library = nullptr;
  uint32_t changes = 0;
  int32_t list = 0;
  int32_t at = -1;
  // Starts at -1, which fails the resume test in EfxEnumLive until a first hit has been stored.
  int32_t walked = -1;
};
EnumCursor g_cursor;

// Unlinks everything at once by forgetting the heads and tails; the slots' own links are reset by
// EmptySlots, so the two belong together. The serial counter is left running, which keeps serials
// from before a reset distinct from new ones until the counter wraps.
void EmptyLists() {
  std::fill(std::begin(g_lists.head), std::end(g_lists.head), -1);
  std::fill(std::begin(g_lists.tail), std::end(g_lists.tail), -1);
  g_lists.createdHead = g_lists.createdTail = -1;
  ++g_lists.changes;
}

// Every slot empty, slot i with object i.
void EmptySlots(EfxLibrary* library) {
  // With no object array the slots get null objects.
  for (int32_t i = 0; i < kEfxSlotCount; ++i) {
    EfxObject* object = library->objects != nullptr ? library->objects + i : nullptr;
    library->slots[i] = {nullptr, -1, -1, -1, -1, object};
    if (object != nullptr) EfxResetObject(object);
  }
}

// The next value of a counter, which wraps to 0 before reaching kEfxCounterWrap.
int32_t TakeCounter(int32_t& counter) {
  const int32_t value = counter;
  // The value handed out runs from 0 to kEfxCounterWrap - 1. Negative numbers stay free for the
  // markers that groupId uses: -1 for a free object and -2 for one being set up.
  counter = value + 1 >= kEfxCounterWrap || value < 0 ? 0 : value + 1;
  return value;
}

int32_t Random4() { return crt::rand() % 10000; }
int32_t Random20() { return crt::rand() % 20000; }

// Appends the slot to the tail of its draw list and of the creation order.
void LinkSlot(EfxLibrary* library, int32_t index, int32_t list) {
  EfxSlot& slot = library->slots[index];
  slot.prev = g_lists.tail[list];
  slot.next = -1;
  if (slot.prev >= 0)
    library->slots[slot.prev].next = index;
  else
    g_lists.head[list] = index;
  g_lists.tail[list] = index;
  slot.prevCreated = g_lists.createdTail;
  slot.nextCreated = -1;
  if (slot.prevCreated >= 0)
    library->slots[slot.prevCreated].nextCreated = index;
  else
    g_lists.createdHead = index;
  g_lists.createdTail = index;
  // An append also shifts the walk numbers of the effects in later lists, so a position remembered
  // by EfxEnumLive must be dropped.
  ++g_lists.changes;
}

// Walks the draw lists 0 to 4 in order, each from its head.
template <class Visit>
void ForEachListed(EfxLibrary* library, Visit visit) {
  for (int32_t list = 0; list < kEfxDrawLists; ++list)
    for (int32_t at = g_lists.head[list]; at >= 0;) {
      EfxSlot& slot = library->slots[at];
      // The next slot is read before the visit, so the visit may unlink the slot it is given.
      at = slot.next;
      visit(slot);
    }
}

// A vector record's value with each axis times 1 + range x r, a fresh r
// in [0, 1) for each; zero without the record.
Vec4 SpreadVector(const EfxVectorRecord* record) {
  if (record == nullptr) return Vec4{};
  Vec4 v = record->value;
  v.x *= 1.0f + record->range.x * static_cast<float>(Random4()) * 0.0001f;
  v.y *= 1.0f + record->range.y * static_cast<float>(Random4()) * 0.0001f;
  v.z *= 1.0f + record->range.z * static_cast<float>(Random4()) * 0.0001f;
  return v;
}

// Random start angles in radians from a record's range in degrees: 0 to
// range, or -range to range when symmetric.
Vec4 StartAngles(const EfxVectorRecord* record, bool symmetric) {
  if (record == nullptr) return Vec4{};
  auto one = [&](float range) {
    const float degrees = symmetric ? range * (static_cast<float>(Random20()) * 0.0001f - 1.0f)
                                    : range * static_cast<float>(Random4()) * 0.0001f;
    return degrees * kDegToRad;
  };
  // Drawn in separate statements because C++ leaves the evaluation order of call arguments open;
  // this way x, y and z take their random numbers in a fixed order.
  const float x = one(record->range.x);
  const float y = one(record->range.y);
  const float z = one(record->range.z);
  return Vec4::Vec4XYZ(x, y, z);
}

// Whether the first three rows have length exactly 1. The comparison has no tolerance, so a
// rotation whose row is off by one rounding step already counts as scaled, and EfxCreate then
// marks the effect so.
bool UnitAxes(const Mat44& m) {
  for (int row = 0; row < 3; ++row) {
    const float* r = &m.m[4 * row];
    if (std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) != 1.0f) return false;
  }
  return true;
}

// Loads what the definition names and does not have yet.
void LoadDefResources(EfxLibrary* library, EfxDef* def) {
  if (EfxHasName(def->textureName) && def->textureSlot < 0) {
    if (CTexMgr* textures = EfxTextures(library))
      def->textureSlot = static_cast<int16_t>(textures->LoadFile(def->textureName, 0, 0));
  }
  if (EfxHasName(def->modelName) && def->model == nullptr) {
    ModelNode* model = EfxNewModel("efx_obj");
    if (model == nullptr) return;
    CNL_OnMem(model, def->modelName, 0, 0, 0, 1, 0, 1, 0, 0);
    EfxPrepareModel(model);
    def->model = model;
  }
}

// Puts the effect at its end; immediate skips the ending phase.
void StopEffect(EfxSlot& slot, int32_t immediate) {
  EfxObject* object = slot.object;
  object->delay = 0.0f;
  object->time = EfxEndFrame(slot.def);
  if (immediate != 0) {
    object->endCountdown = 0.0f;
    object->endTime = kImmediateEndTime;
  }
}

// Stops every effect of the definition in slot order, then runs quick
// updates on them from one budget of steps: an effect gets its first when
// the budget is not 0, and one is taken from it before each further one.
// A negative budget does not run out; an effect is then run until it is
// destroyed or an update no longer changes its clock (its end waits for a
// drawn frame, or its time scale stands still).
int32_t StopDef(EfxLibrary* library, const EfxDef* def, int32_t immediate, int32_t steps) {
  struct Stopped {
    int32_t slot;
    // A slot can be freed and taken again while the updates run; the serial tells the effect that
    // was stopped from a newcomer in the same slot, even one of the same definition.
    int32_t serial;
  };
  Stopped stopped[kEfxSlotCount];
  int32_t count = 0;
  for (int32_t i = 0; i < kEfxSlotCount; ++i) {
    EfxSlot& slot = library->slots[i];
    if (slot.def != def || slot.object == nullptr) continue;
    StopEffect(slot, immediate);
    // Slots are gathered first and updated afterwards, because an update can end effects or create
    // new ones while the table is being searched.
    stopped[count++] = {i, slot.object->serial};
  }
  if (steps == 0) return count;
  int32_t budget = steps;
  for (int32_t n = 0; n < count && budget != 0; ++n) {
    const EfxSlot& slot = library->slots[stopped[n].slot];
    const EfxObject* object = slot.object;
    // A hook of an earlier effect's update may have ended this one already.
    while (slot.def == def && object->serial == stopped[n].serial) {
      const float clock[4] = {object->time, object->delay, object->endCountdown, object->endTime};
      if (EfxUpdateNode(library, stopped[n].slot, kQuickStep, &kIdentity, &kIdentity) != 0) break;
      if (budget < 0) {
        const float after[4] = {object->time, object->delay, object->endCountdown, object->endTime};
        // Compares bytes rather than values: a NaN is unequal even to itself, and an unchanged NaN
        // clock would keep an unlimited budget looping for ever.
        if (std::memcmp(clock, after, sizeof(clock)) == 0) break;
      } else if (--budget == 0) {
        break;
      }
    }
  }
  return count;
}

// Writes the sentinel kEfxUnset into one element of each cached value, which marks the whole value
// as not computed yet.
void MarkCachesUnset(EfxLibrary* library) {
  EfxForgetViewCaches(library);
  library->viewDirection = Vec4::Vec4XYZW(0.0f, 1.0f, 0.0f, kEfxUnset);
  library->viewCopy.m[12] = kEfxUnset;
}

}  // namespace

EfxLiveLists& GetEfxLiveLists() { return g_lists; }

// The library's own texture manager wins over the global one. Callers test the result for null
// before using it.
CTexMgr* EfxTextures(const EfxLibrary* library) {
  return library->textures != nullptr ? library->textures : g_texMgr;
}

// With keep 0 the old contents are released first, so the library's pointers and pools must
// already be initialised, even on the first call. If the object array cannot be allocated, the
// library is still set up, but EfxCreate then returns -1.
void EfxInit(EfxLibrary* library, GraphicSystem* graphics, int32_t keep) {
  if (keep == 0) EfxShutdown(library);
  library->graphics = graphics;
  library->textures = graphics != nullptr ? graphics->tex_mgr : nullptr;
  library->lock.Create("EfxSema");
  library->modelCache = {};
  std::fill(std::begin(library->sorted), std::end(library->sorted), nullptr);
  for (int32_t i = 0; i < kEfxTrailCount; ++i) EfxFreeTrail(library, i);
  // Allocated once: a library made again keeps its objects.
  if (library->objects == nullptr)
    library->objects = static_cast<EfxObject*>(MemAlloc(kEfxSlotCount * sizeof(EfxObject), "efxnode"));
  // Needs the object array from the step above, since it ties slot i to object i.
  EmptySlots(library);
  EmptyLists();
  g_lists.nextGroup = 0;
  for (EfxDef& def : library->defs) def = EfxDef{};
  library->defCursor = 0;
  library->screenMatrices[0] = kIdentity;
  library->screenMatrices[1] = kIdentity;
  MarkCachesUnset(library);
  EfxLoadDefResources(library, 0, 0);
  library->heads = {nullptr, 0, kEfxHeadBytes};
  library->vectorBlocks = {nullptr, 0, sizeof(EfxMotionVectors)};
  library->names = {nullptr, 0, kEfxNameBytes};
}

void EfxClearHooks(EfxLibrary* library) {
  if (library != nullptr) library->hooks = EfxHookTable{};
}

// The order matters: effects go first, while the definitions they point to still exist, and
// definitions go before the block pools, because EfxReleaseDef hands its blocks back to those
// pools. The definition table is rebuilt once at the end instead of after each release.
int32_t EfxShutdown(EfxLibrary* library) {
  EfxResetAll(library);
  for (int32_t i = 0; i < kEfxDefCount; ++i) EfxReleaseDef(library, i, 0);
  EfxRebuildDefTable(library);
  library->heads.FreeAll();
  library->vectorBlocks.FreeAll();
  library->names.FreeAll();
  MemFree(library->objects);
  library->objects = nullptr;
  // The slots would otherwise keep pointers into the array just freed.
  for (EfxSlot& slot : library->slots) slot.object = nullptr;
  library->modelCache.Clear();
  library->lock.Delete();
  return 0;
}

// An object that EfxCreate has reserved but not finished has groupId -2 and does not count as live
// here.
bool EfxAnyLive(const EfxLibrary* library) {
  if (library->objects == nullptr) return false;
  for (int32_t i = 0; i < kEfxSlotCount; ++i)
    if (library->objects[i].groupId >= 0) return true;
  return false;
}

// Returns the slot index, or -1 when the library has no objects, the definition is unknown, its
// draw list is out of range or no slot is free. A parent slot outside the table is treated as no
// parent.
int32_t EfxCreate(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a, const Mat44* attach_b,
                  const Mat44* start, float delay, const void* user_data, int32_t user_size, int32_t parent_slot,
                  int32_t scaled, float* time_scale, void* owner, int32_t group_id, float draw_scale) {
  // Without its objects the library has nowhere to keep an effect.
  if (library == nullptr || library->objects == nullptr) return -1;
  EfxDef* def = EfxFindDef(library, id);
  if (def == nullptr || id < 0 || def->drawList >= kEfxDrawLists) return -1;
  if (parent_slot < 0 || parent_slot >= kEfxSlotCount) parent_slot = -1;

  int32_t index = -1;
  {
    SemaGuard guard(library->lock);
    int32_t at = library->slotCursor;
    // Sets the cursor on the last slot, so the step at the top of the loop tries slot 0 first.
    // Starting behind the last slot taken delays the reuse of a slot that was just freed.
    if (at < 0 || at >= kEfxSlotCount) at = kEfxSlotCount - 1;
    for (int32_t tried = 0; tried < kEfxSlotCount; ++tried) {
      at = at + 1 < kEfxSlotCount ? at + 1 : 0;
      library->slotCursor = at;
      if (library->objects[at].groupId == -1) {
        index = at;
        break;
      }
    }
    if (index < 0) return -1;
    EfxSlot& slot = library->slots[index];
    // With no definition set, searches such as StopDef pass over this slot while it is being
    // filled.
    slot.def = nullptr;
    EfxResetObject(slot.object);
    // Reserves the object before the lock is released: the search looks for -1, so another creator
    // cannot pick the same slot. The real group number written further down turns it live.
    slot.object->groupId = -2;
    LinkSlot(library, index, def->drawList);
  }
  EfxSlot& slot = library->slots[index];
  EfxObject* o = slot.object;

  LoadDefResources(library, def);

  // Negative means not begun: EfxFindBySerial wants a time of at least 0, and EfxIsEnding wants an
  // endTime above 0.
  o->time = o->endTime = -0.5f;
  o->delay = delay;
  o->parentSlot = parent_slot;
  o->attachA = attach_a;
  o->attachB = attach_b;
  o->timeScale = time_scale;
  o->owner = owner;
  o->drawScale = draw_scale;
  slot.def = def;
  o->matrixGiven = 0;

  o->base = start != nullptr ? *start : kIdentity;
  // A start matrix given together with a parent is taken as final: the parent's attach mode below
  // is skipped, and so is the draw scale.
  if (start != nullptr && parent_slot >= 0) o->matrixGiven = 1;
  if (position != nullptr) o->base.Translate(position->x, position->y, position->z);

  const uint32_t behaviour = def->behaviourFlags;
  const bool screen = (def->drawFlags & kEfxDrawScreenSpace) != 0;
  bool drawScale = true;
  if (parent_slot >= 0 && o->matrixGiven == 0) {
    const EfxSlot& parent = library->slots[parent_slot];
    const Mat44& parentWorld = parent.object->world;
    // Mode 1 joins the parent's whole world, mode 3 takes only its translation, and mode 5 goes
    // through EfxHeadingAndTranslation. Mode 2 keeps the base as built and drops only the draw
    // scale; other modes keep both.
    switch (def->attachMode) {
      case 0:
        if (screen) {
          // Discards the start position as well, so a screen-space child in this mode begins at
          // the origin.
          o->base = kIdentity;
          drawScale = false;
        }
        break;
      case 1: {
        // A screen-space effect on a model effect takes only where the model
        // stands and how it turns, not its scale.
        const bool reduce = screen && parent.def != nullptr && parent.def->type == 4;
        const Mat44 p = reduce ? EfxRotationAndTranslation(parentWorld) : parentWorld;
        p.Mul(o->base, o->base);
        drawScale = false;
        break;
      }
      case 2:
        drawScale = false;
        break;
      case 3: {
        Mat44 move;
        MatTranslation(move, parentWorld.m[12], parentWorld.m[13], parentWorld.m[14]);
        o->base.MulAffine(o->base, o->base, move);
        break;
      }
      case 5:
        EfxHeadingAndTranslation(parentWorld).Mul(o->base, o->base);
        break;
      default:
        break;
    }
  }
  // Each follow flag counts only with its own matrix present. An effect that follows one does not
  // get draw_scale multiplied into its base; it remains available in the object's drawScale.
  const bool attached = ((behaviour & kEfxFollowAttachA) != 0 && attach_a != nullptr) ||
                        ((behaviour & kEfxFollowAttachB) != 0 && attach_b != nullptr);
  if (!attached && o->matrixGiven == 0 && drawScale) {
    Mat44 scale;
    MatScaling(scale, draw_scale, draw_scale, draw_scale);
    scale.Mul(o->base, o->base);
  }

  if (user_data != nullptr && user_size > 0)
    std::memcpy(&o->userData, user_data, std::min<size_t>(static_cast<size_t>(user_size), sizeof(EffectParamBlock)));

  // With randomScale 0.5 and a draw of 4000 the factor is 1 + 0.5 x 0.4 = 1.2. Uniform scale
  // reuses this one draw for the three axes, so it also consumes two random numbers fewer.
  o->scaleFactor[0] = 1.0f + def->randomScale[0] * static_cast<float>(Random4()) * 0.0001f;
  if ((behaviour & kEfxUniformScale) != 0) {
    o->scaleFactor[1] = o->scaleFactor[2] = o->scaleFactor[0];
  } else {
    o->scaleFactor[1] = 1.0f + def->randomScale[1] * static_cast<float>(Random4()) * 0.0001f;
    o->scaleFactor[2] = 1.0f + def->randomScale[2] * static_cast<float>(Random4()) * 0.0001f;
  }

  // The sentinel marks both matrices as not computed yet; the first update comes further down.
  o->local.m[12] = kEfxUnset;
  o->world.m[12] = kEfxUnset;

  if (const EfxVectorRecord* pos = def->motion[kEfxMotionPosition]) {
    o->startPosition = pos->value;
    // This offset is absolute and goes both ways, unlike the proportional spread of the
    // velocities: with range 2, a draw of 15000 moves x by 2 x 0.5 = 1, and a draw of 0 moves it
    // by -2.
    o->startPosition.x += pos->range.x * static_cast<float>(Random20() - 10000) * 0.0001f;
    o->startPosition.y += pos->range.y * static_cast<float>(Random20() - 10000) * 0.0001f;
    o->startPosition.z += pos->range.z * static_cast<float>(Random20() - 10000) * 0.0001f;
  }
  o->motionPosition = o->startPosition;

  const bool symmetric = (behaviour & kEfxSymmetricStart) != 0;
  o->revolution = StartAngles(def->motion[kEfxMotionRevolution], symmetric);
  o->rotation = StartAngles(def->motion[kEfxMotionRotation], symmetric);

  // Bit 0x8 puts the child in its parent's group, so EfxStopByGroup reaches both, and it takes
  // precedence over a group passed in. Without either, the effect gets a new group number.
  if (parent_slot >= 0 && (def->hitFlags & 0x8) != 0)
    o->groupId = library->slots[parent_slot].object->groupId;
  else if (group_id != -1)
    o->groupId = group_id;
  else
    o->groupId = TakeCounter(g_lists.nextGroup);
  o->serial = TakeCounter(g_lists.nextSerial);

  o->velocity = SpreadVector(def->motion[kEfxMotionVelocity]);
  o->acceleration = SpreadVector(def->motion[kEfxMotionAcceleration]);
  o->velocityLimit = SpreadVector(def->motion[kEfxMotionVelocityLimit]);

  // A nonzero argument from the caller decides outright; otherwise following a matrix counts as
  // scaled, and a start matrix is measured by UnitAxes.
  if (scaled != 0)
    o->scaled = static_cast<int8_t>(scaled);
  else if ((behaviour & (kEfxFollowAttachA | kEfxFollowAttachB)) != 0 && (attach_a != nullptr || attach_b != nullptr))
    o->scaled = 1;
  else if (start != nullptr)
    o->scaled = UnitAxes(*start) ? 0 : 1;
  else
    o->scaled = 0;

  // Only types 5 and 6 own a trail; -1 stands for none and is tested before the trail is used.
  o->trailIndex = -1;
  if (def->type == 5 || def->type == 6) o->trailIndex = EfxTrailAlloc(library, def);

  // Runs before the index is returned, so a caller may receive the index of an effect that has
  // already ended or whose slot has been taken again.
  EfxUpdateNode(library, index, 1.0f, nullptr, nullptr);
  // The first update may spawn children whose hooks end this very effect.
  if (slot.def == def && o->trailIndex >= 0)
    EfxTrailFade(library->trails[o->trailIndex], 0.0f, (def->drawFlags & kEfxDrawTextureTurned) != 0 ? 1 : 0);
  return index;
}

// The parent must point into this library's slot table, since its index is derived from its
// address. The child inherits the parent's draw scale, and passes group -1, so it joins the
// parent's group only when its definition has hit flag 0x8.
int32_t EfxCreateChild(EfxLibrary* library, int32_t id, const Vec4* position, const Mat44* attach_a,
                       const Mat44* attach_b, const Mat44* start, float delay, const void* user_data, int32_t user_size,
                       EfxSlot* parent, int32_t scaled, float* time_scale, void* owner) {
  if (library == nullptr || parent == nullptr || parent < library->slots || parent >= library->slots + kEfxSlotCount ||
      parent->object == nullptr)
    return -1;
  return EfxCreate(library, id, position, attach_a, attach_b, start, delay, user_data, user_size,
                   library->SlotIndex(parent), scaled, time_scale, owner, -1, parent->object->drawScale);
}

int32_t EfxStopById(EfxLibrary* library, int32_t id, int32_t immediate, int32_t steps) {
  const EfxDef* def = EfxFindDef(library, id);
  return def != nullptr ? StopDef(library, def, immediate, steps) : 0;
}

// A null owner matches the effects that have none. Unlike EfxStopById this runs no updates, so the
// effects are still in their slots on return.
int32_t EfxStopByOwner(EfxLibrary* library, const void* owner, int32_t immediate, int32_t onlyOwnerBound) {
  int32_t count = 0;
  for (EfxSlot& slot : library->slots) {
    if (slot.def == nullptr || slot.object == nullptr || slot.object->owner != owner) continue;
    if (onlyOwnerBound != 0 && (slot.def->behaviourFlags & kEfxOwnerBound) == 0) continue;
    StopEffect(slot, immediate);
    ++count;
  }
  return count;
}

int32_t EfxStopByGroup(EfxLibrary* library, int32_t group, int32_t immediate) {
  int32_t count = 0;
  for (EfxSlot& slot : library->slots) {
    if (slot.def == nullptr || slot.object == nullptr || slot.object->groupId != group) continue;
    StopEffect(slot, immediate);
    ++count;
  }
  return count;
}

// Either field above 0 is enough: endCountdown for an ending still being counted down, endTime for
// one whose clock has moved.
bool EfxIsEnding(const EfxObject* object) { return object->endCountdown > 0.0f || object->endTime > 0.0f; }

// An effect that is still delayed, has not begun or is already ending is not found, even when its
// serial matches. Serials wrap, so the first match in draw-list order is the one returned.
EfxSlot* EfxFindBySerial(EfxLibrary* library, int32_t serial) {
  EfxSlot* found = nullptr;
  ForEachListed(library, [&](EfxSlot& slot) {
    const EfxObject* o = slot.object;
    if (found == nullptr && o->serial == serial && o->time >= 0.0f && o->delay == 0.0f && !EfxIsEnding(o))
      found = &slot;
  });
  return found;
}

// The index numbers every listed effect passed on the way, including those that do not qualify, so
// a caller continues with the returned index plus 1. If the first call returns index 3, a call
// with start 4 resumes at the slot after it with walked 4. A start at or below the last hit begins
// again at the head of list 0.
EfxSlot* EfxEnumLive(EfxLibrary* library, int32_t start, int32_t* index) {
  EnumCursor& cursor = g_cursor;
  int32_t list = 0;
  int32_t at = g_lists.head[0];
  int32_t walked = 0;
  // Callers walk on from the last effect found: the walk resumes after it
  // rather than counting its way there again, unless a link or unlink has
  // moved the effects since.
  if (cursor.library == library && cursor.changes == g_lists.changes && cursor.walked >= 0 &&
      cursor.walked < start) {
    list = cursor.list;
    // May be -1 when the last hit was a tail; the inner loop then ends at once and the walk moves
    // to the next list with its count intact.
    at = library->slots[cursor.at].next;
    walked = cursor.walked + 1;
  }
  for (;;) {
    for (; at >= 0; at = library->slots[at].next, ++walked) {
      const EfxObject* o = library->slots[at].object;
      if (walked >= start && o->updated != 0 && o->hitSphere[0] > 0.0f && !EfxIsEnding(o)) {
        // Stored only on a hit, with the current change count, so the next link or unlink makes it
        // stale.
        cursor = EnumCursor{library, g_lists.changes, list, at, walked};
        if (index != nullptr) *index = walked;
        return &library->slots[at];
      }
    }
    if (++list >= kEfxDrawLists) break;
    at = g_lists.head[list];
  }
  if (index != nullptr) *index = -1;
  return nullptr;
}

namespace {

// A definition's texture counts when it has a name and a slot, its model
// when it has a name and was built.
template <class OnSlot, class OnModel>
void ForEachDefTexture(EfxLibrary* library, OnSlot on_slot, OnModel on_model) {
  CTexMgr* textures = EfxTextures(library);
  for (EfxDef& def : library->defs) {
    if (def.textureName != nullptr && def.textureSlot >= 0 && textures != nullptr) on_slot(textures, def.textureSlot);
    if (def.modelName != nullptr && def.model != nullptr) on_model(def.model);
  }
}

}  // namespace

// Reaches the textures through the definitions, not through the live effects, so definitions
// without an effect are covered too.
int32_t EfxMarkTextures(EfxLibrary* library, int32_t level) {
  ForEachDefTexture(
      library, [&](CTexMgr* textures, int16_t slot) { textures->MarkLevel(slot, level); },
      [&](ModelNode* model) { MarkModelTextures(model, level); });
  return 0;
}

// Uses the same selection as EfxMarkTextures, so a mark and an unmark at one level cover the same
// textures as long as the definitions have not changed in between.
int32_t EfxUnmarkTextures(EfxLibrary* library, int32_t level) {
  ForEachDefTexture(
      library, [&](CTexMgr* textures, int16_t slot) { textures->UnmarkLevel(slot, level); },
      [&](ModelNode* model) { UnmarkModelTextures(model, level); });
  return 0;
}

// Drops the effects without any ending phase. Model instances must go first, because EmptySlots
// resets the objects that hold the only pointers to them used here. Definitions stay loaded.
int32_t EfxResetAll(EfxLibrary* library) {
  if (library->objects != nullptr)
    for (int32_t i = 0; i < kEfxSlotCount; ++i)
      if (library->objects[i].groupId >= 0) EfxDropModelInstance(library, library->objects + i);
  EmptySlots(library);
  EmptyLists();
  for (int32_t i = 0; i < kEfxTrailCount; ++i) EfxFreeTrail(library, i);
  return 0;
}

// Clears every live effect of the library, not just those of the named file, through EfxResetAll;
// only the file's own definitions are released.
int32_t EfxReleaseFile(EfxLibrary* library, const char* name) {
  if (name == nullptr) return 0;
  char key[kEfxNameBytes] = {};
  std::strncpy(key, name, kEfxNameBytes - 1);
  auto fromFile = [&](const EfxDef& def) {
    // Both keys are zero-padded by strncpy, so comparing the full width compares the names, and a
    // fileKey that fills its field needs no terminator.
    return def.head != nullptr && std::memcmp(def.fileKey, key, kEfxFileKeyBytes) == 0;
  };
  for (const EfxDef& def : library->defs)
    if (fromFile(def)) StopDef(library, &def, 1, kReleaseFileSteps);

  EfxForgetViewCaches(library);
  {
    SemaGuard guard(library->lock);
    for (int32_t at = g_lists.createdHead; at >= 0;) {
      // Read first because the update may destroy this effect and clear its links.
      const int32_t next = library->slots[at].nextCreated;
      EfxUpdateNode(library, at, 0.0f, &kIdentity, &kIdentity);
      at = next;
    }
  }
  // Must come before the definitions are released, since a slot left over would point to an
  // emptied record.
  EfxResetAll(library);

  for (int32_t i = 0; i < kEfxDefCount; ++i)
    if (fromFile(library->defs[i])) EfxReleaseDef(library, i, 0);
  EfxRebuildDefTable(library);
  return 0;
}

// Gives each listed effect that has a model definition but no instance one of its own. The cache
// is asked first, then filled from the definition and asked again, and only then is a fresh
// instance built. Effects that already have one are passed over, so calling this each frame is
// cheap.
void EfxAttachModels(EfxLibrary* library, const Mat44* view, const Mat44* projection) {
  ForEachListed(library, [&](EfxSlot& slot) {
    EfxObject* o = slot.object;
    const EfxDef* def = slot.def;
    if (def == nullptr || o->modelInstance != nullptr || def->model == nullptr) return;
    ModelNode* instance = nullptr;
    if (EfxHasName(def->modelName)) {
      instance = library->modelCache.Take(def->modelName);
      if (instance == nullptr && library->modelCache.Add(def) != 0) instance = library->modelCache.Take(def->modelName);
      if (instance != nullptr) ClearModelStateFlags(instance, 1);
    }
    if (instance == nullptr) instance = EfxInstanceModel(def->model, "efx_ndobj");
    // No room for one now: the next frame tries again.
    if (instance == nullptr) return;
    o->modelInstance = instance;

    // The rest poses the new instance at once from the effect's current world. Camera-facing
    // effects and those not updated this tick are left out.
    if ((def->drawFlags & kEfxDrawFaceCamera) != 0 || o->updated == 0) return;
    // Clamped at 0 because an effect's time starts at -0.5 and the offset may be negative.
    const float frame = std::max(0.0f, o->time + o->rot2d.x);
    if ((def->drawFlags & kEfxDrawScreenSpace) != 0) {
      const Mat44 world = EfxRotationAndTranslation(o->world);
      UpdateModel(instance, &world, &library->screenMatrices[0], &library->screenMatrices[1], frame, nullptr, 0);
    } else if (view != nullptr) {
      Mat44 world, to, from;
      // The world matrix is placed between a move by minus the pivot and one back, so its turning
      // and scaling act about the pivot instead of the model's origin.
      MatTranslation(to, -o->pivot.x, -o->pivot.y, -o->pivot.z);
      MatTranslation(from, o->pivot.x, o->pivot.y, o->pivot.z);
      to.Mul(world, o->world);
      world.Mul(world, from);
      // The projection only reaches the model's controller hook, which reads it.
      UpdateModel(instance, &world, view, const_cast<Mat44*>(projection), frame, nullptr, 0);
    }
  });
}

// Models sit in three places, each visited here: instances on live effects, the definitions' own
// models and the instances waiting in the cache.
void EfxRefreshShadowFlags(EfxLibrary* library) {
  for (EfxSlot& slot : library->slots) {
    if (slot.def == nullptr) continue;
    if (slot.object != nullptr && slot.object->modelInstance != nullptr)
      ApplyModelShadowFlags(slot.object->modelInstance);
    if (slot.def->model != nullptr) ApplyModelShadowFlags(slot.def->model);
  }
  for (EfxDef& def : library->defs)
    if (def.model != nullptr) ApplyModelShadowFlags(def.model);
  for (EfxModelCacheEntry& entry : library->modelCache.entries)
    if (entry.instance != nullptr) ApplyModelShadowFlags(entry.instance);
}

// Compares plain addresses, so one call clears whichever role the object plays: time scale, attach
// matrix or owner. Call it before the object's memory goes away, as the effects keep reading
// through these pointers. Losing the owner makes an owner-bound effect begin its ending; others
// live on without one.
int32_t EfxForgetReference(EfxLibrary* library, void* reference) {
  ForEachListed(library, [&](EfxSlot& slot) {
    EfxObject* o = slot.object;
    if (o->timeScale == reference) o->timeScale = nullptr;
    if (o->hitATimeScale == reference) o->hitATimeScale = nullptr;
    if (o->hitBTimeScale == reference) o->hitBTimeScale = nullptr;
    if (o->attachA == reference) o->attachA = nullptr;
    if (o->attachB == reference) o->attachB = nullptr;
    if (o->owner == reference) {
      o->owner = nullptr;
      if (slot.def != nullptr && (slot.def->behaviourFlags & kEfxOwnerBound) != 0) EfxBeginEnding(library, &slot);
    }
    if (library->hooks.ForgetReferenceHook != nullptr) library->hooks.ForgetReferenceHook(&slot, reference);
  });
  return 1;
}

// These matrices have no translation, so element 12 is free to carry the sentinel; the getters
// rebuild a matrix when they find it there.
void EfxForgetViewCaches(EfxLibrary* library) {
  library->billboard.m[12] = kEfxUnset;
  library->yawFacing.m[12] = kEfxUnset;
  library->lyingBillboard.m[12] = kEfxUnset;
}

// The transpose of a rotation is its inverse, so this turns a flat shape to face along the
// camera's axes. The view is read only when the cache is unset; a call with another view before
// EfxForgetViewCaches still gets the earlier matrix.
const Mat44& EfxBillboard(EfxLibrary* library, const Mat44& view) {
  if (library->billboard.m[12] < kEfxUnsetBelow) {
    Mat44 billboard = kIdentity;
    billboard.SetTransposed3(view);
    library->billboard = billboard;
  }
  return library->billboard;
}

const Mat44& EfxYawFacing(EfxLibrary* library, const Mat44& view) {
  if (library->yawFacing.m[12] < kEfxUnsetBelow) {
    Mat44 scale, turn;
    MatScaleOnly(scale, view);
    // The heading comes from the first two elements of the view's third column and is applied
    // about Z alone, so the effect turns towards the camera without tilting with it.
    MatRotationZ(turn, CalcAngle2D(view.m[2], view.m[6]));
    scale.Mul(library->yawFacing, turn);
  }
  return library->yawFacing;
}

// A quarter turn about X (1.5708 radians) joined with the billboard, which is itself computed here
// if still unset. Since the result is cached, tickForm has an effect only in the call that fills
// the cache.
const Mat44& EfxLyingBillboard(EfxLibrary* library, const Mat44& view, bool tickForm) {
  if (library->lyingBillboard.m[12] < kEfxUnsetBelow) {
    Mat44 lay;
    MatRotationX(lay, 1.5708f);
    Mat44 lying;
    lay.Mul(lying, EfxBillboard(library, view));
    if (tickForm) lying.ScaleRows3(1.0f, -1.0f, 1.0f);
    library->lyingBillboard = lying;
  }
  return library->lyingBillboard;
}
