// Direct damage (number, sound, reaction by side, death start, flash) and
// the two hit reactions: launches, knock-downs, resistances, the push
// blend and the light push of guarded hits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "actor/char_mgr.h"
#include "combat/hit_params.h"
#include "combat/hit_sector.h"
#include "enemy/core/monster.h"
#include "core/math/math_constants.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/support/action_char.h"
#include "tests/support/played_sounds.h"

namespace {

// React takes these as its bits argument. With neither set the hit is a stagger, which starts the
// first animation passed in. Either bit turns it into a reaction that uses the knock-down
// animation.
constexpr uint32_t kLaunch = 0x1, kKnockDown = 0x2;

// Two characters share one animation set: the victim has kind 4 and the leader kind 1 and is the
// controlled character. The kind matters, because kind 4 runs a new animation's script inside the
// hit while kind 1 does not, and difficulty scaling applies to the leader but not to the kind 4
// victim.
class HitReactionTest : public ActionCharTest {
protected:
  void SetUp() override {
    ActionCharTest::SetUp();
    // The names have to be registered before Ready runs, because Ready caches the animation
    // indices from this set. A name added later would be missing from the cachedAnims that the
    // reactions are started with.
    for (const char* name : {"ANI_WAIT", "ANI_DEAD", "ANI_DAMAGE_F", "ANI_DAMAGE_R", "ANI_DAMAGE_L", "ANI_DAMAGE_B",
                             "ANI_KNOCKDOWN", "ANI_SWOON_S"})
      Anim(name, {});
    sounds = std::make_unique<PlayedSounds>(game.soundTable);
    Ready(victim, 4);
    game.ControlledCharacter = &leader;
    Ready(leader, 1);
  }
  // Undone in the reverse order of SetUp. The game must not keep pointing at leader, a member of
  // this fixture, and the sound recorder built on the game's sound table goes before the base
  // class takes its own state down.
  void TearDown() override {
    game.ControlledCharacter = nullptr;
    sounds.reset();
    ActionCharTest::TearDown();
  }
  // The parameter hides the fixture's own kind, hence this->kind for the animation set. Tests that
  // need an extra animation register it first and then call Ready on a fresh character.
  void Ready(CCharMgr& c, uint32_t kind) {
    Bind(c);
    c.CacheAnimIndices(this->kind->set);
    c.kind = kind;
    c.status.maxHp = c.status.hp = 100.0f;
    c.motion.grounded = 1;
    c.ChangeAnimationByName("ANI_WAIT", -1, 1);
    // Starting ANI_WAIT may itself leave the change mark, so it is cleared here. Tests that expect
    // animChanged to be 0 rely on this to see just what the hit did.
    c.animChanged = 0;
  }
  static std::string Playing(CCharMgr& c) { return c.GetAnimationName(-1); }
  // The reaction on the victim at rest on the ground, facing yaw 0.
  void React(uint32_t bits, int32_t launchKind, Vec4 push, float knockBack = 0.0f, float flinch = 0.0f,
             int32_t keep = 0, const HitParams* hit = nullptr, CCharMgr* attacker = nullptr) {
    // ReactToHit gets both candidate animations and picks one by the bits and the launch kind. The
    // push is handed over by address, so React works on its own copy and the caller's vector stays
    // as it was.
    victim.ReactToHit(hit, victim.cachedAnims[kAnimDamageF], victim.cachedAnims[kAnimKnockDownF], bits, &push,
                      launchKind, knockBack, flinch, keep, attacker);
    lastPush = push;
  }

