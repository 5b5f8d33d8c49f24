/*
 * Encodes samples into an Ogg Vorbis stream in memory and edits the pages of such a stream.
 * MakeOgg pushes the samples through the encoder in pieces, turning blocks into packets and
 * packets into pages as they become ready. The page functions rest on PageLength, which walks from
 * page to page and stops at the first place without a whole one. Edits of page bytes have to be
 * followed by new checksums, as WithLastGranule does.
 */
#include "tests/support/ogg_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> MakeOgg(const std::vector<int16_t>& samples, int channels, long rate, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("the encoder refuses the format");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);

  std::vector<uint8_t> out;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  // The three header packets must come first, in this order. The flush after them closes their
  // last page, so audio starts on a fresh one.
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

  const size_t frames = samples.size() / channels;
  constexpr size_t kPiece = 1024;
  for (size_t at = 0;; at += kPiece) {
    const size_t n = at < frames ? std::min(kPiece, frames - at) : 0;
    // Writing 0 samples tells the encoder that the input has ended, so the pass with n == 0 must
    // still drain the last blocks before the loop stops. Empty input reaches it at once.
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) Append(out, page);
      }
    }
    if (n == 0) break;
  }
  while (ogg_stream_flush(&os, &page) != 0) Append(out, page);

  // The info is cleared last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Channel c sounds at (c + 1) times the pitch, 440 and 880 Hz by default in stereo, so swapped or
// mixed channels can be noticed.
std::vector<int16_t> MakeTone(uint32_t frames, int channels, long rate, float hz) {
  std::vector<int16_t> out(size_t{frames} * channels);
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[size_t{i} * channels + c] =
          static_cast<int16_t>(16384.0 * std::sin(2.0 * 3.14159265358979323846 * hz * (c + 1) * i / static_cast<double>(rate)));
  return out;
}

namespace {

// The length of the whole page at `at`, or 0 when none is there.
size_t PageLength(const std::vector<uint8_t>& file, size_t at) {
  constexpr size_t kHeader = 27;
  if (at + kHeader > file.size() || !std::equal(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4, "OggS"))
    return 0;
  const size_t segments = file[at + 26];
  if (at + kHeader + segments > file.size()) return 0;
  size_t length = kHeader + segments;
  // The body's length is the sum of the segment table: a 300-byte packet is listed as 255 and 45.
  for (size_t i = 0; i < segments; ++i) length += file[at + kHeader + i];
  return at + length <= file.size() ? length : 0;
}

}  // namespace

std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> pages;
  for (size_t at = 0, length = 0; (length = PageLength(file, at)) != 0; at += length)
    pages.emplace_back(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + length));
  return pages;
}

void FixOggChecksums(std::vector<uint8_t>& file, size_t keep) {
  for (size_t at = 0, length = 0, index = 0; (length = PageLength(file, at)) != 0; at += length, ++index) {
    if (index == keep) continue;
    const size_t header = 27 + file[at + 26];
    // The page points into the file's own bytes, so the new checksum is written in place.
    ogg_page page{file.data() + at, static_cast<long>(header), file.data() + at + header, static_cast<long>(length - header)};
    ogg_page_checksum_set(&page);
  }
}

std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> file, uint64_t granule) {
  const auto pages = OggPages(file);
  if (pages.empty()) return file;
  // The granule position starts 6 bytes into the page header, lowest byte first. The page is found
  // by counting back from the end, so the file must end with a whole page.
  const size_t at = file.size() - pages.back().size() + 6;
  for (int i = 0; i < 8; ++i) file[at + i] = static_cast<uint8_t>(granule >> (8 * i));
  FixOggChecksums(file);
  return file;
}
