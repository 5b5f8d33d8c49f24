// The voice table: "text/voice.csv" of the language folder, read as its
// ".tbb" by GetVoiceTable with fixed small definition files for its symbols
// ("script/inccc.scp" and "script/inccc2.scp" including "inc/voicech.h" and
// "inc/voiceid.h"). Every voice name ends within 11 characters. Then every
// voice the table filled and the ids at the edges (-1, 0, 1099, 1100) are
// played, flat and placed, on the sound engine: an id outside 0..1099
// never plays, a voice of replacement mode 1 never starts while its channel
// plays, and any other voice in the table starts flat.
//
// Input: a mode byte, then the table. With mode bit 0 the table is ".csv"
// text, compiled here (FuzzCompileCsv) so that the fuzzer edits cells;
// else it is the ".tbb" image as it stands.
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/sound_world.h"
#include "fuzz/table_files.h"
#include "game/scene/game.h"
#include "sound/sound_interface.h"
#include "sound/sound_table.h"
#include "tests/support/sound_table_writer.h"

namespace {

constexpr char kChannels[] = "#define VCH_PARTY 1\r\n#define VCH_ENEMY 2\r\n#define VCH_FAR 0x7FFFFFFF\r\n";
constexpr char kIds[] =
    "#define VOICE_HELLO 0\r\n#define VOICE_BYE 1\r\n#define VOICE_LAST 1099\r\n#define VOICE_OUT 1100\r\n"
    "#define VOICE_BELOW -1\r\n#define VMODE_CUT 0\r\n#define VMODE_KEEP 1\r\n#define VMODE_BOTH 2\r\n";

void Play(SoundTable& table) {
  std::vector<int32_t> ids = {-1, 0, kVoiceCount - 1, kVoiceCount};
  for (int32_t id = 0; id < kVoiceCount; ++id) {
    if (table.voices[id].name[0] != '\0') ids.push_back(id);
  }
  int32_t n = 0;
  for (const int32_t id : ids) {
    const bool in_table = SoundTable::IsVoiceId(id);
    const VoiceRecord* v = table.GetVoiceRecord(id);
    const bool busy = v != nullptr && table.sound->IsIdPlaying(SoundTable::VoiceSoundId(v->channel)) != 0;
    const bool placed = (n & 1) != 0;
    const int32_t played = placed ? table.PlaySEOrVoice3D(id, 5.0f, 6.0f, 0.0f, 100, 0, 0, n & 2, 1.0f, 1)
                                  : table.PlaySEOrVoice(id, 100, 0, 0, 1, 0);
    FuzzCheck(in_table || played == 0, "a voice outside the table plays");
    if (in_table && busy && v->mode == kVoiceReplaceRefuse)
      FuzzCheck(played == 0, "a voice starts over one its mode keeps");
    else if (in_table && !placed)
      FuzzCheck(played == 1, "a voice of the table is refused");
    // A pass starts the voice, so that the next one on its channel finds it
    // playing; past the first voices, a pass every few keeps the ring (255
    // requests) from filling at less cost.
    if (++n < 64 || n % 8 == 0) FuzzSound::Run(1);
    if (n % 5 == 0) table.StopVoiceById(id);
  }
  FuzzSound::Run(1);
  table.StopSEOrVoice(0, 2, 1);
  table.StopAllSE();
}

}  // namespace

void FuzzSetUp() { FuzzSound::SetUpGame(); }

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<VoiceEntry> entries = {
      {.id = "VOICE_HELLO", .file = "v0000", .mode = "VMODE_CUT", .channel = "VCH_PARTY"},
      {.id = "VOICE_BYE", .file = "v0000", .mode = "VMODE_KEEP", .channel = "VCH_PARTY"},
      {.id = "VOICE_LAST", .file = "v0000", .volume = "300", .flat = "1", .mode = "VMODE_BOTH", .channel = "VCH_ENEMY"},
      {.id = "VOICE_OUT", .file = "v0000"},
      {.id = "VOICE_BELOW", .file = "v0000"},
      {.id = "7", .file = "abcdefghijklmnop", .value = "-5", .mode = "3", .channel = "VCH_FAR"},
      {.id = "/8", .file = "v0000"},
      {.id = "", .file = "v0000"},
      {.id = "UNKNOWN_ID", .file = "v0000", .mode = "UNKNOWN", .channel = "1 +"},
  };
  const TbbImage image = MakeVoiceTable(entries);
  std::vector<uint8_t> csv_seed = {1};
  TableRows rows = {{"//id", "file", "value", "volume", "flat", "mode", "channel"}};
  for (const VoiceEntry& e : entries) rows.push_back({e.id, e.file, e.value, e.volume, e.flat, e.mode, e.channel});
  const std::string csv = MakeCsv(rows);
  csv_seed.insert(csv_seed.end(), csv.begin(), csv.end());
  seeds.Add(csv_seed);
  std::vector<uint8_t> tbb_seed = {0};
  const std::vector<uint8_t> bytes = image.Bytes();
  tbb_seed.insert(tbb_seed.end(), bytes.begin(), bytes.end());
  seeds.Add(tbb_seed);
  seeds.Add(std::string(1, '\x01') + "VOICE_HELLO,v0000\r\nVOICE_BYE,v0000,1,100,0,VMODE_KEEP,VCH_PARTY\r\n");
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The ".csv" is mounted too: the compiler reads it.
  const FuzzLangFile csv("text/voice.csv", (data[0] & 1) != 0 ? rest : std::string_view());
  const std::vector<uint8_t> compiled = (data[0] & 1) != 0 ? FuzzCompileCsv(csv.Path()) : std::vector<uint8_t>();
  const FuzzLangFile tbb("text/voice.tbb", (data[0] & 1) != 0 ? AsText(compiled) : rest);
  static const std::vector<uint8_t> voice = MakeToneWav(600, 22050, 330.0f);
  const FuzzFile sound("voice/v0000.wav", AsText(voice));
  const FuzzLangFile channel_defs("script/inccc.scp", "#include \"inc/voicech.h\"\r\n");
  const FuzzLangFile id_defs("script/inccc2.scp", "#include \"inc/voiceid.h\"\r\n");
  const FuzzFile channels("inc/voicech.h", kChannels);
  const FuzzFile ids("inc/voiceid.h", kIds);

  SoundTable& table = FuzzSound::Game().soundTable;
  table.GetVoiceTable(10.0f);
  table.SetVoiceVolumeLevel(8);
  for (const VoiceRecord& v : table.voices)
    FuzzCheck(strnlen(v.name, sizeof v.name) <= 11, "a voice name longer than 11 characters");
  Play(table);
  FuzzSound::EndSounds();
}
