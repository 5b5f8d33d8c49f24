/*
 * Wraps an OggVorbis_File in each Stream and feeds it from a platform File through four
 * stdio-shaped callbacks. Open passes the File as the callbacks' source pointer, and the library
 * reads and seeks through them from then on. Only Open and Close accept null, so check Open's
 * result before using the rest.
 */
#include "platform/audio/vorbis.h"

// The library's ready-made stdio callback sets are not used.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace platform::vorbis {

struct Stream {
  OggVorbis_File vf;
};

// The decoder reads through these, with 64-bit offsets end to end.
size_t OggReadCallback(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0) return 0;
  // Counts whole items as fread does: 10 bytes read with size 4 give 2.
  return FileRead(static_cast<File*>(source), ptr, size * count) / size;
}

int OggSeekCallback(void* source, ogg_int64_t offset, int whence) {
  const SeekOrigin origin = whence == SEEK_CUR ? SeekOrigin::Current : whence == SEEK_END ? SeekOrigin::End : SeekOrigin::Begin;
  return FileSeek(static_cast<File*>(source), offset, origin) ? 0 : -1;
}

int OggCloseCallback(void* source) {
  FileClose(static_cast<File*>(source));
  return 0;
}

long OggTellCallback(void* source) { return static_cast<long>(FileTell(static_cast<File*>(source))); }

Stream* Open(File* file) {
  if (!file) return nullptr;
  auto* stream = new Stream;
  const ov_callbacks callbacks{OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
  if (ov_open_callbacks(file, &stream->vf, nullptr, 0, callbacks) != 0) {
    // A failed open leaves the file to the caller.
    FileClose(file);
    delete stream;
    return nullptr;
  }
  return stream;
}

void Close(Stream* stream) {
  if (!stream) return;
  // This runs OggCloseCallback, which closes the File; a FileClose here would free it twice.
  ov_clear(&stream->vf);
  delete stream;
}

bool Info(Stream* stream, int* channels, long* rate) {
  // Here -1 means the link being decoded, while in PcmTotal it means all links together.
  const vorbis_info* info = ov_info(&stream->vf, -1);
  if (!info) return false;
  *channels = info->channels;
  *rate = info->rate;
  return true;
}

long Links(Stream* stream) { return ov_streams(&stream->vf); }

int64_t PcmTotal(Stream* stream) { return ov_pcm_total(&stream->vf, -1); }

// May return fewer bytes than asked before the end, so filling a buffer takes a loop.
long Read(Stream* stream, char* buffer, int bytes, int* section) {
  return ov_read(&stream->vf, buffer, bytes, 0, 2, 1, section);
}

int PcmSeek(Stream* stream, int64_t frame) { return ov_pcm_seek(&stream->vf, frame); }

int64_t PcmTell(Stream* stream) { return ov_pcm_tell(&stream->vf); }

}  // namespace platform::vorbis
