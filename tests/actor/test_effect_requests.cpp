/*
 * Tests how the scene starts effects and footstep sounds: direct requests, steps on different
 * grounds, a map's monster effect sets, landing on a model that carries an effect, and riding on
 * an effect. The fixture points the data path at a folder of memory files and opens game.efx.
 * Tests then act through main or a character and read the effect slots or the recorded sounds. A
 * definition has to be in the library before a request names it, since an unknown id is refused
 * with -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "actor/actor_pools.h"
#include "actor/char_mgr.h"
#include "actor/player.h"
#include "core/file/file_system.h"
#include "core/sys/str_format.h"
#include "effect/efx_file.h"
#include "effect/efx_library.h"
#include "field/motion_scr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "platform/file.h"
#include "shell/paths.h"
#include "sound/sound_interface.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/collision_map.h"
#include "tests/support/efx_writer.h"
#include "tests/support/fake_char.h"
#include "tests/support/played_sounds.h"

namespace {

constexpr char kDataFolder[] = "/kestrova-actor-efx";

class EffectRequestTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(kDataFolder));
    EfxInit(&game.efx, nullptr, 0);
  }
  // Undoes SetUp in reverse order. The files are unmounted here because files_, which owns their
  // bytes, is destroyed only after TearDown.
  void TearDown() override {
    EfxShutdown(&game.efx);
    for (const std::string& path : mounted_) platform::UnmountMemoryFile(path.c_str());
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    ActorTest::TearDown();
  }

  static ByteVector Definition(int32_t id) {
    EfxDefWriter def(id);
    def.Base({});
    return def.Bytes();
  }
  // Definitions straight into the game's effect library.
  void Define(std::initializer_list<int32_t> ids) {
    // The parser takes the file header beside each chunk. Only the version is filled in, a float
    // at byte 16; the rest stays zero.
    uint8_t header[kEfxFileHeaderSize] = {};
    const float version = 1.0f;
    std::memcpy(header + 16, &version, sizeof(version));
    for (int32_t id : ids) {
      const ByteVector body = Definition(id);
      ASSERT_EQ(EfxParseDefChunk(&game.efx, body.data(), static_cast<uint32_t>(body.size()), header, "test"), 1);
    }
    EfxRebuildDefTable(&game.efx);
  }
  // An effect file at the data path.
  void Mount(const std::string& relative, ByteVector bytes) {
    const std::string path = std::string(kDataFolder) + "/" + relative;
    // The mount gets a pointer into this buffer. A list keeps its elements in place as more are
    // added, so earlier mounts stay valid.
    files_.push_back(std::move(bytes));
    platform::MountMemoryFile(path.c_str(), files_.back().data(), files_.back().size());
    mounted_.push_back(path);
  }

  struct Live {
    int32_t id;
    EfxObject* object;
  };
  std::vector<Live> LiveEffects() {
    std::vector<Live> live;
    for (EfxSlot& slot : game.efx.slots)
      if (slot.def != nullptr) live.push_back({slot.def->Id(), slot.object});
    return live;
  }
  // Indexes without a check: the -1 of a refused request must be ruled out first.
  EfxObject& Object(int32_t slot) { return *game.efx.slots[slot].object; }

private:
  std::string previousBase_;
  std::list<ByteVector> files_;
  std::vector<std::string> mounted_;
};

// Rows of the start matrix: a row's length is the scale on its axis; the
// off-diagonal entries show a turn.
float RowLength(const Mat44& m, int row) {
  return std::sqrt(m.m[4 * row] * m.m[4 * row] + m.m[4 * row + 1] * m.m[4 * row + 1] +
                   m.m[4 * row + 2] * m.m[4 * row + 2]);
}

// An angle turns the effect only when its size is above 0.0001, and each axis is judged alone, so
// three angles of 0.0001 give no turn. Scaling before turning leaves each row a unit row times one
// factor, hence the lengths 2, 3 and 4; turning first would mix unequal factors.
TEST_F(EffectRequestTest, AnglesCountAboveOneTenThousandthAndTheScaleComesFirst) {
  Define({7});
  const Vec4 scale = {2, 3, 4, 0};
  const struct {
    Vec4 angles;
    int turnedRow;  // the row whose off-axis entry shows the turn, -1 none
    float offAxis;  // |that entry| / the row's scale
  } rows[] = {
      {{0, 0, 0.0001f, 0}, -1, 0},
      {{0.0001f, -0.0001f, 0.0001f, 0}, -1, 0},
      {{0, 0, -0.0002f, 0}, 0, std::sin(0.0002f)},
      {{0.5f, 0, 0, 0}, 1, std::sin(0.5f)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.angles.x + row.angles.y + row.angles.z);
    const int32_t slot = main.RequestEffect(7, nullptr, &row.angles, &scale, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    ASSERT_GE(slot, 0);
    const Mat44& base = Object(slot).base;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(base, r), (&scale.x)[r], 1e-5f) << "row " << r;
    if (row.turnedRow < 0) {
      EXPECT_EQ(base.m[1], 0.0f);
      EXPECT_EQ(base.m[6], 0.0f);
    } else {
      // A turn about z shows in entry 1 and one about x in entry 6. Dividing by the row's scale
      // leaves the sine, and fabs ignores its direction.
      const float entry = row.turnedRow == 0 ? base.m[1] : base.m[6];
      EXPECT_NEAR(std::fabs(entry) / (&scale.x)[row.turnedRow], row.offAxis, 1e-6f);
    }
  }
}

TEST_F(EffectRequestTest, TheRequestCarriesItsPlaceItsBlockAndItsClock) {
  Define({7});
  CCharMgr source, owner;
  int extra = 0;
  float ownClock = 2.0f;
  const Vec4 at = {1, 2, 3, 0};
  const int32_t slot =
      main.RequestEffect(7, &at, nullptr, nullptr, nullptr, &source, nullptr, &extra, nullptr, &ownClock, &owner);
  ASSERT_GE(slot, 0);
  const EfxObject& o = Object(slot);
  EXPECT_EQ(o.base.m[12], 1.0f);
  EXPECT_EQ(o.base.m[13], 2.0f);
  EXPECT_EQ(o.base.m[14], 3.0f);
  EXPECT_EQ(o.base.m[0], 1.0f) << "no scale, no turn";
  EXPECT_EQ(o.userData.scale[0], 1.0f);
  EXPECT_EQ(o.userData.scale[1], 1.0f);
  EXPECT_EQ(o.userData.owner, &owner);
  EXPECT_EQ(o.userData.source, &source);
  EXPECT_EQ(o.userData.extra, &extra);
  for (uint32_t word : o.userData.attack) EXPECT_EQ(word, 0u);
  EXPECT_EQ(o.owner, &owner);
  // Compares addresses: the effect follows the clock through a pointer and doesn't copy the 2.0.
  EXPECT_EQ(o.timeScale, &ownClock);

  // A scale owner's clock goes before the one given; with neither the
  // scene's clock.
  const int32_t owned =
      main.RequestEffect(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &source, &ownClock, nullptr);
  EXPECT_EQ(Object(owned).timeScale, &source.timeScale);
  const int32_t plain =
      main.RequestEffect(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Object(plain).timeScale, &main.worldTimeScale);

  EXPECT_EQ(main.RequestEffect(8, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            -1)
      << "an id the library does not hold";
}

TEST_F(EffectRequestTest, APartyOwnersEffectsShrinkWithTheParty) {
  Define({7});
  FakePlayer hero;
  hero.kind = 1;
  CCharMgr monster;
  monster.kind = 4;
  main.partyEffectScale = 0.3f;  // the shrinking item is in effect
  // Only the owner of kind 1 passes partyEffectScale on. No owner, or one of kind 4, leaves the
  // draw scale at 1.0.
  const struct {
    CArrangeBase* scaleOwner;
    float drawScale;
  } rows[] = {{&hero, 0.3f}, {nullptr, 1.0f}, {&monster, 1.0f}};
  for (const auto& row : rows) {
    const int32_t slot = main.RequestEffect(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            row.scaleOwner, nullptr, nullptr);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(Object(slot).drawScale, row.drawScale);
  }
}

TEST_F(EffectRequestTest, FootstepSoundsCycleThroughTheGroundsFourSounds) {
  PlayedSounds sounds(game.soundTable);
  CollisionMap map(main.mapRecord);
  map.Add("@FA_gravel", FloorFaces(20, -10, 40, 10, 0), 3);
  main.ArbDefaultGroundKind = 1;
  CCharMgr walker;

  // The second argument of PlayFootstep asks for the sound with 0 and for the ground's effect with
  // 1, as the step effect test below does.
  const auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      main.PlayFootstep(&walker, 0);
      sounds.Tick();
    }
  };
  steps(5);
  EXPECT_EQ(sounds.Ids(), (std::vector<int32_t>{110, 111, 112, 113, 110}));

  // While the quiet timer runs the steps count without a sound.
  main.quietTimer = 0.5f;
  steps(2);
  main.quietTimer = 0.0f;
  walker.SetPos(30, 0, 0.5f);  // on material 3
  // Seven steps went before, five heard and two quiet, so this one takes index 7 % 4 = 3 of the
  // four sounds starting at 118, which is 121.
  steps(1);
  EXPECT_EQ(sounds.Ids().back(), 118 + 3);

  // Material 11 has no sound and leaves the counter alone.
  map.Add("@FA_moss", FloorFaces(50, -10, 70, 10, 0), 11);
  walker.SetPos(60, 0, 0);
  const uint8_t counter = main.footstepCounter;
  steps(1);
  EXPECT_EQ(main.footstepCounter, counter);
  EXPECT_EQ(sounds.Ids().size(), 6u);
}

TEST_F(EffectRequestTest, TheAlternateFootstepsReplaceEveryGroundButWater) {
  PlayedSounds sounds(game.soundTable);
  CollisionMap map(main.mapRecord);
  map.Add("@FA_moss", FloorFaces(50, -10, 70, 10, 0), 11);
  main.ArbDefaultGroundKind = 1;
  // With this mark set, 704 replaces the ground's own first sound, even on material 11, which has
  // none. Swimming goes before it and keeps 138.
  main.areaItemMark = 1;
  const struct {
    Vec4 at;
    uint32_t state;
    int32_t sound;
  } rows[] = {
      {{0, 0, 0, 1}, 0, 704},          // material 1
      {{0, 0, 0, 1}, 0x80000, 138},    // swimming: water keeps its own
      {{60, 0, 0, 1}, 0, 704},         // material 11, silent otherwise
      {{0, 0, 0, 1}, 0x4000000, 704},  // no ground
  };
  for (const auto& row : rows) {
    CCharMgr walker;
    walker.SetPosV(&row.at);
    walker.motion.stateBits = row.state;
    // Setting the counter by hand makes each row independent of the last and fixes the offset: 704
    // + 2 = 706, 138 + 2 = 140.
    main.footstepCounter = 2;
    main.PlayFootstep(&walker, 0);
    sounds.Tick();
    EXPECT_EQ(sounds.Ids().back(), row.sound + 2) << std::hex << row.state;
  }
}

TEST_F(EffectRequestTest, StepEffectsByGroundWithTheShallowsAtTheWaterSurface) {
  Define({103000, 103035, 103055});
  main.ArbDefaultGroundKind = 1;
  // The state bits choose the effect: swimming gives none, water without swimming 103035 and
  // wading 103055. Only the wading character of kind 1 starts it at waterSurface, 2.5; the others
  // use the feet at 1.
  const struct {
    uint32_t kind;
    uint32_t state;
    int32_t effect;  // -1 none
    float z;         // where it starts
  } rows[] = {
      {4, 0, 103000, 1.0f},                 // material 1 at the feet
      {1, 0x80000, -1, 0},                  // swimming: no splash
      {1, 0x2000000, 103035, 1.0f},         // in water, not swimming
      {1, 0x8000000, 103055, 2.5f},         // a party character wading: the surface
      {4, 0x8000000, 103055, 1.0f},         // anyone else wading: the feet
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    // Without the reset LiveEffects would still report the effects of earlier rows, and the size
    // check below would fail.
    EfxResetAll(&game.efx);
    FakePlayer walker;
    walker.kind = row.kind;
    walker.SetPos(5, 6, 1);
    walker.waterSurface = 2.5f;
    walker.motion.yaw = 0.75f;
    walker.motion.stateBits = row.state;
    main.PlayFootstep(&walker, 1);
    const std::vector<Live> live = LiveEffects();
    if (row.effect < 0) {
      EXPECT_TRUE(live.empty());
      continue;
    }
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].id, row.effect);
    const EfxObject& o = *live[0].object;
    EXPECT_EQ(o.base.m[12], 5.0f);
    EXPECT_EQ(o.base.m[13], 6.0f);
    EXPECT_EQ(o.base.m[14], row.z);
    EXPECT_NEAR(std::fabs(o.base.m[1]), std::sin(0.75f), 1e-6f) << "turned by the character's yaw";
    EXPECT_EQ(o.timeScale, &walker.timeScale);
  }
}

// Every monster kind of the map gets its set "efx/<first five letters of its
// definition>.ite" once, up to 64 kinds.
TEST_F(EffectRequestTest, AMapLoadsTheEffectSetsOfItsFirstSixtyFourMonsterKinds) {
  ASSERT_TRUE(MotionScrPool.Create(128, "CMotScrMgr", kPoolBelow));
  game.objectSets.files = &MotionScrPool;
  // Adds a definition to the pool and returns its index, the newest being count - 1; a monster
  // refers to its definition by that index.
  const auto definition = [&](const char* name) {
    auto* file = static_cast<CMotionScr*>(MotionScrPool.Add(sizeof(CMotionScr), "CMotScr"));
    std::memset(file, 0, sizeof(CMotionScr));
    std::snprintf(file->name, sizeof(file->name), "%s", name);
    return static_cast<int32_t>(MotionScrPool.count - 1);
  };
  const auto monster = [&](int32_t code, int32_t set, uint32_t kind = 4) {
    auto* c = new CCharMgr();
    c->kind = kind;
    c->typeCode = code;
    c->motion.charSetIndex = set;
    return c;
  };

  // Objects that bring no set: no kind, a code out of range, a set whose
  // file is missing, a duplicate kind.
  monster(0x100001, definition("m9000"), 0);
  monster(0x100000, definition("m9001"));
  monster(0x1000c0, definition("m9002"));
  monster(0x100099, definition("gone1"));
  for (int32_t i = 0; i < 66; ++i) {
    char name[16];
    StrFormat(name, i == 0 ? "m%04dtail" : "m%04d", i);
    const int32_t set = definition(name);
    // Cuts m0000tail to m0000, the five letters the set's path is built from; the other names are
    // five long already.
    name[5] = '\0';
    // Each file defines its own id, 1000 + i, so finding that id shows that its file was loaded.
    Mount(std::string("efx/") + name + ".ite", EfxFileOf({Definition(1000 + i)}));
    monster(0x100001 + i, set);
    // The repeated code must not take a second place, or the codes after it would be off by one.
    if (i == 1) monster(0x100001 + i, set);
  }

  main.LoadMapEffectSets();
  EXPECT_EQ(main.monsterEffectCount, 64);
  for (int32_t i = 0; i < 64; ++i) {
    EXPECT_EQ(main.monsterEffectCodes[i], 0x100001 + i) << i;
    char name[16];
    StrFormat(name, "m%04d", i);
    EXPECT_STREQ(main.monsterEffectNames[i], name);
    EXPECT_NE(EfxFindDef(&game.efx, 1000 + i), nullptr) << i;
  }
  EXPECT_EQ(EfxFindDef(&game.efx, 1064), nullptr) << "the 65th kind gets no set";

  // The monsters go before the pool is cleared, since they refer to definitions in it by index.
  DeleteActorObjects();
  MotionScrPool.Clear();
  game.objectSets.files = nullptr;
}

// The effect starts when wholeTickFlag is set and wholeTicks is a multiple of the interval: 4 % 2
// = 0 starts it, 3 % 2 = 1 does not. An interval of 0 can't go through that remainder, as dividing
// by zero is undefined.
TEST_F(EffectRequestTest, LandingOnAStepEffectModelStartsItsEffectOnTheWholeTicksOfItsInterval) {
  Define({7});
  struct Case {
    const char* why;
    uint8_t interval;
    int32_t wholeTicks;
    float wholeTickFlag;
    bool started;
  } const cases[] = {
      {"a multiple of the interval", 2, 4, 1.0f, true},
      {"between", 2, 3, 1.0f, false},
      {"not a whole tick", 2, 4, 0.0f, false},
      {"an interval of 0 never repeats", 0, 4, 1.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    CollisionMap map(main.mapRecord);
    CollisionModelSpec spec{.name = "@CE_vent", .nodes = {{FloorFaces(-10, -10, 10, 10, 0), -1}}};
    spec.effectValue = 7;
    spec.stepInterval = k.interval;
    map.Add(spec);
    FakePlayer p;
    p.kind = 1;
    p.SetPos(0, 0, 0.05f);
    p.wholeTicks = k.wholeTicks;
    p.wholeTickFlag = k.wholeTickFlag;
    // Effects from earlier cases are not reset here, so only the difference counts.
    const size_t before = LiveEffects().size();
    p.MoveVertical();
    // Checked in every case, so a missing effect can't be put down to the character not landing.
    EXPECT_EQ(p.motion.grounded, 1);
    EXPECT_EQ(LiveEffects().size() - before, k.started ? 1u : 0u);
  }
}

TEST_F(EffectRequestTest, ACarrierEffectMovesTheCharacterAndOneThatIsGoneIsForgotten) {
  Define({7});
  const Vec4 at = {5, 0, 3, 0};
  const int32_t slot =
      main.RequestEffect(7, &at, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_GE(slot, 0);
  EfxObject& carrier = Object(slot);
  // No effect update runs in this test, so the position the character follows is set by hand.
  carrier.position = at;
  FakeChar c;
  c.kind = 2;
  // A rider names its carrier by the effect's serial, not by its slot number.
  c.motion.ridingIndex = carrier.serial;
  c.Move(1, 1);
  EXPECT_FLOAT_EQ(c.GetPos()->x, 5.0f);
  EXPECT_FLOAT_EQ(c.GetPos()->z, 2.0f) << "1.0 below the carrier";
  EXPECT_EQ(c.motion.ridingIndex, carrier.serial);
  c.motion.ridingIndex = carrier.serial + 1;  // no effect has it
  // With no match Move sets ridingIndex to -1 and leaves the character where the carrier last put
  // it, at x = 5.
  c.Move(1, 1);
  EXPECT_EQ(c.motion.ridingIndex, -1) << "a carrier that is gone is forgotten";
  EXPECT_FLOAT_EQ(c.GetPos()->x, 5.0f);
}

}  // namespace
