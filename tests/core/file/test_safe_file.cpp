/*
 * Checks which bytes a CSafeFile handle reads, where they come from and how it behaves at its
 * limits. Opening a name tries the sources in a fixed order: in-memory packs, the file cache, open
 * packs, then the mounted archive or, with none mounted, the disk. The source found sets the
 * handle's kind, which decides whether it reads through a shared disk buffer, from a block of
 * memory or from the archive's data file. Slots, cache, archive and read buffers are shared by all
 * handles, so a handle that reads a pack in place must be closed before that pack's slot is
 * emptied.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/file/archive.h"
#include "core/file/file_cache.h"
#include "core/file/lz_unpack.h"
#include "core/file/pack_list.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "tests/support/file_fixture.h"
#include "tests/support/lz_writer.h"
#include "tests/support/pack_writer.h"

namespace {

// The string is first sized to the whole file, then cut to the number of bytes delivered, so a
// short read shows up as a shorter text.
std::string ReadAll(CSafeFile& f) {
  std::string out(f.GetSize(), '\0');
  out.resize(f.Read(out.data(), 1, static_cast<uint32_t>(out.size())));
  return out;
}

// A block of the arena holding the bytes, as the cache and packs expect.
void* ArenaCopy(const std::vector<uint8_t>& bytes) {
  void* block = MemAlloc(static_cast<uint32_t>(bytes.size()), "test");
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

class SafeFileTest : public FileTest {};

}  // namespace

TEST_F(SafeFileTest, LookupOrderWithTheFilePresentEverywhere) {
  // "hero.itp" on disk, in the archive, in an open pack, in the cache and in
  // an in-memory pack, each with its own contents.
  dir_.Write("data/tex/hero.itp", std::string("disk"));
  dir_.Write("data/tex/other.itp", std::string("only on disk"));
  ArchiveWriter archive;
  archive.Add("tex/hero.itp", std::string("archive"));
  std::vector<uint8_t> index, data;
  archive.Build(&index, &data);
  dir_.Write("data/data.lst", index);
  dir_.Write("data/data.psa", data);
  dir_.Write("data/open.pak", MakePackFile({{"Hero.ITP", Bytes("open pack"), false}}));
  // The pack is opened but not mounted yet, so it takes no part in lookups until SetCCLm puts it
  // in a slot.
  void* open_pack = OpenCCLm((dir_ / "data/open.pak").c_str(), 0, nullptr, 0);
  ASSERT_NE(open_pack, nullptr);
  void* memory_pack = ArenaCopy(MakePackFile({{"x.itp", Bytes("x"), false}, {"hero.itp", Bytes("memory pack"), false}}));
  const std::string path = dir_ / "data/tex/hero.itp";

  // Sources are added from the last in the order to the first, so each new one has to hide the one
  // read before it.
  EXPECT_EQ(OpenAndRead(path), "disk");
  ASSERT_EQ(OpenArchive((dir_ / "data/data.lst").c_str(), (dir_ / "data/data.psa").c_str()), 1);
  EXPECT_EQ(OpenAndRead(path), "archive");
  // With the archive mounted, a file it lacks is missing even on disk.
  EXPECT_EQ(OpenAndRead(dir_ / "data/tex/other.itp"), "<missing>");
  ASSERT_EQ(SetCCLm(open_pack, 2), 1);
  EXPECT_EQ(OpenAndRead(path), "open pack");
  // The cache goes by the file name alone: an entry added under "cached/" answers for
  // data/tex/hero.itp and is later released as plain "hero.itp".
  ASSERT_EQ(FileCache::Add("cached/hero.itp", ArenaCopy(Bytes("cache")), 5), 0);
  EXPECT_EQ(OpenAndRead(path), "cache");
  // Slot 5 beats the open pack in slot 2 because the kind of pack counts before the slot number:
  // in-memory packs come before the cache and open packs after it.
  ASSERT_EQ(SetCCLm(memory_pack, 5), 1);
  EXPECT_EQ(OpenAndRead(path), "memory pack");

  // GetFileSize asks the archive first.
  EXPECT_EQ(GetFileSize(path.c_str()), 7u);

  // Taking each away uncovers the next.
  SetCCLm(nullptr, 5);
  EXPECT_EQ(OpenAndRead(path), "cache");
  EXPECT_EQ(FileCache::Release("hero.itp"), 1);
  EXPECT_EQ(OpenAndRead(path), "open pack");
  SetCCLm(nullptr, 2);
  EXPECT_EQ(OpenAndRead(path), "archive");
  CloseArchive();
  EXPECT_EQ(OpenAndRead(path), "disk");
  EXPECT_EQ(OpenAndRead(dir_ / "data/tex/other.itp"), "only on disk");
  EXPECT_EQ(DeleteCCLm(open_pack), 1);
  EXPECT_EQ(DeleteCCLm(memory_pack), 1);
}

TEST_F(SafeFileTest, PackEntriesPlainPackedAndShadowed) {
  const std::vector<uint8_t> big = MakeTextLike(70000, 3);
  dir_.Write("a.pak", MakePackFile({{"plain.bin", Bytes("plain bytes"), false},
                                    {"big.txt", big, true},
                                    {"empty.bin", {}, false}}));
  dir_.Write("b.pak", MakePackFile({{"plain.bin", Bytes("shadowing"), false}}));
  void* a = LoadCCLm((dir_ / "a.pak").c_str(), 0, nullptr, 0);
  void* b = LoadCCLm((dir_ / "b.pak").c_str(), 0, nullptr, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(SetCCLm(a, 4), 1);
  ASSERT_EQ(SetCCLm(b, 1), 1);
  EXPECT_EQ(OpenAndRead("any/folder/PLAIN.BIN"), "shadowing");  // the lower slot wins
  // The slot is emptied before its block is deleted, and plain.bin in slot 4 becomes visible again
  // for the checks below.
  SetCCLm(nullptr, 1);
  DeleteCCLm(b);
  {
    CSafeFile f;
    ASSERT_EQ(f.Open("big.txt", "rb"), 1);
    // A packed entry is unpacked into a block owned by the handle, so reads and sizes refer to the
    // 70000 unpacked bytes.
    EXPECT_EQ(f.kind, kFileCopy);
    EXPECT_EQ(f.GetSize(), big.size());
    EXPECT_EQ(ReadAll(f), std::string(big.begin(), big.end()));
  }
  {
    CSafeFile f;
    ASSERT_EQ(f.Open("plain.bin", "rb"), 1);
    EXPECT_EQ(f.kind, kFilePackEntry);
    EXPECT_EQ(ReadAll(f), "plain bytes");
    EXPECT_EQ(GetPackSlot(4).use_count, 1);  // held while the handle reads the pack in place
    EXPECT_EQ(SetCCLm(nullptr, 4), 0);       // so the slot cannot be emptied under it
    EXPECT_EQ(DeleteCCLm(a), 0);
  }
  // Leaving the scope closed the handle, and that released the slot.
  EXPECT_EQ(GetPackSlot(4).use_count, 0);
  {
    CSafeFile f;
    // An entry of no bytes is found and opens with size 0; it is not the same as a missing one.
    ASSERT_EQ(f.Open("empty.bin", "rb"), 1);
    EXPECT_EQ(f.GetSize(), 0u);
  }
  SetCCLm(nullptr, 4);
  DeleteCCLm(a);

  // The same pack kept open: entries are read into blocks of their own.
  void* opened = OpenCCLm((dir_ / "a.pak").c_str(), 0, nullptr, 0);
  ASSERT_EQ(SetCCLm(opened, 0), 1);
  {
    CSafeFile f;
    ASSERT_EQ(f.Open("plain.bin", "rb"), 1);
    EXPECT_EQ(f.kind, kFileCopy);
    EXPECT_EQ(ReadAll(f), "plain bytes");
  }
  EXPECT_EQ(OpenAndRead("big.txt"), std::string(big.begin(), big.end()));
  EXPECT_EQ(GetFileSize("big.txt"), big.size());
  // Entries of an open pack are copied out when they are opened, so no handle keeps the slot held,
  // unlike the in-place read above.
  EXPECT_EQ(GetPackSlot(0).use_count, 0);
  SetCCLm(nullptr, 0);
  EXPECT_EQ(DeleteCCLm(opened), 1);
}

TEST_F(SafeFileTest, BrokenPackedEntryIsMissingNotLookedForElsewhere) {
  std::vector<uint8_t> pack = MakePackFile({{"bad.bin", MakeTextLike(5000, 1), true}});
  // The only entry's data starts at 48, after the 16-byte header and one 32-byte table entry.
  // Skipping the stream's 4-byte length word leads to T at 52. 5000 is 0x1388, so the bytes 0x87,
  // 0x13 make it 4999.
  pack[16 + 32 + 4] = 0x87;  // the stream's T: 4999, one short of what it produces
  pack[16 + 32 + 5] = 0x13;
  dir_.Write("bad.bin", std::string("disk copy"));
  void* block = ArenaCopy(pack);
  SetCCLm(block, 0);
  // The entry was found, so its failure ends the search; falling back to the disk would quietly
  // hand over different contents.
  EXPECT_EQ(OpenAndRead(dir_ / "bad.bin"), "<missing>");
  EXPECT_EQ(GetPackSlot(0).use_count, 0);
  SetCCLm(nullptr, 0);
  DeleteCCLm(block);
  EXPECT_EQ(OpenAndRead(dir_ / "bad.bin"), "disk copy");

  // Entries reaching past their in-memory pack, or a count larger than the
  // block's table, are never read.
  std::vector<uint8_t> past = MakePackFile({{"bad.bin", Bytes("inside"), false}});
  // 200 bytes are claimed for an entry that holds the 6 bytes of "inside", so its range runs past
  // the block.
  past[16 + 20] = 200;  // stored size
  std::vector<uint8_t> counted = MakePackFile({{"bad.bin", Bytes("inside"), false}});
  // Nine entries would need 16 + 9 * 32 = 304 bytes for header and table alone, far more than a
  // block with one entry and 6 bytes of data.
  counted[0] = 9;
  for (const auto& bytes : {past, counted}) {
    void* b = ArenaCopy(bytes);
    SetCCLm(b, 0);
    // Here the disk copy is read, unlike with a stream that fails to unpack: an entry whose range
    // is impossible does not count as found.
    EXPECT_EQ(OpenAndRead(dir_ / "bad.bin"), "disk copy");
    SetCCLm(nullptr, 0);
    DeleteCCLm(b);
  }
}

TEST_F(SafeFileTest, DamagedUnpackedSizeTakesNoMoreRoomThanAStreamFills) {
  const std::vector<uint8_t> text = MakeTextLike(3000, 5);
  std::vector<uint8_t> pack = MakePackFile({{"big.bin", text, true}});
  PutLe32(pack, PackEntryAt(0) + kPackUnpackedField, 200000000);  // the table claims 200 MB
  dir_.Write("a.pak", pack);
  // The same bytes once as an in-memory pack and once as an open one, since the two kinds fetch
  // their entries in different ways.
  void* blocks[2] = {ArenaCopy(pack), OpenCCLm((dir_ / "a.pak").c_str(), 0, nullptr, 0)};
  for (void* block : blocks) {
    ASSERT_EQ(SetCCLm(block, 0), 1);
    CSafeFile f;
    // The stream itself is intact, so the open succeeds and the read ends after its real 3000
    // bytes. The false size may not decide how much memory is taken, which the bound on f.copy
    // checks.
    ASSERT_EQ(f.Open("big.bin", "rb"), 1);
    EXPECT_EQ(ReadAll(f), std::string(text.begin(), text.end()));
    EXPECT_LE(MemBlockBytes(f.copy), kLzMaxTotal);
    f.Close();
    SetCCLm(nullptr, 0);
    EXPECT_EQ(DeleteCCLm(block), 1);
  }
}

TEST_F(SafeFileTest, StartingTheFileSystemAgainKeepsItsBlocks) {
  FileSystemState& fs = GetFileSystemState();
  uint8_t* read_buffer = fs.read_buffer;
  ASSERT_NE(read_buffer, nullptr);
  ASSERT_NE(fs.pack_buffer, nullptr);
  ASSERT_NE(fs.lz_context, nullptr);
  ASSERT_EQ(FileCache::Add("k.bin", ArenaCopy(Bytes("k")), 1), 0);
  void* pack = ArenaCopy(MakePackFile({{"p.bin", Bytes("p"), false}}));
  ASSERT_EQ(SetCCLm(pack, 3), 1);
  // The second start must reuse the buffers it already has while it forgets cached files and
  // mounted packs. The pack block itself survives and still has to be deleted by its owner.
  FileSystemInit();
  EXPECT_EQ(fs.read_buffer, read_buffer);
  EXPECT_EQ(OpenAndRead("k.bin"), "<missing>");
  EXPECT_EQ(GetPackSlot(3).block, nullptr);
  EXPECT_EQ(OpenAndRead("p.bin"), "<missing>");
  EXPECT_EQ(DeleteCCLm(pack), 1);
}

TEST_F(SafeFileTest, BufferedDiskReads) {
  const std::vector<uint8_t> bytes = MakeNoise(100000, 5);
  dir_.Write("noise.bin", bytes);
  CSafeFile f;
  ASSERT_EQ(f.Open((dir_ / "noise.bin").c_str(), "rb"), 1);
  EXPECT_EQ(f.kind, kFileDisk);
  EXPECT_EQ(f.buffered, 1);
  EXPECT_EQ(f.GetSize(), 100000u);
  EXPECT_STREQ(f.name, "noise");
  // The reads asked of the platform layer since the last look.
  uint64_t seen = DiskReaderTransfers();
  auto transfers = [&seen] {
    const uint64_t now = DiskReaderTransfers();
    const uint64_t n = now - seen;
    seen = now;
    return n;
  };
  std::vector<uint8_t> got(100);
  // Checks the position before each read, so a window refill that moved it by mistake is noticed
  // at the next call.
  auto read_at = [&](int32_t at) {
    EXPECT_EQ(f.Tell(), at);
    EXPECT_EQ(f.Read(got.data(), 1, 100), 100u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + at)) << "at " << at;
  };

  // Two 100-byte reads in a row read the disk once, 32 KiB ahead.
  read_at(0);
  read_at(100);
  EXPECT_EQ(transfers(), 1u);
  EXPECT_EQ(f.buffer_start, 0);
  // The window has just been filled from the start of the file. buffer_start is the file offset of
  // its first byte and buffer_fill the number of bytes it holds.
  EXPECT_EQ(f.buffer_fill, 32768);
  // Seeks from the current position inside the window read nothing.
  EXPECT_EQ(f.Seek(30000, 1), 30200);
  read_at(30200);
  EXPECT_EQ(f.Seek(-30250, 1), 50);
  read_at(50);
  EXPECT_EQ(transfers(), 0u);
  // A read across the window's end, and one just past it, take the 32 KiB
  // that follow the window.
  EXPECT_EQ(f.Seek(32550, 1), 32700);
  read_at(32700);
  EXPECT_EQ(transfers(), 1u);
  EXPECT_EQ(f.buffer_start, 32768);
  // From 32800 this lands on 65636, 100 bytes past the window's end at 65536. The refill still
  // starts at 65536 and not at the position asked for.
  EXPECT_EQ(f.Seek(32836, 1), 65636);
  read_at(65636);
  EXPECT_EQ(transfers(), 1u);
  EXPECT_EQ(f.buffer_start, 65536);

  // A seek from the start drops the window; 40,000 bytes then go past the
  // buffer in one read.
  EXPECT_EQ(f.Seek(200, 0), 200);
  EXPECT_EQ(f.buffer_start, -1);
  std::vector<uint8_t> large(40000);
  // 40000 bytes exceed the 32768-byte buffer, so they go straight to the destination in one
  // transfer and the buffer is left empty.
  EXPECT_EQ(f.Read(large.data(), 1, 40000), 40000u);
  EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 200));
  EXPECT_EQ(transfers(), 1u);
  EXPECT_EQ(f.buffer_fill, 0);
  EXPECT_EQ(f.Tell(), 40200);

  // Seeks from each origin, the end.
  EXPECT_EQ(f.Seek(-50, 2), 99950);
  // Only 50 bytes remain after 99950, so the read is short and sets the end-of-file state; a
  // further read gives 0.
  EXPECT_EQ(f.Read(got.data(), 1, 100), 50u);
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, bytes.begin() + 99950));
  EXPECT_EQ(f.IsEof(), 1);
  EXPECT_EQ(f.Read(got.data(), 1, 100), 0u);
  // From the end at 100000 this goes back exactly to 0. One byte further is refused with -1 and
  // leaves the position where it was.
  EXPECT_EQ(f.Seek(-100000, 1), 0);
  EXPECT_EQ(f.Seek(-1, 1), -1);  // before the start: refused
  EXPECT_EQ(f.Tell(), 0);
  // The peek gives bytes 4 to 7 from the current position as a little-endian number and leaves the
  // position alone. The first and last bytes are widened to unsigned, because shifting a byte by
  // 24 as an int can reach the sign bit.
  EXPECT_EQ(f.PeekWord2(), uint32_t{bytes[4]} | bytes[5] << 8 | bytes[6] << 16 | uint32_t{bytes[7]} << 24);
  EXPECT_EQ(f.Tell(), 0);
  // Any other origin moves nothing and gives the position.
  EXPECT_EQ(f.Seek(300, 1), 300);
  EXPECT_EQ(f.Seek(5, 3), 300);
  EXPECT_EQ(f.Seek(5, -1), 300);
  EXPECT_EQ(f.Tell(), 300);
  // A closed handle answers 0 to everything.
  f.Close();
  EXPECT_EQ(f.Read(got.data(), 1, 1), 0u);
  EXPECT_EQ(f.GetSize(), 0u);
  EXPECT_EQ(f.Seek(10, 0), 0);
  EXPECT_EQ(f.Seek(-10, 1), 0);
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.IsEof(), 0);
  EXPECT_EQ(f.PeekWord2(), 0u);
}

TEST_F(SafeFileTest, ManyOpenHandlesShareEightReadBuffers) {
  std::vector<std::vector<uint8_t>> contents;
  for (int i = 0; i < 12; ++i) {
    // Each file gets its own noise seed, so bytes taken from another handle's buffer would not
    // compare equal.
    contents.push_back(MakeNoise(50000, 100 + i));
    dir_.Write("f" + std::to_string(i) + ".bin", contents.back());
  }
  std::vector<CSafeFile> files(12);
  int buffered = 0;
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(files[i].Open((dir_ / ("f" + std::to_string(i) + ".bin")).c_str(), "rb"), 1);
    buffered += files[i].buffered;
  }
  // The buffered flags add up to the number of handles that got one of the eight buffers. The rest
  // must still open and read correctly, only without a buffer.
  EXPECT_GE(buffered, 7);
  EXPECT_LE(buffered, 8);
  // Interleaved reads; the handles without a buffer read straight through.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 12; ++i) {
      std::vector<uint8_t> got(10000);
      ASSERT_EQ(files[i].Read(got.data(), 1, 10000), 10000u);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), contents[i].begin() + round * 10000)) << i;
    }
  }
  for (CSafeFile& f : files) f.Close();
  // An owner of 0 marks a free buffer. One still owned after all handles are closed would be lost
  // to later files.
  for (uint32_t owner : GetFileSystemState().read_owner) EXPECT_EQ(owner, 0u);
}

TEST_F(SafeFileTest, MemoryKindsStopAtTheirEnd) {
  ASSERT_EQ(FileCache::Add("c.bin", ArenaCopy(Bytes("0123456789")), 10), 0);
  void* pack = ArenaCopy(MakePackFile({{"p.bin", Bytes("0123456789"), false}, {"q.bin", Bytes("0123456789"), true}}));
  SetCCLm(pack, 0);
  // The three names cover the cache, a pack entry read in place and an unpacked copy, and they all
  // have to behave alike at their end.
  for (const char* name : {"c.bin", "p.bin", "q.bin"}) {
    CSafeFile f;
    ASSERT_EQ(f.Open(name, "rb"), 1) << name;
    EXPECT_EQ(f.IsInMemory(), 1);
    char got[16] = {};
    EXPECT_EQ(f.Read(nullptr, 1, 3), 3u) << name;  // skipped
    EXPECT_EQ(f.Tell(), 3);
    // 4 items of 4 bytes ask for 16, but 7 bytes are left after the skip. The result 7 is a count
    // of bytes, not of whole items.
    EXPECT_EQ(f.Read(got, 4, 4), 7u) << name;
    EXPECT_EQ(std::string(got, 7), "3456789");
    EXPECT_EQ(f.IsEof(), 1);
    EXPECT_EQ(f.Read(got, 1, 4), 0u);
    // 10 - 20 would lie before the start, so this is refused. The next seek gives 10 - 4 = 6, and
    // the unknown origin after it reports that same position.
    EXPECT_EQ(f.Seek(-20, 2), -1);
    EXPECT_EQ(f.Seek(-4, 2), 6);
    EXPECT_EQ(f.Seek(-4, 9), 6);  // an unknown origin
    EXPECT_EQ(f.Read(got, 1, 16), 4u);
  }
  SetCCLm(nullptr, 0);
  DeleteCCLm(pack);
}

TEST_F(SafeFileTest, ReadPackedFromEachKindBoundedByTheDestination) {
  const std::vector<uint8_t> small = MakeTextLike(20000, 1);
  const std::vector<uint8_t> large = MakeNoise(600000, 2);  // packs to more than the shared buffer
  std::vector<uint8_t> file = LzPackBlock(small);
  const size_t second = file.size();
  const std::vector<uint8_t> large_block = LzPackBlock(large);
  // Guards the test's own premise: without a block larger than the shared buffer, the path for
  // long packed data would go untested.
  ASSERT_GT(large_block.size(), kPackBufferBytes);
  file.insert(file.end(), large_block.begin(), large_block.end());
  file.insert(file.end(), {4, 0, 0, 0, 'a', 'b', 'c', 'd', 'X'});  // a block SkipBlock passes over
  dir_.Write("packed.dat", file);
  // The second name exists only in the cache and the first only on disk, so the loop below runs
  // the same steps on both kinds.
  ASSERT_EQ(FileCache::Add("packed_cached.dat", ArenaCopy(file), static_cast<uint32_t>(file.size())), 0);

  for (const char* name : {"packed.dat", "packed_cached.dat"}) {
    CSafeFile f;
    ASSERT_EQ(f.Open((dir_ / name).c_str(), "rb"), 1);
    std::vector<uint8_t> dest(small.size());
    // A packed block starts with N, the length of what follows it, and then T, the unpacked size.
    // The second word therefore tells a caller how large a destination to provide before anything
    // is read.
    EXPECT_EQ(f.PeekWord2(), small.size());  // N, then the stream's T
    EXPECT_EQ(f.Tell(), 0);
    EXPECT_EQ(f.ReadPacked(dest.data(), static_cast<uint32_t>(dest.size())), small.size()) << name;
    EXPECT_TRUE(dest == small);
    EXPECT_EQ(f.Tell(), static_cast<int32_t>(second));
    // A destination smaller than the stream's T is refused, whatever a caller's table said.
    std::vector<uint8_t> short_dest(large.size() - 1);
    EXPECT_EQ(f.ReadPacked(short_dest.data(), static_cast<uint32_t>(short_dest.size())), 0u) << name;
    // A refused block is still passed over as a whole, so a caller can carry on with the next one.
    // The seek further down goes back to read it into a large enough destination.
    EXPECT_EQ(f.Tell(), static_cast<int32_t>(second + large_block.size()));
    // SkipBlock reads the length 4, moves over the 4 letters and returns its own argument. The 'X'
    // read next proves that it stopped right after the block.
    EXPECT_EQ(f.SkipBlock(77), 77u);
    char last = 0;
    EXPECT_EQ(f.Read(&last, 1, 1), 1u);
    EXPECT_EQ(last, 'X');
    f.Seek(static_cast<int32_t>(second), 0);
    std::vector<uint8_t> big_dest(large.size());
    EXPECT_EQ(f.ReadPacked(big_dest.data(), static_cast<uint32_t>(big_dest.size())), large.size()) << name;
    EXPECT_TRUE(big_dest == large);
  }
}

TEST_F(SafeFileTest, DamagedBlockLengthsInEveryKind) {
  // A damaged length word claims 200 MB; 8 bytes follow it, then a length
  // word of nearly 4 GiB.
  const std::vector<uint8_t> damaged = {0x00, 0x00, 0x80, 0x0C, 1, 2, 3, 4, 5, 6, 7, 8, 0xF8, 0xFF, 0xFF, 0xFF};
  dir_.Write("disk.dat", damaged);
  ASSERT_EQ(FileCache::Add("cached.dat", ArenaCopy(damaged), static_cast<uint32_t>(damaged.size())), 0);
  void* pack = ArenaCopy(MakePackFile({{"packed.dat", damaged, false}}));
  SetCCLm(pack, 0);
  ArchiveWriter archive;
  archive.Add("arc.dat", damaged);
  archive.Write(dir_, "d");

  // One handle for each source: the disk, the archive, the cache and a pack entry read in place.
  CSafeFile files[4];
  ASSERT_EQ(files[0].Open((dir_ / "disk.dat").c_str(), "rb"), 1);  // before the archive hides the disk
  ASSERT_EQ(OpenArchive((dir_ / "d/data.lst").c_str(), (dir_ / "d/data.psa").c_str()), 1);
  ASSERT_EQ(files[1].Open((dir_ / "d/arc.dat").c_str(), "rb"), 1);
  ASSERT_EQ(files[2].Open("cached.dat", "rb"), 1);
  ASSERT_EQ(files[3].Open("packed.dat", "rb"), 1);
  for (CSafeFile& f : files) {
    uint8_t dest[64];
    EXPECT_EQ(f.ReadPacked(dest, sizeof dest), 0u) << "kind " << f.kind;
    // The length cannot fit in the file, so the position returns to the length word. That differs
    // from a destination that is too small, where the block is passed over.
    EXPECT_EQ(f.Tell(), 0) << "kind " << f.kind;
    EXPECT_EQ(f.PeekWord2(), 0x04030201u) << "kind " << f.kind;
    // A length word cut by the end of the file moves nothing either.
    f.Seek(-2, 2);
    EXPECT_EQ(f.ReadPacked(dest, sizeof dest), 0u) << "kind " << f.kind;
    EXPECT_EQ(f.Tell(), 14) << "kind " << f.kind;
    // Skipping never goes back, however large the length.
    f.Seek(12, 0);
    // After the word the position is 16, and 16 + 0xFFFFFFF8 wraps to 8 in 32 bits, which would
    // send a caller round the same data again. The skip stops at the end of the file, 16, instead.
    EXPECT_EQ(f.SkipBlock(5), 5u);
    EXPECT_EQ(f.Tell(), 16) << "kind " << f.kind;
    EXPECT_EQ(f.IsEof(), 1) << "kind " << f.kind;
    f.Close();
  }
  CloseArchive();
  SetCCLm(nullptr, 0);
  DeleteCCLm(pack);
}

TEST_F(SafeFileTest, WritingAndRefusedNames) {
  CSafeFile f;
  ASSERT_EQ(f.Open((dir_ / "out.bin").c_str(), "wb"), 1);
  // Write counts items, so three items of 2 bytes give 3 while the position moves by 6.
  EXPECT_EQ(f.Write("abcdef", 2, 3), 3u);
  // Positions follow the writes, and seeks count from them.
  EXPECT_EQ(f.Tell(), 6);
  EXPECT_EQ(f.Seek(-2, 1), 4);
  EXPECT_EQ(f.Write("EF", 1, 2), 2u);
  // The end is at 6, so this lands on 1 and "B" replaces the "b". Together with "EF" written at 4,
  // the file becomes "aBcdEF".
  EXPECT_EQ(f.Seek(-5, 2), 1);
  EXPECT_EQ(f.Write("B", 1, 1), 1u);
  EXPECT_EQ(f.Tell(), 2);
  EXPECT_EQ(f.Seek(-3, 1), -1);
  EXPECT_EQ(f.Tell(), 2);
  f.Close();
  EXPECT_EQ(OpenAndRead(dir_ / "out.bin"), "aBcdEF");
  CSafeFile r;
  ASSERT_EQ(r.Open((dir_ / "out.bin").c_str(), "rb"), 1);
  EXPECT_EQ(r.Write("x", 1, 1), 0u);  // not a writing handle

  // Opening a file on disc0: for writing is refused, whatever the letter case of the device name
  // or the mode.
  EXPECT_EQ(f.Open("DISC0:/PSP_GAME/USRDIR/x.bin", "wb"), 0);
  EXPECT_EQ(f.Open("disc0:x.bin", "Wb"), 0);
  EXPECT_EQ(f.Open("", "rb"), 0);
  EXPECT_EQ(f.Open(nullptr, "rb"), 0);
  EXPECT_EQ(f.Open((dir_ / "missing.bin").c_str(), "rb"), 0);
  // None of the failed opens may leave the handle half open.
  EXPECT_EQ(f.IsOpen(), 0);
  EXPECT_EQ(GetFileSize((dir_ / "missing.bin").c_str()), 0u);
  EXPECT_EQ(GetFileSize((dir_ / "out.bin").c_str()), 6u);
}

TEST_F(SafeFileTest, DataPathsOpenWhateverTheCase) {
  dir_.Write("Data/Tex/Hero.ITP", std::string("hero"));
  EXPECT_EQ(OpenAndRead(dir_ / "data/tex/hero.itp"), "hero");
  // Backslashes separate folders just as slashes do, and each folder name is matched without
  // regard to case. The handle's name is stored in lower case without its extension.
  EXPECT_EQ(OpenAndRead(dir_.Path() + "\\DATA\\TEX\\HERO.itp"), "hero");
  CSafeFile f;
  ASSERT_EQ(f.Open((dir_.Path() + "/data\\tex/HERO.ITP").c_str(), "rb"), 1);
  EXPECT_STREQ(f.name, "hero");
}

TEST_F(SafeFileTest, ArchiveEntriesReadAndSeekWithinTheirWindow) {
  const std::vector<uint8_t> first = MakeNoise(70000, 9);
  ArchiveWriter archive;
  archive.Add("map/m01/field.bin", first);
  archive.Add("map/m01.bin", std::string("file beside a folder of the same name"));
  archive.Add("system/longname.txt", std::string("eight"));
  std::vector<uint8_t> index, data;
  archive.Build(&index, &data);
  dir_.Write("d/data.lst", index);
  dir_.Write("d/data.psa", data);
  ASSERT_EQ(OpenArchive((dir_ / "d/data.lst").c_str(), (dir_ / "d/data.psa").c_str()), 1);

  CSafeFile a;
  CSafeFile b;
  ASSERT_EQ(a.Open((dir_ / "d/map/m01/field.bin").c_str(), "rb"), 1);
  ASSERT_EQ(b.Open((dir_ / "d/map/m01.bin").c_str(), "rb"), 1);
  EXPECT_EQ(a.kind, kFileArchive);
  EXPECT_EQ(a.GetSize(), first.size());
  // Two handles take turns on the one reader of the data file.
  std::vector<uint8_t> got(40000);
  // The read position belongs to each handle, not to the shared reader. After b has read in
  // between, a must go on at its own byte 30000.
  EXPECT_EQ(a.Read(got.data(), 1, 30000), 30000u);
  EXPECT_EQ(ReadAll(b), "file beside a folder of the same name");
  EXPECT_EQ(a.Read(got.data() + 30000, 1, 10000), 10000u);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), first.begin()));
  EXPECT_EQ(a.Seek(-10, 2), 69990);
  // Only 10 bytes are left before the end of the entry. The data file can hold other entries
  // behind it, so the read must stop at the entry's own size.
  EXPECT_EQ(a.Read(got.data(), 1, 100), 10u);
  EXPECT_EQ(a.IsEof(), 1);
  EXPECT_EQ(b.Seek(-5, 4), 37) << "an unknown origin gives the position within the entry";
  EXPECT_EQ(OpenAndRead(dir_ / "d/system/longname.txt"), "eight");

  uint32_t sector = 0;
  uint32_t size = 0;
  EXPECT_EQ(ArchiveFind((dir_ / "d/map/m01.bin").c_str(), &sector, &size), 1);
  EXPECT_EQ(size, 37u);
  // A folder is not a file, even though map/m01.bin beside it shares its name. In the next check
  // the entry "longname.txt" must not answer for a name one character longer.
  EXPECT_EQ(ArchiveFind((dir_ / "d/map/m01").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(ArchiveFind((dir_ / "d/system/longname1.txt").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(a.Open((dir_ / "d/map/m01.bin").c_str(), "ab"), 0);  // the archive only reads
}

// Four threads each open their own disk file and also unpack the same pack entry, 30 times over.
// That puts the shared read buffers, the slot and the unpacking under use by several handles at
// once.
TEST_F(SafeFileTest, HandlesOnSeveralThreads) {
  std::vector<std::vector<uint8_t>> contents;
  for (int i = 0; i < 4; ++i) {
    // Each file has its own length and seed, so bytes or sizes mixed up between threads are
    // noticed.
    contents.push_back(MakeNoise(40000 + 1000 * i, 50 + i));
    dir_.Write("t" + std::to_string(i) + ".bin", contents.back());
  }
  const std::vector<uint8_t> text = MakeTextLike(30000, 8);
  void* pack = ArenaCopy(MakePackFile({{"shared.txt", text, true}}));
  SetCCLm(pack, 3);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The rest
    // is captured by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 30; ++round) {
        CSafeFile f;
        if (f.Open((dir_ / ("t" + std::to_string(t) + ".bin")).c_str(), "rb") == 0) {
          // Failures are counted in an atomic and checked once, on the main thread after the
          // joins.
          ++bad;
          continue;
        }
        std::vector<uint8_t> got(f.GetSize());
        if (f.Read(got.data(), 1, static_cast<uint32_t>(got.size())) != got.size() || got != contents[t]) ++bad;
        CSafeFile p;
        if (p.Open("shared.txt", "rb") == 0 || ReadAll(p) != std::string(text.begin(), text.end())) ++bad;
      }
    });
  }
  // All threads must be finished before the slot is emptied and the pack deleted, since they read
  // from it.
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  SetCCLm(nullptr, 3);
  DeleteCCLm(pack);
}
