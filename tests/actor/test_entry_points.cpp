// The exit check: trigger volumes, exit areas with the guest's reach and the
// start of a map change, camera boxes and their parameter texts, and the
// leader-side question whether a move enters a new area.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "field/ent_base.h"
#include "field/event_box.h"
#include "field/event_chr.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "model/model_release.h"
#include "tests/support/fake_char.h"
#include "tests/support/queued_events.h"
#include "tests/support/model_nodes.h"

namespace {

constexpr float kYaw90 = 1.5707964f;

float Wrapped(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a <= -3.14159265f) a += 6.2831853f;
  return a;
}

// The placement a box ends at: the to record of a running transition, else
// the current one.
const CameraSystem::PresetRecord& EndPlacement(const CameraSystem& c) {
  return c.transitionKind > 0 ? c.to : c.current;
}

// Marks the camera as not placed: an elevation no box gives.
void MarkUnplaced(CameraSystem& c) {
  c.transitionKind = 0;
  c.transitionFrames = 0;
  c.current = c.to = CameraSystem::PresetRecord{};
  c.current.elevation = c.to.elevation = -5.0f;
}

class EntryPointTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    main.camera.Init(&main);
    main.ExitEntry = -1;
    main.evBoxIndex = -1;
    leader = Char(1, Vec4::Vec4XYZ(0, 0, 0));
    game.ControlledCharacter = leader;
  }
  void TearDown() override {
    main.entryPoints = EntBase{};
    main.evBox = EvBox{};
    ActorTest::TearDown();
  }

  CCharMgr* Char(uint32_t kind, Vec4 at) {
    auto* c = new FakeChar();
    c->kind = kind;
    c->status.hp = c->status.maxHp = 10.0f;
    c->motion.mapCollisionSize = 0.5f;
    c->SetPosV(&at);
    return c;
  }
  // An exit area: a 2 x 2 box at (x, 0) leading to entry `target`.
  void Exit(float x, int32_t target) {
    EntryPoint e{};
    e.enabled = 1;
    e.centre[0] = x;
    e.halfX = e.halfY = 1.0f;
    e.height = 2.0f;
    e.targetEntry = target;
    exits.push_back(e);
    main.entryPoints.records = exits.data();
    main.entryPoints.count = static_cast<int32_t>(exits.size());
  }
  void CameraBox(int32_t type, const char* text) {
    EventBoxRecord b{};
    b.kind = type;
    b.enabled = 1;
    b.shape = kEvBoxShapeBox;
    b.sizeX = b.sizeY = 1.0f;
    b.height = 2.0f;
    std::snprintf(b.label, sizeof b.label, "%s", text);
    boxes.assign(1, b);
    main.evBox.records = boxes.data();
    main.evBox.count = 1;
  }
  void Guest(Vec4 at) {
    main.ActiveParty[kGuestSlot] = 6;
    game.partyChars.entries[6].character = Char(1, at);
  }
  std::vector<std::string> Events() { return QueuedEvents(game); }

  CCharMgr* leader = nullptr;
  std::vector<EntryPoint> exits;
  std::vector<EventBoxRecord> boxes;
};

TEST_F(EntryPointTest, AnExitWaitsForAGuestWithin20UnitsThenStartsTheMapChange) {
  Exit(0.0f, 3);
  Guest(Vec4::Vec4XYZ(20, 0, 0));
  game.sceneFade.mode = 7;
  game.sceneFade.count = game.sceneFade.total = 4.0f;
  EXPECT_EQ(leader->CheckEntryPoints(0, 0, nullptr, 0), 0);
  EXPECT_EQ(Events(), std::vector<std::string>{"system:pell_lost"});
  EXPECT_EQ(game.GameStateWord, 0);
  EXPECT_EQ(game.sceneFade.mode, 0) << "the fade starts over";
  EXPECT_EQ(game.sceneFade.total, 0.0f);
  EXPECT_EQ(main.ExitEntry, -1);

  game.partyChars.entries[6].character->SetPos(19.9f, 0, 0);
  main.pendingPartyRequest = 1;
  game.time.GameTicks = 321.0f;
  EXPECT_EQ(leader->CheckEntryPoints(0, 0, nullptr, 0), 0);
  EXPECT_EQ(game.GameStateWord, 1);
  EXPECT_EQ(game.sceneFade.mode, 2);
  EXPECT_EQ(game.sceneFade.count, 0.0f);
  EXPECT_EQ(game.sceneFade.total, 10.0f) << "a fade-out of 10 frames";
  EXPECT_TRUE(Events().empty()) << "pending events are dropped";
  EXPECT_EQ(main.ExitEntry, 0);
  EXPECT_EQ(main.ExitTime, 321.0f);
  EXPECT_EQ(main.pendingPartyRequest, 0);
}

