#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/file/file_system.h"
#include "core/file/lz_unpack.h"
#include "core/file/read_request.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_heap.h"
#include "tests/support/core_fixture.h"
#include "tests/support/file_fixture.h"
#include "tests/support/lz_writer.h"

namespace {

class FileSystemTest : public CoreTest {};
class ReadRequestTest : public FileTest {};

struct CallbackLog {
  int calls = 0;
  int opened = -1;
  uint32_t bytes = 0;
  int32_t id = -1;
  uintptr_t user1 = 0;
};
CallbackLog g_log;

void Record(int opened, uint32_t bytes, int32_t id, uintptr_t user1) {
  ++g_log.calls;
  g_log.opened = opened;
  g_log.bytes = bytes;
  g_log.id = id;
  g_log.user1 = user1;
}

}  // namespace

TEST_F(FileSystemTest, StartUpTakesItsBlocksOnceAndExitGivesThemBack) {
  const uint32_t free_before = GetMemHeap().FreeBytes();
  testing::internal::CaptureStdout();
  EXPECT_EQ(FileSystemInit(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "//                                              //\n"
            "// KestrovaFileSystem Init                      //\n");
  FileSystemState& fs = GetFileSystemState();
  const struct {
    const void* block;
    uint32_t bytes;
  } blocks[] = {{fs.read_buffer, 262144},  {fs.pack_buffer, 524288},   {fs.lz_context, 2097224},
                {fs.model_scratch, 2097152}, {fs.reader_scratch, 307200}};
  for (const auto& b : blocks) {
    ASSERT_NE(b.block, nullptr);
    EXPECT_EQ(MemBlockBytes(b.block), b.bytes);
  }
  const uint8_t* ctx = reinterpret_cast<const uint8_t*>(fs.lz_context);
  EXPECT_TRUE(std::all_of(ctx, ctx + 2097224, [](uint8_t b) { return b == 0; }));
  for (const Sema* s : {&fs.async_sema, &fs.cache_sema, &fs.file_sema[0], &fs.file_sema[3]}) EXPECT_NE(s->state, 0);

  // A second start keeps the blocks and clears the decoder context again.
  fs.lz_context->total = 77;
  const uint32_t free_after_first = GetMemHeap().FreeBytes();
  testing::internal::CaptureStdout();
  FileSystemInit();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fs.read_buffer, blocks[0].block);
  EXPECT_EQ(fs.model_scratch, blocks[3].block);
  EXPECT_EQ(fs.lz_context->total, 0u);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_after_first);

  EXPECT_EQ(FileSystemExit(), 0);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
  EXPECT_EQ(fs.read_buffer, nullptr);
  EXPECT_EQ(fs.file_sema[0].state, 0);  // the file locks go; "ASyncSem" and "CCmSema" stay
  EXPECT_NE(fs.cache_sema.state, 0);
}

TEST_F(ReadRequestTest, ReadsReportWholeCutAndMissingFiles) {
  dir_.Write("small.bin", std::string("0123456789"));
  const std::string small = dir_ / "small.bin";
  std::vector<char> buffer(16, '#');
  int32_t status = 5;
  g_log = {};

  int32_t id = AsyncRead(small.c_str(), buffer.data(), 16, &status, &Record, 42);
  EXPECT_EQ(status, kReadDone);
  EXPECT_EQ(GetAsyncReadStatus(id), kReadDone);
  EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");
  EXPECT_EQ(buffer[10], '#');
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.opened, 1);
  EXPECT_EQ(g_log.bytes, 10u);
  EXPECT_EQ(g_log.id, id);
  EXPECT_EQ(g_log.user1, 42u);

  // A file larger than the buffer: read as far as it fits, reported as
  // failed; the callback still hears that it opened.
  std::fill(buffer.begin(), buffer.end(), '#');
  id = AsyncRead(small.c_str(), buffer.data(), 4, &status, &Record, 0);
  EXPECT_EQ(status, kReadFailed);
  EXPECT_EQ(GetAsyncReadStatus(id), kReadFailed);
  EXPECT_EQ(std::string(buffer.data(), 5), "0123#");
  EXPECT_EQ(g_log.opened, 1);
  EXPECT_EQ(g_log.bytes, 4u);

  // Without a buffer nothing is read, and the file still counts as opened.
  id = AsyncRead(small.c_str(), nullptr, 16, &status, &Record, 0);
  EXPECT_EQ(status, kReadDone);
  EXPECT_EQ(GetAsyncReadStatus(id), kReadDone);
  EXPECT_EQ(g_log.opened, 1);
  EXPECT_EQ(g_log.bytes, 0u);

  // A missing file leaves the buffer untouched.
  std::fill(buffer.begin(), buffer.end(), '#');
  id = AsyncRead((dir_ / "missing.bin").c_str(), buffer.data(), 16, &status);
  EXPECT_EQ(status, kReadFailed);
  EXPECT_EQ(GetAsyncReadStatus(id), kReadFailed);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == '#'; }));
  EXPECT_EQ(g_log.calls, 3);  // no callback was given
  EXPECT_EQ(GetAsyncReadStatus(1024), kReadFailed);
  EXPECT_EQ(GetAsyncReadStatus(-1), kReadFailed);
}

