// The sound-effect and voice tables: game code never names a sound file, it
// plays a sound effect (SE) by its number in the SE table or a voice by its
// number in the voice table, flat or at a place in the world. The table
// turns such a request into a load and an effect request of the sound engine,
// and keeps the replay guard of each SE, the replacement rule of the voice
// channels, the volume fades of playing SEs, the SE and voice option levels
// and the listener that placed sounds are heard from.
//
// One table lives in the game object; everything runs on the game thread.
#pragma once

#include <cstddef>
#include <cstdint>

class DataPath;
class SoundInterface;

constexpr int32_t kSECount = 1000;    // SE ids 0..999
constexpr int32_t kVoiceCount = 1100; // voice ids 0..1099
constexpr int32_t kSEFadeSlots = 32;
constexpr int32_t kSEGuardSlots = 32;
// A voice's sound id is its voice channel plus this.
constexpr uint32_t kVoiceSoundIdBase = 0x10000000;

// The SE table's file: a u32 record count, then one packed block of records.
constexpr const char* kSETablePath = "text/setbl.tbl";
constexpr uint32_t kSERecordBytes = 28;
// The voice table: a data table of the language folder.
constexpr const char* kVoiceTablePath = "text/voice.csv";
// Definition files of the voice table's symbols: the channels are named in
// the first, the ids and replacement modes in the second.
constexpr const char* kVoiceChannelDefs = "script/inccc.scp";
constexpr const char* kVoiceIdDefs = "script/inccc2.scp";

// A name of the tables: at most 12 characters, kept terminated.
constexpr uint32_t kSoundNameBytes = 13;

struct SERecord {
  char name[kSoundNameBytes];  // the file played is "se/" + name + ".wav"
  int32_t pitchStep;           // pitch factor 1.0293 ^ step
  int8_t volume;               // percent
  uint8_t flat;                // placed requests play it flat
  int8_t replayLimit;          // ticks before it may start again; 0 or less: no limit
};

struct VoiceRecord {
  char name[kSoundNameBytes];  // at most 11 characters; "voice/" + name + ".wav"
  int32_t value;               // column 2 of the table, kept as read
  int8_t volume;               // percent
  uint8_t flat;
  int8_t mode;                 // replacement mode (kVoiceReplace...)
  uint32_t channel;            // voice channel
};

// What a new voice does on a voice channel that is still playing; any other
// mode lets both play.
constexpr int8_t kVoiceReplaceCut = 0;     // the old one stops
constexpr int8_t kVoiceReplaceRefuse = 1;  // the new one is refused

struct SEFadeSlot {
  int32_t seId;
  int32_t soundId;  // 0: free
  int32_t from;     // percent
  int32_t to;       // percent
  int32_t length;   // ticks
  float elapsed;    // ticks
};

struct SEGuardSlot {
  int16_t id;         // -1 when never used
  int16_t ticksLeft;
};

// Reads the SE table file (the ".tbl" name read as ".tbb") into records:
// min(count, records unpacked, 1000) of them, the rest zeroed. The number
// read; 0 when the file is missing or damaged.
int32_t ReadSETable(const char* path, SERecord* records);
// A name field of a table file: its bytes up to the first 0, never more than
// the field, and never more than 12.
void CopySoundName(char (&out)[kSoundNameBytes], const uint8_t* field, size_t field_bytes);

class SoundTable {
public:
  // Clears the table, takes the sound interface and the data paths of the
  // global object from the sound host, and reads the SE table and the voice
  // table. The distance
  // factor scales the distance scale of placed sounds heard where they are.
  // Returns 1.
  int32_t GetVoiceTable(float distanceFactor);

