/*
 * Finds a key's code by a linear, case-blind search of a table expanded from the header's key
 * list, so a key added there is found here too.
 */
#include "platform/input/key_codes.h"

#include <strings.h>

namespace platform::input {
namespace {

struct KeyName {
  const char* name;
  uint8_t code;
};

constexpr KeyName kKeyNames[] = {
#define KESTROVA_KEY_NAME(name, code) {#name, code},
    KESTROVA_KEY_CODES(KESTROVA_KEY_NAME)
#undef KESTROVA_KEY_NAME
};

}  // namespace

bool KeyCodeByName(const char* name, uint8_t* code) {
  if (name == nullptr) return false;
  for (const KeyName& k : kKeyNames) {
    if (strcasecmp(k.name, name) != 0) continue;
    if (code != nullptr) *code = k.code;
    return true;
  }
  return false;
}

}  // namespace platform::input
