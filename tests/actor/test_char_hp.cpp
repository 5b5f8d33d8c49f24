// HP changes: the pauses in which HP holds, undying characters, revival,
// the kill count and the automatic revival of a party member.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "actor/damage_model.h"
#include "actor/player.h"
#include "field/warp_info.h"
#include "model/model_node.h"
#include "tests/actor/actor_fixture.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/played_sounds.h"

namespace {

// A monster's slot in MonsterKillCount is its type code minus this base, so code 0x100005 counts
// in slot 5.
constexpr int32_t kFirstMonsterCode = 0x100000;

class AddHpTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    MakeItems();
  }
  void TearDown() override {
    // A test may have pointed this at a marker on its own stack, so it is cleared before the base
    // teardown runs.
    main.warpInfo = nullptr;
    WorkAreaTest::TearDown();
  }
  // Sets the least a character needs for AddHP. The type codes are placeholders by kind; tests
  // about kills or party members overwrite them.
  static CCharMgr& Char(CCharMgr& c, uint32_t kind, float hp, float maxHp) {
    c.kind = kind;
    c.typeCode = kind == 4 ? 7 : 50;
    c.status.hp = hp;
    c.status.maxHp = maxHp;
    return c;
  }
};

TEST_F(AddHpTest, PausesUndyingRevivalAndCut) {
  struct Row {
    const char* what;
    int warp;
    uint8_t gameOver;
    uint32_t state;
    float hp, maxHp, delta;
    int32_t revive;
    float hpAfter;
    int32_t counterAfter;
  };
  // An undying character keeps a sliver above 1 instead of falling, and the next row heals from
  // that value. Revival starts from 1 HP and then adds the change, 1 + 50 = 51, and sets the
  // counter to 900. A change of 0 still cuts 120 down to the maximum of 100.
  const Row rows[] = {
      {"warp blocks damage", 1, 0, 0, 50, 100, -10, 0, 50, 0},
      {"warp lets healing through", 1, 0, 0, 50, 100, 10, 0, 60, 0},
      {"game over blocks damage", 0, 1, 0, 50, 100, -10, 0, 50, 0},
      {"game over blocks healing", 0, 1, 0, 50, 100, 10, 1, 50, 0},
      {"undying hit for 100", 0, 0, 0x40000, 5, 100, -100, 0, 1.00001f, 0},
      {"undying healed after", 0, 0, 0x40000, 1.00001f, 100, 10, 0, 11.00001f, 0},
      {"fallen without revive", 0, 0, 0, 0, 100, 50, 0, 0, 0},
      {"fallen revived", 0, 0, 0, 0, 100, 50, 1, 51, 900},
      {"above the maximum is cut", 0, 0, 0, 120, 100, 0, 0, 100, 0},
      {"damage past zero", 0, 0, 0, 10, 100, -30, 0, 0, 0},
  };
  // Only whether the pointer is set matters for the pause, so an empty record will do.
  WarpInfo marker{};
  for (const Row& r : rows) {
    CCharMgr c;
    Char(c, 2, r.hp, r.maxHp);
    c.motion.stateBits = r.state;
    main.warpInfo = r.warp != 0 ? &marker : nullptr;
    main.gameOverState = r.gameOver;
    c.AddHP(r.delta, r.revive, &c);
    // The float comparison allows 4 units in the last place, under 0.000001 near 1, so it still
    // tells 1.00001 from a plain 1.
    EXPECT_FLOAT_EQ(c.status.hp, r.hpAfter) << r.what;
    EXPECT_EQ(c.motion.reviveCounter, r.counterAfter) << r.what;
  }
  main.gameOverState = 0;
}

// The count goes up on the change that takes HP from above zero to zero. 10 - 10 = 0 counts, while
// a second hit on a body already at 0 does not.
TEST_F(AddHpTest, KillCountedOnceAndSourceKept) {
  CCharMgr monster;
  Char(monster, 4, 10, 100);
  monster.typeCode = kFirstMonsterCode + 5;
  CCharMgr hitter;
  monster.AddHP(-10, 0, &hitter);
  EXPECT_EQ(monster.lastHpSource, &hitter);
  EXPECT_EQ(main.MonsterKillCount[5], 1);
  monster.AddHP(-10, 0, nullptr);
  EXPECT_EQ(monster.lastHpSource, nullptr) << "a null source is kept too";
  EXPECT_EQ(main.MonsterKillCount[5], 1) << "the body is not counted again";
  monster.motion.stateBits = 0x40000;
  // HP is raised again so that the hit would be a new fall, which leaves the undying bit as the
  // one reason for not counting it.
  monster.status.hp = 5;
  monster.AddHP(-100, 0, nullptr);
  EXPECT_EQ(main.MonsterKillCount[5], 1) << "an undying monster does not fall";
}

