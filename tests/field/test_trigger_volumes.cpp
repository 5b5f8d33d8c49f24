// Trigger volumes: the per-tick check with its entering latch, each kind's
// shape and test, the action-prompt circle, the enemy box's one wake, the
// item box's answers, the trigger factory and the event nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <string>
#include <vector>

#include "field/event_box.h"
#include "field/event_chr.h"
#include "field/event_node.h"
#include "model/model_release.h"
#include "game/scene/game.h"
#include "game/scene/game_main.h"
#include "tests/actor/actor_fixture.h"
#include "tests/support/fake_char.h"
#include "tests/support/queued_events.h"
#include "tests/support/model_nodes.h"
#include "tests/support/point_at.h"

namespace {

// The fourth component is left out, and a vector lets a failed comparison print all three numbers.
std::vector<float> Xyz(const Vec4& v) { return {v.x, v.y, v.z}; }

// The shape is filled up with zeros to kShapeArgs, so a test lists only the numbers its kind of
// volume uses and SetShape still gets a full array.
template <class T>
T* Volume(std::vector<float> shape, const char* talk = "ev:in") {
  auto* v = new T();
  shape.resize(kShapeArgs);
  v->SetShape(shape.data());
  v->SetTalkEventName(talk);
  return v;
}

// A hidden character that notes what waking it did.
class Sleeper : public FakeChar {
public:
  explicit Sleeper(const char* name) : FakeChar(name) { kind = 4; }
  // Only the arguments are noted and the base update is not run, so the character stays exactly
  // where the waking code put it.
  int Update(int32_t think, int32_t lastTick, int32_t alwaysActive) override {
    updates.push_back({think, lastTick, alwaysActive});
    return 1;
  }
  int ChangeAnimationByName(const char* name, int32_t layer, int32_t blend) override {
    animation = name;
    animationArgs = {layer, blend};
    return 1;
  }
  std::vector<std::vector<int32_t>> updates;
  std::string animation;
  std::vector<int32_t> animationArgs;
};

class TriggerVolumeTest : public ActorTest {
protected:
  void SetUp() override {
    ActorTest::SetUp();
    leader = new FakeChar("leader");
    leader->kind = 1;
    game.ControlledCharacter = leader;
  }
  // Reading the queue does not empty it, so the counts in a test add up: a second entering makes
  // the size 2.
  std::vector<std::string> Events() { return QueuedEvents(game); }
  CCharMgr* leader = nullptr;
};

// In these calls the third argument of Check makes it a peek, and the last says whether the tested
// character is the controlled one. The latch "inside" holds the result of the last real check, and
// the label is queued only when it goes from 0 to 1.
TEST_F(TriggerVolumeTest, TheTalkLabelIsQueuedOnEnteringAndAgainAfterADisabledSpell) {
  // Centre, radius 1 and height 2, so the first point lies on the axis and the second is well
  // outside.
  auto* v = Volume<CEventCircle>({0, 0, 0, 1, 2});
  const Vec4 in = At(0, 0, 1), out = At(5, 0, 1);
  EXPECT_EQ(v->Check(&in, 0, 0, 1), 1);
  EXPECT_EQ(v->Check(&in, 0, 0, 1), 1);
  EXPECT_EQ(Events(), std::vector<std::string>{"ev:in"}) << "only on entering";
  EXPECT_EQ(game.eventCallers[game.eventRead], nullptr) << "queued with no caller";

  // A disabled check answers 0 without testing the point and drops the latch, so someone who stood
  // inside the whole time counts as entering again once the volume is enabled.
  v->disabled = 1;
  EXPECT_EQ(v->Check(&in, 0, 0, 1), 0);
  EXPECT_EQ(v->inside, 0u) << "cleared while disabled";
  v->disabled = 0;
  EXPECT_EQ(v->Check(&in, 0, 0, 1), 1);
  EXPECT_EQ(Events().size(), 2u) << "re-enabled while inside: queued at the next check";

  EXPECT_EQ(v->Check(&out, 0, 0, 1), 0);
  EXPECT_EQ(v->Check(&in, 0, 1, 1), 1) << "a peek reports the hit";
  EXPECT_EQ(v->inside, 0u) << "and leaves the latch";
  EXPECT_EQ(Events().size(), 2u);
  // The latch is set by hand to test the other direction: a peek from outside must not clear it
  // either, or the next real check would queue the label again.
  v->inside = 1;
  EXPECT_EQ(v->Check(&out, 0, 1, 1), 0);
  EXPECT_EQ(v->inside, 1u);
}

// The point is projected along each axis and has to come within the margin of the outline in all
// three views. At (2.3, 1, 1) two views are 0.3 from it, but the third puts the point at (1, 1), a
// full 1 from each side and beyond the 0.5, so it misses. A point inside the box is a hit in its
// own right.
TEST_F(TriggerVolumeTest, ABoxTouchesWithinItsMarginOfTheOutlineInEveryProjection) {
  // The larger corner is given first, and SetShape sorts each axis, since the hit test needs the
  // smaller value in minCorner.
  auto* box = Volume<CEventBox>({2, 2, 2, 0, 0, 0});  // corners in either order
  EXPECT_EQ(box->minCorner.x, 0.0f);
  EXPECT_EQ(box->maxCorner.z, 2.0f);
  const struct {
    Vec4 p;
    int32_t hit;
  } cases[] = {
      {At(2.3f, 2.3f, 1), 1},   // beside a vertical edge
      {At(2.3f, 1, 1), 0},      // beside the middle of a side face
      {At(1, 1, 2.3f), 0},      // above the middle of the top face
      {At(1, 1, 1), 1},         // inside
      {At(2, 0, 2), 1},         // on a corner
      {At(2.6f, 1, 1), 0},      // beyond the margin
      {At(2.3f, 2.3f, 2.3f), 1}, // beside a corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
    EXPECT_EQ(box->HitTest(&c.p, 0.5f, 0), c.hit);
  }

  auto* moved = Volume<CEventBox>({10, 10, 0, 12, 12, 2});
  moved->SetPos(5, 5, 5);
  EXPECT_EQ(Xyz(moved->minCorner), (std::vector<float>{-1, -1, 4}));
  EXPECT_EQ(Xyz(moved->maxCorner), (std::vector<float>{1, 1, 6}));
}

// The cylinder has radius 2 and height 3. With a margin of 0.5 the side limit of 2.5 is exclusive,
// while the limits of -0.5 and 3.5 on the height are inclusive.
TEST_F(TriggerVolumeTest, CylindersAndTurnedBoxesTestTheirShapes) {
  auto* circle = Volume<CEventCircle>({0, 0, 0, 2, 3});
  const struct {
    Vec4 p;
    float margin;
    int32_t hit;
  } circleCases[] = {
      {At(2.4f, 0, 1), 0.5f, 1}, {At(2.5f, 0, 1), 0.5f, 0}, {At(0, 0, -0.5f), 0.5f, 1},
      {At(0, 0, 3.5f), 0.5f, 1}, {At(0, 0, 3.6f), 0.5f, 0},
  };
  for (const auto& c : circleCases) EXPECT_EQ(circle->HitTest(&c.p, c.margin, 0), c.hit) << c.p.x << " " << c.p.z;

  // Degrees come in and radians are kept, brought into the range around zero: 270 becomes -90, or
  // about -1.571.
  auto* back = Volume<CEventBox2>({0, 0, 0, 1, 1, 1, 270});
  EXPECT_NEAR(back->angle, -1.5707963f, 1e-5f);

  // Half extents 4 and 1, height 2, turned by 45 degrees; the bound radius is the half diagonal,
  // the root of 16 + 1. The offset (2, 2) turns into 2.83 along the long side, a hit, and (2, -2)
  // into 2.83 across it, beyond 1. The offset (3.182, 3.182) is 4.5 along and passes the end at 4.
  auto* turned = Volume<CEventBox2>({10, 0, 0, 4, 1, 2, 45});
  EXPECT_NEAR(turned->angle, 0.7853982f, 1e-6f);
  EXPECT_FLOAT_EQ(turned->boundRadius, std::sqrt(17.0f));
  const struct {
    Vec4 p;
    float margin;
    int32_t hit;
  } turnedCases[] = {
      {At(12, 2, 1), 0, 1},      // along the box's own x axis
      {At(12, -2, 1), 0, 0},     // across it
      {At(13.182f, 3.182f, 1), 0, 0},  // past the end of its long side
      {At(10, 0, -0.1f), 1, 0},  // the column test allows nothing below
      {At(10, 0, 0), 0, 1},
  };
  for (const auto& c : turnedCases) EXPECT_EQ(turned->HitTest(&c.p, c.margin, 0), c.hit) << c.p.x << " " << c.p.y;
}

TEST_F(TriggerVolumeTest, AnActionPromptCircleRegistersItsPromptEveryCheckAndNeverFires) {
  // After the centre, radius and height come the prompt kind and the three coordinates where the
  // prompt is shown.
  auto* spring = Volume<CEventPACircle>({0, 0, 0, 2, 2, 2.5f, 7, 8, 9});
  std::strcpy(spring->name, "spring");
  const Vec4 in = At(1, 0, 1);
  EXPECT_EQ(spring->promptKind, 3) << "2.5 rounded away from zero";
  EXPECT_EQ(spring->Check(&in, 0, 0, 0), 0);
  // The last slot is watched because that is where the first prompt is put when the list is empty.
  EXPECT_EQ(main.actionMarkers[GameMain::kActionMarkers - 1].countdown, 0) << "not the controlled character";

  // The point is inside, yet the answer is 0 and no label is queued. The only effect of this
  // volume is the prompt entry.
  EXPECT_EQ(spring->Check(&in, 0, 0, 1), 0);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(spring->inside, 0u) << "never set for the next check";
  // A reference to the slot, so the look at the countdown after the second check sees the new
  // value: 5, where the first check left 6.
  const GameMain::ActionPrompt& e = main.actionMarkers[GameMain::kActionMarkers - 1];
  EXPECT_EQ(e.countdown, 6);
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.filter, 3);
  EXPECT_STREQ(e.sightName, "PA_spring");
  EXPECT_STREQ(e.secondName, "spring");
  EXPECT_EQ(Xyz(e.position), (std::vector<float>{7, 8, 9}));
  EXPECT_EQ(e.target, spring);
  EXPECT_EQ(e.owner, leader);
  EXPECT_EQ(spring->Check(&in, 0, 0, 1), 0);
  EXPECT_EQ(e.countdown, 5) << "registered again";
  // The test alone marks it inside and clears the mark first; the check
  // that follows every test clears it again.
  EXPECT_EQ(spring->HitTest(&in, 0, 1), 0);
  EXPECT_EQ(spring->inside, 1u);
  const Vec4 out = At(5, 0, 1);
  EXPECT_EQ(spring->HitTest(&out, 0, 1), 0);
  EXPECT_EQ(spring->inside, 0u);
}

