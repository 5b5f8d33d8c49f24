// The effects a hit's definition spawns: at the hit or the contact point,
// on a flash guard or a blocked hit, on the defender, and the chained
// effect that jumps on to the next target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "actor/char_mgr.h"
#include "actor/player.h"
#include "combat/hit_effects.h"
#include "combat/hit_resolve.h"
#include "combat/hit_steps.h"
#include "effect/efx_library.h"
#include "model/model_node.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "game/effects/efx_hooks.h"
#include "tests/game/effects/effect_scene_fixture.h"

namespace {

// Each branch of an event entry gets an id of its own, so the list of spawned ids tells which
// branch ran.
enum : int32_t {
  kSource = 100,
  kAtHit = 101,
  kBlocked = 102,
  kFlashGuard = 103,
  kOnReaction = 104,
  kAlways = 105,
  kFirstJump = 106,
  kLastJump = 107,
  kDeath = 108,
  kWeakDeath = 109,
};

// Where the hitting effect stands. It differs from the contact point on each of x, y and z, so a
// spawned effect's position shows which of the two it came from.
const Vec4 kPlace{0.0f, -3.0f, 2.0f, 0.0f};

// Keeps one live hitting effect, owned by the leader, whose definition the tests rewrite through
// Entries. Fresh restarts the effect pool and makes a new hitting effect, so Entries has to come
// after it, and slots found before it must not be used again.
class HitEffectsTest : public EffectSceneTest {
protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    std::memset(static_cast<void*>(&node), 0, sizeof(ModelNode));
    game.ControlledCharacter = &leader;
    Fresh();
  }
  // A new table row: no live effects but the hitting one, characters whole.
  void Fresh() {
    EfxInit(&game.efx, nullptr, 0);
    InstallEfxHooks(&game.efx);
    Define({}, {kSource, kAtHit, kBlocked, kFlashGuard, kOnReaction, kAlways, kFirstJump, kLastJump, kDeath, kWeakDeath});
    Ready(monster, 4, Vec4{});
    Ready(leader, 1, Vec4::Vec4XYZ(60.0f, 60.0f, 0.0f));
    monster.handOverWord = 0;
    // The third number is the skill level, and a chain is twice the level plus one jumps long.
    // Level 0 allows one jump, which is then both the first and the last.
    main.members[4].skills[5] = {1, 0, 0, 0};
    main.partyEffectScale = 1.0f;
    EffectHitInfo info{};
    info.valueB = 1.0f;
    info.side = 4;
    source = &Create(kSource, info, kPlace, &leader);
  }
  void TearDown() override {
    // The leader is a member of this fixture, so the game must let go of it before the fixture is
    // destroyed.
    game.ControlledCharacter = nullptr;
    EffectSceneTest::TearDown();
  }
  static void Ready(CCharMgr& c, uint32_t kind, Vec4 at) {
    c.kind = kind;
    c.status.level = 1;
    c.status.maxHp = c.status.hp = 100.0f;
    c.motion.activityLevel = 1.0f;
    c.SetPosV(&at);
  }
  // Fills the event table from its start and blanks the entries left over, so nothing stays from
  // an earlier call. Entries beyond the table's size are dropped.
  void Entries(std::initializer_list<EfxEventEntry> entries, uint32_t behaviour = 0) {
    int32_t i = 0;
    for (EfxEventEntry& e : source->def->events) e = i < static_cast<int32_t>(entries.size()) ? entries.begin()[i++] : EfxEventEntry{};
    source->def->behaviourFlags = behaviour;
  }
  // The live effects other than the hitting one, by id in slot order.
  std::vector<int32_t> Spawned() const {
    std::vector<int32_t> ids;
    for (const EfxSlot& slot : game.efx.slots)
      if (slot.def != nullptr && slot.def->Id() != kSource) ids.push_back(slot.def->Id());
    return ids;
  }
  const EfxSlot* First(int32_t id) const {
    for (const EfxSlot& slot : game.efx.slots)
      if (slot.def != nullptr && slot.def->Id() == id) return &slot;
    return nullptr;
  }
  // No attacker is passed; the leader is known only as the owner of the hitting effect. One centre
  // serves for both positions.
  int32_t Hit(CCharMgr& defender, float scale = 1.0f) {
    const Vec4 centre = *defender.GetPos();
    return HitResolve(nullptr, &defender, &node, source, &centre, &centre, scale, &contact);
  }

