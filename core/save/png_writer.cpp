/*
 * Writes a whole PNG into the caller's buffer: signature, IHDR, one IDAT and IEND. EncodeRgb first
 * copies the picture into a heap block with a filter byte before each row, then runs it through
 * zlib at level 0 by way of a small staging buffer. Output tracks the write position while crc_
 * gathers the checksum of the current chunk, so two encodes must not share one PngWriter at the
 * same time.
 */
#include "core/save/png_writer.h"

#include <zlib.h>

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace {

constexpr uint32_t kStagingBytes = 1024;

// The stream's work memory comes from the engine arena.
voidpf ArenaAlloc(voidpf, uInt items, uInt size) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits.
  const uint64_t bytes = uint64_t{items} * size;
  if (bytes == 0 || bytes > MemHeap::kMaxRequest) return Z_NULL;
  return MemAlloc(static_cast<uint32_t>(bytes), "PngWriter");
}

void ArenaFree(voidpf, voidpf block) { MemFree(block); }

// Appends big-endian numbers and bytes, never past the end.
class Output {
public:
  Output(uint8_t* base, int32_t size) : base_(base), size_(size > 0 ? static_cast<uint32_t>(size) : 0) {}

  uint32_t Room() const { return size_ - used_; }
  uint32_t Used() const { return used_; }
  uint8_t* Here() { return base_ + used_; }

  // Does no bounds check, so callers must test Room() first; that also keeps used_ from passing
  // size_, which would make Room() wrap.
  void Bytes(const void* bytes, uint32_t length) {
    std::memcpy(base_ + used_, bytes, length);
    used_ += length;
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    Bytes(b, 4);
  }
  // Overwrites bytes already written without moving the position, for a length known only
  // afterwards.
  static void PutU32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
  }

private:
  uint8_t* base_;
  uint32_t size_;
  uint32_t used_ = 0;
};

}  // namespace

PngWriter::PngWriter() : crc_table_{}, crc_built_(false), crc_(0) {}

// Entry n is the CRC of the single byte n, lowest bit first: 128 shifts down to 1 in seven steps,
// and the eighth gives 0xEDB88320.
void PngWriter::BuildCrcTable() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_table_[n] = c;
  }
  crc_built_ = true;
}

// Continues from crc_, so a chunk can be added in pieces. The caller sets crc_ to all ones before
// the type bytes and writes its complement.
void PngWriter::CrcAdd(const uint8_t* bytes, uint32_t length) {
  if (!crc_built_) BuildCrcTable();
  uint32_t c = crc_;
  for (uint32_t i = 0; i < length; ++i) c = crc_table_[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  crc_ = c;
}

int32_t PngWriter::EncodeRgb(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* out, int32_t out_size) {
  if (pixels == nullptr || out == nullptr || width <= 0 || height <= 0) return 0;
  // One filter byte plus three per pixel: 256 x 144 gives rows of 769 bytes and 110736 in all.
  const uint64_t row_bytes = uint64_t{3} * static_cast<uint32_t>(width) + 1;
  const uint64_t image_bytes = row_bytes * static_cast<uint32_t>(height);
  if (image_bytes > MemHeap::kMaxRequest) return 0;

  Output o(out, out_size);
  static const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (o.Room() < 8) return 0;
  o.Bytes(kSignature, 8);

  // 25 is length 4, type 4, data 13 and CRC 4. The CRC skips the length, hence the 17 bytes below.
  if (o.Room() < 25) return 0;
  o.U32(13);
  uint8_t* chunk = o.Here();
  o.Bytes("IHDR", 4);
  o.U32(static_cast<uint32_t>(width));
  o.U32(static_cast<uint32_t>(height));
  const uint8_t format[5] = {8, 2, 0, 0, 0};  // depth, RGB, deflate, no filter method, no interlace
  o.Bytes(format, 5);
  crc_ = 0xFFFFFFFFu;
  CrcAdd(chunk, 17);
  o.U32(~crc_);

  // Each row gets filter type 0 and its pixels unchanged.
  uint8_t* filtered = static_cast<uint8_t*>(MemAlloc(static_cast<uint32_t>(image_bytes), "PngWriter"));
  if (filtered == nullptr) return 0;
  const size_t pixel_row = row_bytes - 1;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = filtered + row_bytes * static_cast<uint32_t>(y);
    row[0] = 0;
    std::memcpy(row + 1, pixels + pixel_row * static_cast<uint32_t>(y), pixel_row);
  }

  if (o.Room() < 8) {
    MemFree(filtered);
    return 0;
  }
  // Holds 0 until the compressed size is known.
  uint8_t* idat_length = o.Here();
  o.U32(0);
  o.Bytes("IDAT", 4);
  crc_ = 0xFFFFFFFFu;
  CrcAdd(idat_length + 4, 4);

  z_stream stream{};
  stream.zalloc = ArenaAlloc;
  stream.zfree = ArenaFree;
  // Window bits of 15 ask for the zlib header and trailer that PNG requires around the deflate
  // data.
  if (deflateInit2(&stream, 0, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    MemFree(filtered);
    return 0;
  }
  auto fail = [&] {
    deflateEnd(&stream);
    MemFree(filtered);
    return 0;
  };

  uint8_t staging[kStagingBytes];
  uint32_t stream_bytes = 0;
  stream.next_in = filtered;
  stream.avail_in = static_cast<uInt>(image_bytes);
  stream.next_out = staging;
  stream.avail_out = kStagingBytes;
  for (;;) {
    // Z_FINISH starts once all input is taken and returns Z_OK while output is still pending.
    const int result = deflate(&stream, stream.avail_in != 0 ? Z_NO_FLUSH : Z_FINISH);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) return fail();
    if (stream.avail_out == 0) {
      if (o.Room() < kStagingBytes) return fail();
      o.Bytes(staging, kStagingBytes);
      CrcAdd(staging, kStagingBytes);
      stream_bytes += kStagingBytes;
      stream.next_out = staging;
      stream.avail_out = kStagingBytes;
    }
  }
  // A remainder that does not fit would leave a truncated stream behind a
  // chunk that claims to be whole: fail instead.
  const uint32_t remainder = kStagingBytes - stream.avail_out;
  // The remainder can be a full 1024, since the end of the stream leaves the loop before staging
  // is emptied; 4 more are for the CRC.
  if (o.Room() < remainder + 4) return fail();
  o.Bytes(staging, remainder);
  CrcAdd(staging, remainder);
  stream_bytes += remainder;
  deflateEnd(&stream);
  MemFree(filtered);
  Output::PutU32(idat_length, stream_bytes);
  o.U32(~crc_);

  if (o.Room() < 12) return 0;
  o.U32(0);
  chunk = o.Here();
  o.Bytes("IEND", 4);
  crc_ = 0xFFFFFFFFu;
  CrcAdd(chunk, 4);
  o.U32(~crc_);
  return static_cast<int32_t>(o.Used());
}
