// The frame step: ticks, drawing before update, input hand-over, keep-awake,
// the movie's frames and the end of the program; and the frame-rate helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/save/save_slot.h"
#include "graphics/device/game_window.h"
#include "platform/crt.h"
#include "platform/file.h"
#include "platform/input/input.h"
#include "platform/input/key_codes.h"
#include "shell/movie.h"
#include "tests/support/global_fixture.h"
#include "tests/support/movie_writer.h"

namespace {

namespace pin = platform::input;

// ---- frame-rate helpers ----------------------------------------------------------

TEST(FrameRateHelpers, StepAtThirtySixtyAndBelow) {
  struct Case {
    float rate;
    double step, ratio;
    float scaled;  // StepScale(10, 0.9)
    float toward;  // StepTowards(0, 0.75, 8)
  };
  const Case cases[] = {
      {60.0f, 0.5, 2.0, 9.5f, 1.0f},
      {30.0f, 1.0, 1.0, 9.0f, 2.0f},
      {20.0f, 1.0, 1.0, 9.0f, 2.0f},
      {120.0f, 0.25, 4.0, 9.75f, 0.5f},
  };
  for (const Case& c : cases) {
    SetMeasuredFrameRate(c.rate);
    EXPECT_DOUBLE_EQ(GetFrameStep(), c.step) << c.rate;
    EXPECT_DOUBLE_EQ(GetFrameRatio(), c.ratio) << c.rate;
    EXPECT_FLOAT_EQ(StepScale(10.0f, 0.9f), c.scaled) << c.rate;
    EXPECT_FLOAT_EQ(StepTowards(0.0f, 0.75f, 8.0f), c.toward) << c.rate;
  }
  ResetFrameStepValues();
}

TEST(FrameRateHelpers, MeasuredStepCountsTheLastFrameInTicks) {
  SystemData& data = GetSystemData();
  SetMeasuredFrameTime(50000);  // 1.5 ticks
  data.SetByte(kSysFrameRate, 1);
  DecodeFrameRate();
  EXPECT_DOUBLE_EQ(GetFrameStepMeasured(), 1.5);
  data.SetByte(kSysFrameRate, 0);
  DecodeFrameRate();
  EXPECT_DOUBLE_EQ(GetFrameStepMeasured(), 1.0) << "at 30 frames a second a frame is a tick";
  ResetFrameStepValues();
}

TEST(FrameRateHelpers, FrameRateCodeCountsTwelfthsOfTenMilliseconds) {
  const std::pair<uint8_t, int32_t> cases[] = {{0, 4}, {1, 2}, {2, 1}, {3, 0}, {9, 4}};
  for (const auto& [byte, code] : cases) {
    GetSystemData().SetByte(kSysFrameRate, byte);
    DecodeFrameRate();
    EXPECT_EQ(FrameRateCode(), code) << int{byte};
  }
  GetSystemData().SetByte(kSysFrameRate, 0);
  DecodeFrameRate();
}

TEST(FrameRateHelpers, PulsesFireOnTheTickTheyReachOne) {
  SetMeasuredFrameRate(60.0f);  // half a tick per frame
  GetSystemData().SetByte(kSysFrameRate, 1);
  DecodeFrameRate();
  SetMeasuredFrameTime(16667);
  TimeAccumulators time{};
  std::vector<uint32_t> a, measured;
  std::vector<float> c;
  for (int i = 0; i < 4; ++i) {
    AdvanceTimeAccumulators(time);
    a.push_back(time.WholeTickFlag);
    measured.push_back(time.measured_pulse);
    c.push_back(time.flag_c);
  }
  EXPECT_EQ(a, (std::vector<uint32_t>{0, 1, 0, 1}));
  EXPECT_EQ(c, (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(measured, (std::vector<uint32_t>{0, 1, 0, 1}));
  EXPECT_EQ(time.WholeTickCount, 2u);
  EXPECT_EQ(time.tick_count, 4u);
  EXPECT_FLOAT_EQ(time.GameTicks, 2.0f);
  GetSystemData().SetByte(kSysFrameRate, 0);
  DecodeFrameRate();
  ResetFrameStepValues();
}

// ---- the frame --------------------------------------------------------------------

class FrameStepTest : public GlobalTest {
protected:
  // A first frame without a scene: its end measures a whole frame, so the
  // frames of the test run at 30 frames a second.
  void SetUp() override {
    GlobalTest::SetUp();
    game->SetFunction(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(Frame());
    game->InstallTestScene();
    log.Take();
  }

  // The ticks the frame ran: its update calls.
  size_t TicksOf(const std::vector<std::string>& events) { return Only(events, "calc").size(); }
};

TEST_F(FrameStepTest, TicksFollowTheFastForwardState) {
  struct Case {
    uint32_t bits;
    int8_t hold;
    uint8_t turbo;
    size_t ticks;
    int8_t hold_after;
  };
  const Case cases[] = {
      {0x31, 0, 0, 1, 0},    {0x31, 44, 0, 1, 44},  {0x31, 45, 0, 2, 45},   {0x31, 89, 0, 2, 89},
      {0x31, 90, 0, 4, 90},  {0x31, 120, 0, 4, 120}, {0x31, 0, 1, 32, 0},   {0x31, 100, 1, 32, 100},
      {0x11, 90, 0, 1, 0},   {0x21, 90, 1, 1, 0},   {0x30, 90, 1, 1, 0},   {0xFF, 45, 0, 2, 45},
  };
  GameMain& play = StartPlay(0);
  for (const Case& c : cases) {
    game->EventStateBits = c.bits;
    play.ffHold = c.hold;
    play.ffTurbo = c.turbo;
    ASSERT_TRUE(Frame());
    EXPECT_EQ(TicksOf(log.Take()), c.ticks) << "bits " << c.bits << " hold " << int{c.hold} << " turbo " << int{c.turbo};
    EXPECT_EQ(play.ffHold, c.hold_after);
  }
}

TEST_F(FrameStepTest, AnOpenMenuStopsTheFastForward) {
  GameMain& play = StartPlay(0x31);
  int menu = 0;
  play.window = &menu;
  play.ffHold = 100;
  play.ffTurbo = 1;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(TicksOf(log.Take()), 1u);
  EXPECT_EQ(play.ffHold, 0);
  EXPECT_EQ(play.ffTurbo, 0);
}

TEST_F(FrameStepTest, TicksTellTheUpdateWhichIsFirstAndLast) {
  GameMain& play = StartPlay(0x31);
  play.ffHold = 90;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Only(log.Take(), "calc"), (std::vector<std::string>{"calc 01", "calc 00", "calc 00", "calc 10"}));
  play.ffHold = 0;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Only(log.Take(), "calc"), std::vector<std::string>{"calc 11"});
}

// A false update ends the frame's ticks; the post-frame update and the
// deferred flush still run once.
TEST_F(FrameStepTest, AFalseUpdateEndsTheTicksButNotTheFrame) {
  GameMain& play = StartPlay(0x31);
  play.ffHold = 90;
  log.answers = {false, true, true, true};
  static std::vector<std::string>* messages = nullptr;
  messages = &log.events;
  global->engine_message = [](uint32_t kind, uintptr_t value) -> int32_t {
    messages->push_back("message " + std::to_string(kind) + ":" + std::to_string(value));
    return 0;
  };
  log.on_calc = [this] { global->AtodePush(20, 7, kAtodeNow); };
  ASSERT_TRUE(Frame());
  const std::vector<std::string> events = log.Take();
  EXPECT_EQ(TicksOf(events), 1u);
  EXPECT_EQ(Only(events, "rcalc").size(), 1u);
  EXPECT_EQ(Only(events, "message"), std::vector<std::string>{"message 20:7"});
  EXPECT_EQ(global->last_update_result, 0);
}

// The first frame after a scene is installed draws only the 2D pass; a
// frame after a true update draws both, and closes the pass after the ticks.
TEST_F(FrameStepTest, DrawingFollowsTheLastUpdateResult) {
  log.answers = {true, false};
  auto drawing = [this] {
    std::vector<std::string> kept;
    for (const std::string& e : log.Take())
      if (e != "rs2" && e.compare(0, 4, "calc") != 0 && e != "rcalc") kept.push_back(e);
    return kept;
  };
  ASSERT_TRUE(Frame());
  EXPECT_EQ(drawing(), (std::vector<std::string>{"rs24", "2d", "rs29", "rs33"}));
  EXPECT_EQ(global->scene_open, 0u);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(drawing(), (std::vector<std::string>{"rs24", "3d", "2d", "rs29", "rs33"}));
  EXPECT_EQ(global->scene_open, 0u);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(drawing(), (std::vector<std::string>{"rs24", "2d", "rs29", "rs33"})) << "the last update said false";
}

TEST_F(FrameStepTest, EveryPassTestsAlphaFromFifteen) {
  auto alpha_tests = [this] {
    const std::vector<std::string> events = log.Take();
    return std::count(events.begin(), events.end(), "rs2");
  };
  ASSERT_TRUE(Frame());
  EXPECT_EQ(alpha_tests(), 2) << "2D only";
  ASSERT_TRUE(Frame());
  EXPECT_EQ(alpha_tests(), 2) << "3D and 2D";
  EXPECT_EQ(global->kernel.render_states.value1[2], 1);
  EXPECT_EQ(global->kernel.render_states.value2[2], 15);
}

TEST_F(FrameStepTest, EveryFrameEndsWithOneRandomNumber) {
  crt::srand(99);
  crt::rand();
  const int second = crt::rand();
  crt::srand(99);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(crt::rand(), second);
}

TEST_F(FrameStepTest, KeepAwakeOncePerThirtySecondsOfInput) {
  GameMain& play = StartPlay(0x31);
  play.ffTurbo = 1;  // 32 ticks a frame
  auto run = [this](int frames) {
    for (int i = 0; i < frames; ++i) ASSERT_TRUE(Frame());
  };
  // Without input the timer runs on but nothing is sent.
  run(30);
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 0);
  // Input after more than 30 s sends as soon as a poll has seen it, then
  // not for another 30 s.
  pin::Headless().keys[pin::DIK_SPACE] = 0x80;
  run(1);
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 1);
  run(27);  // 28 x 32 = 896 ticks
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 1);
  run(2);
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 2);
  // A pad in use counts as input as a key does.
  pin::Headless().keys[pin::DIK_SPACE] = 0;
  ConnectPad();
  pin::Headless().pads[0].state.left_x = 32767;
  run(30);
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 3);
}

