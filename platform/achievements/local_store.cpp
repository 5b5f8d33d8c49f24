/*
 * Turns the text of the achievements store into a LocalStore and back. Parsing cuts the input into
 * lines, splits a line into words and lets the first word choose the record. Records go straight
 * into the store, so the first bad line ends the loop and the parser empties the store again.
 * Formatted text parses back to an equal store while its names pass IsLocalStoreName and its size
 * stays within the limit.
 */
#include "platform/achievements/local_store.h"

#include <charconv>
#include <vector>

namespace platform::achievements {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    // Trailing blanks bring start to the end of the line, so no empty word is added. The views
    // point into the line and hold no copy.
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

bool ToInt32(std::string_view word, int32_t* value) {
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, *value);
  // from_chars stops at the first character it cannot use, so "12x" fails the end check;
  // 2147483648 fails with a range error.
  return error == std::errc() && stop == end;
}

// What is wrong with one line, or "" when it was taken into the store.
std::string ReadLine(std::string_view line, LocalStore* store) {
  const std::vector<std::string_view> words = Words(line);
  if (words.empty()) return "";
  if (words[0] == "achieved") {
    if (words.size() != 2) return "\"achieved\" takes one name";
    if (!IsLocalStoreName(words[1])) return "bad achievement name";
    if (!store->achieved.emplace(words[1]).second) return "achievement given twice";
    return "";
  }
  if (words[0] == "board") {
    if (words.size() != 4) return "\"board\" takes a name, a score and a detail";
    if (!IsLocalStoreName(words[1])) return "bad board name";
    LocalBoardRecord record{};
    if (!ToInt32(words[2], &record.score) || !ToInt32(words[3], &record.detail)) return "bad number";
    if (!store->boards.emplace(words[1], record).second) return "board given twice";
    return "";
  }
  return "unknown record";
}

}  // namespace

bool IsLocalStoreName(std::string_view name) {
  if (name.empty() || name.size() > kLocalStoreMaxName) return false;
  // Where char is signed, bytes above 127 are negative and fail the first test; where it is
  // unsigned, the second catches them.
  for (const char c : name)
    if (c <= ' ' || c > '~') return false;
  return true;
}

bool ParseLocalStore(std::string_view bytes, LocalStore* store, std::string* error) {
  *store = LocalStore{};
  std::string problem;
  if (bytes.size() > kLocalStoreMaxBytes) {
    problem = "larger than 1 MiB";
  } else {
    size_t number = 0;
    while (!bytes.empty() && problem.empty()) {
      ++number;
      const size_t end = bytes.find('\n');
      std::string_view line = bytes.substr(0, end);
      // Without a final newline the rest counts as the last line, and emptying bytes ends the
      // loop.
      bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      problem = ReadLine(line, store);
      if (!problem.empty()) problem = "line " + std::to_string(number) + ": " + problem;
    }
  }
  if (problem.empty()) return true;
  *store = LocalStore{};
  if (error != nullptr) *error = problem;
  return false;
}

std::string FormatLocalStore(const LocalStore& store) {
  std::string text;
  for (const std::string& id : store.achieved) text += "achieved " + id + "\n";
  for (const auto& [name, record] : store.boards) {
    text += "board " + name + " " + std::to_string(record.score) + " " + std::to_string(record.detail) + "\n";
  }
  return text;
}

}  // namespace platform::achievements
