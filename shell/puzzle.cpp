#include "shell/puzzle.h"

#include "shell/game_main.h"

void PuzzleState::ClosePuzzle() {
  running = 0;
  if (scene != nullptr) {
    scene->window = nullptr;
    scene->windowKind = 0;
  }
  scene = nullptr;
}