TEST_F(FrameStepTest, WithoutAWindowOnlyTheTimerRestarts) {
  GameMain& play = StartPlay(0x31);
  play.ffTurbo = 1;
  pin::Headless().keys[pin::DIK_SPACE] = 0x80;
  const platform::window::WindowId window = GameWindow().handle;
  GameWindow().handle = 0;
  for (int i = 0; i < 29; ++i) ASSERT_TRUE(Frame());
  GameWindow().handle = window;
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 0);
  // Restarted at 900 ticks: the window's return a frame later is no reason
  // to keep the display awake.
  ASSERT_TRUE(Frame());
  EXPECT_EQ(platform::window::HeadlessKeepAwakeCount(), 0);
}

// While the scene holds input back the update sees none of the tick's new
// input; while a save runs the save dialog keeps it, latched.
TEST_F(FrameStepTest, InputHandOver) {
  struct Case {
    uint8_t lock;
    int32_t scene_change;
    int32_t settle;
    bool saving;
    uint8_t seen, latched;
  };
  const Case cases[] = {
      {0, 0, 0, false, 1, 0}, {1, 0, 0, false, 0, 0}, {0, 1, 0, false, 0, 0}, {0, 0, 2, false, 0, 0},
      {0, 0, -1, false, 1, 0}, {1, 0, 0, true, 0, 1}, {0, 0, 0, true, 0, 1},
  };
  GameMain& play = StartPlay(0);
  uint8_t seen = 0xFF;
  log.on_calc = [&seen] { seen = GetInputMgr()->keys[pin::DIK_RETURN].trigger; };
  uint8_t image[16] = {};
  for (const Case& c : cases) {
    play.inputLock = c.lock;
    game->sceneChangeRequest = c.scene_change;
    game->inputSettle = c.settle;
    if (c.saving) {
      ASSERT_EQ(SaveRequestLoad(0, image, sizeof(image), 0, 1), 1);
    }
    ButtonState& key = GetInputMgr()->keys[pin::DIK_RETURN];
    pin::Headless().keys[pin::DIK_RETURN] = 0x80;  // pressed at the frame's tick
    ASSERT_TRUE(Frame());
    EXPECT_EQ(seen, c.seen) << "lock " << int{c.lock} << " change " << c.scene_change << " settle " << c.settle
                            << " saving " << c.saving;
    EXPECT_EQ(key.savedTrigger, c.latched);
    EXPECT_EQ(key.savedHeld, c.latched);
    if (c.saving) SaveWorker(0);
    // Let go, so that the next case presses it anew.
    pin::Headless().keys[pin::DIK_RETURN] = 0;
    PollInput();
  }
}

