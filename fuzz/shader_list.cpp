// The shader list "pcshader/shdlist.csv" over any text: nothing is read or
// written outside the text and its terminating zero (the input is copied to
// a block of exactly that size), every name points into the text and ends
// inside it, and the set records take only their flag bytes, values and the
// 16 layout-flag bits.
#include <cstring>
#include <vector>

#include "fuzz/harness.h"
#include "graphics/device/shader.h"
#include "tests/support/shader_writer.h"

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  ShaderListRow skinned{0, "meshbv.shd", "", "", "", "meshp.shd", 1, 0, 1, 7, 0x5001};
  seeds.Add(ShaderListText({skinned, {8, "meshv.shd", "h.shd", "d.shd", "g.shd", "meshp.shd"}}));
  seeds.Add(std::string_view("head,er\r\n\"3\",\"v.shd\",,,,\"p.shd\"\r,late.shd\n62,x\n-1,y\n61,,,,,,1,1,1,-5,1,1,1,1,1"));
}

void FuzzInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  ShaderSetRecord sets[kShaderSets];
  std::memset(sets, 0, sizeof(sets));
  ShaderListNames names;
  std::memset(&names, 0, sizeof(names));
  ParseShaderList(text.data(), static_cast<uint32_t>(size), sets, &names);

  const char* begin = text.data();
  const char* end = begin + text.size();
  for (const auto& stage : names.names) {
    for (const char* name : stage) {
      if (name == nullptr) continue;
      FuzzCheck(name >= begin && name < end, "a name outside the text");
      FuzzCheck(std::memchr(name, 0, static_cast<size_t>(end - name)) != nullptr, "a name that does not end");
      FuzzCheck(*name != '\0', "an empty name kept");
    }
  }
  for (int32_t n = 0; n < kShaderSets; ++n) {
    const ShaderSetRecord& s = sets[n];
    FuzzCheck(s.vertex == 0 && s.hull == 0 && s.domain == 0 && s.geometry == 0 && s.pixel == 0,
              "the list changed a shader id");
    FuzzCheck(s.flag_a <= 1 && s.flag_b <= 1 && s.flag_c <= 1, "a flag byte other than 0 or 1");
    FuzzCheck(s.layout_flags <= 0xFFFF, "a layout flag above bit 15");
    if (n < kFirstListedSet) FuzzCheck(s.value == 0 && s.layout_flags == 0 && s.flag_a == 0, "a built-in set changed");
  }
}