  CCharMgr victim, leader;
  std::unique_ptr<PlayedSounds> sounds;
  Vec4 lastPush{};
};

// The two sides treat an edge value differently. 0.7854 is already right while -0.7854 is still
// front, and 2.35619 is already back while -2.35619 is still left. On the positive side the edge
// goes to the farther sector, on the negative side to the nearer one.
TEST(HitSectorTest, SidesSplitAtAQuarterAndThreeQuartersOfPi) {
  struct Row {
    float a;
    HitSector sector;
  };
  const Row rows[] = {
      {0.0f, kHitFront},      {0.5f, kHitFront},   {-0.5f, kHitFront},   {0.7854f, kHitRight},
      {0.78539f, kHitFront},  {-0.7854f, kHitFront}, {-0.78541f, kHitLeft}, {1.75f, kHitRight},
      {-1.75f, kHitLeft},     {2.35619f, kHitBack}, {2.35618f, kHitRight}, {-2.35619f, kHitLeft},
      {-2.3562f, kHitBack},   {3.0f, kHitBack},     {-3.0f, kHitBack},     {kPi, kHitBack},
  };
  for (const Row& r : rows) EXPECT_EQ(HitSectorOf(r.a), r.sector) << r.a;
}

// HP and the displayed number are rounded separately: 0.3 on a monster leaves 99.7 HP but shows 1,
// and 2.6 leaves 97.4 but shows 3. The leader loses at least 1 HP, so 0.3 and even 0 take him to
// 99.
TEST_F(HitReactionTest, DamageTakesHpShowsANumberAndSounds) {
  struct Row {
    const char* what;
    CCharMgr* who;
    uint32_t difficulty;
    float amount;
    int32_t mode;
    float hpAfter;
    int32_t shown;  // 0: no number
    float scale;
  };
  // Difficulty bit 0x2 multiplies what the leader takes by 3.5, so 10 becomes 35 and leaves 65 HP.
  // Mode 2 skips that step and leaves 90. The follower's number has the scale 1.143 * 0.65 =
  // 0.74295, and the loop recognises that row by this very literal, so both places must change
  // together.
  const Row rows[] = {
      {"0.3 on the leader at difficulty 2", &leader, 0, 0.3f, 0, 99.0f, 1, 1.143f},
      {"0.3 on a monster", &victim, 0, 0.3f, 0, 99.7f, 1, 1.143f},
      {"10 on the leader at difficulty 4", &leader, 0x2, 10.0f, 0, 65.0f, 35, 1.143f},
      {"unscaled mode at difficulty 4", &leader, 0x2, 10.0f, 2, 90.0f, 10, 1.143f},
      {"a monster takes no difficulty", &victim, 0x2, 10.0f, 0, 90.0f, 10, 1.143f},
      {"nothing on a monster", &victim, 0, 0.0f, 0, 100.0f, 0, 0.0f},
      {"nothing on the leader is still 1", &leader, 0, 0.0f, 0, 99.0f, 1, 1.143f},
      {"a follower's number is smaller", &victim, 0, 2.6f, 0, 97.4f, 3, 0.74295f},
  };
  for (const Row& r : rows) {
    CCharMgr& c = *r.who;
    c.status.hp = 100.0f;
    // The follower row: a party character that does not lead.
    if (r.scale == 0.74295f) c.kind = 1;
    // An empty table puts the number of this row into entry 0, where the checks look for it. A
    // marker left from the row before would otherwise be read as this row's result.
    main.timedMarkers = TimedMarkerTable{};
    sounds->Tick();
    sounds->Clear();
    game.flags.words[kDifficultyFlag] = r.difficulty;
    const Vec4 at = Vec4::Vec4XYZ(0.0f, -2.0f, 0.0f);
    // Reaction kind -1 keeps the hit reaction out of these rows, so they measure just HP, number
    // and sound.
    c.ApplyDamage(at, at, r.amount, -1, r.mode);
    EXPECT_FLOAT_EQ(c.status.hp, r.hpAfter) << r.what;
    EXPECT_EQ(main.timedMarkers.entries[0].kind, r.shown != 0 ? 2 : 0) << r.what;
    EXPECT_EQ(main.timedMarkers.entries[0].value, r.shown) << r.what;
    if (r.shown != 0) {
      EXPECT_FLOAT_EQ(main.timedMarkers.entries[0].scale, r.scale) << r.what;
    }
    // The sound with id 20 is expected exactly once per call, even in the row where the monster
    // loses nothing and no number appears.
    EXPECT_EQ(sounds->Ids(), std::vector<int32_t>{20}) << r.what;
    c.kind = &c == &leader ? 1 : 4;
  }
  // Nothing taken still stirs the reaction.
  victim.status.hp = 100.0f;
  main.timedMarkers = TimedMarkerTable{};
  victim.ApplyDamage(Vec4::Vec4XYZ(0.0f, -2.0f, 0.0f), Vec4{}, 0.0f, 0, 0);
  EXPECT_EQ(victim.status.hp, 100.0f);
  EXPECT_EQ(main.timedMarkers.entries[0].kind, 0);
  // The source at (0, -2) pushes the victim at the origin along +y, so h = 0. The relative angle
  // is h + pi - yaw = pi, which is the back sector.
  EXPECT_EQ(Playing(victim), "ANI_DAMAGE_B");
}

// Each of the three states holds the damage off by itself. The amount of 10 with reaction kind 0
// would otherwise cost HP and start a stagger, so both the HP and the change mark are checked.
TEST_F(HitReactionTest, HeldGameTakesNoDamage) {
  struct Row {
    const char* what;
    uint32_t stateBits;
    uint32_t flag406;
    uint8_t gameOver;
  };
  const Row rows[] = {{"an event", kStateEvent, 0, 0}, {"a map transition", 0, 1, 0}, {"the game over", 0, 0, 1}};
  for (const Row& r : rows) {
    // Each row writes all three states, which also clears the one the row before had set. That way
    // a row cannot pass on its predecessor's state.
    game.EventStateBits = r.stateBits;
    game.flags.words[406] = r.flag406;
    main.gameOverState = r.gameOver;
    victim.ApplyDamage(Vec4{}, Vec4{}, 10.0f, 0, 0);
    EXPECT_EQ(victim.status.hp, 100.0f) << r.what;
    EXPECT_EQ(victim.animChanged, 0) << r.what;
  }
  game.EventStateBits = 0;
  game.flags.words[406] = 0;
  main.gameOverState = 0;
}

TEST_F(HitReactionTest, TheSideOfTheSourcePicksTheReaction) {
  struct Row {
    float a;  // the direction relative to the facing
    float yaw;
    const char* anim;
  };
  // In the two turned rows a + yaw is 4.25 and -4.25, outside -pi to pi. If the yaw were ignored,
  // 4.25 would wrap to about -2.03 and give the left side instead of the right.
  const Row rows[] = {
      {0.5f, 0.0f, "ANI_DAMAGE_F"},  {1.75f, 0.0f, "ANI_DAMAGE_R"}, {-1.75f, 0.0f, "ANI_DAMAGE_L"},
      {3.0f, 0.0f, "ANI_DAMAGE_B"},  {1.75f, 2.5f, "ANI_DAMAGE_R"}, {-1.75f, -2.5f, "ANI_DAMAGE_L"},
  };
  for (const Row& r : rows) {
    victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
    victim.motion.yaw = r.yaw;
    victim.motion.position = Vec4::Vec4XYZ(1.0f, 1.0f, 0.0f);
    // The push heads along (sin h, cos h) with h = a - pi + yaw.
    const float h = r.a - kPi + r.yaw;
    // The source is placed 3 units behind the victim along the push direction. For a = 1.75 and
    // yaw 0, h is about -1.39, so the source lies at about (3.95, 0.47). Its height of 5 must not
    // influence the side.
    const Vec4 source = Vec4::Vec4XYZ(1.0f - 3.0f * std::sin(h), 1.0f - 3.0f * std::cos(h), 5.0f);
    victim.ApplyDamage(source, source, 1.0f, 0, 0);
    EXPECT_EQ(Playing(victim), r.anim) << "a " << r.a << " yaw " << r.yaw;
  }
}

// Source and victim share x and y and differ in height alone, so there is no horizontal direction
// to normalise. The result has to be a plain front reaction with zero push, whatever the yaw, and
// not a vector divided by a length of 0.
TEST_F(HitReactionTest, AVictimOnTheSourcePointTakesItFromTheFrontWithoutAPush) {
  victim.motion.position = Vec4::Vec4XYZ(2.0f, 3.0f, 0.0f);
  victim.motion.yaw = 1.0f;
  victim.ApplyDamage(Vec4::Vec4XYZ(2.0f, 3.0f, 7.0f), Vec4{}, 1.0f, 0, 0);
  EXPECT_EQ(Playing(victim), "ANI_DAMAGE_F");
  EXPECT_EQ(victim.motion.extraVelocity.x, 0.0f);
  EXPECT_EQ(victim.motion.extraVelocity.y, 0.0f);
}

// A weight of 500 is already too heavy, while 499.9 still reacts. Of the kinds tried, -1, 4 and
// 256 mean no reaction, and 0 and 5 do react.
TEST_F(HitReactionTest, HeavyOrUnshakableCharactersAndReactionlessKindsDoNotReact) {
  struct Row {
    const char* what;
    float weight;
    uint32_t stateBits;
    int32_t kind;
    bool reacts;
  };
  const Row rows[] = {
      {"weight 500", 500.0f, 0, 0, false},   {"just below 500", 499.9f, 0, 0, true},
      {"state bit 0x1", 10.0f, 0x1, 0, false}, {"kind 4", 10.0f, 0, 4, false},
      {"kind -1", 10.0f, 0, -1, false},      {"kind 256", 10.0f, 0, 256, false},
      {"kind 5", 10.0f, 0, 5, true},
  };
  for (const Row& r : rows) {
    victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
    victim.motion.weight = r.weight;
    victim.motion.stateBits = r.stateBits;
    // The movement serves as a second witness: a reaction zeroes moveVector, and a hit without one
    // leaves it at 1. This catches a hit that stops the character without changing its animation.
    victim.motion.moveVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    victim.ApplyDamage(Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), Vec4{}, 1.0f, r.kind, 0);
    EXPECT_EQ(Playing(victim) != "ANI_WAIT", r.reacts) << r.what;
    EXPECT_EQ(victim.motion.moveVector.x == 0.0f, r.reacts) << r.what;
  }
}

