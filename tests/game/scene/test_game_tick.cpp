// The game scene's tick: its steps' order and branch conditions.
#include <gtest/gtest.h>

#include "actor/screen_effects.h"
#include "effect/notice_popup.h"
#include "graphics/texture/movie_player.h"
#include "graphics/texture/mmv3.h"
#include "menu/camp_menu.h"
#include "model/model_node.h"
#include "platform/input/key_codes.h"
#include "render/post_filter.h"
#include "game/scene/play_services.h"
#include "tests/support/effect_pools.h"
#include "tests/support/game_scene_fixture.h"
#include "ui/window_draw.h"
#include "ui/window_tick.h"

namespace {

using namespace platform::input;
using GameTickTest = GameSceneTest;

TEST_F(GameTickTest, TheEventStepRunsOnEveryTickOfAFrameButTheFirst) {
  // The post-frame update runs the event queue once a frame; later ticks of
  // a four-tick frame run it themselves. A step of the queue allows the
  // event to step again.
  AddLeader();
  for (int tick = 0; tick < 4; ++tick) {
    game.eventStepAllowed = 0;
    PollInput();
    EXPECT_EQ(game.GameCalc(tick == 3 ? 1 : 0, tick == 0 ? 1 : 0), 1);
    EXPECT_EQ(game.eventStepAllowed, tick == 0 ? 0 : 1) << tick;
  }
}

TEST_F(GameTickTest, WithoutALeaderATickEndsAfterTheMoneyClampWithFalse) {
  EffectPools effects;
  PopupQueueAddText(3, "line");
  TickWindow* bystander = TickWindow::Make(nullptr);
  main.PartyMoney = 12345678;
  main.overlay.target = 10.0f;  // an overlay fading in would step
  EXPECT_EQ(Frame(4), std::vector<int>{0});  // the frame's ticks end at once
  EXPECT_EQ(main.PartyMoney, 9999999u);
  EXPECT_EQ(game.flags.words[4975], 9999999u) << "the money check sees the clamped amount";
  EXPECT_EQ(main.overlay.current, 0.0f) << "the overlay does not step";
  EXPECT_EQ(bystander->updateCount, 0) << "the window pool's pass did not run";
  EXPECT_EQ(GetNotice(0)->timer, 0.0f) << "the notice queue did not run";
}

TEST_F(GameTickTest, BranchesByFlag408TheWindowAndTheBigMap) {
  // Flag 408 skips the field, the window and the big map; a window beats
  // the big-map view; the common end runs in every case.
  struct Case {
    uint32_t flag408;
    bool window;
    uint32_t bigMap;
    int32_t windowUpdates;
    bool scrolls;
    int32_t fieldSteps;
  };
  const Case cases[] = {
      {1, true, 1, 0, false, 0},
      {0, true, 1, 1, false, 0},
      {0, false, 1, 0, true, 0},
      {0, false, 0, 0, false, 1},
  };
  TickChar* leader = AddLeader();
  EffectPools effects;
  // The current window is one the pool leaves alone, so that its updates are
  // the scene's; the pool's pass updates the other once a tick.
  for (const Case& c : cases) {
    // A window of the pool besides the current one; closing the menus
    // takes it along, so each case has its own.
    TickWindow* bystander = TickWindow::Make(nullptr);
    leader->poses = 0;
    PopupQueueFreeAll();
    PopupQueueAddText(3, "line");
    game.flags.words[408] = c.flag408;
    game.flags.words[434] = c.bigMap;
    TickWindow* current = nullptr;
    if (c.window) {
      current = TickWindow::Make(nullptr);
      current->poolUpdates = 0;
      main.window = current;
      main.windowKind = kWindowKindMenu;
    }
    const int32_t bystanderUpdates = bystander->updateCount;
    bystander->drawPending = 0;  // drawn since
    game.soundTable.listenerOrigin[0] = -1.0f;
    // A scroll, even a still one, brings the look-at point back into the
    // view limits.
    main.bigMapBounds[0] = main.bigMapBounds[1] = 0.0f;
    main.bigMapBounds[2] = main.bigMapBounds[3] = 10.0f;
    main.camera.lookAt = Vec4{20.0f, 20.0f, 0.0f, 1.0f};
    // Closing message windows and a closing choice menu fade by one step
    // a tick.
    for (MsgWindow& w : main.messageWindows) w.openProgress = 5.0f;
    game.scriptMenu.fade = 5.0f;
    // A portrait moving 1 a tick and a panel opening over 4 ticks.
    PortraitTableInit(&game.portraits);
    PictureLayersInit(&game.pictureLayers, &game.portraits);
    PortraitCreate(&game.portraits, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0);
    PortraitAnimate(&game.portraits, 0, 1, 10.0f, 0.0f, 0.0f, 0.0f, 10);
    const float corners[4] = {};
    PanelCreate(&game.pictureLayers, 1, corners, corners, 0, 0, 0.0f, 0.0f, 4);
    EXPECT_EQ(Frame(), std::vector<int>{1});
    EXPECT_EQ(game.portraits.portraits[0].x, 1.0f) << "the portraits stepped once";
    EXPECT_EQ(game.pictureLayers.panels[0].openCount, 1) << "the panels stepped once";
    if (current != nullptr) {
      EXPECT_EQ(current->updateCount, c.windowUpdates);
    }
    EXPECT_EQ(main.camera.lookAt.x == 10.0f && main.camera.lookAt.y == 10.0f, c.scrolls);
    EXPECT_EQ(leader->poses, c.fieldSteps) << "the second update pass";
    for (const MsgWindow& w : main.messageWindows) EXPECT_EQ(w.openProgress, 4.0f) << "each message window stepped";
    EXPECT_EQ(bystander->updateCount, bystanderUpdates + 1) << "the window pool's pass";
    EXPECT_EQ(GetNotice(0)->timer, 1.0f) << "the notice queue ran once";
    EXPECT_EQ(game.scriptMenu.fade, 4.0f) << "the choice menu stepped once";
    // The listener stays where it was while the big map is up.
    EXPECT_EQ(game.soundTable.listenerOrigin[0] == -1.0f, c.bigMap == 1) << c.flag408 << c.window;
    if (c.window) main.CloseMenuWindow();
  }
}

TEST_F(GameTickTest, TheListenerSitsBehindTheLookAtPointAlongTheCameraOffset) {
  AddLeader();
  // The camera holds its target there (it follows nothing), so the tick's
  // update keeps its look-at point.
  CameraSystem& cam = main.camera;
  cam.SetFollowPoint(nullptr, nullptr);
  cam.lookAt = cam.targetPoint = cam.acceptedLookAt = Vec4{100.0f, 200.0f, 50.0f, 0.0f};
  main.camera.current.distance = 10.0f;
  main.camera.current.elevation = 0.0f;
  main.camera.current.direction = 0.0f;
  Frame();
  const SoundTable& t = game.soundTable;
  EXPECT_FLOAT_EQ(t.listenerOrigin[0], 100.0f);
  EXPECT_FLOAT_EQ(t.listenerOrigin[1], 192.0f);
  EXPECT_FLOAT_EQ(t.listenerOrigin[2], 50.0f);
  EXPECT_FLOAT_EQ(t.listenerFront[1], 1.0f);
}

TEST_F(GameTickTest, AMessageWindowFreezesAllButFieldObjectsThatRunAndFrozenUpdaters) {
  TickChar* leader = AddLeader();
  static ModelNode model{};
  struct Case {
    uint32_t kind;
    int32_t runsFrozen;
    bool hasModel;
    float x;
    int32_t updates;
  };
  const Case cases[] = {
      {0x8 | 0x1, 1, true, 0.0f, 1},       // a field object that keeps running
      {0x8 | 0x1, 0, true, 0.0f, 0},       // one that does not
      {0x8 | 0x1, 1, false, 0.0f, 0},      // without its model
      {0x8 | 0x1, 1, true, -50001.0f, 0},  // parked
      {0x8 | 0x1, 1, true, -50000.0f, 1},  // at the parking line it still plays
      {0x8000 | 0x2, 0, false, 0.0f, 1},   // updates while frozen
      {0x8000 | 0x8, 0, true, 0.0f, 0},    // a field object answers for itself
      {0x4, 1, true, 0.0f, 0},             // a monster stays still
  };
  std::vector<TickChar*> objects;
  for (const Case& c : cases) {
    TickChar* o = AddChar(c.kind, c.x);
    o->runsFrozen = c.runsFrozen;
    o->motion.model = c.hasModel ? &model : nullptr;
    objects.push_back(o);
  }
  main.messageWindows[0].active = 1;
  TriggerLatch[0] = 1;
  EnemyGaugeListReset(&main.enemyGauges);
  main.enemyGauges.entries[0] = {.character = nullptr, .state = 1, .shownRatio = 0.0f, .lastRatio = 0.0f,
                                  .holdTimer = 0.0f, .removeTimer = 100.0f, .slide = 0.0f, .rowOffset = 0.0f,
                                  .order = 0, .isBoss = 0u, .distSq = 0.0f};
  // The clock runs; a hit-stop shows each game-speed step by its count.
  game.flags.words[537] = 1;
  main.hitStopCount = 100;
  Frame();
  EXPECT_EQ(main.holdBits & 0x1, 1u);
  EXPECT_EQ(TriggerLatch[0], 0u);
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i]->updates, cases[i].updates) << i;
  EXPECT_EQ(game.flags.words[514], 0u) << "the frozen field's step holds the clock";
  EXPECT_EQ(main.enemyGauges.entries[0].removeTimer, 1.0f) << "the frozen field's gauges hold: removal starts over";
  EXPECT_EQ(leader->updates, 0) << "no first update pass";
  // The second pass: every object but the parked one with a model.
  int32_t poses = leader->poses;
  for (const TickChar* o : objects) poses += o->poses;
  EXPECT_EQ(poses, 8);
  // Held now, and at entry of the next tick: the game-speed timers wait.
  EXPECT_EQ(main.hitStopCount, 100);

  main.messageWindows[0].active = 0;
  Frame();
  EXPECT_EQ(main.holdBits, 0u);
  EXPECT_EQ(game.flags.words[514], 1u) << "the field's step runs the clock";
  EXPECT_EQ(leader->updates, 1) << "the first update pass";
  EXPECT_EQ(main.hitStopCount, 100) << "held at entry";
  Frame();
  EXPECT_EQ(main.hitStopCount, 99);
}

