/*
 * Plays one movie at a time, with the block behind the movie pointer as the state the methods
 * share; null means no movie. PlayMovie finds and opens the stream, after which the game's frames
 * poll for a skip, draw the picture and step the state machine. A skip or an ended stream found by
 * the poll leads through a fade-out to the stopping state, where the block is freed once the
 * player is releasable.
 */
#include "shell/movie.h"

#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/str_format.h"
#include "effect/scene_fade.h"
#include "game/scene/game.h"
#include "game/scene/render_states.h"
#include "graphics/cue/gpu_release.h"
#include "input/input_mgr.h"
#include "input/key_binding.h"
#include "platform/file.h"
#include "render/vertex2d.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/run_log.h"
#include "shell/system_data.h"

namespace {

// StepMoviePlayer counts up to this, and until then DrawMovieFrame shows no picture.
constexpr uint8_t kWarmUpFrames = 5;
constexpr int32_t kSkipFadeFrames = 30;
constexpr int32_t kMusicFadeFrames = 30;
// The pad button that skips a movie other than the logo.
constexpr int32_t kSkipPadButton = 56;
constexpr uint32_t kMovieNameChars = 260;

// Settings bytes that keep movies from playing.
constexpr uint32_t kSysNoLogoMovie = 31;
constexpr uint32_t kSysNoOpeningMovie = 32;
constexpr uint32_t kSysNoOtherMovies = 33;


bool Releasable(const SAviMgr& block) { return IsReleasable(&block.player); }

// Reads the player's two frame words after an update.
void TakeFrameWords(SAviMgr& block) {
  block.frame_ready = block.player.frame_ready;
  block.second_frame = block.player.playing;
}

bool SkipPressed(const SAviMgr& block) {
  if (block.logo != 0)
    return IsActionTrigger("Enter", 0) || IsActionTrigger("Back", 0) || IsActionTrigger("Attack", 0);
  return IsActionTrigger("CampMenu", 0) || IsPadButtonTrigger(kSkipPadButton, 0);
}

bool FileHasBytes(const char* path) { return path[0] != '\0' && GetFileSize(path) >= 1; }

}  // namespace