// The box answers 0 even when it fires, so its effect has to be read from the centre and the
// character. Moving the centre to -100000 is what makes it fire only once, and this happens with
// or without a character of that name.
TEST_F(TriggerVolumeTest, AnEnemyBoxWakesItsCharacterOnceForTheControlledCharacterOnly) {
  for (const bool withCharacter : {true, false}) {
    SCOPED_TRACE(withCharacter ? "with its character" : "without it");
    Sleeper* goblin = withCharacter ? new Sleeper("goblin") : nullptr;
    auto* v = new CEventEnemyBox();
    v->SetTarget("goblin", 3, 4, 5, "ANI_WAKE");
    // In square mode the radius is a half side. The point (1.9, -1.9) is about 2.69 from the
    // centre, outside a circle of 2 but inside the square.
    v->SetSquareMode(1);
    std::vector<float> shape{0, 0, 0, 2, 3};
    shape.resize(kShapeArgs);
    v->SetShape(shape.data());
    const Vec4 in = At(1.9f, -1.9f, 1);
    // The character that is not controlled goes first, because the box would already be out of
    // play after the other one.
    EXPECT_EQ(v->Check(&in, 0, 0, 0), 0) << "another character";
    if (goblin != nullptr) {
      EXPECT_TRUE(goblin->updates.empty());
    }
    EXPECT_EQ(v->centre.x, 0.0f);

    EXPECT_EQ(v->Check(&in, 0, 0, 1), 0);
    EXPECT_EQ(v->centre.x, -100000.0f) << "out of play";
    EXPECT_TRUE(Events().empty());
    if (goblin != nullptr) {
      EXPECT_EQ(Xyz(*goblin->GetPos()), (std::vector<float>{3, 4, 5}));
      EXPECT_EQ(goblin->updates, (std::vector<std::vector<int32_t>>{{0, 1, 0}}));
      EXPECT_EQ(goblin->animation, "ANI_WAKE");
      EXPECT_EQ(goblin->animationArgs, (std::vector<int32_t>{-1, 1}));
      EXPECT_EQ(v->Check(&in, 0, 0, 1), 0);
      EXPECT_EQ(goblin->updates.size(), 1u) << "once";
      // The character must be gone before the second pass, which needs a search for that name to
      // find nobody.
      delete goblin;
    }
    delete v;
  }

  // In mode 0 it is a turned box.
  auto* box = new CEventEnemyBox();
  // Turned by 90 degrees, the long half extent of 4 lies along y. The point at x 3 is then 3
  // across a half width of 1 and misses, while the point at y 3 is on the long side.
  std::vector<float> shape{0, 0, 0, 4, 1, 2, 90, 0, 0};
  box->SetShape(shape.data());
  const Vec4 across = At(3, 0, 1), along = At(0, 3, 1);
  EXPECT_EQ(box->HitTest(&across, 0, 1), 0);
  EXPECT_EQ(box->centre.x, 0.0f);
  // The hit test itself does the waking and the move, so it must not be called on this kind as a
  // harmless question.
  EXPECT_EQ(box->HitTest(&along, 0, 1), 0);
  EXPECT_EQ(box->centre.x, -100000.0f);
  // Long names are cut to their fields.
  box->SetTarget(std::string(40, 'g').c_str(), 0, 0, 0, std::string(40, 'a').c_str());
  // Both fields hold 32 bytes with the terminator, so 31 characters of the 40 remain.
  EXPECT_EQ(std::string(box->characterName), std::string(31, 'g'));
  EXPECT_EQ(std::string(box->animationName), std::string(31, 'a'));
}

