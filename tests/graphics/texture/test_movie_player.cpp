// The movie player on the headless movie service: frames copied by the
// writer of their depth into two textures in turn and drawn in bands, one
// step per frame-counter value, pause, the end of the stream and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/cue/gpu_release.h"
#include "graphics/texture/movie_player.h"
#include "tests/graphics/texture/texture_fixture.h"
#include "platform/os.h"
#include "tests/support/env_var.h"
#include "tests/support/movie_writer.h"
#include "tests/support/recorded_draws.h"

namespace {

class MoviePlayerTest : public TextureTest {
protected:
  void SetUp() override {
    TextureTest::SetUp();
    host.pixel_coord = true;
    gs->can_draw = 1;
    gs->SetRenderState(24, 0, 0);  // cue 0 open, as the frame step opens it
  }
  void TearDown() override {
    player.Close();
    TextureTest::TearDown();
  }

  int32_t Open(const std::vector<uint8_t>& bytes) {
    dir.Write("movie/logo.wmv", bytes);
    return player.Open((dir / "movie/logo.wmv").c_str(), tex.get());
  }
  // The frame step's frame end moves the counter on.
  void NextFrame() { gs->frame_counter += 1; }
  // The first texel of a texture.
  std::vector<uint8_t> Texel(TexSlot slot) {
    const std::vector<uint8_t> texels = Rgba8(slot);
    return {texels.begin(), texels.begin() + 4};
  }
  std::vector<RecordedDraw> DrawsFrom(int32_t mark) const { return RecordedDraws(*gs, *tex, 0, mark); }

