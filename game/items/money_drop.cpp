// Rewards that fall to the ground: an amount of money as coins of eight
// denominations, an amount of points as orbs of two sizes, one drop piece
// each, queued for after the frame.
#include <cstdint>

#include "game/maps/spawn_object.h"
#include "game/scene/game_main.h"
#include "platform/crt.h"

namespace {

constexpr uint32_t kCollectable = 0x10000;
constexpr int32_t kCoins[] = {1, 5, 10, 50, 100, 500, 1000, 5000};
constexpr int32_t kCoinKind = 660;  // + the denomination's index
constexpr int32_t kOrbs[] = {1, 5};

// The greedy split of the amount, then pieces broken into smaller ones
// while the count stays within the wanted one; the last queue call's result.
template <int32_t N>
int32_t SplitDrop(GameMain& scene, const int32_t (&sizes)[N], int32_t baseKind, int32_t amount, int32_t wanted,
                  const Vec4* position, float value) {
  int32_t counts[N] = {};
  int32_t pieces = 0;
  int32_t rest = amount;
  for (int32_t i = N - 1; i >= 0 && rest >= 1; --i)
    while (rest >= sizes[i]) {
      rest -= sizes[i];
      ++counts[i];
      ++pieces;
    }
  if (wanted - pieces >= 0) {
    // At least one piece breaks even when the split already gives enough.
    for (int32_t t = 0;; ++t) {
      if (t > wanted - pieces) break;
      int32_t i = N - 1;
      while (i >= 1 && counts[i] == 0) --i;
      if (i < 1) break;
      const int32_t q = sizes[i] / sizes[i - 1];
      --counts[i];
      counts[i - 1] += q;
      pieces += q;
    }
  }
  int32_t result = 0;
  for (int32_t i = 0; i < N; ++i)
    for (int32_t c = 0; c < counts[i]; ++c) result = scene.RequestSpawnObject(baseKind + i, position, kCollectable, value);
  return result;
}

}  // namespace

int32_t GameMain::SplitMoneyDrop(int32_t amount, int32_t wanted, const Vec4* position, float value) {
  return SplitDrop(*this, kCoins, kCoinKind, amount, wanted, position, value);
}

int32_t GameMain::SplitOrbDrop(int32_t amount, int32_t wanted, const Vec4* position, int32_t mode, float value) {
  int32_t base = 668;
  if (mode == 1) base = 656;
  if (mode == 2) base = 658;
  if (mode == 3) base = crt::rand() % 1000 < 500 ? 656 : 658;
  return SplitDrop(*this, kOrbs, base, amount, wanted, position, value);
}