// The window's loss of activation reaches input through the shell's
// graphics host: every record starts again from rest.
TEST_F(FrameStepTest, LosingTheWindowClearsTheInputRecords) {
  pin::Headless().keys[pin::DIK_RETURN] = 0x80;
  ASSERT_TRUE(Frame());
  ButtonState& key = GetInputMgr()->keys[pin::DIK_RETURN];
  ASSERT_EQ(key.held, 1);
  ASSERT_GT(key.holdTime, 0.0f);
  platform::window::HeadlessSetFocus(false);
  ASSERT_TRUE(global->kernel.PumpMessages());
  EXPECT_EQ(key.down, 0);
  EXPECT_EQ(key.held, 0);
  EXPECT_EQ(key.holdTime, 0.0f);
}

TEST_F(FrameStepTest, SettleCountdownDropsAndIsCapped) {
  const std::pair<int32_t, int32_t> cases[] = {{5, 3}, {4, 3}, {3, 2}, {1, 0}, {0, 0}, {-7, 0}};
  for (const auto& [before, after] : cases) {
    game->inputSettle = before;
    ASSERT_TRUE(Frame());
    EXPECT_EQ(game->inputSettle, after) << before;
  }
}

TEST_F(FrameStepTest, AQuitRequestEndsTheNextFrame) {
  log.on_calc = [] { SetQuitRequest(1); };
  ASSERT_TRUE(Frame()) << "the frame of the request completes";
  EXPECT_EQ(Only(log.Take(), "rcalc").size(), 1u);
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(log.Take().empty()) << "nothing of the next frame runs";
}

