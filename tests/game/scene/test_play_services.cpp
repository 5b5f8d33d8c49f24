// The play services of the game scene's tick: held items, the checkpoint,
// the leader's timers and menus, fast-forward, lights, hit combos and gauges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actor/char_light.h"
#include "actor/game_state.h"
#include "actor/voices.h"
#include "effect/effect_pools.h"
#include "effect/target_sight.h"
#include "input/key_binding.h"
#include "model/model_node.h"
#include "platform/input/key_codes.h"
#include "menu/memory_battle.h"
#include "game/scene/play_services.h"
#include "shell/system_data.h"
#include "tests/support/game_scene_fixture.h"
#include "tests/support/played_sounds.h"
#include "tests/support/window_params.h"
#include "ui/menu_window.h"

namespace {

using namespace platform::input;
using Queue = std::vector<std::pair<uint32_t, uintptr_t>>;

class PlayServicesTest : public GameSceneTest {
protected:
  const char* OpenWindowName() const {
    return main.window != nullptr ? static_cast<CKrQuiWindowBase*>(main.window)->params.name : "";
  }
  void CloseWindow() {
    main.CloseMenuWindow();
    main.windowKind = 0;
  }
  void ClearQueue() { game.global->atode_kinds[kAtodeImmediateSlot][0] = 0; }

