// The game scene's four callbacks come with the game scene's update and
// draw passes; so far a puzzle opened as the scene's window runs in them and
// otherwise play shows nothing and every tick goes on.
#include "shell/game.h"
#include "shell/game_main.h"

namespace {

bool PuzzleIsWindow(const CGame& game) {
  return game.gameMain != nullptr && game.gameMain->windowKind == kWindowKindPuzzle &&
         game.gameMain->window == &game.puzzle;
}

}  // namespace

uint8_t CGame::GameCalc(int32_t, int32_t) {
  if (PuzzleIsWindow(*this)) puzzle.UpdatePuzzle();
  return 1;
}

void CGame::GameRCalc(int32_t) {}

void CGame::GameDraw3D() {
  if (PuzzleIsWindow(*this)) puzzle.DrawPuzzle();
}

void CGame::GameDraw2D() {}
