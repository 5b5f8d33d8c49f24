// The puzzle table reader and the puzzle mini-game: tables built in memory,
// a game object with its scene, input handed in tick by tick; and the sample
// jigsaw on a started program, whose pictures really load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "game/events/puzzle.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"
#include "tests/shell/scene_fixture.h"
#include "tests/support/arena_check.h"
#include "tests/support/core_fixture.h"
#include "tests/support/puzzle_writer.h"
#include "tests/support/sample_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_game.h"

namespace {

// Radians per degree. Piece angles are kept in radians while the tests state degrees, so they
// multiply by this on the way in and divide on the way out.
constexpr float kDeg = 3.14159265f / 180.0f;

// The list is a function-local static, so it outlives each fixture and must be cleared before a
// test counts on its contents.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}
// A plain function, because its address is stored in the puzzle's soundHook and it can carry no
// state of its own; hence the shared list.
void Listen(int32_t id) { Sounds().push_back(id); }

// Returns an arena block that passes to AdoptPuzzleTable, which frees it even when it refuses the
// table. The extra byte keeps the request above zero for an empty vector; it is not written and
// not counted in the size passed on.
uint8_t* ArenaCopy(const std::vector<uint8_t>& bytes) {
  auto* block = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(bytes.size() + 1), "PuzTable"));
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// A 3 x 3 board of 64-unit pieces, 80 units apart, at their solved places.
PuzzleSpec Board(int32_t kind, int32_t count) {
  PuzzleSpec p;
  p.kind = kind;
  p.options = 0x8;
  p.startSolved = 1;
  for (int32_t i = 0; i < count; ++i) {
    PuzzlePieceSpec q;
    // Records hold coordinates at twice the scale of a piece's position. Piece 4 is stored as 360,
    // 260 and stands at 180, 130.
    q.solvedX = 2 * (100 + 80 * (i % 3));
    q.solvedY = 2 * (50 + 80 * (i / 3));
    p.pieces.push_back(q);
  }
  return p;
}

// One frame with the pointer down at x, y and every other control at rest. A following Tick()
// without input is the release, so a click is this and then an empty tick.
PuzzleInput PressAt(float x, float y) {
  PuzzleInput in{};
  in.pointerInUse = 1;
  in.down = 1;
  in.x = x;
  in.y = y;
  return in;
}

class PuzzleTest : public CoreTest {
protected:
  void SetUp() override {
    CoreTest::SetUp();
    tg = std::make_unique<TestGame>();
    game = tg->game.get();
    puzzle = &game->puzzle;
    // The hook must be in place before the first update, otherwise sounds would not reach the
    // list. Clearing comes last, so each test starts with an empty one.
    puzzle->soundHook = &Listen;
    puzzle->InitPuzzle(game);
    Sounds().clear();
  }
  // An open puzzle and its table both hold arena blocks. They are given back while the game object
  // still exists and before the base fixture takes the core down.
  void TearDown() override {
    puzzle->ClosePuzzle();
    game->puzzleTable.Release();
    tg.reset();
    CoreTest::TearDown();
  }
  // A fatal assertion inside a helper ends the helper, not the test that called it, so a failed
  // load shows up again in the checks that follow.
  void Load(const PuzzleTableSpec& spec) {
    const std::vector<uint8_t> bytes = WritePuzzleTable(spec);
    ASSERT_EQ(game->puzzleTable.AdoptPuzzleTable(ArenaCopy(bytes), static_cast<uint32_t>(bytes.size())), 1);
  }
  // The table holds this one puzzle. Later changes to the spec do not reach the opened puzzle;
  // tests alter the live pieces through Piece() instead.
  void Open(const PuzzleSpec& p) {
    Load({{p}});
    ASSERT_EQ(puzzle->OpenPuzzle(p.id), 1);
  }
  // Runs n updates with the same input. The game clock in game->time is not moved here, so a test
  // of clock-driven motion has to advance it itself.
  void Tick(const PuzzleInput& in = {}, int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) puzzle->UpdatePuzzleWith(in);
  }
  PuzzlePiece& Piece(int32_t i) { return puzzle->pieces[i]; }

  std::unique_ptr<TestGame> tg;
  CGame* game = nullptr;
  PuzzleState* puzzle = nullptr;
};

