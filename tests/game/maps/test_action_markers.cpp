// Action markers: registration and lifetime, the choice by facing, touch and
// radius, prompts and their sound, the monster hold, playing the action out;
// and the command-mode notice clock with the focus sight.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actor/char_mgr.h"
#include "effect/effect_pools.h"
#include "effect/notice_popup.h"
#include "effect/target_sight.h"
#include "field/field_objects.h"
#include "graphics/device/graphic_system.h"
#include "render/sprite_math.h"
#include "shell/display.h"
#include "shell/frame_step.h"
#include "tests/game/scene/work_area_fixture.h"
#include "tests/support/actor_world.h"
#include "tests/support/effect_pools.h"
#include "tests/support/fake_char.h"
#include "tests/support/played_sounds.h"

namespace {

// A character that records the animations it is asked to play.
class Target : public FakeChar {
public:
  // Keeps the animation name and drops the two integers, so a test can compare the whole list with
  // plain strings.
  int ChangeAnimationByName(const char* name, int32_t, int32_t) override {
    played.emplace_back(name);
    return 1;
  }
  std::vector<std::string> played;
};

// Puts the leader at the origin with yaw 0 and gives each test the pools the markers draw on. A
// test registers markers, runs UpdateActionMarkers and reads the choice from main.currentAction
// and the look of each marker from the sight pool.
class ActionMarkerTest : public WorkAreaTest {
protected:
  void SetUp() override {
    WorkAreaTest::SetUp();
    SetMeasuredFrameRate(30.0f);
    // FindTargetSight searches this pool, so it has to exist before the first update that shows a
    // sight.
    ASSERT_TRUE(TargetSightPool.Create(32, "CTargetSight", kPoolBack));
    effects_ = std::make_unique<EffectPools>();
    pools_ = std::make_unique<ActorPools>();
    ASSERT_TRUE(pools_->Made());
    leader_.typeCode = 1;
    leader_.SetPos(0, 0, 0);
    game.ControlledCharacter = &leader_;
    // The targets stand at y -5, -10, -15 and -20, on the side the leader faces at yaw 0.
    for (int32_t i = 0; i < 4; ++i) targets_[i].SetPos(0, -5.0f * static_cast<float>(i + 1), 0);
  }
  void TearDown() override {
    // The leader is a member of the fixture, so the game must let go of the pointer before the
    // fixture is destroyed.
    game.ControlledCharacter = nullptr;
    TargetSightPool.Clear();
    effects_.reset();
    pools_.reset();
    WorkAreaTest::TearDown();
  }

  // Kind 0 registers an object prompt, 1 an area prompt, and 2 or more a gimmick prompt. The
  // gimmick call takes kind - 2, so kind 3 is passed as 1 and shows up again as 3 in
  // currentAction.kind. The radius matters to gimmicks alone; the other two calls do not receive
  // it.
  void Register(CCharMgr* object, Vec4 at, const char* label, int32_t kind = 0, float radius = 0.0f) {
    if (kind == 1)
      main.SetAreaActionPrompt(-1, &at, "box", label, object, &leader_);
    else if (kind >= 2)
      main.SetActionPrompt(-1, &at, "gimmick", label, object, "detail", nullptr, kind - 2, radius, &leader_);
    else
      main.SetObjectActionPrompt(-1, &at, "object", label, object, &leader_);
  }
  // The live sight of the name, or null.
  static TargetSight* FindTargetSight(const char* name) {
    // Returns the first sight with the name. The pointer belongs to the pool, so look it up again
    // after an update.
    for (uint32_t i = 0; i < TargetSightPool.count; ++i) {
      auto* sight = static_cast<TargetSight*>(TargetSightPool.items[i]);
      if (std::strcmp(sight->name, name) == 0) return sight;
    }
    return nullptr;
  }
  static int32_t SightKind(const char* name) {
    const TargetSight* s = FindTargetSight(name);
    // -99 stands for a missing sight, which keeps that failure apart from the kinds 11 and 12 the
    // tests expect.
    return s != nullptr ? s->kind : -99;
  }

