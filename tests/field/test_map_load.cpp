// Loading a map: the flags of a new map against a reload of the same one,
// the kept entry index of a saved state, the clock, the party's line at the
// entry point, doors next to the leader, the escorted member parked, and an
// exit taken at once by a leader who arrives in it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "field/arrangement.h"
#include "field/event_box.h"
#include "field/field_objects.h"
#include "field/group_obj.h"
#include "field/map_load.h"
#include "field/map_release.h"
#include "field/motion_scr.h"
#include "graphics/texture/mmv3.h"
#include "model/model_node.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "shell/paths.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/arb_writer.h"
#include "ui/hour_zone.h"
#include "ui/minimap_icon.h"
#include "ui/ui_pools.h"
#include "tests/support/fake_char.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trigger_file_writer.h"

namespace {

// The data folder is a temporary one; maps have no model file, so a map is
// "held" by a stand-in node named as the map.
class MapLoadTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    FileSystemInit();
    previousBase_ = GetPathRing().BaseFolder();
    ASSERT_TRUE(GetPathRing().SetBaseFolder(dir.Path().c_str()));
    ASSERT_TRUE(GroupObjPool.Create(2, "GroupObj", kPoolBack));
    ASSERT_TRUE(MotionScrPool.Create(8, "CMotScrMgr", kPoolBelow));
    std::memset(static_cast<void*>(&heldNode_), 0, sizeof heldNode_);
    for (int32_t& member : main.ActiveParty) member = -1;
    main.ExitEntry = -1;
  }
  void TearDown() override {
    main.mapRecord.models[0] = nullptr;
    main.argData.Release();
    ReleaseCountedTable(main.entryPoints);
    ReleaseCountedTable(main.evBox);
    main.pops.FreeRandomPops();
    game.ControlledCharacter = nullptr;
    for (PartyCharacterSlot& entry : game.partyChars.entries) entry.character = nullptr;
    GroupObjPool.Clear();
    MotionScrPool.Clear();
    GetPathRing().SetBaseFolder(previousBase_.c_str());
    FileSystemExit();
    ActorTest::TearDown();
  }

  // The map's arrangement (its model record naming no file) and entries.
  void WriteMap(const std::string& name, const std::vector<EntrySpec>& entries,
                const std::vector<ArbObject>& objects = {}, const std::function<void(ArbWriter&)>& more = nullptr) {
    ArbWriter arb;
    arb.Model("map/" + name + "/" + name + ".it3", "-", 0, 0, 0);
    if (more) more(arb);
    if (!objects.empty()) arb.Objects(objects);
    arb.End();
    for (const char* language : {"en", "ja"}) dir.Write(std::string("lang/") + language + "/map/" + name + "/" + name + ".arb", arb.Bytes());
    dir.Write("map/entry/" + name + ".ent", EntFile(entries));
  }
  void Hold(const char* name) {
    main.mapRecord.models[0] = &heldNode_;
    std::strcpy(main.mapRecord.name, name);
  }
  void Load(const std::string& name, int32_t keep = 0) {
    const std::string path = GetPathRing().MakeDataPath(("map/" + name + "/" + name + ".arg").c_str());
    LoadMap(&main, path.c_str(), keep);
  }
  // A party character in a slot of the active party.
  FakeChar* Member(int32_t slot, Vec4 at) {
    auto* c = new FakeChar();
    c->kind = 1;
    c->status.hp = c->status.maxHp = 10.0f;
    c->SetPosV(&at);
    game.partyChars.entries[slot].character = c;
    main.ActiveParty[slot] = slot;
    if (slot == 0) game.ControlledCharacter = c;
    return c;
  }
  uint32_t& Flag(uint32_t id) { return game.flags.words[id]; }

  TempDir dir;

private:
  std::string previousBase_;
  ModelNode heldNode_;
};