// Damage to the table as a whole is caught on adoption: the answer is 0, no data pointer stays
// behind, and the block handed over is freed.
TEST_F(PuzzleTest, MalformedTablesAreRefusedAndFreed) {
  PuzzleSpec one = Board(0, 2);
  struct Case {
    const char* what;
    PuzzleTableSpec spec;
    uint32_t cut;  // bytes dropped from the end
  };
  // Each -1 leaves a field as the writer computes it, so a row spoils one thing. The offset
  // 0xFFFFFFF0 is close to the 32-bit limit: adding 16 wraps to 0, so a bounds check made by plain
  // 32-bit addition would let it through.
  std::vector<Case> cases = {
      {"wrong magic", {{one}, true}, 0},
      {"count past the end", {{one}, false, 3}, 0},
      {"pool past the end", {{one}, false, -1, 100000}, 0},
      {"pieces past the end", {{one}, false, -1, -1, 100000}, 0},
      {"puzzles past the end", {{one}, false, -1, -1, -1, 0xFFFFFFF0}, 0},
      {"short header", {{one}}, 0},
  };
  // Dropping size - 20 bytes leaves exactly 20. Should the table ever be shorter than that, the
  // unsigned subtraction wraps to a huge value and the std::min in the loop limits the cut to the
  // whole table.
  cases.back().cut = WritePuzzleTable(cases.back().spec).size() - 20;
  // Taken once, before any table is copied in. A block leaked by one case therefore fails that
  // case and the ones after it; the first failure is the one to look at.
  const std::vector<uint32_t> before = UsedBlockSizes(GetMemHeap());
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = WritePuzzleTable(c.spec);
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min<size_t>(c.cut, bytes.size())), bytes.end());
    EXPECT_EQ(game->puzzleTable.AdoptPuzzleTable(ArenaCopy(bytes), static_cast<uint32_t>(bytes.size())), 0) << c.what;
    EXPECT_EQ(game->puzzleTable.data, nullptr) << c.what;
    EXPECT_EQ(puzzle->OpenPuzzle(1), 0) << c.what;
    EXPECT_EQ(UsedBlockSizes(GetMemHeap()), before) << c.what;
    EXPECT_EQ(CheckArena(GetMemHeap()), "") << c.what;
  }
}

// These tables pass the check on adoption, since Load asserts an answer of 1. The damage sits in a
// single record or its name and is found when that puzzle is opened.
TEST_F(PuzzleTest, DamagedRecordsDoNotOpen) {
  struct Case {
    const char* what;
    PuzzleTableSpec spec;
  };
  PuzzleSpec pieceCount = Board(0, 2);
  pieceCount.pieceCount = 3;
  // Two pieces starting at index 1 would need indices 1 and 2, but the last one in the table is 1.
  PuzzleSpec firstPiece = Board(0, 2);
  firstPiece.firstPiece = 1;
  // First piece and count are each positive, yet their sum 0xFFFFFFFE reads as -2 in signed 32
  // bits. An end check on that sum would wrongly find it inside the table.
  PuzzleSpec negative = Board(0, 2);
  negative.pieceCount = 0x7FFFFFFF;
  negative.firstPiece = 0x7FFFFFFF;
  PuzzleSpec name = Board(0, 2);
  name.nameOffset = 100000;
  std::vector<Case> cases = {
      {"pieces past the table", {{pieceCount}}},
      {"first piece shifted past the table", {{firstPiece}}},
      {"huge piece range", {{negative}}},
      {"name outside the pool", {{name}}},
      {"name without its zero", {{Board(0, 2)}, false, -1, -1, -1, -1, true}},
  };
  for (const Case& c : cases) {
    Load(c.spec);
    // Measured after the load so the table's own block is included; a refused opening must leave
    // nothing beyond it.
    const std::vector<uint32_t> before = UsedBlockSizes(GetMemHeap());
    EXPECT_EQ(puzzle->OpenPuzzle(1), 0) << c.what;
    EXPECT_EQ(puzzle->running, 0) << c.what;
    EXPECT_EQ(tg->main->window, nullptr) << c.what;
    EXPECT_EQ(UsedBlockSizes(GetMemHeap()), before) << c.what;
  }
  // The table is sound here and its puzzle has id 1, so the refusal can come from nothing but the
  // unknown id.
  Load({{Board(0, 2)}});
  EXPECT_EQ(puzzle->OpenPuzzle(2), 0) << "no record has the id";
}

