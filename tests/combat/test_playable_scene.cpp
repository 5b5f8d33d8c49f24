// A party of three playable classes against two monsters, run by the game
// scene's tick on a flat floor: the archer attacks within her band, the
// leader on its press, the healer's heals land, and a run repeats itself
// from the same seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/contact_table.h"
#include "combat/playable.h"
#include "enemy/core/monster.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/action_script_writer.h"
#include "tests/support/collision_map.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/object_set_builder.h"
#include "tests/support/place_monster.h"

namespace {

constexpr uint16_t kWait = 0xC001;
constexpr uint16_t kChange = 0xC027;
constexpr uint16_t kProcess = 0xC03A;

// Notes how far its target stands whenever it asks for an attack.
template <class Base>
class Watched : public Base {
public:
  // The request is noted before the base class handles it, so one that the base turns down still
  // counts. A request without a target goes into attacks but not attackDistances, so the two lists
  // need not line up.
  int RequestAnimationByName(const char* name, int32_t layer, int32_t replace) override {
    const std::string n = name;
    if (n == "ANI_ATK0" || n == "ANI_ATK0_1") {
      attacks.push_back(n + "/" + std::to_string(layer));
      if (this->motion.target != nullptr) {
        // Only x and y enter the distance; a difference in height is left out.
        const Vec4 d = this->motion.target->GetPos()->Sub(*this->GetPos());
        attackDistances.push_back(std::sqrt(d.x * d.x + d.y * d.y));
      }
    }
    return Base::RequestAnimationByName(name, layer, replace);
  }
  std::vector<std::string> attacks;
  std::vector<float> attackDistances;
};

// Play builds the whole party and its foes, runs them and deletes them again, while the animation
// kind, floor and model nodes last for the whole test. That lets one test call Play twice and
// compare the results.
class PartySceneTest : public GameSceneTest {
protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    FillContactTestTable();
    for (ModelNode& n : node_) {
      // The nodes are wiped before InitModelNode, so each test starts it from zeroed memory.
      std::memset(static_cast<void*>(&n), 0, sizeof(ModelNode));
      InitModelNode(&n);
    }
    kind_ = std::make_unique<TestKind>(game, "party", "party");
    // An attack reaches "Process" 2 after three ticks and returns to waiting.
    const auto attack = [] {
      return ActionScriptWriter().Word(kWait).Int(3).Word(kProcess).Int(2).Word(kWait).Int(3).Word(kChange).Text(
          "ANI_WAIT").End();
    };
    for (const char* name : {"ANI_WAIT", "ANI_RUN", "ANI_WALK"}) kind_->Anim(name);
    kind_->Anim("ANI_ATK0", 0, attack());
    kind_->Anim("ANI_ATK0_1", 0, attack());
    map_ = std::make_unique<CollisionMap>(main.mapRecord);
    map_->Add("@CA_floor", FloorFaces(-40, -40, 40, 40, 0));
  }
  // The characters go first, since they point at the kind's set and at the game state; the base
  // fixture is torn down last.
  void TearDown() override {
    Clear();
    map_.reset();
    kind_.reset();
    GameSceneTest::TearDown();
  }

  // member picks the character's block and roster entry, slot its place in the active party and
  // its model node. The two differ: the healer is member 6 in slot 2. Slot 0 makes the leader, and
  // slot must stay below 4, the size of node_.
  template <class C>
  Watched<C>* Member(int32_t member, int32_t slot, float x, float y) {
    auto* c = new Watched<C>();
    c->kind = 1;
    c->typeCode = member + 1;
    c->status.hp = c->status.maxHp = 100.0f;
    c->motion.grounded = 1;
    c->motion.maxSpeed = 0.1f;
    c->motion.speedFactor = 1.0f;
    c->motion.speedScale = 1.0f;
    c->motion.turnSpeed = 0.75f;
    c->layers[0].rSpd = 1.0f;
    c->objectSetTable = &game.objectSets;
    c->motion.objectSetIndex = kind_->kind;
    c->motion.layerNode[0] = &node_[slot];
    c->CacheAnimIndices(kind_->set);
    c->memberBlock = &main.members[member];
    c->SetPos(x, y, 0.0f);
    c->ResetFollowPoint();
    // The roster holds a plain pointer; chars_ is what later deletes the character, so Clear must
    // empty this entry too.
    game.partyChars.entries[member].character = c;
    main.ActiveParty[slot] = member;
    main.MemberState[member] = slot == 0 ? kMemberLeader : kMemberInParty;
    c->ChangeAnimationByName("ANI_WAIT", -1, 1);
    chars_.push_back(c);
    return c;
  }
  CMonster* Foe(float x, float y) {
    auto* m = new CMonster();
    PlaceMonster(*m, 0x100001, Vec4::Vec4XYZ(x, y, 0.0f));
    ModelNode* v = GiveVolume(*m, kSphere, Vec4::Vec4XYZ(x, y, 0.0f), kMonsterClasses, 0x11);
    // IsAttackableMonster refuses a monster whose contact node lacks this bit.
    v->m_attr |= 0x100;
    m->BuildAtariList(0x11);
    m->status.hp = m->status.maxHp = 10000.0f;
    EnemyGaugeEntry& e = main.enemyGauges.entries[rows_];
    e.character = m;
    e.state = 1;
    // The row counter moves on only here, after it has picked the entry, so the first foe gets
    // entry 0 with order 0 and the second entry 1 with order 1.
    e.order = rows_++;
    e.slide = -54.0f;
    chars_.push_back(m);
    return m;
  }
  // Every reference the game holds through the controlled character, roster and gauge list is
  // dropped before the objects are deleted. A second call finds chars_ empty and deletes nothing,
  // so TearDown can follow Play.
  void Clear() {
    game.ControlledCharacter = nullptr;
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    EnemyGaugeListReset(&main.enemyGauges);
    rows_ = 0;
    for (CCharMgr* c : chars_) {
      c->motion.objectSetIndex = -1;
      delete c;
    }
    chars_.clear();
  }

