#include "platform/backend.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

bool g_selected = false;
bool g_headless = true;

bool EnvHeadless() {
  const char* value = std::getenv("KESTROVA_HEADLESS");
  return value && std::strcmp(value, "1") == 0;
}

}  // namespace

void SelectBackends(bool headless) {
  g_selected = true;
  g_headless = headless || EnvHeadless();
}

const char* BackendName(const char* service) {
  std::string variable = "KESTROVA_";
  for (const char* c = service; *c; ++c) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  if (const char* value = std::getenv(variable.c_str()); value && *value) return value;
  if (!g_selected || g_headless) return "headless";
  return "";
}

}  // namespace platform
