/*
 * Keeps a board as a vector in ascending score order, so the lowest score has rank 1 and a rank is
 * the index plus one. Queries look users up by linear search or cut a range of ranks out of the
 * vector. UploadBest changes the vector and keeps the order and the single entry per user that the
 * queries rely on.
 */
#include <algorithm>

#include "platform/achievements/backends.h"

namespace platform::achievements {
namespace {

Entry AtRank(const std::vector<BoardEntry>& entries, int32_t index) {
  const BoardEntry& e = entries[index];
  return {e.user, index + 1, e.score, e.detail};
}

}  // namespace

int32_t RankedBoard::Find(uint64_t user) const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].user == user) return static_cast<int32_t>(i);
  return -1;
}

std::vector<Entry> RankedBoard::Global(int32_t first, int32_t last) const {
  std::vector<Entry> out;
  const int64_t size = static_cast<int64_t>(entries.size());
  // Both ends count: ranks -2 to 3 on a board of two entries give ranks 1 and 2.
  const int64_t from = std::max<int64_t>(first, 1);
  const int64_t to = std::min<int64_t>(last, size);
  for (int64_t rank = from; rank <= to; ++rank) out.push_back(AtRank(entries, static_cast<int32_t>(rank - 1)));
  return out;
}

std::vector<Entry> RankedBoard::AroundUser(uint64_t user, int32_t before, int32_t after) const {
  const int32_t own = Find(user);
  if (own < 0) return {};
  const int64_t rank = own + 1;
  // Both offsets are added, so before is negative to reach entries ahead: rank 5 with -2 and 1
  // gives ranks 3 to 6.
  return Global(static_cast<int32_t>(std::clamp<int64_t>(rank + before, INT32_MIN, INT32_MAX)),
                static_cast<int32_t>(std::clamp<int64_t>(rank + after, INT32_MIN, INT32_MAX)));
}

std::vector<Entry> RankedBoard::ForUsers(const uint64_t* users, int32_t count) const {
  std::vector<Entry> out;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = Find(users[i]);
    if (index >= 0) out.push_back(AtRank(entries, index));
  }
  return out;
}

void RankedBoard::UploadBest(uint64_t user, int32_t score, int32_t detail, ScoreUploaded* record) {
  record->success = true;
  record->score = score;
  int32_t own = Find(user);
  record->globalRankPrevious = own + 1;  // 0 without an entry
  // A tie keeps the old entry and its detail. The test for a missing entry comes first so that
  // index -1 is not read.
  record->scoreChanged = own < 0 || score < entries[own].score;
  if (record->scoreChanged) {
    // Erased before the search, since erasing afterwards would invalidate the insert position.
    if (own >= 0) entries.erase(entries.begin() + own);
    // After every entry of a lower or equal score: an equal score reached
    // earlier stays ahead.
    const auto at = std::upper_bound(entries.begin(), entries.end(), score,
                                     [](int32_t s, const BoardEntry& e) { return s < e.score; });
    const auto placed = entries.insert(at, BoardEntry{user, score, detail});
    own = static_cast<int32_t>(placed - entries.begin());
  }
  record->globalRankNew = own + 1;
}

}  // namespace platform::achievements
