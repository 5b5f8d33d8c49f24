// Effect definitions made by the test writer, and effects started live and
// hittable as a tick of the effects leaves them, for benchmarks that walk
// the live-effect list.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "tests/support/efx_writer.h"

inline void DefineBenchEffects(EfxLibrary* library, std::initializer_list<int32_t> ids) {
  EfxInit(library, nullptr, 0);
  uint8_t header[kEfxFileHeaderBytes] = {};
  const float version = 1.0f;
  std::memcpy(header + 16, &version, sizeof(version));
  for (const int32_t id : ids) {
    EfxDefWriter def(id);
    def.Base({});
    const ByteVector body = def.Bytes();
    EfxParseDefChunk(library, body.data(), static_cast<uint32_t>(body.size()), header, "bench");
  }
  EfxRebuildDefTable(library);
}

// The slot, or -1.
inline int32_t StartLiveEffect(EfxLibrary* library, int32_t id, const Vec4& at) {
  const int32_t slot =
      EfxCreate(library, id, &at, nullptr, nullptr, nullptr, 0, nullptr, 0, -1, 0, nullptr, nullptr, -1, 1.0f);
  if (slot < 0) return -1;
  EfxObject* o = library->slots[slot].object;
  o->updated = 1;
  o->hitSphere[0] = 1.0f;
  o->position = at;
  return slot;
}
