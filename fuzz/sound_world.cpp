/*
 * Steps the sound engine by hand in fixed passes and sends one file through its stream, queue and
 * effect calls. SetUp or SetUpGame comes first; SetUpGame includes SetUp and alone creates the
 * game that Game returns. Play issues requests and calls Run between them, which moves the mix,
 * the clock and the timers so that the engine can serve them. EndSounds closes an input by
 * draining the ring, stopping all sound and resetting the levels that would carry over.
 */
#include "fuzz/sound_world.h"

#include <string>

#include "game/scene/game.h"
#include "platform/audio/audio.h"
#include "platform/os.h"
#include "platform/timer/timer.h"
#include "script/expr/definitions.h"
#include "shell/global.h"
#include "shell/paths.h"
#include "shell/system_data.h"
#include "sound/sound_cache.h"
#include "sound/sound_engine.h"
#include "tests/support/test_game.h"

namespace {

constexpr uint32_t kPassMicro = kSoundTimerMs * 1000;
// Multiplies before dividing, because a few milliseconds over 1000 would be 0 in integers. A rate
// of 48000 and a pass of 10 ms would give 480 frames.
constexpr uint32_t kPassFrames = platform::audio::kMixRate * kSoundTimerMs / 1000;

TestGame* g_game = nullptr;

}  // namespace

// Clock and timers turn manual before SndInit, so the engine starts under them and nothing runs
// until Run says so.
void FuzzSound::SetUp() {
  platform::UseManualClock(true, 1000000);
  platform::timer::SetMode(platform::timer::Mode::Manual);
  FuzzCheck(SndInit(nullptr) == 1, "the sound engine does not start on the headless audio");
}

void FuzzSound::SetUpGame() {
  SetUp();
  FuzzCheck(DefListPool.Create(kDefListPoolSize, "CSOC_Def", kPoolBelow) &&
                DefTablePool.Create(kDefTablePoolSize, "CSOC_DefSub", kPoolBack),
            "the definition pools cannot be made");
  // Lives for the run, as the program's game object does.
  g_game = new TestGame;
  const std::string folder(kFuzzFolder, sizeof kFuzzFolder - 2);  // without the last "/"
  // The global object keeps the folder with its closing slash, while the path ring above takes it
  // without.
  StrCopyTrunc(GetGlobalObject()->base_folder, kFuzzFolder, sizeof GetGlobalObject()->base_folder);
  FuzzCheck(GetPathRing().SetBaseFolder(folder.c_str()), "the fuzz folder does not fit the data paths");
  FuzzCheck(g_game->game->scriptText.InitScriptBase() == 1, "the script text store cannot be set up");
  GetSystemData().SetByte(kSysLanguage, 1);
}

CGame& FuzzSound::Game() { return *g_game->game; }

// The timers run last in a pass, so the engine sees the mix, cursors and clock already moved on.
void FuzzSound::Run(int passes, bool skip) {
  for (int i = 0; i < passes; ++i) {
    platform::audio::HeadlessAdvance(kPassFrames);
    for (SoundChannel& c : GetSoundEngine().streams) {
      platform::audio::WaveFormat format;
      uint32_t cursor = 0;
      if (!skip || !c.IsStreamActive() || !platform::audio::GetFormat(c.Buffer(), &format) ||
          !platform::audio::GetPlayPosition(c.Buffer(), &cursor))
        continue;
      // One part is a second of sound, and the cursor wraps after three. At 88200 bytes a second,
      // a cursor of 250000 moves by 44100 to 294100 and wraps to 29500.
      const uint32_t part = format.avg_bytes_per_sec;
      platform::audio::SetPlayPosition(c.Buffer(), (cursor + part / 2) % (3 * part));
    }
    platform::AdvanceManualClock(kPassMicro);
    platform::timer::RunDue();
  }
}

// The end lies at least 4 steps past both start and loop start. With control bytes 10 and 5 and a
// step of 16, the start is 160, the loop start 80 and the end 80 + 14 * 16 = 304.
void FuzzSound::Play(const char* path, const uint8_t control[3], int sample_step) {
  const uint8_t flags = control[0];
  const int loop = flags & 1;
  const int start = control[1] * sample_step;
  const int loop_start = control[2] * sample_step;
  // Past the file's end the engine cuts the stream to its length.
  const int end = (flags & 16) != 0 ? 99999999 : loop_start + (control[1] + 4) * sample_step;
  if ((flags & 2) != 0)
    SndStreamPlayFadeIn(0, path, start, loop_start, end, loop, 100);
  else
    SndStreamPlay(0, path, start, loop_start, end, loop);
  Run(3, true);
  SndStreamIsPlaying(0);
  SndStreamFadeOut(0, 20);
  if ((flags & 2) != 0)
    SndQueueStreamFadeIn(1, path, start, loop_start, end, loop);
  else
    SndQueueStream(1, path, start, loop_start, end, loop);
  Run(3, true);
  SndStreamIsPlaying(1);

  // The top three flag bits give 0 to 7, just the indexes of these eight pitches, which include
  // zero and a negative one.
  static constexpr float kPitches[] = {0.0f, 1.0f, 0.5f, 1.0293f, 3.9f, 0.1f, 8.0f, -1.0f};
  const float x = 3.0f, y = -40.0f, z = 1.0f;
  SndQueueLoad(path);
  SndQueueEffect(path, &x, &y, &z, (flags & 4) != 0 ? kPlacementPlaced : kPlacementFlat, (flags >> 3) & 1, 0.8f, 0,
                 1.0f, 7, kPitches[flags >> 5]);
  Run(2);
  const float far = 500.0f;
  // The 7 is the number handed to SndQueueEffect above; the Run between lets the queued effect
  // start before it is changed.
  SndSetEffectParams(7, &far, &y, &z, nullptr, nullptr, nullptr);
  SndSetEffectVolume(7, 0.5f);
  char base[kSoundNameChars];
  SndBaseName(base, sizeof base, path);
  SndCountPlaying(base);
  Run(2);
  SndStopEffectsByName(base, 1, 0, 1);
}

// The pass comes first so that queued requests are served before the ring is checked. The cache is
// emptied only after streams and effects are stopped.
void FuzzSound::EndSounds() {
  Run(1);
  SndStreamStop(0);
  SndStreamStop(1);
  SndStopAllEffects();
  SoundEngine& e = GetSoundEngine();
  FuzzCheck(e.head.load() == e.tail.load(), "requests left in the ring after a pass");
  for (const SoundChannel& c : e.streams) FuzzCheck(!c.IsStreamActive(), "a stream still reads after its stop");
  SndFreeCache();
  // The levels and the listener last as long as the engine: each input
  // starts from the same ones.
  e.stream_attenuation = 0;
  for (int i = 0; i < 3; ++i) e.listener_position[i] = e.listener_front[i] = 0.0f;
  e.effects_disabled = 0;
}

