#include "graphics/texture/movie_player.h"

#include <cstdio>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace {

constexpr uint32_t kStreamBytes = 48;

// The stream block: frames still to come and the stream's run state.
struct MovieStream {
  int32_t frames_left;
  uint8_t running;
};
static_assert(sizeof(MovieStream) <= kStreamBytes);

int32_t g_scripted_frames = 0;

MovieStream* StreamOf(const MoviePlayer* player) { return static_cast<MovieStream*>(player->stream); }

uint32_t FrameCounter() {
  const GraphicSystem* gs = GetGraphicSystem();
  return gs != nullptr ? gs->frame_counter : 0;
}

}  // namespace

void ScriptMovieFrames(int32_t frames) { g_scripted_frames = frames > 0 ? frames : 0; }

int32_t MoviePlayer::Open(const char* path, CTexMgr* textures) {
  Close();
  void* block = MemAlloc(kStreamBytes, "video");
  if (block == nullptr) return 0;
  std::memset(block, 0, kStreamBytes);
  stream = block;
  texture[0] = texture[1] = -1;
  texture_index = 0;
  frame_ready = playing = paused = 0;
  tex_mgr = textures;
  std::snprintf(file_name, sizeof(file_name), "%s", path != nullptr ? path : "");

  const int32_t frames = g_scripted_frames;
  g_scripted_frames = 0;
  if (frames < 1) {
    Close();
    return 0;
  }
  MovieStream* s = StreamOf(this);
  s->frames_left = frames;
  s->running = 1;
  frame_width = frame_height = 0;
  // The first step delivers the first frame.
  --s->frames_left;
  playing = 1;
  return 1;
}

void MoviePlayer::SetPause(int32_t pause) {
  if (stream == nullptr) return;
  StreamOf(this)->running = pause != 0 ? 0 : 1;
  paused = pause != 0 ? 1 : 0;
}

void MoviePlayer::Close() {
  if (stream == nullptr) return;
  MemFree(stream);
  stream = nullptr;
  if (GraphicSystem* gs = GetGraphicSystem()) gs->FlushCues();
  for (int32_t& slot : texture) {
    if (slot >= 0 && tex_mgr != nullptr) tex_mgr->Release(slot, 0);
    slot = -1;
  }
  playing = 0;
  frame_ready = 0;
}

void UpdateMovie(MoviePlayer* player) {
  if (player == nullptr || player->stream == nullptr || player->paused != 0) return;
  const uint32_t now = FrameCounter();
  if (now == player->last_update) return;
  player->last_update = now;
  if (player->playing == 0) return;
  MovieStream* s = StreamOf(player);
  if (s->running != 0) {
    if (s->frames_left > 0) {
      --s->frames_left;
    } else {
      s->running = 0;
    }
  }
  player->frame_ready = 1;
  player->last_copy = now;
  if (s->running == 0) player->playing = 0;
}

void StopMovie(MoviePlayer* player) {
  if (player == nullptr || player->stream == nullptr || player->playing == 0) return;
  StreamOf(player)->running = 0;
  player->playing = 0;
}

void CopyMovieFrame(MoviePlayer* player, int32_t, int32_t, int32_t, int32_t, uint32_t) {
  if (player == nullptr || player->stream == nullptr || player->playing == 0 || player->frame_ready == 0) return;
  player->last_copy = FrameCounter();
  player->texture_index ^= 1;
}
