// Writers of the sound tables, written from their formats, and the sample
// sound data built with them.
//
// "text/setbl.tbb" and "text/bgmtbl.tbb" (data folder), little-endian: u32
// record count, then one block in the engine's LZ format (u32 packed size,
// the stream) that unpacks to the records.
//   SE record, 28 bytes: name (12, zero-padded), i32 pitch step, i8 volume,
//   a byte, u8 flat flag, a byte, i8 replay limit, 7 bytes.
//   Music record, 24 bytes: u32 loop start, name (12), i16 track id, u16 loop
//   flag, u32 loop end (loop points in samples at 48,000 Hz).
// Names are written as given, cut to the 12 bytes of the field: a name of 12
// characters fills it with no terminator.
//
// "text/voice.csv" (language folder, read as ".tbb"): one row per voice:
// id symbol, file name, value, volume, flat flag, replacement mode symbol,
// voice channel symbol.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/table_writer.h"

struct SeEntry {
  std::string name = {};
  int32_t pitchStep = 0;
  int8_t volume = 100;
  uint8_t flat = 0;
  int8_t replayLimit = 0;
};

struct BgmEntry {
  int16_t id = 0;
  std::string name;
  uint16_t loop = 1;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
};

struct VoiceEntry {
  std::string id;  // a symbol or a number
  std::string file;
  std::string value = "0";
  std::string volume = "100";
  std::string flat = "0";
  std::string mode = "0";     // a symbol or a number
  std::string channel = "0";  // a symbol or a number
};

// The unpacked records.
std::vector<uint8_t> SeRecords(const std::vector<SeEntry>& entries);
std::vector<uint8_t> BgmRecords(const std::vector<BgmEntry>& entries);
// A counted table file: the count, then the records packed as one block.
std::vector<uint8_t> CountedTableFile(uint32_t count, const std::vector<uint8_t>& records);
inline std::vector<uint8_t> MakeSeTable(const std::vector<SeEntry>& entries) {
  return CountedTableFile(static_cast<uint32_t>(entries.size()), SeRecords(entries));
}
inline std::vector<uint8_t> MakeBgmTable(const std::vector<BgmEntry>& entries) {
  return CountedTableFile(static_cast<uint32_t>(entries.size()), BgmRecords(entries));
}
// The voice table, after a comment row naming the columns.
TbbImage MakeVoiceTable(const std::vector<VoiceEntry>& entries);

// A short mono 16-bit tone as a WAV file.
std::vector<uint8_t> MakeToneWav(uint32_t frames, uint32_t rate, float hz);

// Files of a data folder, by their path relative to it.
using DataFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The sample data's sounds: SEs 0 to 3 ("se/se000.wav" ...), voices 0 and 1
// on voice channel 1 ("voice/v0000.wav" ...), music track 1 as a looping
// Ogg Vorbis tone ("bgm/bgm001.ogg"), the three tables, and for each
// language "script/inccc.scp" and "script/inccc2.scp" including the
// definitions of the voice table's symbols ("inc/voicech.h" and
// "inc/voiceid.h", relative to the data folder).
DataFiles SampleSoundFiles();
