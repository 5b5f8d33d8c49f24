// The boot and title scenes on the sample data: the boot scene's states up
// to the title, the title's menus, its timings and sounds, the slide to the
// difficulty menu and back, the load dialog, the start of play, its touch
// regions and what it draws.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "actor/player.h"
#include "actor/touch_handler.h"
#include "core/memory/mem_alloc.h"
#include "core/save/png_writer.h"
#include "core/save/save_dialog.h"
#include "core/save/save_slot.h"
#include "effect/scene_fade.h"
#include "game/saves/save_requests.h"
#include "game/scene/game_main.h"
#include "graphics/device/shader.h"
#include "input/touch_region.h"
#include "shell/frame_step.h"
#include "shell/save_dialog_host.h"
#include "shell/title.h"
#include "tests/shell/model_draws.h"
#include "tests/shell/scene_fixture.h"
#include "tests/support/arena_check.h"
#include "tests/support/recorded_draws.h"
#include "tests/support/saved_slot.h"

namespace {

namespace pin = platform::input;

using Sounds = std::vector<std::string>;

class TitleTest : public SceneTest {
protected:
  // Frames until the boot scene has built the title.
  TitleState& StartTitle() {
    for (int i = 0; i < 5 && game->title == nullptr; ++i) Frame();
    EXPECT_NE(game->title, nullptr);
    TakeSounds();
    return *game->title;
  }

  // Lets the title's first frame steps pass, so that it takes a confirm.
  TitleState& ReadyTitle() {
    TitleState& t = StartTitle();
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(t.fade, 255.0f);
    TakeSounds();
    return t;
  }

  bool SceneIs(SceneCalc calc, SceneDraw draw3d, SceneDraw draw2d) const {
    const SceneFuncs& s = global->scene;
    return s.calc == calc && s.draw3d == draw3d && s.draw2d == draw2d;
  }

