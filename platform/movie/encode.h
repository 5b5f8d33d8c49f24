// Writes small movie files with FFmpeg's encoders, for tests and for the
// sample data: frames drawn by the caller and, when asked, a steady tone;
// and a bare decoder for measurements.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::movie {

struct EncodeSpec {
  const char* container = "asf";    // a muxer name: "asf", "mpeg" ...
  const char* video_codec = "wmv2";  // an encoder name
  const char* audio_codec = "wmav2";  // null: no sound stream
  int width = 320;
  int height = 240;
  int fps = 30;
  int frames = 30;
  int tone_hz = 440;  // a sine at half of full scale on both channels
  int sample_rate = 44100;
};

// Fills frame `index`: height rows of width blue-green-red-unused pixels,
// width x 4 bytes apart.
using DrawFrame = std::function<void(int index, uint8_t* pixels)>;

// Writes the movie to a file path of the operating system; false when an
// encoder or the muxer is missing or the file cannot be written.
bool EncodeMovie(const char* path, const EncodeSpec& spec, const DrawFrame& draw);

// Decodes every picture of the file's first video stream with libavcodec
// alone (no conversion, no clock): the reference that measurements of the
// movie service compare with. The pictures decoded, or -1.
int DecodeVideoOnly(const char* path);

}  // namespace platform::movie