  Vec4 contact{0.5f, 0.0f, 1.0f, 0.0f};
  EfxSlot* source = nullptr;
  ModelNode node;
  CCharMgr monster;
  CPlayer leader;
};

// Chain level 0 makes the single jump the last one, hence kLastJump and not kFirstJump. The
// monster does not react to either hit, so the type 12 entry gives only its second id, and the {7,
// 2} entry spawns nothing.
TEST_F(HitEffectsTest, ADamagingHitSpawnsItsEffectsAndOneTurnedAwayItsBlockedEffect) {
  const struct {
    const char* what;
    float scale;
    std::vector<int32_t> spawned;
    int chainCount;
  } rows[] = {
      // At the hit, the chained jump, then on the defender in every case.
      {"damage", 1.0f, {kAtHit, kLastJump, kAlways}, 1},
      // Scale 0 recoils: the blocked-hit effect and the chained jump.
      {"no damage", 0.0f, {kBlocked, kLastJump, kAlways}, 1},
  };
  for (const auto& row : rows) {
    Fresh();
    Entries({{8, 2, kAtHit, kBlocked}, {8, 14, kFirstJump, kLastJump}, {8, 12, kOnReaction, kAlways}, {7, 2, 0, 0}});
    EXPECT_EQ(Hit(monster, row.scale), 1) << row.what;
    EXPECT_EQ(Spawned(), row.spawned) << row.what;
    EXPECT_EQ(source->object->hitInfo.chainCount, row.chainCount) << row.what;
    // The first effect spawned is a child of the hitting one, but its owner is the defender, not
    // the leader who owns the parent.
    const EfxSlot* at = First(row.spawned[0]);
    ASSERT_NE(at, nullptr) << row.what;
    EXPECT_EQ(at->object->parentSlot, game.efx.SlotIndex(source)) << row.what;
    EXPECT_EQ(at->object->owner, &monster) << row.what;
  }
}

TEST_F(HitEffectsTest, EffectsStandAtTheContactPointWhenTheDefinitionAsks) {
  for (const uint32_t behaviour : {0u, static_cast<uint32_t>(kEfxChildrenAtHit)}) {
    // Fresh is not called between the two passes, so the first pass's effect is still live in the
    // second. The checks therefore go by the slot returned and do not search by id.
    Entries({{8, 2, kAtHit, -1}}, behaviour);
    const int32_t slot = SpawnHitEffect(source, source->def, kAtHit, &contact, &monster);
    ASSERT_GE(slot, 0);
    const Mat44& base = game.efx.slots[slot].object->base;
    if (behaviour != 0) {
      EXPECT_FLOAT_EQ(base.m[12], 0.5f);
      EXPECT_FLOAT_EQ(base.m[13], 0.0f);
      EXPECT_FLOAT_EQ(base.m[14], 1.0f);
      EXPECT_EQ(game.efx.slots[slot].object->matrixGiven, 1);
    } else {
      EXPECT_EQ(game.efx.slots[slot].object->matrixGiven, 0);
    }
  }
}

// A flash guard sets the slow timer to 20, so exactly 20 means that it happened in this tick. At
// 19 it is an older one, and the hit spawns its blocked effect as usual.
TEST_F(HitEffectsTest, AFlashGuardOfThisTickSpawnsOnlyItsOwnEffects) {
  const struct {
    float slowTimer;
    std::vector<int32_t> spawned;
  } rows[] = {
      {20.0f, {kFlashGuard}},
      {19.0f, {kBlocked}},
  };
  for (const auto& row : rows) {
    Fresh();
    // Ids of -1 spawn nothing. In the first row the {8, 2} entry must stay silent although it
    // names a blocked effect.
    Entries({{8, 11, kFlashGuard, -1}, {8, 2, kAtHit, kBlocked}, {8, 11, -1, -1}});
    leader.guardSlowTimer = row.slowTimer;
    Vec4 push{}, repel{};
    RepelHit(nullptr, 0, &leader, source, &source->object->hitInfo, source->def, &push, &repel, &contact, 0, 0);
    EXPECT_EQ(Spawned(), row.spawned) << row.slowTimer;
  }
}