// The current menu "TOP", opened from "UNDER", which waits on the stack.
struct StackedMenus {
  TickWindow* under;
  TickWindow* top;
};
StackedMenus OpenOverAnother(GameMain& main, int32_t* ended) {
  TickWindow* under = TickWindow::Make(ended, "UNDER");
  TickWindow* top = TickWindow::Make(ended, "TOP");
  under->SetActive(0, 0, 1);
  under->Show(0, 0, 1);
  main.windowStack[0] = under;
  main.windowStackCount = 1;
  main.window = top;
  main.windowKind = kWindowKindMenu;
  main.menuOpen = 2;
  return {under, top};
}

TEST_F(GameTickTest, AClosingWindowReopensTheOneUnderIt) {
  AddLeader();
  int32_t ended = 0;
  const auto [under, top] = OpenOverAnother(main, &ended);
  top->RequestClose();

  Frame();
  EXPECT_EQ(main.window, under);
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(main.windowKind, kWindowKindMenu);
  EXPECT_EQ(under->visible, 1);
  EXPECT_EQ(under->active, 1);
  EXPECT_EQ(under->enabled, 1);
  EXPECT_EQ(under->refreshes, 1);
  EXPECT_EQ(top->visible, 0);
  EXPECT_EQ(top->deleteMark, 1) << "the closed window fades out";
  // No longer the scene's, it is the pool's to finish: five more updates of
  // its fade-out, then it is released and deleted.
  for (int32_t tick = 2; tick <= 6; ++tick) {
    Frame();
    EXPECT_EQ(ended, 0) << tick;
  }
  Frame();
  EXPECT_EQ(ended, 1) << "the closed window is freed";

  // Its own close, with nothing under it, closes the window kind.
  under->Show(0, 1, 1);
  MenuOpenedByScript = 5;
  Frame();
  EXPECT_EQ(main.window, nullptr);
  EXPECT_EQ(main.windowKind, 0);
  EXPECT_EQ(main.menuOpen, 0);
  EXPECT_EQ(MenuOpenedByScript, 0);
  // Drawn, it is the pool's at the next pass.
  DrawAllWindows(nullptr, nullptr, nullptr);
  Frame();
  EXPECT_EQ(ended, 2);
}