  // Flat playback. For an SE, channelId is the sound id that fades and
  // stops use later; a voice's sound id comes from its voice channel. 1 when
  // queued, 0 when refused (id out of range, replay guard, voice channel
  // busy, table not built).
  int32_t PlaySEOrVoice(int32_t id, int32_t volumePercent, int32_t loop, int32_t channelId, int32_t isVoice,
                        int32_t checkLimit);
  int32_t PlaySEOrVoiceAny(int32_t id, int32_t volumePercent, int32_t loop, int32_t channelId, int32_t isVoice);
  // Placed playback. With truePosition the sound is heard at (x, y, z) with
  // the distance scale times the table's factor; without it only the
  // direction counts: it is heard at the same level at any distance. An
  // entry marked flat plays flat instead and the result is 0.
  int32_t PlaySEOrVoice3D(int32_t id, float x, float y, float z, int32_t volumePercent, int32_t loop,
                          int32_t channelId, int32_t truePosition, float distanceScale, int32_t isVoice);
  int32_t PlaySEOrVoiceAt(int32_t id, const float* position, int32_t volumePercent, int32_t loop, int32_t channelId,
                          int32_t truePosition, float distanceScale, int32_t isVoice);

  // 1 when the replay guard refuses the SE now, else 0 (and the SE's limit
  // starts running when it has one).
  int32_t CheckSELimit(int32_t id);
  // 1 when the voice's replacement mode refuses it, else 0; mode 0 stops
  // the voice playing on its channel.
  int32_t CheckVoiceBusy(int32_t id);

  // Fades a playing SE from one percentage of its level to another over
  // ticks. Dropped when all 32 fades run, or for sound id 0 (which names
  // no sound); a fade of 0 ticks or less sets the target at once.
  void StartSEFade(int32_t seId, int32_t soundId, int32_t fromPercent, int32_t toPercent, int32_t ticks);
  // Once per tick: the fades, and the replay guard's count by measured ticks.
  void UpdateSE();
  // Queues the load of the SE's file; the flag changes nothing.
  void PreloadSE(int32_t id, int32_t flag);
  // 1 for ids 0..999; the file is not looked at.
  int32_t CheckSEFile(int32_t id) const;
  // Effect channels playing the SE's file; 0 for ids outside the table.
  int32_t CountSEPlaying(int32_t id) const;
  int32_t IsSoundPlaying(int32_t soundId) const;

  // Stops up to count instances of the entry's file, the newest first.
  void StopSEOrVoice(int32_t id, int32_t count, int32_t isVoice);
  // Every effect channel, and every fade.
  void StopAllSE();
  void StopSoundHandle(int32_t soundId);
  void StopVoiceById(int32_t id);

  // Option levels 0..9: for sounds started afterwards.
  void SetSEVolumeLevel(int32_t level);
  void SetVoiceVolumeLevel(int32_t level);
  int32_t GetSEVolumeLevel() const;
  int32_t GetVoiceVolumeLevel() const;

  // Where placed sounds are heard from: pointers to three floats each.
  void SetSoundListener(const float* position, const float* front);

  const VoiceRecord* GetVoiceRecord(int32_t id) const { return IsVoiceId(id) ? &voices[id] : nullptr; }
  static bool IsSEId(int32_t id) { return id >= 0 && id < kSECount; }
  static bool IsVoiceId(int32_t id) { return id >= 0 && id < kVoiceCount; }
  // The sound id a voice plays under.
  static int32_t VoiceSoundId(uint32_t channel) { return static_cast<int32_t>(channel + kVoiceSoundIdBase); }

  SERecord se[kSECount]{};
  VoiceRecord voices[kVoiceCount]{};
  SEFadeSlot fades[kSEFadeSlots]{};
  DataPath* paths = nullptr;
  SoundInterface* sound = nullptr;  // null until the table is built
  int32_t seAttenuation = 0;
  int32_t voiceAttenuation = 0;
  // 0 free, 1 held: the play operations hold it while they work.
  int32_t lockWord = 0;
  float distanceFactor = 0.0f;
  float listenerOrigin[3] = {};
  float listenerFront[3] = {0.0f, -1.0f, 0.0f};
  double tickAccumulator = 0.0;
  SEGuardSlot guards[kSEGuardSlots]{};
  float seLevel = 1.0f;  // 1 - attenuation / 10000
  float voiceLevel = 1.0f;

private:
  // The file, level, pitch and sound id of a request whose id is in range.
  struct Request {
    const char* path;
    float level;
    float pitch;
    int32_t soundId;
  };
  Request MakeRequest(int32_t id, int32_t channelId, bool isVoice);
  void LoadVoiceTable();
  void Lock();
  void Unlock();
};
