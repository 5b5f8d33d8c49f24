#include "actor/char_atari.h"

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "core/memory/mem_alloc.h"
#include "shell/game.h"

void FreeAtariList(CCharMgr* character) {
  CGame* game = GetGame();
  if (game != nullptr) game->contactLock.WriteLock();
  if (CharAtariPool.items != nullptr) {
    for (uint32_t i = CharAtariPool.count; i-- > 0;) {
      auto* entry = static_cast<CharAtari*>(CharAtariPool.items[i]);
      if (entry->owner == character) CharAtariPool.Remove(entry);
    }
  }
  // The list was registered with its holder when it was made.
  if (character->atariList != nullptr) MemFreeRefs(character->atariList);
  character->atariList = nullptr;
  character->atariCount = 0;
  if (game != nullptr) game->contactLock.WriteUnlock();
}
