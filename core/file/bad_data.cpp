/*
 * Reports a damaged data file once and remembers the text, so that BadDataLine can repeat it
 * later. The map from path to message is shared by all threads under g_lock, and its entries last
 * until ForgetBadData.
 */
#include "core/file/bad_data.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/os.h"

namespace {

constexpr size_t kLineChars = 512;

// Files spoken of this run, with what was said. Loads run on the main thread
// and the loader threads alike.
std::mutex g_lock;
std::map<std::string, std::string>& Said() {
  static std::map<std::string, std::string> said;
  return said;
}

}  // namespace

void ReportBadDataArgs(const char* path, const char* format, const FormatArg* args, size_t count) {
  if (path == nullptr) path = "";
  char line[kLineChars];
  const int head = StrFormat(line, "%s: ", path);
  StrFormatArgs(line + head, sizeof(line) - static_cast<size_t>(head), format, args, count);
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The first message for a path stays; later ones are neither stored nor printed.
    if (!Said().emplace(path, line).second) return;
  }
  // The 16 extra bytes hold the 12-character lead, the newline and the terminator.
  char shown[kLineChars + 16];
  const int length = StrFormat(shown, "quilmarion: %s\n", static_cast<const char*>(line));
  platform::WriteStderr(shown, static_cast<size_t>(length));
  DebugPrint("%s", static_cast<const char*>(shown));
}

void ForgetBadData() {
  std::lock_guard<std::mutex> hold(g_lock);
  Said().clear();
}

bool BadDataLine(const char* path, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  if (path == nullptr) return false;
  std::lock_guard<std::mutex> hold(g_lock);
  const auto found = Said().find(path);
  if (found == Said().end()) return false;
  // Copied under the lock, since ForgetBadData would free the string.
  StrFormat(out, size, "%s", found->second.c_str());
  return true;
}
