// One effect's hit on a monster, the leader and a member of the party.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_resolve.h"
#include "effect/efx_library.h"
#include "game/scene/game.h"
#include "model/model_node.h"
#include "tests/actor/actor_fixture.h"

// Sets up a single effect hit: a slot pointing to a definition and an object, a zeroed node, and
// three characters at level 1 with 100 hp. A test adjusts these and calls Resolve.
class HitFixture : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    std::memset(static_cast<void*>(&node), 0, sizeof(ModelNode));
    slot.def = &def;
    slot.object = &object;
    object.hitInfo.valueB = 1.0f;
    Ready(monster, 4);
    Ready(leader, 1);
    Ready(member, 1);
    game.ControlledCharacter = &leader;
  }
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    ActorTest::TearDown();
  }
  static void Ready(CCharMgr& c, uint32_t kind, float hp = 100.0f) {
    c.kind = kind;
    c.status.level = 1;
    c.status.maxHp = c.status.hp = hp;
  }
  // Runs the hit at the defender's position, at height 1. HitResolve gets the contact point
  // through a writable pointer, so the centre is copied first and stays fixed whatever happens to
  // the contact.
  int32_t Resolve(CCharMgr* attacker, CCharMgr& defender, float scale = 1.0f) {
    Vec4 contact = Vec4::Vec4XYZ(defender.motion.position.x, defender.motion.position.y, 1.0f);
    const Vec4 centre = contact;
    return HitResolve(attacker, &defender, &node, &slot, &centre, &centre, scale, &contact);
  }

  EfxDef def{};
  EfxObject object{};
  EfxSlot slot{};
  ModelNode node;
  CCharMgr monster;
  CPlayer leader, member;
};
