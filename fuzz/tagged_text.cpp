// Tagged text: any text drawn and measured at the size, width scale and
// limit the input gives, on a started program recording into its command
// cue on the headless gpu: the sample font in the glyph cache, the rune and
// tiny sheets and the button sheet, the default bindings, the input's
// choice of language, pad type, ruby room, shadow and pixel mode.
//
// Input: the text, then the parameters (size as an int16, limit as an
// int32, xscale as a float, then a flag byte: 1 Japanese, 2 and 4 the pad
// type, 8 ruby room, 16 no shadow, 32 pixel mode), as parts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "graphics/cue/command_cue.h"
#include "input/key_config.h"
#include "render/font2.h"
#include "render/text_renderer.h"
#include "shell/display.h"
#include "shell/global.h"
#include "shell/system_data.h"
#include "tests/support/font_writer.h"
#include "tests/support/started_program.h"

namespace {

struct Params {
  int32_t size = 16;
  int32_t limit = 99999;
  float xscale = 1.0f;
  uint8_t flags = 0;
};

Params ReadParams(std::string_view part) {
  Params p;
  uint8_t bytes[11] = {};
  if (!part.empty()) std::memcpy(bytes, part.data(), std::min(part.size(), sizeof(bytes)));
  if (part.size() >= 2) p.size = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  if (part.size() >= 6) std::memcpy(&p.limit, bytes + 2, 4);
  if (part.size() >= 10) std::memcpy(&p.xscale, bytes + 6, 4);
  if (part.size() >= 11) p.flags = bytes[10];
  return p;
}

std::string ParamBytes(int16_t size, int32_t limit, float xscale, uint8_t flags) {
  std::string out(11, '\0');
  std::memcpy(out.data(), &size, 2);
  std::memcpy(out.data() + 2, &limit, 4);
  std::memcpy(out.data() + 6, &xscale, 4);
  out[10] = static_cast<char>(flags);
  return out;
}

CGLOBAL* g_global = nullptr;

}  // namespace

void FuzzSetUp() {
  g_global = StartGlobalObject(960, 540);
  FuzzCheck(g_global != nullptr, "no program");
  CTexMgr& tex = g_global->tex_mgr;
  const struct {
    int32_t which;
    const char* name;
    int32_t width, height;
  } sheets[] = {{kTexRuneFont, "f_rune", 512, 256}, {kTexFaceNames, "f_tiny", 64, 128},
                {kButtonGlyphSheet, "f_button", 256, 256}, {kItemIconSheet, "f_item", 256, 256}};
  for (const auto& sheet : sheets)
    g_global->system_textures[sheet.which] = tex.Create(sheet.name, sheet.width, sheet.height, nullptr, nullptr, 0, 0);
  const std::vector<uint8_t> font = WriteFont(SampleFont());
  const FuzzFile file("font.itf", AsText(font));
  FuzzCheck(Font2Init(&g_global->font, &g_global->kernel, 72, file.Path(), nullptr, nullptr), "no font");
  InitTextRenderer(&g_global->text, &g_global->kernel, -1, g_global->system_textures[kTexFaceNames],
                   g_global->system_textures[kTexRuneFont], -1, &g_global->font);
  ResetKeyConfig();
  g_global->kernel.can_draw = 1;
  DrawMask = kDrawCue0Open;
  // The program shuts down before the arena that holds it goes, so that
  // nothing it took from the heap is left for the leak check.
  std::atexit([] {
    DrawMask = 0;
    g_global->ShutDown();
  });
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::string normal = ParamBytes(16, 99999, 1.0f, 0);
  seeds.Add(FuzzJoin({"Hello #1Cworld#0C\n#8Coutlined #9Cwhite#7C #1Eedge#0E", normal}));
  seeds.Add(FuzzJoin({"\x82\xA0\x82\xA2#4R\x82\xA9\x82\xC8#0R\x82\xA4 #900cred #5cblue", ParamBytes(24, -1, 1.0f, 8)}));
  seeds.Add(FuzzJoin({"#-4X#2Y#0P#3B#115A#116P#111A#113A#114A#999P", ParamBytes(16, 99999, 1.0f, 2)}));
  seeds.Add(FuzzJoin({"#1rRUNE#2rRune#0r#itilt#nup#20S\\nbig\nline", ParamBytes(16, 40, 0.75f, 0)}));
  seeds.Add(FuzzJoin({"#5I#7s#3W#4V#2f#1M#9p#F#D#5Z##", ParamBytes(12, 99999, 1.0f, 16 | 32)}));
  seeds.Add(FuzzJoin({std::string(300, 'A') + "#99999999999S\xE0", ParamBytes(-5, 3, 2.0f, 1 | 4)}));
}

void FuzzInput(const uint8_t* data, size_t size) {
  const std::vector<std::string_view> parts = FuzzParts(data, size, 2);
  const std::string text(parts[0].substr(0, std::min(parts[0].find('\0'), parts[0].size())));
  const Params p = ReadParams(parts[1]);
  SetLanguage((p.flags & 1) != 0 ? 1 : 0);
  GetSystemData().SetByte(kSysPadType, static_cast<uint8_t>((p.flags >> 1) & 3));
  g_global->pixel_coord = (p.flags & 32) != 0 ? 1 : 0;

  TextRenderer* renderer = &g_global->text;
  DrawTaggedText(renderer, 3, 4, text.c_str(), p.size, 1.0f, p.xscale, p.limit, p.flags & 8, 0xFFFFFF, p.flags & 16);
  FuzzCheck(g_global->pixel_coord == ((p.flags & 32) != 0 ? 1u : 0u), "the pixel mode is not restored");
  int32_t width = 0, lines = 0, line_height = 0;
  const int32_t widest = MeasureTaggedText(renderer, text.c_str(), p.size, p.xscale, &width, &lines, &line_height);
  FuzzCheck(widest == width, "the measure returns another width than it stores");
  int64_t breaks = std::count(text.begin(), text.end(), '\n');
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2)) ++breaks;
  FuzzCheck(lines >= 1 && lines <= breaks + 1, "a line count out of range");

  // The cue drains, and the glyph cache may reuse every cell.
  g_global->kernel.FlushCues();
}
