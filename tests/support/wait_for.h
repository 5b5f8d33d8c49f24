// Waiting on another thread in real time, for tests of threaded code.
#pragma once

#include <chrono>
#include <thread>

// Polls the condition every millisecond for up to two seconds; whether it
// came true.
template <typename Condition>
bool WaitFor(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