// Gives the lower-case base name up to its first dot, cut to fit with its terminator:
// "Movie/OP.demo.wmv" becomes "op". A null name gives an empty string, and a size of 0 writes
// nothing.
void NormaliseMovieName(char* out, uint32_t size, const char* name) {
  if (size == 0) return;
  // The base is taken from the whole name before anything is cut, so that a
  // name longer than the output still gives its base, never its folder.
  const char* start = name != nullptr ? name : "";
  for (const char* p = start; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') start = p + 1;
  }
  size_t length = 0;
  while (length + 1 < size && start[length] != '\0' && start[length] != '.') {
    const char c = start[length];
    out[length++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[length] = '\0';
}

int32_t CGLOBAL::PlayMovie(const char* name, int32_t, uint32_t options) {
  char base[kMovieNameChars];
  NormaliseMovieName(base, sizeof(base), name);
  const bool logo_movie = std::strstr(base, "logo") != nullptr;
  const SystemData& settings = GetSystemData();
  uint32_t suppress = kSysNoOtherMovies;
  // The logo test comes first, so a name holding both "logo" and "op" follows the logo setting.
  // Both match anywhere in the base name: "stop" counts as an opening movie.
  if (logo_movie) {
    suppress = kSysNoLogoMovie;
  } else if (std::strstr(base, "op") != nullptr) {
    suppress = kSysNoOpeningMovie;
  }
  if (settings.Byte(suppress) != 0) return 0;
  if (movie != nullptr) return 0;

  auto* block = static_cast<SAviMgr*>(MemAlloc(MovieBlockBytes(), "SAviMgr"));
  if (block == nullptr) return 0;
  std::memset(static_cast<void*>(block), 0, MovieBlockBytes());
  // A negative slot means no texture; the zero left by the memset would be a slot number.
  block->player.texture[0] = block->player.texture[1] = -1;
  // Set before the file is opened, so the failure path below has to clear it again.
  movie = block;

  // The first form and place that exists; the last is tried as it stands.
  PathRing& ring = GetPathRing();
  char relative[kMovieNameChars + 16];
  char path[kPathChars];
  StrFormat(relative, "movie/%s.wmv", static_cast<const char*>(base));
  // For "op" the order is movie/op.wmv in the data folder, then in the language folder, then
  // movie/op.mpg in the same two. An empty file counts as absent; only the first candidate is
  // reported for it.
  StrCopyTrunc(path, ring.MakeDataPath(relative), sizeof(path));
  if (!FileHasBytes(path) && platform::FileExists(path)) ReportBadData(path, "is empty");
  if (!FileHasBytes(path)) StrCopyTrunc(path, ring.MakeLangPath(relative), sizeof(path));
  if (!FileHasBytes(path)) {
    StrFormat(relative, "movie/%s.mpg", static_cast<const char*>(base));
    StrCopyTrunc(path, ring.MakeDataPath(relative), sizeof(path));
    if (!FileHasBytes(path)) StrCopyTrunc(path, ring.MakeLangPath(relative), sizeof(path));
  }

  DebugPrint("movie : %s\n", static_cast<const char*>(path));
  if (block->player.Open(path, &tex_mgr) == 0) {
    DebugPrint("Error:Can't open [%s]\n", static_cast<const char*>(path));
    RunLog("movie %s cannot be opened", static_cast<const char*>(path));
    MemFree(block);
    movie = nullptr;
    return 0;
  }
  RunLog("movie %s", static_cast<const char*>(path));
  block->skip_countdown = kMovieSkipTicks;
  block->logo = logo_movie ? 1 : 0;
  block->options = static_cast<uint8_t>(options);
  block->warm_up = 0;
  // The first update runs at once, but its frame words are cleared so that drawing waits for those
  // taken by StepMoviePlayer.
  if (!Releasable(*block)) {
    UpdateMovie(&block->player);
    block->frame_ready = 0;
    block->second_frame = 0;
  }
  SceneFadeIn(&game->sceneFade, static_cast<int32_t>(options & kMovieFadeMode1), 1);
  return 0;
}

void CGLOBAL::DrawMovieFrame(int32_t) {
  if (movie == nullptr || movie->warm_up < kWarmUpFrames) {
    kernel.SetRenderState(kRsClear, 0, 0);
    return;
  }
  kernel.SetRenderState(kRsClear, 0, 0);
  kernel.SetRenderState(kRsDepthTest, 0, 0);
  kernel.SetRenderState(kRsDepthCompare, 0, 0);
  kernel.SetRenderState(kRsDepthWrite, 1, 0);
  kernel.SetRenderState(kRsBlend, 0, 0);
  kernel.SetRenderState(kRsCulling, 0, 0);
  kernel.SetRenderState(kRsBlend, 0, 0);
  kernel.SetRenderState(kRsAddressing, 0, 0);
  kernel.SetRenderState(kRsFilter, 1, 0);
  kernel.SetRenderState(kRsAlphaTest, 1, kPassAlphaReference);
  // The render states above are set even when there is no picture to copy.
  if (movie->frame_ready == 0 || Releasable(*movie)) return;
  const int32_t kept = kernel.GetRenderStateValue(kRsState11);
  kernel.SetRenderState(kRsState11, 1, 0);
  // The copy is placed in window pixels, so the coordinate mode is switched for this call and then
  // put back for later 2D drawing.
  const uint32_t pixels = pixel_coord;
  pixel_coord = 1;
  CopyMovieFrame(&movie->player, 0, 0, GetScreenWidth(), GetScreenHeight(), 0xFFFFFFFFu);
  pixel_coord = pixels;
  kernel.SetRenderState(kRsState11, kept, 0);
}

void CGLOBAL::UpdateMovieSkip(int32_t ticks) {
  // Input and gestures are updated even when no movie plays or no tick has passed.
  PollInput();
  gesture.UpdateTouchGesture();
  if (movie == nullptr || ticks < 1) return;
  SAviMgr& block = *movie;
  bool skipped = false;
  bool ended = false;
  // The delay runs down tick by tick within one call: with 3 left and 5 ticks, the third tick
  // reaches 0 and is the first to accept a skip. The loop stops at the first skip or end, so the
  // fade starts once.
  for (int32_t i = 0; i < ticks && !skipped && !ended; ++i) {
    if (block.skip_countdown > 0) --block.skip_countdown;
    if (block.state != kMoviePlaying) continue;
    skipped = block.skip_countdown == 0 && SkipPressed(block);
    ended = !skipped && Releasable(block);
  }
  if (!skipped && !ended) return;
  block.state = kMovieFading;
  // A skipped movie fades over 30 frames; one that ended by itself passes 0.
  SceneFadeOut(&game->sceneFade, static_cast<int32_t>(block.options & kMovieFadeMode1), skipped ? kSkipFadeFrames : 0);
  if ((block.options & kMovieStopMusic) != 0) game->bgm.StopBGM(kMusicFadeFrames);
}

void CGLOBAL::StepMoviePlayer() {
  if (movie == nullptr) return;
  SAviMgr& block = *movie;
  // A releasable player is no longer updated, so its frame words keep their last values.
  if (!Releasable(block)) {
    UpdateMovie(&block.player);
    TakeFrameWords(block);
  }
  switch (block.state) {
    case kMoviePlaying:
      if (block.warm_up < kWarmUpFrames) ++block.warm_up;
      // A stream found finished here goes straight to stopping, without the fade-out that
      // UpdateMovieSkip would start.
      if (Releasable(block)) block.state = kMovieStopping;
      break;
    case kMovieFading:
      // The stream keeps being updated during the fade and is stopped only when the fade is over.
      if (SceneFadeBusy(&game->sceneFade) == 0) {
        StopMovie(&block.player);
        block.state = kMovieStopping;
      }
      break;
    default:
      // After the stop the block stays alive, for as many frames as needed, until the player is
      // releasable.
      if (!Releasable(block)) {
        if (block.warm_up < kWarmUpFrames) ++block.warm_up;
        break;
      }
      // The buffer and the player belong to the block, so both go before it is freed. The
      // reference to the block is dead afterwards, and the cleared pointer lets PlayMovie start
      // another movie.
      MemFreeIfSet(block.buffer);
      block.player.Close();
      MemFree(movie);
      movie = nullptr;
      RunLog("movie done");
      break;
  }
}

void CGLOBAL::SetMoviePaused(int32_t paused) {
  if (movie != nullptr) movie->player.SetPause(paused);
}