TEST_F(HitReactionTest, AFatalAmountStartsTheDeathAndEveryHitFlashes) {
  leader.motion.moveVector = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
  // Reaction kind -1 rules out a stagger or knock-down, so ANI_DEAD can come just from the 150
  // damage against 100 HP.
  leader.ApplyDamage(Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), Vec4{}, 150.0f, -1, 0);
  EXPECT_LT(leader.status.hp, 1.0f);
  EXPECT_EQ(Playing(leader), "ANI_DEAD");
  EXPECT_EQ(leader.motion.moveVector.x, 0.0f) << "a party character's movement is reset";
  const ColorFade& flash = leader.motion.colourPulse;
  EXPECT_EQ(flash.clock, 0.0f);
  EXPECT_EQ(flash.fadeIn, 0.0f);
  EXPECT_EQ(flash.hold, 0.0f);
  // With no fade-in and no hold the flash starts at full strength and does nothing but fade out,
  // over 8 units of its clock.
  EXPECT_EQ(flash.fadeOut, 8.0f);
  EXPECT_EQ(flash.colourA.x, 0.0f);
  EXPECT_FLOAT_EQ(flash.colourB.x, 3.0f * flash.colourB.y) << "orange: 0.75, 0.25, 0";
  EXPECT_EQ(flash.colourB.z, 0.0f);

  // Already dead: the death animation is not started over.
  leader.animChanged = 0;
  leader.ApplyDamage(Vec4{}, Vec4{}, 5.0f, -1, 0);
  EXPECT_EQ(leader.animChanged, 0);
}

