// The movie service's backends; movie.cpp chooses between them.
#pragma once

#include "platform/movie/movie.h"

namespace platform::movie {

Stream* OpenRawMovie(const char* path);

}  // namespace platform::movie
