// The party AI's test fixture: a leader, two members and a guest of
// playable classes that note their animation changes and attacks, with
// helpers for monsters, items and breakable objects.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/char_atari.h"
#include "combat/attackable.h"
#include "combat/playable.h"
#include "combat/player_ai.h"
#include "enemy/core/monster.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/system_data.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/contact_bodies.h"

namespace party_ai {

constexpr int32_t kWalkAnim = 70;
constexpr int32_t kWaitAnim = 80;
constexpr int32_t kJumpAnim = 140;

// A playable class that notes the animations it changes to or asks for by
// name.
template <class Base>
class Noting : public Base {
public:
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t) override {
    changes.push_back(std::string(name) + "/" + std::to_string(layer));
    return 1;
  }
  int RequestAnimationByName(const char* name, int32_t layer, int32_t) override {
    changes.push_back("request " + std::string(name) + "/" + std::to_string(layer));
    return 1;
  }
  std::vector<std::string> changes;
};

// One that also notes the animations it asks for by index and the attacks
// it starts.
template <class Base>
class Member : public Noting<Base> {
public:
  int RequestAnimation(int32_t index, int32_t layer, int32_t) override {
    requests.push_back(index * 10 + layer);
    return 1;
  }
  void StartAttack() override { ++attacks; }
  std::vector<int32_t> requests;  // animation x 10 + layer
  int32_t attacks = 0;
};

class PlayerAITest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    int32_t m = 0;
    for (CPlayer* c : {static_cast<CPlayer*>(&leader), static_cast<CPlayer*>(&member),
                       static_cast<CPlayer*>(&second), static_cast<CPlayer*>(&guest)}) {
      c->kind = 1;
      c->typeCode = m + 1;
      c->status.hp = c->status.maxHp = 100.0f;
      c->motion.grounded = 1;
      c->motion.maxSpeed = 0.1f;
      c->motion.speedFactor = 1.0f;
      c->motion.speedScale = 1.0f;
      c->layers[0].rSpd = 1.0f;
      c->motion.turnSpeed = 0.75f;
      c->motion.objectSetIndex = 0;
      for (int32_t& a : c->cachedAnims) a = -1;
      for (int32_t& a : c->playerAnims) a = -1;
      c->cachedAnims[7] = kWalkAnim;
      c->cachedAnims[8] = kWaitAnim;
      c->cachedAnims[14] = kJumpAnim;
      c->memberBlock = &main.members[m];
      c->followed = &leader;
      game.partyChars.entries[m].character = c;
      main.ActiveParty[m] = m;
      main.MemberState[m] = m == 0 ? kMemberLeader : m == 3 ? kMemberGuest : kMemberInParty;
      ++m;
    }
    game.ControlledCharacter = &leader;
    main.camera.current.distance = 14.0f;  // seeking reaches 18 units
    game.time.GameTicks = 1.0f;
    crt::srand(7);
  }
  void TearDown() override {
    GetSystemData().SetByte(kSysCommandMode, 0);
    game.ControlledCharacter = nullptr;
    game.currentBoss = nullptr;
    EnemyGaugeListReset(&main.enemyGauges);
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    ActorTest::TearDown();
  }

  // Objects live in the object array; the pools delete what is left.
  CMonster* Monster(Vec4 at) {
    auto* m = new CMonster();
    m->kind = 4;
    ModelNode* v = GiveVolume(*m, kSphere, at, kMonsterClasses, 0x11);
    v->m_attr |= 0x100;
    m->BuildAtariList(0x11);
    m->status.maxHp = 10.0f;
    return m;
  }
  // A monster with a shown gauge row, so the target search sees it.
  CMonster* GaugeMonster(Vec4 at) {
    CMonster* m = Monster(at);
    EnemyGaugeEntry& e = main.enemyGauges.entries[rows_];
    e.character = m;
    e.state = 1;
    e.order = rows_++;
    e.slide = -54.0f;
    return m;
  }
  CArrangeBase* Item(Vec4 at) {
    auto* c = new CCharMgr();
    c->kind = 0x10000;
    c->SetPos(at.x, at.y, at.z);
    return c;
  }
  CHagitoriObj_BreakVer* Breakable(Vec4 at, int8_t left) {
    auto* o = new CHagitoriObj_BreakVer();
    ModelNode* v = GiveVolume(*o, kSphere, at, kObjectClasses, 0x1);
    v->m_attr |= 0x100;
    o->kind = 8;
    o->remaining = left;
    return o;
  }
  void Place(CPlayer& c, float x, float y) { c.SetPos(x, y, 0.0f); }
  void Tick(float clock) { game.time.GameTicks = clock; }

  Member<CVaro> leader;
  Member<CBrum> member;
  Member<CMiren> second;
  Member<CPell> guest;

private:
  int32_t rows_ = 0;
};

}  // namespace party_ai
