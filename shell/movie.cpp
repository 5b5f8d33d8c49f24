#include "shell/movie.h"

#include "core/memory/mem_alloc.h"
#include "effect/scene_fade.h"
#include "graphics/cue/gpu_release.h"
#include "input/input_mgr.h"
#include "shell/game.h"
#include "shell/global.h"

namespace {

constexpr uint8_t kWarmUpFrames = 5;

bool Releasable(const SAviMgr& block) { return IsReleasable(&block.player); }

}  // namespace

// Choosing the movie file comes with the boot scene's movies; until then no
// player is made and start-up goes on at once.
int32_t CGLOBAL::PlayMovie(const char*, int32_t, uint32_t) { return 0; }

void CGLOBAL::DrawMovieFrame(int32_t) { kernel.SetRenderState(21, 0, 0); }

void CGLOBAL::UpdateMovieSkip(int32_t ticks) {
  PollInput();
  gesture.UpdateTouchGesture();
  if (movie == nullptr || ticks < 1) return;
  for (int32_t i = 0; i < ticks; ++i)
    if (movie->skip_countdown > 0) --movie->skip_countdown;
}

void CGLOBAL::StepMoviePlayer() {
  if (movie == nullptr) return;
  SAviMgr& block = *movie;
  switch (block.state) {
    case kMoviePlaying:
      if (block.warm_up < kWarmUpFrames) ++block.warm_up;
      if (Releasable(block)) block.state = kMovieStopping;
      break;
    case kMovieFading:
      if (game == nullptr || game->sceneFade.count <= 0.0f) block.state = kMovieStopping;
      break;
    default:
      if (!Releasable(block)) {
        if (block.warm_up < kWarmUpFrames) ++block.warm_up;
        break;
      }
      MemFree(block.buffer);
      block.player.Close();
      MemFree(movie);
      movie = nullptr;
      break;
  }
}

void CGLOBAL::SetMoviePaused(int32_t paused) {
  if (movie != nullptr) movie->player.SetPause(paused);
}
