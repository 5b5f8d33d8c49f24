/*
 * Keeps the pool entries that tie a character to the contact volumes of its model. BuildAtariList
 * drops the old entries, walks the model tree for new ones and gathers pointers to them in the
 * character's list. The member setters work through that list and take no lock; the free functions
 * scan the pool by owner under the contact lock.
 */
#include "actor/char_atari.h"

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "game/scene/game.h"
#include "model/model_node.h"

namespace {

constexpr uint32_t kVolumeAttrs = kAttrCollisionBox | kAttrCollisionSphere | kAttrCollisionCylinder;

template <class Fn>
void ForEachOwnedEntry(const CCharMgr* character, Fn&& fn) {
  if (CharAtariPool.items == nullptr) return;
  for (uint32_t i = 0; i < CharAtariPool.count; ++i) {
    auto* entry = static_cast<CharAtari*>(CharAtariPool.items[i]);
    if (entry->owner == character) fn(*entry);
  }
}

}  // namespace

ContactLockGuard::ContactLockGuard(bool write) : write_(write) {
  CGame* game = GetGame();
  lock_ = game != nullptr ? &game->contactLock : nullptr;
  if (lock_ == nullptr) return;
  if (write_) {
    lock_->WriteLock();
  } else {
    lock_->ReadLock();
  }
}

ContactLockGuard::~ContactLockGuard() {
  if (lock_ == nullptr) return;
  if (write_) {
    lock_->WriteUnlock();
  } else {
    lock_->ReadUnlock();
  }
}

void FreeAtariList(CCharMgr* character) {
  ContactLockGuard guard(true);
  if (CharAtariPool.items != nullptr) {
    // Runs backwards because each removal closes the gap, which would make a forward walk skip
    // entries.
    for (uint32_t i = CharAtariPool.count; i-- > 0;) {
      auto* entry = static_cast<CharAtari*>(CharAtariPool.items[i]);
      if (entry->owner == character) CharAtariPool.Remove(entry);
    }
  }
  // The list was registered with its holder when it was made.
  if (character->atariList != nullptr) MemFreeRefs(character->atariList);
  character->atariList = nullptr;
  character->atariCount = 0;
}

void CCharMgr::FreeAtariList() { ::FreeAtariList(this); }

void CCharMgr::CreateAtariEntries(ModelNode* node, uint32_t flags) {
  if (node == nullptr) return;
  // Children come before their parent, which sets the order of the entries and so the indices
  // SetAtariParam takes.
  for (int32_t i = 0; i < node->m_numchild; ++i) CreateAtariEntries(node->m_child[i], flags);
  if ((node->m_attr & kVolumeAttrs) == 0) return;
  ContactLockGuard guard(true);
  // Once the pool is full, further volumes simply get no entry.
  if (CharAtariPool.items == nullptr || CharAtariPool.count >= kCharAtariCapacity) return;
  auto* entry = static_cast<CharAtari*>(CharAtariPool.Add(sizeof(CharAtari), "CharAtari"));
  if (entry == nullptr) return;
  uint32_t f = flags;
  if ((node->m_attr & 0x80) != 0) f |= 0x100;
  if ((node->m_attr & 0x100) != 0) f |= 0x200;
  // With flags 0x11 and node attribute 0x80, f is 0x111 here; the state bit then makes it 0x2121.
  if ((node->m_state & 0x100) != 0) f = (f & ~0x10u) | 0x2020;
  entry->flags = f;
  entry->owner = this;
  entry->node = node;
  for (float& p : entry->params) p = 1.0f;
  ++atariCount;
}

void CCharMgr::BuildAtariList(uint32_t flags) {
  ContactLockGuard guard(true);
  // Freed and nulled first, so FreeAtariList below does not free it again. Without a model the
  // existing entries stay and are only listed anew.
  if (atariList != nullptr) MemFreeRefs(atariList);
  atariList = nullptr;
  if (motion.model != nullptr) {
    ::FreeAtariList(this);
    CreateAtariEntries(motion.model, flags);
  }
  if (atariCount <= 0) return;
  auto** list = static_cast<CharAtari**>(
      MemAllocRef(&atariList, static_cast<uint32_t>(atariCount) * sizeof(CharAtari*), "atalist"));
  // The entries stay in the pool, but a count of 0 keeps the setters off the null list.
  if (list == nullptr) {
    atariCount = 0;
    return;
  }
  int32_t n = 0;
  ForEachOwnedEntry(this, [&](CharAtari& entry) {
    if (n < atariCount) list[n++] = &entry;
  });
  atariCount = n;
}

int32_t CCharMgr::ClearAtariFlags(uint32_t mask) {
  for (int32_t i = 0; i < atariCount; ++i) atariList[i]->flags &= ~mask;
  return atariCount;
}

int32_t CCharMgr::SetAtariFlags(uint32_t mask) {
  for (int32_t i = 0; i < atariCount; ++i) atariList[i]->flags |= mask;
  return atariCount;
}

void CCharMgr::SetAtariParam(int32_t index, int32_t param, float value) {
  if (param < 0 || param > 7) return;
  // Index -1 addresses every listed entry; other indices out of range do nothing.
  if (index == -1) {
    for (int32_t i = 0; i < atariCount; ++i) atariList[i]->params[param] = value;
  } else if (index >= 0 && index < atariCount) {
    atariList[index]->params[param] = value;
  }
}

void SetCharAtariFlags(const CCharMgr* character, uint32_t mask) {
  ContactLockGuard guard(false);
  ForEachOwnedEntry(character, [mask](CharAtari& entry) {
    entry.flags |= mask;
    // Adding 0x20 to 0x11 gives 0x2021. SetAtariFlags does not make this trade.
    if ((entry.flags & 0x20) != 0) entry.flags = (entry.flags & ~0x10u) | 0x2000;
  });
}

void ClearCharAtariFlags(const CCharMgr* character, uint32_t mask) {
  ContactLockGuard guard(false);
  // Clearing 0x20 does not undo that trade: 0x2021 becomes 0x2001.
  ForEachOwnedEntry(character, [mask](CharAtari& entry) { entry.flags &= ~mask; });
}
