#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/file/file_cache.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "tests/support/arena_check.h"
#include "tests/support/file_fixture.h"

namespace {

void* Block(const std::string& text) {
  void* block = MemAlloc(static_cast<uint32_t>(text.size()), "test");
  std::memcpy(block, text.data(), text.size());
  return block;
}

int Add(const std::string& name, const std::string& text) {
  return FileCache::Add(name.c_str(), Block(text), static_cast<uint32_t>(text.size()));
}

std::string Contents(CSafeFile& f) {
  std::string out(f.GetSize(), '\0');
  f.Read(out.data(), 1, static_cast<uint32_t>(out.size()));
  return out;
}

int SlotOf(const char* key) {
  for (uint32_t i = 0; i < 128; ++i)
    if (std::strcmp(FileCache::Slot(i).name, key) == 0) return static_cast<int>(i);
  return -1;
}

std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }

class FileCacheTest : public FileTest {
protected:
  // Fills every slot that Add uses, 2 to 127, oldest first.
  void Fill() {
    for (int i = 0; i < 126; ++i) ASSERT_EQ(Add(Name(i), Name(i)), 0);
  }
};

}  // namespace

TEST_F(FileCacheTest, AddKeepsTheFirstBlockAndOpensInPlace) {
  EXPECT_EQ(Add("Tex/Hero.ITP", "first"), 0);
  EXPECT_EQ(SlotOf("hero.itp"), 2) << "slots 0 and 1 are kept for lending";
  void* second = Block("second");
  EXPECT_EQ(FileCache::Add("other/hero.itp", second, 6), 1);
  MemFree(second);  // not taken: still the caller's
  CSafeFile f;
  ASSERT_EQ(f.Open("HERO.itp", "rb"), 1);
  EXPECT_EQ(f.kind, kFileCached);
  EXPECT_EQ(f.open, 3);
  EXPECT_EQ(Contents(f), "first");
  EXPECT_EQ(FileCache::Slot(2).use_count, 1);
  EXPECT_EQ(GetFileSize("hero.itp"), 5u);
  f.Close();
  EXPECT_EQ(FileCache::Slot(2).use_count, 0);
}