// The {8, 13, 5, 7} entry is a window over whole frames with both ends included. Time 7.9 still
// counts as frame 7, while 8.0 and 4.9 fall outside. Inside it a reacting defender is given the
// source's hand-over word. The effects themselves do not depend on the window.
TEST_F(HitEffectsTest, DefenderEffectsAndTheTimeWindow) {
  const struct {
    const char* what;
    bool reacting;
    float time;
    std::vector<int32_t> spawned;
    int32_t word;
  } rows[] = {
      {"reacting at the window's start", true, 5.0f, {kOnReaction, kAlways}, 77},
      {"reacting late in its last frame", true, 7.9f, {kOnReaction, kAlways}, 77},
      {"reacting after the window", true, 8.0f, {kOnReaction, kAlways}, 0},
      {"reacting before it", true, 4.9f, {kOnReaction, kAlways}, 0},
      {"not reacting", false, 6.0f, {kAlways}, 0},
  };
  for (const auto& row : rows) {
    Fresh();
    // The two type 12 entries split the cases: the first id needs a reaction, the second is
    // spawned either way. The -1 in each leaves its other case empty.
    Entries({{8, 12, kOnReaction, -1}, {8, 13, 5, 7}, {8, 12, -1, kAlways}});
    source->object->time = row.time;
    source->object->handOver = 77;
    HitState s{};
    s.defender = &monster;
    s.source = source;
    SpawnDefenderEffects(s, row.reacting);
    EXPECT_EQ(Spawned(), row.spawned) << row.what;
    EXPECT_EQ(monster.handOverWord, row.word) << row.what;
    const EfxSlot* on = First(kAlways);
    ASSERT_NE(on, nullptr) << row.what;
    EXPECT_EQ(on->object->owner, &monster) << row.what;
    // The effect is attached to the monster's own matrix by address, so it reads that matrix as it
    // changes.
    EXPECT_EQ(on->object->attachA, &monster.motion.worldCopy) << row.what;
  }
}

// The direction a chained effect's matrix turns the local -y axis to.
Vec4 Aim(const Mat44& m) { return Vec4::Vec4XYZ(-m.m[4], -m.m[5], -m.m[6]); }

