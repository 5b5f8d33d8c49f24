// The profiling sink: hot paths name their sections to it. This build keeps
// no profile, so a mark costs nothing.
#pragma once

inline void ProfileMark(const char* /*label*/) {}