// Both limits are exclusive: 9.9 units and 7 degrees snap, 10 units or 8 degrees do not. Distance
// is judged per axis, as 9.9 off on both axes is about 14 units in a straight line and still
// snaps. A flipped piece does not snap even at its exact place.
TEST_F(PuzzleTest, JigsawPiecesSnapWithinTenUnitsAndEightDegrees) {
  struct Case {
    float dx, dy, degrees;
    int32_t flipped;
    bool otherPlaced;
    int32_t placed;
    std::vector<int32_t> sounds;
  };
  // The sound depends on the other piece: 18 when this one completes the picture, 17 when another
  // is still missing.
  const Case cases[] = {
      {9.9f, -9.9f, 7.0f, 0, true, 1, {18}}, {-9.9f, 9.9f, -7.0f, 0, false, 1, {17}},
      {0.0f, 0.0f, 8.0f, 0, true, 0, {}},    {10.0f, 0.0f, 0.0f, 0, true, 0, {}},
      {0.0f, -10.0f, 0.0f, 0, true, 0, {}},  {0.0f, 0.0f, 0.0f, 1, true, 0, {}},
  };
  for (const Case& c : cases) {
    Open(Board(0, 2));
    Piece(0).x = 100.0f + c.dx;
    Piece(0).y = 50.0f + c.dy;
    Piece(0).angle = c.degrees * kDeg;
    Piece(0).flipped = c.flipped;
    Piece(1).placed = c.otherPlaced ? 1 : 0;
    // The board opens solved, so an unplaced second piece must also be moved away. Its place is x
    // 180, and 300 is 120 units off, well outside the snapping range.
    if (!c.otherPlaced) Piece(1).x = 300.0f;
    Sounds().clear();
    // IsPiecePlaced is more than a query: it also plays the placing sound. That is why the list is
    // cleared just before and the call is made once per case.
    EXPECT_EQ(puzzle->IsPiecePlaced(0), c.placed) << c.dx << " " << c.degrees;
    EXPECT_EQ(Sounds(), c.sounds) << c.dx << " " << c.degrees;
    puzzle->ClosePuzzle();
  }
}

TEST_F(PuzzleTest, TheFlipBoardTogglesAPlusShape) {
  struct Case {
    int32_t count, chosen;
    std::set<int32_t> toggled;
  };
  // Pieces are numbered along rows of three. Choosing 3 leaves 2 alone although the numbers are
  // adjacent, because 2 ends the row above: neighbours go by row and column, not by index.
  const Case cases[] = {
      {9, 4, {1, 3, 4, 5, 7}},
      {9, 0, {0, 1, 3}},
      {9, 8, {5, 7, 8}},
      {4, 3, {0, 3}},  // the neighbours past the count are skipped
  };
  for (const Case& c : cases) {
    Open(Board(1, c.count));
    // Pieces do not all start on the same side, so the toggled set is found by comparing with this
    // copy rather than by reading the flipped state alone.
    std::vector<int32_t> start;
    for (int32_t i = 0; i < c.count; ++i) start.push_back(Piece(i).flipped);
    EXPECT_EQ(start[0], 1) << "every piece but the centre starts flipped";
    Sounds().clear();
    const float x = 100.0f + 80.0f * static_cast<float>(c.chosen % 3);
    const float y = 50.0f + 80.0f * static_cast<float>(c.chosen / 3);
    // The press lands 5 units off the piece's centre, so the hit area is used and not an exact
    // match. The result is read after five more ticks with the pointer up.
    Tick(PressAt(x + 5.0f, y));
    Tick({}, 5);
    std::set<int32_t> toggled;
    for (int32_t i = 0; i < c.count; ++i) {
      if (Piece(i).flipped != start[static_cast<size_t>(i)]) toggled.insert(i);
    }
    EXPECT_EQ(toggled, c.toggled) << c.chosen;
    EXPECT_EQ(Sounds().front(), 700);
    puzzle->ClosePuzzle();
  }
}