  // Menus opened by name are plain windows.
  ScopedPlainMenus plainMenus_{game};
};

TEST_F(PlayServicesTest, TheShrinkItemTakesTenTicksOfStepsAlsoAtSixtyFramesASecond) {
  TickChar* leader = AddLeader();
  TickChar* down = AddMember(1, 1);
  down->status.hp = 0.5f;  // under 1: no animation
  TickChar* other = AddMember(2, 2);
  main.ActiveFieldItem = 736;
  SetMeasuredFrameRate(60.0f);
  for (int i = 0; i < 19; ++i) Frame();
  EXPECT_GT(main.partyEffectScale, 0.3f);
  Frame();
  EXPECT_FLOAT_EQ(main.partyEffectScale, 0.3f);
  Frame();
  EXPECT_FLOAT_EQ(main.partyEffectScale, 0.3f);
  // The party is drawn at that size.
  EXPECT_FLOAT_EQ(PartyDrawScale(), 0.3f);
  EXPECT_EQ(leader->animations, std::vector<std::string>{"ANI_SMALL"});
  EXPECT_EQ(other->animations, std::vector<std::string>{"ANI_SMALL"});
  EXPECT_TRUE(down->animations.empty());

  main.ActiveFieldItem = -1;
  Frame();
  EXPECT_EQ(leader->animations, (std::vector<std::string>{"ANI_SMALL", "ANI_BIG"}));
  EXPECT_FLOAT_EQ(main.partyEffectScale, 1.0f - 0.95f * 0.7f);
  for (int i = 0; i < 19; ++i) Frame();
  EXPECT_FLOAT_EQ(main.partyEffectScale, 1.0f);
  EXPECT_EQ(leader->animations.size(), 2u);
}

// The shrinking key item (field item 736), used as the item menu uses it,
// brings the camera down to the party's size over the shrink's ten ticks:
// the look-at point sits 0.3 as far from the followed point towards the
// eye, and the tilt terms are pulled (0.25 and 0.75 of the distance and
// field-of-view share, in camera mode 0).
TEST_F(PlayServicesTest, TheShrinkingItemBringsTheCameraDownToThePartysSize) {
  TickChar* leader = AddLeader();
  std::vector<ItemRecord> records(kItemRecordCount);
  game.items.records = records.data();
  records[22].kind = 127;  // a key item
  records[22].attrs[0] = {45, 736};
  main.itemCounts[22] = 1;
  Vec4 feet{10.0f, 20.0f, 0.0f, 1.0f};
  main.camera.SetFollowPoint(&feet, leader);
  CameraSystem& cam = main.camera;
  // The look-at point's horizontal offset from the followed point.
  const auto lead = [&cam, &feet] { return std::hypot(cam.targetPoint.x - feet.x, cam.targetPoint.y - feet.y); };
  for (int i = 0; i < 40; ++i) Frame();
  const float full = lead();
  ASSERT_GT(full, 0.5f);
  EXPECT_EQ(cam.tiltFovAdd, 0.0f);
  EXPECT_EQ(cam.tiltHeightAdd, 0.0f);

  EXPECT_EQ(UseItem(main, 22, nullptr), 0);
  EXPECT_EQ(main.ActiveFieldItem, 736);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(leader->animations, std::vector<std::string>{"ANI_SMALL"});
  // The eye itself moves a little as the tilt terms settle.
  EXPECT_NEAR(lead() / full, 0.3f, 0.02f);
  const float q = std::min(1.0f, cam.GetDistance() / 14.0f) / std::max(1.0f, cam.GetFOV() / 0.69813f);
  EXPECT_NEAR(cam.tiltFovAdd, -0.25f * q, 1e-3f);
  EXPECT_NEAR(cam.tiltHeightAdd, -0.75f * q, 1e-3f);

  // Put away: back to full size.
  EXPECT_EQ(UseItem(main, 22, nullptr), 0);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(lead() / full, 1.0f, 0.02f);
  EXPECT_NEAR(cam.tiltFovAdd, 0.0f, 1e-3f);
  game.items.records = nullptr;
}

// While the area item (735) is in effect the party characters say nothing.
TEST_F(PlayServicesTest, TheAreaItemSilencesThePartysVoices) {
  TickChar* leader = AddLeader();
  PlayedSounds sounds(game.soundTable);
  main.ActiveFieldItem = 735;
  HeldItemEffects(game, main);
  EXPECT_EQ(PlayCharVoice(leader, 12, -1, -1), -1);
  main.ActiveFieldItem = -1;
  HeldItemEffects(game, main);
  EXPECT_EQ(PlayCharVoice(leader, 12, -1, -1), 12);
}

TEST_F(PlayServicesTest, TheAreaItemQueuesCommand41OnEnteringAndOnLeaving) {
  AddLeader();
  struct Case {
    uint32_t flag409, flag546, stateBits, flag563;
    bool on;
  };
  const Case cases[] = {
      {0, 0, 0, 0, true},     {1, 0, 0, 0, false},    {1, 1, 0, 0, true},
      {0, 0, 0x100, 0, false}, {0, 0, 0x100, 1, true},
  };
  for (const Case& c : cases) {
    game.flags.words[409] = c.flag409;
    game.flags.words[546] = c.flag546;
    game.flags.words[563] = c.flag563;
    game.EventStateBits = c.stateBits;
    main.ActiveFieldItem = 735;
    ClearQueue();
    HeldItemEffects(game, main);
    HeldItemEffects(game, main);  // held on: nothing more
    EXPECT_EQ(main.areaItemMark, c.on ? 1 : 0) << c.flag409 << c.stateBits;
    const Queue toggled = c.on ? Queue{{41, 0}} : Queue{};
    EXPECT_EQ(Queued(), toggled) << c.flag409 << c.stateBits;
    main.ActiveFieldItem = -1;
    ClearQueue();
    HeldItemEffects(game, main);
    EXPECT_EQ(main.areaItemMark, 0);
    EXPECT_EQ(Queued(), toggled);
  }
}

// Every tick: set while flag 546 is with tool 735 and either the state bit
// 0x100 is clear or flag 563 is set.
TEST_F(PlayServicesTest, RestrictedModeFollowsFlag546AndTool735EveryTick) {
  AddLeader();
  const struct {
    uint32_t flag546;
    int16_t tool;
    uint32_t stateBits, flag563;
    int32_t mode;
  } rows[] = {
      {1, 735, 0, 0, 1},     {0, 735, 0, 0, 0},     {2, 735, 0, 0, 1}, {1, 736, 0, 0, 0},
      {1, -1, 0, 0, 0},      {1, 735, 0x100, 0, 0}, {1, 735, 0x100, 1, 1},
  };
  for (const auto& r : rows) {
    game.flags.words[546] = r.flag546;
    game.flags.words[563] = r.flag563;
    game.EventStateBits = r.stateBits;
    main.ActiveFieldItem = r.tool;
    Frame();
    EXPECT_EQ(main.restrictedMode, r.mode) << r.flag546 << " " << r.tool << " " << r.stateBits << " " << r.flag563;
  }
  game.flags.words[546] = game.flags.words[563] = 0;
  game.EventStateBits = 0;
  main.ActiveFieldItem = -1;
}

TEST_F(PlayServicesTest, TheCheckpointIsTakenOnlyInQuietPlay) {
  AddLeader();
  static ScriptFunc* const kRunning = reinterpret_cast<ScriptFunc*>(16);
  struct Case {
    uint32_t flag437, flag406;
    bool eventRuns;
    uint32_t queued;
    bool taken;
  };
  const Case cases[] = {
      {1, 0, false, 0, true}, {0, 0, false, 0, false}, {1, 1, false, 0, false},
      {1, 0, true, 0, false}, {1, 0, false, 1, false},
  };
  for (const Case& c : cases) {
    game.flags.words[437] = c.flag437;
    game.flags.words[438] = 0;
    game.flags.words[406] = c.flag406;
    game.scriptId = c.eventRuns ? 3 : -1;
    game.scriptFunc = c.eventRuns ? kRunning : nullptr;
    game.eventPending = c.queued;
    std::memset(main.checkpointImage, 0, 4);
    RetryCheckpointRequest(game, main);
    EXPECT_EQ(game.flags.words[438], c.taken ? 1u : 0u);
    EXPECT_EQ(game.flags.words[437], c.taken ? 0u : c.flag437);
    // The checkpoint image begins with its version word once taken.
    EXPECT_EQ(main.checkpointImage[1], c.taken ? 0x09 : 0x00);
  }
  game.scriptId = -1;
  game.scriptFunc = nullptr;
  game.eventPending = 0;

  // Game over: the field step asks for no checkpoint.
  game.flags.words[437] = 1;
  main.gameOverState = 1;
  std::memset(main.checkpointImage, 0, 4);
  Frame();
  EXPECT_EQ(main.checkpointImage[1], 0x00);
  EXPECT_EQ(main.gameOverState, 1) << "the game over waits for its event";
}

TEST_F(PlayServicesTest, PlayTimersCountUpWhileABossLivesAndStopAtTheCap) {
  AddLeader();
  TickChar* boss = AddChar(4);
  game.currentBoss = boss;
  main.timerMode = 1;
  game.flags.words[447] = 1799998;
  game.flags.words[544] = 1;
  game.flags.words[545] = 1799999;
  Frame(3);
  EXPECT_EQ(game.flags.words[447], 1799999u);
  EXPECT_EQ(game.flags.words[545], 1799999u);

  // Flag 446 counts too; a fallen boss stops the clock.
  main.timerMode = 0;
  game.flags.words[446] = 1;
  game.flags.words[447] = 10;
  Frame();
  EXPECT_EQ(game.flags.words[447], 11u);
  boss->status.hp = 0.0f;
  Frame();
  EXPECT_EQ(game.flags.words[447], 11u);
  game.currentBoss = nullptr;
}

TEST_F(PlayServicesTest, TheCountdownFiresItsEventOnceAtExactlyZero) {
  AddLeader();
  game.EventStateBits = 0;
  main.timerMode = 2;
  game.flags.words[447] = 2;
  std::strcpy(main.timerEvent, "sys:timeup");
  Frame();
  EXPECT_EQ(game.flags.words[447], 1u);
  EXPECT_EQ(game.eventWrite, 0u);
  Frame();
  EXPECT_EQ(game.flags.words[447], 0u);
  EXPECT_EQ(game.eventWrite, 1u);
  EXPECT_STREQ(game.eventNames[0], "sys:timeup");
  EXPECT_EQ(main.timerEvent[0], '\0');
  Frame(3);
  EXPECT_EQ(game.eventWrite, 1u);

  // A script that sets the timer to 0 fires nothing.
  std::strcpy(main.timerEvent, "sys:timeup");
  Frame(2);
  EXPECT_EQ(game.eventWrite, 1u);
  EXPECT_STREQ(main.timerEvent, "sys:timeup");
}

TEST_F(PlayServicesTest, GuardHeldBlocksMenuPressesButNotTouchRequests) {
  AddLeader();
  main.mapRecord.models[2] = reinterpret_cast<ModelNode*>(&main);  // only tested for null
  struct Case {
    uint8_t key;
    int32_t request;
    const char* window;
    uint32_t bigMap;
  };
  const Case cases[] = {
      {DIK_V, -1, "CAMPMENU", 0},
      {DIK_I, -1, "ITEMMENUTOP", 0},
      {DIK_M, -1, "", 1},
      {0, 0, "CAMPMENU", 0},
      {0, 1, "", 1},
      {0, 2, "ITEMMENUTOP", 0},
      {0, 3, "ITEMMENUTOP", 0},
  };
  for (const bool guard : {false, true}) {
    for (const Case& c : cases) {
      Hold(DIK_F, guard);
      if (c.key != 0) Hold(c.key, true);
      if (c.request >= 0) main.menuRequests[c.request] = 1;
      Frame();
      const bool opens = !guard || c.key == 0;
      EXPECT_STREQ(OpenWindowName(), opens ? c.window : "") << int(c.key) << " " << c.request << " " << guard;
      EXPECT_EQ(game.flags.words[434], opens ? c.bigMap : 0u) << int(c.key) << " " << c.request << " " << guard;
      if (opens && c.window[0] != '\0') {
        EXPECT_EQ(main.menuOpen, 2);
        EXPECT_EQ(main.itemMenuOrigin, c.request == 3 ? 157 : (c.key == DIK_I || c.request == 2) ? 156 : 0);
      }
      EXPECT_EQ(main.menuRequests[0] + main.menuRequests[1], 0);
      CloseWindow();
      main.menuOpen = 0;
      main.itemMenuOrigin = 0;
      game.flags.words[434] = 0;
      for (int32_t& r : main.menuRequests) r = 0;
      if (c.key != 0) Hold(c.key, false);
      Frame();
    }
  }
  Hold(DIK_F, false);
}

// The item menu reads its page while it opens: the page each request asks
// for is there by then, and a menu that does not open leaves the page the
// player last used.
class PageReadingWindow : public CKrQuiWindowBase {
public:
  void Refresh() override {
    CKrQuiWindowBase::Refresh();
    pageSeen = GetGameMain()->itemMenuOrigin;
  }
  static inline int32_t pageSeen = -1;
};

TEST_F(PlayServicesTest, TheItemMenuOpensOnTheAskedPage) {
  AddLeader();
  ScopedMenuBlocks blocks(game, [](const char* name, float x, float y) -> CKrQuiWindowBase* {
    return MakeWindow<PageReadingWindow>(WindowBlock(name).At(x, y));
  });
  const struct {
    int32_t request;
    int32_t page;
  } cases[] = {{2, 156}, {3, 157}};
  for (const auto& c : cases) {
    main.itemMenuOrigin = 158;  // the inventory page, used last
    PageReadingWindow::pageSeen = -1;
    main.menuRequests[c.request] = 1;
    Frame();
    EXPECT_STREQ(OpenWindowName(), "ITEMMENUTOP") << c.request;
    EXPECT_EQ(PageReadingWindow::pageSeen, c.page) << c.request;
    EXPECT_EQ(main.itemMenuOrigin, c.page) << c.request;
    CloseWindow();
    main.menuOpen = 0;
    Frame();
  }
  ScopedMenuBlocks none(game, [](const char*, float, float) -> CKrQuiWindowBase* { return nullptr; });
  main.itemMenuOrigin = 158;
  main.menuRequests[3] = 1;
  Frame();
  EXPECT_EQ(main.window, nullptr);
  EXPECT_EQ(main.itemMenuOrigin, 158) << "no menu opened: the page last used stays";
}

// The item screen's block is missing from the layout table: its key and
// touch requests open nothing and leave play as it was, so the camp still
// opens after them.
TEST_F(PlayServicesTest, AMenuWhoseBlockIsMissingLeavesPlayGoingOn) {
  AddLeader();
  PlayedSounds sounds(game.soundTable);
  ScopedMenuBlocks blocks(game, [](const char* name, float x, float y) -> CKrQuiWindowBase* {
    return std::strcmp(name, "ITEMMENUTOP") == 0 ? nullptr : MakeWindow(WindowBlock(name).At(x, y));
  });
  for (const int32_t request : {-1, 2, 3}) {
    if (request < 0) Hold(DIK_I, true);
    if (request >= 0) main.menuRequests[request] = 1;
    Frame();
    EXPECT_EQ(main.window, nullptr) << request;
    EXPECT_EQ(main.windowKind, 0) << request;
    EXPECT_EQ(main.menuOpen, 0) << request;
    EXPECT_EQ(main.itemMenuOrigin, 0) << request;
    EXPECT_EQ(main.menuRequests[request < 0 ? 2 : request], 0) << "used up " << request;
    EXPECT_TRUE(sounds.Ids().empty()) << request;
    Hold(DIK_I, false);
    Frame();
    sounds.Tick();
  }
  Hold(DIK_V, true);
  Frame();
  Hold(DIK_V, false);
  EXPECT_STREQ(OpenWindowName(), "CAMPMENU");
  EXPECT_EQ(main.menuOpen, 2);
  EXPECT_EQ(sounds.Ids(), std::vector<int32_t>{51});
  CloseWindow();
  main.menuOpen = 0;
}

TEST_F(PlayServicesTest, MenusAreRefusedWhileTheTrioOrTheGuestIsDown) {
  TickChar* leader = AddLeader();
  TickChar* second = AddMember(1, 1);
  TickChar* third = AddMember(2, 2);
  struct Case {
    float hp[3];
    bool guest;
    float guestHp;
    bool opens;
  };
  const Case cases[] = {
      {{0, 0, 0}, false, 0, false},
      {{0, 0, 1}, false, 0, true},
      {{1, 0, 0}, true, 0, false},
      {{1, 0, 0}, true, 1, true},
  };
  TickChar* guest = AddMember(5, -1);
  for (const Case& c : cases) {
    leader->status.hp = c.hp[0];
    second->status.hp = c.hp[1];
    third->status.hp = c.hp[2];
    main.ActiveParty[3] = c.guest ? 5 : -1;
    guest->status.hp = c.guestHp;
    main.menuRequests[0] = 1;
    Frame();
    EXPECT_EQ(main.window != nullptr, c.opens) << c.hp[0] << c.hp[2] << c.guest;
    CloseWindow();
    main.menuOpen = 0;
    main.menuRequests[0] = 0;
  }
}

TEST_F(PlayServicesTest, TheCampButtonFlashesOnlyForLayoutsWithAButton) {
  AddLeader();
  for (int32_t layout = 0; layout <= 7; ++layout) {
    std::memset(main.hudFlash, 0, sizeof(main.hudFlash));
    game.padLayout = layout;
    main.menuRequests[0] = 1;
    Frame();
    ASSERT_NE(main.window, nullptr);
    for (int32_t b = 0; b < 8; ++b) {
      const bool lit = layout <= 3 && b == layout + 4;
      EXPECT_EQ(main.hudFlash[0][b], lit ? 10.0f : 0.0f) << layout << " " << b;
      EXPECT_EQ(main.hudFlash[1][b], lit ? 20.0f : 0.0f) << layout << " " << b;
    }
    CloseWindow();
    main.menuOpen = 0;
  }
}

TEST_F(PlayServicesTest, TheSystemMenuReplacesTheCampMenuOutsideTimeAttack) {
  AddLeader();
  struct Case {
    uint32_t f521, f522, f446;
    const char* name;
  };
  for (const Case c : {Case{0, 0, 0, "CAMPMENU"}, Case{1, 0, 0, "SYSTEMMENU"}, Case{0, 1, 0, "SYSTEMMENU"},
                       Case{1, 1, 1, "CAMPMENU"}}) {
    game.flags.words[521] = c.f521;
    game.flags.words[522] = c.f522;
    game.flags.words[446] = c.f446;
    main.menuRequests[0] = 1;
    Frame();
    EXPECT_STREQ(OpenWindowName(), c.name);
    EXPECT_EQ(game.autosaveAllowed, 1);
    CloseWindow();
    main.menuOpen = 0;
  }
}

TEST_F(PlayServicesTest, HoldingBackFastForwardsAnEventAndControlLatchesIt) {
  AddLeader();
  game.EventStateBits = 0x1 | 0x2;
  Hold(DIK_X, true);
  for (int i = 0; i < 45; ++i) Frame(1);
  EXPECT_EQ(main.ffHold, 45);
  for (int i = 0; i < 45; ++i) Frame(2);  // one count per frame, on its last tick
  EXPECT_EQ(main.ffHold, 90);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(main.ffHold, 120);
  Hold(DIK_X, false);
  Frame();
  EXPECT_EQ(main.ffHold, 0);

  // Settings byte 51: left Control latches; "Back" is then injected each tick.
  GetSystemData().SetByte(51, 1);
  Hold(29, true);
  Frame();
  EXPECT_EQ(main.ffTurbo, 1);
  EXPECT_EQ(main.ffControlCopy, 1);
  Hold(29, false);
  Frame();
  EXPECT_EQ(main.ffTurbo, 0);

  // Without both event bits, counter and latch are 0.
  main.ffHold = 50;
  main.ffTurbo = 1;
  game.EventStateBits = 0x1;
  Frame();
  EXPECT_EQ(main.ffHold, 0);
  EXPECT_EQ(main.ffTurbo, 0);
}

TEST_F(PlayServicesTest, TheLatchInjectsBackOnAPad) {
  ConnectPad();
  DestroyInput();
  Start();
  AddLeader();
  game.EventStateBits = 0x1 | 0x2;
  main.ffTurbo = 1;
  Frame();
  EXPECT_TRUE(IsActionTrigger("Back", 0));
}

TEST_F(PlayServicesTest, TheLightListTakesSixLightsInArrayOrder) {
  AddLeader();
  GetSystemData().SetByte(50, 1);
  static ModelNode nodes[4]{};
  for (int32_t i = 0; i < 4; ++i) {
    nodes[i].m_world.SetIdentity();
    nodes[i].m_world.m[12] = static_cast<float>(10 * i);
    nodes[i].m_world.m[13] = 5.0f;
  }
  nodes[3].m_world.m[12] = -20001.0f;  // off the map
  std::vector<TickChar*> owners;
  auto addOwner = [&](uint32_t kind, float factor, float x, std::vector<LightSetCalc> lights) {
    TickChar* o = AddChar(kind, x);
    o->lightFactor = factor;
    o->lightHeight = 7.0f;
    o->motion.lightCount = static_cast<int32_t>(lights.size());
    o->motion.lights = static_cast<LightSetCalc*>(MemAlloc(sizeof(LightSetCalc) * lights.size(), "light"));
    std::copy(lights.begin(), lights.end(), o->motion.lights);
    owners.push_back(o);
  };
  const Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
  // A light at the node in the colour, this frame's brightness, and whether
  // it ignores the hour.
  auto Light = [](ModelNode* node, Vec4 colour, float brightness, int32_t dayIndependent) {
    LightSetCalc l{};
    l.node = node;
    l.colourVector = colour;
    l.brightness = brightness;
    l.dayIndependent = dayIndependent;
    return l;
  };
  addOwner(0x2, 1.0f, 0.0f, {Light(&nodes[0], white, 1.0f, 1)});            // neither 0x1 nor 0x8
  addOwner(0x8, 0.005f, 0.0f, {Light(&nodes[0], white, 1.0f, 1)});          // factor too small
  addOwner(0x8, 1.0f, -60000.0f, {Light(&nodes[0], white, 1.0f, 1)});       // parked
  addOwner(0x8, 1.0f, 0.0f, {Light(&nodes[0], white, 0.00005f, 1), Light(&nodes[3], white, 1.0f, 1),
                              Light(&nodes[1], white, 0.5f, 0), Light(&nodes[2], white, 2.0f, 1)});
  Frame();
  ASSERT_EQ(main.charLightCount, 2);
  EXPECT_EQ(main.charLightPositions[0].x, 10.0f);
  EXPECT_EQ(main.charLightPositions[0].z, 8.0f);
  EXPECT_EQ(main.charLightColours[0].x, 0.5f);
  EXPECT_EQ(main.charLightPositions[1].x, 20.0f);
  EXPECT_EQ(main.charLightColours[1].y, 2.0f);
  EXPECT_EQ(main.charLightColours[2].x, 0.0f);

  // Flag 516 turns the unmarked ones off; more than six are cut at six.
  game.flags.words[516] = 1;
  Frame();
  EXPECT_EQ(main.charLightCount, 1);
  game.flags.words[516] = 0;
  for (int32_t i = 0; i < 3; ++i)
    addOwner(0x1, 1.0f, 0.0f, {Light(&nodes[1], white, 1.0f, 0), Light(&nodes[2], white, 1.0f, 0)});
  Frame();
  EXPECT_EQ(main.charLightCount, 6);

  GetSystemData().SetByte(50, 0);
  Frame();
  EXPECT_EQ(main.charLightCount, 0);
}

TEST_F(PlayServicesTest, HitChainsCloseSixtyTicksAfterTheLastHit) {
  game.time.GameTicks = 100.0f;
  ChainTally& chain = main.chainTally;
  struct Case {
    int32_t lastHit;
    bool cleared, folded;
  };
  for (const Case c : {Case{41, false, false}, Case{40, false, true}, Case{39, true, false}}) {
    chain = ChainTally{};
    chain.hits = 3;
    chain.lastHitTick = c.lastHit;
    chain.countB = 5;
    chain.bestB = 4;
    chain.countA = 12;
    chain.bestA = 9;
    chain.partyDamage = 30.0f;
    ChainTallyExpiry(game, main);
    EXPECT_EQ(chain.hits, c.cleared ? 0 : 3) << c.lastHit;
    EXPECT_EQ(chain.countB, c.folded || c.cleared ? 0 : 5) << c.lastHit;
    EXPECT_EQ(chain.bestB, c.cleared ? 0 : c.folded ? 5 : 4) << c.lastHit;
    EXPECT_EQ(chain.countA, c.folded || c.cleared ? 0 : 12) << c.lastHit;
    EXPECT_EQ(chain.bestA, c.cleared ? 0 : c.folded ? 12 : 9) << c.lastHit;
    EXPECT_EQ(chain.partyDamage, c.cleared ? 0.0f : 30.0f) << c.lastHit;
  }
  chain = ChainTally{};
  chain.recentGains[0][0] = 2;
  chain.recentGains[0][1] = 40;  // 60 ticks ago
  chain.recentGains[1][0] = 2;
  chain.recentGains[1][1] = 41;
  ChainTallyExpiry(game, main);
  EXPECT_EQ(chain.recentGains[0][0], 0);
  EXPECT_EQ(chain.recentGains[1][0], 2);
}

TEST_F(PlayServicesTest, TheMashGaugeByMode) {
  struct Case {
    int32_t mode, duration, maximum, rateMilli;
    int32_t presses;
    float value;   // after the ticks
    uint32_t flag;
    bool ended;
  };
  const Case cases[] = {
      // Mode 0: clamped to the maximum, then decays by the rate.
      {0, 10, 4, 500, 1, 0.5f, 125, false},
      {0, 10, 1, 0, 3, 1.0f, 1000, false},
      // Mode 1: falls by rate x maximum; reaching the maximum ends it.
      {1, 10, 4, 250, 1, 0.0f, 0, false},
      {1, 10, 1, 0, 1, 0.0f, 1000, true},
      // Mode 2: starts half full; falling to 0 ends it too.
      {2, 10, 4, 250, 0, 1.0f, 250, false},
      {2, 10, 4, 600, 0, 0.0f, 0, true},
      // The duration ends it.
      {2, 1, 4, 0, 0, 0.0f, 500, true},
      // No positive maximum: the ratio counts as 0.
      {0, 10, 0, 0, 1, 0.0f, 0, false},
  };
  for (const Case& c : cases) {
    SetEventAttack(main, c.mode, c.duration, 100, c.maximum, c.rateMilli);
    SetMouseButton(0, c.presses > 0);
    PollInput();
    for (int32_t i = 0; i < std::max(1, c.presses); ++i) MashGaugeStep(game, main);
    SetMouseButton(0, false);
    PollInput();
    EXPECT_EQ(game.flags.words[100], c.flag) << c.mode << " " << c.maximum << " " << c.rateMilli;
    EXPECT_EQ(main.mashGauge.duration == 0, c.ended) << c.mode << " " << c.maximum;
    if (!c.ended) {
      EXPECT_FLOAT_EQ(main.mashGauge.value, c.value) << c.mode << " " << c.maximum;
    }
  }
  // A duration below 1 runs one tick; a flag index of 5000 writes nothing.
  SetEventAttack(main, 0, 0, 5000, 4, 0);
  EXPECT_EQ(main.mashGauge.duration, 1);
  MashGaugeStep(game, main);
  EXPECT_EQ(main.mashGauge.duration, 0);
}

// A script's decay or rate may carry the gauge any distance: through the
// tick the value is held where its per mille still fits the flag, and a
// sound gauge below 0 is kept as it is.
TEST_F(PlayServicesTest, TheMashGaugeStaysWhereItsFlagCanHoldIt) {
  AddLeader();
  struct Case {
    int32_t mode, maximum, rateMilli, ticks;
    bool press;    // "Attack" pressed in the first tick
    int32_t flag;  // after the ticks
    float value;
  };
  const Case cases[] = {
      {1, 4, 250, 1, false, -249, -1.0f},
      {1, 4, 250, 3, false, -749, -3.0f},
      {1, 1000, 2000000000, 1, false, -2000000128, -2000000128.0f},  // the rate is a float
      {1, 1000, 2000000000, 3, false, -2147483008, -2147483000.0f},
      {1, 2147483647, 2147483647, 2, false, -2147483008, -4.611686e15f},
      {0, 1000, 2000000000, 1, true, -1999999, -1999999.0f},
      {0, 1000, 2000000000, 2, true, 2147483008, 2147483000.0f},
      {0, 1000, -2147483647 - 1, 2, true, 2147483008, 2147483000.0f},
  };
  for (const Case& c : cases) {
    SetEventAttack(main, c.mode, 100, 100, c.maximum, c.rateMilli);
    for (int32_t t = 0; t < c.ticks; ++t) {
      SetMouseButton(0, c.press && t == 0);
      Frame();
    }
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.maximum << " " << c.rateMilli << " " << c.ticks);
    EXPECT_EQ(static_cast<int32_t>(game.flags.words[100]), c.flag);
    EXPECT_FLOAT_EQ(main.mashGauge.value, c.value);
    SetMouseButton(0, false);
    PollInput();
  }
  main.mashGauge = MashGauge{};
}