TEST_F(ReadRequestTest, IdsWrapAfter1024Reads) {
  dir_.Write("one.bin", std::string("1"));
  char byte = 0;
  const int32_t first = AsyncRead((dir_ / "one.bin").c_str(), &byte, 1, nullptr);
  for (int32_t i = 1; i < 1024; ++i) {
    const int32_t id = AsyncRead((dir_ / "missing.bin").c_str(), &byte, 1, nullptr);
    ASSERT_EQ(id, (first + i) % 1024);
    EXPECT_EQ(GetAsyncReadStatus(id), kReadFailed);
  }
  EXPECT_EQ(GetAsyncReadStatus(first), kReadDone);  // each id keeps its own status
  EXPECT_EQ(AsyncRead((dir_ / "missing.bin").c_str(), &byte, 1, nullptr), first);
  EXPECT_EQ(GetAsyncReadStatus(first), kReadFailed);
}

TEST_F(ReadRequestTest, RequestsAndTheirRegistry) {
  dir_.Write("system/A_Long_Picture_Name.itp", MakeNoise(40, 1));
  const std::string path = dir_ / "system/A_Long_Picture_Name.itp";
  const uint32_t free_before = GetMemHeap().FreeBytes();
  ASSERT_NE(CreateAsyncMgr(2), nullptr);
  CAsyncMgr* mgr = GetAsyncMgr();
  ASSERT_NE(mgr, nullptr);
  ReadRequest* a = mgr->Add();
  ReadRequest* b = mgr->Add();
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(mgr->Add(), nullptr);  // full
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->status, 0);
  EXPECT_EQ(a->Start(path.c_str(), 1), 0);  // no buffer yet

  ASSERT_NE(a->Alloc(3), nullptr);
  EXPECT_EQ(a->capacity, 16u);
  EXPECT_GE(MemBlockBytes(a->buffer), 16u);
  EXPECT_EQ(a->status, kReadIdle);
  ASSERT_NE(a->Alloc(40), nullptr);  // the old buffer is freed first
  EXPECT_EQ(a->Start(path.c_str(), 1), 1);
  EXPECT_EQ(a->status, kReadDone);
  EXPECT_EQ(a->user_value, 1u);
  EXPECT_STREQ(a->name, "a_long_pict");  // the base name, cut to 11 characters
  const std::vector<uint8_t> noise = MakeNoise(40, 1);
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), a->buffer));

  b->Alloc(8);
  EXPECT_EQ(b->Start(path.c_str(), 3), 1);
  EXPECT_EQ(b->status, kReadFailed);  // 40 bytes do not fit 16
  b->Release();
  EXPECT_EQ(b->buffer, nullptr);
  EXPECT_EQ(b->status, kReadIdle);
  EXPECT_EQ(b->capacity, 0u);

  // Removing keeps the order of the rest; freeing takes the buffers too.
  b->Alloc(100);
  EXPECT_TRUE(mgr->Remove(a));
  EXPECT_FALSE(mgr->Remove(a));
  EXPECT_EQ(mgr->count, 1u);
  EXPECT_EQ(mgr->items[0], b);
  ASSERT_NE(mgr->Add(), nullptr);
  FreeAsyncMgr();
  EXPECT_EQ(GetAsyncMgr(), nullptr);
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_before);
}
