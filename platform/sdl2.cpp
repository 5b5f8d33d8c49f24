#include "platform/sdl2.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

namespace platform::sdl2 {
namespace {

std::mutex g_lock;
int g_users = 0;  // subsystem sets started and not given back
std::atomic<bool> g_window_pumps{false};

}  // namespace

bool Start(uint32_t subsystems) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_users == 0) {
    // A window that never has the focus (the dummy video driver's, or one
    // behind another program's) must still see its pads: SDL would drop
    // their events otherwise. Whether a pad counts in the background is the
    // input manager's own rule.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The display may sleep while nobody plays; the window service holds it
    // awake while a pad is used.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  }
  if (SDL_InitSubSystem(subsystems) != 0) {
    if (g_users == 0) SDL_Quit();
    return false;
  }
  ++g_users;
  return true;
}

void Stop(uint32_t subsystems) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_users == 0) return;
  SDL_QuitSubSystem(subsystems);
  if (--g_users == 0) SDL_Quit();
}

void SetGlAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

void SetWindowPumps(bool pumps) { g_window_pumps.store(pumps, std::memory_order_relaxed); }
bool WindowPumps() { return g_window_pumps.load(std::memory_order_relaxed); }

}  // namespace platform::sdl2

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_LEAK_CHECKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_LEAK_CHECKS 1
#endif

#ifdef KESTROVA_LEAK_CHECKS
// The leaks of the system's libraries that sanitized runs must not report
// (one list for the process, kept here as every program links this file).
// On a desktop SDL talks to the session bus (input methods, the screen
// saver); libdbus keeps its own tables until dbus_shutdown, which only the
// last user of the bus in a process may call, and SDL leaves it uncalled.
// The installed libvorbisfile loses a few bytes of serial numbers when it
// opens some damaged chained streams, whatever its caller does.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libvorbisfile.so\n"; }

// The leak checker walks every thread's dynamically loaded thread storage
// through the blocks it saw handed out; once the OpenGL driver has been
// loaded and unloaded, one of those records names freed storage and the
// walk itself crashes at exit. The program's own thread storage is static
// and still searched.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
