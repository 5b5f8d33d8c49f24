// The local achievements store, "achievements.txt": plain text, one record a
// line, written whole.
//
//   achieved TROPHY_MAPALL
//   board R2_TYPE05 4512 7
//
// "achieved" names an achievement the player has; "board" gives a board's
// best score and its detail word (both signed 32-bit decimals). Names are 1
// to 127 printable ASCII characters without blanks. Empty lines are
// skipped; any other line, a name given twice or a file over 1 MiB makes the
// store damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace platform::achievements {

constexpr size_t kLocalStoreMaxBytes = 1048576;
constexpr size_t kLocalStoreMaxName = 127;

struct LocalBoardRecord {
  int32_t score;
  int32_t detail;
};

struct LocalStore {
  std::set<std::string> achieved;
  std::map<std::string, LocalBoardRecord> boards;
};

// Whether the store can hold the name.
bool IsLocalStoreName(std::string_view name);

// Reads the bytes of a store file into an empty store. False when they are
// damaged: the store is then empty and the error says where and why.
bool ParseLocalStore(std::string_view bytes, LocalStore* store, std::string* error);

// The bytes of the store, achievements then boards, each in name order.
std::string FormatLocalStore(const LocalStore& store);

}  // namespace platform::achievements