TEST_F(MapLoadTest, ANewMapClearsItsFlagsAndTheSameMapKeepsThem) {
  struct Case {
    const char* held;
    bool cleared;
  };
  for (const Case c : {Case{"", true}, Case{"m01", false}, Case{"m02", true}}) {
    WriteMap("m01", {});
    if (c.held[0] != '\0') Hold(c.held);
    if (std::strcmp(c.held, "m02") == 0) main.mapRecord.models[0] = nullptr;  // a name but no model
    for (uint32_t id : {0u, 5u, 307u, 308u}) Flag(id) = 1;
    game.materialRestriction = 1;
    main.postFilter.baseLum = main.postFilter.dofLevel = 0.9f;
    std::memset(&main.postFilter.transitions[2], 0x11, sizeof main.postFilter.transitions[2]);
    main.camera.distanceFactor = main.camera.targetDistanceFactor = 2.0f;
    Load("m01");
    EXPECT_EQ(game.materialRestriction, 0) << "every map load lifts the material restriction";
    // Every map starts with the map's filter values and camera distance.
    EXPECT_EQ(main.postFilter.baseLum, 0.3f);
    EXPECT_EQ(main.postFilter.dofLevel, 15.0f);
    const ParamTransition still{};
    EXPECT_EQ(std::memcmp(&main.postFilter.transitions[2], &still, sizeof still), 0);
    EXPECT_EQ(main.camera.distanceFactor, 1.0f);
    EXPECT_EQ(main.camera.targetDistanceFactor, 1.0f);
    EXPECT_EQ(Flag(0), c.cleared ? 0u : 1u) << c.held;
    EXPECT_EQ(Flag(307), c.cleared ? 0u : 1u) << c.held;
    EXPECT_EQ(Flag(5), c.cleared ? 0u : 1u) << c.held;
    EXPECT_EQ(Flag(308), 1u) << c.held;
    EXPECT_EQ(main.DisplayIdCounter, 1);
    EXPECT_STREQ(main.argPath, "map/m01/m01.arg");
    main.mapRecord = MapRecord{};
  }
}

// The arrangement makes its minimap icons, hour zones and point lights on
// every load, a reload of the same map too: each load starts without the
// ones before.
TEST_F(MapLoadTest, EveryLoadMakesItsIconsZonesAndLightsAfresh) {
  ASSERT_TRUE(HourZonePool.Create(8, "EvTimeShift", kPoolBack));
  ASSERT_TRUE(MinimapIconPool.Create(32, "MMapPopup", kPoolBack));
  main.pointLights.Init(Vec4{});
  WriteMap("m01", {},
           {ArbEntry(0x800000).I(0, 5).F(1, 1).F(2, 2).F(3, 3).S(4, "Inn").I(5, 2).I(6, 0x123456).I(7, 1),
            ArbEntry(0xC00000).I(0, 9).F(1, -10).F(2, 0).F(3, 10).F(4, 0).F(5, 22).F(6, 2),
            ArbEntry(0x600000).S(0, "torch")});
  for (const char* held : {"", "m01", "m01"}) {
    if (held[0] != '\0') Hold(held);
    Load("m01");
    EXPECT_EQ(MinimapIconPool.count, 1u) << held;
    EXPECT_EQ(HourZonePool.count, 1u) << held;
    EXPECT_EQ(main.pointLights.Count(), 1) << held;
  }
  HourZoneClearAll();
  HourZonePool.Clear();
  MinimapIconClearAll();
  MinimapIconPool.Clear();
}

// A load waits for the textures still arriving, but one whose file never
// arrives does not hold it.
TEST_F(MapLoadTest, ATextureThatNeverArrivesDoesNotHoldTheLoad) {
  CAsyncMgr* requests = CreateAsyncMgr(4);
  ASSERT_NE(requests, nullptr);
  ReadRequest* r = requests->Add();
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->Alloc(16), nullptr);
  r->user_value = 1;  // a texture read
  r->status = kReadFailed;
  WriteMap("m01", {});
  Load("m01");
  EXPECT_STREQ(main.argPath, "map/m01/m01.arg");
  EXPECT_EQ(r->done, 0u);
  FreeAsyncMgr();
}

