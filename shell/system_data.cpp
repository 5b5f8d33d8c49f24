#include "shell/system_data.h"

#include <atomic>

namespace {

// Read by the sound thread when a music buffer is made.
std::atomic<unsigned char> g_option35{1};

}  // namespace

bool IsOption35On() { return g_option35.load(std::memory_order_relaxed) != 0; }
void SetOption35(bool on) { g_option35.store(on ? 1 : 0, std::memory_order_relaxed); }
