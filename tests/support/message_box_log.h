// Records the message boxes shown while it lives, as "title|text".
#pragma once

#include <string>
#include <vector>

#include "platform/os.h"

struct MessageBoxLog {
  std::vector<std::string> entries;

  MessageBoxLog() { platform::SetMessageBoxHandler(&Record, this); }
  ~MessageBoxLog() { platform::SetMessageBoxHandler(nullptr, nullptr); }
  // The handler keeps this object's address until the destructor clears it, so the log must stay
  // in place; a copy's destructor would clear the handler while the original still lives.
  MessageBoxLog(const MessageBoxLog&) = delete;
  MessageBoxLog& operator=(const MessageBoxLog&) = delete;

private:
  static void Record(const char* title, const char* text, platform::MessageIcon, void* user) {
    static_cast<MessageBoxLog*>(user)->entries.push_back(std::string(title) + "|" + text);
  }
};
