/*
 * Keeps two records of the noted calls: a table by name, with a count and the last four numbers,
 * and a list of names in call order. The name pointers are stored, not copied, so the strings must
 * stay alive until a reset.
 */
#include "shell/stand_in_calls.h"

#include <cstring>

namespace {

struct StandInEntry {
  const char* name;
  int32_t calls;
  float args[4];
};

// More names than there are stand-ins; a name beyond is not noted.
constexpr int32_t kEntries = 128;
StandInEntry g_entries[kEntries];
const float kNoArgs[4] = {};
constexpr int32_t kOrderEntries = 1024;
const char* g_order[kOrderEntries];
int32_t g_orderCount = 0;

// Entries fill from the front and are only cleared all together, so the first null name ends the
// search.
StandInEntry* Find(const char* name, bool add) {
  for (StandInEntry& e : g_entries) {
    if (e.name == nullptr) {
      if (!add) return nullptr;
      e.name = name;
      return &e;
    }
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

void NoteStandInCall(const char* name, float a, float b, float c, float d) {
  // The order list fills up separately: past 1024 calls the counts still go on.
  if (g_orderCount < kOrderEntries) g_order[g_orderCount++] = name;
  StandInEntry* e = Find(name, true);
  if (e == nullptr) return;
  ++e->calls;
  e->args[0] = a;
  e->args[1] = b;
  e->args[2] = c;
  e->args[3] = d;
}

int32_t StandInCalls(const char* name) {
  const StandInEntry* e = Find(name, false);
  return e != nullptr ? e->calls : 0;
}

const float* StandInArgs(const char* name) {
  const StandInEntry* e = Find(name, false);
  return e != nullptr ? e->args : kNoArgs;
}

void ResetStandInCalls() {
  for (StandInEntry& e : g_entries) e = StandInEntry{};
  g_orderCount = 0;
}

int32_t StandInCallCount() { return g_orderCount; }

const char* StandInCallAt(int32_t index) { return index >= 0 && index < g_orderCount ? g_order[index] : nullptr; }
