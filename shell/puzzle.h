// The picture-puzzle mini-game that an event script opens. So far the
// object's record and its closing; the table file, the puzzles and their
// drawing come with the puzzle's own work.
#pragma once

#include <cstdint>

class CGame;
class GameMain;

struct PuzzleState {
  CGame* game;
  GameMain* scene;  // set while a puzzle runs as the scene's window
  int32_t running;

  // Ends the running puzzle and clears the links.
  void ClosePuzzle();
};