// A menu that is no longer created ends the menus at once: the ones waiting
// under it close with it and leave the stack, so that no later menu's close
// brings one of them back.
TEST_F(GameTickTest, AMenuThatEndsTheMenusClosesTheOnesUnderItToo) {
  AddLeader();
  int32_t ended = 0;
  const auto [under, top] = OpenOverAnother(main, &ended);
  top->created = 0;

  Frame();
  EXPECT_EQ(main.window, nullptr);
  EXPECT_EQ(main.windowKind, 0);
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(main.windowStack[0], nullptr);
  EXPECT_EQ(under->deleteMark, 1);
  for (int32_t tick = 0; tick < 8 && ended < 2; ++tick) {
    DrawAllWindows(nullptr, nullptr, nullptr);
    Frame();
  }
  EXPECT_EQ(ended, 2) << "both are freed";
}

// Started by the camp's exit, the return eases the backdrop colour from its
// start back to white in a straight line over its 30 ticks, then ends.
TEST_F(GameTickTest, TheColourReturnEasesTheBackdropBackToWhiteOverItsLength) {
  AddLeader();
  int32_t ended = 0;
  main.window = TickWindow::Make(&ended, "CAMP");
  main.windowKind = kWindowKindMenu;
  main.menuOpen = 2;
  GameMain::ColourReturn& r = main.colourReturn;
  r = {.colour = {0.0f, 135.0f, 255.0f}, .start = {0.0f, 135.0f, 255.0f}, .step = 0.0f, .on = 1, .length = 30.0f};
  const struct {
    int32_t tick;
    float red, green, blue;
    uint8_t on;
  } cases[] = {{1, 8.5f, 139.0f, 255.0f, 1}, {15, 127.5f, 195.0f, 255.0f, 1}, {29, 246.5f, 251.0f, 255.0f, 1},
               {30, 255.0f, 255.0f, 255.0f, 0}, {31, 255.0f, 255.0f, 255.0f, 0}};
  int32_t tick = 0;
  for (const auto& c : cases) {
    while (tick < c.tick) {
      Frame();
      ++tick;
    }
    EXPECT_FLOAT_EQ(r.colour[0], c.red) << "tick " << c.tick;
    EXPECT_FLOAT_EQ(r.colour[1], c.green) << "tick " << c.tick;
    EXPECT_FLOAT_EQ(r.colour[2], c.blue) << "tick " << c.tick;
    EXPECT_EQ(r.on, c.on) << "tick " << c.tick;
  }
  EXPECT_FLOAT_EQ(r.step, 30.0f) << "an ended return no longer counts";

  // Without a length it ends at once, at white; off, it leaves the colour.
  r = {.colour = {9.0f, 9.0f, 9.0f}, .start = {40.0f, 0.0f, 0.0f}, .step = 0.0f, .on = 1, .length = 0.0f};
  Frame();
  EXPECT_EQ(r.on, 0);
  EXPECT_FLOAT_EQ(r.colour[0], 255.0f);
  r.colour[0] = 7.0f;
  Frame();
  EXPECT_FLOAT_EQ(r.colour[0], 7.0f);
}

