// The achievements object, which reports the player's achievements to the
// achievements platform. Made once at start-up, before the engine core.
#pragma once

#include <cstdint>
#include <vector>

class CAchieve {
public:
  // Makes the object of the run. Reporting comes with the achievement queue.
  static void Create();
  // Once a frame: unlocks the first achievement once all the others are set.
  static void Update();
  // Reports achievement number 0..51 as earned. The platform's achievement
  // calls are not wired yet: the numbers are only kept, in the order given.
  static void Unlock(int32_t number);
};

// The numbers given to CAchieve::Unlock so far, oldest first.
const std::vector<int32_t>& UnlockedAchievements();
void ClearUnlockedAchievements();
