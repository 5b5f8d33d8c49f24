// The playable classes: their bands, attack starts and special actions,
// CMiren's aim, CLudmerra's shot window and CPell's heals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

#include "actor/object_factory.h"
#include "input/input_mgr.h"
#include "input/key_config.h"
#include "tests/combat/party_ai_fixture.h"
#include "tests/support/object_set_builder.h"
#include "combat/playable.h"
#include "core/table/char_table.h"
#include "input/key_binding.h"
#include "script/expr/script_value.h"

namespace {

using party_ai::PlayerAITest;

// A class as it is, noting the animations it asks for and its AI hooks.
template <class Base>
class Recorder : public party_ai::Noting<Base> {
public:
  // Replaces the base class's hook instead of calling it, so a test reads the hook numbers in call
  // order and none of the base's own handling runs.
  void ActionHook(int32_t n) override { hooks.push_back(n); }
  std::vector<int32_t> hooks;
};

// The record starts zeroed and at most size minus one characters are copied, so the name stays
// terminated even when the given text is too long. An empty name makes a skill without an
// animation.
SkillRecord Skill(int32_t id, const char* anim) {
  SkillRecord r{};
  std::strncpy(r.name, anim, sizeof r.name - 1);
  r.id = id;
  return r;
}

using PlayableTest = PlayerAITest;

TEST_F(PlayableTest, TypeCodesMakeTheClassesWithTheirBands) {
  // The bands are compared exactly, which is sound because each value, such as 12.25 or 0.25, has
  // an exact float form. Codes 7 and 8 must both give a CPell.
  const struct {
    uint32_t code;
    float nearSq, farSq;
    bool healer;
  } rows[] = {
      {1, 0.0f, 9.0f, false},   {2, 0.0f, 6.25f, false}, {3, 16.0f, 49.0f, false}, {4, 0.25f, 16.0f, false},
      {5, 0.0f, 12.25f, false}, {6, 12.25f, 64.0f, false}, {7, 0.25f, 36.0f, true}, {8, 0.25f, 36.0f, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    std::unique_ptr<CCharMgr> made(ObjectFactory(r.code));
    auto* p = dynamic_cast<CPlayer*>(made.get());
    // Stops the test here when the code makes no player, since the checks below read through the
    // pointer.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nearSq, r.nearSq);
    EXPECT_EQ(p->farSq, r.farSq);
    EXPECT_EQ(dynamic_cast<CPell*>(p) != nullptr, r.healer);
  }
  CPell pell;
  EXPECT_EQ(pell.healAnim, -1);
  EXPECT_EQ(pell.healCooldown, 0.0f);
  // The base band of 1 and 3 appears in no row above, so a class that left either bound at its
  // default would fail its row.
  CPlayer plain;
  EXPECT_EQ(plain.nearSq, 1.0f);
  EXPECT_EQ(plain.farSq, 3.0f);
}

// The special skill starts an action that lasts while layer 0 plays a BOM
// animation; the first tick without one ends it with the BOM hold.
template <class C>
void SpecialAction(int32_t special, int32_t phase) {
  // Runs the same story for each class: two skills that must not start the action, the special one
  // that must, then ticks with and without a matching animation. A fresh character per call keeps
  // the classes apart.
  SCOPED_TRACE(special);
  Recorder<C> c;
  c.motion.objectSetIndex = 0;
  // The three slots get distinct numbers so that each can be tried by itself in layer 0 below. The
  // 7 used later matches none of them.
  c.playerAnims[0] = 50;
  c.playerAnims[1] = 51;
  c.playerAnims[2] = 52;
  const SkillRecord other = Skill(special + 1, "ANI_SKILL");
  EXPECT_EQ(c.StartSkillAction(&other), 1);
  EXPECT_EQ(c.actionState, -1) << "another named skill only plays its animation";
  const SkillRecord unnamed = Skill(special + 1, "");
  EXPECT_EQ(c.StartSkillAction(&unnamed), 0);
  const SkillRecord s = Skill(special, "ANI_SP");
  EXPECT_EQ(c.StartSkillAction(&s), 1);
  // Two entries after three calls show that the unnamed skill asked for no animation at all.
  EXPECT_EQ(c.changes, (std::vector<std::string>{"ANI_SKILL/-1", "ANI_SP/-1"}));
  EXPECT_EQ(c.actionState, special);
  EXPECT_EQ(c.actionPhase, phase);
  for (int32_t bom : {50, 51, 52}) {
    c.layers[0].curAnim = bom;
    c.PreThink(0);
    EXPECT_EQ(c.actionState, special);
  }
  // The hold is still zero after three ticks of the running action, so the 120 checked below comes
  // from the tick that ends it.
  EXPECT_EQ(c.guardHold, 0.0f);
  c.layers[0].curAnim = 7;
  c.PreThink(0);
  EXPECT_EQ(c.actionState, -1);
  EXPECT_EQ(c.actionPhase, 0);
  EXPECT_EQ(c.guardHold, 120.0f);
}

// The second number is the phase the action starts in. CMiren is the one class here that starts in
// phase 2.
TEST_F(PlayableTest, SpecialSkillsRunWhileTheBomAnimationsPlay) {
  SpecialAction<CVaro>(37, 1);
  SpecialAction<CBrum>(69, 1);
  SpecialAction<CMiren>(101, 2);
  SpecialAction<CHuld>(133, 1);
  SpecialAction<CLudmerra>(165, 1);
  SpecialAction<CVantile>(197, 1);
}

TEST_F(PlayableTest, MirensSpecialSkillDropsTheChargeAndCallsHookSix) {
  Recorder<CMiren> c;
  game.ControlledCharacter = &c;
  // Both charge fields start nonzero, so finding them at zero afterwards proves that starting the
  // skill cleared them.
  main.chargeCounter = 40.0f;
  main.chargeReady = 1;
  const SkillRecord s = Skill(101, "ANI_SP");
  EXPECT_EQ(c.StartSkillAction(&s), 1);
  EXPECT_EQ(main.chargeCounter, 0.0f);
  EXPECT_EQ(main.chargeReady, 0);
  EXPECT_EQ(c.hooks, (std::vector<int32_t>{6}));
}

TEST_F(PlayableTest, TheHealerStartsNoSkillAndShowsNoAttack) {
  Recorder<CPell> c;
  // The list holds the special ids of the six other classes and a plain 5. All have a named
  // animation, so the refusal comes from the class and not from an empty name.
  for (int32_t id : {37, 69, 101, 133, 165, 197, 5}) {
    const SkillRecord s = Skill(id, "ANI_SP");
    EXPECT_EQ(c.StartSkillAction(&s), 0) << id;
  }
  // The attacking classes put this back to 1 when they start an attack, as AttackOf checks. Here
  // it must stay at 2, which shows that the call changed nothing.
  c.attackSpeed = 2.0f;
  c.StartAttack();
  EXPECT_TRUE(c.changes.empty());
  EXPECT_EQ(c.attackSpeed, 2.0f);
}

// Starts one attack on a fresh character and returns the animation requests it made. The speed is
// preset to 2 so that a reset to 1 can be seen. For CLudmerra the window pointer is written
// through and must not be null.
template <class C>
std::vector<std::string> AttackOf(bool swimming, bool controlled, float* speed, int32_t* window = nullptr) {
  Recorder<C> c;
  if (swimming) c.motion.stateBits |= 0x80000;
  if (controlled) GetGame()->ControlledCharacter = &c;
  c.attackSpeed = 2.0f;
  c.StartAttack();
  // The character is a local, so the game must let go of it before this function returns.
  GetGame()->ControlledCharacter = nullptr;
  *speed = c.attackSpeed;
  // The branch is dropped at compile time for the other classes, which therefore need no
  // shotWindow member.
  if constexpr (std::is_same_v<C, CLudmerra>) *window = c.shotWindow;
  return c.changes;
}

TEST_F(PlayableTest, EachClassStartsItsAttackOnLandAndSwimming) {
  using Fn = std::vector<std::string> (*)(bool, bool, float*, int32_t*);
  // Only CMiren is tried on land both controlled and not, and her request differs: ANI_ATK0 with 1
  // when led by the player, ANI_ATK0_1 with -1 otherwise. Swimming takes precedence, as her
  // controlled swimming row shows.
  const struct {
    const char* name;
    Fn fn;
    bool swimming, controlled;
    const char* request;
  } rows[] = {
      {"Varo", AttackOf<CVaro>, false, false, "request ANI_ATK0/-1"},
      {"Varo", AttackOf<CVaro>, true, false, "request ANI_SWIMATK/-1"},
      {"Brum", AttackOf<CBrum>, false, true, "request ANI_ATK0/-1"},
      {"Brum", AttackOf<CBrum>, true, false, "request ANI_SWIMATK/-1"},
      {"Huld", AttackOf<CHuld>, false, false, "request ANI_ATK0/-1"},
      {"Huld", AttackOf<CHuld>, true, false, "request ANI_SWIMATK/-1"},
      {"Miren", AttackOf<CMiren>, false, true, "request ANI_ATK0/1"},
      {"Miren", AttackOf<CMiren>, false, false, "request ANI_ATK0_1/-1"},
      {"Miren", AttackOf<CMiren>, true, true, "request ANI_SWIMATK/-1"},
      {"Ludmerra", AttackOf<CLudmerra>, false, false, "request ANI_ATK0/-1"},
      {"Ludmerra", AttackOf<CLudmerra>, true, false, "request ANI_SWIMATK/-1"},
      {"Vantile", AttackOf<CVantile>, false, false, "request ANI_ATK0/1"},
      {"Vantile", AttackOf<CVantile>, true, false, "request ANI_SWIMATK/-1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.name) + (r.swimming ? " swimming" : "") + (r.controlled ? " controlled" : ""));
    float speed = 0.0f;
    int32_t window = 0;
    // All four arguments are passed because default arguments are lost when calling through a
    // function pointer. Comparing whole vectors also rejects a second request.
    EXPECT_EQ(r.fn(r.swimming, r.controlled, &speed, &window), (std::vector<std::string>{r.request}));
    EXPECT_EQ(speed, 1.0f);
    if (std::string(r.name) == "Ludmerra") {
      EXPECT_EQ(window, 15);
    }
  }
}

TEST_F(PlayableTest, TheAttackingClassesReportTheAttackFlag) {
  CVaro v;
  CVantile t;
  CPlayer plain;
  // The casts give the list a single element type; without them the two class pointers differ and
  // the list does not compile.
  for (CPlayer* p : {static_cast<CPlayer*>(&v), static_cast<CPlayer*>(&t), &plain}) {
    EXPECT_EQ(p->IsAttacking(), 0);
    p->layers[1].attackFlag = 2;
    // The answer is 1 and not the flag's value 2, and the plain base class ignores the flag
    // altogether.
    EXPECT_EQ(p->IsAttacking(), p == &plain ? 0 : 1);
  }
}

// ---- CMiren's aim: she leads, so that only the aim moves her target ----

class MirenAimTest : public PlayableTest {
protected:
  void SetUp() override {
    PlayableTest::SetUp();
    game.ControlledCharacter = &second;
    Place(second, 0.0f, 0.0f);
    second.motion.yaw = 0.0f;  // facing -y
  }
  // Ticks the aim over enough clock values that the stepped search has
  // visited every object.
  void Aim(int32_t ticks = 5) {
    // The clock carries on from one call to the next, so a second Aim() with the default count
    // ticks 5 to 9 and does not repeat 0 to 4.
    for (int32_t i = 0; i < ticks; ++i) {
      Tick(static_cast<float>(clock_++));
      second.AIStep(1);
    }
  }
  // Ten hit points make the monster count as living; tests kill it by setting them to zero.
  CMonster* Foe(float x, float y) {
    CMonster* m = Monster(Vec4::Vec4XYZ(x, y, 0.0f));
    m->status.hp = 10.0f;
    return m;
  }

private:
  int32_t clock_ = 0;
};

TEST_F(MirenAimTest, ADeadAimIsDroppedAndTheNextMonsterInFrontTaken) {
  CMonster* near = Foe(0.0f, -4.0f);
  CMonster* next = Foe(0.5f, -6.0f);
  Aim();
  EXPECT_EQ(second.aimTarget, near);
  EXPECT_EQ(second.motion.target, near);
  near->status.hp = 0.0f;
  Aim();
  EXPECT_EQ(second.aimTarget, next);
  next->status.hp = 0.0f;
  second.motion.target = nullptr;  // as the target step lets go of the dead
  Aim(1);
  EXPECT_EQ(second.aimTarget, nullptr);
  EXPECT_EQ(second.motion.target, nullptr);
  // Without a target the angles fall back by three tenths a tick: 0.5 becomes 0.35 and -0.2
  // becomes -0.14.
  second.aimYaw = 0.5f;
  second.aimPitch = -0.2f;
  Aim(1);
  EXPECT_FLOAT_EQ(second.aimYaw, 0.35f);
  EXPECT_FLOAT_EQ(second.aimPitch, -0.14f);
}

TEST_F(MirenAimTest, ABossFightHoldsTheFirstAimWhateverItsDistance) {
  CMonster* far = Foe(0.0f, -20.0f);
  Aim();
  EXPECT_EQ(second.aimTarget, nullptr) << "beyond 14 units outside a boss fight";
  // Naming the boss lifts the 14 unit limit, so the same monster at 20 units is now taken.
  game.currentBoss = far;
  Aim();
  EXPECT_EQ(second.aimTarget, far);
  CMonster* near = Foe(0.0f, -5.0f);
  Aim();
  EXPECT_EQ(second.aimTarget, far) << "a nearer monster does not replace a held aim";
  // From the origin facing -y this point lies 90 degrees to the side, so the held aim fails and
  // the monster 5 units ahead takes its place.
  far->SetPos(20.0f, 0.0f, 0.0f);  // out of the cone
  Aim();
  EXPECT_EQ(second.aimTarget, near);
  game.currentBoss = nullptr;
  // Outside a boss fight a strictly nearer monster in the cone replaces it.
  CMonster* nearer = Foe(0.0f, -3.0f);
  Aim();
  EXPECT_EQ(second.aimTarget, nearer);
}

TEST_F(MirenAimTest, TheAimOverridesTheAITarget) {
  CMonster* aimed = Foe(0.0f, -4.0f);
  CMonster* other = Foe(0.0f, 4.0f);  // behind her
  Aim();
  ASSERT_EQ(second.aimTarget, aimed);
  // A single tick is enough to write the aim back over a target set from elsewhere.
  second.motion.target = other;
  Aim(1);
  EXPECT_EQ(second.motion.target, aimed);
  // A player action takes the aim; the AI target then becomes it again.
  second.actionState = 37;
  Aim(1);
  EXPECT_EQ(second.aimTarget, aimed);
  // The monster still stands in front of her, yet during the action the aim follows the AI target,
  // so clearing that one clears the aim.
  second.motion.target = nullptr;
  Aim(1);
  EXPECT_EQ(second.aimTarget, nullptr);
}

TEST_F(MirenAimTest, MonstersFarAsideAreNeverFoundAndTheirYawIsLimited) {
  const float deg = 3.14159265f / 180.0f;
  // Headings 80 and 65 degrees to her right of the facing direction.
  auto aside = [&](float angle) {
    // An angle of zero would be straight ahead at (0, -5). The distance is always 5, well within
    // 14 units, so the angle alone decides.
    return Foe(-5.0f * std::sin(angle), -5.0f * std::cos(angle));
  };
  CMonster* wide = aside(80.0f * deg);
  Aim();
  EXPECT_EQ(second.aimTarget, nullptr);
  // The search has passed this monster over, so it is handed in as the AI target to test the limit
  // for holding an aim. It is dropped, and the yaw decays from 0.5 to 0.35.
  second.motion.target = wide;
  second.aimYaw = 0.5f;
  Aim(1);
  EXPECT_EQ(second.aimTarget, nullptr) << "beyond 70 degrees the aim drops again";
  EXPECT_FLOAT_EQ(second.aimYaw, 0.35f);

  wide->SetPos(500.0f, 500.0f, 0.0f);
  CMonster* m65 = aside(65.0f * deg);
  second.motion.target = m65;
  // Starting from zero makes one tick's step readable: the angles move three tenths of the way to
  // the wanted value.
  second.aimYaw = 0.0f;
  second.aimPitch = 0.0f;
  Aim(1);
  EXPECT_EQ(second.aimTarget, m65);
  // The wanted yaw is capped at 0.6435 radians, about 37 degrees, although the monster is 65
  // degrees aside. One tick gives 0.3 * 0.6435, about 0.193. The absolute value leaves the sign
  // open.
  EXPECT_NEAR(std::fabs(second.aimYaw), 0.3f * 0.6435f, 1e-6f);
  // The contact node lies level with her feet, 0.5 below her aim height.
  EXPECT_NEAR(second.aimPitch, 0.3f * std::atan2(-0.5f, 5.0f), 1e-5f);
}

TEST_F(MirenAimTest, InfoValuesGiveTheAimInDegrees) {
  ScriptValue v{};
  // The yaw is set but there is no aim target, so index 37 must answer the integer 0 and not this
  // angle.
  second.aimYaw = 0.3f;
  ASSERT_EQ(second.GetInfo(&v, 37), 1);
  EXPECT_EQ(v.isFloat, 0u);
  EXPECT_EQ(v.i, 0);
  CMonster* m = Foe(0.0f, -4.0f);
  second.aimTarget = m;
  second.aimPitch = -0.1f;
  // With a target, index 37 gives the yaw and 38 the pitch as floats in degrees: 0.3 radians reads
  // as about 17.19.
  ASSERT_EQ(second.GetInfo(&v, 37), 1);
  EXPECT_FLOAT_EQ(v.f, 0.3f * 57.29578f);
  ASSERT_EQ(second.GetInfo(&v, 38), 1);
  EXPECT_FLOAT_EQ(v.f, -0.1f * 57.29578f);

  // Setting takes degrees, as an integer or a float, and stores radians: 30 becomes about 0.5236.
  const ScriptValue degrees = ScriptValue{}.SetInt(30);
  EXPECT_EQ(second.SetInfo(&degrees, 37), 1);
  EXPECT_FLOAT_EQ(second.aimYaw, 30 * 0.0174533f);
  const ScriptValue fraction = ScriptValue{}.SetFloat(-12.5f);
  EXPECT_EQ(second.SetInfo(&fraction, 38), 1);
  EXPECT_FLOAT_EQ(second.aimPitch, -12.5f * 0.0174533f);

  // Other indices are the character's own.
  second.motion.weaponDrawn = 1;
  ASSERT_EQ(second.GetInfo(&v, 1), 1);
  EXPECT_EQ(v.i, 1);

  // The aim must not keep pointing at an object the character has been told to forget.
  second.ForgetObject(m);
  EXPECT_EQ(second.aimTarget, nullptr);
}

TEST_F(MirenAimTest, HerGimmickInUseGivesTheAnglesToItsPoint) {
  CCharMgr lever;
  lever.position = Vec4::Vec4XYZ(5.0f, 0.0f, 5.5f);  // the interaction point
  lever.SetPos(-40.0f, -40.0f, 0.0f);                // where the model stands
  main.gimmick.object = &lever;
  main.gimmick.typeCode = second.typeCode;
  // The gimmick counts only when it is busy and carries her own type code, 3. The other two rows
  // break one condition each and fall back to the integer 0 of an empty aim.
  const struct {
    int32_t busy, typeCode;
    bool gimmick;
  } rows[] = {{1, 3, true}, {0, 3, false}, {1, 1, false}};
  for (const auto& r : rows) {
    main.gimmick.busy = r.busy;
    main.gimmick.typeCode = r.typeCode;
    // Fresh values for each row, so that nothing read in an earlier row can pass for an answer.
    ScriptValue yaw{}, pitch{};
    second.GetInfo(&yaw, 37);
    second.GetInfo(&pitch, 38);
    if (r.gimmick) {
      // The point is 5 units along x and, above her aim height of 0.5, 5 units up: hence -90 and
      // 45 degrees. Aiming at the model at (-40, -40) would give other angles.
      EXPECT_NEAR(yaw.f, -90.0f, 1e-3f);
      EXPECT_NEAR(pitch.f, 45.0f, 1e-3f);
    } else {
      EXPECT_EQ(yaw.isFloat, 0u);
      EXPECT_EQ(pitch.i, 0);
    }
  }
  // The lever is a local, so the shared gimmick record must drop its pointer before the test ends.
  main.gimmick = {};
}

TEST_F(MirenAimTest, DeathClearsTheAim) {
  second.aimTarget = Foe(0.0f, -4.0f);
  second.aimYaw = 0.4f;
  second.aimPitch = 0.2f;
  // No AI tick runs here, and one tick of decay would leave 0.28 of the yaw, so the exact zeros
  // come from the death itself.
  second.ProcessDeath(0);
  EXPECT_EQ(second.aimTarget, nullptr);
  EXPECT_EQ(second.aimYaw, 0.0f);
  EXPECT_EQ(second.aimPitch, 0.0f);
}

// ---- CLudmerra's shot window ----

TEST_F(PlayableTest, AnAIShooterOpensItsWindowOnAboutOneCountedTickInTen) {
  Recorder<CLudmerra> c;
  c.kind = 1;
  c.motion.objectSetIndex = 0;
  c.aiState = AI_FIGHT;
  CMonster* foe = Monster(Vec4::Vec4XYZ(0.0f, -3.0f, 0.0f));
  c.motion.target = foe;
  c.Update(0, 1, 0);  // the first frame step only fills the accumulator
  EXPECT_EQ(c.shotWindow, 0);
  int32_t opened = 0;
  const int32_t ticks = 5000;
  for (int32_t i = 0; i < ticks; ++i) {
    // Clearing the window before each tick makes an opening read exactly 15; a window left open
    // would count down and hide later ones.
    c.shotWindow = 0;
    c.Update(0, 1, 0);
    if (c.shotWindow == 15) ++opened;
  }
  // The bounds are 500 plus or minus 100. At one chance in ten the spread over 5000 ticks is about
  // 21, so chance alone practically never fails this.
  EXPECT_NEAR(opened, ticks / 10, ticks / 50);
  // Never while it leads, nor outside a fight.
  for (bool lead : {true, false}) {
    // Each case breaks one condition: leading during a fight, then not leading while following. At
    // one in ten, 200 ticks without an opening would hardly happen by luck.
    game.ControlledCharacter = lead ? &c : nullptr;
    c.aiState = lead ? AI_FIGHT : AI_FOLLOW;
    for (int32_t i = 0; i < 200; ++i) {
      c.shotWindow = 0;
      c.Update(0, 1, 0);
      ASSERT_EQ(c.shotWindow, 0);
    }
  }
  game.ControlledCharacter = nullptr;
}

TEST_F(PlayableTest, TheWindowCountsDownAndASteeredShotClosesIt) {
  Recorder<CLudmerra> c;
  c.kind = 1;
  c.motion.objectSetIndex = 0;
  // The first update just fills the frame accumulator, so the two updates after the input count
  // the window from 15 to 13.
  c.Update(0, 1, 0);
  c.OnAttackInput();
  EXPECT_EQ(c.shotWindow, 15);
  c.Update(0, 1, 0);
  c.Update(0, 1, 0);
  EXPECT_EQ(c.shotWindow, 13);
  c.shotDone = 2;  // the game scene steered a shot
  // The tick that sees the steered shot resets the mark and takes the window from 13 straight to
  // 0.
  c.Update(0, 1, 0);
  EXPECT_EQ(c.shotDone, 0);
  EXPECT_EQ(c.shotWindow, 0);
}

TEST_F(PlayableTest, TheControlledShooterOpensItsWindowOnEveryAttackOutsideRestrictedMode) {
  Recorder<CLudmerra> c;
  c.kind = 1;
  c.typeCode = 5;
  game.ControlledCharacter = &c;
  // The injected press goes through the real input and key settings, so both must be set up before
  // Control can see it.
  CreateInput();
  ResetKeyConfig();
  for (int32_t restricted : {0, 1}) {
    SCOPED_TRACE(restricted);
    main.restrictedMode = restricted;
    // Mid-attack, so that the press starts no new attack of its own.
    c.layers[1].attackFlag = 1;
    c.shotWindow = 0;
    c.Control(0);
    EXPECT_EQ(c.shotWindow, 0) << "no press";
    InjectActionPress("Attack", 0);
    c.Control(0);
    // Clears the press so that it does not carry over into the next round's check without one.
    ClearInputEdges();
    EXPECT_EQ(c.shotWindow, restricted == 0 ? 15 : 0);
  }
  DestroyInput();
  main.restrictedMode = 0;
  game.ControlledCharacter = nullptr;
}

// ---- CPell ----

class HealerTest : public PlayableTest {
protected:
  // Heal decisions of `calls` ticks, each one fresh: how many started.
  int32_t Decisions(int32_t calls) {
    // IsAttacking is also where a heal is decided and started. Cooldown and attack flags are
    // cleared before each call, because a started heal would otherwise answer 1 by its flag or
    // hold back the next decision.
    int32_t started = 0;
    for (int32_t i = 0; i < calls; ++i) {
      guest.healCooldown = 0.0f;
      guest.layers[0].attackFlag = 0;
      guest.attackFlagAny = 0;
      started += guest.IsAttacking();
    }
    return started;
  }
  // How many of the next `calls` rolls out of 10000 fall below the
  // threshold, drawn as the decisions draw them.
  static int32_t Rolls(uint32_t seed, int32_t calls, int32_t threshold) {
    // Seeds a second time before returning, so the decisions that follow draw the very numbers
    // counted here. This allows an exact comparison, provided that each decision draws one number.
    crt::srand(seed);
    int32_t below = 0;
    for (int32_t i = 0; i < calls; ++i) below += crt::rand() % 10000 < threshold ? 1 : 0;
    crt::srand(seed);
    return below;
  }
};

TEST_F(HealerTest, HurtMembersNearTheLeaderAreHealedByChance) {
  // The thresholds fit 2000 times the square of the missing share of health, cut to a whole
  // number. At 74 of 100 the share is 0.26, and 2000 * 0.0676 gives 135; at 50 it gives 500.
  const struct {
    float hp;
    int32_t threshold;  // of 10000
  } rows[] = {{74.0f, 135}, {25.0f, 1125}, {50.0f, 500}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.hp);
    member.status.hp = r.hp;
    guest.leaderDistSq = 35.9f;
    // Must run before Decisions, since it leaves the generator seeded for them.
    const int32_t expected = Rolls(11, 20000, r.threshold);
    EXPECT_EQ(Decisions(20000), expected);
  }
  // Only the hurt member rolls: 75 percent and over, and the fallen, do not.
  member.status.hp = 75.0f;
  // Half a point counts as fallen, whereas a member at 1.0 is still healed in the next test.
  second.status.hp = 0.5f;
  EXPECT_EQ(Decisions(2000), 0);
  // By the same rule 10 hit points give a threshold of 1620, so 2000 open decisions would start
  // some 320 heals. Zero therefore means that the distance, and later the flag word, blocks them.
  member.status.hp = 10.0f;
  guest.leaderDistSq = 36.0f;  // 6.0 from the leader is too far
  EXPECT_EQ(Decisions(2000), 0);
  guest.leaderDistSq = 1.0f;
  game.flags.words[452] = 1;
  EXPECT_EQ(Decisions(2000), 0);
  game.flags.words[452] = 0;
  guest.healCooldown = 1.5f;
  EXPECT_EQ(guest.IsAttacking(), 0) << "cooling down";
}

TEST_F(HealerTest, AStartedHealPlaysItsAttackAndCoolsDown) {
  member.status.hp = 1.0f;
  guest.leaderDistSq = 1.0f;
  // At 1 hit point about one try in five starts a heal, so 1000 tries are ample. The loop body
  // clears the cooldown after failed tries only, which leaves the 150 of the successful one to be
  // checked.
  int32_t tries = 0;
  while (guest.IsAttacking() == 0 && tries++ < 1000) guest.healCooldown = 0.0f;
  ASSERT_LT(tries, 1000);
  EXPECT_EQ(guest.changes.back(), "request ANI_ATK0/-1");
  EXPECT_EQ(guest.healCooldown, 150.0f);
  EXPECT_EQ(guest.GetActValue(), 1);
  guest.healCooldown = 0.0f;
  EXPECT_EQ(guest.IsAttacking(), 1) << "the attack flag answers first";
}

TEST_F(HealerTest, AHealLandsOnceOnTheLowestAtLabelTwo) {
  // Sets the heal animation by hand and has layer 0 play it, so each row needs only label 2 to
  // reach the moment of landing.
  guest.healAnim = 44;
  guest.layers[0].curAnim = 44;
  const struct {
    float memberHp, secondHp;
    float memberAfter, secondAfter;
  } rows[] = {
      {100.0f, 100.0f, 100.0f, 100.0f},  // nobody hurt: nothing changes
      {50.0f, 30.0f, 50.0f, 100.0f},     // the lowest ratio
      {40.0f, 40.0f, 100.0f, 40.0f},     // a tie: the earlier slot
      {0.5f, 90.0f, 0.5f, 100.0f},       // the fallen are skipped
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.memberHp);
    member.status.hp = r.memberHp;
    second.status.hp = r.secondHp;
    guest.layers[0].label = 2;
    Tick(1.0f);
    guest.AIStep(1);
    EXPECT_EQ(member.status.hp, r.memberAfter);
    EXPECT_EQ(second.status.hp, r.secondAfter);
    // The label moves on to 3 even when nobody was hurt, which keeps a heal from landing again on
    // the next tick; hence the reset to 2 in each row. The last row also shows that landing heals
    // a member at 90, above the 75 percent limit for starting.
    EXPECT_EQ(guest.layers[0].label, 3);
  }
}

TEST_F(HealerTest, SheRegeneratesEveryThirtyTwoTicksWhenHurtAndResistsEveryAilment) {
  guest.status.maxHp = 1000.0f;
  guest.status.hp = 500.0f;
  // The range starts off the beat and holds three multiples of 32, so 500 grows by 100 three times
  // to 800.
  for (int32_t clock = 30; clock <= 96; ++clock) {
    Tick(static_cast<float>(clock));
    guest.AIStep(1);
  }
  EXPECT_EQ(guest.status.hp, 800.0f) << "at ticks 32, 64 and 96";
  for (int32_t ailment = 0; ailment < 7; ++ailment) EXPECT_NE(guest.ailmentImmuneMask & (1u << ailment), 0u);
  guest.status.hp = 1000.0f;
  // 128 is again a multiple of 32, so this tick would heal her if she were hurt; at full health
  // she must not go past her maximum.
  Tick(128.0f);
  guest.AIStep(1);
  EXPECT_EQ(guest.status.hp, 1000.0f);
}

}  // namespace