TEST_F(GameTickTest, ANullStackEntryLeavesTheDepthLoweredAndTheWindowClosing) {
  AddLeader();
  int32_t ended = 0;
  TickWindow* w = TickWindow::Make(&ended);
  main.windowStack[0] = nullptr;
  main.windowStackCount = 1;
  main.window = w;
  main.windowKind = kWindowKindMenu;
  w->RequestClose();
  main.hitStopCount = 100;  // each game-speed step takes one

  Frame();
  EXPECT_EQ(main.windowStackCount, 0);
  EXPECT_EQ(main.window, w);
  EXPECT_EQ(w->deleteMark, 1);
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(main.hitStopCount, 99);
  // Still showing: it fades out first, 6, 7, 8, 9, 10, and is gone at the
  // next update.
  for (int32_t tick = 2; tick <= 6; ++tick) {
    Frame();
    EXPECT_EQ(main.window, w) << tick;
  }
  EXPECT_EQ(main.hitStopCount, 94);
  Frame();
  EXPECT_EQ(main.window, nullptr);
  EXPECT_EQ(main.hitStopCount, 94) << "the tick that closes the window kind skips the timers";
  DrawAllWindows(nullptr, nullptr, nullptr);
  Frame();
  EXPECT_EQ(ended, 1);
}

