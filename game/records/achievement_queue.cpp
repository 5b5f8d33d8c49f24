// The game's side of the achievements: the earned marks and the queue of
// numbers waiting to be reported, both in the game object.
#include "game/records/achieve.h"
#include "game/scene/game.h"

namespace {

// While an event holds the controls (0x1) or the leader is framed for an
// action (0x400), achievements wait until it ends.
constexpr uint32_t kAchievementHoldBits = 0x401;

}  // namespace

void CGame::QueueAchievement(int32_t number) {
  if (number < 0 || number >= kAchievementCount || achievementUnlocked[number] != 0) return;
  for (uint8_t& entry : achievementQueue) {
    if (entry == number) return;
    if (entry == kAchievementQueueFree) {
      entry = static_cast<uint8_t>(number);
      return;
    }
  }
}

// A number stays queued until the platform takes it (before the player's
// statistics arrive, or without the service, it takes none), so nothing
// earned is lost. The numbers left keep their order at the front, so that
// the walk up to the first free entry always reaches them.
void CGame::FlushAchievementQueue() {
  if (gameMain != nullptr && (EventStateBits & kAchievementHoldBits) != 0) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < kAchievementQueue; ++i) {
    const uint8_t number = achievementQueue[i];
    if (number == kAchievementQueueFree) break;
    achievementQueue[i] = kAchievementQueueFree;
    // A number outside the table can never be reported.
    if (number >= kAchievementCount) continue;
    if (achievementUnlocked[number] == 0 && CAchieve::Unlock(number)) {
      achievementUnlocked[number] = 1;
      continue;
    }
    achievementQueue[kept++] = number;
  }
}
