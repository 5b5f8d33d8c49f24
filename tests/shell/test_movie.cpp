// Movies: which file a name plays, the settings that keep movies from
// playing, the skip delay and buttons, the fade-outs of a skip and of an
// end, warming up, pausing and the release of the player. The movies are
// raw movie files played by the headless movie service.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memory/mem_heap.h"
#include "effect/scene_fade.h"
#include "platform/gpu/gpu.h"
#include "shell/movie.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "shell/title.h"
#include "tests/shell/scene_fixture.h"
#include "tests/support/movie_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace pin = platform::input;

constexpr int kMovieWidth = 4;
constexpr int kMovieHeight = 2;

// The grey of frame k: blue, green and red all k + 1, so that no frame is
// black like an untouched texture.
uint8_t FrameGrey(int k) { return static_cast<uint8_t>(k + 1); }

// A 32-bit raw movie of that many frames, each one grey all over.
std::vector<uint8_t> GreyMovie(int frames) {
  std::vector<std::vector<uint8_t>> pictures;
  for (int k = 0; k < frames; ++k) {
    const uint8_t grey = FrameGrey(k);
    std::vector<uint8_t>& picture = pictures.emplace_back();
    for (int i = 0; i < kMovieWidth * kMovieHeight; ++i) picture.insert(picture.end(), {grey, grey, grey, 0});
  }
  return WriteRawMovie(kMovieWidth, kMovieHeight, 32, pictures);
}

class MovieTest : public SceneTest {
protected:
  void TearDown() override {
    for (uint32_t byte : {31u, 32u, 33u}) GetSystemData().SetByte(byte, 0);
    SceneTest::TearDown();
  }

  // Movies are looked up in this test's own folder, so that the sample
  // data's logo movie stays out of the cases; everything else keeps
  // loading from the sample data.
  std::string Movies() const { return movies_.Path(); }
  int32_t PlayFromMovies(const char* name, uint32_t options) {
    GetPathRing().SetBaseFolder(movies_.Path().c_str());
    const int32_t result = global->PlayMovie(name, 1, options);
    GetPathRing().SetBaseFolder(Data().c_str());
    return result;
  }

  // Plays the name with "movie/<name>.wmv" holding a movie of that many
  // frames (no file for 0).
  SAviMgr* Play(const char* name, int32_t frames, uint32_t options = 0) {
    char base[64];
    NormaliseMovieName(base, sizeof(base), name);
    const std::string relative = std::string("movie/") + base + ".wmv";
    if (frames > 0) {
      movies_.Write(relative, GreyMovie(frames));
    } else {
      std::filesystem::remove(movies_ / relative);
    }
    EXPECT_EQ(PlayFromMovies(name, options), 0);
    return global->movie;
  }

  // Ends a player as its release does.
  void Drop() {
    if (global->movie == nullptr) return;
    global->movie->player.Close();
    MemFree(global->movie);
    global->movie = nullptr;
  }

  // Frames until the player is gone, at most `limit`; the frames it took.
  int FramesUntilReleased(int limit) {
    int frames = 0;
    while (global->movie != nullptr && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }

  // The first texel of the player's texture, red, green, blue, alpha.
  std::vector<uint8_t> FirstTexel(int index) const {
    const TexSlot slot = global->movie->player.texture[index];
    const std::vector<uint8_t> texels = platform::gpu::headless::Contents(global->tex_mgr.records_[slot].texture);
    return {texels.begin(), texels.begin() + 4};
  }

  TempDir movies_;
};

TEST(MovieName, FolderAndExtensionGoLettersBecomeSmall) {
  struct Case {
    const char* name;
    const char* base;
  };
  const Case cases[] = {
      {"Movie\\LOGO.WMV", "logo"}, {"movie/op.mpg", "op"}, {"A.B.C", "a"},  {"ED", "ed"},
      {"dir/sub\\Ev01.x", "ev01"}, {"dir/", ""},           {"", ""},        {".hidden", ""},
  };
  for (const Case& c : cases) {
    char out[32];
    NormaliseMovieName(out, sizeof(out), c.name);
    EXPECT_STREQ(out, c.base) << c.name;
  }
  char small[4];
  NormaliseMovieName(small, sizeof(small), "Movie\\LOGO.WMV");
  EXPECT_STREQ(small, "log") << "the base, cut to the output";
  // A name longer than a path still gives its base, so that the logo's own
  // skip keys apply to it.
  const std::string folder(300, 'f');
  char base[260];
  NormaliseMovieName(base, sizeof(base), (folder + "/LOGO.wmv").c_str());
  EXPECT_STREQ(base, "logo");
  NormaliseMovieName(base, sizeof(base), (folder + "\\" + std::string(400, 'B') + ".wmv").c_str());
  EXPECT_EQ(std::string(base), std::string(259, 'b'));
}

// Byte 31 keeps the logo movie back, 32 names with "op", 33 every other one;
// a movie kept back makes nothing and leaves the movie done.
TEST_F(MovieTest, SettingsKeepMoviesFromPlaying) {
  struct Case {
    const char* name;
    uint32_t byte;
    bool plays;
    uint8_t logo;
  };
  const Case cases[] = {
      {"Movie\\LOGO.WMV", 0, true, 1}, {"logo", 31, false, 0}, {"logo", 32, true, 1}, {"Op01", 32, false, 0},
      {"op01", 33, true, 0},           {"ed", 33, false, 0},    {"ed", 31, true, 0},   {"logo_op", 32, true, 1},
  };
  const size_t free_before = GetMemHeap().FreeBytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" with byte ") + std::to_string(c.byte));
    if (c.byte != 0) GetSystemData().SetByte(c.byte, 1);
    const SAviMgr* movie = Play(c.name, 3);
    EXPECT_EQ(movie != nullptr, c.plays);
    EXPECT_EQ(global->IsMovieDone(), !c.plays);
    if (movie != nullptr) {
      EXPECT_EQ(movie->logo, c.logo);
      EXPECT_EQ(movie->skip_countdown, 30);
      EXPECT_EQ(movie->state, kMoviePlaying);
      EXPECT_EQ(movie->warm_up, 0);
      EXPECT_EQ(MemBlockBytes(movie), MovieBlockBytes());
    }
    Drop();
    if (c.byte != 0) GetSystemData().SetByte(c.byte, 0);
  }
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
}