TEST_F(MapLoadTest, KeepHoldsTheEntryIndexAndTheClockGoesToTenOnlyWhenAsked) {
  struct Case {
    int32_t keep;
    uint32_t tenOClock;  // flag 537 before the load
    uint32_t entryAfter;  // flag 432
    uint32_t keptLoad;    // flag 453
    uint32_t clock;       // flag 514
  };
  for (const Case c : {Case{0, 0, 0xFFFFFFFFu, 0, 700}, Case{1, 0, 7, 1, 700}, Case{0, 1, 0xFFFFFFFFu, 0, 1800}}) {
    WriteMap("m01", {});
    Flag(432) = 7;
    Flag(453) = 0;
    Flag(514) = 700;
    Flag(537) = c.tenOClock;
    Flag(541) = 1;
    Load("m01", c.keep);
    EXPECT_EQ(Flag(432), c.entryAfter) << c.keep << c.tenOClock;
    EXPECT_EQ(Flag(453), c.keptLoad) << c.keep << c.tenOClock;
    EXPECT_EQ(Flag(514), c.clock) << c.keep << c.tenOClock;
    EXPECT_EQ(Flag(536), c.clock) << "the clock is saved for the events of the next load";
    EXPECT_EQ(Flag(537), 0u);
    EXPECT_EQ(Flag(541), c.keep != 0 ? 1u : 0u) << "a restored snapshot's mark stays only for a kept load";
  }
}

TEST_F(MapLoadTest, TheLineOfThePartyStandsHalfTheEntryAndAStepPerMemberAway) {
  struct Case {
    float halfY;
    int32_t members;
    bool follows;
    bool special;
    float offset;
  };
  for (const Case c : {Case{2.0f, 4, false, false, 3.3f}, Case{2.0f, 0, false, false, 1.5f},
                       Case{1.0f, 1, true, false, 1.75f}, Case{1.0f, 1, false, true, 1.45f}})
    EXPECT_NEAR(EntryLineOffset(c.halfY, c.members, c.follows, c.special), c.offset, 1e-5f) << c.halfY << c.members;
}

TEST_F(MapLoadTest, ThePartyLinesUpInFrontOfTheEntryAndAParkedMemberStays) {
  struct Case {
    const char* name;
    float angle;
    float leaderX, leaderY;  // where slot 0 stands
    float stepX, stepY;      // each further slot
  };
  // Two members and the parked one: n = 3, the line 2 + 1.35 - 0.5 = 2.85
  // from the centre at (10, 20), turned by pi - angle.
  for (const Case c : {Case{"in", 0.0f, 10.0f, 17.15f, 0.0f, 0.5f}, Case{"in#M", 0.0f, 10.0f, 15.15f, 0.0f, 0.5f},
                       Case{"side", 1.5707963f, 7.15f, 20.0f, 0.5f, 0.0f}}) {
    EntrySpec entry{.name = c.name, .centre = {10, 20, 0}, .halfX = 1, .halfY = 2, .angle = c.angle};
    WriteMap("m01", {entry});
    FakeChar* leader = Member(0, Vec4{0, 0, 0, 1});
    FakeChar* second = Member(1, Vec4{0, 0, 0, 1});
    FakeChar* parked = Member(2, Vec4{-100000.0f, 0, 0, 1});
    main.ExitEntry = 0;
    Load("m01");
    EXPECT_NEAR(leader->GetPos()->x, c.leaderX, 1e-4f) << c.name;
    EXPECT_NEAR(leader->GetPos()->y, c.leaderY, 1e-4f) << c.name;
    EXPECT_GT(leader->GetPos()->z, 0.5f) << c.name << ": raised by 1, no floor below";
    EXPECT_NEAR(second->GetPos()->x, c.leaderX + c.stepX, 1e-4f) << c.name;
    EXPECT_NEAR(second->GetPos()->y, c.leaderY + c.stepY, 1e-4f) << c.name;
    EXPECT_EQ(parked->GetPos()->x, -100000.0f) << c.name;
    EXPECT_EQ(Flag(432), 0u) << "the entry index is kept in its flag";
    for (FakeChar* m : {leader, second, parked}) delete m;
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
    main.ExitEntry = -1;
  }
}

TEST_F(MapLoadTest, ASavedStateParksAnEscortLeftOnAnotherMap) {
  struct Case {
    const char* escortMap;
    Vec4 expected;
  };
  for (const Case c : {Case{"m07", Vec4{0, 0, -100000.0f, 1}}, Case{"m01", Vec4{3, 4, 5, 1}}}) {
    WriteMap("m01", {});
    FakeChar* leader = Member(0, Vec4{0, 0, 0, 1});
    FakeChar* escort = Member(3, Vec4{50, 60, 70, 1});
    std::strcpy(main.EscortMapName, c.escortMap);
    main.escortPosition[0] = 3;
    main.escortPosition[1] = 4;
    main.escortPosition[2] = 5;
    main.escortPosition[3] = 1;
    Load("m01", 1);
    EXPECT_EQ(main.EscortState, kEscortKept);
    EXPECT_EQ(escort->GetPos()->x, c.expected.x) << c.escortMap;
    EXPECT_EQ(escort->GetPos()->y, c.expected.y) << c.escortMap;
    EXPECT_EQ(escort->GetPos()->z, c.expected.z) << c.escortMap;
    delete leader;
    delete escort;
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
  }
}

