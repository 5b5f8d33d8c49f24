// The memory gallery's window: replays of events and boss fights.
#pragma once

#include <cstdint>

class CKrQuiWindowBase;

// Sets the gallery window's mode and the buttons that mode shows.
void MemoryMenuSetMode(CKrQuiWindowBase* window, int32_t mode);