// The first of "movie/<name>.wmv" in the base folder, the same in the
// language folder, ".mpg" in the base folder that holds a byte; else the
// language folder's ".mpg" as it stands. A file that holds bytes is taken
// even when it is no movie, and then nothing plays.
TEST_F(MovieTest, TheFirstFileThatExistsIsPlayed) {
  const std::string base = "movie/logo";
  const std::string lang = "lang/ja/movie/logo";
  struct Case {
    std::vector<std::string> files;  // movies; "0:" empty, "x:" one byte
    std::string tried;               // under the movies' folder
    bool plays;
  };
  const Case cases[] = {
      {{base + ".wmv", lang + ".wmv", base + ".mpg"}, base + ".wmv", true},
      {{lang + ".wmv", base + ".mpg"}, lang + ".wmv", true},
      {{base + ".mpg", lang + ".mpg"}, base + ".mpg", true},
      {{"0:" + base + ".wmv", base + ".mpg"}, base + ".mpg", true},
      {{lang + ".mpg"}, lang + ".mpg", true},
      {{}, lang + ".mpg", false},
      {{"x:" + base + ".wmv", base + ".mpg"}, base + ".wmv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tried);
    for (const std::string& file : c.files) {
      const std::string mark = file.substr(0, 2);
      std::vector<uint8_t> bytes = GreyMovie(2);
      if (mark == "0:") bytes.clear();
      if (mark == "x:") bytes = {'x'};
      movies_.Write(mark == "0:" || mark == "x:" ? file.substr(2) : file, bytes);
    }
    const std::string tried = movies_ / c.tried;
    testing::internal::CaptureStdout();
    EXPECT_EQ(PlayFromMovies("LOGO", 0), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("movie : " + tried + "\n"), std::string::npos) << printed;
    EXPECT_EQ(global->movie != nullptr, c.plays);
    if (global->movie != nullptr) {
      EXPECT_EQ(std::string(global->movie->player.file_name), tried);
    } else {
      EXPECT_NE(printed.find("Error:Can't open [" + tried + "]"), std::string::npos) << printed;
    }
    Drop();
    std::filesystem::remove_all(Movies() + "/movie");
    std::filesystem::remove_all(Movies() + "/lang");
  }
}

// A player that cannot open leaves nothing, and the boot scene goes on.
TEST_F(MovieTest, AMovieThatCannotOpenLeavesNoPlayer) {
  const size_t free_before = GetMemHeap().FreeBytes();
  EXPECT_EQ(Play("logo", 0), nullptr);
  EXPECT_TRUE(global->IsMovieDone());
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  Frame();
  EXPECT_EQ(game->sceneState, kBootWaitFade);
}

// While one movie plays another is refused: nothing is made and the first
// plays on.
TEST_F(MovieTest, ASecondMovieIsRefusedWhileOnePlays) {
  SAviMgr* first = Play("ev01", 1000);
  ASSERT_NE(first, nullptr);
  const size_t free_before = GetMemHeap().FreeBytes();
  EXPECT_EQ(Play("ev02", 1000), first);
  EXPECT_EQ(std::string(first->player.file_name), movies_ / "movie/ev01.wmv");
  EXPECT_EQ(first->player.playing, 1);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  Drop();
}

// A name longer than a path is played by its base: here the logo, which
// keeps the logo's skip keys.
TEST_F(MovieTest, ALongNameIsPlayedByItsBase) {
  SAviMgr* movie = Play((std::string(300, 'f') + "/Logo.wmv").c_str(), 1000);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(std::string(movie->player.file_name), movies_ / "movie/logo.wmv");
  EXPECT_EQ(movie->logo, 1);
  Drop();
}

// Skipping opens on the 30th tick: the countdown drops first, then a new
// press counts. The logo takes Enter, Back or Attack; other movies the camp
// menu (or pad button 56), not Enter. A skip fades out over 30 frames in
// the fade mode of option bit 0.
TEST_F(MovieTest, SkippingOpensAfterThirtyTicks) {
  struct Case {
    const char* name;
    uint8_t key;
    int press_tick;
    uint32_t options;
    bool skipped;
  };
  const Case cases[] = {
      {"logo", pin::DIK_RETURN, 29, 0, false}, {"logo", pin::DIK_RETURN, 30, 0, true},
      {"logo", pin::DIK_ESCAPE, 30, 1, true},  {"ev01", pin::DIK_RETURN, 30, 0, false},
      {"ev01", pin::DIK_V, 30, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " tick " + std::to_string(c.press_tick));
    SAviMgr* movie = Play(c.name, 1000, c.options);
    ASSERT_NE(movie, nullptr);
    for (int tick = 1; tick < c.press_tick; ++tick) Frame();
    EXPECT_EQ(movie->skip_countdown, 30 - (c.press_tick - 1));
    Key(c.key, true);
    Frame();
    Key(c.key, false);
    EXPECT_EQ(movie->state, c.skipped ? kMovieFading : kMoviePlaying);
    if (c.skipped) {
      EXPECT_EQ(game->sceneFade.mode, c.options == 1 ? 3 : 2);
      EXPECT_EQ(game->sceneFade.total, 30.0f);
      EXPECT_NE(SceneFadeBusy(&game->sceneFade), 0);
      // The fade runs out, then the movie stops and its player goes.
      const int frames = FramesUntilReleased(40);
      EXPECT_GE(frames, 30);
      EXPECT_LE(frames, 34);
    }
    Drop();
    SceneFadeInit(&game->sceneFade);
  }
}

// The frame is drawn from the fifth frame on; once the stream has ended the
// player goes two frame-counter steps after its last copy, and the boot
// scene then moves on to the title.
TEST_F(MovieTest, AnEndedMovieIsReleasedAndBootGoesOn) {
  const size_t free_before = GetMemHeap().FreeBytes();
  SAviMgr* movie = Play("logo", 8, kMovieStopMusic);
  ASSERT_NE(movie, nullptr);
  std::vector<int32_t> copies;  // the texture the next frame goes into, after each frame
  std::vector<uint8_t> drawn;   // texture 0 after the sixth frame
  while (global->movie != nullptr && copies.size() < 20) {
    Frame();
    if (global->movie != nullptr) {
      copies.push_back(global->movie->player.current);
      if (copies.size() == 6) drawn = FirstTexel(0);
    }
    EXPECT_EQ(game->sceneState, kBootWaitMovie) << "no scene callback runs while a movie plays";
  }
  EXPECT_EQ(global->movie, nullptr);
  ASSERT_GE(copies.size(), 7u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(copies[i], 0) << "warming up: frame " << i;
  EXPECT_EQ(copies[5], 1) << "the sixth frame draws";
  // One frame decoded at the open and one at each frame step: the sixth
  // draws frame 6.
  EXPECT_EQ(drawn, (std::vector<uint8_t>{7, 7, 7, 255})) << "the frame decoded by then";
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  for (int i = 0; i < 4 && game->title == nullptr; ++i) Frame();
  EXPECT_NE(game->title, nullptr);
}

// An ended stream seen by the skip step fades out at once (the screen is
// covered without a busy fade) and, with option bit 1, stops the music.
TEST_F(MovieTest, AnEndSeenByTheSkipStepCoversAtOnce) {
  game->bgm.StartBGM(1, 0, 0, 0);
  SAviMgr* movie = Play("ev03", 1000, kMovieStopMusic | kMovieFadeMode1);
  ASSERT_NE(movie, nullptr);
  Frame();
  StopMovie(&movie->player);
  movie->player.last_copy = global->kernel.frame_counter - 2;
  global->UpdateMovieSkip(1);
  EXPECT_EQ(movie->state, kMovieFading);
  EXPECT_EQ(game->sceneFade.mode, 3);
  EXPECT_EQ(game->sceneFade.count, 2.0f);
  EXPECT_EQ(game->sceneFade.total, 2.0f);
  EXPECT_EQ(SceneFadeBusy(&game->sceneFade), 0);
  EXPECT_EQ(game->bgm.GetCurrentBGM(), -1);
  EXPECT_EQ(FramesUntilReleased(3), 2) << "stopped after the first frame, released after the next";
}

// A paused movie is not stepped; it runs on when resumed.
TEST_F(MovieTest, APausedMovieHolds) {
  SAviMgr* movie = Play("ev02", 1000);
  ASSERT_NE(movie, nullptr);
  Frame();
  global->SetMoviePaused(1);
  const uint32_t last = movie->player.last_update;
  Frame();
  Frame();
  EXPECT_EQ(movie->player.last_update, last);
  global->SetMoviePaused(0);
  Frame();
  EXPECT_NE(movie->player.last_update, last);
  Drop();
}

}  // namespace