TEST_F(MapLoadTest, AContactDoorNextToTheArrivedLeaderOpens) {
  struct Case {
    float away, above;
    uint32_t kind;
    int16_t mode;
    bool opens;
  };
  // The leader arrives at (10, 17.15, 1): the same map keeps the door.
  for (const Case c : {Case{2.9f, 1.9f, 0x8, 0, true}, Case{3.0f, 0.0f, 0x8, 0, false},
                       Case{0.0f, 2.0f, 0x8, 0, false}, Case{1.0f, 0.0f, 0x2, 0, false},
                       Case{1.0f, 0.0f, 0x8, 1, false}}) {
    EntrySpec entry{.name = "in", .centre = {10, 20, 0}, .halfX = 1, .halfY = 2};
    WriteMap("m01", {entry});
    Hold("m01");
    FakeChar* leader = Member(0, Vec4{0, 0, 0, 1});
    auto* door = new CObjDoor();
    door->kind = c.kind;
    door->mode = c.mode;
    const Vec4 at{10.0f + c.away, 18.05f, 1.0f + c.above, 1};
    door->SetPosV(&at);
    main.ExitEntry = 0;
    Load("m01");
    // n = 1: the line is 2 + 0.45 - 0.5 = 1.95 from the centre.
    ASSERT_NEAR(leader->GetPos()->y, 18.05f, 1e-4f);
    EXPECT_EQ(door->IsClosed() == 0, c.opens) << c.away << " " << c.above;
    delete door;
    delete leader;
    game.partyChars.entries[0].character = nullptr;
    game.ControlledCharacter = nullptr;
    main.ExitEntry = -1;
    main.mapRecord = MapRecord{};
  }
}

TEST_F(MapLoadTest, ALeaderArrivingInsideAnExitTakesItAtOnce) {
  struct Case {
    int32_t keep;
    bool taken;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    EntrySpec exit{.name = "out", .centre = {0, 0, 0}, .halfX = 2, .halfY = 2, .height = 3, .targetMap = "m02",
                   .targetEntry = 0};
    WriteMap("m01", {exit});
    FakeChar* leader = Member(0, Vec4{0, 0, 0.5f, 1});
    game.GameStateWord = 0;
    Load("m01", c.keep);
    EXPECT_EQ(main.ExitEntry, c.taken ? 0 : -1) << c.keep;
    EXPECT_EQ(game.GameStateWord != 0, c.taken) << c.keep;
    delete leader;
    game.partyChars.entries[0].character = nullptr;
    game.ControlledCharacter = nullptr;
    main.ExitEntry = -1;
    game.GameStateWord = 0;
  }
}

// A new map starts its random monsters with the limits a map gets that
// gives none (4 alive, 8 deaths, 1800 ticks of cool-down in every phase)
// and the pop update's count at 60; its own record replaces them. A reload
// of the same map keeps what it had.
TEST_F(MapLoadTest, ANewMapTakesTheDefaultPopLimitsUnlessItGivesItsOwn) {
  struct Case {
    const char* what;
    const char* held;
    bool ownLimits;
    int32_t alive, deaths, coolDown, tick;
  };
  for (const Case c : {Case{"a new map", "", false, 4, 8, 1800, 60},
                       Case{"a new map with its own", "", true, 2, 3, 90, 60},
                       Case{"the same map again", "m01", false, 7, 7, 7, 5}}) {
    const uint32_t own[12] = {2, 3, 90, 2, 3, 90, 2, 3, 90, 2, 3, 90};
    WriteMap("m01", {}, {}, [&](ArbWriter& arb) {
      if (c.ownLimits) arb.PopParams(own);
    });
    if (c.held[0] != '\0') Hold(c.held);
    // The map left behind its own limits.
    const int32_t left[12] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    main.pops.SetPopPeriods(left);
    main.pops.tickCounter = 5;
    Load("m01");
    for (int32_t phase = 0; phase < 4; ++phase) {
      EXPECT_EQ(main.pops.aliveLimit[phase], c.alive) << c.what << ", phase " << phase;
      EXPECT_EQ(main.pops.deathLimit[phase], c.deaths) << c.what << ", phase " << phase;
      EXPECT_EQ(main.pops.coolDownLength[phase], c.coolDown) << c.what << ", phase " << phase;
    }
    EXPECT_EQ(main.pops.tickCounter, c.tick) << c.what;
    main.mapRecord = MapRecord{};
  }
}

