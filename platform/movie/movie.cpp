#include "platform/movie/movie.h"

#include <cstring>

#include "platform/backend.h"
#include "platform/movie/backends.h"

namespace platform::movie {

Stream* Open(const char* path, bool with_sound) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  const char* backend = BackendName("movie");
  // The raw files carry no sound, so there is none to play.
  if (std::strcmp(backend, "headless") == 0) return OpenRawMovie(path);
  if (std::strcmp(backend, "ffmpeg") == 0 || backend[0] == '\0') return OpenFfmpegMovie(path, with_sound);
  return nullptr;
}

void Close(Stream* stream) {
  if (stream == nullptr) return;
  stream->SetState(State::Stopped);
  delete stream;
}

}  // namespace platform::movie