// Level 1 gives a chain of three jumps. With a counter of 0 the first-jump effect is used, while a
// counter of 2 makes this the third jump and picks the last-jump effect. The multiplier starts at
// 1 and halves, except on a second jump after the hit was turned away. Such a jump also ignores
// the contact point and the party's effect scale.
TEST_F(HitEffectsTest, AChainedEffectJumpsToTheNextTargetAndHalvesTheMultiplier) {
  const struct {
    const char* what;
    ChainFrom from;
    int32_t level;  // the chain length is twice this, plus one
    // Jumps already made before this one; the call adds one.
    int counter;
    bool atContact;
    float partyScale;
    // False puts a character of kind 1 in the same place, which the search passes over. The effect
    // is still spawned, with no direction checked.
    bool target;
    int32_t id;
    float multiplier;
    Vec4 origin;
    // The expected length of the aim axis, which carries the effect's scale as well as its
    // direction.
    float size;
  } rows[] = {
      {"first jump of a hit", ChainFrom::kDamage, 1, 0, false, 2.0f, true, kFirstJump, 0.5f, kPlace, 2.0f},
      {"from the contact point", ChainFrom::kDamage, 1, 0, true, 1.0f, true, kFirstJump, 0.5f, {0.5f, 0.0f, 1.0f, 0.0f}, 1.0f},
      {"the chain's last jump", ChainFrom::kDamage, 1, 2, false, 1.0f, true, kLastJump, 0.5f, kPlace, 1.0f},
      {"no target in reach", ChainFrom::kDamage, 1, 0, false, 1.0f, false, kFirstJump, 0.5f, kPlace, 1.0f},
      {"a skill not learned", ChainFrom::kDamage, -1, 0, false, 1.0f, false, kLastJump, 0.5f, kPlace, 1.0f},
      {"turned away, first jump", ChainFrom::kRepel, 1, 0, true, 2.0f, true, kFirstJump, 0.5f, kPlace, 1.0f},
      {"turned away, second jump", ChainFrom::kRepel, 1, 1, false, 1.0f, true, kFirstJump, 1.0f, kPlace, 1.0f},
  };
  for (const auto& row : rows) {
    Fresh();
    // Level with the origin once raised by one, ten ahead in x; a searched
    // character stands in the object array.
    CCharMgr* next = new CCharMgr();
    Ready(*next, row.target ? 4 : 1, Vec4::Vec4XYZ(row.origin.x + 10.0f, row.origin.y, row.origin.z - 1.0f));
    // A level of -1 stands for a skill not learned. The length formula then gives -1, so the
    // counter is already past the end and the last-jump effect is used.
    main.members[4].skills[5] = {1, 0, row.level, row.level < 0 ? -1 : 0};
    main.partyEffectScale = row.partyScale;
    source->object->hitInfo.chainCount = static_cast<uint8_t>(row.counter);
    Entries({{8, 14, kFirstJump, kLastJump}}, row.atContact ? static_cast<uint32_t>(kEfxChildrenAtHit) : 0u);
    const int32_t slot =
        SpawnChainedEffect(source, source->def, source->def->events[0], &monster, &contact, row.from);
    ASSERT_GE(slot, 0) << row.what;
    const EfxObject& o = *game.efx.slots[slot].object;
    EXPECT_EQ(game.efx.slots[slot].def->Id(), row.id) << row.what;
    EXPECT_EQ(source->object->hitInfo.chainCount, row.counter + 1) << row.what;
    EXPECT_FLOAT_EQ(source->object->hitInfo.valueB, row.multiplier) << row.what;
    // The jump carries the hit on, counted and with its multiplier.
    EXPECT_EQ(o.hitInfo.chainCount, row.counter + 1) << row.what;
    EXPECT_FLOAT_EQ(o.hitInfo.valueB, row.multiplier) << row.what;
    EXPECT_EQ(o.owner, &leader) << row.what;
    EXPECT_FLOAT_EQ(o.base.m[12], row.origin.x) << row.what;
    EXPECT_FLOAT_EQ(o.base.m[13], row.origin.y) << row.what;
    EXPECT_FLOAT_EQ(o.base.m[14], row.origin.z) << row.what;
    // The matrix is scaled, so the axis is divided by the row's size before its direction is
    // compared. An x of 1 means that the jump goes to the neighbour ten ahead and not back to the
    // struck monster at the world origin.
    const Vec4 aim = Aim(o.base);
    EXPECT_NEAR(aim.Length3(), row.size, 1e-4f) << row.what;
    if (row.target) {
      EXPECT_NEAR(aim.x / row.size, 1.0f, 1e-4f) << row.what;
      EXPECT_NEAR(aim.y, 0.0f, 1e-4f) << row.what;
      EXPECT_NEAR(aim.z, 0.0f, 1e-4f) << row.what;
    }
    // The next row brings a neighbour of its own, so this one has to go first.
    delete next;
  }
}

