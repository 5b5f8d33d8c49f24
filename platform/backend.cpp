/*
 * Picks a service's backend from two process-wide flags and the environment. SelectBackends
 * settles the flags, while BackendName looks up the service's own variable on each call, so an
 * override wins even in a headless run or before selection.
 */
#include "platform/backend.h"

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool g_selected = false;
bool g_headless = true;

bool EnvSet(const char* name, const char* value) {
  const char* set = std::getenv(name);
  // A null value accepts any non-empty setting; otherwise the text must match exactly.
  return set != nullptr && (value != nullptr ? std::strcmp(set, value) == 0 : set[0] != '\0');
}

bool DisplayExists() { return EnvSet("DISPLAY", nullptr) || EnvSet("WAYLAND_DISPLAY", nullptr); }

}  // namespace

void SelectBackends(bool headless) {
  g_selected = true;
  g_headless = headless || EnvSet("KESTROVA_HEADLESS", "1") || !DisplayExists();
}

const char* BackendName(const char* service) {
  // "KESTROVA_" and the service's name in upper case; a name too long for
  // any variable we read has no override.
  static constexpr char kPrefix[] = "KESTROVA_";
  char variable[64];
  size_t length = sizeof(kPrefix) - 1;
  std::memcpy(variable, kPrefix, length);
  const char* c = service;
  // Keeps one byte for the terminator: after the 9-character prefix, 54 characters fit, and a
  // longer name leaves *c non-zero, which skips the look-up below.
  for (; *c != '\0' && length + 1 < sizeof(variable); ++c) {
    variable[length++] = *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
  }
  variable[length] = '\0';
  if (*c == '\0') {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  }
  if (!g_selected || g_headless) return "headless";
  return "";
}

bool IsSdl2Backend(const char* name) { return name[0] == '\0' || std::strcmp(name, "sdl2") == 0; }

bool IsGlBackend(const char* name) { return name[0] == '\0' || std::strcmp(name, "gl") == 0; }

}  // namespace platform