TEST_F(EntryPointTest, NoGuestOrAnEventLockLetsTheLeaderGoAndADeadLeaderNever) {
  Exit(5.0f, -1);  // leads nowhere
  Exit(0.0f, 2);
  leader->status.hp = 0.5f;
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(game.GameStateWord, 0) << "a dead leader takes no exit";
  EXPECT_EQ(main.ExitEntry, -1);

  leader->status.hp = 10.0f;
  Guest(Vec4::Vec4XYZ(100, 0, 0));
  main.eventLock = 1;
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(game.GameStateWord, 1);
  EXPECT_EQ(main.ExitEntry, 1);
}

TEST_F(EntryPointTest, PeekingListsVolumesAndExitAreasWithinTheCapacity) {
  // Two upright cylinders about the leader.
  const float shape[kShapeArgs] = {0, 0, 0, 1, 2};
  auto* volume = new CEventCircle();
  volume->kind = 0x200;
  volume->SetShape(shape);
  std::strcpy(volume->talkLabel, "ev:enter");
  auto* quiet = new CEventCircle();
  quiet->kind = 0x200;
  quiet->SetShape(shape);
  quiet->SetParam(1);
  std::strcpy(quiet->talkLabel, "ev:quiet");
  Exit(0.0f, -1);
  Exit(0.5f, -1);
  int32_t ids[4] = {-7, -7, -7, -7};
  EXPECT_EQ(leader->CheckEntryPoints(1, 0, ids, 4), 3);
  EXPECT_EQ(ids[0], 1) << "the volume's place in the object array";
  EXPECT_EQ(ids[1], 1000);
  EXPECT_EQ(ids[2], 1001);
  EXPECT_EQ(ids[3], -7);
  EXPECT_TRUE(Events().empty()) << "a peek requests nothing";
  EXPECT_EQ(main.ExitEntry, -1) << "nor starts a map change";
  EXPECT_EQ(leader->CheckEntryPoints(1, 0, ids, 2), 2) << "full";
  EXPECT_EQ(leader->CheckEntryPoints(1, 0, nullptr, 0), 1);

  EXPECT_EQ(leader->CheckEntryPoints(0, 0, nullptr, 0), 1) << "inside a volume";
  EXPECT_EQ(Events(), (std::vector<std::string>{"ev:enter", "ev:quiet"})) << "a parameter only keeps it off the list";
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(Events().size(), 2u) << "only on entering";
  volume->disabled = 1;
  EXPECT_EQ(leader->CheckEntryPoints(0, 1, nullptr, 0), 0) << "camera boxes only";
}

// A volume whose hit test runs an action the first time.
class ActingVolume : public CEventCircle {
public:
  int32_t HitTest(const Vec4* position, float margin, int32_t controlled) override {
    if (action) std::exchange(action, nullptr)();
    return CEventCircle::HitTest(position, margin, controlled);
  }
  std::function<void()> action;
};