TEST_F(PlayServicesTest, TheLeaderEffectGaugeByMode) {
  TickChar* leader = AddLeader();
  struct Case {
    int16_t mode;
    float strength;
    int32_t from;
    int32_t after1, after2;
  };
  const Case cases[] = {
      {1, 0, 0, 2, 4},     {1, 0, 53, 50, 50},   {2, 0, 98, 100, 100}, {3, 0, 5, 9, 13},
      {4, 190, 0, 4, 8},   {4, 190, 98, 100, 100}, {4, 30, 0, 0, 0},   {4, 0, 108, 100, 100},
      {0, 0, 20, 12, 4},   {7, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    leader->screenState = c.mode;
    leader->playClock = c.strength;
    main.leaderEffectGauge = c.from;
    LeaderEffectGaugeStep(game, main);
    EXPECT_EQ(main.leaderEffectGauge, c.after1) << c.mode << " " << c.from;
    LeaderEffectGaugeStep(game, main);
    EXPECT_EQ(main.leaderEffectGauge, c.after2) << c.mode << " " << c.from;
  }
  // Only a party character drives it.
  leader->kind = 2;
  leader->screenState = 1;
  main.leaderEffectGauge = 0;
  LeaderEffectGaugeStep(game, main);
  EXPECT_EQ(main.leaderEffectGauge, 0);
}

// The leader's own update under water: its screen state turns to 4 while
// the camera's eye is under the water's surface (a camera that follows
// nobody keeps its under-water byte as it is set here), and the ticks of
// play raise the warp gauge there, 4 a tick toward (play clock - 30) x
// 100 / 160 and at most 100; out of the water it falls by 8 a tick.
TEST_F(PlayServicesTest, UnderWaterTheLeadersUpdateRaisesTheWarpGauge) {
  TickChar* leader = AddLeader();
  leader->ownUpdate = true;
  main.camera.owner = nullptr;
  Frame(40);  // 40 ticks of play on dry land
  EXPECT_EQ(leader->screenState, 0);
  EXPECT_EQ(main.leaderEffectGauge, 0);
  main.camera.underWater = 1;
  Frame();
  EXPECT_EQ(leader->screenState, 4);
  EXPECT_EQ(main.leaderEffectGauge, 4);  // toward 6 at tick 41
  Frame(3);
  EXPECT_EQ(main.leaderEffectGauge, 8);  // 8 at tick 44
  Frame(200);
  EXPECT_EQ(main.leaderEffectGauge, 100);
  main.camera.underWater = 0;
  Frame(2);
  EXPECT_EQ(leader->screenState, 0);
  EXPECT_EQ(main.leaderEffectGauge, 84);
}

TEST_F(PlayServicesTest, ThePartyActionModeFollowsTheFirstSpecialMember) {
  TickChar* leader = AddLeader();
  TickChar* second = AddMember(1, 1);
  Frame();
  EXPECT_EQ(main.partyActionMode, 0) << "no member acts";
  second->actionState = 101;  // a special skill's action
  second->actionPhase = 1;
  Frame();
  EXPECT_EQ(main.partyActionMode, 2);
  EXPECT_EQ(second->actionTimer, 7.0f);
  EXPECT_EQ(leader->actionTimer, 0.0f);

  // A map change clears it, the game-speed requests and every special state.
  game.flags.words[406] = 2;
  main.gameSpeedRequest[0] = 5;
  main.gameSpeedTarget = 0.5f;
  PartyActionMode(game, main);
  EXPECT_EQ(main.partyActionMode, 0);
  EXPECT_EQ(second->actionState, -1);
  EXPECT_EQ(second->actionPhase, 0);
  EXPECT_EQ(main.gameSpeedRequest[0], 0);
  EXPECT_EQ(main.gameSpeedTarget, 1.0f);
}

TEST_F(PlayServicesTest, PartyRefreshHealsMembersAndTheStoredOnes) {
  TickChar* leader = AddLeader();
  main.MemberStatusStore.levelRecords[4].maxHp = 80.0f;
  main.MemberStatusStore.levelRecords[4].hp = 3.0f;
  main.members[4].ailments[0] = 7;
  game.flags.words[409] = 1;
  Frame();
  EXPECT_EQ(leader->heals, 1);
  EXPECT_EQ(main.MemberStatusStore.levelRecords[4].hp, 80.0f);
  EXPECT_EQ(main.members[4].ailments[0], 0);
}

TEST_F(PlayServicesTest, LockOnSightsMarkTheTargetsOfFightingAiMembers) {
  ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
  AddLeader();
  TickChar* ally = AddMember(1, 1);
  TickChar* monster = AddChar(0x4, 3.0f);
  monster->displayId = 42;
  for (int32_t i = 0; i < 8; ++i) monster->corners[i] = Vec4{(i & 1) ? 30.0f : -10.0f, (i & 2) ? 5.0f : -5.0f, 0, 1};
  ally->motion.target = monster;
  ally->aiMode = 2;
  ally->showSight = 1;
  Frame();
  ASSERT_EQ(TargetSightPool.count, 1u);
  const auto& sight = *static_cast<TargetSight*>(TargetSightPool.items[0]);
  EXPECT_STREQ(sight.name, "m00042");
  EXPECT_EQ(sight.size, 40.0f);  // the larger span of the target's box
  EXPECT_EQ(sight.position.x, 3.0f);
  // Another AI mode, or a target that is no monster, gets none.
  TargetSightPool.Clear();
  ASSERT_TRUE(TargetSightPool.Create(kTargetSightCapacity, "CTargetSight", kPoolBack));
  ally->aiMode = 1;
  Frame();
  ally->aiMode = 2;
  monster->kind = 0x2;
  Frame();
  EXPECT_EQ(TargetSightPool.count, 0u);
  TargetSightPool.Clear();
}

TEST_F(PlayServicesTest, AMemoryBattleOpensOnlyItsQuitMenu) {
  TickChar* leader = AddLeader();
  main.mapRecord.models[2] = reinterpret_cast<ModelNode*>(&main);  // only tested for null
  SetMemoryBattle();
  Hold(DIK_M, true);
  Frame();
  EXPECT_EQ(main.quitMenuState, 3) << "opened, and its list shown by the frozen step";
  EXPECT_EQ(main.holdBits, 0x8u);
  EXPECT_EQ(game.flags.words[434], 0u) << "no big map in a memory battle";
  // The quit menu now holds the field and takes its steps.
  Hold(DIK_M, false);
  Frame();
  EXPECT_EQ(main.quitMenuState, 3) << "the quit menu's list is open";
  EXPECT_EQ(leader->updates, 0) << "no update pass";
  // The item menu stays shut; the camp menu opens first.
  main.holdBits = 0;
  main.quitMenuState = 0;
  main.menuRequests[2] = 1;
  Frame();
  EXPECT_EQ(main.window, nullptr);
  main.menuRequests[0] = 1;
  Frame();
  EXPECT_STREQ(OpenWindowName(), "CAMPMENU");
  CloseWindow();
  ClearMemoryBattle();
}

}  // namespace