// While partyActionMode is 2, damage to a character of kind 1 is dropped. The same hit on kind 2
// goes through: 50 - 20 = 30.
TEST_F(AddHpTest, ThePartyActionModeHoldsPartyDamage) {
  CCharMgr member;
  Char(member, 1, 50, 100);
  member.typeCode = 3;
  main.partyActionMode = 2;
  member.AddHP(-20, 0, nullptr);
  EXPECT_FLOAT_EQ(member.status.hp, 50);
  CCharMgr other;
  Char(other, 2, 50, 100);
  other.AddHP(-20, 0, nullptr);
  EXPECT_FLOAT_EQ(other.status.hp, 30) << "only party characters are spared";
  main.partyActionMode = 0;
}

// Comparisons with a NaN are false, so range checks alone would let it through, and once in HP it
// would spoil every later sum. Both signs are tried, with revival allowed, to cover the healing
// path too.
TEST_F(AddHpTest, AChangeThatIsNotANumberChangesNothing) {
  CCharMgr c;
  Char(c, 4, 50, 100);
  for (const float delta : {std::nanf(""), -std::nanf("")}) {
    c.AddHP(delta, 1, nullptr);
    EXPECT_FLOAT_EQ(c.status.hp, 50) << delta;
  }
}

TEST_F(AddHpTest, AutomaticRevivalUsesUpTheItem) {
  PlayedSounds sounds(game.soundTable);
  ItemRecord& amulet = SetItem(62, 56);
  // Wearing the item sets equip effect 61 on the member, and that effect is what the revival looks
  // for.
  amulet.attrs[0] = {61, 1};
  main.itemCounts[62] = 2;
  const int32_t member = 2;
  ASSERT_EQ(main.SetEquipAccessory(member, 62, 1, 0, 1), 1);
  // Guards the setup: without the effect the checks below would fail for a reason that has nothing
  // to do with AddHP.
  ASSERT_NE(main.members[member].equipEffects[61], 0);

  CPlayer p;
  Char(p, 1, 40, 300);
  // Type codes of party members start at 1 and the member array at 0, so member 2 has code 3. The
  // code and memberBlock have to name the same member.
  p.typeCode = member + 1;
  p.memberBlock = &main.members[member];
  game.ControlledCharacter = &p;
  // 40 - 100 would be a fall. The revival fills HP up to the maximum, and the marker shows that
  // full 300, not the damage.
  p.AddHP(-100, 0, nullptr);

  EXPECT_FLOAT_EQ(p.status.hp, 300);
  EXPECT_EQ(main.members[member].equipIds[3], -1) << "the second accessory is taken off";
  EXPECT_EQ(main.members[member].equipEffects[61], 0);
  EXPECT_EQ(main.itemCounts[62], 2) << "back to the inventory, then one used up";
  const TimedMarker& m = main.timedMarkers.entries[0];
  EXPECT_EQ(m.kind, 8);
  EXPECT_EQ(m.value, 300);
  EXPECT_FLOAT_EQ(m.scale, 1.143f);
  EXPECT_EQ(m.owner, &p);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{553});

  // The next fall is final.
  p.AddHP(-1000, 0, nullptr);
  EXPECT_FLOAT_EQ(p.status.hp, 0);
  game.ControlledCharacter = nullptr;
}

// The kind must equal 1 exactly for the revival; having that bit set among others is not enough.
// The effect is written straight into the member, so no item is involved.
TEST_F(AddHpTest, KindWithOtherBitsIsNotRevived) {
  main.members[0].equipEffects[61] = 1;
  CPlayer p;
  Char(p, 1 | 0x100, 40, 300);
  p.typeCode = 1;
  p.memberBlock = &main.members[0];
  p.AddHP(-100, 0, nullptr);
  EXPECT_FLOAT_EQ(p.status.hp, 0);
  // A kind of 0 is an entry not in use, so no revival marker was added.
  EXPECT_EQ(main.timedMarkers.entries[0].kind, 0);
}

}  // namespace

