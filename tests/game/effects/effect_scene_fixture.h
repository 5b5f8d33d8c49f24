// A game scene with the game's effect library and its hooks: definitions
// go straight into the library, effects are made in its slots, and
// characters made with `Make` stand in the object array.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "actor/char_mgr.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "game/effects/efx_hooks.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/efx_writer.h"

class EffectSceneTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    EfxInit(&game.efx, nullptr, 0);
    InstallEfxHooks(&game.efx);
  }
  void TearDown() override {
    EfxShutdown(&game.efx);
    ActorTest::TearDown();
  }

  void Define(std::initializer_list<EfxBaseSpec> specs, std::initializer_list<int32_t> ids) {
    uint8_t header[kEfxFileHeaderSize] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, sizeof(version));
    auto spec = specs.begin();
    for (int32_t id : ids) {
      EfxDefWriter def(id);
      def.Base(spec != specs.end() ? *spec++ : EfxBaseSpec{});
      const ByteVector body = def.Bytes();
      ASSERT_EQ(EfxParseDefChunk(&game.efx, body.data(), static_cast<uint32_t>(body.size()), header, "test"), 1);
    }
    EfxRebuildDefTable(&game.efx);
  }

  // A live effect carrying the hit information, not yet updated.
  EfxSlot& Create(int32_t id, const EffectHitInfo& info, Vec4 at = {}, void* owner = nullptr) {
    static const Vec4 origin{};
    Mat44 start;
    start.SetIdentity();
    start.SetTranslation(at);
    const int32_t slot = EfxCreate(&game.efx, id, &origin, nullptr, nullptr, &start, 0.0f, &info,
                                   static_cast<int32_t>(sizeof(info)), -1, 0, nullptr, owner, -1, 1.0f);
    EXPECT_GE(slot, 0);
    EfxSlot& s = game.efx.slots[slot < 0 ? 0 : slot];
    s.object->position = at;
    s.object->prevPosition = at;
    return s;
  }
  EfxObject& Object(int32_t slot) { return *game.efx.slots[slot].object; }

  // A character of the kind at the place, in the object array.
  template <class C = CCharMgr>
  C* Make(uint32_t kind, Vec4 at, float hp = 10.0f) {
    C* c = new C();
    c->kind = kind;
    c->SetPosV(&at);
    c->status.maxHp = hp;
    c->status.hp = hp;
    return c;
  }
};

// The angle between two directions in the ground plane or in space.
inline float AngleBetween(const Vec4& a, const Vec4& b) {
  const float c = (a.x * b.x + a.y * b.y + a.z * b.z) / (a.Length3() * b.Length3());
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}