TEST_F(PuzzleTest, TheFlipBoardIsSolvedWithCornersFlippedAndEdgesNot) {
  Open(Board(1, 9));
  // Corners 1 and edges 0 is the wanted pattern, but the centre is set to 1 on the next line and
  // the idle tick leaves the latch at 0.
  for (int32_t i = 0; i < 9; ++i) Piece(i).flipped = (i == 0 || i == 2 || i == 6 || i == 8) ? 1 : 0;
  Piece(4).flipped = 1;
  Sounds().clear();
  Tick();
  EXPECT_EQ(puzzle->solvedLatch, 0);
  Tick(PressAt(100.0f, 50.0f));  // the corner and its two edges
  Tick({}, 5);
  EXPECT_EQ(puzzle->solvedLatch, 0);
  // The second press on corner 0 undoes the first: piece 0 goes back to 1, pieces 1 and 3 back to
  // 0. With the centre at 0 the whole pattern then stands after a move.
  Piece(4).flipped = 0;
  Tick(PressAt(100.0f, 50.0f));
  Tick({}, 5);
  EXPECT_EQ(puzzle->solvedLatch, 1);
  // Further ticks pass after the solution, so a count of one also shows that the solved sound is
  // not repeated.
  EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 18), 1);
}

// Each step is 45 degrees and the flag stores it counted from 1, with 0 for a lock not set yet.
// Value 3 is (3 - 1) * 45 = 90 degrees, and 6 is 225, held as -135.
TEST_F(PuzzleTest, RotationLockTilesSettleOnStepsKeptInFlags) {
  PuzzleSpec lock = Board(3, 2);
  lock.flagBase = 200;
  for (uint32_t value = 0; value <= 9; ++value) {
    game->flags.words[200] = value;
    Open(lock);
    const float expected[] = {0, 0, 45, 90, 135, 180, -135, -90, -45, 0};
    // Half a turn may come out as 180 or -180, the same position. Magnitudes are compared for
    // every value, and the sign is left out for value 5.
    EXPECT_NEAR(std::fabs(Piece(0).angle) / kDeg, std::fabs(expected[value]), 0.01f) << value;
    if (value != 5) { EXPECT_NEAR(Piece(0).angle / kDeg, expected[value], 0.01f) << value; }
    puzzle->ClosePuzzle();
  }

  game->flags.words[200] = 0;
  Open(lock);
  Tick();
  EXPECT_EQ(game->flags.words[200], 1u);
  EXPECT_TRUE(Sounds().empty()) << "a first step is written without a sound";
  // 44 degrees is nearest to the 45-degree step, stored as 45 / 45 + 1 = 2. The change from 1 to 2
  // is what sounds 703.
  Piece(0).angle = 44.0f * kDeg;
  Tick({}, 8);
  EXPECT_NEAR(Piece(0).angle, 45.0f * kDeg, 1e-6f) << "eased to the step";
  EXPECT_EQ(game->flags.words[200], 2u);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{703});
  EXPECT_EQ(puzzle->solvedLatch, 0) << "the lock is never solved";

  // The stick turns the cursor's tile a step over seven ticks of the clock.
  PuzzleInput stick{};
  // One tick of stick is enough to start the turn; the stick is back at rest while the tile moves
  // on from 45 to 90 degrees.
  stick.rightStickX = 1.0f;
  Tick(stick);
  for (int32_t t = 1; t <= 7; ++t) {
    // This turn follows the game clock, so GameTicks is raised by hand before each update. The
    // easing above finished without the clock moving.
    game->time.GameTicks += 1.0f;
    Tick();
  }
  EXPECT_NEAR(Piece(0).angle, 90.0f * kDeg, 1e-5f);
  EXPECT_EQ(game->flags.words[200], 3u);
}