namespace {

TEST(DamageModelTest, DamageKindAndCooldownFromTheModel) {
  struct Row {
    const char* name;
    int32_t attr;
    uint32_t effect;
    float maxHp;
    float damage;
    int32_t kind;
    float cooldown;
  };
  // The damage is the smaller of the attribute and effect x maximum HP: min(50, 1 x 30) = 30,
  // min(20, 30) = 20. If either factor is 0 it is 1.0 instead. A missing #S means a cooldown of 8,
  // but #S without digits reads as 0. A space and a sign before the number are accepted, and a
  // number too large stops at the 32-bit maximum.
  const Row rows[] = {
      {"@DM_a", 50, 0, 30, 1.0f, 0, 8},
      {"@DM_a", 50, 1, 30, 30, 0, 8},
      {"@DM_a", 20, 1, 30, 20, 0, 8},
      {"@DM_a", 0, 5, 30, 1.0f, 0, 8},
      {"@DM_a#M3#S20", 50, 1, 30, 30, 3, 20},
      {"@DM_a#Mx#S", 50, 1, 30, 30, 0, 0},
      {"@DM_a#M", 50, 1, 30, 30, 0, 8},
      {"@DM_a#S -5", 50, 1, 30, 30, 0, -5},
      {"@DM_a#S99999999999999", 50, 1, 30, 30, 0, 2147483647.0f},
  };
  for (const Row& r : rows) {
    const DamageModelHit hit = ReadDamageModel(r.name, r.attr, r.effect, r.maxHp);
    EXPECT_FLOAT_EQ(hit.damage, r.damage) << r.name;
    EXPECT_EQ(hit.kind, r.kind) << r.name;
    EXPECT_FLOAT_EQ(hit.cooldown, r.cooldown) << r.name;
  }
}

}  // namespace

namespace {

// The controlled character with two body spheres (effective radius 0.578)
// at x = 0 and x = 10, and a map whose damage models lie as floors under
// the spheres.
class DamageModelWalkTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    namespace mt = model_tree;
    body_ = std::make_unique<CCharMgr>();
    CCharMgr& body = *body_;
    body.motion.model = mt::Root();
    for (int i = 0; i < 2; ++i) {
      ModelNode* v = mt::Sphere(body.motion.model, i == 0 ? "A" : "B", {0, 0, 0, 1.0f}, 0x100);
      // The centres stand 0.5 above the floors at z = 0, less than the effective radius of 0.578,
      // so each sphere touches a floor laid under it.
      v->m_world.SetTranslation({static_cast<float>(i * 10), 0, 0.5f, 1});
    }
    // The list is built from the model's volumes, so it comes after both spheres are in the tree.
    body.BuildAtariList(0x1);
    ASSERT_EQ(body.atariCount, 2);
    // Kind 2 keeps party rules such as the difficulty scale out of the tests; those that need them
    // set kind 1.
    body.kind = 2;
    body.status.hp = 100.0f;
    body.status.maxHp = 100.0f;
    game.ControlledCharacter = &body;
  }
  void TearDown() override {
    // Cleared first, because the game must not keep a pointer to a body that is about to be
    // destroyed.
    game.ControlledCharacter = nullptr;
    body_.reset();  // with its model, before the arena is checked
    ActorTest::TearDown();
  }
  // A damage model as a floor at z = 0 under the sphere at x.
  ModelNode* Spike(const std::string& name, float x, int32_t attr, uint32_t effect) {
    // The floor reaches 1 to either side of x, so a spike at 0 cannot touch the sphere at 10.
    return map.Add({.name = name, .nodes = {{FloorFaces(x - 1, -1, x + 1, 1, 0), attr}}, .effectValue = effect});
  }

  std::unique_ptr<CCharMgr> body_;
  CollisionMap map{main.mapRecord};
};

// One call checks all body volumes and may deal several hits. The cooldown is tested before the
// walk, not between hits, otherwise the second volume at x = 10 would be spared by the first one's
// hit.
TEST_F(DamageModelWalkTest, EachTouchingVolumeDealsItsDamage) {
  Spike("@DM_fire#M3#S20", 0, 30, 1);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 70.0f) << "min(A 30, V 1 x M 100)";
  EXPECT_EQ(main.timedMarkers.entries[0].kind, 2);
  EXPECT_EQ(main.timedMarkers.entries[0].value, 30);
  EXPECT_FLOAT_EQ(body_->damageCooldown, 20.0f);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 70.0f) << "the cooldown holds the next tick";

  // Nothing counts the cooldown down in this test, so it is cleared by hand to allow the next hit.
  body_->damageCooldown = 0.0f;
  Spike("@DM_pit", 10, 5, 1);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 70.0f - 30.0f - 5.0f) << "both volumes, each against its model";
  EXPECT_FLOAT_EQ(body_->damageCooldown, 8.0f) << "the last hit's cooldown, 8 by default";
}