// Volumes made or deleted between two checks, or by a check itself, count
// as the object array stands: the check goes on after the place of the
// volume it checked.
TEST_F(EntryPointTest, VolumesMadeOrDeletedOnTheWayAreSeenAsTheArrayStands) {
  const float shape[kShapeArgs] = {0, 0, 0, 1, 2};
  const auto volume = [&](CEventCircle* v) {
    v->kind = 0x200;
    v->SetShape(shape);
    return v;
  };
  CEventCircle* a = volume(new CEventCircle());
  auto* acting = static_cast<ActingVolume*>(volume(new ActingVolume()));
  volume(new CEventCircle());
  int32_t ids[8];
  ASSERT_EQ(leader->CheckEntryPoints(1, 0, ids, 8), 3);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 3), (std::vector<int32_t>{1, 2, 3}));

  // Its check deletes the volume before it and makes two at the end: the
  // one after it moves into its place and is passed over, the new ones are
  // checked.
  acting->action = [&] {
    delete a;
    volume(new CEventCircle());
    volume(new CEventCircle());
  };
  ASSERT_EQ(leader->CheckEntryPoints(1, 0, ids, 8), 4);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t>{1, 2, 3, 4}));
  // Between checks: every volume of the array as it now stands.
  volume(new CEventCircle());
  ASSERT_EQ(leader->CheckEntryPoints(1, 0, ids, 8), 5);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + 5), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST_F(EntryPointTest, AMoveIntoANewAreaStopsAPartyMemberWith4AndAMonsterWith1) {
  Exit(3.0f, -1);
  Exit(6.0f, -1);
  CCharMgr* member = Char(1, Vec4::Vec4XYZ(0, 0, 0));
  Vec4 to = Vec4::Vec4XYZ(1, 0, 0);
  EXPECT_EQ(member->CheckEntryPointsLeader(&to), 0);
  EXPECT_EQ(member->GetPos()->x, 0.0f) << "the position comes back";
  EXPECT_EQ(member->lastFreePos.x, 0.0f);

  member->lastFreePos = Vec4::Vec4XYZ(-1, 0, 0);
  to = Vec4::Vec4XYZ(3, 0, 0);
  EXPECT_EQ(member->CheckEntryPointsLeader(&to), 4);
  EXPECT_EQ(member->GetPos()->x, -1.0f) << "back at its last free position";

  // After an event (count -1) it takes the area it stands in as known ...
  member->areaCount = -1;
  member->SetPos(3, 0, 0);
  to = Vec4::Vec4XYZ(3.5f, 0, 0);
  EXPECT_EQ(member->CheckEntryPointsLeader(&to), 0);
  EXPECT_EQ(member->areaCount, 1);
  EXPECT_EQ(member->areaIds[0], 1000);
  // ... and is stopped entering a second one.
  member->SetPos(4.5f, 0, 0);
  to = Vec4::Vec4XYZ(4.6f, 0, 0);
  EXPECT_EQ(member->CheckEntryPointsLeader(&to), 4);

  CCharMgr* monster = Char(4, Vec4::Vec4XYZ(0, 0, 0));
  monster->lastFreePos = Vec4::Vec4XYZ(-2, 0, 0);
  to = Vec4::Vec4XYZ(6, 0, 0);
  EXPECT_EQ(monster->CheckEntryPointsLeader(&to), 1);
  EXPECT_EQ(monster->GetPos()->x, -2.0f);

  // The leader walks from outside every area into one (an exit is reached
  // that way) and is stopped only at a second one.
  ASSERT_EQ(game.ControlledCharacter, leader);
  leader->SetPos(0, 0, 0);
  leader->lastFreePos = Vec4::Vec4XYZ(-1, 0, 0);
  to = Vec4::Vec4XYZ(3, 0, 0);
  EXPECT_EQ(leader->CheckEntryPointsLeader(&to), 0);
  EXPECT_EQ(leader->areaCount, 1);
  leader->SetPos(3.5f, 0, 0);
  to = Vec4::Vec4XYZ(4.6f, 0, 0);
  EXPECT_EQ(leader->CheckEntryPointsLeader(&to), 4);
  EXPECT_EQ(leader->GetPos()->x, 0.0f) << "back where it last stood free";

  game.EventStateBits = kStateEvent;
  EXPECT_EQ(member->CheckEntryPointsLeader(&to), 0) << "suspended during events";
  EXPECT_EQ(member->areaCount, -1);
}

TEST_F(EntryPointTest, ParameterBoxesReadFramesFadeYawAndPitch) {
  const struct {
    const char* text;
    float cameraYaw;
    bool focus;
    bool set;
    float yaw, pitch;
    int32_t frames;
  } cases[] = {
      {"30r0", kYaw90, false, true, 360.0f, 0.0f, 30},
      {"30", kYaw90, false, true, 0.0f, 0.0f, 30},
      {"30r90", kYaw90, false, false, 0, 0, 0},
      {"30r90", kYaw90, true, true, 90.0f, 0.0f, 30},
      {"12R45E10", kYaw90, false, true, 45.0f, 10.0f, 12},
      {"30c5r45", kYaw90, false, true, 45.0f, 0.0f, 0},
      {"99999999999999r45", kYaw90, false, true, 45.0f, 0.0f, INT32_MAX},
      {"rce", kYaw90, false, true, 360.0f, 360.0f, 0},
      {"12345678901234567890123456789012", kYaw90, false, true, 0.0f, 0.0f, INT32_MAX},
  };
  ModelNode focus{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CameraBox(1, c.text);
    main.evBoxIndex = -1;
    MarkUnplaced(main.camera);
    main.camera.current.direction = c.cameraYaw;
    main.camera.current.nodeA = c.focus ? &focus : nullptr;
    leader->CheckEntryPoints(0, 0, nullptr, 0);
    EXPECT_EQ(main.evBoxIndex, 0);
    const CameraSystem::PresetRecord& p = EndPlacement(main.camera);
    if (!c.set) {
      EXPECT_EQ(p.elevation, -5.0f);
      continue;
    }
    // The default placement: 14 units and 40 degrees, over the frames.
    EXPECT_EQ(main.camera.transitionKind, c.frames != 0 ? 1 : 0);
    if (c.frames != 0) { EXPECT_EQ(main.camera.transitionFrames, c.frames); }
    EXPECT_EQ(p.nodeA, nullptr);
    EXPECT_EQ(p.distance, 14.0f);
    EXPECT_FLOAT_EQ(p.fov, 0.69813f);
    EXPECT_NEAR(Wrapped(p.direction), Wrapped(c.yaw * 0.0174533f), 1e-5f);
    EXPECT_FLOAT_EQ(p.elevation, c.pitch * 0.0174533f + 0.40492f);
  }
}

