#include "tests/support/sample_data.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/support/efx_writer.h"
#include "tests/support/shader_writer.h"
#include "tests/support/texture_writer.h"

namespace {

bool WriteFile(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path full = std::filesystem::path(folder) / relative;
  std::error_code error;
  std::filesystem::create_directories(full.parent_path(), error);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteText(const std::string& folder, const std::string& relative, const std::string& text) {
  return WriteFile(folder, relative, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

bool WriteSampleEffects(const std::string& folder) {
  ItpSpec texture;
  texture.word = ItpWord(kItpKind32, false, 0);
  texture.width = texture.height = 32;
  for (int i = 0; i < 32 * 32; ++i) {
    const auto glow = static_cast<uint8_t>(255 - (i % 32 + i / 32) * 4);
    texture.pixels.insert(texture.pixels.end(), {glow, glow, 255, glow});
  }
  return WriteText(folder, "efx/efxlist.txt",
                   "# effect file, texture folder, model folder\n"
                   "efx/sample.ite,efx/tex,efx/obj\n") &&
         WriteFile(folder, "efx/sample.ite", SampleEfxFile()) &&
         WriteFile(folder, std::string("efx/tex/") + kSampleEfxTexture + ".itp", WriteItp(texture));
}

bool WriteSampleData(const std::string& folder) { return WriteSampleEffects(folder) && WriteSampleShaders(folder); }