TEST_F(PuzzleTest, BackLeavesAnUnsolvedPuzzleAndTheEndingTakesThirtyFrames) {
  PuzzleSpec p = Board(0, 2);
  p.startSolved = 0;
  p.flagBase = 300;
  // Two levels of arena use are recorded: without the table and with it. Closing the puzzle must
  // return to the second, releasing the table to the first.
  const std::vector<uint32_t> before = UsedBlockSizes(GetMemHeap());
  Load({{p}});
  const std::vector<uint32_t> loaded = UsedBlockSizes(GetMemHeap());
  ASSERT_EQ(puzzle->OpenPuzzle(1), 1);
  EXPECT_EQ(tg->main->window, puzzle);
  EXPECT_EQ(tg->main->windowKind, 3);
  PuzzleInput back{};
  back.back = 1;
  Tick(back);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{1});
  EXPECT_EQ(game->flags.words[300], 0u);
  EXPECT_GT(game->sceneFade.total, 0.0f) << "the scene fades out";
  // Counted from the tick after Back, 29 updates leave the puzzle running and the 30th closes it
  // and takes the window off the scene.
  Tick({}, 29);
  EXPECT_EQ(puzzle->running, 1);
  Tick();
  EXPECT_EQ(puzzle->running, 0);
  EXPECT_EQ(tg->main->window, nullptr);
  EXPECT_EQ(tg->main->windowKind, 0);
  EXPECT_EQ(UsedBlockSizes(GetMemHeap()), loaded);
  game->puzzleTable.Release();
  EXPECT_EQ(UsedBlockSizes(GetMemHeap()), before);
}

TEST_F(PuzzleTest, ASolvedJigsawSetsItsFlagAfterTheCompletionTimer) {
  PuzzleSpec p = Board(0, 1);
  p.flagBase = 301;
  Open(p);
  // The single piece already lies at its place, so the first update solves the puzzle with no
  // input.
  Tick();
  EXPECT_EQ(Sounds(), std::vector<int32_t>{18});
  EXPECT_EQ(puzzle->solvedLatch, 1);
  // The solving tick and these 58 make 59 with the flag still 0; the 60th sets it. The 30-tick
  // ending follows, so the window closes on tick 90.
  Tick({}, 58);
  EXPECT_EQ(game->flags.words[301], 0u);
  Tick();
  EXPECT_EQ(game->flags.words[301], 1u);
  Tick({}, 30);
  EXPECT_EQ(puzzle->running, 0);
  EXPECT_EQ(tg->main->window, nullptr);
}

TEST_F(PuzzleTest, UnownedPiecesStayInTheTray) {
  PuzzleSpec p = Board(0, 2);
  p.startSolved = 0;
  // The owner names a flag: while flag 50 is 0 the piece is not owned, can be seen in the tray,
  // and is refused to both pointer and Enter with sound 6.
  p.pieces[0].owner = 50;
  game->flags.words[50] = 0;
  Open(p);
  EXPECT_EQ(Piece(0).owned, 0);
  Tick(PressAt(450.0f, 30.0f));  // tray slot 0
  EXPECT_EQ(puzzle->heldPiece, -1);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{6});
  // An empty tick ends the press, so the Enter that follows is judged on its own.
  Tick();
  Sounds().clear();
  PuzzleInput enter{};
  enter.enter = 1;
  Tick(enter);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{6});
  EXPECT_EQ(Piece(0).inTray, 1);

  // The owned piece is dragged out of the tray onto the board.
  Tick();
  Tick(PressAt(450.0f, 70.0f));  // tray slot 1
  EXPECT_EQ(puzzle->heldPiece, 1);
  // The piece follows the pointer and is dropped by the release at 205, 110. Its solved place is
  // 180, 50, more than 10 units away on both axes, so it stays where it was let go.
  Tick(PressAt(200.0f, 100.0f));
  Tick(PressAt(205.0f, 110.0f));
  Tick();
  EXPECT_EQ(Piece(1).inTray, 0);
  EXPECT_FLOAT_EQ(Piece(1).x, 205.0f);
  EXPECT_FLOAT_EQ(Piece(1).y, 110.0f);
}