// A blow kills when it leaves less than 1 HP: 10 less 9.5 leaves 0.5 and starts the effect, 10
// less 9 leaves 1 and does not. The monster must have had at least 1 HP before, the attacker must
// be of the party, and state bit 0x40000 stops it.
TEST_F(HitEffectsTest, AMembersKillingBlowStartsTheMonstersDeathEffect) {
  CCharMgr other;
  Ready(other, 4, Vec4{});
  const struct {
    const char* what;
    CCharMgr* attacker;
    float hp, damage;
    bool weakPoint;
    uint32_t stateBits;
    bool node;
    std::vector<int32_t> spawned;
  } rows[] = {
      {"a killing blow", &leader, 10.0f, 9.5f, false, 0, false, {kDeath}},
      {"on a weak point", &leader, 10.0f, 12.0f, true, 0, false, {kWeakDeath}},
      {"at the death-effect node", &leader, 10.0f, 12.0f, false, 0, true, {kDeath}},
      {"a blow that leaves 1 HP", &leader, 10.0f, 9.0f, false, 0, false, {}},
      {"a body already down", &leader, 0.5f, 12.0f, false, 0, false, {}},
      {"a monster's blow", &other, 10.0f, 12.0f, false, 0, false, {}},
      {"no attacker", nullptr, 10.0f, 12.0f, false, 0, false, {}},
      {"HP that cannot change", &leader, 10.0f, 12.0f, false, 0x40000, false, {}},
  };
  // The node starts zeroed, so its world matrix is set to identity before the translation goes in;
  // otherwise its axes would be all zero.
  ModelNode death;
  std::memset(static_cast<void*>(&death), 0, sizeof(ModelNode));
  death.m_world.SetIdentity();
  death.m_world.SetTranslation(Vec4::Vec4XYZ(4.0f, 5.0f, 6.0f));
  for (const auto& row : rows) {
    Fresh();
    monster.status.hp = row.hp;
    monster.motion.stateBits = row.stateBits;
    monster.motion.deathEffect = kDeath;
    monster.motion.weakPointEffect = kWeakDeath;
    monster.motion.deathEffectNode = row.node ? &death : nullptr;
    // The step may write through the contact pointer, so each row hands it a copy and the shared
    // contact point stays as it was.
    Vec4 at = contact;
    HitState s{};
    s.attacker = row.attacker;
    s.defender = &monster;
    s.contactPoint = &at;
    s.damage = row.damage;
    s.weakPoint = row.weakPoint;
    HitDeathEffect(s);
    EXPECT_EQ(Spawned(), row.spawned) << row.what;
    // The node, when there is one, stands for the contact point from now on.
    const Vec4 expected = row.node ? Vec4::Vec4XYZ(4.0f, 5.0f, 6.0f) : contact;
    EXPECT_FLOAT_EQ(at.x, expected.x) << row.what;
    EXPECT_FLOAT_EQ(at.z, expected.z) << row.what;
    if (row.spawned.empty()) continue;
    const EfxSlot* started = First(row.spawned[0]);
    ASSERT_NE(started, nullptr) << row.what;
    const EfxObject& o = *started->object;
    EXPECT_FLOAT_EQ(o.base.m[12], expected.x) << row.what;
    EXPECT_FLOAT_EQ(o.base.m[13], expected.y) << row.what;
    EXPECT_FLOAT_EQ(o.base.m[14], expected.z) << row.what;
  }
  // Hit resolution starts it on the leader's killing blow.
  Fresh();
  // With 1 HP left, a blow that takes off HP kills. The assertion on HP below makes sure that it
  // did, so that an absent death effect cannot be blamed on a blow too weak.
  monster.status.hp = 1.0f;
  monster.motion.stateBits = 0;
  monster.motion.deathEffect = kDeath;
  // The node used by the rows above is taken off, so the effect starts at the point struck.
  monster.motion.deathEffectNode = nullptr;
  const Vec4 centre = *monster.GetPos();
  Vec4 struck = contact;
  EXPECT_EQ(HitResolve(&leader, &monster, &node, source, &centre, &centre, 1.0f, &struck), 1);
  ASSERT_LT(monster.status.hp, 1.0f);
  EXPECT_NE(First(kDeath), nullptr);
  // A monster without a death effect starts none.
  Fresh();
  monster.status.hp = 10.0f;
  // The 20 damage against 10 HP would kill and the attacker is the leader, so only the -1 keeps an
  // effect from starting.
  monster.motion.deathEffect = -1;
  monster.motion.deathEffectNode = nullptr;
  Vec4 at = contact;
  HitState s{};
  s.attacker = &leader;
  s.defender = &monster;
  s.contactPoint = &at;
  s.damage = 20.0f;
  HitDeathEffect(s);
  EXPECT_TRUE(Spawned().empty());
}

}  // namespace