// A reload of the same map parks a member who is off the field and makes
// every object forget the map's objects; a new map deletes them instead.
TEST_F(MapLoadTest, TheSameMapAgainParksTheMemberOffTheFieldAndForgetsTheMapsObjects) {
  WriteMap("m01", {});
  Hold("m01");
  FakeChar* leader = Member(0, Vec4{0, 0, 0, 1});
  auto* monster = new FakeChar();
  monster->kind = 4;
  leader->motion.target = monster;
  main.MemberState[0] = kMemberOffField;
  Load("m01");
  EXPECT_EQ(main.MemberState[0], kMemberParked);
  EXPECT_EQ(leader->motion.target, nullptr) << "the monster is put back as placed";
  delete monster;
  delete leader;
  for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
  game.ControlledCharacter = nullptr;
  main.MemberState[0] = 0;
  main.mapRecord = MapRecord{};
}

// Every load stops the zapping picture noise; a saved state's load also
// gives the character drawing its white ambient and tint back.
TEST_F(MapLoadTest, ALoadStopsTheZappingAndASavedStateWhitensTheCharacterDrawing) {
  for (const int32_t keep : {0, 1}) {
    WriteMap("m01", {});
    main.zapping = ZappingRecord{1, 3.0f, 40, 0.5f};
    main.charAmbient = Vec4{0.2f, 0.3f, 0.4f, 0.5f};
    main.fieldTint = Vec4{0.6f, 0.7f, 0.8f, 0.9f};
    Load("m01", keep);
    EXPECT_EQ(main.zapping.active, 0u) << keep;
    EXPECT_EQ(main.zapping.frames, 0) << keep;
    EXPECT_EQ(main.zapping.strength, 0.0f) << keep;
    EXPECT_EQ(main.charAmbient.x, keep != 0 ? 1.0f : 0.2f) << keep;
    EXPECT_EQ(main.charAmbient.w, keep != 0 ? 1.0f : 0.5f) << keep;
    EXPECT_EQ(main.fieldTint.y, keep != 0 ? 1.0f : 0.7f) << keep;
    EXPECT_EQ(main.fieldTint.w, keep != 0 ? 1.0f : 0.9f) << keep;
  }
}

// The far plane an arrangement gives is the one the camera projects with
// once the map is loaded; a map that gives none has the camera's default.
TEST_F(MapLoadTest, TheArrangementsFarPlaneReachesTheCamerasProjection) {
  struct Case {
    float far;  // 0: no clip record
    float nearAfter, farAfter;
  };
  main.camera.defaultNear = 0.9f;  // as the camera's start sets them
  main.camera.defaultFar = 600.0f;
  for (const Case c : {Case{900.0f, 0.5f, 900.0f}, Case{0.0f, 0.9f, 600.0f}}) {
    WriteMap("m01", {}, {}, [&](ArbWriter& arb) {
      if (c.far > 0.0f) arb.ClipFar(c.far);
    });
    main.camera.current.farZ = 77.0f;
    Load("m01");
    EXPECT_EQ(main.camera.current.nearZ, c.nearAfter) << c.far;
    EXPECT_EQ(main.camera.current.farZ, c.farAfter) << c.far;
  }
}

