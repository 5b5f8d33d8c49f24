// What the sound harnesses share: the sound engine on the headless audio,
// driven as its thread would be by the manual clock and manual timers, and,
// for the table harnesses, a game object whose data folder is the fuzz
// folder, with the script text store that reads the voice table's symbols.
//
// A handle the engine holds on an input's file must be gone before the
// file is: an input ends with EndSounds while its files are still mounted.
#pragma once

#include <cstdint>
#include <cstring>

#include "fuzz/harness.h"

class CGame;

class FuzzSound {
public:
  // Once, in FuzzSetUp: the engine alone.
  static void SetUp();
  // The engine with the game object and its text store; the language is
  // Japanese, so that the language files lie where FuzzLangFile mounts them.
  static void SetUpGame();
  static CGame& Game();

  // Runs `passes` passes of the sound thread, each after 10 ms of clock and
  // of mix. With `skip`, each stream's play cursor also moves on by half a
  // part, as if half a second had played (mixing that long would cost an
  // input most of its time), so that streams refill every other pass.
  static void Run(int passes, bool skip = false);
  // Plays a file as each stream channel would (one started at once, one
  // through the ring), for a few passes each, then as an effect, flat or
  // placed. The three control bytes choose: byte 0 bit 0 a looping stream,
  // bit 1 a fade-in, bit 2 a placed effect, bit 3 a looping effect, bit 4 a
  // stream to the end of the file, bits 5 to 7 the effect's pitch; byte 1
  // the start sample and byte 2 the loop start, in steps of `sample_step`
  // samples. A loop is at least 4 steps long.
  static void Play(const char* path, const uint8_t control[3], int sample_step = 16);

  // Serves what is left in the ring, stops every stream and effect and
  // empties the sound-data cache, so that the next input finds the engine as
  // this one did.
  static void EndSounds();
};

// The records a table reader filled: no more than the table holds or the
// file counts, every name ended within its field, the records after those
// read empty.
template <typename Record>
void CheckSoundNames(const Record* records, int32_t read, int32_t capacity, uint32_t count) {
  FuzzCheck(read >= 0 && read <= capacity && static_cast<uint32_t>(read) <= count,
            "more records than the table holds or the file counts");
  for (int32_t i = 0; i < capacity; ++i) {
    FuzzCheck(strnlen(records[i].name, sizeof records[i].name) < sizeof records[i].name, "a name without its end");
    if (i >= read) FuzzCheck(records[i].name[0] == '\0', "a record beyond those read is not empty");
  }
}