// React is called with no bits here, so the launch follows from the launch kind and the grounded
// state alone. The push is zero, which leaves vertical speed, lift and animation as the measured
// effects.
TEST_F(HitReactionTest, LaunchKindsSetTheVerticalSpeed) {
  HitParams strong{};
  strong.valueG = 2.0f;
  CCharMgr heavy, light;
  heavy.motion.weight = 20.0f;
  light.motion.weight = 10.0f / 16.0f;
  struct Row {
    const char* what;
    int32_t launchKind;
    uint8_t grounded;
    float speed;
    uint32_t stateBits;
    const HitParams* hit;
    CCharMgr* attacker;
    float after;
    bool lifted;
  };
  // Kind 1 throws up at 0.55 and drops a falling speed, but when already rising at 0.9 it adds
  // just 0.0055. Kind 0 does nothing on the ground, yet in the air gives 0.4125, which is 0.55 *
  // 0.75. Power 2 doubles 0.55 to 1.1. The attacker's weight counts as (attacker / victim)^0.65,
  // held between 0.25 and 1.1: 20 against 10 gives 0.605, 0.625 against 10 gives 0.1375.
  const Row rows[] = {
      {"kind 1 while falling", 1, 0, -2.0f, 0, nullptr, nullptr, 0.55f, true},
      {"kind 1 while rising", 1, 0, 0.9f, 0, nullptr, nullptr, 0.9055f, true},
      {"kind 2", 2, 1, 0.0f, 0, nullptr, nullptr, 0.8f, true},
      {"kind 3 slams", 3, 1, 0.5f, 0, nullptr, nullptr, -0.8f, false},
      {"kind 0 on the ground", 0, 1, 0.0f, 0, nullptr, nullptr, 0.0f, false},
      {"kind 0 in the air", 0, 0, 0.2f, 0, nullptr, nullptr, 0.4125f, true},
      {"kind 0 swimming", 0, 0, 0.2f, 0x80000, nullptr, nullptr, 0.2f, false},
      {"another kind", 7, 1, 0.0f, 0, nullptr, nullptr, 0.3f, false},
      {"no lift with state bits 0x3", 1, 1, 0.0f, 0x2, nullptr, nullptr, 0.55f, false},
      {"double power", 1, 1, 0.0f, 0, &strong, nullptr, 1.1f, true},
      {"a heavy attacker: 2^0.65 stops at 1.1", 1, 1, 0.0f, 0, nullptr, &heavy, 0.605f, true},
      {"a light one: at least 0.25", 1, 1, 0.0f, 0, nullptr, &light, 0.1375f, true},
  };
  victim.motion.weight = 10.0f;
  for (const Row& r : rows) {
    victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
    victim.motion.position = Vec4{};
    victim.motion.grounded = r.grounded;
    victim.motion.verticalSpeed = r.speed;
    victim.motion.stateBits = r.stateBits;
    React(0, r.launchKind, Vec4{}, 0.0f, 0.0f, 0, r.hit, r.attacker);
    EXPECT_FLOAT_EQ(victim.motion.verticalSpeed, r.after) << r.what;
    EXPECT_FLOAT_EQ(victim.motion.position.z, r.lifted ? 0.2f : 0.0f) << r.what;
    // Kinds 1, 2 and 3 end in the knock-down animation even when the victim is not lifted, as in
    // the slam or with state bit 0x2. Kind 0 does so when it lifts an airborne victim, and kind 7
    // stays a stagger.
    const bool launched = r.launchKind != 0 && r.launchKind != 7 ? true : r.lifted;
    EXPECT_EQ(Playing(victim), launched ? "ANI_KNOCKDOWN" : "ANI_DAMAGE_F") << r.what;
  }
}

