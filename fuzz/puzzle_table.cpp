// The puzzle table "text/puzzle.dat": its bytes taken as the table, then
// every puzzle it holds opened and run for a few ticks of scripted pointer
// and pad input, and closed. Nothing may read outside the file, and the
// arena must be back to its figures once the table is released.
//
// Input: the file's bytes.
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "fuzz/harness.h"
#include "game/events/puzzle.h"
#include "game/scene/game.h"
#include "tests/support/puzzle_writer.h"

namespace {

std::unique_ptr<CGame> g_game;

void Quiet(int32_t) {}

}  // namespace

void FuzzSetUp() { g_game = std::make_unique<CGame>(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  for (int32_t kind = 0; kind < 4; ++kind) {
    PuzzleSpec p;
    p.id = kind + 1;
    p.kind = kind;
    p.options = 0x1f;
    p.music = 1;
    for (int32_t i = 0; i < 9; ++i) {
      PuzzlePieceSpec q;
      q.owner = i == 2 ? 7 : -1;
      q.ringInner = 10;
      q.ringOuter = 40;
      q.solvedX = 100 + 40 * i;
      q.solvedY = 80 + 20 * i;
      p.pieces.push_back(q);
    }
    seeds.Add(WritePuzzleTable({{p}}));
  }
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return;
  CGame& game = *g_game;
  PuzzleState& puzzle = game.puzzle;
  puzzle.soundHook = &Quiet;
  puzzle.InitPuzzle(&game);
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(size + 1), "PuzTable"));
  FuzzCheck(block != nullptr, "no room for the table");
  if (size > 0) std::memcpy(block, data, size);
  if (game.puzzleTable.AdoptPuzzleTable(block, static_cast<uint32_t>(size)) == 1) {
    PuzzleRecord record{};
    for (int32_t i = 0; i < game.puzzleTable.puzzleCount && i < 64; ++i) {
      if (!game.puzzleTable.GetPuzzle(i, &record) || puzzle.OpenPuzzle(record.id) == 0) continue;
      for (int32_t tick = 0; tick < 12; ++tick) {
        PuzzleInput in{};
        in.pointerInUse = 1;
        in.down = tick % 4 != 3;
        in.twoPoint = tick % 2;
        in.x = static_cast<float>((tick * 53 + i * 17) % 480);
        in.y = static_cast<float>((tick * 31 + i * 11) % 272);
        in.x2 = in.x + 20.0f;
        in.y2 = in.y - static_cast<float>(tick);
        in.enter = tick == 5;
        in.up = tick == 6;
        in.right = tick == 7;
        in.rightStickX = tick == 8 ? 1.0f : 0.0f;
        in.back = tick == 10;
        puzzle.UpdatePuzzleWith(in);
      }
      puzzle.ClosePuzzle();
    }
  }
  game.puzzleTable.Release();
}
