#include "shell/movie.h"

#include "core/memory/mem_alloc.h"
#include "effect/scene_fade.h"
#include "input/input_mgr.h"
#include "shell/game.h"
#include "shell/global.h"

namespace {

constexpr uint8_t kWarmUpFrames = 5;

// Without a stream nothing refers to the player's device objects any more.
bool IsReleasable(const SAviMgr& player) { return player.stream == nullptr; }

}  // namespace

// No movie can be opened until the graphics layer decodes movies, so no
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
  SAviMgr& player = *movie;
  switch (player.state) {
    case kMoviePlaying:
      if (player.warm_up < kWarmUpFrames) ++player.warm_up;
      if (IsReleasable(player)) player.state = kMovieStopping;
      break;
    case kMovieFading:
      if (game == nullptr || game->sceneFade.count <= 0.0f) player.state = kMovieStopping;
      break;
    default:
      if (!IsReleasable(player)) {
        if (player.warm_up < kWarmUpFrames) ++player.warm_up;
        break;
      }
      MemFree(player.buffer);
      MemFree(movie);
      movie = nullptr;
      break;
  }
}

void CGLOBAL::SetMoviePaused(int32_t) {}