  FakeChar leader_;
  Target targets_[4];
  std::unique_ptr<EffectPools> effects_;
  std::unique_ptr<ActorPools> pools_;
};

TEST_F(ActionMarkerTest, RegisteringFillsTheLastFreeEntryAndRefreshes) {
  Register(&targets_[0], {1, 2, 3, 0}, "PA_a");
  EXPECT_EQ(main.actionMarkers[9].countdown, 6);
  EXPECT_EQ(main.actionMarkers[9].target, &targets_[0]);
  EXPECT_STREQ(main.actionMarkers[9].sightName, "PA_a");
  Register(&targets_[0], {1, 2, 3, 0}, "PA_a");
  EXPECT_EQ(main.actionMarkers[9].countdown, 5) << "the same owner and target";
  // Entry 8 still at 0 shows that the repeat reused entry 9 and did not take a second one.
  EXPECT_EQ(main.actionMarkers[8].countdown, 0);
}

TEST_F(ActionMarkerTest, MarkersLapseSixTicksAfterTheirLastRegistration) {
  Register(&targets_[0], {0, -5, 0, 0}, "PA_a");
  // The entry starts at 6 and is not registered again, so it is still chosen after five updates;
  // the sixth brings it to 0 and the choice is dropped.
  for (int32_t tick = 1; tick <= 5; ++tick) {
    main.UpdateActionMarkers();
    EXPECT_EQ(main.currentAction.target, &targets_[0]) << tick;
  }
  main.UpdateActionMarkers();
  EXPECT_EQ(main.actionMarkers[9].countdown, 0);
  EXPECT_EQ(main.currentAction.target, nullptr);
}

TEST_F(ActionMarkerTest, AtEqualDistanceTheOneInFrontWins) {
  // Facing (0, -1) with yaw 0.
  Register(&targets_[0], {0, 5, 0, 0}, "PA_behind");
  // Both markers lie 5 units from the leader, so distance cannot decide. The order of registration
  // is the same in both halves of the test, so it cannot explain the changed winner either.
  Register(&targets_[1], {0, -5, 0, 0}, "PA_front");
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, &targets_[1]);
  // The chosen marker gets sight kind 11 at size 2.0, the one passed over kind 12 at 1.75.
  EXPECT_EQ(SightKind("PA_front"), 11);
  EXPECT_EQ(FindTargetSight("PA_front")->size, 2.0f);
  EXPECT_EQ(SightKind("PA_behind"), 12);
  EXPECT_EQ(FindTargetSight("PA_behind")->size, 1.75f);

  // Half a turn makes the leader face (0, 1), which puts the marker at y 5 in front.
  leader_.motion.yaw = 3.14159265f;  // turned round
  Register(&targets_[0], {0, 5, 0, 0}, "PA_behind");
  Register(&targets_[1], {0, -5, 0, 0}, "PA_front");
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, &targets_[0]);
}

TEST_F(ActionMarkerTest, RadiusLimitsTheChoiceAboveATenth) {
  Register(&targets_[0], {0, -100, 0, 0}, "PA_far", 2, 2.5f);
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, nullptr) << "outside its radius";
  // PA_far is still counting down here, so the second update has both markers at the same spot and
  // the radius alone tells them apart.
  Register(&targets_[1], {0, -100, 0, 0}, "PA_any", 2, 0.1f);
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, &targets_[1]) << "a radius of 0.1 asks no distance";
}

TEST_F(ActionMarkerTest, TouchPicksTheNearestOnScreenWithin32Pixels) {
  GraphicSystem& gs = GetGlobalObject()->kernel;
  gs.screen_width = 480;
  gs.screen_height = 272;
  gs.ratio_x = gs.ratio_y = 1.0f;
  // The screen width is shared state; it is kept here and put back at the end for the tests that
  // follow.
  const int32_t oldWidth = GetScreenWidth();
  SetScreenWidth(480);
  // The markers are projected with the game camera's matrices.
  main.camera.blocks[0].SetIdentity();
  main.camera.GetViewMatrix()->SetIdentity();
  const Vec4 a{-0.5f, 0.0f, 0.5f, 1.0f}, b{0.5f, 0.0f, 0.5f, 1.0f};
  float sa[4] = {}, sb[4] = {};
  WorldToScreen(&a.x, sa, &main.camera.blocks[0], main.camera.GetViewMatrix());
  WorldToScreen(&b.x, sb, &main.camera.blocks[0], main.camera.GetViewMatrix());
  // With more than 64 pixels between them, no tap can be within 32 pixels of both markers, so each
  // case has one possible answer.
  ASSERT_GT(sb[0] - sa[0], 64.0f);
  TouchGesture& touch = GetGlobalObject()->gesture;
  touch.tapped = 1;
  // The taps fall 10 pixels left of b, 31 pixels right of a, which is just inside the limit, and
  // 33 pixels left of a, which is just outside it and farther still from b.
  const struct {
    float x;
    CCharMgr* expected;
  } cases[] = {{sb[0] - 10, &targets_[1]}, {sa[0] + 31, &targets_[0]}, {sa[0] - 33, nullptr}};
  for (const auto& c : cases) {
    touch.tapX = c.x;
    // The tap takes the height of marker a, leaving the horizontal distance to decide.
    touch.tapY = sa[1];
    Register(&targets_[0], a, "PA_a");
    Register(&targets_[1], b, "PA_b");
    main.UpdateActionMarkers();
    EXPECT_EQ(main.currentAction.target, c.expected) << c.x;
    EXPECT_EQ(main.currentAction.touchChosen, c.expected != nullptr ? 1 : 0);
  }
  // The gesture lives in the global object, so the tap must not stay set after the test.
  touch.tapped = 0;
  SetScreenWidth(oldWidth);
}

