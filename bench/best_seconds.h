// Timing of a reference beside the hot path in the same run: the best of a
// few rounds, since absolute times on shared machines drift.
#pragma once

#include <algorithm>
#include <chrono>

// Seconds for one run of the work: the best of five rounds of `repeats` runs.
template <class Work>
double BestSeconds(Work work, int repeats) {
  using Clock = std::chrono::steady_clock;
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i) work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / repeats);
  }
  return best;
}
