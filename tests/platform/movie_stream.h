// A movie stream held by a unique_ptr closes when it goes.
#pragma once

#include "platform/movie/movie.h"

struct StreamCloser {
  void operator()(platform::movie::Stream* stream) const { platform::movie::Close(stream); }
};
