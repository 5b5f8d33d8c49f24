/*
 * Ties the life of placed objects to the shared object array: operator new appends, operator
 * delete removes, and the index functions read it. The class also gives default virtuals, bounded
 * text setters and a nesting spin lock built from a count and an owner id.
 */
#include "actor/arrange_base.h"

#include <atomic>

#include "actor/actor_pools.h"
#include "core/sys/text_field.h"
#include "core/sys/time.h"
#include "input/touch_region.h"
#include "platform/os.h"

CArrangeBase::CArrangeBase() { InitBase(); }

CArrangeBase::~CArrangeBase() { DropTouchRegion(); }

void* CArrangeBase::operator new(size_t size) noexcept {
  // The pool takes a 32-bit size, so a larger request fails instead of being cut short.
  if (size > UINT32_MAX) return nullptr;
  return ObjectArray.Add(static_cast<uint32_t>(size), "CArgBsMgr");
}

void CArrangeBase::operator delete(void* object) noexcept { ObjectArray.Remove(object); }

int CArrangeBase::Init() {
  InitBase();
  return 1;
}

// Leaves the names, kind and arrangeId alone. During construction the id is still kNoArrangeId, so
// the final call removes nothing; on a later Init it drops the region of an active object.
void CArrangeBase::InitBase() {
  position.Clear();
  timeScale = 1.0f;
  clearedWord = 0;
  clearedWord2 = 0;
  frameFlag = 0;
  for (Vec4& corner : corners) corner = Vec4{kAbsentCorner, 0.0f, 0.0f, 0.0f};
  lockHeld = 0;
  lockOwner = kNoSpinOwner;
  DropTouchRegion();
}

void CArrangeBase::DropTouchRegion() {
  if (arrangeId != kNoArrangeId && IsActive()) RemoveTouchRegion(arrangeId + kTouchRegionIdBase);
}

// Placed things without a pose, an update or a picture answer 1.
int CArrangeBase::UpdatePose(int32_t) { return 1; }
int CArrangeBase::Update(int32_t, int32_t, int32_t) { return 1; }
int CArrangeBase::Draw(void*, CTexMgr*, int32_t) { return 1; }
void CArrangeBase::DrawShadow(const Mat44*, const Mat44*, const Mat44*, float) {}
void CArrangeBase::SetPos(float, float, float) {}
void CArrangeBase::SetPosV(const Vec4*) {}

void CArrangeBase::SetTypeName(const char* text) { CopyText(typeName, text); }
void CArrangeBase::SetScriptFunc(const char* text) { CopyText(scriptFunc, text); }
void CArrangeBase::SetTalkEventName(const char* text) { CopyText(talkLabel, text); }
void CArrangeBase::SetEventName(const char* text) { CopyText(eventLabel, text); }

void CArrangeBase::SpinLock() {
  std::atomic_ref<int32_t> count(lockHeld);
  std::atomic_ref<uint32_t> owner(lockOwner);
  const uint32_t me = platform::CurrentThreadId();
  // Only this thread can have stored its own id: the holder nests.
  if (owner.load(std::memory_order_acquire) == me) {
    count.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  for (;;) {
    while (count.load(std::memory_order_acquire) != 0) SleepMicro(100, 0);
    int32_t expected = 0;
    // Fails when another waiter got in after the count was seen as 0; the loop then waits again.
    if (count.compare_exchange_strong(expected, 1, std::memory_order_acquire)) break;
  }
  owner.store(me, std::memory_order_release);
}

// Must be called by the holding thread, since the owner is not checked. After two takes the first
// release keeps the owner and the second clears it.
void CArrangeBase::SpinUnlock() {
  std::atomic_ref<int32_t> count(lockHeld);
  std::atomic_ref<uint32_t> owner(lockOwner);
  const int32_t held = count.load(std::memory_order_relaxed);
  if (held <= 0) return;  // never below 0
  // The owner goes before the last release, so a waiter that wins the lock
  // finds no stale owner to overwrite.
  if (held == 1) owner.store(kNoSpinOwner, std::memory_order_relaxed);
  count.store(held - 1, std::memory_order_release);
}

// Deleting an object shifts the indices behind it, so an index must not be kept across a deletion.
CArrangeBase* GetArrangeObject(uint32_t index) {
  if (ObjectArray.items == nullptr || index >= ObjectArray.count) return nullptr;
  return static_cast<CArrangeBase*>(ObjectArray.items[index]);
}

uint32_t GetArrangeObjectCount() { return ObjectArray.items != nullptr ? ObjectArray.count : 0; }
