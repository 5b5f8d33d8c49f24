/*
 * Lays out a puzzle table image in memory. One pass over the puzzles fills separate buffers for
 * names, piece records and puzzle records. The header follows, since its offsets depend on the
 * finished buffer sizes; numeric overrides change the stored figures but do not move the data.
 */
#include "tests/support/puzzle_writer.h"

#include "tests/support/byte_writer.h"

std::vector<uint8_t> WritePuzzleTable(const PuzzleTableSpec& spec) {
  std::vector<uint8_t> pool;
  // Returns the name's start within the pool, not the file: with the default names, "back" gets 0
  // and its first piece 5.
  auto addName = [&pool](const std::string& name) {
    const auto at = static_cast<uint32_t>(pool.size());
    pool.insert(pool.end(), name.begin(), name.end());
    pool.push_back(0);
    return at;
  };
  std::vector<uint8_t> pieces, puzzles;
  int32_t first = 0;
  for (const PuzzleSpec& p : spec.puzzles) {
    const uint32_t background = addName(p.name);
    for (const PuzzlePieceSpec& q : p.pieces) {
      const uint32_t name = addName(q.name);
      for (int64_t v : {int64_t{q.owner}, int64_t{name}, int64_t{q.width}, int64_t{q.height}, int64_t{q.hitLeft},
                        int64_t{q.hitTop}, int64_t{q.hitRight}, int64_t{q.hitBottom}, int64_t{q.ringInner},
                        int64_t{q.ringOuter}, int64_t{q.solvedX}, int64_t{q.solvedY}}) {
        PutLe32(pieces, static_cast<uint32_t>(v));
      }
    }
    const auto count = static_cast<int32_t>(p.pieces.size());
    PutLe32(puzzles, static_cast<uint32_t>(p.id));
    PutLe32(puzzles, p.nameOffset >= 0 ? static_cast<uint32_t>(p.nameOffset) : background);
    PutLe32(puzzles, static_cast<uint32_t>(p.flagBase));
    PutLe32(puzzles, p.options);
    PutLe32(puzzles, static_cast<uint32_t>(p.pieceCount >= 0 ? p.pieceCount : count));
    PutLe32(puzzles, static_cast<uint32_t>(p.firstPiece >= 0 ? p.firstPiece : first));
    PutLe32(puzzles, static_cast<uint32_t>(p.startSolved));
    PutLe32(puzzles, static_cast<uint32_t>(p.kind));
    PutLe32(puzzles, 0);
    PutLe32(puzzles, static_cast<uint32_t>(p.music));
    // Advances by the pieces really written, so an overridden count or first piece leaves later
    // puzzles' indices intact.
    first += count;
  }
  if (spec.unterminatedLastName && !pool.empty()) pool.pop_back();

  const uint32_t pieceAt = 32;
  // Piece records take 12 words and puzzle records 10: one puzzle with two pieces puts this at 32
  // + 96 = 128 and the pool at 168.
  const auto puzzleAt = static_cast<uint32_t>(pieceAt + pieces.size());
  const auto poolAt = static_cast<uint32_t>(puzzleAt + puzzles.size());
  const char* magic = spec.wrongMagic ? "KR4PUZZX" : "KR4PUZZH";
  std::vector<uint8_t> out(magic, magic + 8);
  PutLe32(out, 0);
  PutLe32(out, 0);
  // The 64-bit override can carry any u32 value, 0xFFFFFFFF included, while negatives still mean
  // no override.
  auto pick = [](int64_t over, uint32_t value) { return over >= 0 ? static_cast<uint32_t>(over) : value; };
  PutLe32(out, pick(spec.puzzleCount, static_cast<uint32_t>(spec.puzzles.size())));
  PutLe32(out, pick(spec.poolOffset, poolAt));
  PutLe32(out, pick(spec.pieceOffset, pieceAt));
  PutLe32(out, pick(spec.puzzleOffset, puzzleAt));
  AppendBytes(out, pieces);
  AppendBytes(out, puzzles);
  AppendBytes(out, pool);
  return out;
}