TEST_F(FrameStepTest, TheWindowsQuitMessageEndsTheProgram) {
  ASSERT_TRUE(Frame());
  log.Take();
  platform::window::PostQuit(0);
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(global->kernel.quit, 1);
  EXPECT_FALSE(Frame());
}

// The quit flag seen at the end of the frame skips the post-frame work.
TEST_F(FrameStepTest, AQuitFlagAtTheFrameEndSkipsThePostFrameUpdate) {
  log.on_calc = [this] { global->kernel.quit = 1; };
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(Only(log.Take(), "rcalc").empty());
}

TEST_F(FrameStepTest, RequestedMusicStartsAfterTheTicks) {
  game->bgm.LoadBGMTable();
  game->bgm.records_[0].id = 7;
  std::strcpy(game->bgm.records_[0].name, "t7");
  game->PendingBgm = 7;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(game->bgm.GetCurrentBGM(), 7);
  EXPECT_EQ(global->music_channel, 1) << "the new track takes the other channel";
  EXPECT_EQ(game->PendingBgm, -1);
}

// A playing movie owns the frame until its player is released: no scene
// callback runs, music and sound effects still tick.
TEST_F(FrameStepTest, AMovieOwnsTheFrame) {
  GameMain& play = StartPlay(0x31);
  play.ffTurbo = 1;
  auto* player = static_cast<SAviMgr*>(MemAlloc(MovieBlockBytes(), "SAviMgr"));
  ASSERT_NE(player, nullptr);
  *player = SAviMgr{};
  player->skip_countdown = 30;
  global->movie = player;
  const int32_t bgm_ticks = game->bgm.tick_count_;
  ASSERT_TRUE(Frame());
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"rs24", "rs2", "rs29", "rs33"}));
  EXPECT_EQ(game->bgm.tick_count_, bgm_ticks + 1) << "one movie frame, whatever the fast-forward";
  EXPECT_EQ(play.ffTurbo, 0);
  EXPECT_EQ(player->skip_countdown, 29);
  ASSERT_TRUE(Frame());  // the ended stream's player is released
  EXPECT_EQ(global->movie, nullptr);
  EXPECT_TRUE(Only(log.Take(), "calc").empty());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(TicksOf(log.Take()), 1u);
}

