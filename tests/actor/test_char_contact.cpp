#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor/char_atari.h"
#include "actor/char_mgr.h"
#include "actor/contact_table.h"
#include "actor/player.h"
#include "enemy/core/monster.h"
#include "field/field_objects.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "model/model_node.h"
#include "platform/crt.h"
#include "shell/frame_step.h"
#include "tests/actor/actor_fixture.h"
#include "tests/actor/contact_bodies.h"
#include "tests/support/collision_map.h"
#include "tests/support/model_tree_builder.h"
#include "tests/support/played_sounds.h"
#include "tests/support/point_at.h"

namespace {


class CharContactTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    FillContactTestTable();
    SetMeasuredFrameRate(30.0f);  // a tick step of 1.0
  }
};

// A party character that records the animations it is asked to start.
class ContactPlayer : public CPlayer {
public:
  ContactPlayer() { kind = 1; }
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t blend) override {
    started.push_back(std::string(name) + "/" + std::to_string(layer) + "/" + std::to_string(blend));
    return 1;
  }
  std::vector<std::string> started;
};

TEST_F(CharContactTest, FindContactWalksOnFromTheLastHitAndHonoursTheFilters) {
  CCharMgr self, a, b, c;
  for (CCharMgr* x : {&self, &a, &b, &c}) x->kind = 2;
  GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x11);
  GiveVolume(a, kSphere, At(1, 0), kOtherClasses, 0x11);
  GiveVolume(b, kSphere, At(0, 1), kMonsterClasses, 0x11);  // class 4
  GiveVolume(c, kSphere, At(-1, 0), kOtherClasses, 0x11);
  CharAtari* searcher = self.atariList[0];

  std::vector<CCharMgr*> seen;
  int32_t start = 0;
  CharAtari* found = nullptr;
  Vec4 ps{}, po{};
  while (searcher->FindContact(0x30, 0, &ps, &po, &found, &start, 0xF, 0) != 0) seen.push_back(found->owner);
  EXPECT_EQ(seen, (std::vector<CCharMgr*>{&a, &b, &c}));

  // The class mask leaves class 4 out; a searcher's filter that lacks
  // class 2 leaves the others out.
  seen.clear();
  start = 0;
  while (searcher->FindContact(0x30, 0, &ps, &po, &found, &start, 0xB, 0) != 0) seen.push_back(found->owner);
  EXPECT_EQ(seen, (std::vector<CCharMgr*>{&a, &c}));
  searcher->node->m_defmask = 4;
  start = 0;
  ASSERT_EQ(searcher->FindContact(0x30, 0, &ps, &po, &found, &start, 0xF, 0), 1);
  EXPECT_EQ(found->owner, &b);

  // Test only finds without moving the start on.
  searcher->node->m_defmask = 15;
  start = 0;
  EXPECT_EQ(searcher->FindContact(0x30, 1, nullptr, nullptr, &found, &start, 0xF, 0), 1);
  EXPECT_EQ(start, 0);

  // With 0x40 in the mask, pushed entries of idle owners do not count.
  b.motion.stateBits = 0x1;  // busy
  seen.clear();
  start = 0;
  while (searcher->FindContact(0x70, 0, &ps, &po, &found, &start, 0xF, 0) != 0) seen.push_back(found->owner);
  EXPECT_EQ(seen, (std::vector<CCharMgr*>{&b}));
}

TEST_F(CharContactTest, EntriesThatTakeNoPartAreNotFound) {
  struct Case {
    const char* what;
    void (*spoil)(CCharMgr& other);
  } cases[] = {
      {"activity 0", [](CCharMgr& o) { o.motion.activityLevel = 0.0f; }},
      {"no contact state 0x40", [](CCharMgr& o) { o.motion.stateBits |= 0x40; }},
      {"no contact state 0x10000", [](CCharMgr& o) { o.motion.stateBits |= 0x10000; }},
      {"not enabled", [](CCharMgr& o) { o.atariList[0]->flags &= ~0x1u; }},
      {"not a body", [](CCharMgr& o) { o.atariList[0]->flags &= ~0x100u; }},
      {"excluded", [](CCharMgr& o) { o.atariList[0]->flags |= 0x400; }},
      {"off the contact layer", [](CCharMgr& o) { o.atariList[0]->node->m_state &= ~0x1u; }},
      {"special layer without solid", [](CCharMgr& o) { o.motion.actFlagsAll |= 0x2000; }},
      {"a volume of two shapes names no pair test", [](CCharMgr& o) { o.atariList[0]->node->m_attr |= 0xC00; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharMgr self, other;
    self.kind = other.kind = 2;
    GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x11);
    GiveVolume(other, kSphere, At(1, 0), kOtherClasses, 0x11);
    ASSERT_EQ(self.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 1);
    c.spoil(other);
    EXPECT_EQ(self.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 0);
    EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 0);
    EXPECT_EQ(self.motion.pushVector.x, 0.0f);
    EXPECT_EQ(other.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 0) << "nor does it push";
  }
}