// The movies an event started over the field end with the map: a load
// and a release close both players and give their blocks and textures back
// (the fixture checks the arena).
TEST_F(MapLoadTest, TheEventsMoviesEndWithTheMap) {
  for (const bool release : {false, true}) {
    WriteMap("m01", {});
    for (SceneMoviePlayer& movie : main.moviePlayers) {
      movie.player = static_cast<Mmv3Player*>(MemAllocBack(sizeof(Mmv3Player), "Mmv3Player"));
      ASSERT_NE(movie.player, nullptr);
      movie.player->Init();
    }
    if (release) {
      ReleaseMap(&main);
    } else {
      Load("m01");
    }
    for (const SceneMoviePlayer& movie : main.moviePlayers) {
      EXPECT_EQ(movie.player, nullptr) << release;
      EXPECT_EQ(movie.texture, -1) << release;
    }
  }
}

// Leaving a map, or loading it again, drops the selected target and the
// focus object, and a party member's exit-area check waits until it has
// left the area it arrives in.
TEST_F(MapLoadTest, AMapLeftKeepsNoTargetAndSuspendsThePartysAreaCheck) {
  struct Case {
    const char* what;
    const char* held;
    bool release;
    bool monsterStays;
  };
  for (const Case c : {Case{"a new map", "", false, false}, Case{"the same map", "m01", false, true},
                       Case{"a release", "", true, false}}) {
    WriteMap("m01", {});
    if (c.held[0] != '\0') Hold(c.held);
    FakeChar* leader = c.release ? nullptr : Member(0, Vec4{0, 0, 0, 1});
    if (leader != nullptr) leader->areaCount = 2;
    auto* monster = new FakeChar();
    monster->kind = 4;
    main.selectedTarget = monster;
    main.focusObject = monster;
    if (c.release) {
      ReleaseMap(&main);
    } else {
      Load("m01");
    }
    EXPECT_EQ(main.selectedTarget, nullptr) << c.what;
    EXPECT_EQ(main.focusObject, nullptr) << c.what;
    if (leader != nullptr) { EXPECT_EQ(leader->areaCount, -1) << c.what; }
    if (c.monsterStays) delete monster;
    delete leader;
    for (PartyCharacterSlot& e : game.partyChars.entries) e.character = nullptr;
    game.ControlledCharacter = nullptr;
    main.mapRecord = MapRecord{};
  }
}

}  // namespace

namespace {

// The release leaves the scene nothing that a second release (or the
// scene's own end) could give back twice: no effect set listed, no texture
// slot, buffer or shader held, the camera and filter as a map starts.
TEST_F(MapLoadTest, ReleasingTheMapLeavesNothingToReleaseTwice) {
  main.rotatingTexture.image = static_cast<uint8_t*>(MemAllocBack(64, "mmpBuf"));
  ASSERT_NE(main.rotatingTexture.image, nullptr);
  int32_t slot = 40;
  for (int32_t& s : main.rotatingTexture.slots) s = slot++;
  for (int32_t& s : main.overlay.textures) s = slot++;
  main.zap.textures[0] = slot++;
  main.zap.textures[1] = slot++;
  main.zap.textures[2] = -1;
  main.zap.shaders = ShaderSet{3, 4, -1, -1, -1, 0};
  GameMain::PartyEffectSets& sets = main.partyEffectSets;
  sets.count = 2;
  for (int32_t i = 0; i < 2; ++i) {
    sets.members[i] = i;
    std::snprintf(sets.names[i], sizeof sets.names[i], "efx_pc%d", i);
  }
  main.camera.distanceFactor = main.camera.targetDistanceFactor = 2.5f;
  main.postFilter.baseLum = 0.0f;

  ReleaseMap(&main);

  EXPECT_EQ(main.rotatingTexture.image, nullptr);
  for (const int32_t s : main.rotatingTexture.slots) EXPECT_EQ(s, -1);
  for (const int32_t s : main.overlay.textures) EXPECT_EQ(s, -1);
  EXPECT_EQ(main.zap.textures[0], -1);
  EXPECT_EQ(main.zap.textures[1], -1);
  for (const int32_t id : {main.zap.shaders.vertex, main.zap.shaders.pixel, main.zap.shaders.hull,
                           main.zap.shaders.domain, main.zap.shaders.geometry})
    EXPECT_EQ(id, -1) << "a released set names no shader";
  EXPECT_EQ(sets.count, 0);
  EXPECT_STREQ(sets.names[0], "");
  EXPECT_EQ(main.camera.distanceFactor, 1.0f);
  EXPECT_EQ(main.camera.targetDistanceFactor, 1.0f);
  EXPECT_EQ(main.postFilter.baseLum, 0.3f);
}

}  // namespace
