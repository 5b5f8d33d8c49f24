/*
 * Checks how a character effect request turns into the hit information and base matrix of a live
 * effect. The tests fill a CharEffectRequest, send it through main.PlayCharEffect by way of Play,
 * and then look in two places: the EffectHitInfo held by the effect's object, and the request,
 * which the call rewrites in part. The owner's state, the leader and the held item are inputs read
 * from the scene, so they have to be set before Play. Matrix, owner and clock are read from the
 * slot that Last finds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "actor/player.h"
#include "game/effects/char_effect.h"
#include "tests/game/effects/effect_scene_fixture.h"

namespace {

constexpr int32_t kCharFx = 500;

class CharEffectTest : public EffectSceneTest {
protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    Define({{}}, {kCharFx});
  }
  static CharEffectRequest Request(CCharMgr* owner, uint32_t flags = 0, uint32_t attributes = 0) {
    CharEffectRequest r{};
    r.owner = owner;
    r.effectId = kCharFx;
    r.side = 4;
    r.flags = flags;
    r.attributes = attributes;
    return r;
  }
  // Returns the hit information inside the live slot, not a copy. The request is non-const because
  // the call writes its decisions back into it. After a failed call slot 0 is read, so the index
  // stays valid.
  const EffectHitInfo& Play(CharEffectRequest& r, float* speed = nullptr) {
    const int32_t slot = main.PlayCharEffect(&r, speed);
    EXPECT_GE(slot, 0);
    return Object(slot < 0 ? 0 : slot).hitInfo;
  }
  // Takes the highest slot in use. That is the newest effect as long as slots fill upward and none
  // is released in between, so call it right after Play.
  EfxObject& Last() {
    for (int32_t i = kEfxSlotCount - 1; i >= 0; --i)
      if (game.efx.slots[i].def != nullptr) return Object(i);
    return Object(0);
  }
};

// Flag 0x100000 takes the side from the owner, so the member turns the caller's 4 into 3.
// Attribute 0x10000000 gives 7 with or without that flag and so overrides the owner.
TEST_F(CharEffectTest, TheSideComesFromTheOwnerOrTheAllSidesAttribute) {
  CPlayer* member = Make<CPlayer>(1, {});
  CCharMgr* monster = Make(4, {});
  game.ControlledCharacter = member;
  const struct {
    CCharMgr* owner;
    uint32_t flags, attributes;
    uint8_t side;
  } rows[] = {
      {member, 0x100000, 0, 3},
      {monster, 0x100000, 0, 4},
      {monster, 0, 0, 4},  // as the caller set it
      {member, 0, 0x10000000, 7},
      {monster, 0x100000, 0x10000000, 7},
  };
  for (const auto& row : rows) {
    CharEffectRequest r = Request(row.owner, row.flags, row.attributes);
    const EffectHitInfo& info = Play(r);
    EXPECT_EQ(r.side, row.side) << std::hex << row.flags << " " << row.attributes;
    EXPECT_EQ(info.side, row.side);
    EXPECT_EQ(info.attacker, row.owner);
  }
}

// For a member who does not lead, the flags become 0x100 and valueE is cleared, unless attribute
// 0x4000 is set. The leader gets the same 0x100 while item 736 is held, but keeps valueE at 9, so
// the two reasons for a light hit are not interchangeable.
TEST_F(CharEffectTest, AMemberWhoDoesNotLeadStrikesLightlyUnlessTheAttackIsHeavy) {
  CPlayer* leader = Make<CPlayer>(1, {});
  CPlayer* member = Make<CPlayer>(1, {});
  game.ControlledCharacter = leader;
  const struct {
    CCharMgr* owner;
    uint32_t flags, attributes;
    int16_t heldItem;
    uint32_t flagsAfter;
    int16_t valueE;
    uint8_t hitClass, param;
  } rows[] = {
      {member, 0x2, 0, -1, 0x100, 0, 5, 0xFE},            // 0x2 is among the replaced flags
      {member, 0x10000 | 0x8, 0, -1, 0x100, 0, 5, 0xFE},  // so are 0x10000 and 0x8
      {member, 0x1, 0x4000, -1, 0x1, 9, 0, 0},            // a skill keeps its flags
      {leader, 0x2, 0, -1, 0x2, 9, 8, 3},
      {leader, 0x2, 0, 736, 0x100, 9, 5, 0xFE},    // shrunk: light
      {leader, 0x2, 0x100000, 736, 0x8, 9, 5, 10},  // shrunk, a finishing blow: 0x8
  };
  for (const auto& row : rows) {
    main.ActiveFieldItem = row.heldItem;
    CharEffectRequest r = Request(row.owner, row.flags, row.attributes);
    r.valueE = 9;
    const EffectHitInfo& info = Play(r);
    EXPECT_EQ(r.flags, row.flagsAfter) << std::hex << row.flags;
    EXPECT_EQ(info.flags, row.flagsAfter);
    EXPECT_EQ(r.valueE, row.valueE);
    EXPECT_EQ(info.valueE, row.valueE);
    EXPECT_EQ(info.hitClass, row.hitClass);
    EXPECT_EQ(info.hitClassParam, row.param);
  }
}

// The strength is 255 times the percent over 100, truncated: 50 gives 127.5 and so 127, and 0xF6
// read as a signed byte is -10, giving -25.5 and so -25. The bits of all matching pairs are
// combined, here 0x40 for "5" and 0x8 for "7". The order of the codes, not of the array, picks the
// strength: in the first row "7" stands first and still wins.
TEST_F(CharEffectTest, AMonstersElementPairsGiveAttributesAndTheLastMatchTheStrength) {
  CCharMgr* monster = Make(4, {});
  const struct {
    AttributePair pairs[2];
    uint32_t attributes;
    int32_t strength;
  } rows[] = {
      {{{'7', 50}, {'5', 20}}, 0x48, 127},  // "7" is checked after "5"
      {{{'5', 20}, {';', 100}}, 0x8040, 255},
      {{{':', 0xF6}, {0, 0}}, 0x1, -25},  // a negative percent, truncated toward zero
      {{{'4', 80}, {'<', 80}}, 0, 0},     // outside "5" to ";"
  };
  for (const auto& row : rows) {
    monster->status.attrs[0] = row.pairs[0];
    monster->status.attrs[1] = row.pairs[1];
    CharEffectRequest r = Request(monster, 0, 0x100);
    const EffectHitInfo& info = Play(r);
    EXPECT_EQ(info.attributes, 0x100 | row.attributes);
    EXPECT_EQ(info.baseAttributes, info.attributes);
    EXPECT_EQ(info.elementStrength, row.strength);
    EXPECT_FLOAT_EQ(info.stunMultiplier, 1.0f);
  }
}

// Class, parameter and grade are chosen separately: with 0x2 | 0x100 the class 8 comes from 0x2,
// but the parameter 0xFE from 0x100. For the parameter the rows show the rising precedence 0x8,
// 0x2, 0x100, 0x4, 0x800. classFlags is classBits shifted right by 12, so 0xAB000 gives 0xAB.
TEST_F(CharEffectTest, HitClassParameterAndGradeTakeTheLastFlagPresent) {
  CCharMgr* monster = Make(4, {});
  const struct {
    uint32_t flags, classBits;
    uint8_t hitClass, param, classFlags, grade;
  } rows[] = {
      {0, 0, 0, 0, 0, 0},
      {0x2 | 0x8, 0, 8, 3, 0, 0},
      {0x8, 0, 5, 10, 0, 0},
      {0x2 | 0x100, 0, 8, 0xFE, 0, 0},
      {0x100 | 0x4, 0, 5, 0xFF, 0, 0},
      {0x4 | 0x800, 0, 0, 0xFD, 0, 0},
      {0x1, 0, 0, 0, 0, 1},
      {0x1 | 0x20 | 0x40, 0, 0, 0, 0, 3},
      {0x80 | 0x1, 0, 0, 0, 0, 4},
      {0x10, 0x3000, 0, 0, 3, 0},
      {0, 0xAB000, 0, 0, 0xAB, 0},
  };
  for (const auto& row : rows) {
    CharEffectRequest r = Request(monster, row.flags);
    r.classBits = row.classBits;
    const EffectHitInfo& info = Play(r);
    EXPECT_EQ(info.hitClass, row.hitClass) << std::hex << row.flags;
    EXPECT_EQ(info.hitClassParam, row.param) << std::hex << row.flags;
    EXPECT_EQ(info.classFlags, row.classFlags) << std::hex << row.flags;
    EXPECT_EQ(info.hitGrade, row.grade) << std::hex << row.flags;
  }
  // A party side with 0x200 or 0x400 adds 0x4.
  CharEffectRequest r = Request(monster, 0x400);
  r.side = 1;
  EXPECT_EQ(Play(r).hitClassParam, 0xFF);
  EXPECT_EQ(r.flags, 0x404u);
}

TEST_F(CharEffectTest, APartyOwnersAttackKindStateAndSpeedReachTheBlock) {
  CPlayer* leader = Make<CPlayer>(1, {});
  game.ControlledCharacter = leader;
  // The override moves up by 24 bits with its lowest two bits swapped: 1 gives 0x2000000 and 2
  // gives 0x1000000. A plain shift would fail both rows.
  const struct {
    uint8_t override;
    uint32_t bits;
  } kinds[] = {{1, 0x2000000}, {2, 0x1000000}, {4, 0x4000000}, {7, 0x7000000}};
  for (const auto& k : kinds) {
    leader->attrOverride = k.override;
    CharEffectRequest r = Request(leader);
    EXPECT_EQ(Play(r).attributes, k.bits) << int(k.override);
  }
  leader->attrOverride = 0;

  leader->attackSpeed = 1.5f;
  leader->forceCritical = 1;
  leader->layers[0].stunMul = 0.5f;
  leader->layers[1].stunMul = 2.5f;
  leader->layers[1].actFlags = 0x80000;
  CharEffectRequest r = Request(leader);
  r.valueB = 2.0f;
  r.power = 40;
  const EffectHitInfo& info = Play(r);
  EXPECT_FLOAT_EQ(info.valueB, 3.0f);
  EXPECT_FLOAT_EQ(r.valueB, 2.0f) << "the request keeps its own";
  EXPECT_FLOAT_EQ(info.power, 40.0f);
  EXPECT_FLOAT_EQ(info.stunMultiplier, 2.5f);
  EXPECT_EQ(info.attributes, 0x80000u | 0x4000u);

  // A bomb throw turns the skill bit into the bomb bits.
  leader->playerAnims[kPlayerAnimBom1 + 1] = 6;
  leader->layers[0].curAnim = 6;
  CharEffectRequest bomb = Request(leader);
  EXPECT_EQ(Play(bomb).attributes, 0x80000u | 0x8100000u);
  // An animation the kind lacks (-1) never matches an empty layer.
  leader->layers[0].curAnim = -1;
  // The other sources of attribute bits are cleared first, so that a false match of -1 with -1
  // would show as a nonzero result.
  leader->layers[1].actFlags = 0;
  leader->forceCritical = 0;
  leader->playerAnims[kPlayerAnimMattock] = -1;
  CharEffectRequest none = Request(leader);
  EXPECT_EQ(Play(none).attributes, 0u);
}

// Flag 0x10000 wipes the flags, itself included, before the grade is derived; otherwise 0x80 would
// give grade 4. Without an owner the leader stands in for the placing, the clearing and the clock,
// but is not entered as attacker or as the effect's owner.
TEST_F(CharEffectTest, ClearingFlagsNeedsAnOwnerAndNoOwnerPlacesAtTheLeader) {
  CCharMgr* monster = Make(4, {});
  CharEffectRequest owned = Request(monster, 0x10000 | 0x81);
  EXPECT_EQ(Play(owned).hitGrade, 0);
  EXPECT_EQ(owned.flags, 0u);

  // Nobody to own it and nobody leading: the flags stay.
  CharEffectRequest lone = Request(nullptr, 0x10000 | 0x81);
  EXPECT_EQ(Play(lone).hitGrade, 4);
  EXPECT_EQ(lone.flags, 0x10081u);

  CPlayer* leader = Make<CPlayer>(1, {3, 4, 0, 1});
  leader->motion.yaw = 0.0f;
  game.ControlledCharacter = leader;
  CharEffectRequest r = Request(nullptr, 0x10000 | 0x81);
  const EffectHitInfo& info = Play(r);
  EXPECT_EQ(r.owner, leader);
  EXPECT_EQ(info.attacker, nullptr);
  EXPECT_EQ(Last().owner, nullptr);
  EXPECT_EQ(r.flags, 0u);
  EXPECT_FLOAT_EQ(Last().base.m[12], 3.0f);
  EXPECT_FLOAT_EQ(Last().base.m[13], 4.0f);
  EXPECT_EQ(Last().timeScale, &leader->timeScale) << "the owner's clock";
}

TEST_F(CharEffectTest, TheMatrixFollowsTheAttachModeTiltOffsetAndPlace) {
  CCharMgr* owner = Make(4, {5, 6, 7, 1});
  owner->motion.yaw = 0.5f;
  owner->motion.savedYaw = 1.0f;
  owner->motion.drawYaw = 1.5f;
  Mat44 node;
  node.SetIdentity();
  node.SetTranslation({40, 40, 40, 1});
  const struct {
    int32_t mode;
    const Mat44* node;
    uint8_t alternate;
    float yaw;         // the turn of row 0, -1 none checked (identity)
    Vec4 translation;  // with no offset, tilt or place
  } rows[] = {
      {0, nullptr, 0, 0.5f, {5, 6, 7, 0}},
      {1, nullptr, 0, 1.5f, {5, 6, 7, 0}},
      {3, nullptr, 0, 1.5f, {5, 6, 7, 0}},
      {3, nullptr, 1, 1.0f, {5, 6, 7, 0}},
      {2, nullptr, 0, 0.0f, {5, 6, 7, 0}},  // the owner's place without its facing
      {2, &node, 0, 0.0f, {0, 0, 0, 0}},    // with a node the owner is ignored
      {0, &node, 0, 0.0f, {0, 0, 0, 0}},
  };
  for (const auto& row : rows) {
    owner->motion.savedYawSet = row.alternate;
    CharEffectRequest r = Request(owner);
    r.attachMode = row.mode;
    r.node = row.node;
    Play(r);
    const Mat44& m = Last().base;
    EXPECT_NEAR(m.m[0], std::cos(row.yaw), 1e-5f) << row.mode;
    EXPECT_NEAR(std::fabs(m.m[1]), std::fabs(std::sin(row.yaw)), 1e-5f) << row.mode;
    EXPECT_FLOAT_EQ(m.m[12], row.translation.x) << row.mode;
    EXPECT_FLOAT_EQ(m.m[13], row.translation.y) << row.mode;
    EXPECT_FLOAT_EQ(m.m[14], row.translation.z) << row.mode;
  }

  // An offset is turned in place by minus the angle, then moves the effect;
  // in mode 2 it is not turned.
  owner->motion.yaw = 3.14159265f / 2;
  for (int32_t mode : {0, 2}) {
    // Made anew for each mode because the call turns it through the pointer. In mode 0 the effect
    // lands at (5, 5), in mode 2 at (6, 6).
    Vec4 offset{1, 0, 0, 0};
    CharEffectRequest r = Request(owner);
    r.attachMode = mode;
    r.offset = &offset;
    Play(r);
    const Vec4 turned = mode == 0 ? Vec4{0, -1, 0, 0} : Vec4{1, 0, 0, 0};
    EXPECT_NEAR(offset.x, turned.x, 1e-5f) << mode;
    EXPECT_NEAR(offset.y, turned.y, 1e-5f) << mode;
    EXPECT_NEAR(Last().base.m[12], 5 + turned.x, 1e-5f) << mode;
    EXPECT_NEAR(Last().base.m[13], 6 + turned.y, 1e-5f) << mode;
  }

  // A tilt turns about x before the facing; a place moves the whole matrix.
  owner->motion.yaw = 0.0f;
  // The place replaces the owner's translation instead of adding to it: x ends at -1, where a sum
  // with 5 would give 4.
  const Vec4 place{-1, -2, -3, 1};
  CharEffectRequest r = Request(owner);
  r.tilt = 0.5f;
  r.place = &place;
  Play(r);
  const Mat44& m = Last().base;
  EXPECT_NEAR(m.m[5], std::cos(0.5f), 1e-5f);
  EXPECT_NEAR(std::fabs(m.m[6]), std::sin(0.5f), 1e-5f);
  EXPECT_FLOAT_EQ(m.m[12], -1.0f);
  EXPECT_FLOAT_EQ(m.m[14], -3.0f);
}

}  // namespace
