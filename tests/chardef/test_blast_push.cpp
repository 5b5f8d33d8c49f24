// The blast knock-back sweep and the commands that centre it.
#include <gtest/gtest.h>

#include <vector>

#include "actor/char_mgr.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/action_call.h"

namespace {

// Places characters around a blast and checks which of them react, and with what push and reaction
// values. A victim's ReactToHit records its arguments, so a test makes a source, places victims,
// runs BlastPush or one of the two action commands, and then reads what was recorded. BlastPush is
// not told who the victims are: whoever exists at the time of the call is a candidate, so the
// looped tests delete their victim before the next case.
constexpr uint16_t kBlast = 0xC065, kBlastPos = 0xC067;

// Notes each hit reaction it receives.
class Victim : public CCharMgr {
public:
  struct Reaction {
    uint32_t bits;
    Vec4 push;
    int32_t launch;
    float knockBack, flinch;
    int32_t keepAnim;
    CCharMgr* attacker;
  };
  // Does not call the base version, so a hit changes nothing on the victim and its state stays as
  // the test set it.
  void ReactToHit(const HitParams*, int32_t, int32_t, uint32_t bits, Vec4* push, int32_t launch, float knockBack,
                  float flinch, int32_t keepAnim, CCharMgr* attacker) override {
    // The push is copied out because the pointer need not stay valid after the call.
    got.push_back({bits, *push, launch, knockBack, flinch, keepAnim, attacker});
  }
  std::vector<Reaction> got;
};

class BlastTest : public ActorTest {
protected:
  // Gives the victim ground contact and hit points, so that its kind and position decide whether
  // it is reached until a test changes more. The caller owns the result and must delete it.
  Victim* Place(uint32_t kind, float x, float y, float z = 0.0f) {
    auto* v = new Victim();
    v->kind = kind;
    v->SetPos(x, y, z);
    v->motion.grounded = 1;
    v->motion.activityLevel = 1.0f;
    v->status.maxHp = v->status.hp = 10.0f;
    return v;
  }
  ActionCall call;
};

TEST_F(BlastTest, WhoIsReached) {
  struct Case {
    const char* name;
    int32_t group;
    uint32_t kind;
    float x, y, z;
    uint8_t grounded;
    int32_t alsoAirborne;
    float hp;
    int16_t sizeClass;
    bool reached;
  };
  // The radius is 3 and the bound is strict, so 3.0 on one axis is out. At (2.5, 2.5) both axes
  // are under 3 but the distance is about 3.54. Hit points of 0.9 count as dead, while a size
  // class equal to the limit of 2 is still reached.
  const Case cases[] = {
      {"a monster in group 0", 0, 4, 1.0f, 1.0f, 0.0f, 1, 0, 10.0f, 0, true},
      {"a party character in group 1", 1, 1, 1.0f, 0.0f, 0.0f, 1, 0, 10.0f, 0, true},
      {"a monster in group 1", 1, 4, 1.0f, 0.0f, 0.0f, 1, 0, 10.0f, 0, false},
      {"group 3 reaches nobody", 3, 5, 1.0f, 0.0f, 0.0f, 1, 0, 10.0f, 0, false},
      {"exactly at the radius on one axis", 0, 4, 3.0f, 0.0f, 0.0f, 1, 0, 10.0f, 0, false},
      {"inside the box, outside the sphere", 0, 4, 2.5f, 2.5f, 0.0f, 1, 0, 10.0f, 0, false},
      {"in the air", 2, 4, 1.0f, 0.0f, 1.0f, 0, 0, 10.0f, 0, false},
      {"in the air with the flag", 2, 4, 1.0f, 0.0f, 1.0f, 0, 1, 10.0f, 0, true},
      {"dead", 0, 4, 1.0f, 0.0f, 0.0f, 1, 0, 0.9f, 0, false},
      {"above the size limit", 0, 4, 1.0f, 0.0f, 0.0f, 1, 0, 10.0f, 3, false},
      {"at the size limit", 0, 4, 1.0f, 0.0f, 0.0f, 1, 0, 10.0f, 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Victim source;
    // Kind 4 puts the source itself in group 0, so in those rows its kind is not what spares it.
    source.kind = 4;
    Victim* v = Place(k.kind, k.x, k.y, k.z);
    v->motion.grounded = k.grounded;
    v->status.hp = k.hp;
    v->status.sizeClass = k.sizeClass;
    source.BlastPush(Vec4{}, k.group, 3.0f, 0, 2, k.alsoAirborne);
    EXPECT_EQ(v->got.size(), k.reached ? 1u : 0u);
    EXPECT_TRUE(source.got.empty()) << "never the source";
    if (!v->got.empty()) { EXPECT_EQ(v->got[0].attacker, &source); }
    delete v;
  }
}

TEST_F(BlastTest, FlagsMassAndActFlagsChooseThePushAndReaction) {
  struct Case {
    const char* name;
    uint32_t flags, act, state;
    float weight;
    float power;
    uint32_t bits;
    int32_t launch;
    float knockBack, flinch;
  };
  // The unscaled push for a victim 2 units from the centre of a blast of radius 3; the rows
  // multiply it by their factors.
  const float base = 0.70710688f;
  // Flags 0x102 give 0.7071 * 1.3333 * 0.3, about 0.283. Mass 500 already resists: the bits 2 and
  // launch 4 seen at 499.9 become 0, and knockBack and flinch become 1. State bit 0x1 also cancels
  // the launch, and halves the push as well.
  const Case cases[] = {
      {"no flags", 0, 0, 0, 0.0f, base, 0, 0, 0.0f, 0.0f},
      {"0x2 | 0x100", 0x102, 0, 0, 0.0f, base * 1.3333334f * 0.3f, 0, 0, 0.0f, 2.0f},
      {"0x8 | 0x10: a light launch", 0x18, 0, 0, 0.0f, base * 0.5f * 0.1f, 1, 0, 0.0f, 0.0f},
      {"0x4 | 0x1 | 0x40", 0x45, 0, 0, 0.0f, base, 2, 3, 0.0f, 0.0f},
      {"0x800 turns launch 2 into 5", 0x820, 0, 0, 0.0f, base, 2, 5, 0.0f, 0.0f},
      {"act flags 0x2000000 and 0x1000000", 0, 0x3000000, 0, 0.0f, base, 0, 0, 1.0f, 1.0f},
      {"act flags 0x4000000 and 0x8000000", 0x100, 0xE000000, 0, 0.0f, base * 0.5f * 0.3f, 0, 0, 2.0f, 2.0f},
      {"mass 500", 0x85, 0, 0, 500.0f, base, 0, 0, 1.0f, 1.0f},
      {"mass 499.9", 0x85, 0, 0, 499.9f, base, 2, 4, 0.0f, 0.0f},
      {"state bit 0x1", 0x145, 0, 0x1, 0.0f, base * 0.5f * 0.3f, 0, 0, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Victim source;
    // Straight along +y from the centre, so the whole push lands in y and x must be exactly 0.
    Victim* v = Place(4, 0.0f, 2.0f);
    v->motion.actFlagsAll = k.act;
    v->motion.stateBits = k.state;
    v->motion.weight = k.weight;
    source.BlastPush(Vec4{}, 2, 3.0f, k.flags, 0, 0);
    ASSERT_EQ(v->got.size(), 1u);
    const Victim::Reaction& r = v->got[0];
    EXPECT_FLOAT_EQ(r.push.y, k.power);
    EXPECT_EQ(r.push.x, 0.0f);
    EXPECT_EQ(r.bits, k.bits);
    EXPECT_EQ(r.launch, k.launch);
    EXPECT_EQ(r.knockBack, k.knockBack);
    EXPECT_EQ(r.flinch, k.flinch);
    delete v;
  }
}

TEST_F(BlastTest, AVictimOnTheCentreReactsWithoutAPush) {
  Victim source;
  // With no distance there is no direction to push in. The push must come out as zero, not as the
  // result of a division by zero, and the reaction is still sent.
  Victim* v = Place(4, 0.0f, 0.0f);
  v->motion.stunTimers[0] = 5.0f;
  source.BlastPush(Vec4{}, 0, 3.0f, 0x2, 0, 0);
  ASSERT_EQ(v->got.size(), 1u);
  EXPECT_EQ(v->got[0].push.x, 0.0f);
  EXPECT_EQ(v->got[0].push.y, 0.0f);
  EXPECT_EQ(v->got[0].push.z, 0.0f);
  EXPECT_EQ(v->got[0].keepAnim, 1) << "a swooning victim keeps its animation";
  delete v;
}

TEST_F(BlastTest, BlastPosCentresOnTheOffsetTurnedByTheFacing) {
  Victim source;
  source.kind = 1;
  source.SetPos(5.0f, 5.0f, 0.0f);
  Victim* ahead = Place(4, 5.0f, 3.0f);   // 2 along -y
  Victim* behind = Place(4, 5.0f, 7.0f);
  // The offset (0, -2, 0) moves the centre from (5, 5) to (5, 3), right on the first victim; the
  // second is 4 away and the radius is 0.5.
  call(kBlastPos, source, 0, {-1, 0.0f, -2.0f, 0.0f, 0.5f, 0, 0, 2, 0});
  EXPECT_EQ(ahead->got.size(), 1u);
  EXPECT_TRUE(behind->got.empty());
  // The command names layer 1 but runs on layer 0, so even a radius of 5, which would cover both
  // victims, reaches nobody.
  call(kBlast, source, 0, {1, 5.0f, 0, 0, 2, 0});
  EXPECT_EQ(ahead->got.size(), 1u) << "a layer mismatch blasts nothing";
  // Centred on the source itself, both victims are 2 away and within 2.5.
  call(kBlast, source, 0, {-1, 2.5f, 0, 0, 2, 0});
  EXPECT_EQ(ahead->got.size(), 2u);
  EXPECT_EQ(behind->got.size(), 1u);
  delete ahead;
  delete behind;
}

}  // namespace
