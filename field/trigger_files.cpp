// Reading the entry-point and event-box files into their tables, and the
// release of the tables.
#include <cstring>

#include "core/file/bad_data.h"
#include "core/file/lz_unpack.h"
#include "core/file/safe_file.h"
#include "core/memory/mem_alloc.h"
#include "core/sys/byte_order.h"
#include "field/ent_base.h"
#include "field/event_box.h"
#include "platform/os.h"

namespace {

// Twelve characters; the array's terminator is not part of the comparison. In a current file the
// version word follows them at byte 12.
constexpr char kMagic[] = "MISCEVENTBOX";
constexpr uint32_t kMagicBytes = 12;

// Closes the file on every return after a successful open. It is declared after the open check, so
// a file that did not open is not closed.
struct FileCloser {
  CSafeFile& file;
  ~FileCloser() { file.Close(); }
};

// A short read gives false and leaves the value untouched, so callers must test the result before
// using it.
bool ReadWord(CSafeFile& file, uint32_t* value) {
  uint8_t bytes[4];
  if (file.Read(bytes, 1, 4) != 4) return false;
  *value = LoadLe32(bytes);
  return true;
}

// Whether the packed block at the file's position declares exactly the
// bytes of count records. Bounds every allocation by the largest block the
// format allows.
bool BlockHolds(CSafeFile& file, uint32_t count, uint32_t recordBytes) {
  // The product is taken in 64 bits: a huge count from the file is then refused by the limit
  // instead of wrapping round to a small size that might match the block.
  const uint64_t want = uint64_t{count} * recordBytes;
  return want <= kLzMaxTotal && file.PeekWord2() == want;
}

void RefusedAllocation(const char* text) { platform::ShowMessageBox("Error", text, platform::MessageIcon::Error); }

// Says why the file's records at byte `at` are refused.
void RefusedBlock(const char* path, uint32_t at, uint32_t count, bool declared) {
  // The flag tells the two refusals apart: false when the declared size disagrees with the count,
  // before anything is allocated; true when the size agreed but unpacking gave another number of
  // bytes.
  if (declared) {
    ReportBadData(path, "the packed block at byte %u does not unpack to its %u records", at, count);
  } else {
    ReportBadData(path, "the packed block at byte %u does not hold the %u records counted", at, count);
  }
}

// Unpacks the block into records the holder receives; false, holder null,
// when the block does not give exactly their bytes.
bool UnpackInto(CSafeFile& file, void* block, uint32_t bytes) {
  return file.ReadPacked(block, bytes) == bytes;
}

// A text field of the older records: up to its terminator, at most `room`
// bytes taken, and the destination stays terminated.
void CopyBounded(char* dest, size_t destBytes, const uint8_t* src, size_t room) {
  // The scan stops at the field's width, so a name that fills its field without a terminator does
  // not run into the next field. The second limit leaves a byte for the terminator: 32 characters
  // going into a 32-byte destination keep 31.
  size_t n = strnlen(reinterpret_cast<const char*>(src), room);
  if (n > destBytes - 1) n = destBytes - 1;
  std::memcpy(dest, src, n);
  dest[n] = '\0';
}

// Maps the older layout field by field: text at 0 and 32, four-byte values from 48, three floats
// of centre at 64, the last value ending at byte 92. Fields of the record not named here keep what
// the caller put there, which is zero.
void ConvertOldRecord(const uint8_t* src, EventBoxRecord& out) {
  CopyBounded(out.name, sizeof out.name, src, 32);
  CopyBounded(out.label, sizeof out.label, src + 32, 16);
  std::memcpy(&out.kind, src + 48, 4);
  std::memcpy(&out.enabled, src + 52, 4);
  std::memcpy(&out.shape, src + 56, 4);
  std::memcpy(&out.entered, src + 60, 4);
  std::memcpy(out.centre, src + 64, 12);
  std::memcpy(&out.sizeX, src + 76, 4);
  std::memcpy(&out.sizeY, src + 80, 4);
  std::memcpy(&out.height, src + 84, 4);
  std::memcpy(&out.angle, src + 88, 4);
}

// After loading, a cylinder's sizeX holds the squared radius, so a radius of 3 is kept as 9. It
// must run once per load, because a second pass would square again, and after count is set,
// because the loop depends on it.
void SquareRadii(EvBox& table) {
  for (int32_t i = 0; i < table.count; ++i) {
    EventBoxRecord& box = table.records[i];
    if (box.shape == kEvBoxShapeCylinder) box.sizeX *= box.sizeX;
  }
}

}  // namespace

