// The movie service's backends; movie.cpp chooses between them.
#pragma once

#include "platform/movie/movie.h"

namespace platform::movie {

Stream* OpenRawMovie(const char* path);
Stream* OpenFfmpegMovie(const char* path, bool with_sound);

}  // namespace platform::movie
