// The game's effect library started with bare definitions of the given ids,
// so that requests for them make live effects a test can list; shut down at
// the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "tests/support/efx_writer.h"

class DefinedEffects {
public:
  DefinedEffects(EfxLibrary& library, std::initializer_list<int32_t> ids) : library_(library) {
    EfxInit(&library_, nullptr, 0);
    uint8_t header[kEfxFileHeaderSize] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, sizeof(version));
    for (int32_t id : ids) {
      EfxDefWriter def(id);
      def.Base({});
      const ByteVector body = def.Bytes();
      EXPECT_EQ(EfxParseDefChunk(&library_, body.data(), static_cast<uint32_t>(body.size()), header, "test"), 1);
    }
    EfxRebuildDefTable(&library_);
  }
  ~DefinedEffects() { EfxShutdown(&library_); }
  DefinedEffects(const DefinedEffects&) = delete;
  DefinedEffects& operator=(const DefinedEffects&) = delete;

  // The ids of the live effects, in slot order.
  std::vector<int32_t> Live() const {
    std::vector<int32_t> ids;
    for (const EfxSlot& slot : library_.slots)
      if (slot.def != nullptr) ids.push_back(slot.def->Id());
    return ids;
  }
  // The owner of the first live effect of the id, or null.
  const void* OwnerOf(int32_t id) const {
    for (const EfxSlot& slot : library_.slots)
      if (slot.def != nullptr && slot.def->Id() == id && slot.object != nullptr) return slot.object->owner;
    return nullptr;
  }

private:
  EfxLibrary& library_;
};