TEST_F(GameTickTest, AWindowWithUpdatesOffIsLeftAlone) {
  AddLeader();
  int32_t ended = 0;
  TickWindow* w = TickWindow::Make(&ended);
  w->RequestClose();
  main.window = w;
  main.windowKind = kWindowKindMenu;
  game.EventStateBits = 0x200;
  main.sceneMulState[1][0] = 0.0f;
  Frame();
  EXPECT_EQ(w->updateCount, 0);
  EXPECT_EQ(w->drawPending, 1) << "drawn as it is";
  EXPECT_EQ(main.window, w);
  EXPECT_EQ(main.sceneMulState[1][0], 30.0f) << "the tint steps under the window";
  main.CloseMenuWindow();
  game.EventStateBits = 0;
}

TEST_F(GameTickTest, TheBigMapScrollsByTheDragOrZoomsByTheTouchHeight) {
  // The eye height runs from 100 to 300, so one zoom step is 200 / 40 = 5;
  // the view limits leave the scroll free.
  TickChar* leader = AddLeader();
  game.flags.words[434] = 1;
  main.mapRecord.heightMin = 100;
  main.mapRecord.heightMax = 300;
  main.bigMapBounds[0] = main.bigMapBounds[1] = -1000.0f;
  main.bigMapBounds[2] = main.bigMapBounds[3] = 1000.0f;
  TouchGesture& g = game.global->gesture;
  struct Case {
    uint32_t drag;
    float startX, dx, dy, touchY;
    float x, y, z;  // the look-at point after the tick, from (0, 0, 150)
  };
  const Case cases[] = {
      {kGestureIdle, 0, 0, 0, 0, 0.0f, 0.0f, 150.0f},
      // Left of 448: the delta x -10, rounded, then x 0.05 (y negated).
      {kGestureContinuing, 448.0f, 1.26f, -2.0f, 0, -13 * 0.05f, -20 * 0.05f, 150.0f},
      // Right of it: the touch height picks the eye height 152 between the
      // limits; the 2.0 left to go becomes two zoom steps.
      {kGestureContinuing, 449.0f, 5.0f, 5.0f, 193.6f, 0.0f, 0.0f, 160.0f},
      {kGestureBegan, 460.0f, 0, 0, 0.0f, 0.0f, 0.0f, 300.0f},    // above the top: the highest
      {kGestureBegan, 460.0f, 0, 0, 400.0f, 0.0f, 0.0f, 100.0f},  // below: the lowest
  };
  for (const Case& c : cases) {
    g.dragState = c.drag;
    g.dragStartX = c.startX;
    g.dragDX = c.dx;
    g.dragDY = c.dy;
    g.touchY = c.touchY;
    main.camera.lookAt = Vec4{0.0f, 0.0f, 150.0f, 1.0f};
    leader->poses = 0;
    Frame();
    EXPECT_FLOAT_EQ(main.camera.lookAt.x, c.x) << c.startX;
    EXPECT_FLOAT_EQ(main.camera.lookAt.y, c.y) << c.startX;
    EXPECT_FLOAT_EQ(main.camera.lookAt.z, c.z) << c.startX;
    EXPECT_EQ(leader->poses, 0) << "the field does not step";
  }
  g.dragState = kGestureIdle;
}

TEST_F(GameTickTest, BackOrTheMapKeyClosesTheBigMapAndPutsTheLookAtPointBack) {
  AddLeader();
  for (const uint32_t key : {DIK_X, DIK_M}) {
    SCOPED_TRACE(key);
    game.flags.words[434] = 1;
    main.savedLookAt = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    main.camera.lookAt = Vec4{9.0f, 9.0f, 9.0f, 1.0f};
    // A scroll would have pulled the point into these limits.
    main.bigMapBounds[0] = main.bigMapBounds[1] = 5.0f;
    main.bigMapBounds[2] = main.bigMapBounds[3] = 10.0f;
    Hold(key, true);
    Frame();
    EXPECT_EQ(game.flags.words[434], 0u);
    EXPECT_EQ(main.camera.lookAt.x, 1.0f) << "no scroll after the close";
    EXPECT_EQ(main.camera.lookAt.y, 2.0f);
    EXPECT_EQ(main.camera.lookAt.z, 3.0f);
    ASSERT_FALSE(Queued().empty());
    EXPECT_EQ(Queued().back(), (std::pair<uint32_t, uintptr_t>{45, 0}));
    Hold(key, false);
    Frame();
  }
}