// The knock-down bit raises the speeds above those of a plain launch: kind 2 gives 1.1 instead of
// 0.8, and kind 1 gives 0.65 instead of 0.55.
TEST_F(HitReactionTest, KnockDownsByLaunchKindAndResistance) {
  struct Row {
    const char* what;
    int32_t launchKind;
    float knockBack;
    int32_t keep;
    float after;
    // The knock-back vector after blending the push (1, 0) as the kind
    // scales it into a vector at rest: half the sum at the longer length,
    // dropped below a length of 0.01.
    float knockBackX;
    const char* anim;
  };
  // For kind 2 the push of 1 becomes 0.1 * 0.75 = 0.075. Blended with rest, half the sum is
  // 0.0375, brought back to the longer length 0.075. Kind 5 gives 0.01 * 0.75 = 0.0075, which is
  // under 0.01 and becomes 0. Resistance 1 removes the push in each of its rows, but with keep set
  // the speed of kinds 2 and 5 still applies.
  const Row rows[] = {
      {"kind 2: a tenth, then three quarters", 2, 0, 0, 1.1f, 0.075f, "ANI_KNOCKDOWN"},
      {"kind 5: a hundredth is dropped", 5, 0, 0, 1.375f, 0.0f, "ANI_KNOCKDOWN"},
      {"kind 1", 1, 0, 0, 0.65f, 1.0f, "ANI_KNOCKDOWN"},
      {"kind 3 slams", 3, 0, 0, -1.1f, 0.75f, "ANI_KNOCKDOWN"},
      {"kind 0: knocked off the ground first", 0, 0, 0, 0.4125f, 1.0f, "ANI_KNOCKDOWN"},
      {"kind 0 resisted on the ground", 0, 1, 1, 0.0f, 0.0f, "ANI_WAIT"},
      {"another kind", 9, 0, 0, 0.3f, 1.0f, "ANI_KNOCKDOWN"},
      {"resistance 1: no speed, no push", 2, 1, 0, 0.0f, 0.0f, "ANI_KNOCKDOWN"},
      {"resistance 1 keeping the animation", 2, 1, 1, 1.1f, 0.0f, "ANI_WAIT"},
      {"resistance 1 keeping: kind 5 is weak", 5, 1, 1, 0.3f, 0.0f, "ANI_WAIT"},
      {"resistance 2 gives way to a knock-down", 2, 2, 0, 1.1f, 0.075f, "ANI_KNOCKDOWN"},
      {"keeping the animation without resistance", 1, 0, 1, 0.65f, 1.0f, "ANI_WAIT"},
  };
  for (const Row& r : rows) {
    victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
    victim.motion.grounded = 1;
    victim.motion.verticalSpeed = 0.0f;
    // The blend mixes the push with whatever is already here, so a leftover from the row before
    // would change both the direction and the length of the result.
    victim.motion.extraVelocity = Vec4{};
    React(kKnockDown, r.launchKind, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), r.knockBack, 0.0f, r.keep);
    EXPECT_FLOAT_EQ(victim.motion.verticalSpeed, r.after) << r.what;
    EXPECT_FLOAT_EQ(victim.motion.extraVelocity.x, r.knockBackX) << r.what;
    EXPECT_EQ(Playing(victim), r.anim) << r.what;
  }
}