  static bool RegionEnabledAfterItsDelay(int32_t id) {
    const TouchRegion* r = FindTouchRegion(id);
    return r != nullptr && (r->enabled != 0 || (r->pendingEnabled != 0 && r->enableCountdown > 0));
  }
};

// 0 (waiting for the movie) -> 1 (waiting for the fade) -> 100 -> 101 -> the
// title, whose object is built by the post-frame step; a flag of 0 does nothing.
TEST_F(TitleTest, BootStatesLeadToTheTitle) {
  EXPECT_EQ(game->BootCalc(1, 1), 1);
  EXPECT_EQ(game->sceneState, kBootWaitFade);
  game->BootRCalc(1);
  EXPECT_EQ(game->sceneState, kBootWaitFade);

  // A fade still running holds the boot scene.
  SceneFadeOut(&game->sceneFade, 0, 3);
  for (int i = 0; i < 2; ++i) {
    game->BootCalc(1, 1);
    EXPECT_EQ(game->sceneState, kBootWaitFade) << i;
  }
  game->BootCalc(1, 1);
  EXPECT_EQ(game->sceneState, kBootReady);

  game->BootRCalc(0);
  EXPECT_EQ(game->sceneState, kBootReady);
  game->BootRCalc(1);
  EXPECT_EQ(game->sceneState, kBootBuildTitle);
  game->BootCalc(1, 1);
  EXPECT_EQ(game->sceneState, kBootBuildTitle);
  EXPECT_EQ(game->title, nullptr);

  game->BootRCalc(1);
  ASSERT_NE(game->title, nullptr);
  EXPECT_EQ(MemBlockBytes(game->title), TitleObjectBytes());
  EXPECT_EQ(game->sceneState, kTitleMenu);
  EXPECT_TRUE(SceneIs(&CGame::TitleCalc, &CGame::TitleDraw, nullptr)) << "the title has no 2D draw";
  EXPECT_EQ(global->scene.rcalc, &CGame::TitleRCalc);
}

// A new visit: continue chosen, difficulty 2, the sheets and the model
// loaded, every flag clear, the main menu's regions on and title music.
TEST_F(TitleTest, TheTitleStartsOnContinue) {
  game->flags.words[1234] = 5;
  game->EventStateBits = 0x10;
  const TitleState& t = StartTitle();
  EXPECT_EQ(t.menuCursor, kTitleContinue);
  EXPECT_EQ(t.difficultyCursor, 1);
  EXPECT_EQ(t.slide, 0.0f);
  EXPECT_GE(t.iconSheet, 0);
  EXPECT_GE(t.footerSheet, 0);
  EXPECT_GT(t.model.m_numchild, 0) << "system/title.it3";
  EXPECT_EQ(game->flags.words[1234], 0u);
  EXPECT_EQ(game->EventStateBits, 0u);
  EXPECT_EQ(game->bgm.GetCurrentBGM(), 1);
  for (int32_t id = 6001; id <= 6007; ++id) {
    ASSERT_NE(FindTouchRegion(id), nullptr) << id;
    EXPECT_EQ(RegionEnabledAfterItsDelay(id), id <= 6003) << id;
  }
  const TouchRegion& quit = *FindTouchRegion(6003);
  EXPECT_EQ(quit.x1, 358.0f);
  EXPECT_EQ(quit.y1, 228.0f);
  EXPECT_EQ(quit.x2, 486.0f);
  EXPECT_EQ(quit.y2, 270.0f);
  const TouchRegion& hardest = *FindTouchRegion(6007);
  EXPECT_EQ(hardest.y1, 216.0f);
  EXPECT_EQ(hardest.y2, 258.0f);
}

// Confirming counts only once the title has run more than 5.0 frame steps.
TEST_F(TitleTest, EnterIsIgnoredUntilTheTimePassesFive) {
  TitleState& t = StartTitle();
  struct Case {
    float time_after;  // the title's time on the tick the key goes down
    uint16_t state;
  };
  for (const Case c : {Case{5.0f, kTitleMenu}, Case{6.0f, kTitleToLoad}}) {
    game->sceneState = kTitleMenu;
    t.time = c.time_after - 1.0f;
    Key(pin::DIK_RETURN, true);
    Frame();
    Key(pin::DIK_RETURN, false);
    EXPECT_EQ(game->sceneState, c.state) << c.time_after;
    Frame();
  }
}

// Up from new game reaches quit, down from quit new game; each move sounds.
TEST_F(TitleTest, TheCursorWrapsBothWays) {
  TitleState& t = StartTitle();
  struct Step {
    uint8_t key;
    int32_t cursor;
  };
  const Step steps[] = {{pin::DIK_UP, 0}, {pin::DIK_UP, 2}, {pin::DIK_DOWN, 0}, {pin::DIK_DOWN, 1},
                        {pin::DIK_DOWN, 2}};
  for (const Step& s : steps) {
    Press(s.key);
    EXPECT_EQ(t.menuCursor, s.cursor);
    EXPECT_EQ(TakeSounds(), Sounds{"se002.wav"});
  }
}

// Quit ends the program at once with the confirm sound; the state stays.
TEST_F(TitleTest, QuitSetsTheQuitFlag) {
  TitleState& t = ReadyTitle();
  t.menuCursor = kTitleQuit;
  Key(pin::DIK_RETURN, true);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(GetQuitRequest(), 1);
  EXPECT_EQ(game->sceneState, kTitleMenu);
  EXPECT_EQ(TakeSounds(), Sounds{"se000.wav"});
  EXPECT_FALSE(Frame());
  Key(pin::DIK_RETURN, false);
  SetQuitRequest(0);
}

// A tap on the quit region moves the cursor there (with the cursor sound),
// and a finished tap confirms on the next tick; outside the title, or in
// play, touches do nothing here.
TEST_F(TitleTest, TouchesChooseAndConfirm) {
  TitleState& t = ReadyTitle();
  OnTouchRegion(6003, 0, kGestureTap, kGestureBegan, 0);
  EXPECT_EQ(t.menuCursor, kTitleQuit);
  EXPECT_EQ(t.confirmLatch, 0);
  EXPECT_EQ(TakeSounds(), Sounds{"se002.wav"});
  OnTouchRegion(6003, 0, kGestureDrag, kGestureEnded, 0);
  EXPECT_EQ(TakeSounds(), Sounds{}) << "no change, no sound";
  EXPECT_EQ(t.confirmLatch, 1);
  Frame();
  EXPECT_EQ(GetQuitRequest(), 1);
  SetQuitRequest(0);

  // An unconfirmed latch counts up and lets go.
  t.confirmLatch = 1;
  t.time = 0.0f;
  t.menuCursor = kTitleContinue;
  std::vector<int32_t> latches;
  for (int i = 0; i < 6; ++i) {
    Frame();
    latches.push_back(t.confirmLatch);
  }
  EXPECT_EQ(latches, (std::vector<int32_t>{2, 3, 4, 5, 6, 0}));
  OnTouchRegion(6006, 0, kGestureTap, kGestureBegan, 0);
  EXPECT_EQ(t.difficultyCursor, 2);
}

// New game slides to the difficulty menu (flags cleared, the load request
// kept, its regions on), Back slides back with the cancel sound and frees a
// carried-over image.
TEST_F(TitleTest, DifficultyMenuSlidesOutAndBack) {
  TitleState& t = ReadyTitle();
  t.menuCursor = kTitleNewGame;
  game->flags.words[7] = 3;
  game->loadRequest = 55;
  game->carryOver = static_cast<uint8_t*>(MemAlloc(kSaveImageBytes, "LoadTempCS"));
  Press(pin::DIK_RETURN);
  EXPECT_EQ(TakeSounds(), Sounds{"se000.wav"});
  EXPECT_EQ(game->sceneState, kTitleSlideOut);
  EXPECT_EQ(t.slide, 1.0f) << "the frame after the press slides one step";
  EXPECT_TRUE(FramesUntilState(kTitleDifficulty, 4));
  EXPECT_EQ(t.slide, 5.0f);
  EXPECT_EQ(game->flags.words[7], 0u);
  EXPECT_EQ(game->loadRequest, 55);
  game->loadRequest = 0;
  for (int32_t id = 6001; id <= 6007; ++id) EXPECT_EQ(RegionEnabledAfterItsDelay(id), id >= 6004) << id;

  Press(pin::DIK_DOWN);
  EXPECT_EQ(t.difficultyCursor, 2);
  TakeSounds();
  Press(pin::DIK_ESCAPE);
  EXPECT_EQ(TakeSounds(), Sounds{"se001.wav"});
  EXPECT_EQ(game->carryOver, nullptr);
  EXPECT_TRUE(FramesUntilState(kTitleMenu, 5));
  EXPECT_EQ(t.slide, 0.0f);
  for (int32_t id = 6001; id <= 6007; ++id) EXPECT_EQ(RegionEnabledAfterItsDelay(id), id <= 6003) << id;
}

// Continue fades to 96 and opens the slot dialog for loading on a frame's
// last tick; the dialog shows over the title, with the saved slot's
// thumbnail and the empty slots' picture. Back closes it and the menu is
// back; slot 1 picked and confirmed loads its game: an ordinary one starts
// play and is restored there, a cleared one goes to the difficulty menu
// with a copy of its image to carry over. No file of any slot changes.
TEST_F(TitleTest, ContinueLoadsThroughTheSlotDialog) {
  const std::filesystem::path saves = dir_ / "saves";
  ASSERT_EQ(SetSaveRoot(saves.c_str()), 0);
  struct Case {
    const char* what;
    bool choose;  // slot 1 picked and confirmed, else Back
    bool cleared;
    uint16_t state;  // where the title goes
  } cases[] = {
      {"back", false, false, kTitleMenu},
      {"a cleared game", true, true, kTitleDifficulty},
      {"a game", true, false, kTitleFadeOut},  // last: play goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(saves);
    std::vector<uint8_t> image = MakeGameImage(123456, 1000, 4242, c.cleared);
    std::vector<uint8_t> rgb(256 * 144 * 3, 0x40);
    std::vector<uint8_t> png(147456);
    PngWriter writer;
    png.resize(static_cast<size_t>(writer.EncodeRgb(rgb.data(), 256, 144, png.data(), 147456)));
    ASSERT_EQ(SaveIntoFirstSlot(&image, "Port", png), kSaveDone);
    InstallSaveDialogHost(global);
    const auto before = SavedFiles(saves);
    ASSERT_EQ(before.size(), 3u);

    TitleState& t = ReadyTitle();
    ASSERT_EQ(t.menuCursor, kTitleContinue);
    Press(pin::DIK_RETURN);
    EXPECT_EQ(game->sceneState, kTitleToLoad);
    EXPECT_TRUE(FramesUntilState(kTitleLoadOpen, 8));
    EXPECT_LE(t.fade, 96.0f);
    EXPECT_GT(t.fade, 66.0f) << "it stops lowering at 96";
    EXPECT_EQ(SaveWorkerState(), kSaveOpLoad);
    EXPECT_EQ(GetSaveDialogView().kind, kSaveDialogLoad);

    // Frames with the dialog up draw the saved slot's thumbnail and the
    // picture of the empty ones, within a pass that ends in the frame.
    int thumbnails = 0, empty_slots = 0, outside = 0;
    for (int frame = 0; frame < 4; ++frame) {
      GraphicSystem& gs = global->kernel;
      int32_t marks[2];
      for (int cue = 0; cue < 2; ++cue) marks[cue] = gs.cues.cue[cue].write;
      Frame();
      for (const char* name : {"slot0001", "newicon0"}) {
        const int32_t slot = global->tex_mgr.FindByName(name);
        for (int cue = 0; cue < 2; ++cue)
          for (bool in_pass : DrawsInClosedPasses(gs, global->tex_mgr, slot, cue, marks[cue])) {
            ++(name[0] == 's' ? thumbnails : empty_slots);
            outside += in_pass ? 0 : 1;
          }
      }
    }
    EXPECT_GT(thumbnails, 0);
    EXPECT_GT(empty_slots, 0);
    EXPECT_EQ(outside, 0) << "each drawn where the frame shows it";
    EXPECT_EQ(GetSaveDialogView().state, kSaveDialogBrowsing);
    EXPECT_EQ(GetSaveDialogView().selected, 0) << "the newest save, slot 1";

    if (c.choose) {
      Press(pin::DIK_RETURN);
      EXPECT_EQ(GetSaveDialogView().state, kSaveDialogConfirm);
      Press(pin::DIK_RETURN);
    } else {
      Press(pin::DIK_ESCAPE);
    }
    for (int i = 0; i < 8 && game->sceneState == kTitleLoadOpen; ++i) Frame();
    EXPECT_EQ(SaveWorkerState(), kSaveOpNone);
    EXPECT_FALSE(IsSaveDialogOpen());
    EXPECT_TRUE(FramesUntilState(c.state, 10));
    if (!c.choose) {
      EXPECT_EQ(game->loadRequest, 0);
      EXPECT_EQ(game->carryOver, nullptr);
      Frame();
      EXPECT_EQ(game->loadBuffer, nullptr) << "given back";
    } else if (c.cleared) {
      EXPECT_EQ(game->loadRequest, 0);
      EXPECT_EQ(game->sceneChangeRequest, 0) << "input is not held back on the difficulty menu";
      ASSERT_NE(game->carryOver, nullptr);
      EXPECT_EQ(MemBlockBytes(game->carryOver), kSaveImageBytes);
      EXPECT_EQ(std::memcmp(game->carryOver, image.data(), kSaveImageBytes), 0);
      EXPECT_EQ(game->loadBuffer, nullptr) << "given back";
      Press(pin::DIK_ESCAPE);
      EXPECT_EQ(game->carryOver, nullptr);
      EXPECT_TRUE(FramesUntilState(kTitleMenu, 6));
    } else {
      EXPECT_EQ(game->loadRequest, kLoadRequestSave);
      const auto restored = [this] { return game->gameMain != nullptr && game->gameMain->PlayTimeTicks == 123456u; };
      for (int i = 0; i < 12 && !restored(); ++i) Frame();
      ASSERT_NE(game->gameMain, nullptr);
      EXPECT_EQ(game->gameMain->PlayTimeTicks, 123456u) << "the read save";
      EXPECT_EQ(game->flags.words[1000], 4242u);
      EXPECT_EQ(game->sceneChangeRequest, 0);
      EXPECT_EQ(game->loadBuffer, nullptr) << "applied and given back";
    }
    EXPECT_EQ(SavedFiles(saves), before);
  }
}

// Choosing a difficulty fades out to state 102, after whose frame the title
// goes: the game scene's callbacks, a new GameMain, no title object, regions
// or sheets.
TEST_F(TitleTest, NewGameStartsPlay) {
  TitleState& t = ReadyTitle();
  t.menuCursor = kTitleNewGame;
  Press(pin::DIK_RETURN);
  ASSERT_TRUE(FramesUntilState(kTitleDifficulty, 6));
  Press(pin::DIK_RETURN);
  EXPECT_EQ(game->sceneState, kTitleFadeOut);
  EXPECT_EQ(TakeSounds(), (Sounds{"se000.wav", "se000.wav"}));
  const int32_t icon = t.iconSheet;
  // The fade-out ends in state 102; play starts after the frame.
  for (int tick = 0; tick < 10 && game->sceneState == kTitleFadeOut; ++tick) game->TitleCalc(1, 1);
  EXPECT_EQ(game->sceneState, kTitleStartPlay);
  EXPECT_EQ(t.fade, 0.0f);
  EXPECT_NE(game->title, nullptr);
  Frame();
  ASSERT_EQ(game->title, nullptr);
  EXPECT_TRUE(SceneIs(&CGame::GameCalc, &CGame::GameDraw3D, &CGame::GameDraw2D));
  EXPECT_EQ(global->scene.rcalc, &CGame::GameRCalc);
  EXPECT_EQ(game->sceneState, 0);
  ASSERT_NE(game->gameMain, nullptr);
  EXPECT_EQ(MemBlockBytes(game->gameMain), 1635568u);
  EXPECT_EQ(game->gameMain->game, game);
  for (int32_t id = 6000; id <= 6007; ++id) EXPECT_EQ(FindTouchRegion(id), nullptr) << id;
  EXPECT_EQ(global->tex_mgr.FindByName("ti_icon"), -1);
  EXPECT_EQ(global->tex_mgr.FindByName("cr"), -1);
  EXPECT_NE(icon, -1);

  // The scene's tick runs on the new scene: the new game's leader stands on
  // the first map and every tick goes on; with nobody to lead, each tick
  // ends at once.
  for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(Frame());
  CCharMgr* leader = game->ControlledCharacter;
  ASSERT_NE(leader, nullptr) << "a new game has a leader";
  EXPECT_EQ(leader->kind, 1);
  EXPECT_STREQ(game->gameMain->mapRecord.name, "smp01");
  EXPECT_EQ(global->last_update_result, 1);
  game->ControlledCharacter = nullptr;
  EXPECT_TRUE(Frame());
  EXPECT_EQ(global->last_update_result, 0);
  game->ControlledCharacter = leader;
}

// Leaving play waits for the scene fade unless the game over is leaving,
// stops the events of a game over, frees the game scene and builds the
// title again; what play took from the arena is all given back.
TEST_F(TitleTest, LeavingPlayWaitsForTheFadeThenBuildsTheTitleAgain) {
  TitleState& t = ReadyTitle();
  // Bytes asked for, not free bytes: a block made again may take a few bytes
  // more or less of the arena, as the blocks around it fall.
  auto asked = [] {
    uint64_t bytes = 0;
    for (const uint32_t size : UsedBlockSizes(GetMemHeap())) bytes += size;
    return bytes;
  };
  const uint64_t askedAtTitle = asked();
  t.difficultyCursor = 1;
  game->sceneState = kTitleStartPlay;
  Frame();
  ASSERT_NE(game->gameMain, nullptr);
  ASSERT_EQ(game->title, nullptr);
  // The new game loads its first map, hands the field to its leader and
  // fades in; a fade-out over a fade-in still dark would be done at once.
  for (int i = 0; i < 60 && (game->ControlledCharacter == nullptr || SceneFadeBusy(&game->sceneFade) != 0); ++i) Frame();
  ASSERT_NE(game->ControlledCharacter, nullptr);
  ASSERT_EQ(SceneFadeBusy(&game->sceneFade), 0);
  game->gameMain->leaveMark = 1;
  SceneFadeOut(&game->sceneFade, 0, 10);
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_NE(game->gameMain, nullptr) << "the fade still runs";
  game->gameMain->gameOverState = 7;
  game->eventWrite = 2;
  game->eventPending = 2;
  Frame();
  EXPECT_EQ(game->gameMain, nullptr);
  ASSERT_NE(game->title, nullptr);
  EXPECT_EQ(game->sceneState, kTitleMenu);
  EXPECT_TRUE(SceneIs(&CGame::TitleCalc, &CGame::TitleDraw, nullptr));
  EXPECT_EQ(global->scene.rcalc, &CGame::TitleRCalc);
  EXPECT_EQ(game->eventPending, 0u);
  EXPECT_EQ(game->eventRead, game->eventWrite);
  EXPECT_LE(asked(), askedAtTitle) << "nothing of play stays behind";
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

// The model first, each drawable node once in the fade level's grey; then
// the menus in the 960-wide layout: each entry a plate and a label, the
// chosen one at the list's edge with its label from the sheet's left half,
// the others 8 units right with their labels from the right half; all in
// the fade level's grey.
TEST_F(TitleTest, ModelAndMenusAreDrawnInTheFadesGrey) {
  TitleState& t = StartTitle();
  t.fade = 128.9f;
  // The scene pass open as the frame step opens it.
  GraphicSystem& gs = global->kernel;
  ASSERT_EQ(gs.PumpMessages(), 1);
  gs.SetRenderState(24, 0, 0);
  const int32_t mark = gs.cues.cue[gs.current_cue].write;
  game->TitleDraw();
  VertexConstantReader reader;
  const std::vector<VertexConstantReader::Draw> all = reader.Read(gs, gs.current_cue, mark);
  EXPECT_EQ(ModelDraws(t.model, all), TitleModelDraws(128.0f / 255.0f)) << "the fade level taken whole";
  // The sprites come after the model's draws.
  ASSERT_GE(all.size(), 3u);
  const auto model_buffers = NodesByVertexBuffer(t.model);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(model_buffers.count(all[i].vertex_buffer), 1u) << i;
  std::vector<RecordedDraw> draws = RecordedDraws(gs, global->tex_mgr, gs.current_cue, mark);
  draws.erase(draws.begin(), draws.begin() + 3);
  EXPECT_FALSE(IsHiResLayout());
  EXPECT_EQ(game->drawMode, 0);
  ASSERT_EQ(draws.size(), 15u) << "3 main and 4 difficulty entries of two sprites, and the footer";

  // Corners in 480-wide units: doubled into the layout, then mapped as the
  // sprite quads map them.
  const auto x_of = [](float x) { return (2.0f * x - 480.0f) / 480.0f; };
  const auto y_of = [](float y) { return (2.0f * y - 270.0f) / 270.0f; };
  const float texel = 0.5f / 512.0f;  // half a texel of the 512 x 512 icon sheet
  struct Quad {
    float x0, y0, x1, y1, u0, v0;
  };
  const Quad expected[] = {
      {366, 132, 494, 180, 0.0f, 0.0f},  {366, 138, 494, 170, 0.5f, 0.125f},   // new game
      {358, 180, 486, 228, 0.0f, 0.0f},  {358, 186, 486, 218, 0.0f, 0.1875f},  // continue, chosen
      {366, 228, 494, 276, 0.0f, 0.0f},  {366, 234, 494, 266, 0.5f, 0.5f},     // quit
      {494, 90, 622, 138, 0.0f, 0.0f},   {494, 96, 622, 128, 0.5f, 0.25f},     // difficulty 1
      {486, 132, 614, 180, 0.0f, 0.0f},  {486, 138, 614, 170, 0.0f, 0.3125f},  // difficulty 2, chosen
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Quad& q = expected[i];
    const RecordedDraw& d = draws[i];
    EXPECT_EQ(d.slot, t.iconSheet);
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_NEAR(d.vertices[0].x, x_of(q.x0), 1e-5);
    EXPECT_NEAR(d.vertices[0].y, y_of(q.y0), 1e-5);
    EXPECT_NEAR(d.vertices[3].x, x_of(q.x1), 1e-5);
    EXPECT_NEAR(d.vertices[3].y, y_of(q.y1), 1e-5);
    EXPECT_FLOAT_EQ(d.vertices[0].u, q.u0 + texel);
    EXPECT_FLOAT_EQ(d.vertices[0].v, q.v0 + texel);
    EXPECT_FLOAT_EQ(d.vertices[3].v, q.v0 + (i % 2 == 0 ? 0.09375f : 0.0625f) + texel);
    EXPECT_EQ(d.vertices[0].a, 255);
    ASSERT_GE(d.constants[kStageVertex].size(), 2u);
    const std::vector<float>& colours = d.constants[kStageVertex][1];
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(colours[c], 128.0f / 255.0f) << c;
    EXPECT_FLOAT_EQ(colours[3], 1.0f);
  }
  const RecordedDraw& footer = draws.back();
  EXPECT_EQ(footer.slot, t.footerSheet);
  EXPECT_NEAR(footer.vertices[0].x, -1.0f, 1e-5);
  EXPECT_NEAR(footer.vertices[3].x, x_of(512), 1e-5);
  EXPECT_NEAR(footer.vertices[3].y, y_of(268), 1e-5);

  // Half way to the difficulty menu: the main list at 358 + 128 x 2.5 / 5,
  // the difficulty list at 486 - 128 x 2 / 5 in whole numbers.
  t.slide = 2.5f;
  const int32_t again = gs.cues.cue[gs.current_cue].write;
  game->TitleDraw();
  std::vector<RecordedDraw> slid = RecordedDraws(gs, global->tex_mgr, gs.current_cue, again);
  ASSERT_EQ(slid.size(), 18u);
  slid.erase(slid.begin(), slid.begin() + 3);
  EXPECT_NEAR(slid[2].vertices[0].x, x_of(422), 1e-5);
  EXPECT_NEAR(slid[8].vertices[0].x, x_of(435), 1e-5);
}

// A node queued for a later pass is flushed once in each draw of the
// title, never again in the draws after: each draw starts its list empty.
TEST_F(TitleTest, AQueuedNodeIsDrawnOncePerDraw) {
  TitleState& t = StartTitle();
  t.fade = 255.0f;
  ASSERT_EQ(t.model.m_numdrawnode, 3);
  ModelNode& emblem = *t.model.m_drawnodes[1];
  ASSERT_STREQ(emblem.m_name, "emblem");
  emblem.m_attr |= kAttrDeferred;
  emblem.m_pass = 2;
  GraphicSystem& gs = global->kernel;
  ASSERT_EQ(gs.PumpMessages(), 1);
  gs.SetRenderState(24, 0, 0);
  VertexConstantReader reader;
  for (int draw = 0; draw < 3; ++draw) {
    SCOPED_TRACE(draw);
    const int32_t mark = gs.cues.cue[gs.current_cue].write;
    game->TitleDraw();
    const std::vector<ModelDraw> drawn = ModelDraws(t.model, reader.Read(gs, gs.current_cue, mark));
    std::vector<std::string> names;
    for (const ModelDraw& d : drawn) names.push_back(d.node);
    EXPECT_EQ(names, (std::vector<std::string>{"logo", "figure", "emblem"})) << "the queued node after the others";
  }
}

}  // namespace