namespace {

// A kind with more animations than a byte counts finds the heal animation
// past index 127 and lands the heal there.
TEST_F(HealerTest, TheHealAnimationIsFoundPastAByteOfAnimations) {
  {
    TestKind k(game, "pell", "pell");
    ASSERT_EQ(game.objectSets.InitAnimeSet(k.kind, 160), 1);
    // Counting from zero puts the 130 fillers at 0 to 129 and ANI_ATK0 at 130, which a signed byte
    // would turn into -126.
    k.set->animCount = 0;
    for (int32_t i = 0; i < 130; ++i) k.Anim(("ANI_PAD" + std::to_string(i)).c_str());
    k.Anim("ANI_ATK0");
    guest.objectSetTable = &game.objectSets;
    guest.motion.objectSetIndex = k.kind;
    Tick(1.0f);
    // This step looks the animation up by name in the set. The later one, with layer 0 playing 130
    // at label 2, lands the heal.
    guest.AIStep(1);
    EXPECT_EQ(guest.healAnim, 130);
    member.status.hp = 20.0f;
    guest.layers[0].curAnim = 130;
    guest.layers[0].label = 2;
    guest.AIStep(1);
    EXPECT_EQ(member.status.hp, 100.0f);
    // The table and index are taken back before the block ends and the test kind goes out of
    // scope.
    guest.objectSetTable = nullptr;
    guest.motion.objectSetIndex = 0;
  }
  // Without the animation it stays unknown and no heal lands.
  guest.healAnim = -1;
  guest.AIStep(1);
  EXPECT_EQ(guest.healAnim, -1);
}

}  // namespace