// Both resistances are 2 here. Knock-back resistance 2 alone gives way to a knock-down, as the
// table in the test above shows, so it is the pair that holds a hit with the knock-down bit.
TEST_F(HitReactionTest, FlinchAndKnockBackResistance2HoldEverything) {
  for (uint32_t bits : {0u, kLaunch, kKnockDown}) {
    victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
    victim.animChanged = 0;
    victim.motion.extraVelocity = Vec4{};
    victim.motion.verticalSpeed = 0.0f;
    React(bits, 0, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), 2.0f, 2.0f);
    EXPECT_EQ(victim.animChanged, 0) << bits;
    EXPECT_EQ(victim.motion.extraVelocity.x, 0.0f) << bits;
    EXPECT_EQ(victim.motion.verticalSpeed, 0.0f) << bits;
  }
  // Flinch resistance 1 only holds the stagger back.
  React(0, 0, Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f), 0.0f, 1.0f);
  EXPECT_EQ(victim.animChanged, 0);
  // The loop has left extraVelocity at zero, so the blend returns the full push of 1. The
  // stagger's animation and its push are therefore held back by different resistances.
  EXPECT_FLOAT_EQ(victim.motion.extraVelocity.x, 1.0f) << "but not the push";
}

TEST_F(HitReactionTest, AStaggerInTheMiddleOfOneStartsItOver) {
  // A party character: no script runs at once to clear the change mark.
  for (const char* playing : {"ANI_DAMAGE_R", "ANI_DAMAGE_B"}) {
    leader.ChangeAnimationByName(playing, -1, 1);
    // The flag and the change mark are cleared after the stagger is set up, so finding them set
    // later proves that the second hit started the animation anew, even when the name stays
    // ANI_DAMAGE_R.
    leader.ResetActFlag(-1, 0x2);
    leader.animChanged = 0;
    Vec4 push{};
    leader.ReactToHit(nullptr, leader.cachedAnims[kAnimDamageF + 1], -1, 0, &push, 0, 0.0f, 0.0f, 0, nullptr);
    EXPECT_EQ(Playing(leader), "ANI_DAMAGE_R") << playing;
    EXPECT_EQ(leader.animChanged, 1) << playing << ": changed, not merely requested";
    EXPECT_NE(leader.GetActFlags() & 0x2, 0u) << playing;
  }
  // Outside a stagger the same animation is only requested.
  leader.animChanged = 0;
  leader.ChangeAnimationByName("ANI_WAIT", -1, 1);
  // ANI_WAIT plays while the right-side stagger is entered as the timed animation. A request for
  // it then has no effect, whereas a direct change would set animChanged, which tells the two
  // paths apart.
  leader.layers[0].timedAnim = leader.cachedAnims[kAnimDamageF + 1];
  leader.animChanged = 0;
  Vec4 push{};
  leader.ReactToHit(nullptr, leader.cachedAnims[kAnimDamageF + 1], -1, 0, &push, 0, 0.0f, 0.0f, 0, nullptr);
  EXPECT_EQ(leader.animChanged, 0) << "a request for the timed animation changes nothing";
}

// A reaction whose animation the kind lacks starts nothing and leaves no
// act flags behind, which no later animation change would clear.
TEST_F(HitReactionTest, AMissingReactionAnimationSetsNoActFlags) {
  // The act flags build on each other: a stagger sets 0x2, a launch adds 0x4 to it, and a
  // knock-down adds 0x8 on top.
  const struct {
    const char* what;
    uint32_t bits;
    uint32_t flags;
  } rows[] = {{"stagger", 0, 0x2}, {"launch", kLaunch, 0x6}, {"knock-down", kKnockDown, 0xe}};
  for (const auto& r : rows) {
    for (const bool missing : {false, true}) {
      // The pass with the animation present runs first and sets the flags. This change back to
      // ANI_WAIT has to clear them, or the missing pass would find them and fail.
      victim.ChangeAnimationByName("ANI_WAIT", -1, 1);
      victim.motion.grounded = 1;
      victim.motion.position = Vec4{};
      const int32_t present = r.bits == 0 ? victim.cachedAnims[kAnimDamageF] : victim.cachedAnims[kAnimKnockDownF];
      const int32_t anim = missing ? -1 : present;
      Vec4 push = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
      // The same index is passed as stagger and as knock-down animation, so whichever one the bits
      // choose is the one present or missing.
      victim.ReactToHit(nullptr, anim, anim, r.bits, &push, 0, 0.0f, 0.0f, 0, nullptr);
      EXPECT_EQ(victim.GetActFlags() & r.flags, missing ? 0u : r.flags) << r.what << (missing ? ", missing" : "");
      EXPECT_EQ(Playing(victim) == "ANI_WAIT", missing) << r.what;
    }
  }
}

