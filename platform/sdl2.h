// SDL2 serves the desktop backends of the window, input and audio services.
// Each starts the SDL subsystems it needs here and gives them back when it
// closes; SDL itself ends once no backend uses it. Only platform/ includes
// this header.
#pragma once

#include <cstdint>

namespace platform::sdl2 {

// Starts the subsystems (SDL_INIT_ bits) after setting the hints every
// backend relies on. False when they cannot start; nothing is held then.
bool Start(uint32_t subsystems);
// Gives back subsystems that Start gave.
void Stop(uint32_t subsystems);

// Asks for OpenGL 4.5 core contexts, RGBA8 without depth (a gl device draws
// into textures of its own and only copies the frame to the window), before
// SDL makes an OpenGL window or context.
void SetGlAttributes();

// While the SDL2 window backend has a window, its message pump takes SDL's
// events and hands every one to the input backend; without one, the input
// backend takes them itself at each poll.
void SetWindowPumps(bool pumps);
bool WindowPumps();

}  // namespace platform::sdl2
