/*
 * Builds WAV files and sound archives in memory as byte vectors, appending in file order. Sizes
 * not yet known are first written as zero and patched once the bytes are there. The archive writer
 * works in two stages: Add only collects entries by extension, and Build fixes the place of each
 * table before it appends any data.
 */
#include "tests/support/sound_writer.h"

#include <algorithm>
#include <cstring>

#include "core/sys/byte_order.h"
#include "tests/support/byte_writer.h"

namespace {

// Appends by resizing first: GCC 12 misjudges an insert into an empty vector.
uint8_t* Grow(std::vector<uint8_t>& out, size_t bytes) {
  // The pointer holds only until the vector grows again, so it must be written through at once.
  const size_t at = out.size();
  out.resize(at + bytes);
  return out.data() + at;
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { std::memcpy(Grow(out, 4), tag, 4); }

void PutFiller(std::vector<uint8_t>& out, const char* tag, size_t bytes) {
  // A size of 0 leaves the chunk out entirely, header included, and WavDataTagAt counts it the
  // same way.
  if (bytes == 0) return;
  PutTag(out, tag);
  PutLe32(out, static_cast<uint32_t>(bytes));
  out.insert(out.end(), bytes, 'x');
}

}  // namespace

std::vector<uint8_t> MakeWav(const WavSpec& s) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutLe32(out, 0);
  PutTag(out, "WAVE");
  PutFiller(out, "JUNK", s.junk_before_fmt);
  PutTag(out, "fmt ");
  PutLe32(out, 16);
  // Bytes of one sample across the channels: 2 channels of 16 bits give 4, so a rate of 22050
  // makes 88200 bytes per second.
  const uint32_t align = s.channels * s.bits / 8;
  PutLe16(out, s.format_tag);
  PutLe16(out, s.channels);
  PutLe32(out, s.rate);
  PutLe32(out, s.rate * align);
  PutLe16(out, align);
  PutLe16(out, s.bits);
  PutFiller(out, "LIST", s.chunk_before_data);
  PutTag(out, "data");
  // A stated size changes only this word; the data bytes still follow in full.
  PutLe32(out, s.stated_size < 0 ? static_cast<uint32_t>(s.data.size()) : static_cast<uint32_t>(s.stated_size));
  out.insert(out.end(), s.data.begin(), s.data.end());
  PutFiller(out, "LIST", s.chunk_after_data);
  // The RIFF size leaves out its own tag and size word: 4 data bytes without filler make a 48-byte
  // file that states 40.
  StoreLe32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

size_t WavDataTagAt(const WavSpec& s) {
  // 36 is the 12-byte RIFF header plus the 24-byte "fmt " chunk; 10 bytes of junk move the tag to
  // 54.
  return 36 + (s.junk_before_fmt ? 8 + s.junk_before_fmt : 0) + (s.chunk_before_data ? 8 + s.chunk_before_data : 0);
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) StoreLe16(out.data() + i * 2, static_cast<uint16_t>(samples[i]));
  return out;
}

void SoundArchiveWriter::Add(const std::string& extension, const std::string& name, const std::vector<uint8_t>& data) {
  for (auto& group : groups_) {
    // Extensions are compared whole, before Build cuts them to 4 bytes.
    if (group.first == extension) {
      group.second.push_back({name, data});
      return;
    }
  }
  groups_.push_back({extension, {{name, data}}});
}

std::vector<uint8_t> SoundArchiveWriter::Build() const {
  // One group with two entries has its table at 20 and its first data byte at 52.
  size_t at = 8 + 12 * groups_.size();
  std::vector<size_t> tables;
  for (const auto& group : groups_) {
    tables.push_back(at);
    at += 16 * group.second.size();
  }
  std::vector<uint8_t> out(at, 0);
  StoreLe32(out.data() + 4, static_cast<uint32_t>(groups_.size()));
  for (size_t g = 0; g < groups_.size(); ++g) {
    // Taken anew for each group, since appending data below may move the buffer.
    uint8_t* group = out.data() + SoundArchiveGroupAt(g);
    std::memcpy(group, groups_[g].first.data(), std::min<size_t>(groups_[g].first.size(), 4));
    StoreLe32(group + 4, static_cast<uint32_t>(tables[g]));
    StoreLe32(group + 8, static_cast<uint32_t>(groups_[g].second.size()));
    for (size_t i = 0; i < groups_[g].second.size(); ++i) {
      const Entry& e = groups_[g].second[i];
      const size_t field = tables[g] + 16 * i;
      std::memcpy(out.data() + field, e.name.data(), std::min<size_t>(e.name.size(), 8));
      StoreLe32(out.data() + field + 8, static_cast<uint32_t>(e.data.size()));
      // The current end is where this entry's bytes go, so it must be stored before the insert.
      StoreLe32(out.data() + field + 12, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), e.data.begin(), e.data.end());
    }
  }
  StoreLe32(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

size_t SoundArchiveEntryAt(const std::vector<uint8_t>& archive, size_t group, size_t entry) {
  return LoadLe32(archive.data() + SoundArchiveGroupAt(group) + kSoundGroupTableField) + 16 * entry;
}
