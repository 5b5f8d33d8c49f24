// PNG decoding with libpng. libpng reports errors by jumping back to the
// setjmp of the call that started the work, so the functions that hold a
// setjmp keep no objects with destructors alive across the libpng calls.
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "platform/file.h"
#include "platform/image/image.h"

namespace platform::image {

// One open picture's source and libpng state. The file and the row table belong to the Reader and
// Close releases them; the memory stays the caller's. Being on the heap, all of it can still be
// reached after libpng jumps back.
struct PngImage::Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  File* file = nullptr;
  const uint8_t* memory = nullptr;
  size_t memory_size = 0;
  size_t memory_at = 0;
  png_bytep* rows = nullptr;
};

namespace {

void ReadBytes(png_structp png, png_bytep dest, size_t bytes) {
  auto* reader = static_cast<PngImage::Reader*>(png_get_io_ptr(png));
  if (reader->file != nullptr) {
    if (FileRead(reader->file, dest, bytes) != bytes) png_error(png, "file ends early");
    return;
  }
  // memory_at never exceeds memory_size, so the subtraction cannot wrap: with 100 bytes of which
  // 90 are read, a request for 20 exceeds the 10 left and ends the work through png_error, which
  // does not return.
  if (bytes > reader->memory_size - reader->memory_at) png_error(png, "data ends early");
  std::memcpy(dest, reader->memory + reader->memory_at, bytes);
  reader->memory_at += bytes;
}

void IgnoreWarning(png_structp, png_const_charp) {}
// An error handler must not return to libpng. The jump lands in Start or DecodeArgb, whichever set
// png_jmpbuf last; the message is dropped.
void StopOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

PngImage::~PngImage() { Close(); }

bool PngImage::Open(const char* path) {
  Close();
  File* file = path != nullptr ? FileOpen(path, "rb") : nullptr;
  if (file == nullptr) return false;
  reader_ = new Reader;
  reader_->file = file;
  return Start();
}

bool PngImage::OpenMemory(const void* data, size_t size) {
  Close();
  if (data == nullptr) return false;
  reader_ = new Reader;
  reader_->memory = static_cast<const uint8_t*>(data);
  reader_->memory_size = size;
  return Start();
}

bool PngImage::Start() {
  uint8_t signature[8];
  Reader* r = reader_;
  bool whole = false;
  if (r->file != nullptr) {
    whole = FileRead(r->file, signature, 8) == 8;
  } else if (r->memory_size >= 8) {
    std::memcpy(signature, r->memory, 8);
    whole = true;
  }
  if (!whole || png_sig_cmp(signature, 0, 8) != 0) {
    Close();
    return false;
  }
  // The signature is already consumed: a file stands behind it, the memory position is moved to
  // match, and png_set_sig_bytes below tells libpng not to expect it again.
  r->memory_at = 8;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopOnError, IgnoreWarning);
  if (r->png != nullptr) r->info = png_create_info_struct(r->png);
  if (r->info == nullptr) {
    Close();
    return false;
  }
  if (setjmp(png_jmpbuf(r->png)) != 0) {
    Close();
    return false;
  }
  png_set_read_fn(r->png, r, ReadBytes);
  png_set_sig_bytes(r->png, 8);
  png_set_user_limits(r->png, kMaxPngSide, kMaxPngSide);
  png_read_info(r->png, r->info);
  width_ = png_get_image_width(r->png, r->info);
  height_ = png_get_image_height(r->png, r->info);
  if (width_ == 0 || height_ == 0 || width_ > kMaxPngSide || height_ > kMaxPngSide) {
    Close();
    return false;
  }
  return true;
}

bool PngImage::DecodeArgb(uint32_t* out, uint32_t pitch) {
  Reader* r = reader_;
  if (r == nullptr || out == nullptr || pitch < width_) {
    Close();
    return false;
  }
  r->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height_));
  if (r->rows == nullptr) {
    Close();
    return false;
  }
  for (uint32_t y = 0; y < height_; ++y) r->rows[y] = reinterpret_cast<png_bytep>(out + size_t{y} * pitch);
  // The jump buffer must be set anew, since the one from Start belongs to a call that has
  // returned. The row table sits in the Reader so that Close can free it after a jump.
  if (setjmp(png_jmpbuf(r->png)) != 0) {
    Close();
    return false;
  }
  // Together these bring each colour type to four 8-bit channels in R, G, B, A order; the 0xFF
  // filler is added only where there is no alpha channel.
  png_set_expand(r->png);
  png_set_strip_16(r->png);
  png_set_gray_to_rgb(r->png);
  png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  // libpng writes straight into the caller's rows, so a row longer than width x 4 bytes could
  // overrun them.
  if (png_get_rowbytes(r->png, r->info) != size_t{width_} * 4) png_error(r->png, "unexpected row size");
  png_read_image(r->png, r->rows);
  png_read_end(r->png, nullptr);
  // Red, green, blue, alpha bytes become one 0xAARRGGBB word each.
  for (uint32_t y = 0; y < height_; ++y) {
    uint32_t* row = out + size_t{y} * pitch;
    for (uint32_t x = 0; x < width_; ++x) {
      uint8_t p[4];
      std::memcpy(p, &row[x], 4);
      // Bytes 11 22 33 FF become 0xFF112233 whatever the machine's byte order. The copy in p is
      // needed because the word is rewritten in place.
      row[x] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
  }
  Close();
  return true;
}

// Also clears up after a Start that failed halfway, when some pointers are still null; a second
// call does nothing.
void PngImage::Close() {
  if (reader_ == nullptr) return;
  if (reader_->png != nullptr)
    png_destroy_read_struct(&reader_->png, reader_->info != nullptr ? &reader_->info : nullptr, nullptr);
  if (reader_->file != nullptr) FileClose(reader_->file);
  std::free(reader_->rows);
  delete reader_;
  reader_ = nullptr;
  width_ = height_ = 0;
}

}  // namespace platform::image