TEST_F(FileCacheTest, EvictionTakesTheLeastRecentlyUsedIdleSlot) {
  Fill();
  {
    CSafeFile touch;  // using f0 makes f1 the oldest
    ASSERT_EQ(touch.Open(Name(0).c_str(), "rb"), 1);
  }
  void* block = Block("n1");
  const uint32_t free_before = GetMemHeap().FreeBytes();
  EXPECT_EQ(FileCache::Add("new1.bin", block, 2), 0);
  EXPECT_EQ(SlotOf("f1.bin"), -1);
  EXPECT_EQ(SlotOf("new1.bin"), 3);
  EXPECT_GT(GetMemHeap().FreeBytes(), free_before) << "the evicted block was freed";

  // A handle opened first and still reading makes its file the oldest; the
  // next oldest goes instead, and the handle keeps reading its bytes.
  CSafeFile held;
  ASSERT_EQ(held.Open(Name(2).c_str(), "rb"), 1);
  for (int i = 0; i < 126; ++i) {
    if (i == 1 || i == 2) continue;
    CSafeFile t;
    ASSERT_EQ(t.Open(Name(i).c_str(), "rb"), 1);
  }
  {
    CSafeFile t;
    ASSERT_EQ(t.Open("new1.bin", "rb"), 1);
  }
  EXPECT_EQ(Add("new2.bin", "n2"), 0);
  EXPECT_NE(SlotOf("f2.bin"), -1);
  EXPECT_EQ(SlotOf("f0.bin"), -1);
  EXPECT_EQ(Contents(held), Name(2));
  held.Close();
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(FileCacheTest, EvictionTiesGoToTheLowerSlot) {
  Fill();  // f0 in slot 2 is the oldest, f1 in slot 3 one use younger
  // Adding a cached name again ages every other slot but not its own: f1
  // catches up with f0.
  void* again = Block("again");
  EXPECT_EQ(FileCache::Add(Name(0).c_str(), again, 5), 1);
  MemFree(again);
  ASSERT_EQ(FileCache::Slot(2).age, FileCache::Slot(3).age);
  EXPECT_EQ(Add("new.bin", "new"), 0);
  EXPECT_EQ(SlotOf("new.bin"), 2);
  EXPECT_EQ(SlotOf("f0.bin"), -1);
  EXPECT_EQ(SlotOf("f1.bin"), 3);
}

TEST_F(FileCacheTest, AddRefusesWhenEverySlotIsBeingRead) {
  Fill();
  std::vector<CSafeFile> handles(126);
  for (size_t i = 0; i < handles.size(); ++i) ASSERT_EQ(handles[i].Open(Name(static_cast<int>(i)).c_str(), "rb"), 1);
  void* block = Block("late");
  EXPECT_EQ(FileCache::Add("late.bin", block, 4), 1);
  MemFree(block);
  for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(Contents(handles[i]), Name(static_cast<int>(i)));
}

TEST_F(FileCacheTest, ReleaseWaitsForOpenHandles) {
  Add("model.it3", "model");
  CSafeFile f;
  ASSERT_EQ(f.Open("model.it3", "rb"), 1);
  EXPECT_EQ(FileCache::Release("model.it3"), 0);
  EXPECT_NE(SlotOf("model.it3"), -1);
  f.Close();
  EXPECT_EQ(FileCache::Release("MODEL.IT3"), 1);
  EXPECT_EQ(SlotOf("model.it3"), -1);
  EXPECT_EQ(f.Open("model.it3", "rb"), 0);
}

TEST_F(FileCacheTest, ClearAllDefersTheFreeOfABlockStillRead) {
  Add("a.bin", "aaaa");
  Add("b.bin", "bbbb");
  CSafeFile f;
  ASSERT_EQ(f.Open("a.bin", "rb"), 1);
  EXPECT_EQ(FileCache::ClearAll(), 0);
  EXPECT_EQ(SlotOf("a.bin"), -1);
  EXPECT_EQ(SlotOf("b.bin"), -1);
  CSafeFile g;
  EXPECT_EQ(g.Open("a.bin", "rb"), 0);
  EXPECT_EQ(Contents(f), "aaaa");  // still readable: freed at its close
  EXPECT_EQ(Add("c.bin", "cccc"), 0);
  EXPECT_NE(SlotOf("c.bin"), 2) << "the slot still read is not handed out";
  f.Close();
  EXPECT_EQ(FileCache::Slot(2).block, nullptr);
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}

TEST_F(FileCacheTest, LendingNeverWaitsForAdd) {
  // Add fills the first free slot; a lend of slot 1 must not find it taken.
  EXPECT_EQ(Add("cached.bin", "cached"), 0);
  Fill();
  const char lent[] = "lent bytes";
  EXPECT_EQ(FileCache::Register("req01.itp", sizeof(lent) - 1, lent, kFileCacheLendSlot), 0);
  {
    CSafeFile f;
    ASSERT_EQ(f.Open("tex/REQ01.itp", "rb"), 1);
    EXPECT_EQ(f.open, kFileCacheLendSlot + 1);
    EXPECT_EQ(Contents(f), "lent bytes");
  }
  EXPECT_EQ(FileCache::ClearSlot(kFileCacheLendSlot), 0);
  CSafeFile f;
  EXPECT_EQ(f.Open("req01.itp", "rb"), 0);
  EXPECT_EQ(FileCache::Slot(kFileCacheLendSlot).block, nullptr);
  EXPECT_EQ(FileCache::Register("x.itp", 1, lent, 5), 0);  // not a lend slot: nothing lent
  EXPECT_EQ(SlotOf("x.itp"), -1);
}

TEST_F(FileCacheTest, ALendWaitsForAnotherThreadsLend) {
  const char first[] = "first";
  const char second[] = "second";
  FileCache::Register("one.itp", 5, first, kFileCacheLendSlot);
  std::atomic<bool> registered{false};
  std::thread other([&] {
    FileCache::Register("two.itp", 6, second, kFileCacheLendSlot);
    registered.store(true);
  });
  platform::SleepMs(20);
  EXPECT_FALSE(registered.load());
  EXPECT_EQ(SlotOf("one.itp"), static_cast<int>(kFileCacheLendSlot));
  FileCache::ClearSlot(kFileCacheLendSlot);
  other.join();
  EXPECT_EQ(SlotOf("two.itp"), static_cast<int>(kFileCacheLendSlot));
  FileCache::ClearSlot(kFileCacheLendSlot);
}

TEST_F(FileCacheTest, AddsAndOpensFromSeveralThreads) {
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i % 50) + ".bin";
        void* block = Block(name);
        if (FileCache::Add(name.c_str(), block, static_cast<uint32_t>(name.size())) != 0) MemFree(block);
        CSafeFile f;
        // Another thread may have evicted it since; what is read must be right.
        if (f.Open(name.c_str(), "rb") != 0 && Contents(f) != name) ++bad;
        if (i % 7 == 0) FileCache::Release(name.c_str());
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  FileCache::ClearAll();
  EXPECT_EQ(CheckArena(GetMemHeap()), "");
}