TEST_F(PuzzleTest, BalanceSolvesOnlyOnItsTargetWeight) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> weights;  // weight, target share
    bool solvable;
  };
  // The target is the sum of the shares. The rows ask for 3, 8 and 4, while weights 3 and 5 can
  // make 3, 5 or 8, so the last row has no answer.
  const Case cases[] = {
      {{{3, 3}, {5, 0}}, true},   // the first piece alone
      {{{3, 3}, {5, 5}}, true},   // every piece needed: no division by zero
      {{{3, 2}, {5, 2}}, false},  // no subset weighs 4
  };
  for (const Case& c : cases) {
    PuzzleSpec p;
    p.kind = 2;
    // For this kind the two solved coordinates of a record carry the weight and the target share
    // instead of a position.
    for (auto [w, s] : c.weights) {
      PuzzlePieceSpec q;
      q.solvedX = w;
      q.solvedY = s;
      p.pieces.push_back(q);
    }
    Open(p);
    Sounds().clear();
    // Masks 1 to 3 run through the non-empty subsets, bit i taking piece i out of the tray. The
    // loop stops once the latch is set, so a solved puzzle is not disturbed by another subset.
    for (int32_t mask = 1; mask < 4 && puzzle->solvedLatch == 0; ++mask) {
      for (int32_t i = 0; i < 2; ++i) {
        Piece(i).inTray = (mask >> i & 1) != 0 ? 0 : 1;
        Piece(i).x = 240.0f;
      }
      Tick({}, 40);
      EXPECT_TRUE(std::isfinite(Piece(0).y));
    }
    EXPECT_EQ(puzzle->solvedLatch, c.solvable ? 1 : 0);
    if (!c.solvable) {
      PuzzleInput back{};
      back.back = 1;
      Tick(back);
      EXPECT_GE(puzzle->endTimer, 0.0f) << "left with Back";
    }
    puzzle->ClosePuzzle();
  }
}

TEST_F(PuzzleTest, OpeningPlacesPiecesFromTheSeededGenerator) {
  PuzzleSpec p = Board(0, 2);
  p.startSolved = 0;
  p.options = 0x1 | 0x2;
  // The span is -150 - 150 + 272 = -28, so the random part is taken as 0 and the height is 0 + 150
  // = 150.
  p.pieces[1].hitTop = -150;
  p.pieces[1].hitBottom = 150;  // 300 tall: no room to vary
  p.music = 1;
  // Opening with music remembers this value. The test changes it to 6 while the puzzle is open,
  // and closing still has to bring 4 back.
  game->PendingBgm = 4;
  crt::srand(1234);
  std::vector<float> x, y;
  std::vector<int32_t> flipped;
  // Draws five numbers per piece in the order the opening uses them: side, one for the angle,
  // coin, edge, height. The height is drawn even when there is no span; skipping or reordering a
  // draw would shift everything after it.
  for (const PuzzlePieceSpec& q : p.pieces) {
    flipped.push_back(crt::rand() % 2);
    crt::rand();
    const int32_t coin = crt::rand() % 2, edge = crt::rand() % 40, roll = crt::rand();
    // Places the hit box 0 to 39 units from the left or right border of a 480-wide area: with edge
    // 10 its left side is at 10, or its right side at 470.
    x.push_back(static_cast<float>(coin != 0 ? edge - q.hitLeft : 480 - q.hitRight - edge));
    const int32_t span = q.hitTop - q.hitBottom + 272;
    // The top of the hit box falls between 0 and span - 1, which keeps its bottom at 271 or less,
    // inside a height of 272.
    y.push_back(static_cast<float>((span > 0 ? roll % span : 0) - q.hitTop));
  }
  // Seeding again makes the opening draw the same numbers that were just used for the prediction.
  crt::srand(1234);
  Open(p);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Piece(i).x, x[static_cast<size_t>(i)]);
    EXPECT_EQ(Piece(i).y, y[static_cast<size_t>(i)]);
    EXPECT_EQ(Piece(i).flipped, flipped[static_cast<size_t>(i)]);
    EXPECT_EQ(Piece(i).inTray, 1);
    EXPECT_GE(Piece(i).angle, 0.0f);
  }
  EXPECT_EQ(Piece(1).y, 150.0f);
  EXPECT_EQ(puzzle->musicSwitched, 1);
  game->PendingBgm = 6;
  puzzle->ClosePuzzle();
  EXPECT_EQ(game->PendingBgm, 4) << "the music is restored";
}

