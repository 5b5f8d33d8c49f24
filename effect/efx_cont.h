// Effect containers: effects held for an owner with a buffer of their own.
// So far the record and the release of its buffer; the containers' update
// comes with the effects.
#pragma once

struct CEfxCont {
  void* buffer;  // an arena block or null
};

// Frees the container's buffer before the container leaves its pool.
void EfxContFreeBuffer(CEfxCont* container);
