// Every platform service (window, gpu, input, audio, movie, achievements,
// launcher ...) has several backends: the desktop one and a headless one that
// keeps real state for tests and deterministic runs. A run chooses them once,
// at start, before any service opens.
#pragma once

namespace platform {

// Chooses the default backend of every service: "headless" when asked or
// when there is no display to open a window on (neither DISPLAY nor
// WAYLAND_DISPLAY is set), else each service's desktop backend.
// KESTROVA_HEADLESS=1 in the environment asks for headless too;
// KESTROVA_<SERVICE>=<backend> (for example KESTROVA_AUDIO=none) overrides
// one service.
void SelectBackends(bool headless);

// The backend chosen for a service named in lower case ("window", "gpu",
// "audio" ...): the override for that service, "headless" when headless was
// chosen, or "" for the service's desktop default. Before SelectBackends runs
// every service is headless, so tests need no set-up. Allocates nothing, so
// a service may ask on every call.
const char* BackendName(const char* service);

// Whether the name stands for the SDL2 backend of a service that has one:
// "sdl2", or the desktop default "".
bool IsSdl2Backend(const char* name);

// Whether the name stands for the OpenGL backend of the gpu service: "gl",
// or the desktop default "".
bool IsGlBackend(const char* name);

}  // namespace platform