// A monster hit while a stronger animation plays keeps that animation (the
// stagger waits as a request), yet the hit counts: its act flags are set
// and its next tick wakes it.
TEST_F(HitReactionTest, AMonsterHitDuringAStrongerAnimationWakes) {
  // Registered before Ready, so the monster's set already holds it. The 5 is what lets this
  // animation outlast the stagger.
  Anim("ANI_ATK1", {}, 5);
  CMonsSAI m;
  Ready(m, 4);
  ASSERT_GT(m.ChangeAnimationByName("ANI_ATK1", -1, 1), 0);
  // Flag 0x2 has to come from the hit, so the stagger, launch and knock-down flags are cleared
  // after the attack animation starts.
  m.ResetActFlag(-1, 0xE);
  m.thinkState.alertState = kAlertIdle;
  m.ApplyDamage(Vec4::Vec4XYZ(0.0f, -1.0f, 0.0f), Vec4{}, 1.0f, 0, 0);
  EXPECT_EQ(Playing(m), "ANI_ATK1") << "the stronger animation goes on";
  EXPECT_NE(m.GetActFlags() & 0x2, 0u);
  // The hit itself leaves the alert state to the next update. One tick is enough to turn the flag
  // into kAlertNoticed, even though the stagger animation never played.
  m.Update(1, 1, 0);
  EXPECT_EQ(m.thinkState.alertState, kAlertNoticed);
}

// Losing the resistance takes three things together: a knock-down or swoon animation, being off
// the ground, and state bit 0x80 clear. The last three rows each break one of them and the launch
// is resisted.
TEST_F(HitReactionTest, AnAirborneFallingCharacterLosesItsResistance) {
  struct Row {
    const char* what;
    const char* playing;
    uint8_t grounded;
    uint32_t stateBits;
    float speed;
  };
  // Launch kind 1 against knock-back resistance 1.
  const Row rows[] = {
      {"down in the air", "ANI_KNOCKDOWN", 0, 0, 0.55f},
      {"swooning in the air", "ANI_SWOON_S", 0, 0, 0.55f},
      {"on the ground", "ANI_KNOCKDOWN", 1, 0, 0.0f},
      {"standing in the air", "ANI_WAIT", 0, 0, 0.0f},
      {"with state bit 0x80", "ANI_KNOCKDOWN", 0, 0x80, 0.0f},
  };
  for (const Row& r : rows) {
    victim.ChangeAnimationByName(r.playing, -1, 1);
    victim.motion.grounded = r.grounded;
    victim.motion.stateBits = r.stateBits;
    victim.motion.verticalSpeed = 0.0f;
    // Launch kind 1 gives 0.55 when it gets through and leaves 0 when resistance 1 holds, so the
    // vertical speed alone tells which happened.
    React(0, 1, Vec4{}, 1.0f);
    EXPECT_FLOAT_EQ(victim.motion.verticalSpeed, r.speed) << r.what;
  }
}

