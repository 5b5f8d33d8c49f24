// The picture-puzzle mini-game and its table file "text/puzzle.dat". So far
// the table holder, the puzzle object's links, which the game object sets
// up at load, and the closing of a puzzle that an event script opened as the
// game scene's window; reading the table and running puzzles come with the
// mini-game, and until then no table is kept and no puzzle opens.
#pragma once

#include <cstdint>

class CGame;
class CTexMgr;
class GameMain;
struct GraphicSystem;

struct PuzzleTable {
  uint8_t* data;  // the whole file, "PuzTable"; null when none

  // Reads the file at the path and keeps it when it is a puzzle table. 1 or 0.
  int32_t LoadPuzzleTable(const char* path);
  // Frees the kept file.
  void Release();
};

struct PuzzleState {
  CGame* game;
  GraphicSystem* kernel;
  CTexMgr* tex;
  GameMain* scene;  // set while a puzzle runs as the scene's window
  int32_t running;

  // Links the game object; no puzzle runs.
  void InitPuzzle(CGame* owner);
  // What drawing the puzzles needs.
  void LinkDrawing(GraphicSystem* graphics, CTexMgr* textures);
  // Ends the running puzzle and clears the scene's window links.
  void ClosePuzzle();
};
