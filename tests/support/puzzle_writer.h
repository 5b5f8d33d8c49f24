// Builds "text/puzzle.dat" images: a header, the piece records, the puzzle
// records and the name pool last, with switches that damage them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PuzzlePieceSpec {
  int32_t owner = -1;
  std::string name = "piece";
  int32_t width = 64, height = 64;
  int32_t hitLeft = -32, hitTop = -32, hitRight = 32, hitBottom = 32;
  int32_t ringInner = 0, ringOuter = 0;
  int32_t solvedX = 0, solvedY = 0;  // the balance: weight and target share
};

struct PuzzleSpec {
  int32_t id = 1;
  std::string name = "back";
  int32_t flagBase = 100;
  uint32_t options = 0;
  int32_t startSolved = 0;
  int32_t kind = 0;
  int32_t music = 0;
  std::vector<PuzzlePieceSpec> pieces;
  // Overrides of the record's piece count and first piece; -1 keeps them.
  int32_t pieceCount = -1;
  int32_t firstPiece = -1;
  int32_t nameOffset = -1;
};

struct PuzzleTableSpec {
  std::vector<PuzzleSpec> puzzles;
  bool wrongMagic = false;
  // Overrides of the header's figures; -1 keeps them.
  int64_t puzzleCount = -1;
  int64_t poolOffset = -1;
  int64_t pieceOffset = -1;
  int64_t puzzleOffset = -1;
  // The last name of the pool, at the end of the file, loses its zero.
  bool unterminatedLastName = false;
};

std::vector<uint8_t> WritePuzzleTable(const PuzzleTableSpec& spec);
