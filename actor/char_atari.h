// Contact entries: each character lists its own entries of the shared
// contact pool, one per contact volume of its model.
#pragma once

#include <cstdint>

class CCharMgr;
struct ModelNode;
struct EfxSlot;
struct RwLock;
struct Vec4;

// Holds the game's contact lock for a scope: the writer side to create,
// remove or re-list entries (it nests on one thread), the reader side for
// flag updates over the whole pool. Without a game object nothing is held.
class ContactLockGuard {
public:
  explicit ContactLockGuard(bool write);
  ~ContactLockGuard();
  ContactLockGuard(const ContactLockGuard&) = delete;
  ContactLockGuard& operator=(const ContactLockGuard&) = delete;

private:
  RwLock* lock_;
  bool write_;
};

struct CharAtari {
  uint32_t flags;  // 0x1 enabled; targetable when flags & 0x1201 == 0x201
  CCharMgr* owner;
  ModelNode* node;  // the contact volume
  float params[8];

  // Under the reader side: the next pool entry from *start on that this
  // entry (the searcher) touches and that passes the masks. Writes the found
  // entry and, unless test only, the pushes for the searcher and the other,
  // and moves *start behind the found entry. With 0x40 in the entry mask a
  // pushed entry whose owner is idle does not count. 1 found, 0 none.
  int32_t FindContact(uint32_t entryMask, int32_t testOnly, Vec4* pushSelf, Vec4* pushOther, CharAtari** found,
                      int32_t* start, uint32_t classMask, int32_t predict);

  // Whether an attack touches the entry's node: a sphere of the radius at
  // the centre, or with the source's column bit a vertical column of the
  // height from centre.z + offset. 1 hit, 0 miss.
  int32_t TestHit(const Vec4* centre, float radius, const EfxSlot* source, float height, float offset) const;
  // Moves the point onto the node's shape, where the hit lands.
  void ClampHitPoint(Vec4* point, int32_t ignored, float radius, const EfxSlot* source, float height,
                     float offset) const;
  // The two attack shapes apart: a sphere, and a column of the height
  // standing from p.z + offset. Nodes are spheres (0x400), boxes turned
  // with their node (0x200) or upright cylinders (0x800).
  int32_t TestHitSphere(const Vec4& p, float radius) const;
  int32_t TestHitColumn(const Vec4& p, float radius, float height, float offset) const;
  void ClampHitPointSphere(Vec4* p) const;
  void ClampHitPointColumn(Vec4* p, float radius, float height, float offset) const;
};

// Under the game's contact lock: removes every pool entry the character
// owns (the rest keep their order) and frees its list; list null, count 0.
void FreeAtariList(CCharMgr* character);

// Under the reader side: ORs the mask into every pool entry the character
// owns; an entry that then has 0x20 trades 0x10 for 0x2000.
void SetCharAtariFlags(const CCharMgr* character, uint32_t mask);
// Under the reader side: clears the mask in every entry the character owns.
void ClearCharAtariFlags(const CCharMgr* character, uint32_t mask);
