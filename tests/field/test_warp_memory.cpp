// Warp points healing the party as the leader stands in their box, and
// memory points fading in and driving the scene's memory effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "field/field_object_calls.h"
#include "graphics/texture/tex_mgr.h"
#include "shell/paths.h"
#include "tests/field/field_object_scene.h"
#include "tests/support/temp_dir.h"

namespace {

// Exercises warp points and memory points directly on the field object scene, where SetUp adds one
// leader that serves every case of a test. A test makes a point, places the leader with SetPos,
// and calls Update before Activate or OnSighted, because Update picks a warp point's first motion
// and works out whether a memory point is in range. Results are read from the point's own fields,
// the leader's heal counter, and the flag words and screen effects in game and main. That state
// outlives a single case, so the loops reset what they compare.
class WarpMemoryTest : public FieldObjectScene {
protected:
  void SetUp() override {
    FieldObjectScene::SetUp();
    leader = AddLeader();
  }
  int32_t Played(const Rec<CWarpPt>& w, const char* name) const {
    return static_cast<int32_t>(std::count(w.played.begin(), w.played.end(), std::string(name)));
  }
  TickChar* leader = nullptr;
};

// ---- warp points ----

TEST_F(WarpMemoryTest, TheCheckPointDecidesTheFirstMotionAndStartPlaysOnlyWhenNewlyRecorded) {
  struct Case {
    int32_t bit;
    bool recordedBefore;
    const char* first;
    int32_t starts;
  };
  const Case cases[] = {
      {-1, false, "ANI_FIRST", 0},
      {5, false, "ANI_FIRST", 1},
      {5, true, "ANI_STOP", 0},
      {40, false, "ANI_FIRST", 1},  // kept in the second word
      {40, true, "ANI_STOP", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    // The case before has set its bit, so both words are cleared; what counts as recorded then
    // depends on recordedBefore alone.
    game.flags.words[401] = game.flags.words[402] = 0;
    if (c.recordedBefore) SetCheckPointBit(c.bit);
    auto* w = Make<CWarpPt>(266, 10.0f, 10.0f, 0.0f);
    w->SetCheckPoint(c.bit);
    w->Update(1, 1, 0);
    ASSERT_FALSE(w->played.empty());
    EXPECT_EQ(w->played.front(), c.first);
    // The offsets from the point are 1.0, 2.4 and 2.0. Each is below 2.5, but the straight
    // distance is about 3.28, so a check by radius would miss this spot.
    leader->SetPos(11.0f, 12.4f, 2.0f);  // inside the 2.5 box, corners included
    w->Activate(0);
    EXPECT_EQ(leader->heals, 1);
    w->Activate(1);  // a second heal records nothing new
    EXPECT_EQ(Played(*w, "ANI_START"), c.starts);
    if (c.bit >= 0) {
      // A word holds 31 check points: number 5 is bit 5 of word 401, and number 40 is bit 40 - 31
      // = 9 of word 402.
      const uint32_t word = game.flags.words[c.bit < 31 ? 401 : 402];
      EXPECT_NE(word & (1u << (c.bit < 31 ? c.bit : c.bit - 31)), 0u);
    }
    EXPECT_EQ(game.flags.words[437], 1u);  // the save snapshot is asked for
    game.flags.words[437] = 0;
    leader->heals = 0;
    leader->SetPos(0.0f, 0.0f, 0.0f);
  }
}

TEST_F(WarpMemoryTest, HealsComeAtOnceThenAsTheDelayRunsDownWhileSomebodyIsHurt) {
  struct Case {
    const char* name;
    int32_t hurtFrom;  // tick from which the leader is hurt; 0 never
    bool inside;
    std::vector<int32_t> heals;  // ticks that heal, within 70
  };
  // The expected ticks fit a delay of 60 that an unhurt tick shortens by one and a hurt tick by
  // two. Hurt from tick 30: ticks 2 to 29 take 28, ticks 30 to 45 take 32, which makes 60, and
  // tick 46 heals.
  const Case cases[] = {
      {"hurt throughout: the next on the 31st tick after", 1, true, {1, 32, 63}},
      {"59 unhurt ticks: at once", 61, true, {1, 61}},
      {"hurt from tick 30", 30, true, {1, 46}},
      {"never hurt", 0, true, {1}},
      {"outside", 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w = Make<CWarpPt>(266);
    w->Update(1, 1, 0);
    leader->SetPos(c.inside ? 1.0f : 3.0f, 0.0f, 0.0f);
    leader->status.hp = 100.0f;
    leader->heals = 0;
    std::vector<int32_t> heals;
    for (int32_t tick = 1; tick <= 70; ++tick) {
      // Set again on each tick, so the leader still counts as hurt after a heal has refilled the
      // hit points.
      if (c.hurtFrom != 0 && tick >= c.hurtFrom) leader->status.hp = 40.0f;
      const int32_t before = leader->heals;
      w->Activate(0);
      if (leader->heals != before) heals.push_back(tick);
    }
    EXPECT_EQ(heals, c.heals);
  }
}

TEST_F(WarpMemoryTest, AHealRestoresMembersWithAndWithoutTheirCharacter) {
  leader->status.hp = 30.0f;
  leader->motion.ailments.timers[0] = 5.0f;
  leader->damageCooldown = 12.0f;
  // Member 4 has no character in the scene, so its heal must show in the stored level record and
  // member entry instead.
  main.MemberStatusStore.levelRecords[4].maxHp = 250.0f;
  main.MemberStatusStore.levelRecords[4].hp = 20.0f;
  main.members[4].ailments[0] = 7;
  main.members[4].storedWord = 9;
  auto* w = Make<CWarpPt>(266);
  w->Update(1, 1, 0);
  w->Activate(1);
  EXPECT_EQ(leader->heals, 1);
  EXPECT_EQ(leader->motion.ailments.timers[0], 0.0f);
  EXPECT_EQ(leader->damageCooldown, 0.0f);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[4].hp, 250.0f);
  EXPECT_EQ(main.members[4].storedValue, 250);
  EXPECT_EQ(main.members[4].ailments[0], 0);
  EXPECT_EQ(main.members[4].storedWord, 0u);
}

// ---- memory points ----

// Records each path asked for; paths holding the failing text do not load.
class PathTextures final : public CTexMgr {
public:
  TexSlot LoadFile(const char* path, int32_t, int32_t) override {
    paths.emplace_back(path);
    // The empty check is needed because find with an empty text matches at 0, which would make
    // each load fail. A failed load uses up no slot, so the good ones stay consecutive from 300.
    return !failing.empty() && std::string(path).find(failing) != std::string::npos ? -1 : next++;
  }
  std::vector<std::string> paths;
  std::string failing;
  TexSlot next = 300;
};

TEST_F(WarpMemoryTest, ARadiusOfEightRevealsWithinFiveButDrivesTheEffectFromEight) {
  struct Case {
    float radius;
    float distance;
    uint32_t revealed;
    uint32_t inRange;
  };
  // Revealing needs the leader within both 5 and the radius: 6.0 is in range of radius 8 but not
  // revealed, while 3.5 is within 5 yet outside radius 3.
  const Case cases[] = {
      {8.0f, 8.5f, 0, 0}, {8.0f, 6.0f, 0, 1}, {8.0f, 4.9f, 1, 1}, {3.0f, 2.9f, 1, 1}, {3.0f, 3.5f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    auto* m = Make<CMemoryPt>(267);
    m->SetRadius(c.radius);
    leader->SetPos(c.distance, 0.0f, 0.0f);
    // The effects live in main, so the frames left by the case before would hide a point that
    // starts nothing.
    main.screenNoise = ScreenNoise{};
    main.screenRoll = ScreenRoll{};
    m->Update(1, 1, 0);
    EXPECT_EQ(m->revealed, c.revealed);
    EXPECT_EQ(m->motion.alphaTarget, c.revealed != 0 ? 1.0f : 0.0f);
    EXPECT_EQ(m->inRange, c.inRange);
    // Entering range starts the picture at full strength for 10 ticks.
    EXPECT_EQ(main.screenNoise.frames, c.inRange != 0 ? 10 : 0);
    EXPECT_EQ(main.screenRoll.frames, c.inRange != 0 ? 10 : 0);
  }
}

TEST_F(WarpMemoryTest, InRangeThePictureFollowsWithTheIntensityOnceItsDelayRunsOut) {
  auto* m = Make<CMemoryPt>(267);
  m->SetRadius(8.0f);
  leader->SetPos(4.0f, 0.0f, 0.0f);
  m->Update(1, 1, 0);
  EXPECT_EQ(main.screenNoise.strength, 1.0f);
  EXPECT_EQ(main.screenNoise.mode, static_cast<uint32_t>(-1));  // no picture loaded
  // The first Update wrote 10 frames, and updates 2 to 10 leave them alone. The eleventh is the
  // first to write the short 2-frame picture.
  for (int32_t tick = 2; tick <= 10; ++tick) m->Update(1, 1, 0);
  EXPECT_EQ(main.screenNoise.frames, 10);  // still the entering picture
  m->Update(1, 1, 0);
  EXPECT_EQ(main.screenNoise.frames, 2);
  EXPECT_EQ(main.screenNoise.mode, static_cast<uint32_t>(-1));
  // 1 - distance / radius, give or take the 0.025 jitter.
  const Vec4& a = *leader->GetPos();
  const Vec4& b = *m->GetPos();
  const float near = 1.0f - std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                                      (a.z - b.z) * (a.z - b.z)) / 8.0f;
  // At a distance of 4 and a radius of 8 the noise strength is about 0.5, and the roll, which
  // takes the square, about 0.25.
  EXPECT_NEAR(main.screenNoise.strength, near, 0.026f);
  EXPECT_NEAR(main.screenRoll.intensity, near * near, 0.026f);
}

TEST_F(WarpMemoryTest, PicturesLoadByTheFileNamesLastDotUntilOneIsMissing) {
  TempDir data;
  const std::string before = GetPathRing().BaseFolder();
  ASSERT_TRUE(GetPathRing().SetBaseFolder(data.Path().c_str()));
  struct Case {
    const char* path;
    const char* failing;
    std::vector<std::string> asked;  // after the data folder
    int32_t count;
  };
  const Case cases[] = {
      {"memory/pic0", "", {}, 0},
      {"mem.v2/pic", "", {}, 0},  // the only dot is a folder's
      {"mem.v2/pic0.png", "pic3", {"/mem.v2/pic0.png", "/mem.v2/pic1.png", "/mem.v2/pic2.png", "/mem.v2/pic3.png"}, 3},
      {"m/a0.itp", "", {"/m/a0.itp", "/m/a1.itp", "/m/a2.itp", "/m/a3.itp", "/m/a4.itp"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathTextures textures;
    textures.failing = c.failing;
    // Declared after the textures, so the point is destroyed first, while its texture manager
    // still exists.
    CMemoryPt m;
    m.LoadTextures(c.path, &textures);
    std::vector<std::string> asked;
    for (const std::string& p : textures.paths) asked.push_back(p.substr(data.Path().size()));
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(m.pictureCount, c.count);
    for (int32_t i = 0; i < kMemoryPictures; ++i) EXPECT_EQ(m.pictures[i], i < c.count ? 300 + i : -1);
  }
  GetPathRing().SetBaseFolder(before.c_str());
}

TEST_F(WarpMemoryTest, AMovedPointTakesItsMarkerDownAndWritesItAgainInRange) {
  auto* m = Make<CMemoryPt>(267);
  m->SetRadius(8.0f);
  m->SetVariant(1);
  leader->SetPos(1.0f, 0.0f, 0.0f);
  m->Update(1, 1, 0);
  m->OnSighted();
  EXPECT_EQ(m->markerWritten, 0);  // not yet faded in
  // Forces the fade almost to its end, so that the next sighting writes the marker without waiting
  // through updates.
  m->motion.easedValue = 0.9f;
  m->OnSighted();
  ASSERT_EQ(m->markerWritten, 1);
  int32_t px = 0, py = 0;
  ASSERT_TRUE(ObjectMapPos(m, 1, &px, &py));
  const auto key = static_cast<uint32_t>(main.mapRecord.areaPair[0]);
  EXPECT_GE(main.FindMapMarker(9, key, -1, px, py), 0);
  // SetPos alone must remove the marker; no Update runs before the two checks below.
  m->SetPos(400.0f, 300.0f, 0.0f);
  EXPECT_EQ(m->markerWritten, 0);
  EXPECT_LT(main.FindMapMarker(9, key, -1, px, py), 0);
  leader->SetPos(401.0f, 300.0f, 0.0f);
  m->Update(1, 1, 0);
  m->OnSighted();
  int32_t nx = 0, ny = 0;
  ASSERT_TRUE(ObjectMapPos(m, 1, &nx, &ny));
  // If both places fell on the same map position, finding a marker there would not prove that it
  // had been written anew.
  ASSERT_NE(std::make_pair(nx, ny), std::make_pair(px, py));
  EXPECT_GE(main.FindMapMarker(9, key, -1, nx, ny), 0);
}

}  // namespace
