#include "effect/efx_cont.h"

#include "core/memory/mem_alloc.h"

void EfxContFreeBuffer(CEfxCont* container) {
  if (container == nullptr || container->buffer == nullptr) return;
  MemFree(container->buffer);
  container->buffer = nullptr;
}
