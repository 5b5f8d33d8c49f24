// The achievements object, which reports the player's achievements to the
// achievements platform. Made once at start-up, before the engine core.
#pragma once

class CAchieve {
public:
  // Makes the object of the run. Reporting comes with the achievement queue.
  static void Create();
  // Once a frame: unlocks the first achievement once all the others are set.
  static void Update();
};