// While the shrinking item is in effect a party character's volume is 0.3
// of its size, whichever side of the pair it is on; others keep theirs.
TEST_F(CharContactTest, ThePartyEffectScaleShrinksPartyVolumesInEveryCell) {
  for (Shape sa : {kBox, kSphere, kCylinder}) {
    for (Shape sb : {kBox, kSphere, kCylinder}) {
      SCOPED_TRACE(std::to_string(sa) + " against " + std::to_string(sb));
      ContactPlayer hero;
      CMonster monster;
      monster.kind = 4;
      // Halfway between the reach at full size and at 0.3 of the hero's:
      // a sphere reaches 0.578 from its centre, a box or cylinder 1.0.
      const auto reach = [](Shape s) { return s == kSphere ? 0.578f : 1.0f; };
      GiveVolume(hero, sa, At(0, 0), kPartyClasses, 0x11);
      GiveVolume(monster, sb, At(0, 0.65f * reach(sa) + reach(sb)), kMonsterClasses, 0x11);
      main.partyEffectScale = 1.0f;
      EXPECT_EQ(hero.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 1);
      EXPECT_EQ(monster.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 1);
      main.partyEffectScale = 0.3f;
      EXPECT_EQ(hero.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 0);
      EXPECT_EQ(monster.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 0);
      // Between two characters that are not in the party nothing changes.
      monster.kind = 2;
      hero.kind = 2;
      EXPECT_EQ(monster.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 1);
      hero.kind = 1;
    }
  }
  main.partyEffectScale = 1.0f;
}

// Two spheres of effective radius 0.578 one unit apart: the searcher's push
// is 0.156 long, so its reach is 0.39, shared by weight.
TEST_F(CharContactTest, PushesAreSharedByWeightAndBusiness) {
  struct Case {
    const char* what;
    float own, other;
    uint32_t ownState, otherState;
    float timeScale;
    float amount;
  } cases[] = {
      {"equal weights", 1.0f, 1.0f, 0, 0, 1.0f, 0.195f},
      {"a third of the weight", 1.0f, 3.0f, 0, 0, 1.0f, 0.2925f},
      {"heavier than 500 is not moved", 600.0f, 1.0f, 0, 0, 1.0f, 0.0f},
      {"against one heavier than 500", 1.0f, 600.0f, 0, 0, 1.0f, 0.39f},
      {"both heavier than 500: the own weight counts first", 600.0f, 700.0f, 0, 0, 1.0f, 0.0f},
      {"both weightless share half", 0.00005f, 0.00009f, 0, 0, 1.0f, 0.195f},
      {"the time scale caps it", 1.0f, 600.0f, 0, 0, 0.1f, 0.1f},
      {"busy against idle", 1.0f, 1.0f, 0x1, 0, 1.0f, 0.0f},
      {"idle against busy", 1.0f, 1.0f, 0, 0x800, 1.0f, 0.39f},
      {"busy against busy", 1.0f, 1.0f, 0x800, 0x1, 1.0f, 0.39f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CCharMgr self, other;
    self.kind = other.kind = 2;
    GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x11);
    GiveVolume(other, kSphere, At(1, 0), kOtherClasses, 0x11);
    self.motion.weight = c.own;
    other.motion.weight = c.other;
    self.motion.stateBits = c.ownState;
    other.motion.stateBits = c.otherState;
    self.timeScale = c.timeScale;
    EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
    EXPECT_NEAR(self.motion.pushVector.x, -c.amount, 1e-5);
    EXPECT_EQ(self.motion.pushVector.y, 0.0f);
    EXPECT_TRUE(SameXYZ(*other.GetPos(), At(1, 0))) << "a pushed entry moves only itself";
  }
}

