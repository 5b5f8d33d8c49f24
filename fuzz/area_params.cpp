// A map area's parameter text: the event box's 32-byte label, of any bytes
// and not necessarily terminated, read by every parameter query of the
// area pass. The label lies at the end of a room of exactly 32 bytes, so a
// read past it is caught; numbers read are finite, names terminated.
//
// Input: the label's bytes (at most 32 used; missing bytes 0).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "combat/area_params.h"
#include "fuzz/harness.h"

namespace {
volatile int32_t g_kept;
}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  for (const char* text : {"D20I60", "D20M1", "R90M200A20", "N\"MAST\"M40A2", "N\"MAST M9", "20", "10",
                           "\"Null_bolt\"", "M1e999", "I99999999999999999999"})
    seeds.Add(std::string_view(text));
  seeds.Add(std::string_view("D7777777777777777777777777777777I"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  FuzzRoom room(32);
  std::memset(room.Data(), 0, 32);
  std::memcpy(room.Data(), data, size < 32 ? size : 32);
  const AreaParams p(*reinterpret_cast<const char(*)[32]>(room.Data()));
  FuzzCheck(std::strlen(p.Text()) <= 32, "the copy runs past the label");
  int32_t n = p.WholeInt();
  for (const char letter : {'D', 'M', 'I'}) p.Int(letter, &n);
  g_kept = n;
  for (const char letter : {'R', 'M', 'A'}) {
    float f = 0.0f;
    if (p.Float(letter, &f)) FuzzCheck(std::isfinite(f), "a number that is not finite");
  }
  char name[16];
  const bool named = p.QuotedName(name, sizeof name);
  FuzzCheck(strnlen(name, sizeof name) < sizeof name, "a name without its terminator");
  FuzzCheck(named || name[0] == '\0', "a name given without a quoted pair");
}