// A box fires once; the leader must leave it (two ticks: the flag, then the
// current box) before camera boxes fire again. Special camera modes keep
// them off, and a map load sets the camera at once.
TEST_F(EntryPointTest, ACameraBoxFiresOnceUntilLeftAndNotInSpecialModes) {
  CameraBox(1, "20r45");
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(main.camera.transitionFrames, 20);
  MarkUnplaced(main.camera);
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(EndPlacement(main.camera).elevation, -5.0f) << "still inside";
  leader->SetPos(10, 0, 0);
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(main.evBoxIndex, -1);
  leader->SetPos(0, 0, 0);
  game.mapLoaded = 1;
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(main.camera.transitionKind, 0) << "at once while a map loads";
  EXPECT_FLOAT_EQ(main.camera.current.direction, 45 * 0.0174533f);

  CameraBox(1, "20r45");
  main.evBoxIndex = -1;
  MarkUnplaced(main.camera);
  main.camera.specialMode = 1;
  leader->CheckEntryPoints(0, 0, nullptr, 0);
  EXPECT_EQ(EndPlacement(main.camera).elevation, -5.0f);
  EXPECT_EQ(main.evBoxIndex, -1);
}

}  // namespace

namespace {

// A node box looks from the named node at its ".Target" node; its mode,
// angle and frames come from the camera node's parameters unless the text's
// option after '@' names them.
TEST_F(EntryPointTest, NodeBoxesAimFromTheirNodeAtItsTarget) {
  ModelNode* map = NewArenaModel("MAP", "map");
  ModelNode* eye = AddNamedChild(map, "cam1");
  ModelNode* target = AddNamedChild(map, "cam1.Target");
  MatTranslation(eye->m_world, 0.0f, -3.0f, 4.0f);
  MatTranslation(target->m_world, 0.0f, 0.0f, 0.0f);
  eye->m_camparam[0] = 0x8;
  eye->m_camparam[1] = 30;
  eye->m_camparam[2] = 12;
  main.mapRecord.models[2] = map;
  // Kind 4 is a cross-fade cut, placed at once; 1 and 2 run over the frames.
  const struct {
    const char* text;
    bool set;
    int32_t kind, frames;
  } cases[] = {
      {"cam1", true, 0, 0},
      {"cam1@s7", true, 2, 7},
      {"cam1@xM3", true, 1, 3},
      {"cam9", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CameraBox(0, c.text);
    main.evBoxIndex = -1;
    MarkUnplaced(main.camera);
    leader->CheckEntryPoints(0, 0, nullptr, 0);
    const CameraSystem::PresetRecord& p = EndPlacement(main.camera);
    if (!c.set) {
      EXPECT_EQ(p.nodeA, nullptr);
      EXPECT_EQ(p.elevation, -5.0f);
      continue;
    }
    EXPECT_EQ(p.nodeA, eye);
    EXPECT_EQ(p.nodeB, target);
    EXPECT_EQ(main.camera.transitionKind, c.kind);
    if (c.kind != 0) { EXPECT_EQ(main.camera.transitionFrames, c.frames); }
    EXPECT_FLOAT_EQ(p.distance, 5.0f);
    EXPECT_NEAR(Wrapped(p.direction), Wrapped(3.14159265f - CalcAngle2D(0.0f, -3.0f)), 1e-5f);
    EXPECT_FLOAT_EQ(p.elevation, CalcAngle2D(4.0f, 3.0f));
    EXPECT_FLOAT_EQ(p.fov, 30 * 0.0174533f);
    // Already aiming from that node: nothing changes.
    main.evBoxIndex = -1;
    boxes[0].entered = 0;
    main.camera.current.distance = main.camera.to.distance = -5.0f;
    leader->CheckEntryPoints(0, 0, nullptr, 0);
    EXPECT_EQ(EndPlacement(main.camera).distance, -5.0f);
  }
  main.mapRecord.models[2] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
}

}  // namespace
