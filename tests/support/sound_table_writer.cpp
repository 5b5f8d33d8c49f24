/*
 * Builds the sound tables and a small matching set of sound files in memory. Effects and music use
 * fixed-size binary records, which CountedTableFile() packs behind a plain count, while voices go
 * into a table of text cells. SampleSoundFiles() joins them into one file list, where the names in
 * the tables must match the file names.
 */
#include "tests/support/sound_table_writer.h"

#include <algorithm>
#include <cstring>

#include "tests/support/byte_writer.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/lz_writer.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_writer.h"

namespace {

constexpr size_t kSeRecordBytes = 28;
constexpr size_t kBgmRecordBytes = 24;
constexpr size_t kNameBytes = 12;

// Relies on the record being zero-filled: a shorter name is padded by those zeros, one of 12
// characters has no end mark, and a longer one is cut.
void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name) {
  std::memcpy(out.data() + at, name.data(), std::min(name.size(), kNameBytes));
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// Bytes of the record that are not set here stay zero. Volume and replay limit keep only their low
// byte.
std::vector<uint8_t> SeRecords(const std::vector<SeEntry>& entries) {
  std::vector<uint8_t> out(entries.size() * kSeRecordBytes, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const SeEntry& e = entries[i];
    const size_t at = i * kSeRecordBytes;
    PutName(out, at, e.name);
    PutLe32At(out, at + 12, static_cast<uint32_t>(e.pitchStep));
    out[at + 16] = static_cast<uint8_t>(e.volume);
    out[at + 18] = e.flat;
    out[at + 20] = static_cast<uint8_t>(e.replayLimit);
  }
  return out;
}

// The name fills bytes 4 to 15 exactly, between the loop start and the id at 16.
std::vector<uint8_t> BgmRecords(const std::vector<BgmEntry>& entries) {
  std::vector<uint8_t> out(entries.size() * kBgmRecordBytes, 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const BgmEntry& e = entries[i];
    const size_t at = i * kBgmRecordBytes;
    PutLe32At(out, at, e.loopStart);
    PutName(out, at + 4, e.name);
    PutLe16At(out, at + 16, static_cast<uint16_t>(e.id));
    PutLe16At(out, at + 18, e.loop);
    PutLe32At(out, at + 20, e.loopEnd);
  }
  return out;
}

// Only the records are packed; the count stays readable in front. It is written as given and not
// compared with the records.
std::vector<uint8_t> CountedTableFile(uint32_t count, const std::vector<uint8_t>& records) {
  std::vector<uint8_t> out;
  PutLe32(out, count);
  const std::vector<uint8_t> block = LzPackBlock(records);
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

// The heading row sets the column order, and the cells of each entry must follow it.
TbbImage MakeVoiceTable(const std::vector<VoiceEntry>& entries) {
  TableRows rows = {{"//id", "file", "value", "volume", "flat", "mode", "channel"}};
  for (const VoiceEntry& e : entries) rows.push_back({e.id, e.file, e.value, e.volume, e.flat, e.mode, e.channel});
  return MakeTbb(rows);
}

// The length is frames / rate: 11025 frames at 22050 last half a second.
std::vector<uint8_t> MakeToneWav(uint32_t frames, uint32_t rate, float hz) {
  return MakeWav({.channels = 1, .rate = rate, .data = Pcm16(MakeTone(frames, 1, static_cast<long>(rate), hz))});
}

DataFiles SampleSoundFiles() {
  DataFiles files;
  std::vector<SeEntry> se;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "se00" + std::to_string(i);
    files.emplace_back("se/" + name + ".wav", MakeToneWav(11025, 22050, 440.0f + 110.0f * static_cast<float>(i)));
    se.push_back({.name = name});
  }
  files.emplace_back("text/setbl.tbb", MakeSeTable(se));

  for (int i = 0; i < 2; ++i) {
    files.emplace_back("voice/v000" + std::to_string(i) + ".wav", MakeToneWav(22050, 22050, 330.0f + 60.0f * static_cast<float>(i)));
  }
  files.emplace_back("inc/voicech.h", Text("#define VCH_PARTY 1\r\n"));
  files.emplace_back("inc/voiceid.h", Text("#define VOICE_HELLO 0\r\n#define VOICE_BYE 1\r\n#define VMODE_CUT 0\r\n"));
  // The id, mode and channel cells are names, spelled as in the two "inc" headers above, which
  // give them their numbers.
  const std::vector<uint8_t> voices =
      MakeVoiceTable({{.id = "VOICE_HELLO", .file = "v0000", .mode = "VMODE_CUT", .channel = "VCH_PARTY"},
                      {.id = "VOICE_BYE", .file = "v0001", .mode = "VMODE_CUT", .channel = "VCH_PARTY"}})
          .Bytes();
  // Both languages get the same table; the voice recordings themselves lie outside the language
  // folders.
  for (const char* lang : {"ja", "en"}) {
    const std::string folder = std::string("lang/") + lang + "/";
    files.emplace_back(folder + "text/voice.tbb", voices);
    files.emplace_back(folder + "script/inccc.scp", Text("#include \"inc/voicech.h\"\r\n"));
    files.emplace_back(folder + "script/inccc2.scp", Text("#include \"inc/voiceid.h\"\r\n"));
  }

  // Four seconds of a stereo tone, looping from its second second on.
  files.emplace_back("bgm/bgm001.ogg", MakeOgg(MakeTone(176400, 2, 44100, 220.0f), 2, 44100));
  // The tone's 176400 frames at 44100 last four seconds. The loop points fit that length when
  // counted at 48000 a second: 48000 is one second in and 192000 is the end.
  files.emplace_back("text/bgmtbl.tbb",
                     MakeBgmTable({{.id = 1, .name = "bgm001", .loop = 1, .loopStart = 48000, .loopEnd = 192000}}));
  return files;
}