int32_t EntBase::Load(const char* path) {
  // The old table goes first, so a null path or a file that does not open still leaves the table
  // empty.
  ReleaseCountedTable(*this);
  CSafeFile file;
  if (path == nullptr || file.Open(path, "rb") == 0) return 0;
  FileCloser closer{file};
  uint32_t n = 0;
  if (!ReadWord(file, &n)) {
    ReportBadData(path, "no record count at byte 0");
    return 0;
  }
  // A file that counts no records is a success with an empty table, not an error.
  if (n == 0) return 1;
  if (!BlockHolds(file, n, kEntryPointBytes)) {
    RefusedBlock(path, 4, n, false);
    return 0;
  }
  const uint32_t bytes = n * kEntryPointBytes;
  if (MemAllocRef(&records, bytes, "EntBase") == nullptr) {
    RefusedAllocation("CEBMemory Allocation Failed.");
    return 0;
  }
  if (!UnpackInto(file, records, bytes)) {
    RefusedBlock(path, 4, n, true);
    ReleaseCountedTable(*this);
    return 0;
  }
  // The count is set last, once the records are complete; each failing return before this leaves
  // it at 0.
  count = static_cast<int32_t>(n);
  return 1;
}

int32_t EvBox::Load(const char* path) {
  ReleaseCountedTable(*this);
  CSafeFile file;
  if (path == nullptr || file.Open(path, "rb") == 0) return 0;
  FileCloser closer{file};
  uint8_t header[16] = {};
  // The tests run in order and stop at the first failure, so a file shorter than 16 bytes, one
  // with other leading bytes or one with another version is read in the older layout.
  const bool current = file.Read(header, 1, sizeof header) == sizeof header &&
                       std::memcmp(header, kMagic, kMagicBytes) == 0 && LoadLe32(header + 12) == kEventBoxVersion;
  // An older file has no header: the bytes just read were its count and the start of its block, so
  // reading begins again at 0.
  if (!current) file.Seek(0, 0);
  // The count sits at byte 16 with the block at 20 in a current file, and at 0 with the block at 4
  // in an older one.
  const uint32_t countAt = current ? sizeof header : 0;
  uint32_t n = 0;
  if (!ReadWord(file, &n)) {
    ReportBadData(path, "no record count at byte %u", countAt);
    return 0;
  }
  if (n == 0) return 1;
  const uint32_t recordBytes = current ? kEventBoxBytes : kOldEventBoxBytes;
  if (!BlockHolds(file, n, recordBytes)) {
    RefusedBlock(path, countAt + 4, n, false);
    return 0;
  }
  const uint32_t bytes = n * kEventBoxBytes;

  if (current) {
    if (MemAllocRef(&records, bytes, "EvBox") == nullptr) {
      RefusedAllocation("MEBMemory Allocation Failed.");
      return 0;
    }
    if (!UnpackInto(file, records, bytes)) {
      RefusedBlock(path, countAt + 4, n, true);
      ReleaseCountedTable(*this);
      return 0;
    }
  } else {
    const uint32_t oldBytes = n * kOldEventBoxBytes;
    auto* scratch = static_cast<uint8_t*>(MemAllocBack(oldBytes, "tmpevbox"));
    // The table's own block is not requested when the scratch block failed, and the scratch is
    // handed back on this path too.
    if (scratch == nullptr || MemAllocRef(&records, bytes, "EvBox") == nullptr) {
      MemFree(scratch);
      RefusedAllocation("MEBMemory Allocation Failed.");
      return 0;
    }
    // The conversion fills only the fields the older layout has, so the rest must be zero
    // beforehand.
    std::memset(records, 0, bytes);
    const bool read = UnpackInto(file, scratch, oldBytes);
    if (read) {
      for (uint32_t i = 0; i < n; ++i) ConvertOldRecord(scratch + size_t{i} * kOldEventBoxBytes, records[i]);
    }
    // Freed before the result is tested, so success and failure both give the scratch back.
    MemFree(scratch);
    if (!read) {
      RefusedBlock(path, countAt + 4, n, true);
      ReleaseCountedTable(*this);
      return 0;
    }
  }
  count = static_cast<int32_t>(n);
  SquareRadii(*this);
  return 1;
}

namespace {

// Frees the records and resets the table, so the next load starts from null and cannot free the
// same block again.
template <typename Table>
int32_t Release(Table& table) {
  MemFreeRefs(table.records);
  table.records = nullptr;
  table.count = 0;
  return 0;
}

// Resets the table without freeing. Use it where the records are not the table's to free; a block
// held only here would be lost.
template <typename Table>
int32_t Forget(Table& table) {
  table.records = nullptr;
  table.count = 0;
  return 1;
}

}  // namespace

int32_t ReleaseCountedTable(EntBase& table) { return Release(table); }
int32_t ReleaseCountedTable(EvBox& table) { return Release(table); }
int32_t ClearCountedTable(EntBase& table) { return Forget(table); }
int32_t ClearCountedTable(EvBox& table) { return Forget(table); }
