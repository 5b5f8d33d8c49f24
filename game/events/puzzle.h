// The picture-puzzle mini-game and its table file "text/puzzle.dat". An event
// script opens a puzzle by id; it then runs as the game scene's window (kind
// 3) until it is solved or left, and ends with a short fade. Four kinds share
// one engine: a jigsaw, a 3 x 3 flip board, a balance and a rotation lock
// whose tile angles live in game flags.
#pragma once

#include <cstdint>

class CGame;
class CTexMgr;
class GameMain;
struct GraphicSystem;

// Puzzle kinds.
constexpr int32_t kPuzzleJigsaw = 0;
constexpr int32_t kPuzzleFlipBoard = 1;
constexpr int32_t kPuzzleBalance = 2;
constexpr int32_t kPuzzleRotationLock = 3;

// Option bits of a puzzle record.
constexpr uint32_t kPuzzleTurn = 0x1;       // pieces turn and start at a random angle
constexpr uint32_t kPuzzleFlip = 0x2;       // pieces start flipped at random
constexpr uint32_t kPuzzlePickUp = 0x4;     // pieces can be picked up
constexpr uint32_t kPuzzlePointer = 0x8;    // pointer selection of pieces
constexpr uint32_t kPuzzleTwoPoint = 0x10;  // turning by a two-point gesture

constexpr uint32_t kPuzzleHeaderBytes = 32;
constexpr uint32_t kPuzzleRecordBytes = 40;
constexpr uint32_t kPuzzlePieceRecordBytes = 48;

struct PuzzleRecord {
  int32_t id;
  int32_t nameOffset;  // in the pool: the background "puzzle/%s.itp"
  int32_t flagBase;
  uint32_t options;
  int32_t pieceCount;
  int32_t firstPiece;
  int32_t startSolved;
  int32_t kind;
  int32_t music;  // non-zero: music 6 plays while the puzzle runs
};

struct PuzzlePieceRecord {
  int32_t ownerFlag;   // -1 always owned, else the flag that says so
  int32_t nameOffset;  // in the pool: the piece "puzzle/%s.itp"
  int32_t width, height;
  int32_t hitLeft, hitTop, hitRight, hitBottom;  // relative to the centre
  int32_t ringInner, ringOuter;
  int32_t solvedX, solvedY;  // the balance: weight and share of the target
};

struct PuzzleTable {
  uint8_t* data;  // the whole file, "PuzTable"; null when none
  uint32_t size;
  const char* pool;
  uint32_t poolBytes;  // up to the next table or the end of the file
  const uint8_t* pieces;
  const uint8_t* puzzles;
  int32_t puzzleCount;
  int32_t pieceCount;  // records that fit between the piece table and the end

  // Reads the file at the path and keeps it when it is a puzzle table whose
  // tables lie inside it. 1 or 0.
  int32_t LoadPuzzleTable(const char* path);
  // The same on bytes already read into a "PuzTable" block, which it takes
  // over (and frees when refused).
  int32_t AdoptPuzzleTable(uint8_t* bytes, uint32_t size);
  // Frees the kept file.
  void Release();

  bool GetPuzzle(int32_t index, PuzzleRecord* out) const;
  bool GetPiece(int32_t index, PuzzlePieceRecord* out) const;
  // The pool name at the offset; null when it does not end inside the file.
  const char* Name(int32_t offset) const;
};

struct PuzzlePiece {
  PuzzlePieceRecord record;
  int32_t picture;  // texture slot, -1 none
  float glowTimer;
  float glowPhase;
  uint8_t glowLatch;
  float settleTimer;
  float flipTimer;  // runs to 5 while a flip is under way; -1 idle
  int32_t halfWidth, halfHeight;
  int32_t owned;
  int32_t placed;
  float x, y;  // centre, 480 x 272 screen units
  float angle;
  float angleAtGrab;
  int32_t flipped;
  int32_t held;
  int32_t inTray;  // 0 board, 1 tray, 2 on its way into the tray
};

// What one tick of input says, in 480 x 272 screen units.
struct PuzzleInput {
  uint8_t pointerInUse;
  uint8_t down;         // a button or touch is down
  uint8_t twoPoint;     // a second touch point is down
  float x, y;           // the pointer
  float x2, y2;         // the second point
  uint8_t back, enter, up, down_, left, right;  // actions that went down this tick
  uint8_t heldUp, heldDown, heldLeft, heldRight;
  float leftStickX, leftStickY;    // -1..1
  float rightStickX, rightStickY;  // -1..1
};

using PuzzleSoundHook = void (*)(int32_t id);

struct PuzzleState {
  CGame* game;
  GraphicSystem* kernel;
  CTexMgr* tex;
  GameMain* scene;  // set while a puzzle runs as the scene's window
  const PuzzleTable* table;
  PuzzleRecord record;
  PuzzlePiece* pieces;  // "PUZPIECE"
  int32_t pieceCount;
  int32_t running;
  int32_t background;  // texture slot, -1 none
  int32_t heldPiece;   // -1 none
  float completionTimer;
  int32_t solvedLatch;
  float endTimer;  // -1 idle
  int32_t musicSwitched;
  int32_t savedMusic;
  int32_t savedRequest;
  float turnTotal;
  float blinkTimer;
  float needle;
  int32_t cursor;
  int32_t padMode;
  uint8_t pointerInUse;
  float turnFrom, turnTo, turnStart;  // rotation lock; turnStart -1 idle
  int32_t turningPiece;               // -1 none
  PuzzleInput last;                   // the previous tick's input
  uint8_t dragTurns;                  // the held piece turns with the pointer
  uint8_t padHolds;                   // the held piece was taken with the pad
  int32_t balanceSolved;
  PuzzleSoundHook soundHook;  // null: the game's sound table

  // Links the game object; no puzzle runs.
  void InitPuzzle(CGame* owner);
  // What drawing the puzzles needs.
  void LinkDrawing(GraphicSystem* graphics, CTexMgr* textures);
  // Starts the puzzle with the id as the scene's window. 0 when no record
  // has the id, the record is damaged or its pieces cannot be had.
  int32_t OpenPuzzle(int32_t id);
  // One tick with the input read from the input manager and touch panels.
  int32_t UpdatePuzzle();
  // One tick with the given input: 0 when no puzzle runs, else 1.
  int32_t UpdatePuzzleWith(const PuzzleInput& in);
  // Runs the piece's solved test and marks it placed when met; 1 placed.
  int32_t IsPiecePlaced(int32_t index);
  void DrawPuzzle();
  // Ends the running puzzle at once from any state: music back, pieces and
  // pictures released, the scene's window links cleared.
  void ClosePuzzle();

private:
  void PlaySe(int32_t id);
  void ReleaseAll();
  void SelectAt(const PuzzleInput& in);
  void FlipPlus(int32_t index);
  void Take(int32_t index, float x, float y);
  void Drop(int32_t index);
  bool PadInput(const PuzzleInput& in, float step);
  void UpdateBalance(float step);
  void EaseLockTile(int32_t index);
  float PanHeight() const;
  bool OnPan(const PuzzlePiece& piece) const;
  int32_t TrayPieceAt(float x, float y) const;
};
