// Ogg Vorbis decoding through libvorbisfile, read through the platform's
// files (so case-insensitive names and memory files work as for any file).
// Each call is the library call of the same purpose with its results as
// they stand; the sound sources build on them.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace platform::vorbis {

struct Stream;

// Takes the open file: it is closed by Close, or here when the stream cannot
// be opened (null then).
Stream* Open(File* file);
void Close(Stream* stream);

// Channels and sample rate of the whole stream; false when unknown.
bool Info(Stream* stream, int* channels, long* rate);
// Logical streams chained one after another in the file (1 for most).
long Links(Stream* stream);
// Length in frames; negative on an error.
int64_t PcmTotal(Stream* stream);
// Decodes up to `bytes` bytes of 16-bit signed little-endian interleaved
// samples: the bytes written, 0 at the end of the stream, or a negative
// error (a hole in the data, a bad page).
long Read(Stream* stream, char* buffer, int bytes, int* section);
// Frame positions; Seek is 0 on success.
int PcmSeek(Stream* stream, int64_t frame);
int64_t PcmTell(Stream* stream);

}  // namespace platform::vorbis