// While the pick-up asks, the controlled character inside is a hit whatever the stop flag, the
// parameter or a linked object say. With no question the answer is 0, and the prompt shows only if
// the stop flag is clear, the parameter is not 0 and nothing is linked.
TEST_F(TriggerVolumeTest, AnItemBoxAnswersThePickUpOrShowsTheExaminePrompt) {
  const struct {
    const char* what;
    uint32_t query, stop, prompt;
    bool linked;
    int32_t controlled, hit;
    uint32_t touched;
    bool balloon;
  } cases[] = {
      {"the pick-up asks", 1, 0, 1, false, 1, 1, 1, false},
      {"the pick-up asks, stop flag set", 1, 1, 0, true, 1, 1, 1, false},
      {"another character", 1, 0, 1, false, 0, 0, 0, false},
      {"the prompt", 0, 0, 1, false, 1, 0, 0, true},
      {"a stop flag", 0, 1, 1, false, 1, 0, 0, false},
      {"prompt parameter 0", 0, 0, 0, false, 1, 0, 0, false},
      {"already acting on an object", 0, 0, 1, true, 1, 0, 0, false},
  };
  // One box serves all rows, so its latch carries over and the order of the rows matters. The
  // first row enters, the second is still inside, and the third clears the latch. That leaves a
  // single talk label at the end.
  auto* box = Volume<CEventItemBox>({0, 0, 0, 2, 2, 2});
  EXPECT_EQ(box->param, 1u) << "item boxes stay off the mover's list";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    main.ItemBoxQueryFlag = c.query;
    main.ItemBoxTouched = 0;
    game.EventStateBits = c.stop;
    box->SetParam(c.prompt);
    // The leader is linked to itself, since the test only needs a pointer that is not null.
    leader->motion.linked = c.linked ? leader : nullptr;
    main.balloons.promptOwnerA = nullptr;
    const Vec4 in = At(1, 1, 1);
    EXPECT_EQ(box->Check(&in, 0, 0, c.controlled), c.hit);
    EXPECT_EQ(main.ItemBoxTouched, c.touched);
    EXPECT_EQ(main.balloons.promptOwnerA, c.balloon ? leader : nullptr);
    EXPECT_EQ(box->param, 1u) << "the parameter goes to the prompt";
  }
  // The link and the state bits are put back so that the tear-down does not see the last row's
  // values.
  leader->motion.linked = nullptr;
  game.EventStateBits = 0;
  EXPECT_EQ(Events(), std::vector<std::string>{"ev:in"}) << "the talk label on the one entering hit";
}