TEST_F(ActionMarkerTest, PromptSoundOnlyForANewTarget) {
  PlayedSounds sounds(game.soundTable);
  // Clears the record first, so the returned ids are those of this one update. The marker goes
  // where the object stands.
  const auto tick = [&](CCharMgr* object) {
    sounds.Clear();
    Register(object, *object->GetPos(), "PA_x");
    main.UpdateActionMarkers();
    return sounds.Ids();
  };
  EXPECT_EQ(tick(&targets_[0]), std::vector<int32_t>{27});
  EXPECT_EQ(tick(&targets_[0]), std::vector<int32_t>{});
  // Ends the first marker at once; otherwise targets_[0], nearer at 5 units against 10, would
  // still be a candidate.
  for (auto& e : main.actionMarkers) e.countdown = 0;
  EXPECT_EQ(tick(&targets_[1]), std::vector<int32_t>{27});
  EXPECT_EQ(GetNoticeCount(), 1) << "the prompt line is queued once";
}

TEST_F(ActionMarkerTest, NearMonsterLeavesOnlyGimmickPrompts) {
  auto* monster = new CCharMgr;  // the pools delete it
  ASSERT_NE(monster, nullptr);
  monster->kind = 4;
  monster->status.hp = 10.0f;
  // At 7.5 units the monster is inside the 8 unit limit that the last part of the test steps over
  // with 8.5.
  monster->SetPos(7.5f, 0, 0);
  const auto expire = [&] {
    for (auto& e : main.actionMarkers) e.countdown = 0;
  };
  Register(&targets_[0], {0, -5, 0, 0}, "PA_box", 1);
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, nullptr);
  // The box is refused as the action but keeps its sight, in the kind of a marker not chosen.
  EXPECT_EQ(SightKind("PA_box"), 12);

  expire();
  Register(&targets_[1], {0, -5, 0, 0}, "PA_evatk", 3);
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, &targets_[1]);
  EXPECT_EQ(main.currentAction.kind, 3);
  EXPECT_STREQ(main.currentAction.detail, "detail");

  expire();
  monster->SetPos(8.5f, 0, 0);
  Register(&targets_[0], {0, -5, 0, 0}, "PA_box", 1);
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.target, &targets_[0]) << "beyond 8 units";
}

// The leader has started the action on target 0, 7.5 units away.
class PlayOutTest : public ActionMarkerTest {
protected:
  // Sets the state of an action already under way and runs one update. That update takes the
  // leader from step 100 to 101 and sets the wait, so what the action does at its end comes with a
  // later update.
  void Start(int32_t character, int32_t kind, float distance) {
    leader_.typeCode = character;
    leader_.actionStep = 100;
    leader_.actionWait = 3.0f;
    targets_[0].SetPos(0, -distance, 0);
    game.EventStateBits |= 0x400;
    main.currentAction.started = 1;
    main.currentAction.target = &targets_[0];
    main.currentAction.kind = kind;
    main.UpdateActionMarkers();
  }
};

TEST_F(PlayOutTest, WaitsByCharacter) {
  // Characters 3 and 5 wait longer from farther away and 1 tick when close, while character 1
  // waits 1 tick even at 30 units.
  const struct {
    int32_t character;
    float distance;
    int32_t wait;
  } cases[] = {{3, 7.5f, 5}, {3, 0.5f, 1}, {5, 11.0f, 20}, {5, 0.2f, 1}, {1, 30.0f, 1}};
  for (const auto& c : cases) {
    // Kind 2 has no effect of its own when it ends, so the loop can start it repeatedly without
    // leaving events behind.
    Start(c.character, 2, c.distance);
    EXPECT_EQ(main.currentAction.wait, c.wait) << c.character << " at " << c.distance;
    EXPECT_EQ(leader_.actionStep, 101);
    EXPECT_EQ(leader_.actionWait, 0.0f);
  }
}

