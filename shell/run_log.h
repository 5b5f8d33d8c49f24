// What a run did, one line each on the error output, for the people and the
// tests that watch a run: the scripted input, each scene change, the logo
// movie, and the frame at which the program quit and why. Off unless the
// program switches it on (headless runs and "--verbose" do), so a run in a
// window prints none of it. The lines keep their wording; readers match them:
//
//   quilmarion: frame 0: input data/title_quit.input, last poll 46
//   quilmarion: frame 0: scene boot
//   quilmarion: frame 0: movie data/movie/logo.wmv
//   quilmarion: frame 14: movie done
//   quilmarion: frame 17: scene title
//   quilmarion: frame 45: quit from the menu, poll 45
//
// During play each menu screen that opens says "menu <block>" (the world
// map's "menu MAPMENU"), and the line "back to play" follows when the last
// of them has closed.
//
// Frame n is the n-th frame the frame loop runs; lines from before the loop
// say frame 0. A movie that cannot be opened says "movie <path> cannot be
// opened"; an input file without lines "input <path>, no lines". The quit
// line says "from the menu", "after --frames N" or "because the window was
// closed", and the scripted input's poll when a script drives the run.
// Just before it a line gives the real frame rates of the title and the
// game scene, each from the median time of the frames that ended in it
// (with "-" for a scene the run did not reach):
//
//   quilmarion: frame 45: frame rates: title 48.2 frames/s (28 frames), game - (0 frames)
#pragma once

#include <cstdint>

// The scenes whose frame rates the run log gives.
enum class RunLogScene : int32_t { Other, Title, Game };

void SetRunLog(bool on);
bool RunLogOn();
// The frame the lines name from now on.
void SetRunLogFrame(int32_t frame);

// "quilmarion: frame <n>: " and the formatted text, when on.
void RunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The scene the frames that end from now on count for.
void SetRunLogScene(RunLogScene scene);
// A frame ended after the real microseconds given (counted while on).
void CountRunLogFrame(uint64_t micro);
// The frame-rate line; the counted frames are forgotten.
void LogFrameRates();