TEST_F(PuzzleTest, ClosingWorksFromEveryState) {
  const std::vector<uint32_t> before = UsedBlockSizes(GetMemHeap());
  Load({{Board(0, 2)}});
  const std::vector<uint32_t> loaded = UsedBlockSizes(GetMemHeap());
  puzzle->ClosePuzzle();  // idle
  for (int32_t state = 0; state < 3; ++state) {
    ASSERT_EQ(puzzle->OpenPuzzle(1), 1);
    // State 2 passes through here as well, so its ending starts right after a piece was held.
    if (state >= 1) Tick(PressAt(100.0f, 50.0f));  // holding a piece
    if (state == 2) {
      PuzzleInput back{};
      back.back = 1;
      Tick(back);
      Tick({}, 3);  // ending
    }
    // Closes from the scene's side rather than through ClosePuzzle. The puzzle must stop and give
    // back its blocks on this path too, and a later update answers 0.
    tg->main->CloseMenuWindow();
    EXPECT_EQ(puzzle->running, 0) << state;
    EXPECT_EQ(tg->main->window, nullptr) << state;
    EXPECT_EQ(UsedBlockSizes(GetMemHeap()), loaded) << state;
    EXPECT_EQ(puzzle->UpdatePuzzleWith({}), 0);
  }
  game->puzzleTable.Release();
  EXPECT_EQ(UsedBlockSizes(GetMemHeap()), before);
}

TEST_F(PuzzleTest, TheSampleJigsawIsSolvedByDraggingItsPiecesFromTheTray) {
  TempDir folder;
  ASSERT_TRUE(WriteSamplePuzzles(folder.Path()));
  // Both language tables are loaded into the same object, one after the other with no release
  // between them.
  for (const char* language : {"en", "ja"}) {
    ASSERT_EQ(game->puzzleTable.LoadPuzzleTable((folder / "lang/" + language + "/text/puzzle.dat").c_str()), 1);
  }
  ASSERT_EQ(puzzle->OpenPuzzle(1), 1);
  ASSERT_EQ(puzzle->record.options & 0x8u, 0x8u);
  ASSERT_EQ(puzzle->pieceCount, 4);
  for (int32_t i = 0; i < 4; ++i) {
    // The next piece is always in the tray's first slot.
    Tick(PressAt(450.0f, 40.0f));
    ASSERT_EQ(puzzle->heldPiece, i);
    Tick(PressAt(200.0f, 120.0f));
    // The solved places are 64 units apart from 160, 100, so piece 3 belongs at 224, 164. The
    // pointer goes there by way of the middle of the board, and the empty tick after it lets go.
    Tick(PressAt(160.0f + 64.0f * static_cast<float>(i % 2), 100.0f + 64.0f * static_cast<float>(i / 2)));
    Tick();
    EXPECT_EQ(Piece(i).placed, 1) << i;
  }
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{17, 17, 17, 18}));
  EXPECT_EQ(game->flags.words[1500], 0u);
  // The flag waits for the completion timer while the window stays open; the 30 ticks of the
  // ending then close it.
  Tick({}, 60);
  EXPECT_EQ(game->flags.words[1500], 1u);
  EXPECT_EQ(tg->main->window, puzzle);
  Tick({}, 30);
  EXPECT_EQ(tg->main->window, nullptr);
  EXPECT_EQ(puzzle->running, 0);
}

// The started program on the sample data, with a game scene of the test's
// own for the puzzle's window; the puzzle's pictures load on the headless
// gpu through the game's texture manager.
class PuzzleOnSampleDataTest : public SceneTest {
protected:
  void SetUp() override {
    SceneTest::SetUp();
    // A fatal failure in the base set-up returns only from that function. Going on would use a
    // game pointer that may still be null, which TearDown checks for too.
    if (HasFatalFailure()) return;
    scene = std::make_unique<GameMain>();
    scene->game = game;
    game->gameMain = scene.get();
  }
  void TearDown() override {
    if (game != nullptr) {
      game->puzzle.ClosePuzzle();
      game->gameMain = nullptr;  // no arena block: the shut-down must not free it
    }
    SceneTest::TearDown();
  }

