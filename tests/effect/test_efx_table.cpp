/*
 * Checks the definition table and the block pool. Parse puts one definition chunk into a free
 * record, starting the search at defCursor, and the id can be found only after EfxRebuildDefTable
 * has sorted the table; Load does both for a whole file. The pool tests use EfxBlockPool without a
 * library. Several tests compare the heap's free bytes before and after, so a block or page that
 * is not given back shows up as a difference.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "effect/efx_block_pool.h"
#include "model/model_node.h"
#include "model/model_release.h"
#include "tests/effect/efx_fixture.h"
#include "tests/support/arena_check.h"
#include "tests/support/arena_squeeze.h"
#include "tests/support/core_fixture.h"

namespace {

using EfxTableTest = EfxTest;

// The 32 header bytes of a version 1.01 file.
ByteVector FileHeader() {
  // A file written with no definitions still begins with the header, so its first bytes can be cut
  // off and used for any chunk.
  const ByteVector file = WriteEfxFile({});
  return {file.begin(), file.begin() + kEfxFileHeaderSize};
}

// Adds a chunk without rebuilding the table, so callers must do that before they look up the id.
// The header is a temporary that lives only until the call returns.
int Parse(EfxLibrary* lib, const ByteVector& body, const char* name = "direct") {
  return EfxParseDefChunk(lib, body.data(), static_cast<uint32_t>(body.size()), FileHeader().data(), name);
}

TEST_F(EfxTableTest, FindDefSearchesTheSortedTable) {
  EXPECT_EQ(EfxFindDef(lib.get(), 0), nullptr) << "an empty table";
  EXPECT_EQ(EfxFindDef(lib.get(), 5), nullptr);
  // Id 9 goes in before id 5, so that record order and id order differ.
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(9).Bytes()), kEfxChunkAdded);
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(5).Bytes()), kEfxChunkAdded);
  EXPECT_EQ(EfxFindDef(lib.get(), 9), nullptr) << "found only after the table is rebuilt";
  EfxRebuildDefTable(lib.get());
  EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 9}));
  ASSERT_NE(EfxFindDef(lib.get(), 9), nullptr);
  // Rebuilding sorts the lookup and leaves the records in place: id 9 stays in record 0 although
  // it now comes second.
  EXPECT_EQ(EfxFindDef(lib.get(), 9), &lib->defs[0]);
  EXPECT_EQ(EfxFindDef(lib.get(), 5), &lib->defs[1]);
  // The three misses lie between the two ids, above both and below both.
  EXPECT_EQ(EfxFindDef(lib.get(), 7), nullptr);
  EXPECT_EQ(EfxFindDef(lib.get(), 10), nullptr);
  EXPECT_EQ(EfxFindDef(lib.get(), -5), nullptr);

  // Ids compare as signed numbers.
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(-1).Bytes()), kEfxChunkAdded);
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(INT32_MIN).Bytes()), kEfxChunkAdded);
  EfxRebuildDefTable(lib.get());
  // Compared as unsigned numbers, the two negative ids would come after 9.
  EXPECT_EQ(Ids(), (std::vector<int32_t>{INT32_MIN, -1, 5, 9}));
  EXPECT_EQ(EfxFindDef(lib.get(), -1), &lib->defs[2]);
  EXPECT_EQ(EfxFindDef(lib.get(), INT32_MIN), &lib->defs[3]);
}

TEST_F(EfxTableTest, AFullTableStopsTheFileAndAReleasedRecordIsTakenAgain) {
  // Ids in a scattered order, so that every probe of the search is met.
  std::vector<int32_t> ids;
  // 977 shares no factor with 2400, so i * 977 % 2400 meets each number from 0 to 2399 once. The
  // ids are therefore the multiples of 3 from 0 to 7197, starting 0, 2931, 5862, and neither 1 nor
  // 7198 is among them.
  for (int32_t i = 0; i < 2400; ++i) ids.push_back((i * 977) % 2400 * 3);
  for (int32_t id : ids) ASSERT_EQ(Parse(lib.get(), EfxDefWriter(id).Bytes()), kEfxChunkAdded);
  EXPECT_EQ(lib->defCursor, 0) << "the cursor wraps after the last record";
  EXPECT_EQ(Parse(lib.get(), EfxDefWriter(1).Bytes()), kEfxChunkStop);
  EfxRebuildDefTable(lib.get());
  for (int32_t id : ids) ASSERT_NE(EfxFindDef(lib.get(), id), nullptr) << id;
  EXPECT_EQ(EfxFindDef(lib.get(), 1), nullptr);
  EXPECT_EQ(EfxFindDef(lib.get(), 7198), nullptr);

  // Load still reports 1 when the table has no room; the definitions are just not added.
  EXPECT_EQ(Load("more", EfxFileOf({EfxDefWriter(1).Bytes(), EfxDefWriter(2).Bytes()})), 1);
  EXPECT_EQ(EfxFindDef(lib.get(), 1), nullptr);
  EXPECT_EQ(EfxFindDef(lib.get(), 2), nullptr);
  EXPECT_EQ(InUse(), 2400);

  // The only free record is now 1234 while the cursor stands at 0, so the next load has to search
  // past the records in use.
  EfxReleaseDef(lib.get(), 1234, 1);
  EXPECT_EQ(EfxFindDef(lib.get(), ids[1234]), nullptr);
  EXPECT_EQ(InUse(), 2399);
  EXPECT_EQ(Load("again", EfxFileOf({EfxDefWriter(1).Bytes(), EfxDefWriter(2).Bytes()})), 1);
  EXPECT_EQ(EfxFindDef(lib.get(), 1), &lib->defs[1234]);
  EXPECT_EQ(lib->defCursor, 1235);
  EXPECT_EQ(EfxFindDef(lib.get(), 2), nullptr) << "the table is full again";
}

TEST_F(EfxTableTest, TheCursorStartsOverWhenOutOfRange) {
  // 2400 is one past the last record, so the search starts over at record 0.
  lib->defCursor = 2400;
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(1).Bytes()), kEfxChunkAdded);
  EXPECT_NE(lib->defs[0].head, nullptr);
  // A negative cursor also starts over at 0, but that record is taken, so the definition goes into
  // record 1 and the cursor ends at 2.
  lib->defCursor = -7;
  ASSERT_EQ(Parse(lib.get(), EfxDefWriter(2).Bytes()), kEfxChunkAdded);
  EXPECT_NE(lib->defs[1].head, nullptr);
  EXPECT_EQ(lib->defCursor, 2);
}

TEST_F(EfxTableTest, ReleasingADefinitionFreesEverythingItHeld) {
  EfxDefWriter def(4);
  def.Base({}).Vector("ROT_", {1, 1, 1, 0}).Name("TEX_", "t").Name("OBJ_", "m");
  // Keys of a track that is not enabled are freed too.
  def.Track("GLOW", {0}, {{.frame = 0}, {.frame = 3}}).Track3("CPO3", {1}, TrackBlockBytes({.keys = {{}}}));
  // Measured before the load, so that keys, blocks and pages all count towards the comparison at
  // the end.
  const uint32_t free_before = GetMemHeap().FreeBytes();
  ASSERT_EQ(Load("release", EfxFileOf({def.Bytes()})), 1);
  const int32_t index = static_cast<int32_t>(EfxFindDef(lib.get(), 4) - lib->defs);
  ASSERT_EQ(lib->defs[index].tracks[kEfxTrackGlow].keys.count, 2);
  EfxReleaseDef(lib.get(), index, 1);
  EXPECT_EQ(Ids(), std::vector<int32_t>{});
  EXPECT_EQ(lib->defs[index].head, nullptr);
  EXPECT_EQ(lib->defs[index].textureSlot, -1);
  EXPECT_EQ(lib->heads.pageCount, 0);
  EXPECT_EQ(lib->names.pages, nullptr);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before) << "keys, blocks and pages all given back";
  // The indices just outside the valid range of 0 to 2399 are accepted and ignored.
  EfxReleaseDef(lib.get(), -1, 1);
  EfxReleaseDef(lib.get(), 2400, 1);
}

// The pool needs only the heap, so these tests use the core fixture without an effect library.
class EfxPoolTest : public CoreTest {};

TEST_F(EfxPoolTest, PoolsTakeBlocksFromPagesOf32AndGiveThePagesBack) {
  const uint32_t free_at_start = GetMemHeap().FreeBytes();
  EfxBlockPool pool{nullptr, 0, 48};
  std::vector<uint8_t*> blocks;
  // 65 blocks are two full pages of 32 and one block more, which forces a third page.
  for (int i = 0; i < 65; ++i) blocks.push_back(static_cast<uint8_t*>(pool.Alloc()));
  ASSERT_EQ(pool.pageCount, 3);
  EXPECT_EQ(pool.pages[0].useMask, 0xFFFFFFFFu);
  // Bit n of the mask stands for block n of the page, so a single block in use reads as 1.
  EXPECT_EQ(pool.pages[2].useMask, 1u);
  EXPECT_EQ(blocks[1] - blocks[0], 48);
  EXPECT_EQ(blocks[32], pool.pages[1].page);
  EXPECT_EQ(std::set<uint8_t*>(blocks.begin(), blocks.end()).size(), 65u);

  // The lowest free block of the first page with room.
  pool.Free(blocks[7]);
  // Block 7 is freed before block 3, yet 3 is handed out first: the order follows the position in
  // the page and not the order of freeing.
  pool.Free(blocks[3]);
  EXPECT_EQ(pool.pages[0].useMask, ~(1u << 7 | 1u << 3));
  EXPECT_EQ(pool.Alloc(), blocks[3]);
  EXPECT_EQ(pool.Alloc(), blocks[7]);

  // An emptied page goes; the array keeps its place while later pages live.
  for (int i = 32; i < 64; ++i) pool.Free(blocks[i]);
  EXPECT_EQ(pool.pages[1].page, nullptr);
  EXPECT_EQ(pool.pageCount, 3);
  EXPECT_EQ(pool.Alloc(), blocks[64] + 48) << "a page with room before an empty entry";
  // The third page holds its first block and the one just taken, so 30 more fill it.
  for (int i = 0; i < 30; ++i) pool.Alloc();
  ASSERT_EQ(pool.pages[2].useMask, 0xFFFFFFFFu);
  uint8_t* refill = static_cast<uint8_t*>(pool.Alloc());
  EXPECT_EQ(refill, pool.pages[1].page) << "then the first empty entry gets a page";
  EXPECT_EQ(pool.pages[1].useMask, 1u);

  // Freeing the last page's blocks shrinks the array to the last page in use.
  pool.Free(refill);
  EXPECT_EQ(pool.pageCount, 3);
  // The page address is read again on each turn. This works because the page goes only with its
  // last block, after the final read.
  for (int i = 0; i < 32; ++i) pool.Free(pool.pages[2].page + 48 * i);
  EXPECT_EQ(pool.pageCount, 1) << "the empty entry before it goes too";

  // A block of no page changes nothing.
  uint8_t outside[48];
  pool.Free(outside);
  pool.Free(nullptr);
  EXPECT_EQ(pool.pageCount, 1);
  EXPECT_EQ(pool.pages[0].useMask, 0xFFFFFFFFu);

  for (int i = 0; i < 32; ++i) pool.Free(pool.pages[0].page + 48 * i);
  EXPECT_EQ(pool.pageCount, 0);
  EXPECT_EQ(pool.pages, nullptr);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(EfxPoolTest, APoolThatCannotGrowKeepsWhatItHas) {
  const uint32_t free_at_start = GetMemHeap().FreeBytes();
  SweepArena(0, 8192, [] {
    EfxBlockPool pool{nullptr, 0, 16};
    // Each attempt counts the blocks it got before Alloc gave null. 100 blocks take four pages, so
    // both the pages and the array that lists them have to grow.
    int taken = 0;
    while (taken < 100 && pool.Alloc() != nullptr) ++taken;
    int32_t in_use = 0;
    // The masks must agree with the blocks handed out. A failed Alloc that had already set a bit
    // would make the sum too large.
    for (int32_t i = 0; i < pool.pageCount; ++i) in_use += __builtin_popcount(pool.pages[i].useMask);
    EXPECT_EQ(in_use, taken);
    pool.FreeAll();
    return taken == 100;
  });
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_at_start);
}

}  // namespace
