// What a reader of game data says about a file it refuses or reads only in
// part: one line on the error output and the debug print,
//
//   quilmarion: data/map/smp01/smp01.arb: record 7 at byte 312 runs past the end
//
// naming the file, the offset or record, and what is wrong. A file is spoken
// of once a run: the first fault found in it is the one said, and a file read
// again (each map change, each new member) adds nothing. Callers that cannot
// go on without the file show the same words to the player (BadDataLine).
#pragma once

#include <cstddef>

#include "core/sys/str_format.h"

void ReportBadDataArgs(const char* path, const char* format, const FormatArg* args, size_t count);

template <class... A>
void ReportBadData(const char* path, const char* format, A... args) {
  const FormatArg list[sizeof...(A) + 1] = {MakeFormatArg(args)..., MakeFormatArg(0)};
  ReportBadDataArgs(path, format, list, sizeof...(A));
}

// A run starts with nothing said.
void ForgetBadData();

// "<path>: <what is wrong>" as said for the file, into out (size bytes,
// terminated); false and "" when nothing was said of it this run.
bool BadDataLine(const char* path, char* out, size_t size);