  struct Run {
    // Four values per character in order of creation (x, y, HP, animation), then the archer's aim
    // yaw and the healer's cooldown: 5 x 4 + 2 = 22 floats.
    std::vector<float> state;
    std::vector<float> mirenDistances;
    std::vector<std::string> leaderAttacks;
    int32_t heals = 0;
  };
  Run Play(uint32_t seed) {
    // Seed and clock are both reset, so that a second run starts from the same rolls and the same
    // tick.
    crt::srand(seed);
    game.time.GameTicks = 0.0f;
    auto* varo = Member<CVaro>(0, 0, 0.0f, 0.0f);
    auto* miren = Member<CMiren>(2, 1, 1.5f, 1.5f);
    auto* pell = Member<CPell>(6, 2, -1.5f, 1.5f);
    for (CPlayer* c : {static_cast<CPlayer*>(miren), static_cast<CPlayer*>(pell)}) c->followed = varo;
    game.ControlledCharacter = varo;
    Foe(0.0f, -6.0f);
    Foe(3.0f, -8.0f);
    Run run;
    for (int32_t tick = 0; tick < 600; ++tick) {
      // The wound is dealt on ticks 0, 100, ... 500, before the HP is read below, so the drop
      // itself never hides or fakes a heal.
      if (tick % 100 == 0) miren->status.hp = 50.0f;
      const float before = miren->status.hp;
      if (tick % 100 == 0) miren->engageCount = 1;  // the archer is told to fight what she aims at
      if (tick == 250) {
        // The leader's "Attack", before a charge has built up.
        main.chargeCounter = 0.0f;
        main.chargeReady = 0;
      }
      // The button is down for tick 250 alone and is set before the frame that reads it.
      SetMouseButton(0, tick == 250);
      Frame();
      game.time.GameTicks += 1.0f;  // the tick clock, as the frame loop moves it
      // This counts ticks on which HP rose, not the amount healed.
      if (miren->status.hp > before) ++run.heals;
    }
    // The results are copied out while the characters still exist; Clear deletes them below.
    for (CCharMgr* c : chars_) {
      run.state.insert(run.state.end(), {c->GetPos()->x, c->GetPos()->y, c->status.hp,
                                         static_cast<float>(c->layers[0].curAnim)});
    }
    run.state.push_back(miren->aimYaw);
    run.state.push_back(pell->healCooldown);
    run.mirenDistances = miren->attackDistances;
    run.leaderAttacks = varo->attacks;
    Clear();
    return run;
  }

private:
  std::unique_ptr<TestKind> kind_;
  std::unique_ptr<CollisionMap> map_;
  ModelNode node_[4]{};
  // Owns the party and the foes, in order of creation, which also fixes the layout of Run::state.
  std::vector<CCharMgr*> chars_;
  int32_t rows_ = 0;
};

TEST_F(PartySceneTest, MembersAttackWithinTheirBandsAndTheHealerHeals) {
  const Run first = Play(5);
  // Without this check, an archer who never attacked would pass the loop below unnoticed.
  EXPECT_FALSE(first.mirenDistances.empty());
  // Measured here on the floor to the monster's centre; the AI measures to
  // the middle of its body, hence the tenth of slack.
  for (float d : first.mirenDistances) {
    EXPECT_GT(d, 4.0f - 0.1f);
    EXPECT_LT(d, 7.0f + 0.1f);
  }
  EXPECT_GT(first.heals, 0);
  // The exact list also rules out a second attack, the other attack animation and any attack
  // before the press.
  EXPECT_EQ(first.leaderAttacks, (std::vector<std::string>{"ANI_ATK0/-1"})) << "the leader attacks on its press";
  const Run second = Play(5);
  // The floats are compared exactly, with no tolerance: the same seed must give the same bits of
  // movement, HP and cooldown.
  EXPECT_EQ(first.state, second.state);
  EXPECT_EQ(first.mirenDistances, second.mirenDistances);
  EXPECT_EQ(first.heals, second.heals);
  EXPECT_EQ(first.leaderAttacks, second.leaderAttacks);
}

}  // namespace
