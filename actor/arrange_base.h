// The root of everything placed in the world: characters, monsters, field
// objects, trigger volumes, event nodes and dropped pieces. Every placed
// object lives in the object array, which its allocation operators fill and
// empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/math/vector.h"

struct Mat44;
class CTexMgr;

constexpr int32_t kNoArrangeId = -99999;
// An object's touch region is its arrangement id plus this.
constexpr int32_t kTouchRegionIdBase = 2000;
// Bounding-box corners start here, where the touch-region code reads them as
// absent.
constexpr float kAbsentCorner = -100000.0f;
constexpr uint32_t kNoSpinOwner = 0xFFFFFFFF;

class CArrangeBase {
public:
  CArrangeBase();
  virtual ~CArrangeBase();
  CArrangeBase(const CArrangeBase&) = delete;
  CArrangeBase& operator=(const CArrangeBase&) = delete;

  // Appends the object to the object array; null when the array is full or
  // the arena cannot give the block (the object is then not constructed).
  static void* operator new(size_t size) noexcept;
  // Frees the block and closes the gap in the object array; a block that is
  // not in the array is left alone.
  static void operator delete(void* object) noexcept;

  virtual int Init();
  virtual int Reset() { return 1; }
  virtual int UpdatePose(int32_t force);
  virtual int Release() { return 1; }
  virtual int Update(int32_t think, int32_t lastTick, int32_t alwaysActive);
  virtual int Draw(void* renderContext, CTexMgr* texMgr, int32_t flags);
  virtual void DrawShadow(const Mat44* a, const Mat44* b, const Mat44* c, float opacity);
  // The four pass bytes start each tick cleared.
  virtual void ClearFrameFlags() {
    frameFlag = orderByte = updated = 0;
    updateDepth = 0;
  }
  virtual Vec4* GetPos() { return &position; }
  virtual void SetPos(float x, float y, float z);
  virtual void SetPosV(const Vec4* v);

  // Active while the low byte of the kind bits is non-zero; every walk of
  // the object array skips the rest.
  bool IsActive() const { return (kind & 0xFF) != 0; }

  // Each copies at most the field's size minus one and terminates.
  void SetTypeName(const char* text);
  void SetScriptFunc(const char* text);
  void SetTalkEventName(const char* text);
  void SetEventName(const char* text);

  // The per-object lock around the pose and animation state. The holding
  // thread may take it again (each take needs its release); other threads
  // wait, yielding between looks.
  void SpinLock();
  void SpinUnlock();

  Vec4 position{};  // the placement position; characters keep their own
  char name[32] = {};      // party characters carry their member name here
  char typeName[32] = {};  // for monsters the monster code
  // 1 party character; 2 another character kind; 4 monster or monster part;
  // 0x78 field objects; 0x10000 to 0x40000 dropped money and items.
  uint32_t kind = 0;
  uint32_t clearedWord = 0;
  char scriptFunc[32] = {};  // "file:function" of the object's own script
  char talkLabel[32] = {};   // queued when the leader talks to the object
  char eventLabel[32] = {};  // queued on the object's death or trigger
  float timeScale = 1.0f;    // multiplies the tick step of the object's own motion
  float timeScale2 = 0.0f;   // the time-scale source handed to effects
  uint32_t clearedWord2 = 0;
  int32_t arrangeId = kNoArrangeId;
  Vec4 corners[8] = {};  // the model's bounds in world space
  // The update passes' bytes: first-pass state (1 done), first-pass order
  // mark (1 placed), second-pass list (0 not dealt, list + 1, -1 skipped)
  // and second-pass done.
  uint8_t frameFlag = 0;
  uint8_t orderByte = 0;
  int8_t updateDepth = 0;
  uint8_t updated = 0;
  int32_t lockHeld = 0;
  uint32_t lockOwner = kNoSpinOwner;
  // 0x2 after the first update, 0x4 after the second (counting kinds).
  uint8_t firstUpdates = 0;
  // Pushes gathered during the tick under the spin lock; the tick's start
  // moves them into the external velocity.
  Vec4 pendingPush{};

protected:
  // Removes the touch region while the object has an arrangement id and is
  // active.
  void DropTouchRegion();

private:
  // The part of Init that the constructor runs.
  void InitBase();
};

// Holds the object's lock for a scope; the holding thread may nest it.
class SpinGuard {
public:
  explicit SpinGuard(CArrangeBase& object) : object_(object) { object_.SpinLock(); }
  ~SpinGuard() { object_.SpinUnlock(); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

private:
  CArrangeBase& object_;
};

// The object at index i of the object array as a placed object; null past
// the count.
CArrangeBase* GetArrangeObject(uint32_t index);
uint32_t GetArrangeObjectCount();