// Each condition is broken alone and then restored, and the last call shows that the same setup
// does hurt once all of them hold.
TEST_F(DamageModelWalkTest, OnlyTheControlledCharactersEnabledBodies) {
  Spike("@DM_fire", 0, 30, 1);
  game.ControlledCharacter = nullptr;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 100.0f);
  game.ControlledCharacter = body_.get();
  body_->ClearAtariFlags(0x1);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 100.0f) << "disabled entries";
  body_->SetAtariFlags(0x1);
  // The bit is removed after the list was built and still has an effect, so the walk reads the
  // node's attributes anew instead of relying on the list. Child 0 is the sphere standing on the
  // spike.
  body_->motion.model->m_child[0]->m_attr &= ~0x100u;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 100.0f) << "no body volume";
  body_->motion.model->m_child[0]->m_attr |= 0x100u;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 70.0f);
}

TEST_F(DamageModelWalkTest, ADamageModelStaggersTheLeaderAndFlashes) {
  Spike("@DM_fire", 0, 30, 1);
  body_->kind = 1;
  body_->motion.moveVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 70.0f);
  EXPECT_EQ(body_->motion.moveVector.x, 0.0f) << "the stagger stops its walk";
  // The push direction runs from the model to the character. Here both lie at the origin, and
  // normalising a zero vector would give NaN without special handling.
  EXPECT_TRUE(std::isfinite(body_->motion.extraVelocity.x)) << "it stands on the model's origin";
  EXPECT_EQ(body_->motion.colourPulse.fadeOut, 8.0f) << "the flash";

  body_->damageCooldown = 0.0f;
  // The weight stops the push but not the damage: 70 - 30 = 40.
  body_->motion.weight = 500.0f;
  body_->motion.moveVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 40.0f);
  EXPECT_EQ(body_->motion.moveVector.x, 1.0f) << "too heavy to stagger";
}

// An attribute of 0 gives the base damage of 1.0, so the steps in HP show the scale directly: 100
// - 1 = 99, then 99 - 3.5 = 95.5.
TEST_F(DamageModelWalkTest, PartyDamageScalesByDifficulty) {
  Spike("@DM_fire", 0, 0, 7);
  body_->kind = 1;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 99.0f) << "A 0 deals 1.0 at difficulty 2";
  game.flags.words[kDifficultyFlag] = 0x2;
  body_->damageCooldown = 0.0f;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 95.5f) << "x 3.5 at difficulty 4";
  game.flags.words[kDifficultyFlag] = 0;
  main.game->EventStateBits = 0x1;
  // Cleared so that the event, and not a running cooldown, is what holds the damage back.
  body_->damageCooldown = 0.0f;
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 95.5f) << "an event holds damage";
  main.game->EventStateBits = 0;
}

}  // namespace

namespace {

// A box volume is tested as the sphere round its centre with half its
// smallest extent: a tall box whose origin lies on the spike but whose
// centre stands high above it does not touch.
TEST_F(DamageModelWalkTest, BoxVolumesAsTheirInnerSphere) {
  namespace mt = model_tree;
  // The old entries are dropped so that the rebuilt list includes the boxes. The two spheres are
  // still in the model but have no spike under them here.
  body_->FreeAtariList();
  // The box spans z from -0.2 to 5, so its centre is 2.4 above an origin at 0.5, which makes 2.9.
  // Half the smallest extent is 1, so the sphere ends well above the floor. Testing round the
  // origin instead would wrongly report a touch.
  ModelNode* tall = mt::Box(body_->motion.model, "T", {-1, -1, -0.2f, 0}, {1, 1, 5, 0}, 0x100);
  tall->m_world.SetTranslation({20, 0, 0.5f, 1});
  // This box is centred on its origin, 0.5 above the floor with radius 1, so it touches.
  ModelNode* low = mt::Box(body_->motion.model, "L", {-1, -1, -1, 0}, {1, 1, 1, 0}, 0x100);
  low->m_world.SetTranslation({30, 0, 0.5f, 1});
  body_->BuildAtariList(0x1);
  Spike("@DM_a", 20, 7, 1);
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 100.0f) << "the tall box's centre is 2.9 up, radius 1";
  Spike("@DM_b", 30, 7, 1);
  // No cooldown needs clearing, because the first call hit nothing. The damage is min(7, 1 x 100)
  // = 7, leaving 93.
  body_->CheckDamageModels();
  EXPECT_FLOAT_EQ(body_->status.hp, 93.0f);
}

}  // namespace