  MoviePlayer player{};
};

// A frame of a 32-bit movie whose pixels are all (k, k + 1, k + 2) as blue, green, red.
std::vector<uint8_t> Grey(int width, int height, uint8_t k) {
  std::vector<uint8_t> frame;
  for (int i = 0; i < width * height; ++i) frame.insert(frame.end(), {k, uint8_t(k + 1), uint8_t(k + 2), 0x55});
  return frame;
}

// 16-bit frames go through the 5-6-5 writer; 24-bit ones come as 32 bits
// and go through the 32-bit writer (blue, green, red, one byte ignored).
TEST_F(MoviePlayerTest, FramesAreCopiedByTheWriterOfTheirDepth) {
  struct Case {
    int bits;
    std::vector<uint8_t> frame;  // 2 x 1 pixels
    std::vector<uint8_t> texels;
  } cases[] = {
      {16, {0x00, 0xF8, 0xE0, 0x07}, {255, 0, 0, 255, 0, 255, 0, 255}},
      {24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 255, 6, 5, 4, 255}},
      {32, {1, 2, 3, 9, 4, 5, 6, 9}, {3, 2, 1, 255, 6, 5, 4, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    // Frame 0 is decoded at the open; the first update brings frame 1.
    ASSERT_EQ(Open(WriteRawMovie(2, 1, c.bits, {std::vector<uint8_t>(c.frame.size()), c.frame})), 1);
    EXPECT_EQ(tex->FindByName("movtex0"), player.texture[0]);
    EXPECT_EQ(tex->FindByName("movtex1"), player.texture[1]);
    EXPECT_EQ(tex->GetWidth(player.texture[0]), 2);
    NextFrame();
    UpdateMovie(&player);
    EXPECT_EQ(player.GetMovieFrameWidth(), 2);
    EXPECT_EQ(player.GetMovieFrameHeight(), 1);
    CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
    EXPECT_EQ(Rgba8(player.texture[0]), c.texels);
    player.Close();
  }
}

// One step per frame-counter value; the frames go into the two textures in
// turn, each drawn in 64-pixel bands over the rectangle; pausing stops the
// stream and keeps the frame; the end clears the playing flag, and the
// player may be released two counter steps after its last copy.
TEST_F(MoviePlayerTest, AMoviePlaysToItsEnd) {
  ASSERT_EQ(Open(WriteRawMovie(4, 2, 32, {Grey(4, 2, 0), Grey(4, 2, 10), Grey(4, 2, 20), Grey(4, 2, 30)}, 41708)),
            1);
  ASSERT_NE(player.stream, nullptr);
  EXPECT_EQ(player.stream->time_per_frame, 41708);
  EXPECT_EQ(player.stream->audio, 1);
  EXPECT_EQ(player.playing, 1);
  EXPECT_FALSE(IsReleasable(&player));
  const TexSlot first = player.texture[0], second = player.texture[1];

  NextFrame();
  UpdateMovie(&player);
  UpdateMovie(&player);  // the same frame: no second step
  int32_t mark = gs->cues.cue[0].write;
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_EQ(Texel(first), (std::vector<uint8_t>{12, 11, 10, 255}));
  std::vector<RecordedDraw> draws = DrawsFrom(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, first);
  ASSERT_EQ(draws[0].vertices.size(), 60u) << "ten bands of two triangles";
  EXPECT_FLOAT_EQ(draws[0].vertices[56].u, 1.0f) << "the last band's right edge: the frame fills its texture";

  NextFrame();
  UpdateMovie(&player);
  mark = gs->cues.cue[0].write;
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_EQ(Texel(second), (std::vector<uint8_t>{22, 21, 20, 255}));
  EXPECT_EQ(Texel(first), (std::vector<uint8_t>{12, 11, 10, 255})) << "the texture drawn before is left alone";
  draws = DrawsFrom(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].slot, second);

  player.SetPause(1);
  EXPECT_EQ(player.stream->stream->GetState(), platform::movie::State::Stopped);
  for (int i = 0; i < 3; ++i) {
    NextFrame();
    UpdateMovie(&player);
  }
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_EQ(Texel(first), (std::vector<uint8_t>{22, 21, 20, 255})) << "paused, the frame stays";
  EXPECT_FALSE(IsReleasable(&player));
  player.SetPause(0);
  EXPECT_EQ(player.stream->stream->GetState(), platform::movie::State::Running);

  NextFrame();
  UpdateMovie(&player);
  EXPECT_EQ(player.playing, 1);
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_EQ(Texel(second), (std::vector<uint8_t>{32, 31, 30, 255}));

  NextFrame();
  UpdateMovie(&player);  // past the last frame
  EXPECT_EQ(player.playing, 0);
  mark = gs->cues.cue[0].write;
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_TRUE(DrawsFrom(mark).empty()) << "an ended movie draws nothing";
  EXPECT_FALSE(IsReleasable(&player));
  NextFrame();
  EXPECT_FALSE(IsReleasable(&player));
  NextFrame();
  EXPECT_TRUE(IsReleasable(&player));

  player.Close();
  EXPECT_EQ(player.stream, nullptr);
  EXPECT_EQ(player.texture[0], -1);
  EXPECT_EQ(tex->FindByName("movtex0"), -1);
  EXPECT_EQ(tex->FindByName("movtex1"), -1);
}

// A real movie on the decoding service under the manual clock: each update
// shows the frame due by the clock (waiting for it when early), two updates
// in one frame step once, a paused movie keeps its frame while time passes,
// and the end leads to release two frame steps after the last copy.
TEST_F(MoviePlayerTest, AnEncodedMovieFollowsTheClock) {
  EnvVar backend("KESTROVA_MOVIE", "ffmpeg");
  platform::movie::EncodeSpec spec;
  spec.width = 64;
  spec.height = 32;
  spec.frames = 10;
  spec.audio_codec = nullptr;
  ASSERT_TRUE(WriteGreyMovie(dir / "logo.wmv", spec));
  platform::UseManualClock(true, 1000000);
  ASSERT_EQ(player.Open((dir / "logo.wmv").c_str(), tex.get()), 1);
  auto shown = [&] {
    CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
    return GreyFrameOf(Texel(player.texture[player.current ^ 1]).data());
  };

  NextFrame();
  UpdateMovie(&player);
  UpdateMovie(&player);  // the same frame: no second step
  EXPECT_EQ(shown(), 1);
  platform::AdvanceManualClock(100000);  // frames 2 and 3 pass unseen
  NextFrame();
  UpdateMovie(&player);
  EXPECT_EQ(shown(), 4);

  player.SetPause(1);
  platform::AdvanceManualClock(1000000);
  for (int i = 0; i < 3; ++i) {
    NextFrame();
    UpdateMovie(&player);
  }
  CopyMovieFrame(&player, 0, 0, 640, 360, 0xFFFFFFFFu);
  EXPECT_EQ(GreyFrameOf(Texel(player.texture[player.current ^ 1]).data()), 4) << "paused, the frame stays";
  player.SetPause(0);
  NextFrame();
  UpdateMovie(&player);
  EXPECT_EQ(shown(), 5) << "the movie's clock stood still while paused";

  int updates = 0;
  while (player.playing && updates < 20) {
    NextFrame();
    UpdateMovie(&player);
    if (player.playing) shown();
    ++updates;
  }
  EXPECT_EQ(updates, 5) << "frames 6 to 9, then the end";
  EXPECT_FALSE(IsReleasable(&player));
  NextFrame();
  EXPECT_FALSE(IsReleasable(&player));
  NextFrame();
  EXPECT_TRUE(IsReleasable(&player));
  player.Close();
  platform::UseManualClock(false);
}

TEST_F(MoviePlayerTest, StopMovieEndsAPlayingMovie) {
  ASSERT_EQ(Open(WriteRawMovie(2, 2, 32, {Grey(2, 2, 0), Grey(2, 2, 1), Grey(2, 2, 2)})), 1);
  NextFrame();
  UpdateMovie(&player);
  CopyMovieFrame(&player, 0, 0, 64, 64, 0xFFFFFFFFu);
  StopMovie(&player);
  EXPECT_EQ(player.playing, 0);
  EXPECT_EQ(player.stream->stream, nullptr);
  NextFrame();
  UpdateMovie(&player);
  EXPECT_FALSE(IsReleasable(&player));
  NextFrame();
  EXPECT_TRUE(IsReleasable(&player));
}

// A movie that cannot be played leaves nothing behind.
TEST_F(MoviePlayerTest, OpenRefusesWhatCannotBePlayed) {
  const std::vector<uint8_t> raw = WriteRawMovie(2, 2, 32, {Grey(2, 2, 0)});
  std::vector<uint8_t> other = raw;
  other[0] = 'X';
  const std::vector<uint8_t> cases[] = {other, WriteRawMovie(0, 2, 32, {}), WriteRawMovie(2, 0, 16, {})};
  for (const std::vector<uint8_t>& bytes : cases) {
    EXPECT_EQ(Open(bytes), 0);
    EXPECT_EQ(player.stream, nullptr);
    EXPECT_EQ(player.playing, 0);
    EXPECT_EQ(tex->FindByName("movtex0"), -1);
  }
  EXPECT_EQ(player.Open((dir / "movie/none.wmv").c_str(), tex.get()), 0);
  UpdateMovie(&player);
  CopyMovieFrame(&player, 0, 0, 64, 64, 0xFFFFFFFFu);
  StopMovie(&player);
  EXPECT_TRUE(IsReleasable(&player));
}

}  // namespace