// The block holds the graphics layer's player: pausing reaches its stream,
// and once its stopped movie may be released the player is closed with the
// block, its textures going with it.
TEST_F(FrameStepTest, ReleasingTheMovieBlockClosesItsPlayer) {
  const std::vector<uint8_t> file = WriteRawMovie(4, 2, 32, {std::vector<uint8_t>(32, 1), std::vector<uint8_t>(32, 2)});
  platform::MountMemoryFile("/frame-step/movie/logo.wmv", file.data(), file.size());
  auto* block = static_cast<SAviMgr*>(MemAlloc(MovieBlockBytes(), "SAviMgr"));
  ASSERT_NE(block, nullptr);
  *block = SAviMgr{};
  ASSERT_EQ(block->player.Open("/frame-step/movie/logo.wmv", &global->tex_mgr), 1);
  global->movie = block;
  ASSERT_TRUE(Frame());
  ASSERT_EQ(global->movie, block) << "a playing movie stays";
  global->SetMoviePaused(1);
  EXPECT_EQ(block->player.stream->stream->GetState(), platform::movie::State::Stopped);
  global->SetMoviePaused(0);
  EXPECT_EQ(block->player.stream->stream->GetState(), platform::movie::State::Running);
  StopMovie(&block->player);
  for (int i = 0; i < 3 && global->movie != nullptr; ++i) ASSERT_TRUE(Frame());
  EXPECT_EQ(global->movie, nullptr);
  EXPECT_EQ(global->tex_mgr.FindByName("movtex0"), -1);
  EXPECT_EQ(global->tex_mgr.FindByName("movtex1"), -1);
  platform::UnmountMemoryFile("/frame-step/movie/logo.wmv");
}

// The options menu applies a new frame rate and vertical sync to the kernel.
TEST_F(FrameStepTest, OptionsReachTheKernel) {
  SystemData& data = GetSystemData();
  data.SetByte(kSysFrameRate, 2);
  DecodeFrameRate();
  ApplyFrameRateCode();
  EXPECT_EQ(global->kernel.frame_rate_code, 1);
  data.SetByte(kSysVSync, 3);
  EXPECT_EQ(ApplySysFlag18(), 1);
  EXPECT_EQ(global->kernel.vsync, 1);
  data.SetByte(kSysVSync, 0);
  EXPECT_EQ(ApplySysFlag18(), 0);
  EXPECT_EQ(global->kernel.vsync, 0);
  data.SetByte(kSysFrameRate, 0);
  DecodeFrameRate();
}

TEST_F(FrameStepTest, CursorFollowsTheInputWhenTheSettingsAskForIt) {
  ASSERT_TRUE(Frame());
  EXPECT_EQ(platform::window::HeadlessCursor().cursor_shows, 0) << "byte 110 clear";
  GetSystemData().SetByte(kSysHideCursor, 1);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(Frame());
  EXPECT_EQ(platform::window::HeadlessCursor().cursor_shows, 1) << "called on a change only";
  ConnectPad();
  ASSERT_TRUE(Frame());
  EXPECT_EQ(platform::window::HeadlessCursor().cursor_hides, 1);
  EXPECT_FALSE(platform::window::HeadlessCursor().cursor_shown);
}

}  // namespace