  // The texture slots whose release waits on the deferred-release queue.
  std::multiset<int32_t> QueuedTextures() const {
    std::multiset<int32_t> slots;
    for (int32_t s = 0; s < kAtodeSlots; ++s) {
      for (int32_t e = 0; e < kAtodeEntries; ++e) {
        // The kind has to be tested first: for a texture entry the value is the address of data
        // beginning with the slot number, and other kinds hold other values. A multiset keeps a
        // slot that was queued twice visible.
        if (global->atode_kinds[s][e] == kAtodeTexture)
          slots.insert(*reinterpret_cast<const int32_t*>(global->atode_values[s][e]));
      }
    }
    return slots;
  }

  std::unique_ptr<GameMain> scene;
};

// Leaving the jigsaw with Back: after the 30-frame ending the window is
// closed and each picture's texture waits on the deferred-release queue,
// still in use, until the queue's flush three frames on releases it.
TEST_F(PuzzleOnSampleDataTest, TheEndingHandsEachPictureToTheDeferredReleaseQueue) {
  PuzzleState& puzzle = game->puzzle;
  CTexMgr& tex = global->tex_mgr;
  global->AtodeFlush(1);  // nothing left over from the start
  ASSERT_TRUE(QueuedTextures().empty());
  // Fixes the frame in which the pictures are queued, so the age seen by the later flushes is
  // known exactly.
  global->kernel.frame_counter = 40;

  ASSERT_EQ(puzzle.OpenPuzzle(1), 1);
  ASSERT_EQ(puzzle.pieceCount, 4);
  EXPECT_EQ(scene->window, &puzzle);
  EXPECT_EQ(scene->windowKind, 3);
  // Collected while the puzzle is open, since the ending sets background to -1 and pieces to null.
  std::vector<int32_t> pictures = {puzzle.background};
  for (int32_t i = 0; i < puzzle.pieceCount; ++i) pictures.push_back(puzzle.pieces[i].picture);
  const std::multiset<int32_t> expected(pictures.begin(), pictures.end());
  // One background and four pieces. If two of them shared a texture, a reference count of 1 per
  // slot could not be expected below.
  ASSERT_EQ(std::set<int32_t>(pictures.begin(), pictures.end()).size(), 5u) << "five different pictures";
  for (int32_t slot : pictures) {
    ASSERT_GE(slot, 0);
    ASSERT_NE(tex.GetTexture(slot), nullptr) << slot;
    ASSERT_EQ(tex.refs_[slot], 1) << slot;
  }

  PuzzleInput back{};
  back.back = 1;
  puzzle.UpdatePuzzleWith(back);
  for (int32_t i = 0; i < 29; ++i) puzzle.UpdatePuzzleWith({});
  EXPECT_EQ(puzzle.running, 1);
  EXPECT_EQ(scene->window, &puzzle);
  EXPECT_TRUE(QueuedTextures().empty()) << "nothing is released before the ending is over";
  puzzle.UpdatePuzzleWith({});
  EXPECT_EQ(puzzle.running, 0);
  EXPECT_EQ(scene->window, nullptr);
  EXPECT_EQ(scene->windowKind, 0);
  EXPECT_EQ(puzzle.background, -1);
  EXPECT_EQ(puzzle.pieces, nullptr);

  EXPECT_EQ(QueuedTextures(), expected) << "each picture queued once";
  for (int32_t slot : pictures) {
    EXPECT_NE(tex.GetTexture(slot), nullptr) << "not released at once: " << slot;
    EXPECT_EQ(tex.refs_[slot], 1) << slot;
  }
  // Still frame 40, so the entries have age 0 and the flush must pass them over. At frame 43 they
  // are three frames old and the same call releases them.
  global->AtodeFlush(0);
  for (int32_t slot : pictures) EXPECT_NE(tex.GetTexture(slot), nullptr) << "still young: " << slot;

  global->kernel.frame_counter = 43;
  global->AtodeFlush(0);
  EXPECT_TRUE(QueuedTextures().empty());
  for (int32_t slot : pictures) {
    EXPECT_EQ(tex.GetTexture(slot), nullptr) << "released by the flush: " << slot;
    EXPECT_EQ(tex.refs_[slot], 0) << slot;
  }
}

}  // namespace
