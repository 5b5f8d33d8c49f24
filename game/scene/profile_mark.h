// The profiling sink: hot paths and the draw passes name their sections to
// it. A profiler (or a test reading the order of the passes) may install a
// sink; without one a mark costs a test of a pointer.
#pragma once

using ProfileSinkFn = void (*)(const char* label);

inline ProfileSinkFn& ProfileSink() {
  static ProfileSinkFn sink = nullptr;
  return sink;
}

inline void ProfileMark(const char* label) {
  if (ProfileSink() != nullptr) ProfileSink()(label);
}
