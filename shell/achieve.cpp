/*
 * Keeps every number given to Unlock, repeats included, in one program-wide list until it is
 * cleared; Create and Update do nothing.
 */
#include "shell/achieve.h"

namespace {

std::vector<int32_t>& Unlocked() {
  static std::vector<int32_t> numbers;
  return numbers;
}

}  // namespace

void CAchieve::Create() {}

// The achievement flags come with the achievements.
void CAchieve::Update() {}

void CAchieve::Unlock(int32_t number) { Unlocked().push_back(number); }

const std::vector<int32_t>& UnlockedAchievements() { return Unlocked(); }
void ClearUnlockedAchievements() { Unlocked().clear(); }