TEST_F(PlayOutTest, EachKindEndsItsOwnWay) {
  // Kind 1: the box with its event lock lifted and its event asked for with the leader.
  auto* box = new CObjTBox;  // the pools delete it
  ASSERT_NE(box, nullptr);
  box->keyItem = -2;
  std::strcpy(box->talkLabel, "tbox:open");
  Start(1, 1, 3.0f);
  // Start always aims at targets_[0], so the box has to be put in after it and before the update
  // that plays the action out.
  main.currentAction.target = box;
  main.UpdateActionMarkers();
  EXPECT_EQ(leader_.motion.linked, box);
  EXPECT_EQ(box->keyItem, -1);
  EXPECT_STREQ(game.eventNames[0], "tbox:open");
  EXPECT_EQ(game.eventCallers[0], &leader_);

  // Kind 3: the gimmick falls.
  targets_[0].status.hp = 5.0f;
  // Character 1 has a wait of 1, so a single further update is enough to reach the end of the
  // action.
  Start(1, 3, 3.0f);
  main.UpdateActionMarkers();
  EXPECT_EQ(targets_[0].status.hp, 0.0f);
  EXPECT_EQ(targets_[0].played, std::vector<std::string>{"ANI_DEAD"});

  // Kind 0: the target's event without an object; kind 2: nothing.
  std::strcpy(targets_[0].talkLabel, "obj:talk");
  Start(1, 0, 3.0f);
  main.UpdateActionMarkers();
  // Landing in slot 1, right after the box's event in slot 0, also shows that the gimmick's fall
  // asked for no event.
  EXPECT_STREQ(game.eventNames[1], "obj:talk");
  EXPECT_EQ(game.eventCallers[1], nullptr);
  Start(1, 2, 3.0f);
  main.UpdateActionMarkers();
  EXPECT_EQ(game.eventNames[2][0], '\0');

  // With no wait left and no gimmick animation, the action ends.
  main.UpdateActionMarkers();
  EXPECT_EQ(main.currentAction.started, 0);
  EXPECT_EQ(main.currentAction.target, nullptr);
  // Start set this bit; the end of the action has to clear it along with the target.
  EXPECT_EQ(game.EventStateBits & 0x400, 0u);
}

TEST_F(ActionMarkerTest, CommandModeNoticeEndsAtClock70) {
  main.commandModeNotice = 1;
  // The clock starts at 1, so 69 updates bring it to 70, and the next one resets it to 0.
  for (int32_t tick = 1; tick < 70; ++tick) main.UpdateTargetFocus();
  EXPECT_EQ(main.commandModeNotice, 70);
  main.UpdateTargetFocus();
  EXPECT_EQ(main.commandModeNotice, 0);
  EXPECT_EQ(main.commandModeClock, 0.0f);
}

TEST_F(ActionMarkerTest, FocusSightOverALiveMonster) {
  targets_[0].kind = 4;
  targets_[0].motion.activityLevel = 1.0f;
  targets_[0].status.hp = 3.0f;
  targets_[0].displayId = 42;
  main.focusObject = &targets_[0];
  main.UpdateTargetFocus();
  // The sight's name is built from displayId padded to five digits: 42 gives ifm00042.
  ASSERT_NE(FindTargetSight("ifm00042"), nullptr);
  EXPECT_EQ(FindTargetSight("ifm00042")->size, 2.0f);
  EXPECT_EQ(main.focusObject, &targets_[0]);

  targets_[0].motion.activityLevel = 0.0f;
  main.UpdateTargetFocus();
  EXPECT_EQ(main.focusObject, nullptr) << "vanished";

  // The activity level is restored first, so that the second loss of focus can come from the HP
  // and the fade alone.
  targets_[0].motion.activityLevel = 1.0f;
  main.focusObject = &targets_[0];
  targets_[0].status.hp = 0.0f;
  targets_[0].motion.deathFade = 0.0f;
  main.UpdateTargetFocus();
  EXPECT_EQ(main.focusObject, nullptr) << "gone from sight";
}

}  // namespace
