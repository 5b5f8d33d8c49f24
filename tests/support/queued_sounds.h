// The sound engine taking requests into its ring while this lives, with no
// device and no timer to serve them: a test reads the effects that sound
// code queued and the sound id each carries. The ring is left empty and the
// engine stopped again at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/sound_engine.h"

class QueuedSounds {
public:
  QueuedSounds() : engine_(GetSoundEngine()), from_(engine_.tail.load()), disabled_(engine_.effects_disabled) {
    engine_.effects_disabled = 0;
    engine_.initialised = 1;
  }
  ~QueuedSounds() {
    engine_.head.store(engine_.tail.load());
    engine_.initialised = 0;
    engine_.effects_disabled = disabled_;
  }
  QueuedSounds(const QueuedSounds&) = delete;
  QueuedSounds& operator=(const QueuedSounds&) = delete;

  // The sound ids of the effects queued so far, oldest first.
  std::vector<int32_t> EffectSoundIds() const {
    std::vector<int32_t> ids;
    for (uint8_t i = from_; i != engine_.tail.load(); ++i)
      if (engine_.ring[i].code == kSoundRequestEffect) ids.push_back(engine_.ring[i].sound_id);
    return ids;
  }

private:
  SoundEngine& engine_;
  uint8_t from_;
  int disabled_;
};