TEST_F(CharContactTest, ABusyCharacterIsNotPushedByABusyPartyMemberInItsSecondActionState) {
  CCharMgr self;
  self.kind = 2;
  ContactPlayer member;
  GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x11);
  GiveVolume(member, kSphere, At(1, 0), kPartyClasses, 0x11);
  self.motion.stateBits = 0x1;
  member.actionPhase = 3;  // busy through its action state
  EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_EQ(self.motion.pushVector.x, 0.0f);
}

// A solid entry moves the other out of it, unless that puts the other into
// the map (it then goes back to where it stood) or it cannot be moved.
TEST_F(CharContactTest, ASolidEntryPushesTheOtherAsTheMapAllows) {
  CollisionMap map(main.mapRecord);
  CCharMgr self, other;
  self.kind = other.kind = 2;
  GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x21);
  GiveVolume(other, kSphere, At(1, 0), kOtherClasses, 0x11);
  other.motion.mapCollisionSize = 0.1f;
  other.motion.pushVector = At(-1, 0);     // against the push: dropped
  other.motion.extraVelocity = At(0, 1);   // across it: kept
  EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_NEAR(other.GetPos()->x, 1.156f, 1e-5);
  EXPECT_TRUE(SameXYZ(other.motion.pushVector, Vec4{}));
  EXPECT_TRUE(SameXYZ(other.motion.extraVelocity, At(0, 1)));
  EXPECT_TRUE(SameXYZ(self.motion.pushVector, Vec4{})) << "a solid entry is not pushed";

  // A wall just beyond: the other goes back to its previous position.
  map.Add("@CA_wall", WallFaces(1.15f, -5.0f, 5.0f, -5.0f, 5.0f));
  other.SetPos(1.0f, 0.0f, 0.0f);
  other.motion.previousPosition = At(0.9f, 0);
  EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_TRUE(SameXYZ(*other.GetPos(), At(0.9f, 0)));

  // An unmovable entry stays.
  other.SetPos(1.0f, 0.0f, 0.0f);
  other.atariList[0]->flags |= 0x800;
  EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_TRUE(SameXYZ(*other.GetPos(), At(1, 0)));
}