// The special kinds derive from the plain ones, so a plain kind is proved by a cast that works and
// a second one that fails. Codes that name no special kind, such as 0 and 16384, give the base
// class itself.
TEST_F(TriggerVolumeTest, TheFactoryMakesEachKindAndInitClearsItsShape) {
  const struct {
    uint32_t code;
    bool (*is)(CEventChrMgr*);
  } cases[] = {
      {256, [](CEventChrMgr* v) { return dynamic_cast<CEventBox*>(v) != nullptr && dynamic_cast<CEventItemBox*>(v) == nullptr; }},
      {512, [](CEventChrMgr* v) { return dynamic_cast<CEventCircle*>(v) != nullptr && dynamic_cast<CEventPACircle*>(v) == nullptr; }},
      {1024, [](CEventChrMgr* v) { return dynamic_cast<CEventItemBox*>(v) != nullptr; }},
      {2048, [](CEventChrMgr* v) { return dynamic_cast<CEventBox2*>(v) != nullptr && dynamic_cast<CEventEnemyBox*>(v) == nullptr; }},
      {4096, [](CEventChrMgr* v) { return dynamic_cast<CEventPACircle*>(v) != nullptr; }},
      {8192, [](CEventChrMgr* v) { return dynamic_cast<CEventEnemyBox*>(v) != nullptr; }},
      {16384, [](CEventChrMgr* v) { return typeid(*v) == typeid(CEventChrMgr); }},
      {0, [](CEventChrMgr* v) { return typeid(*v) == typeid(CEventChrMgr); }},
  };
  const Vec4 origin = At(0, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    CEventChrMgr* v = CreateEventChr(c.code);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(c.is(v));
    EXPECT_EQ(v->kind, 0u) << "the spawner sets the kind word";
    std::vector<float> shape{0, 0, 0, 1, 1, 1, 0, 0, 0};
    v->SetShape(shape.data());
    // With the parameter at 0 the item box has no prompt to show when the test below hits it.
    v->SetParam(0);
    const int32_t before = v->HitTest(&origin, 0, 1);
    // Only the three plain shapes answer a hit at the origin. The prompt circle and the enemy box
    // answer 0 by nature, and the item box does so because no pick-up is asking.
    EXPECT_EQ(before, c.code == 256 || c.code == 512 || c.code == 2048 ? 1 : 0);
    // Both words are set first, so the zeros afterwards can only come from Init.
    v->inside = v->disabled = 1;
    EXPECT_EQ(v->Init(), 1);
    EXPECT_EQ(v->inside, 0u);
    EXPECT_EQ(v->disabled, 0u);
    EXPECT_EQ(v->param, c.code == 1024 ? 1u : 0u);
    // The origin would not do here, as a shape of size zero may still contain it. This point lay
    // inside the old shape and is outside the cleared one.
    const Vec4 off = At(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(v->HitTest(&off, 0, 0), 0) << "the shape is cleared";
    delete v;
  }
}

// The array is filled with one kind and then asked for another, which shows that the kinds share
// the same limited room and that the factory answers null instead of a volume without a slot.
TEST_F(TriggerVolumeTest, TheFactoryAnswersNullWhenTheObjectArrayIsFull) {
  std::vector<CArrangeBase*> filler;
  while (CEventChrMgr* v = CreateEventChr(256)) filler.push_back(v);
  EXPECT_FALSE(filler.empty());
  EXPECT_EQ(CreateEventChr(512), nullptr);
  // The slots are given back so that later tests can create objects again.
  for (CArrangeBase* v : filler) delete v;
}

TEST_F(TriggerVolumeTest, AnEventNodeCarriesItsBoxWithItsNode) {
  ModelNode* map = NewArenaModel("MAP", "map");
  ModelNode* lift = AddNamedChild(map, "lift01");
  MatTranslation(lift->m_world, 1.0f, 2.0f, 3.0f);
  // Binding looks for the node in the current map's models, so the test model has to be placed
  // there first.
  main.mapRecord.models[0] = map;
  // The wanted record is the second one, so a search that takes the first record without comparing
  // names is noticed.
  std::vector<EventBoxRecord> records(2);
  std::strcpy(records[1].name, "ride");
  records[1].sizeX = 4.0f;
  records[1].sizeY = 5.0f;
  records[1].height = 6.0f;
  records[1].angle = 0.5f;
  records[1].entered = 1;
  // The table borrows the vector's memory, which is why it is replaced by an empty one before the
  // test ends.
  main.evBox.records = records.data();
  main.evBox.count = 2;

  auto* node = new CEvNode();
  // The "@" form finds "lift01" from the start of its name alone. The bind still fails, because it
  // needs both the node and the box.
  EXPECT_EQ(node->Bind("@lift", "nothing"), 0);
  EXPECT_EQ(node->node, lift) << "whichever was found stays";
  EXPECT_EQ(node->box, nullptr);
  // With only half of the pair bound, an update leaves the records alone.
  EXPECT_EQ(node->Update(0, 1, 0), 0);
  EXPECT_EQ(records[1].centre[0], 0.0f);

  EXPECT_EQ(node->Bind("lift01", "ride"), 1);
  // A successful bind copies the node's position at once, without waiting for the first update.
  EXPECT_EQ(records[1].centre[2], 3.0f);
  // Updates follow the node's world position and write nothing but the centre. Size, angle and the
  // entered word belong to the file and to the checks, and must survive the move.
  for (float z : {7.0f, -2.5f}) {
    MatTranslation(lift->m_world, -1.0f, 0.25f, z);
    EXPECT_EQ(node->Update(0, 1, 0), 0);
    EXPECT_EQ(records[1].centre[0], -1.0f);
    EXPECT_EQ(records[1].centre[1], 0.25f);
    EXPECT_EQ(records[1].centre[2], z);
    EXPECT_EQ(records[1].sizeX, 4.0f);
    EXPECT_EQ(records[1].sizeY, 5.0f);
    EXPECT_EQ(records[1].height, 6.0f);
    EXPECT_EQ(records[1].angle, 0.5f);
    EXPECT_EQ(records[1].entered, 1u);
  }
  // A good box name does not help when the node is missing.
  EXPECT_EQ(node->Bind("nowhere", "ride"), 0);
  // The node goes first, while the model and the record it points to still exist. The model's root
  // needs its own MemFree after ReleaseModel.
  delete node;
  main.evBox = EvBox{};
  main.mapRecord.models[0] = nullptr;
  ReleaseModel(map, 0);
  MemFree(map);
}

}  // namespace
