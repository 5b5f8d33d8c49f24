#include "game/scene/tick_services.h"

// The puzzle's picture layer is named but never described, so it does nothing.
void PuzzleLayerStep(CGame*) {}
// The periodic capture of the menu's background is named but never described, so it does nothing.
void ArmScreenCapture(uint8_t) {}