// A party member pushed into a dash wall ("@CD_") is stopped by it only
// while the dash item is in use and the leader's dash has full power (150)
// or the leader is ending its dash ("ANI_DASH_E"); otherwise it passes.
TEST_F(CharContactTest, APushedMemberMeetsTheDashWallsOnlyWhileTheLeadersDashIsFull) {
  CollisionMap map(main.mapRecord);
  map.Add("@CD_wall", WallFaces(1.15f, -5.0f, 5.0f, -5.0f, 5.0f));
  CPlayer leader;
  leader.kind = 1;
  leader.playerAnims[kPlayerAnimDashE] = 7;
  game.ControlledCharacter = &leader;
  const struct {
    const char* what;
    int16_t item;
    float power;
    int32_t leaderAnim;
    bool stopped;
  } rows[] = {
      {"full power", kFieldItemDash, 150.0f, -1, true},
      {"short of full", kFieldItemDash, 149.9f, -1, false},
      {"the leader ends its dash", kFieldItemDash, 0.0f, 7, true},
      {"full power without the item", -1, 150.0f, -1, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    main.ActiveFieldItem = r.item;
    main.dashPower = r.power;
    leader.layers[0].curAnim = r.leaderAnim;
    CCharMgr self;
    CPlayer other;
    self.kind = 4;
    other.kind = 1;
    GiveVolume(self, kSphere, At(0, 0), kMonsterClasses, 0x21);
    GiveVolume(other, kSphere, At(1, 0), kPartyClasses, 0x11);
    other.motion.mapCollisionSize = 0.1f;
    other.motion.previousPosition = At(0.9f, 0);
    EXPECT_EQ(self.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
    if (r.stopped) {
      EXPECT_FLOAT_EQ(other.GetPos()->x, 0.9f) << "back where it was";
    } else {
      EXPECT_GT(other.GetPos()->x, 1.15f) << "through the wall";
    }
  }
  game.ControlledCharacter = nullptr;
  main.ActiveFieldItem = -1;
  main.dashPower = 0.0f;
}

// A character standing on a standable volume above a quarter of its height
// is neither pushed by it nor pushes itself off it.
TEST_F(CharContactTest, OneStandingOnTheOtherIsNotPushed) {
  CCharMgr base, rider;
  base.kind = rider.kind = 2;
  ModelNode* low = GiveVolume(base, kCylinder, At(0, 0), kOtherClasses, 0x21);
  ModelNode* high = GiveVolume(rider, kSphere, At(0.5f, 0, 0.6f), kOtherClasses, 0x11);
  low->m_attr |= 0x4;
  EXPECT_EQ(base.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_TRUE(SameXYZ(*rider.GetPos(), At(0.5f, 0, 0.6f)));
  EXPECT_EQ(rider.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_TRUE(SameXYZ(rider.motion.pushVector, Vec4{}));

  // Below a quarter of the cylinder's height (0.5) both push.
  high->m_world.SetTranslation(At(0.5f, 0, 0.4f));
  rider.SetPos(0.5f, 0, 0.4f);
  EXPECT_EQ(base.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_GT(rider.GetPos()->x, 0.5f);
  EXPECT_EQ(rider.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_GT(rider.motion.pushVector.x, 0.0f);

  // Not standable: pushed off even from high up.
  low->m_attr &= ~0x4u;
  high->m_world.SetTranslation(At(0.5f, 0, 0.6f));
  rider.SetPos(0.5f, 0, 0.6f);
  EXPECT_EQ(base.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
  EXPECT_GT(rider.GetPos()->x, 0.5f);
}

TEST_F(CharContactTest, AProbeListsTheFirstOwnerAndAnOffsetMovesTheSearch) {
  CCharMgr self, other;
  self.kind = other.kind = 2;
  ModelNode* v = GiveVolume(self, kSphere, At(0, 0), kOtherClasses, 0x11);
  GiveVolume(other, kSphere, At(3, 0), kOtherClasses, 0x11);
  CCharMgr* owners[1] = {};
  EXPECT_EQ(self.ContactStep(0x30, 1, nullptr, 0xF, 0, owners, 1), 0);
  const Vec4 offset = At(2, 0);
  EXPECT_EQ(self.ContactStep(0x30, 1, &offset, 0xF, 0, owners, 1), 1);
  EXPECT_EQ(owners[0], &other);
  Vec4 t;
  EXPECT_TRUE(SameXYZ(v->m_world.GetTranslation(t), At(0, 0))) << "the volume is put back";
  // Predicting moves the others by their last move.
  other.motion.lastMoveVector = At(-2, 0);
  EXPECT_EQ(self.ContactStep(0x30, 1, nullptr, 0xF, 1, nullptr, 0), 1);
}

TEST_F(CharContactTest, AClosedDoorOpensWhenAPartyCharacterTouchesIt) {
  struct Case {
    int16_t mode, state;
    int16_t stateAfter;
  } cases[] = {{0, 0, 4}, {1, 0, 0}, {0, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.state);
    ContactPlayer hero;
    CObjDoor door;
    door.kind = 8;
    GiveVolume(hero, kSphere, At(0, 0), kPartyClasses, 0x11);
    GiveVolume(door, kBox, At(1.3f, 0), kObjectClasses, 0x21);
    door.mode = c.mode;
    door.state = c.state;
    EXPECT_EQ(hero.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
    EXPECT_EQ(door.state, c.stateAfter);
    // Touched from the door's side as well.
    door.state = c.state;
    EXPECT_EQ(door.ContactStep(0x30, 1, nullptr, 0xF, 0, nullptr, 0), 1);
    EXPECT_EQ(door.state, c.stateAfter);
  }
}

// A follower against a monster: 5 a tick, stuck above 60, a step back on
// the 30th tick (above 145) and every 15 ticks after (72 + 15 x 5).
TEST_F(CharContactTest, AFollowerStepsBackFromAMonsterItKeepsTouching) {
  PlayedSounds sounds(game.soundTable);
  crt::srand(54);
  ContactPlayer hero;
  ContactPlayer leader;
  CMonster monster;
  monster.kind = 4;
  game.ControlledCharacter = &leader;
  GiveVolume(hero, kSphere, At(0, 0), kPartyClasses, 0x11);
  GiveVolume(monster, kSphere, At(1, 0), kMonsterClasses, 0x11);
  hero.motion.yaw = 0.5f;
  std::vector<int> stepTicks;
  for (int tick = 1; tick <= 60; ++tick) {
    sounds.Tick();
    const size_t before = hero.started.size();
    ASSERT_EQ(hero.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0), 1);
    if (tick == 12) { EXPECT_EQ(hero.swayOn, 0); }
    if (tick == 13) { EXPECT_EQ(hero.swayOn, 1); }
    if (hero.started.size() == before) continue;
    stepTicks.push_back(tick);
    EXPECT_EQ(hero.started.back(), "ANI_STEP_B/-1/1");
    EXPECT_EQ(hero.swayTime, 72.0f);
    EXPECT_EQ(hero.motion.actFlagsAll & 0x400, 0x400u);
    EXPECT_EQ(hero.layers[0].actFlags & hero.layers[1].actFlags & 0x400, 0x400u);
    EXPECT_EQ(hero.motion.drawYaw, 0.5f);
    // About half a turn: between pi - 0.9 - 0.3 and pi + 0.9 + 0.3.
    const float turn = hero.turnTargetYaw - 0.5f;
    EXPECT_GE(turn, 1.94f);
    EXPECT_LE(turn, 4.35f);
  }
  EXPECT_EQ(stepTicks, (std::vector<int>{30, 45, 60}));
  EXPECT_EQ(sounds.Ids(), (std::vector<int32_t>{23, 23, 23}));

  // The controlled character, a swimmer and one whose act flags hold 0x40
  // do not step back; the timer holds at 145.
  struct Case {
    const char* what;
    bool controlled;
    uint32_t state, acts;
  } cases[] = {{"controlled", true, 0, 0}, {"swimming", false, 0x80000, 0}, {"act flag 0x40", false, 0, 0x40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hero.started.clear();
    hero.swayTime = 140.0f;
    hero.motion.stateBits = c.state;
    hero.motion.actFlagsAll = c.acts;
    game.ControlledCharacter = c.controlled ? static_cast<CCharMgr*>(&hero) : &leader;
    for (int i = 0; i < 3; ++i) hero.ContactStep(0x30, 0, nullptr, 0xF, 0, nullptr, 0);
    EXPECT_TRUE(hero.started.empty());
    EXPECT_EQ(hero.swayTime, c.controlled ? 140.0f : 145.0f);
  }
  game.ControlledCharacter = nullptr;
}

TEST_F(CharContactTest, TestContactLandsOnAStandableVolumeAndNeverBelowTheFloorOfHeights) {
  CCharMgr self, block;
  self.kind = block.kind = 2;
  GiveVolume(self, kSphere, At(0, 0, 2.0f), kOtherClasses, 0x11);
  ModelNode* top = GiveVolume(block, kBox, At(0, 0, 0), kObjectClasses, 0x21);
  top->m_attr |= 0x4;
  const Vec4 pos = At(0, 0, 1.7f);  // the sphere's bottom at 1.122, the box's top at 1.0
  const Vec4 fall = At(0, 0, 0.9f);
  const Vec4 shortFall = At(0, 0, 1.65f);
  float height = 0.0f;
  EXPECT_EQ(self.TestContact(0x20, &pos, &fall, &height), 1);
  EXPECT_FLOAT_EQ(height, 1.0f);
  height = 0.0f;
  EXPECT_EQ(self.TestContact(0x20, &pos, &shortFall, &height), 0) << "the fall does not reach the top";

  // Far down the height stays at -99999.
  top->m_world.SetTranslation(At(0, 0, -200001.0f));
  const Vec4 deep = At(0, 0, -199999.0f);
  const Vec4 deeper = At(0, 0, -300000.0f);
  EXPECT_EQ(self.TestContact(0x20, &deep, &deeper, &height), 1);
  EXPECT_EQ(height, -99999.0f);

  // Not standable, or the lander taking no part: nothing.
  top->m_world.SetTranslation(At(0, 0, 0));
  top->m_attr &= ~0x4u;
  EXPECT_EQ(self.TestContact(0x20, &pos, &fall, &height), 0);
  top->m_attr |= 0x4;
  self.motion.activityLevel = 0.0f;
  EXPECT_EQ(self.TestContact(0x20, &pos, &fall, &height), 0);
}

TEST_F(CharContactTest, RayTestContactFindsTheNearestFaceOrAnswersAtTheFirst) {
  CCharMgr self, block;
  self.kind = block.kind = 2;
  GiveVolume(self, kBox, At(0, 0, 0), kOtherClasses, 0x121);
  ModelNode* box = GiveVolume(block, kBox, At(5, 0, 0), kObjectClasses, 0x121);
  box->m_world.SetIdentity();
  box->m_world.SetTranslation(At(5, 0, 0));
  const Vec4 start = At(5.2f, 0.3f, 4.0f);
  const Vec4 down = At(0, 0, -8.0f);
  Vec4 hit{};
  EXPECT_EQ(self.RayTestContact(&start, &down, &hit, 0x121), 1);
  EXPECT_NEAR(hit.x, 5.2f, 1e-5);
  EXPECT_NEAR(hit.z, 1.0f, 1e-5) << "the top face, not the bottom";
  EXPECT_EQ(self.RayTestContact(&start, &down, nullptr, 0x121), 1);
  // Its own box and entries without every bit of the mask do not count.
  const Vec4 own = At(0.2f, 0.3f, 4.0f);
  EXPECT_EQ(self.RayTestContact(&own, &down, &hit, 0x121), 0);
  block.atariList[0]->flags &= ~0x20u;
  EXPECT_EQ(self.RayTestContact(&start, &down, nullptr, 0x121), 0);
  // A segment that stops short of the box misses.
  block.atariList[0]->flags |= 0x20;
  const Vec4 shortDown = At(0, 0, -2.5f);
  EXPECT_EQ(self.RayTestContact(&start, &shortDown, nullptr, 0x121), 0);
}

TEST_F(CharContactTest, RollHitChanceChecksInItsOrder) {
  ContactPlayer attacker;
  CMonster defender;
  defender.kind = 4;
  MemberBlock block{};
  block.equipIds[0] = -1;
  attacker.memberBlock = &block;
  struct Case {
    const char* what;
    void (*set)(CCharMgr& a, CCharMgr& d);
  } sure[] = {
      {"cursed defender", [](CCharMgr&, CCharMgr& d) { d.motion.ailments.timers[6] = 1.0f; }},
      {"defender act flag 0x1000", [](CCharMgr&, CCharMgr& d) { d.motion.actFlags2All = 0x1000; }},
      {"defender's twelfth word", [](CCharMgr&, CCharMgr& d) { d.motion.ailments.timers[11] = 1.0f; }},
      {"attacker's twelfth word", [](CCharMgr& a, CCharMgr&) { a.motion.ailments.timers[11] = -1.0f; }},
  };
  for (const Case& c : sure) {
    SCOPED_TRACE(c.what);
    attacker.motion.ailments = {};
    defender.motion.ailments = {};
    defender.motion.actFlags2All = 0;
    c.set(attacker, defender);
    crt::srand(7);
    EXPECT_EQ(attacker.RollHitChance(&attacker, &defender), 1);
    const int next = crt::rand();
    crt::srand(7);
    EXPECT_EQ(next, crt::rand()) << "decided before any roll";
  }
  attacker.motion.ailments = {};
  defender.motion.ailments = {};
  defender.motion.actFlags2All = 0;

  // Then a roll below 10 x the member's percentage.
  crt::srand(11);
  const int first = crt::rand() % 1000;
  const int second = crt::rand() % 1000;
  block.equipEffects[kEffectHitChance] = static_cast<int8_t>(first / 10 + 1);
  crt::srand(11);
  EXPECT_EQ(attacker.RollHitChance(&attacker, &defender), 1);
  EXPECT_EQ(crt::rand() % 1000, second) << "one roll taken";
  block.equipEffects[kEffectHitChance] = static_cast<int8_t>(first / 10);
  crt::srand(11);
  EXPECT_EQ(attacker.RollHitChance(&attacker, &defender), 0) << "a weapon without a chance misses too";
  // A monster rolling against the party draws nothing.
  crt::srand(11);
  EXPECT_EQ(defender.RollHitChance(&defender, &attacker), 0);
  EXPECT_EQ(crt::rand() % 1000, first);
}

}  // namespace