TEST_F(GameTickTest, SceneServicesEveryTick) {
  TickChar* leader = AddLeader();
  (void)leader;
  main.PartyMoney = 10000000;
  main.sceneTintTarget = 0x00FF8000;  // red 255, green 128, blue 0
  main.voiceCooldowns[2][5] = 2;
  main.voiceCooldowns[9][11] = 1;
  main.actionCountdown = 1.5f;
  Frame();
  EXPECT_EQ(main.PartyMoney, 9999999u);
  EXPECT_FLOAT_EQ(main.sceneTint[0], 0.05f);
  EXPECT_FLOAT_EQ(main.sceneTint[1], 0.05f * 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(main.sceneTint[2], 0.0f);
  EXPECT_FLOAT_EQ(main.sceneTint[3], 0.05f);
  EXPECT_EQ(main.voiceCooldowns[2][5], 1);
  EXPECT_EQ(main.voiceCooldowns[9][11], 0);
  EXPECT_FLOAT_EQ(main.actionCountdown, 0.5f);
  Frame(2);
  EXPECT_FLOAT_EQ(main.sceneTint[0], 1.0f - 0.95f * 0.95f * 0.95f);
  EXPECT_EQ(main.voiceCooldowns[2][5], 0);
  EXPECT_EQ(main.actionCountdown, 0.0f);
}

TEST_F(GameTickTest, TheLeaderBlinkCountsDownUnlessPlayIsBlocked) {
  AddLeader();
  struct Case {
    uint32_t stateBits;
    uint32_t flag406;
    uint8_t gameOver;
    float after;
  };
  for (const Case c : {Case{0, 0, 0, 13.0f}, Case{0x1, 0, 0, 0.0f}, Case{0x400, 0, 0, 0.0f},
                       Case{0, 1, 0, 0.0f}, Case{0, 0, 2, 0.0f}}) {
    game.EventStateBits = c.stateBits;
    game.flags.words[406] = c.flag406;
    main.gameOverState = c.gameOver;
    main.leaderBlink = 14.0f;
    Frame();
    EXPECT_EQ(main.leaderBlink, c.after) << c.stateBits << " " << c.flag406;
  }
}

TEST_F(GameTickTest, FlagCountdownsTakeOneEachWholeTickOfSteps) {
  AddLeader();
  // Flag 3500 counts (low byte 0), 3789 too, 3600 is paused (low byte 1),
  // 3501 has reached 0.
  game.flags.words[3500] = 3u << 8;
  game.flags.words[3789] = 1u << 8;
  game.flags.words[3600] = (3u << 8) | 1;
  game.flags.words[3790] = 3u << 8;
  SetMeasuredFrameRate(60.0f);
  const uint32_t expected3500[] = {3u << 8, 2u << 8, 2u << 8, 1u << 8};
  for (uint32_t want : expected3500) {
    Frame();
    EXPECT_EQ(game.flags.words[3500], want);
  }
  EXPECT_EQ(game.flags.words[3789], 0u);
  EXPECT_EQ(game.flags.words[3600], (3u << 8) | 1);
  EXPECT_EQ(game.flags.words[3790], 3u << 8);
  Frame(4);
  EXPECT_EQ(game.flags.words[3500], 0u);
  EXPECT_EQ(game.flags.words[3789], 0u);
}

TEST_F(GameTickTest, PartyChangeQueuesTheLeaderSwitchOnce) {
  // The control call records the press; the tick queues command 33 with 0
  // for the next member and 4 for the previous one.
  TickChar* leader = AddLeader();
  for (const auto& [mark, value] : {std::pair{1, 0u}, std::pair{2, 4u}}) {
    leader->onControl = [this, mark] { main.leaderChangeRequest = mark; };
    game.global->atode_kinds[kAtodeImmediateSlot][0] = 0;
    Frame();
    EXPECT_EQ(Queued(), (std::vector<std::pair<uint32_t, uintptr_t>>{{33, value}}));
    EXPECT_EQ(main.leaderChangeRequest, 0);
  }
}

TEST_F(GameTickTest, EveryTickBuildsTheHudAndCountsTheSlotFlashes) {
  AddLeader();
  // A slot's flash counts down once a tick: three ticks of a fast-forward
  // frame take three steps off it.
  for (MemberBlock& block : main.members) block.shortcuts[0] = -1;
  main.keyPrompts.time[0] = 5.0f;
  main.keyPrompts.size[0] = 20.0f;
  Frame(3);
  EXPECT_EQ(main.hudReady, 1);
  EXPECT_EQ(main.keyPrompts.time[0], 2.0f);
  // A tick that is not the frame's last builds too.
  main.hudReady = 0;
  PollInput();
  EXPECT_EQ(game.GameCalc(0, 1), 1);
  EXPECT_EQ(main.hudReady, 1);
  EXPECT_EQ(main.keyPrompts.time[0], 1.0f);
  // Not while a window is open.
  int32_t ended = 0;
  main.window = TickWindow::Make(&ended);
  main.windowKind = kWindowKindMenu;
  main.hudReady = 0;
  Frame(2);
  EXPECT_EQ(main.hudReady, 0);
  EXPECT_EQ(main.keyPrompts.time[0], 1.0f) << "the single tick took one step; the window ticks none";
  main.CloseMenuWindow();
}

TEST_F(GameTickTest, AnEndedSceneMovieIsClosedOnItsPhaseOneTick) {
  AddLeader();
  auto* player = static_cast<Mmv3Player*>(MemAllocBack(sizeof(Mmv3Player), "mmv3"));
  player->Init();
  player->playing = 1;
  main.moviePlayers[0] = SceneMoviePlayer{player, -1, 0, 0, 0};
  Frame();  // phase 1, still playing
  EXPECT_EQ(main.moviePlayers[0].phase, 1);
  player->playing = 0;  // it ends on a phase-0 tick: kept for one more tick
  Frame();
  EXPECT_EQ(main.moviePlayers[0].player, player);
  Frame();
  EXPECT_EQ(main.moviePlayers[0].player, nullptr);
  EXPECT_EQ(main.moviePlayers[0].texture, -1);
  Frame();
  EXPECT_EQ(main.moviePlayers[0].phase, 1) << "a closed player no longer toggles";
}

// The sustained zap that "StartZapping" starts climbs to its strength over
// its ramp and, once "StopZapping" stops it, falls back; each tick it
// restarts effect B for two ticks at q = level / ramp x strength and
// effect A for ten at q squared. The zap pass draws while either runs.
TEST_F(GameTickTest, TheSustainedZapDrivesBothEffectsUpItsRampAndDown) {
  AddLeader();
  float a = 0.0f, b = 0.0f;
  EXPECT_FALSE(ZapStrengths(main.zap, &a, &b)) << "nothing runs before the start";
  StartZapping(&main.zapping, 4, 0.8f);
  EXPECT_EQ(main.IsZapActive(), 1);
  const float qs[] = {0.2f, 0.4f, 0.6f, 0.8f, 0.8f};
  for (const float q : qs) {
    Frame();
    EXPECT_FLOAT_EQ(main.zap.strengthB, q);
    EXPECT_EQ(main.zap.durationB, 2);
    EXPECT_EQ(main.zap.counterB, 0);
    EXPECT_EQ(main.zap.textures[2], -1);
    EXPECT_FLOAT_EQ(main.zap.strengthA, q * q);
    EXPECT_EQ(main.zap.durationA, 10);
    EXPECT_FLOAT_EQ(main.zap.offsetXA, 0.0f);
    EXPECT_TRUE(ZapStrengths(main.zap, &a, &b));
  }
  StopZapping(&main.zapping, 2);
  Frame();
  EXPECT_FLOAT_EQ(main.zap.strengthB, 0.4f) << "one of two ticks down";
  Frame();
  // Level 0: nothing restarts; B runs out after its two ticks, A after ten.
  EXPECT_EQ(main.zap.counterB, 1);
  EXPECT_EQ(main.zap.counterA, 1);
  Frame();
  EXPECT_EQ(main.zap.durationB, 0);
  EXPECT_EQ(main.zap.strengthB, 0.0f);
  EXPECT_EQ(main.zap.durationA, 10);
  Frame(8);
  EXPECT_EQ(main.zap.durationA, 0);
  EXPECT_EQ(main.zap.counterA, 0);
  EXPECT_FALSE(ZapStrengths(main.zap, &a, &b)) << "the plain copy takes over";
}

}  // namespace
