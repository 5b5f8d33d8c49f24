/*
 * Frees the minion pool's records and the model views of active after-images on destruction.
 */
#include "enemy/boss_mixins.h"

#include "core/memory/mem_alloc.h"

CBossC_Summon::~CBossC_Summon() {
  MemFree(records);
  records = nullptr;
  capacity = 0;
}

CBossC_Zanzo::~CBossC_Zanzo() {
  if (active != 0)
    for (ModelView& view : views) FreeModelSubs(&view);
  active = 0;
  life = 0;
}
