/*
 * Steps a movie stream, copies its frames into two textures by turns and draws them over the
 * screen. Open allocates one block for the stream state and makes both textures. After that
 * UpdateMovie decodes and CopyMovieFrame uploads and draws, in that order, since the copy does
 * nothing until an update has set frame_ready. StopMovie only lets the stream go, while Close also
 * frees the block and the textures.
 */
#include "graphics/texture/movie_player.h"

#include <cstdio>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "graphics/device/graphic_system.h"
#include "graphics/texture/tex_mgr.h"

namespace movie = platform::movie;

namespace {

constexpr char kVideoTag[] = "video";
constexpr char kTextureName[] = "movtex%d";

uint32_t FrameCounter(const MoviePlayer& player) {
  return player.tex != nullptr && player.tex->gs_ != nullptr ? player.tex->gs_->frame_counter : 0;
}

}  // namespace

// Any result but a frame stops the stream, and UpdateMovie reads that state right after the step
// to clear the playing flag.
void MovieVideo::Step() {
  if (stream == nullptr || stream->GetState() != movie::State::Running) return;
  if (stream->Step() != movie::StepResult::Frame) stream->SetState(movie::State::Stopped);
}

int32_t MoviePlayer::Open(const char* path, CTexMgr* manager) {
  Close();
  if (path == nullptr || manager == nullptr) return 0;
  auto* video = static_cast<MovieVideo*>(MemAlloc(sizeof(MovieVideo), kVideoTag));
  if (video == nullptr) return 0;
  *video = MovieVideo{};
  video->tex = manager;
  video->audio = 1;
  // The player takes the block before anything below can fail, so that Close on the failure path
  // finds it and frees it with whatever was opened or made.
  stream = video;
  tex = manager;
  current = 0;
  // Both slots start at -1, so that a failure at the first texture leaves no stale slot number for
  // Close to release.
  texture[0] = texture[1] = -1;
  frame_ready = playing = paused = 0;
  std::snprintf(file_name, sizeof file_name, "%s", path);

  video->stream = movie::Open(path, video->audio != 0);
  if (video->stream != nullptr) {
    video->width = video->stream->FrameWidth();
    video->height = video->stream->FrameHeight();
    video->time_per_frame = video->stream->TimePerFrame();
  }
  // The bytes a pixel takes are found from the pitch over the width.
  bool ok = video->stream != nullptr && video->width > 0 && video->height > 0;
  for (int32_t i = 0; ok && i < 2; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, kTextureName, i);
    texture[i] = tex->Create(name, video->width, video->height, nullptr, nullptr, kTexPlanes, 0);
    ok = texture[i] >= 0;
  }
  if (!ok) {
    Close();
    return 0;
  }
  video->stream->SetState(movie::State::Running);
  // frame_ready stays 0 after this step, so nothing is drawn before the first UpdateMovie.
  video->Step();
  playing = 1;
  return 1;
}

// Pausing sets the same Stopped state as the end of a movie. UpdateMovie must therefore test
// paused before it looks at the stream, or it would take a pause for the end and clear playing.
void MoviePlayer::SetPause(int32_t pause) {
  if (stream == nullptr) return;
  if (stream->stream != nullptr) stream->stream->SetState(pause != 0 ? movie::State::Stopped : movie::State::Running);
  paused = pause != 0 ? 1 : 0;
}

void MoviePlayer::Close() {
  if (stream == nullptr) return;
  movie::Close(stream->stream);
  MemFree(stream);
  stream = nullptr;
  if (tex != nullptr) {
    // Draws recorded with the textures run before they go.
    if (tex->gs_ != nullptr) tex->gs_->FlushCues();
    for (TexSlot& slot : texture) {
      tex->Release(slot, 0);
      slot = -1;
    }
  }
  playing = frame_ready = 0;
}

void UpdateMovie(MoviePlayer* player) {
  if (player == nullptr || player->stream == nullptr || player->paused != 0) return;
  const uint32_t counter = FrameCounter(*player);
  if (counter == player->last_update) return;
  player->last_update = counter;
  if (player->playing == 0) return;
  MovieVideo& video = *player->stream;
  video.Step();
  player->frame_width = video.width;
  player->frame_height = video.height;
  player->frame_ready = 1;
  player->last_copy = counter;
  if (video.stream == nullptr || video.stream->GetState() == movie::State::Stopped) player->playing = 0;
}

void CopyMovieFrame(MoviePlayer* player, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  if (player == nullptr || player->stream == nullptr || player->playing == 0 || player->frame_ready == 0) return;
  player->last_copy = FrameCounter(*player);
  const TexSlot slot = player->texture[player->current];
  CTexMgr& tex = *player->tex;
  MovieVideo& video = *player->stream;
  movie::FrameLock lock{};
  // A frame that cannot be locked leaves the texture with the one before.
  if (video.stream != nullptr && video.width > 0 && video.stream->Lock(&lock)) {
    // Integer division drops row padding narrower than the frame width: 640 pixels with a pitch of
    // 2560 give 4 bytes, and a pitch of 1296 still gives 2. With any result but 2 or 4 nothing is
    // written.
    const int32_t bytes = lock.pitch / video.width;
    if (bytes == 2) tex.WriteRegion16(slot, 0, 0, 0, 0, video.width, video.height, lock.pitch, lock.data);
    if (bytes == 4) tex.WriteRegion32(slot, 0, 0, 0, 0, video.width, video.height, lock.pitch, lock.data);
    video.stream->Unlock();
  }
  const int32_t tw = tex.GetWidth(slot), th = tex.GetHeight(slot);
  if (tw > 0 && th > 0) {
    // A frame 640 wide in a texture 1024 wide ends at u = 0.625. The size test above keeps the
    // division from a zero divisor.
    tex.DrawTextureBands(slot, x0, y0, x1, y1, 0.0f, 0.0f, static_cast<float>(player->GetMovieFrameWidth()) / tw,
                         static_cast<float>(player->GetMovieFrameHeight()) / th, colour, kMovieBandWidth);
  }
  player->current ^= 1;
}

// The block and both textures stay, since recorded draws may still name the textures; Close frees
// them later. With the inner stream null, Step and SetPause have nothing to act on.
void StopMovie(MoviePlayer* player) {
  if (player == nullptr || player->stream == nullptr || player->playing == 0) return;
  movie::Close(player->stream->stream);
  player->stream->stream = nullptr;
  player->playing = 0;
}