// Half the sum gives the direction, and the longer of the two vectors gives the length. A series
// of pushes can thus turn a character without adding up to an ever higher speed.
TEST_F(HitReactionTest, ThePushBlendKeepsTheLongerLength) {
  struct Row {
    const char* what;
    Vec4 before;
    Vec4 push;
    uint32_t stateBits;
    Vec4 after;
  };
  // Half of (0, 2) + (1, 0) is (0.5, 1), with the length sqrt(1.25), about 1.118. Scaled to 2 it
  // becomes (2f, 4f), about (0.894, 1.789). Opposed vectors of equal length cancel, leave no
  // direction to scale and stay zero.
  const float f = 1.0f / std::sqrt(5.0f);  // (0.5, 1) brought to length 2
  const Row rows[] = {
      {"from rest", {}, {1, 0, 0, 0}, 0, {1, 0, 0, 0}},
      {"across", {0, 2, 0, 0}, {1, 0, 0, 0}, 0, {2 * f, 4 * f, 0, 0}},
      {"opposed", {-1, 0, 0, 0}, {1, 0, 0, 0}, 0, {0, 0, 0, 0}},
      {"unshakable", {0, 2, 0, 0}, {1, 0, 0, 0}, 0x1, {0, 2, 0, 0}},
  };
  for (const Row& r : rows) {
    victim.motion.extraVelocity = r.before;
    victim.motion.stateBits = r.stateBits;
    React(0, 0, r.push);
    EXPECT_NEAR(victim.motion.extraVelocity.x, r.after.x, 1e-6f) << r.what;
    EXPECT_NEAR(victim.motion.extraVelocity.y, r.after.y, 1e-6f) << r.what;
  }
}

// The script handler is a plain function without access to the fixture, so it counts in a variable
// outside it. Each pass of the test resets the count.
int32_t scriptRuns = 0;
int32_t CountRun(CCharMgr*, ActionContext*) {
  ++scriptRuns;
  return kActionGoOn;
}

TEST_F(HitReactionTest, AMonsterRunsItsNewAnimationsScriptAtOnce) {
  constexpr uint16_t kCount = 0xC001;
  Handle(kCount, &CountRun);
  Anim("ANI_DAMAGE", ActionScriptWriter().Word(kCount).End());
  // The animation just added is the last in the set. Its index is passed directly because the
  // handler and script belong to it alone.
  const int32_t damage = kind->set->animCount - 1;
  // No update runs between the hit and the check, so a count of 1 for kind 4 means that the script
  // ran inside ReactToHit. The kind 1 character leaves it for later.
  for (uint32_t k : {4u, 1u}) {
    CCharMgr c;
    Ready(c, k);
    scriptRuns = 0;
    Vec4 push{};
    c.ReactToHit(nullptr, damage, -1, 0, &push, 0, 0.0f, 0.0f, 0, nullptr);
    EXPECT_EQ(scriptRuns, k == 4 ? 1 : 0) << "kind " << k;
  }
}

TEST_F(HitReactionTest, PushByHitLeavesActFlag0x1EvenWhenHeld) {
  struct Row {
    const char* what;
    uint32_t stateBits;
    int32_t launchKind;
    float speedAfter;
    float pushAfter;
  };
  // The light push adds a quarter of the launch speed to the current one: 0.55 / 4 = 0.1375 for
  // kind 1 and 0.8 / 4 = 0.2 for kind 2. Kind 3 subtracts, kind 0 leaves the speed alone, and an
  // unlisted kind halves it. Kind 5 cuts the push to a hundredth, which is kept here.
  const Row rows[] = {
      {"kind 1", 0, 1, 1.0f + 0.1375f, 1.0f},  {"kind 2", 0, 2, 1.2f, 1.0f},
      {"kind 5", 0, 5, 1.275f, 0.01f},          {"kind 3", 0, 3, 1.0f - 0.1375f, 1.0f},
      {"kind 0", 0, 0, 1.0f, 1.0f},             {"another kind halves", 0, 8, 0.5f, 1.0f},
      {"busy", 0x800, 1, 1.0f, 0.0f},           {"unshakable", 0x1, 1, 1.0f, 0.0f},
  };
  for (const Row& r : rows) {
    victim.ResetActFlag(-1, 0x1);
    victim.motion.stateBits = r.stateBits;
    // A start at 1 makes the cases distinguishable. From 0 the halving of the unlisted kind would
    // look like no change at all.
    victim.motion.verticalSpeed = 1.0f;
    victim.motion.pushVector = Vec4{};
    Vec4 push = Vec4::Vec4XYZ(1.0f, 0.0f, 0.0f);
    victim.PushByHit(nullptr, 0, &push, r.launchKind, nullptr);
    EXPECT_FLOAT_EQ(victim.motion.verticalSpeed, r.speedAfter) << r.what;
    EXPECT_FLOAT_EQ(victim.motion.pushVector.x, r.pushAfter) << r.what;
    // State bits 0x800 and 0x1 hold back speed and push, but flag 0x1 is set all the same, so the
    // flag reports that a hit arrived and not that it moved anyone.
    EXPECT_NE(victim.GetActFlags() & 0x1, 0u) << r.what;
  }
}

}  // namespace
