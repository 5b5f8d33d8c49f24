/*
 * Checks how packs are loaded, mounted, searched and freed, using pack files written to a test
 * folder. Pack bytes become a block, either held whole in memory or read from a file kept open;
 * SetCCLm mounts the block in one of 16 slots, and entries are then read back by name. The slots
 * are shared by the whole program, so the tests leave them empty and delete their blocks. A slot's
 * use count links the steps: while a handle or a nested pack reads through a slot, SetCCLm refuses
 * to empty it and DeleteCCLm refuses to free its block, so readers must go first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file/archive.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_heap.h"
#include "tests/support/file_fixture.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The first 15 bytes of a block, or fewer when it is shorter.
std::string Header(const void* block) {
  return std::string(static_cast<const char*>(block), std::min<uint32_t>(15, MemBlockBytes(block)));
}

class PackTest : public FileTest {
protected:
  // Load brings the whole pack into memory, where a handle can read an entry in place; Open below
  // keeps the file open and fetches entries from it when they are asked for.
  void* Load(const std::string& name) { return LoadCCLm((dir_ / name).c_str(), 0, nullptr, 0); }
  void* Open(const std::string& name) { return OpenCCLm((dir_ / name).c_str(), 0, nullptr, 0); }
  // A count left above zero would keep its slot from being emptied and its block from being freed,
  // so this is called where all holds should be gone.
  static void ExpectNoSlotInUse() {
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(GetPackSlot(i).use_count, 0) << "slot " << i;
  }
};

}  // namespace

TEST_F(PackTest, NamesIgnoreCaseAndTheLowerSlotWins) {
  std::vector<uint8_t> a = MakePackFile({{"Hero.ITP", Bytes("a hero"), false},
                                         {"fifteen_chars_x", Bytes("fifteen"), false},
                                         {"shared.bin", Bytes("from a"), false},
                                         {"abcdefghijklmno", Bytes("sixteen"), false}});
  // The writer gets a 15-character name, which leaves room for a terminator. Copying 16 letters
  // over it makes a name that ends only where its field ends, so a comparison must stop there and
  // not run on into the fields behind it.
  std::memcpy(&a[PackEntryAt(3)], "abcdefghijklmnop", 16);  // a name filling its field, no NUL
  dir_.Write("a.pak", a);
  dir_.Write("b.pak", MakePackFile({{"SHARED.bin", MakeTextLike(3000, 4), true}}));
  dir_.Write("m.pak", MakePackFile({{"mem.bin", Bytes("in memory"), false}}));
  void* pa = Open("a.pak");
  void* pb = Open("b.pak");
  void* pm = Load("m.pak");
  ASSERT_TRUE(pa != nullptr && pb != nullptr && pm != nullptr);
  EXPECT_EQ(Header(pa), "CCLM_VER_DR    ");
  ASSERT_EQ(SetCCLm(pa, 9), 1);
  ASSERT_EQ(SetCCLm(pb, 4), 1);
  ASSERT_EQ(SetCCLm(pm, 0), 1);

  uint32_t size = 0;
  // The result is the slot number plus one, which leaves 0 to mean not found: slot 9 gives 10 and
  // slot 4 gives 5. Folders in the requested path and letter case play no part in the match.
  EXPECT_EQ(FindInCCLm("any/folder/HERO.itp", nullptr, &size, 0), 10);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(FindInCCLm("Shared.Bin", nullptr, &size, 0), 5);  // slot 4 before slot 9
  EXPECT_EQ(size, 3000u);                                     // the unpacked size
  EXPECT_EQ(OpenAndRead("x/shared.bin"), Text(MakeTextLike(3000, 4)));
  EXPECT_EQ(OpenAndRead("FIFTEEN_CHARS_X"), "fifteen");
  EXPECT_EQ(OpenAndRead("abcdefghijklmnop"), "sixteen");
  EXPECT_EQ(FindInCCLm("abcdefghijklmnopq", nullptr, nullptr, 0), 0);  // 16 shared bytes are not a match
  // One letter short of the stored name: a prefix of it is not a match either.
  EXPECT_EQ(FindInCCLm("abcdefghijklmno", nullptr, nullptr, 0), 0);
  EXPECT_EQ(FindInCCLm("mem.bin", nullptr, nullptr, 0), 0);  // in-memory packs are not searched
  EXPECT_EQ(OpenAndRead("mem.bin"), "in memory");
  ExpectNoSlotInUse();

  // Emptying slot 4 uncovers the entry of the same name in slot 9, so the result goes back to 10.
  SetCCLm(nullptr, 4);
  EXPECT_EQ(FindInCCLm("shared.bin", nullptr, &size, 0), 10);
  EXPECT_EQ(OpenAndRead("shared.bin"), "from a");
  SetCCLm(nullptr, 9);
  SetCCLm(nullptr, 0);
  EXPECT_EQ(DeleteCCLm(pa), 1);
  EXPECT_EQ(DeleteCCLm(pb), 1);
  EXPECT_EQ(DeleteCCLm(pm), 1);
}

TEST_F(PackTest, BusySlotsAndBlocksAreNeitherReplacedNorFreed) {
  dir_.Write("a.pak", MakePackFile({{"a.bin", Bytes("bytes of a"), false}}));
  dir_.Write("b.pak", MakePackFile({{"b.bin", Bytes("bytes of b"), false}}));
  void* a = Load("a.pak");
  void* b = Load("b.pak");
  // Slots 0 to 15; the last is searched like the others.
  EXPECT_EQ(SetCCLm(a, 16), 0);
  ASSERT_EQ(SetCCLm(b, 15), 1);
  EXPECT_EQ(OpenAndRead("b.bin"), "bytes of b");
  ASSERT_EQ(SetCCLm(nullptr, 15), 1);
  ASSERT_EQ(SetCCLm(a, 3), 1);
  ASSERT_EQ(SetCCLm(a, 5), 1);  // one block in two slots
  CSafeFile f;
  ASSERT_EQ(f.Open("a.bin", "rb"), 1);  // read in place: slot 3 stays in use
  EXPECT_EQ(GetPackSlot(3).use_count, 1);

  EXPECT_EQ(SetCCLm(b, 3), 0);  // another block on a busy slot
  EXPECT_EQ(GetPackSlot(3).block, a);
  EXPECT_EQ(SetCCLm(nullptr, 3), 0);
  // Mounting the block that is already there changes nothing for its reader, so it is accepted.
  // The count has to stay 1: a reset to 0 would let the pack be freed under the open handle.
  EXPECT_EQ(SetCCLm(a, 3), 1);  // the same block again
  EXPECT_EQ(GetPackSlot(3).use_count, 1);
  EXPECT_EQ(DeleteCCLm(a), 0);  // still read: it stays mounted and allocated
  EXPECT_EQ(GetPackSlot(3).block, a);
  char got[10];
  // Reading only after all the refused calls shows that none of them disturbed the bytes under the
  // handle.
  EXPECT_EQ(f.Read(got, 1, 10), 10u);
  EXPECT_EQ(std::string(got, 10), "bytes of a");
  f.Close();

  EXPECT_EQ(DeleteCCLm(a), 1);  // unmounted from both slots
  EXPECT_EQ(GetPackSlot(3).block, nullptr);
  EXPECT_EQ(GetPackSlot(5).block, nullptr);
  EXPECT_EQ(OpenAndRead("a.bin"), "<missing>");
  EXPECT_EQ(DeleteCCLm(nullptr), 0);
  EXPECT_EQ(DeleteCCLm(b), 1);
}

TEST_F(PackTest, NestedPacksAddTheirBaseOffsets) {
  const std::vector<uint8_t> text = MakeTextLike(9000, 7);
  const std::vector<uint8_t> innermost =
      MakePackFile({{"deep.txt", Bytes("deepest bytes"), false}, {"deep_lz.txt", text, true}});
  const std::vector<uint8_t> inner = MakePackFile(
      {{"pad.bin", MakeNoise(3001, 1), false}, {"innermost.pak", innermost, false}, {"mid.txt", Bytes("middle"), false}});
  const std::vector<uint8_t> outer = MakePackFile({{"pad.bin", MakeNoise(777, 2), false},
                                                   {"inner.pak", inner, false},
                                                   {"packed.pak", inner, true},
                                                   {"top.txt", Bytes("top"), false}});
  // inner_at counts from the start of the outer pack and innermost_at from the start of the inner
  // one. A byte of the innermost pack therefore lies at inner_at + innermost_at plus its own
  // offset, counted from the start of the outer pack.
  const uint32_t inner_at = GetLe32(outer, PackEntryAt(1) + kPackOffsetField);
  const uint32_t innermost_at = GetLe32(inner, PackEntryAt(1) + kPackOffsetField);
  // The outer pack lives in the archive, so nested reads go through its data file.
  ArchiveWriter archive;
  archive.Add("pack/outer.pak", outer);
  archive.Write(dir_, "d");
  ASSERT_EQ(OpenArchive((dir_ / "d/data.lst").c_str(), (dir_ / "d/data.psa").c_str()), 1);

  void* o = Open("d/pack/outer.pak");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(SetCCLm(o, 2), 1);
  // The name is found through slot 2, so the new block shares the outer pack's file, records slot
  // 2 and raises that slot's use count.
  void* i = OpenCCLm("INNER.PAK", 0, nullptr, 0);
  ASSERT_NE(i, nullptr);
  const OpenPackBlock* ib = static_cast<const OpenPackBlock*>(i);
  EXPECT_EQ(Header(i), "CCLM_VER_DR_DR ");
  EXPECT_EQ(ib->base_offset, inner_at);
  EXPECT_EQ(ib->outer_slot, 2u);
  EXPECT_EQ(ib->file, static_cast<const OpenPackBlock*>(o)->file);
  EXPECT_EQ(GetPackSlot(2).use_count, 1);
  ASSERT_EQ(SetCCLm(i, 0), 1);
  void* m = OpenCCLm("innermost.pak", 0, nullptr, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<const OpenPackBlock*>(m)->base_offset, inner_at + innermost_at);
  ASSERT_EQ(SetCCLm(m, 1), 1);

  EXPECT_EQ(OpenAndRead("deep.txt"), "deepest bytes");
  EXPECT_EQ(OpenAndRead("deep_lz.txt"), Text(text));
  EXPECT_EQ(OpenAndRead("mid.txt"), "middle");
  EXPECT_EQ(OpenAndRead("top.txt"), "top");
  EXPECT_EQ(OpenAndRead("pad.bin"), Text(MakeNoise(3001, 1)));  // slot 0 before slot 2
  uint32_t size = 0;
  // The pack in slot 1 gives 2, and the size is the 9000 unpacked bytes, not the stored length.
  EXPECT_EQ(FindInCCLm("deep_lz.txt", nullptr, &size, 0), 2);
  EXPECT_EQ(size, text.size());

  // A packed pack cannot be read in place: it is opened from an unpacked copy.
  void* p = OpenCCLm("packed.pak", 0, nullptr, 0);
  // This block carries the header of a plain open pack and holds no slot: further down the use
  // counts are all zero while it is still open.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Header(p), "CCLM_VER_DR    ");
  ASSERT_EQ(SetCCLm(p, 7), 1);

  // Each pack stays while a pack made from it exists.
  EXPECT_EQ(DeleteCCLm(o), 0);
  EXPECT_EQ(SetCCLm(nullptr, 2), 0);
  EXPECT_EQ(DeleteCCLm(i), 0);
  ASSERT_EQ(SetCCLm(nullptr, 1), 1);
  EXPECT_EQ(DeleteCCLm(m), 1);
  EXPECT_EQ(GetPackSlot(0).use_count, 0);
  ASSERT_EQ(SetCCLm(nullptr, 0), 1);
  EXPECT_EQ(OpenAndRead("mid.txt"), "middle");  // now from the unpacked copy in slot 7
  EXPECT_EQ(DeleteCCLm(i), 1);
  ExpectNoSlotInUse();
  SetCCLm(nullptr, 2);
  SetCCLm(nullptr, 7);
  EXPECT_EQ(DeleteCCLm(o), 1);
  EXPECT_EQ(DeleteCCLm(p), 1);

  // Slots emptied by a second start-up no longer hold the outer pack, yet
  // its file stays while a nested pack reads through it.
  o = Open("d/pack/outer.pak");
  SetCCLm(o, 2);
  i = OpenCCLm("inner.pak", 0, nullptr, 0);
  ASSERT_NE(i, nullptr);
  // No slot points at o after this, so the refused delete that follows depends on the nested block
  // alone.
  ClearPackSlots();
  EXPECT_EQ(DeleteCCLm(o), 0);
  EXPECT_EQ(DeleteCCLm(i), 1);
  EXPECT_EQ(DeleteCCLm(o), 1);

  // A pack inside an in-memory pack is opened on a handle that reads it in
  // place, which holds that slot for the open pack's life.
  CloseArchive();
  dir_.Write("mem.pak", MakePackFile({{"sub.pak", MakePackFile({{"s.txt", Bytes("sub")}}), false}}));
  void* mem = Load("mem.pak");
  ASSERT_NE(mem, nullptr);
  ASSERT_EQ(SetCCLm(mem, 6), 1);
  void* sub = OpenCCLm("sub.pak", 0, nullptr, 0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetPackSlot(6).use_count, 1);
  // sub reads inside the memory of mem, so freeing mem now would leave it reading released bytes.
  EXPECT_EQ(DeleteCCLm(mem), 0);
  ASSERT_EQ(SetCCLm(sub, 8), 1);
  EXPECT_EQ(OpenAndRead("s.txt"), "sub");
  SetCCLm(nullptr, 8);
  EXPECT_EQ(DeleteCCLm(sub), 1);
  SetCCLm(nullptr, 6);
  EXPECT_EQ(DeleteCCLm(mem), 1);
}

TEST_F(PackTest, DamagedPacksMountNothingBadAndReadNothingOutside) {
  const std::vector<uint8_t> text = MakeTextLike(2000, 9);
  const std::vector<uint8_t> good = MakePackFile({{"good.bin", Bytes("good bytes"), false},
                                                  {"packed.bin", text, true},
                                                  {"victim.bin", MakeNoise(300, 3), false}});
  const size_t victim = PackEntryAt(2);
  const size_t packed = PackEntryAt(1);
  const std::string packed_data = Text(text);
  const std::string victim_data = Text(MakeNoise(300, 3));
  // good.bin has no copy on disk while the other two names do, so the text read tells its source:
  // the pack, the disk, or neither.
  dir_.Write("victim.bin", std::string("disk victim"));
  dir_.Write("packed.bin", std::string("disk packed"));

  using Damage = std::function<void(std::vector<uint8_t>&)>;
  // Damage to the pack as a whole sends all three names past it, while damage to one entry's range
  // hides that entry alone. The count of 2^27 matters for its product: times 32 bytes an entry it
  // is 2^32, which is 0 in 32 bits, so a table size worked out in 32 bits would seem to fit any
  // file.
  const struct {
    const char* what;
    Damage damage;
    const char* good;  // what each name then reads
    std::string packed;
    std::string victim;
  } cases[] = {
      {"count past the end", [](auto& p) { PutLe32(p, kPackCountAt, 1000); }, "<missing>", "disk packed", "disk victim"},
      {"count of 2^27", [](auto& p) { PutLe32(p, kPackCountAt, 0x08000000); }, "<missing>", "disk packed", "disk victim"},
      {"file shorter than its header", [](auto& p) { p.resize(10); }, "<missing>", "disk packed", "disk victim"},
      {"empty file", [](auto& p) { p.clear(); }, "<missing>", "disk packed", "disk victim"},
      {"open-pack header text in the file",
       [](auto& p) { std::memcpy(p.data(), "CCLM_VER_DR    ", 16); }, "<missing>", "disk packed", "disk victim"},
      {"offset past the end", [&](auto& p) { PutLe32(p, victim + kPackOffsetField, 100000); }, "good bytes",
       packed_data, "disk victim"},
      {"size past the end", [&](auto& p) { PutLe32(p, victim + kPackStoredField, 301); }, "good bytes", packed_data,
       "disk victim"},
      {"offset and size wrap 32 bits",
       [&](auto& p) {
         // 0xFFFFFFF0 + 0x20 is 0x100000010, or 0x10 in 32 bits. A bounds check on the wrapped sum
         // would take the entry to end at byte 16 and let it through.
         PutLe32(p, victim + kPackOffsetField, 0xFFFFFFF0);
         PutLe32(p, victim + kPackStoredField, 0x20);
       },
       "good bytes", packed_data, "disk victim"},
      {"file cut inside the last entry", [](auto& p) { p.resize(p.size() - 150); }, "good bytes", packed_data,
       "disk victim"},
      // A packed entry found but broken is missing; the disk is not tried.
      {"packed length past the entry",
       [&](auto& p) {
         // The stream's length word counts the bytes after itself. Setting it to the entry's whole
         // stored size, which includes the 4 bytes of the word, makes the stream claim 4 bytes too
         // many.
         const uint32_t at = GetLe32(p, packed + kPackOffsetField);
         PutLe32(p, at, GetLe32(p, packed + kPackStoredField));
       },
       "good bytes", "<missing>", victim_data},
      {"packed entry shorter than its length", [&](auto& p) { PutLe32(p, packed + kPackStoredField, 3); },
       "good bytes", "<missing>", victim_data},
  };
  enum Mode { kInMemory, kOpen, kNested };
  for (const auto& c : cases) {
    for (Mode mode : {kInMemory, kOpen, kNested}) {
      SCOPED_TRACE(std::string(c.what) + (mode == kInMemory ? ", in memory" : mode == kOpen ? ", open" : ", nested"));
      std::vector<uint8_t> pack = good;
      c.damage(pack);
      // Taken before any block exists, so the comparison at the end of the round also catches
      // memory lost when a damaged pack is refused halfway.
      const uint32_t free_before = GetMemHeap().FreeBytes();
      void* outer = nullptr;
      void* block = nullptr;
      if (mode == kNested) {
        dir_.Write("outer.pak", MakePackFile({{"inner.pak", pack, false}}));
        outer = Open("outer.pak");
        ASSERT_NE(outer, nullptr);
        SetCCLm(outer, 1);
        block = OpenCCLm("inner.pak", 0, nullptr, 0);
      } else {
        dir_.Write("inner.pak", pack);
        block = mode == kInMemory ? Load("inner.pak") : Open("inner.pak");
      }
      // A damaged pack may be refused with null or accepted with its bad entries unreadable. Both
      // are allowed here; what the three names read decides.
      if (block != nullptr) {
        EXPECT_EQ(SetCCLm(block, 0), 1);
      }
      EXPECT_EQ(OpenAndRead(dir_ / "good.bin"), c.good);
      EXPECT_EQ(OpenAndRead(dir_ / "packed.bin"), c.packed);
      EXPECT_EQ(OpenAndRead(dir_ / "victim.bin"), c.victim);
      uint32_t size = 0;
      // These two calls only have to get through the damaged table. Their results are not
      // compared, but the use counts below show that they leave no slot held.
      GetFileSize((dir_ / "victim.bin").c_str());
      FindInCCLm("victim.bin", nullptr, &size, 0);
      // Only a nested block holds a slot: its outer pack's.
      const bool nested = block != nullptr && Header(block) == "CCLM_VER_DR_DR ";
      EXPECT_EQ(GetPackSlot(0).use_count, 0);
      EXPECT_EQ(GetPackSlot(1).use_count, nested ? 1 : 0);
      // In the nested case slot 1 is still held, so emptying it is refused. Deleting the inner
      // block first releases that hold, and deleting the outer pack then unmounts it as well; the
      // other order would leave the outer pack allocated.
      SetCCLm(nullptr, 0);
      SetCCLm(nullptr, 1);
      DeleteCCLm(block);
      DeleteCCLm(outer);
      EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);  // nothing left behind
    }
  }
}
