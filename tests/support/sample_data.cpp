#include "tests/support/sample_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/action_script_writer.h"
#include "tests/support/arb_writer.h"
#include "tests/support/bitmap_font.h"
#include "tests/support/byte_writer.h"
#include "tests/support/chardef_writer.h"
#include "tests/support/diary_table_writer.h"
#include "tests/support/efx_writer.h"
#include "tests/support/expr_code.h"
#include "tests/support/font_writer.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/lz_writer.h"
#include "tests/support/menu_layout_writer.h"
#include "tests/support/map_model_writer.h"
#include "tests/support/model_writer.h"
#include "platform/movie/encode.h"
#include "tests/support/puzzle_writer.h"
#include "tests/support/sample_arena.h"
#include "tests/support/sample_files.h"
#include "tests/support/sample_inputs.h"
#include "tests/support/sample_items.h"
#include "tests/support/sample_hud_sheets.h"
#include "tests/support/sample_models.h"
#include "tests/support/sample_places.h"
#include "tests/support/sample_screens.h"
#include "tests/support/script_ai_writer.h"
#include "platform/input/key_codes.h"
#include "render/input_icons.h"
#include "script/expr/expr_compile.h"
#include "tests/support/script_asm.h"
#include "tests/support/movie_writer.h"
#include "tests/support/shader_writer.h"
#include "tests/support/sound_table_writer.h"
#include "tests/support/table_writer.h"
#include "tests/support/text_code_writer.h"
#include "tests/support/texture_writer.h"
#include "tests/support/warp_data_writer.h"
#include "tests/support/trigger_file_writer.h"

namespace {

constexpr const char* kLanguages[] = {"en", "ja"};
// A model node attribute: the node's geometry is not drawn.
constexpr uint32_t kSampleHiddenNode = 0x20;

bool WriteFile(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes) {
  return WriteSampleFile(folder, relative, bytes);
}

bool WriteText(const std::string& folder, const std::string& relative, const std::string& text) {
  return WriteFile(folder, relative, std::vector<uint8_t>(text.begin(), text.end()));
}

bool WriteInEachLanguage(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes) {
  return WriteSampleFileInEachLanguage(folder, relative, bytes);
}

// 64 x 64: square stone tiles in two greens with dark joints, so that a
// walk over the floor is seen.
std::vector<uint8_t> FloorTiles() {
  constexpr int kSide = 64, kTile = 32;
  std::vector<Rgba> pixels;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const bool joint = x % kTile < 2 || y % kTile < 2;
      const bool odd = (x / kTile + y / kTile) % 2 != 0;
      const int grain = (x * 7 + y * 13) % 9;  // a faint pattern in the stone
      pixels.push_back(joint ? Rgba{40, 55, 35, 255}
                       : odd ? Rgba{static_cast<uint8_t>(96 + grain), static_cast<uint8_t>(150 + grain), 80, 255}
                             : Rgba{static_cast<uint8_t>(80 + grain), static_cast<uint8_t>(132 + grain), 70, 255});
    }
  return Itp32(kSide, kSide, pixels);
}

// 64 x 32: bricks in a warm grey, each row shifted by half a brick.
std::vector<uint8_t> WallBricks() {
  constexpr int kWidth = 64, kHeight = 32, kRow = 8, kBrick = 16;
  std::vector<Rgba> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int shifted = x + (y / kRow % 2) * (kBrick / 2);
      const bool joint = y % kRow == 0 || shifted % kBrick == 0;
      pixels.push_back(joint ? Rgba{70, 62, 55, 255} : Rgba{168, 150, 128, 255});
    }
  return Itp32(kWidth, kHeight, pixels);
}

// 32 x 32: the smallest side a texture file of this kind may have.
std::vector<uint8_t> PlainItp(Rgba colour) { return Itp32(32, 32, std::vector<Rgba>(32 * 32, colour)); }

// 32 x 32: a white ring on a clear ground, the picture of water and touch
// ripples.
std::vector<uint8_t> RippleRing() {
  constexpr int kSide = 32;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{255, 255, 255, 0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
      const int d2 = dx * dx + dy * dy;  // in half texels
      if (d2 >= 22 * 22 && d2 <= 30 * 30) pixels[static_cast<size_t>(y * kSide + x)].a = 255;
    }
  return Itp32(kSide, kSide, pixels);
}

// 32 x 32 (the smallest side of such a file): a soft white dot, opaque in
// the middle and clear at the edge, for the rain, snow and spore particles.
std::vector<uint8_t> WeatherDot() {
  constexpr int kSide = 32;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{255, 255, 255, 0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
      const int d2 = (dx * dx + dy * dy) / 4;  // in texels squared
      pixels[static_cast<size_t>(y * kSide + x)].a = static_cast<uint8_t>(d2 >= 256 ? 0 : 255 - d2);
    }
  return Itp32(kSide, kSide, pixels);
}

void FillRect(std::vector<Rgba>& pixels, int width, int x0, int y0, int x1, int y1, Rgba colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y * width + x)] = colour;
}

// 512 x 512: the entry plate in the top left (256 x 48), and from row 64
// on 32-row label strips, the chosen form in the left half and the other
// in the right, each its word in the bitmap font. The title stretches the
// sheet to twice its height, so the dots are 4 x 2 texels. The plates run
// off the screen's right edge (an entry not chosen shows 228 of its 256
// texels), so each word starts near its label's left end.
std::vector<uint8_t> IconSheet() {
  constexpr int kSide = 512, kHalf = kSide / 2, kStrip = 32;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  // The plate: the screen's right edge shows 228 of its texels for an entry
  // not chosen, so it fades out over the 24 before them and is clear beyond;
  // its 48 rows stand from 38 units above the entry's baseline to 10 below,
  // and the last entry's baseline lies 4 above the screen's bottom, so the
  // plate ends 4 rows under its label.
  constexpr int kPlateEnd = 228, kFade = 24, kPlateRows = 42;
  for (int y = 0; y < kPlateRows; ++y)
    for (int x = 0; x < kPlateEnd; ++x) {
      const bool rim = y < 4 || y >= kPlateRows - 4 || x < 4;
      Rgba c = rim ? Rgba{40, 60, 110, 200} : Rgba{70, 100, 170, 220};
      if (x >= kPlateEnd - kFade) c.a = static_cast<uint8_t>(c.a * (kPlateEnd - x) / (kFade + 1));
      pixels[static_cast<size_t>(y * kSide + x)] = c;
    }
  for (const SampleTitleLabel& label : kSampleTitleLabels) {
    const int top = label.strip * kStrip;
    constexpr int left = 12;
    // The screen's right edge shows a label's first 228 texels: a long word
    // is drawn narrower.
    const int scale = left + TextWidth(label.word, 4) <= 200 ? 4 : 3;
    PaintText(pixels, kSide, left, top + 7, label.word, scale, 2, Rgba{255, 240, 200, 255});
    PaintText(pixels, kSide, kHalf + left, top + 7, label.word, scale, 2, Rgba{150, 150, 160, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

// 512 x 32: a band that fades out toward both ends, the sample's name on
// it inside the 480 units the screen shows.
std::vector<uint8_t> FooterSheet() {
  constexpr int kWidth = 512, kHeight = 32;
  std::vector<Rgba> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int edge = std::min(x, kWidth - 1 - x);
      const auto alpha = static_cast<uint8_t>(std::min(255, edge * 2));
      pixels.push_back(Rgba{0, 0, 0, static_cast<uint8_t>(alpha / 2)});
    }
  constexpr char kName[] = "Quilmarion - Kestrova sample data";
  PaintText(pixels, kWidth, (480 - TextWidth(kName, 1)) / 2, 12, kName, 1, 1, Rgba{220, 220, 230, 255});
  return Itp32(kWidth, kHeight, pixels);
}

// 128 x 32: the project's name, gold on deep blue, for the title's logo.
std::vector<uint8_t> LogoTexture() {
  constexpr int kWidth = 128, kHeight = 32;
  std::vector<Rgba> pixels(kWidth * kHeight, Rgba{20, 30, 70, 255});
  FillRect(pixels, kWidth, 0, 0, kWidth, 2, Rgba{230, 190, 90, 255});
  FillRect(pixels, kWidth, 0, kHeight - 2, kWidth, kHeight, Rgba{230, 190, 90, 255});
  PaintText(pixels, kWidth, (kWidth - TextWidth("Quilmarion", 2)) / 2, 6, "Quilmarion", 2, 2, Rgba{250, 215, 120, 255});
  return Itp32(kWidth, kHeight, pixels);
}

// 32 x 64: a figure in a blue robe with a hood, on a clear ground.
std::vector<uint8_t> FigureTexture() {
  constexpr int kWidth = 32, kHeight = 64;
  std::vector<Rgba> pixels(kWidth * kHeight, Rgba{0, 0, 0, 0});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int dx = 2 * x + 1 - kWidth;  // in half texels from the middle
      const int head = dx * dx + (2 * y - 20) * (2 * y - 20);
      const int half_robe = 6 + (y - 18) / 2;  // widening downwards
      Rgba& p = pixels[static_cast<size_t>(y * kWidth + x)];
      if (head < 12 * 12) p = head < 7 * 7 ? Rgba{240, 200, 170, 255} : Rgba{40, 60, 130, 255};
      else if (y >= 18 && y < 62 && std::abs(dx) < 2 * half_robe) p = Rgba{50, 80, 170, 255};
    }
  return Itp32(kWidth, kHeight, pixels);
}

// 32 x 32: a gold diamond on a clear ground, the emblem.
std::vector<uint8_t> EmblemTexture() {
  constexpr int kSide = 32;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int d = std::abs(2 * x + 1 - kSide) + std::abs(2 * y + 1 - kSide);  // in half texels
      if (d >= kSide) continue;
      pixels[static_cast<size_t>(y * kSide + x)] = d < kSide / 2 ? Rgba{250, 230, 150, 255} : Rgba{200, 150, 60, 255};
    }
  return Itp32(kSide, kSide, pixels);
}

}  // namespace

bool WriteSampleEffects(const std::string& folder) {
  // A round flash: white in the middle, warming to orange, clear at the
  // rim, so that a hit's spark reads as a burst of light.
  ItpSpec texture;
  texture.word = ItpWord(kItpKind32, false, 0);
  texture.width = texture.height = 32;
  for (int i = 0; i < 32 * 32; ++i) {
    const float dx = static_cast<float>(i % 32) - 15.5f, dy = static_cast<float>(i / 32) - 15.5f;
    const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 16.0f);
    const auto fade = [d](float at_rim) { return static_cast<uint8_t>(255.0f * (1.0f - (1.0f - at_rim) * d)); };
    const auto alpha = static_cast<uint8_t>(255.0f * (1.0f - d) * (1.0f - d));
    texture.pixels.insert(texture.pixels.end(), {fade(0.2f), fade(0.6f), 255, alpha});
  }
  // Lines end in CR LF, as the list's reader splits them; the fields are
  // words apart (a comma would be a field of its own).
  return WriteText(folder, "efx/efxlist.txt",
                   "# effect file, texture folder, model folder\r\n"
                   "efx/sample.ite efx/tex efx/obj\r\nefx/arena.ite efx/tex efx/obj\r\n") &&
         WriteFile(folder, "efx/sample.ite", SampleEfxFile()) &&
         WriteFile(folder, std::string("efx/tex/") + kSampleEfxTexture + ".itp", WriteItp(texture));
}

bool WriteSampleScriptsAndTexts(const std::string& folder) {
  for (const char* name : {"mtdpunc.txt", "opepunc.txt", "rszpunc.txt", "scrpunc.txt"}) {
    std::ifstream in(std::string(KESTROVA_TEST_DATA "/inc/") + name, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WriteFile(folder, std::string("inc/") + name, bytes)) return false;
  }
  // Texts 1 and 3 head a save's description, 4 to 7 name the difficulties;
  // the Japanese ones in Shift-JIS: "プレイ時間" and "イージー", "ノーマル",
  // "ハード", "ナイトメア". 23 to 38 are the slot dialog's headings,
  // questions and buttons, in English in both languages.
  std::vector<const char*> english = {"",     "Play time %d:%02d:%02d", "", "Quilmarion", "Easy",
                                      "Normal", "Hard",                 "Nightmare"};
  std::vector<const char*> japanese = {
      "",
      "\x83\x76\x83\x8C\x83\x43\x8E\x9E\x8A\xD4 %d:%02d:%02d",
      "",
      "Quilmarion",
      "\x83\x43\x81\x5B\x83\x57\x81\x5B",
      "\x83\x6D\x81\x5B\x83\x7D\x83\x8B",
      "\x83\x6E\x81\x5B\x83\x68",
      "\x83\x69\x83\x43\x83\x67\x83\x81\x83\x41",
  };
  const std::vector<const char*> dialog = {"Load",
                                           "Save",
                                           "Delete",
                                           "Load an autosave",
                                           "New save",
                                           "Load this game?",
                                           "Save over this game?",
                                           "Save here?",
                                           "Delete this game?",
                                           "Delete it for good?",
                                           "No",
                                           "Yes",
                                           "This save cannot be loaded.",
                                           "Page",
                                           "Autosaves",
                                           "A cleared game cannot be loaded during play."};
  for (std::vector<const char*>* texts : {&english, &japanese}) {
    texts->resize(23, "");
    texts->insert(texts->end(), dialog.begin(), dialog.end());
    // The camp's and the party screens' texts, in English in both
    // languages.
    texts->resize(186, "");
    // The questions' default answers, first the one that agrees.
    (*texts)[40] = "Yes";
    (*texts)[41] = "No";
    // The target panel's attack-kind line, and the diary's foe with no
    // weakness.
    (*texts)[75] = "Weak to";
    (*texts)[76] = "No weakness";
    (*texts)[113] = "%d G";
    (*texts)[120] = "None";
    (*texts)[125] = "No trio bonus";
    (*texts)[126] = "Trio bonus";
    (*texts)[127] = "Half trio bonus";
    (*texts)[164] = "Someone in front must be standing.";
    (*texts)[185] = "Leave the camp?";
  }
  // The system and option menus' help lines, questions, option names and
  // values, in English in both languages. Rows no sample screen shows stay
  // empty.
  const std::pair<int, const char*> menuTexts[] = {
      // The system menu's help lines and questions.
      {135, "Save the game in a slot."},
      {136, "Load a saved game."},
      {137, "Delete a saved game."},
      {138, "Volumes, party orders and difficulty; E: display options."},
      {139, "Assign keys and pad buttons to the actions."},
      {140, "Leave the game and return to the title."},
      {141, "End this memory and return."},
      {165, "Return to the title? Progress since the last save is lost."},
      {166, "End this memory?"},
      {186, "The game cannot be saved here."},
      // The sound options' rows and questions.
      {142, "Music volume."},
      {143, "Sound effect volume. Enter plays a sample."},
      {144, "Voice volume. Enter plays a sample."},
      {145, "What the party does: attack, or keep clear of danger."},
      {146, "How hard the game is."},
      {147, "Only the current difficulty and easier ones can be chosen."},
      {167, "Put the volumes back to their defaults?"},
      {168, "Put the extra options back to their defaults?"},
      {170, "Change the difficulty?"},
      {171, "The difficulty cannot be changed now."},
      // The extra options: help lines, names and values, by row.
      {256, "The size of the game's window."},
      {257, "A window, the full screen, or a window without a border."},
      {258, "Wait for the screen's refresh before showing a frame."},
      {260, "How textures are smoothed."},
      {262, "Smoothing of the edges of shapes."},
      {263, "How many frames a second are drawn."},
      {264, "How the screen flashes on a strong hit."},
      {265, "Zoom in and slow down on a skill finish."},
      {266, "The extra skill goes off by its own button."},
      {267, "The extra skill needs the skill button held."},
      {270, "Which button pictures the hints show."},
      {271, "Textures at full size, or smaller to save memory."},
      {272, "Bright light glows and the picture is toned."},
      {273, "How bright the picture is."},
      {274, "How strong the picture's contrast is."},
      {275, "How much detail the characters show."},
      {276, "The detail of the shadows."},
      {277, "How far away things are still drawn."},
      {278, "Shadows cast by the scene and the characters."},
      {279, "Extra shading on the characters."},
      {280, "Lights that the characters carry."},
      {281, "A shadow on the ground under each character."},
      {377, "Button pictures"},
      {378, "Window size"},
      {379, "Window mode"},
      {380, "Vertical sync"},
      {382, "Texture filter"},
      {384, "Anti-aliasing"},
      {385, "Frame rate"},
      {386, "Hit flash"},
      {387, "Finish zoom"},
      {388, "Extra skill button"},
      {389, "Texture size"},
      {390, "Glow and tone"},
      {391, "Brightness"},
      {392, "Contrast"},
      {393, "Lowest"},
      {394, "Low"},
      {395, "Middle"},
      {396, "High"},
      {397, "Highest"},
      {398, "Lowest"},
      {399, "Low"},
      {400, "Middle"},
      {401, "High"},
      {402, "Highest"},
      {403, "Character detail"},
      {404, "Shadow detail"},
      {405, "View range"},
      {406, "Shadows"},
      {407, "Extra shading"},
      {408, "Character lights"},
      {409, "Ground shadows"},
      {423, "%d x %d"},
      {424, "Window"},
      {425, "Full screen"},
      {426, "Borderless"},
      {427, "Off"},
      {428, "On"},
      {432, "Point"},
      {433, "Linear, near mips"},
      {434, "Linear"},
      {435, "Anisotropic 2x"},
      {436, "Anisotropic 4x"},
      {437, "Anisotropic 8x"},
      {438, "Anisotropic 16x"},
      {443, "Off"},
      {444, "2x"},
      {445, "4x"},
      {446, "8x"},
      {447, "Supersampling 2x"},
      {451, "Unlimited"},
      {452, "120 a second"},
      {453, "60 a second"},
      {454, "30 a second"},
      {455, "Off"},
      {456, "Soft"},
      {457, "Strong"},
      {458, "Xbox pad"},
      {459, "Other pad"},
      {460, "Keyboard"},
      {461, "Pad, second style"},
      {462, "Full"},
      {463, "Half"},
      {464, "Quarter"},
      {465, "1024"},
      {466, "2048"},
      {467, "4096"},
      {468, "8192"},
      {469, "Near"},
      {470, "Middle"},
      {471, "Far"},
      {472, "Unlimited"},
      {473, "Off"},
      {474, "On"},
      {475, "Full"},
      {476, "Low"},
      {477, "Middle"},
      {478, "High"},
      {479, "Highest"},
      {480, "Own button"},
      {481, "With skill held"},
  };
  for (std::vector<const char*>* texts : {&english, &japanese}) {
    texts->resize(600, "");
    for (const auto& [id, text] : menuTexts) (*texts)[static_cast<size_t>(id)] = text;
    for (const auto& [id, text] : SampleScreenTexts()) (*texts)[static_cast<size_t>(id)] = text;
  }
  return WriteFile(folder, "lang/en/text/strSystem.dbin", MakeTextDbin(english, true)) &&
         WriteFile(folder, "lang/ja/text/strSystem.dbin", MakeTextDbin(japanese, true));
}

bool WriteSampleFonts(const std::string& folder) {
  const std::vector<CodePair>& pairs = Cp932DoubleBytePairs();
  return WriteInEachLanguage(folder, "system/font.itf", WriteFont(LegibleFont())) &&
         WriteFile(folder, "system/fontdat/sjisutf8.dat", WriteSjisUtf8Dict(pairs)) &&
         WriteFile(folder, "system/fontdat/utf8sjis.dat", WriteUtf8SjisDict(pairs));
}

bool WriteSampleTitle(const std::string& folder) {
  // The model's materials name their textures, found in the texture folder.
  if (!WriteFile(folder, "t_logo.itp", LogoTexture()) || !WriteFile(folder, "t_emblem.itp", EmblemTexture()) ||
      !WriteFile(folder, "t_cloth.itp", FigureTexture()))
    return false;
  return WriteFile(folder, "system/title.it3", SampleTitleModel()) &&
         WriteFile(folder, "system/ti_icon.itp", IconSheet()) && WriteFile(folder, "system/cr.itp", FooterSheet()) &&
         WriteFile(folder, "system/black.itp", PlainItp(Rgba{0, 0, 0, 255})) &&
         WriteFile(folder, "system/white.itp", PlainItp(Rgba{255, 255, 255, 255})) &&
         WriteFile(folder, "system/ripple1.itp", RippleRing()) && WriteFile(folder, "system/ripple2.itp", RippleRing()) &&
         WriteFile(folder, "system/sy_rain.itp", WeatherDot()) && WriteFile(folder, "system/sy_snow.itp", WeatherDot()) &&
         WriteFile(folder, "system/sy_spore.itp", WeatherDot()) &&
         // The field overlay's blizzard, snow light and cloud, told apart by
         // their widths.
         WriteFile(folder, "system/sy_blzrd.itp", Itp32(32, 32, std::vector<Rgba>(32 * 32, Rgba{230, 240, 255, 160}))) &&
         WriteFile(folder, "system/sy_snlig.itp", Itp32(64, 32, std::vector<Rgba>(64 * 32, Rgba{255, 255, 240, 96}))) &&
         WriteFile(folder, "system/sy_cloud.itp", Itp32(128, 32, std::vector<Rgba>(128 * 32, Rgba{200, 200, 210, 128})));
}

namespace {
constexpr int kLogoWidth = 128, kLogoHeight = 72, kLogoBar = 16;

// The bar's left edge in frame k of the logo.
int LogoBar(int k) { return k * (kLogoWidth - kLogoBar) / (kSampleLogoFrames - 1); }

// Frame k of the logo: the project's name and its engine's over a dark
// ground that a bright bar sweeps across.
std::vector<Rgba> LogoPicture(int k) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < kLogoHeight; ++y)
    for (int x = 0; x < kLogoWidth; ++x) {
      const bool bar = x >= LogoBar(k) && x < LogoBar(k) + kLogoBar;
      pixels.push_back(bar ? Rgba{255, 240, 200, 255} : Rgba{16, 24, static_cast<uint8_t>(40 + y), 255});
    }
  PaintText(pixels, kLogoWidth, (kLogoWidth - TextWidth("Quilmarion", 2)) / 2, 18, "Quilmarion", 2, 2,
            Rgba{250, 215, 120, 255});
  PaintText(pixels, kLogoWidth, (kLogoWidth - TextWidth("Kestrova", 1)) / 2, 46, "Kestrova", 1, 1,
            Rgba{150, 170, 220, 255});
  return pixels;
}
}  // namespace

bool WriteSampleEncodedLogo(const std::string& folder) {
  platform::movie::EncodeSpec spec;
  spec.width = kLogoWidth;
  spec.height = kLogoHeight;
  spec.frames = kSampleLogoFrames;
  spec.fps = 60;
  spec.tone_hz = 330;
  const std::string path = folder + "/movie/logo.wmv";
  std::filesystem::create_directories(folder + "/movie");
  return platform::movie::EncodeMovie(path.c_str(), spec, [](int k, uint8_t* pixels) {
    for (const Rgba& p : LogoPicture(k)) {
      pixels[0] = p.b;
      pixels[1] = p.g;
      pixels[2] = p.r;
      pixels[3] = 0;
      pixels += 4;
    }
  });
}

bool WriteSampleMovies(const std::string& folder) {
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < kSampleLogoFrames; ++k) {
    std::vector<uint8_t>& frame = frames.emplace_back();
    // 5-6-5 words, low byte first.
    for (const Rgba& p : LogoPicture(k)) {
      const auto word = static_cast<uint16_t>((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3));
      frame.insert(frame.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
    }
  }
  return WriteFile(folder, "movie/logo.wmv", WriteRawMovie(kLogoWidth, kLogoHeight, 16, frames));
}

bool WriteSampleTables(const std::string& folder) {
  const TbbImage items = SampleItemTable();
  const std::vector<uint8_t> shops = SampleShopFile();
  // Entries 0 and 1: the member's name at 0 (what a save's card shows),
  // the status name at 64 (16 bytes), the kind at 80 (32 bytes); the second
  // member joins on smp02.
  std::vector<uint8_t> pc = PcBlock(2 * 116);
  for (size_t entry = 0; entry < 2 * 116; entry += 116) {
    std::fill(pc.begin() + static_cast<std::ptrdiff_t>(entry), pc.begin() + static_cast<std::ptrdiff_t>(entry + 16), 0);
    std::fill(pc.begin() + static_cast<std::ptrdiff_t>(entry + 64), pc.begin() + static_cast<std::ptrdiff_t>(entry + 112), 0);
    const std::string name = entry == 0 ? kSampleLeaderSlotName : "Mage";
    std::copy(name.begin(), name.end(), pc.begin() + static_cast<std::ptrdiff_t>(entry));
    const std::string status = entry == 0 ? "pc01" : "pc02";
    const std::string kind = status + ":" + status;
    for (const auto& [at, text] : {std::pair<size_t, std::string>{64, status}, {80, kind}})
      std::copy(text.begin(), text.end(), pc.begin() + static_cast<std::ptrdiff_t>(entry + at));
  }
  // The equipment table: each member's default armour record names the
  // model it wears (type code 1 the leader, 2 the second member); the
  // rest of the 320 records are empty.
  std::vector<uint8_t> equip = {2, 0, 0, 0};
  std::vector<uint8_t> records(320 * 48, 0);
  for (const auto& [owner, model] : {std::pair<int, std::string>{1, "chr/pc/pc01.it3"}, {2, "chr/pc/pc02.it3"}}) {
    uint8_t* record = records.data() + static_cast<size_t>(owner - 1) * 48;
    record[0] = record[1] = 0xFF;  // the owner's default
    record[2] = static_cast<uint8_t>(owner);
    record[3] = 0;  // armour
    std::copy(model.begin(), model.end(), record + 24);
  }
  const std::vector<uint8_t> packed = LzPackBlock(records);
  equip.insert(equip.end(), packed.begin(), packed.end());
  // The warp destinations: the two sample maps, one warp network.
  return WriteInEachLanguage(folder, "text/item.tbb", items.Bytes()) && WriteFile(folder, "text/shop.tbb", shops) &&
         WriteFile(folder, "text/equip.tbb", equip) &&
         WriteInEachLanguage(folder, "text/pc.tbb", PcFile(2, {"chr/pc01.mtd", "chr/pc02.mtd"}, pc)) &&
         WriteInEachLanguage(folder, "text/warpdata.tbb", WarpDataTbb(SampleWarpPoints()));
}

namespace {

// A node that is a targetable hit sphere.
constexpr uint32_t kSampleHitSphereAttr = 0x100 | 0x400;

// The effect statement of the leader's attack: the spark (its hit sphere)
// lowered to the leader's feet, no turn, attach mode 0, no flags or class
// bits, both hit values 1 and no attributes.
void SampleAttackEffect(ActionScriptWriter& script) {
  script.Word(0xC046).Int(kSampleEfxIds[0]).Float(0).Float(0).Float(-1.0f).Float(0).Int(0).Int(0).Int(0);
  script.Float(1).Float(1).Int(0);
}

// Every sample animation plays the motion of its own name forward, one
// frame a tick, from its first frame.
void SampleMotionStart(ActionScriptWriter& script, const char* name) {
  script.Word(0xC000).Text(name).Text("-").Float(1.0f).Int(0);
}

}  // namespace

bool WriteSampleCharacters(const std::string& folder) {
  constexpr uint16_t kWaitWord = 0xC001;
  constexpr uint16_t kChangeWord = 0xC027;
  constexpr uint16_t kProcessWord = 0xC03A;
  constexpr uint16_t kSetActFlagWord = 0xC03E;
  constexpr uint16_t kResetActFlagWord = 0xC03F;
  constexpr uint16_t kAttackFlagWord = 0xC03D;
  constexpr int16_t kFrames = 30;
  // The motions of each kind, in the order of their frames.
  const auto names = [](const std::string& kind) {
    std::vector<std::string> list = {"ANI_WAIT", "ANI_WALK", "ANI_RUN", "ANI_ATK0", "ANI_DAMAGE", "ANI_DEAD"};
    // The party kinds also step aside and guard.
    if (kind == "pc01" || kind == "pc02") list.insert(list.end(), {"ANI_STEP_F", "ANI_STEP_B", "ANI_GUARD"});
    // The monster attacks by its rule table's first attack, is knocked
    // down by hits that launch it and, fallen, lies still: its death time
    // stands while it falls and runs on, fading the body, once it lies.
    if (kind == "e0101") list.insert(list.end(), {"ANI_ATK1", "ANI_KNOCKDOWN", "ANI_DEAD2"});
    return list;
  };
  const auto file = [&](const std::string& kind, const std::string& model) {
    std::vector<CharDefMotion> motions;
    std::vector<CharDefAnime> anims;
    int16_t first = 0;
    for (const std::string& motion : names(kind)) {
      const char* name = motion.c_str();
      motions.push_back({name, first, static_cast<int16_t>(first + kFrames - 1)});
      ActionScriptWriter script;
      SampleMotionStart(script, name);
      // Waiting marks its label and holds the sample's act flag while it
      // waits out its frames.
      const bool waiting = motion == "ANI_WAIT";
      if (waiting) {
        script.Word(kProcessWord).Int(kSampleWaitLabel);
        script.Word(kSetActFlagWord).Int(-1).Int(static_cast<int32_t>(kSampleWaitActFlag));
      }
      // The leader's attack and the monster's start the spark's hit sphere
      // where the attacker stands.
      if ((kind == "pc01" && motion == "ANI_ATK0") || (kind == "e0101" && motion == "ANI_ATK1"))
        SampleAttackEffect(script);
      // A step holds its layer against the walk and run until it is over.
      const bool step = motion == "ANI_STEP_F" || motion == "ANI_STEP_B";
      if (step) script.Word(kAttackFlagWord).Int(1);
      script.Word(kWaitWord).Int(kFrames);
      if (waiting) script.Word(kResetActFlagWord).Int(-1).Int(static_cast<int32_t>(kSampleWaitActFlag));
      if (step) script.Word(kAttackFlagWord).Int(0);
      // The monster's hit reactions end by changing back to waiting, its
      // fall by lying still.
      // The monster's attack, which outranks its walk and run so that they
      // do not cut it short, likewise.
      if (kind == "e0101" && (motion == "ANI_DAMAGE" || motion == "ANI_KNOCKDOWN" || motion == "ANI_ATK1"))
        script.Word(kChangeWord).Text("ANI_WAIT");
      if (kind == "e0101" && motion == "ANI_DEAD") script.Word(kChangeWord).Text("ANI_DEAD2");
      const uint32_t priority = kind == "e0101" && motion == "ANI_ATK1" ? 2 : 1;
      anims.push_back({name, priority, script.End()});
      first = static_cast<int16_t>(first + kFrames);
    }
    CharDefBinarySection section(kind);
    section.Code(259).Set(motions).Animation(anims).Object(model);
    // The walker carries a warm light at its head, whatever the hour: its
    // volume softly brightens what stands round it, reaching a little
    // beyond its feet, and at 0.6 of full strength it warms a character
    // beside it without washing it out.
    if (kind == "n0101")
      section.LightSet({{1, "Null_head", {2.5f, 1.0f, 0.6f}, {255, 170, 80}, 1.0f, {0.15f, 0.0f, 0.1f}, {0.2f, 0.0f, 0.3f}}});
    return CharDefBinary({section});
  };
  // The monster's body is a hit sphere that attacks reach.
  MapNodeSpec body = MapNode("body", kSampleHitSphereAttr);
  body.bounds = {-0.6f, -0.6f, 0.0f, 1.0f, 0.6f, 0.6f, 1.2f, 1.0f, 0.0f, 0.0f, 0.6f, 1.2f};
  const struct {
    const char* kind;
    const char* model;
    SampleFigure figure;
  } kinds[] = {{"pc01", "chr/pc/pc01.it3", SampleFigure::kLeader},
               {"pc02", "chr/pc/pc02.it3", SampleFigure::kMage},
               {"n0101", "chr/npc/n0101.it3", SampleFigure::kWalker},
               {"e0101", "chr/enemy/e0101/e0101.it3", SampleFigure::kSlime}};
  // The party's bodies are hit spheres that the monsters' attacks reach.
  MapNodeSpec member = MapNode("hitbody", kSampleHitSphereAttr);
  member.bounds = {-0.5f, -0.5f, 0.3f, 1.0f, 0.5f, 0.5f, 1.3f, 1.0f, 0.0f, 0.0f, 0.8f, 0.5f};
  for (const auto& k : kinds) {
    std::vector<MapNodeSpec> extra;
    if (k.figure == SampleFigure::kSlime) extra.push_back(body);
    if (k.figure == SampleFigure::kLeader || k.figure == SampleFigure::kMage) extra.push_back(member);
    if (!WriteFile(folder, std::string("chr/") + k.kind + ".mtb", file(k.kind, k.model)) ||
        !WriteFile(folder, k.model, SampleFigureModel(k.figure, k.kind, names(k.kind), kFrames, std::move(extra))))
      return false;
  }
  return WriteFile(folder, std::string(kSampleFigureTexture) + ".itp", PlainItp(Rgba{255, 255, 255, 255})) &&
         WriteFile(folder, "chr/enemy/e0101/f_e0101.itp", PlainItp(Rgba{200, 60, 60, 255}));
}

bool WriteSampleMonsterKind(const std::string& folder) {
  // The kind's status row: its id text is a name the header defines as its
  // type code.
  const std::vector<std::pair<std::string, std::string>> cells = {
      {"キャラＩＤ", "e0101"}, {"NAME", "Red Slime"}, {"LV", "3"}, {"最高速度", "1.5"}, {"加速度", "0.1"},
      {"減速度", "0.2"}, {"回転速度", "0.15"}, {"WALK_MUL", "0.5"}, {"RUN_MUL", "1.0"},
      {"マップあたりSIZE", "1.2"}, {"影SIZE", "1.5"}, {"体重", "30"}, {"反応距離", "24"}, {"視野角", "120"},
      {"見失う距離", "40"}, {"死角", "60"}, {"見失う時間", "150"}, {"行動範囲", "60"},
      // No stun gauge: the kind has no swoon animations to come out of.
      {"STUN耐性", "0"},
      {"ITEM", "134"}, {"ITEM%", "30"}, {"ITEM_MIN", "1"}, {"ITEM_MAX", "2"}, {"金", "12"}, {"SAI", ""},
      {"EXPMIN", "20"}, {"EXPMAX", "40"}, {"HPMIN", ""}, {"HPMAX", ""}};
  // The leader's row: type code 1 makes it the first party member's class;
  // its experience range is the one monsters' experience scales from; its
  // HP runs from 120 at level 1.
  const std::vector<std::string> leader = {"pc01", "Leader", "1", "0.6", "0.05", "0.1", "0.2", "0.5", "1.0",
                                           "1.0", "1.2", "50", "0", "0", "0", "0", "0", "0", "0",
                                           "0", "0", "0", "0", "0", "",  "100", "10000", "120", "9999"};
  // The field objects smp01 places by name: rows like the leader's under
  // their own id texts.
  const std::vector<std::pair<std::string, std::string>> objects = {
      {"TBOX", "Chest"}, {"DOOR", "Gate"}, {"LEVER", "Lever"}, {"O_WARPPT", "Warp Point"}};
  // The second member's row: the leader's under its own id text (type
  // code 2) and name.
  std::vector<std::string> second = leader;
  second[0] = "pc02";
  second[1] = "Mage";
  TableRows rows(4 + objects.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    rows[0].push_back(Sjis(cells[i].first));
    rows[1].push_back(cells[i].second);
    rows[2].push_back(leader[i]);
    rows[3].push_back(second[i]);
    for (size_t k = 0; k < objects.size(); ++k)
      rows[4 + k].push_back(i == 0 ? objects[k].first : i == 1 ? objects[k].second : leader[i]);
  }
  AddSampleArenaStatusRows(&rows);
  const std::vector<uint8_t> status = MakeTbb(rows).Bytes();
  const std::string header = "#include \"inc/sample.h\"\r\n";
  // Out of reach it approaches; within reach it attacks ("ANI_ATK1"), rests
  // and backs off by the chained rule the attack selects.
  const std::vector<uint8_t> ai = SampleRuleTable(30, 45, false);
  for (const char* language : kLanguages) {
    const std::string lang = std::string("lang/") + language + "/";
    if (!WriteFile(folder, lang + "text/status.tbb", status) || !WriteText(folder, lang + "script/inccc.scp", header))
      return false;
  }
  return WriteText(folder, "inc/sample.h",
                   "#define e0101 0x100001\r\n#define pc01 1\r\n#define pc02 2\r\n#define TBOX 269\r\n#define DOOR 270\r\n"
                   "#define LEVER 257\r\n#define O_WARPPT 266\r\n" + SampleArenaDefines()) &&
         WriteFile(folder, "text/e0101.sab", ai);
}

bool WriteSampleInput(const std::string& folder) {
  // The logo movie has ended and the title is up within twenty frames;
  // confirming waits for the title's first five frame steps. The cursor
  // starts on continue: one step down is quit.
  InputScript script;
  script.Line("# Waits for the title, then quits from its menu.");
  script.Key(30, "DOWN", true).Key(31, "DOWN", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  if (!WriteText(folder, kTitleQuitInput, script.Text())) return false;

  // Continue fades the title down and opens the slot dialog; X is "Back",
  // which closes it without a choice three frames later and the title's
  // menu is back, on continue still.
  InputScript resume;
  resume.Line("# Continue, look through the slots, go back, then quit from the title.");
  resume.Key(45, "RETURN", true).Key(46, "RETURN", false);
  resume.Key(70, "RIGHT", true).Key(71, "RIGHT", false).Key(74, "DOWN", true).Key(75, "DOWN", false);
  resume.Key(80, "X", true).Key(81, "X", false);
  resume.Key(110, "DOWN", true).Key(111, "DOWN", false).Key(125, "RETURN", true).Key(126, "RETURN", false);
  if (!WriteText(folder, kTitleContinueInput, resume.Text())) return false;

  // Continue opens the slot dialog on the newest save, slot 1: Enter picks
  // it and Enter again confirms the load, which starts play on it.
  InputScript load;
  load.Line("# Continue, pick slot 1 and confirm: the saved game goes on.");
  load.Key(45, "RETURN", true).Key(46, "RETURN", false);
  load.Key(70, "RETURN", true).Key(71, "RETURN", false).Key(80, "RETURN", true).Key(81, "RETURN", false);
  if (!WriteText(folder, kContinueInput, load.Text())) return false;

  // New game: up from continue, confirm, confirm the difficulty. smp01 is
  // loaded by then; the leader runs north into the exit and then stands.
  InputScript walk;
  walk.Line("# A new game on smp01; the leader walks north into the exit to smp02, then stands.");
  walk.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  walk.Key(75, "RETURN", true).Key(76, "RETURN", false);
  walk.Key(kWalkFirstPoll, "UP", true).Key(kWalkLastPoll, "UP", false);
  if (!WriteText(folder, kWalkInput, walk.Text())) return false;

  // New game; the leader turns south to the monster that comes to meet
  // it and attacks by the left button until the monster falls.
  InputScript fight;
  fight.Line("# A new game on smp01; the leader turns to the monster south of it and attacks until it falls.");
  fight.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  fight.Key(75, "RETURN", true).Key(76, "RETURN", false);
  fight.Key(kFightFirstPoll, "DOWN", true).Key(kFightFirstPoll + 6, "DOWN", false);
  // Clicks count only with the cursor over the window, which is centred
  // on the 1920 x 1080 screen.
  fight.Cursor(kFightFirstPoll, 960, 530);
  // One blow as the monster arrives (its hit is the first thing seen of the
  // fight), then a pause long enough for the monster's own attack.
  fight.Mouse(kFightFirstClick, 1, true).Mouse(kFightFirstClick + 2, 1, false);
  for (int poll = kFightSeriesClick; poll < kFightLastPoll; poll += 20)
    fight.Mouse(poll, 1, true).Mouse(poll + 2, 1, false);
  if (!WriteText(folder, kFightInput, fight.Text())) return false;

  // New game; the leader runs east for 30 polls and, once the key is up,
  // dodges with "Avoid".
  InputScript moves;
  moves.Line("# A new game on smp01; the leader runs east, then dodges.");
  moves.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  moves.Key(75, "RETURN", true).Key(76, "RETURN", false);
  moves.Key(kMovesFirstPoll, "RIGHT", true).Key(kMovesAvoidPoll, "RIGHT", false);
  moves.Key(kMovesAvoidPoll, "SPACE", true).Key(kMovesAvoidPoll + 1, "SPACE", false);
  if (!WriteText(folder, kLeaderMovesInput, moves.Text())) return false;

  // New game; the camp (V), right past the disabled party button to the
  // system button; down to the sound options; the music two steps down;
  // the extra options (E), the next window size on their first line (Right)
  // and back out of both (X), which writes the settings; up to save, a slot
  // and its confirmation; down to the title and yes once the question has
  // faded in; down to quit on the title's menu.
  InputScript options;
  options.Line("# A new game; the camp's system menu: music 4 to 2, the next window size, a save, the title, quit.");
  const struct {
    int poll;
    const char* key;
  } presses[] = {{30, "UP"},      {45, "RETURN"},  {75, "RETURN"},  {160, "V"},      {180, "RIGHT"},
                 {190, "RIGHT"},  {215, "RETURN"}, {240, "DOWN"},   {250, "DOWN"},   {260, "DOWN"},
                 {275, "RETURN"}, {300, "LEFT"},   {310, "LEFT"},   {330, "E"},      {360, "RIGHT"},  {390, "X"},
                 {420, "X"},      {450, "UP"},     {460, "UP"},     {470, "UP"},     {485, "RETURN"},
                 {520, "RETURN"}, {535, "RETURN"}, {600, "DOWN"},   {610, "DOWN"},   {620, "DOWN"},
                 {630, "DOWN"},   {640, "DOWN"},   {660, "RETURN"}, {690, "RETURN"}, {800, "DOWN"},   {815, "RETURN"}};
  for (const auto& p : presses) options.Key(p.poll, p.key, true).Key(p.poll + 1, p.key, false);
  if (!WriteText(folder, kCampOptionSaveInput, options.Text())) return false;

  // New game; the walk north to smp02 and on into its event box, where the
  // second member joins. The camp (V); the cursor over the buttons to the
  // party button; the party menu opens on the first column, which is
  // picked; the focus moves on to the second, picked too: the two swap. Back (X)
  // twice: the party menu, then the camp close.
  InputScript camp;
  camp.Line("# A new game; the second member joins on smp02; the camp's party menu swaps the two; back to play.");
  camp.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  camp.Key(75, "RETURN", true).Key(76, "RETURN", false);
  camp.Key(kWalkFirstPoll, "UP", true).Key(kWalkLastPoll, "UP", false);
  camp.Key(kCampJoinFirstPoll, "UP", true).Key(kCampJoinLastPoll, "UP", false);
  const struct {
    int poll;
    const char* key;
  } steps[] = {{kCampOpenPoll, "V"},       {kCampOpenPoll + 30, "RIGHT"}, {kCampOpenPoll + 40, "RIGHT"},
               {kCampOpenPoll + 50, "RIGHT"}, {kCampOpenPoll + 60, "LEFT"},  {kCampOpenPoll + 75, "RETURN"},
               {kCampOpenPoll + 125, "RETURN"}, {kCampOpenPoll + 145, "RETURN"},
               {kCampOpenPoll + 180, "X"},     {kCampOpenPoll + 240, "X"}};
  for (const auto& p : steps) camp.Key(p.poll, p.key, true).Key(p.poll + 1, p.key, false);
  if (!WriteText(folder, kCampInput, camp.Text())) return false;

  // New game; "ItemMenu" (I) opens the item menu, where the presses once
  // meant for the camp's key-config button work its list and "Back" (X)
  // closes it. The walk north into smp02; there the camp, its system menu
  // and a save into the first slot.
  InputScript missing;
  missing.Line("# A new game; the item menu, then a walk and a save.");
  missing.Key(30, "UP", true).Key(31, "UP", false).Key(45, "RETURN", true).Key(46, "RETURN", false);
  missing.Key(75, "RETURN", true).Key(76, "RETURN", false);
  missing.Key(400, "UP", true).Key(700, "UP", false);
  constexpr int kSave = kMissingMenusSavePoll;
  const struct {
    int poll;
    const char* key;
  } missingPresses[] = {{150, "I"},           {170, "V"},          {190, "RIGHT"},      {200, "RIGHT"},
                        {225, "RETURN"},      {250, "DOWN"},       {260, "DOWN"},       {270, "DOWN"},
                        {280, "DOWN"},        {300, "RETURN"},     {330, "X"},          {360, "X"},
                        {kSave - 80, "V"},    {kSave - 60, "RIGHT"}, {kSave - 50, "RIGHT"}, {kSave - 25, "RETURN"},
                        {kSave, "RETURN"},    {kSave + 35, "RETURN"}, {kSave + 50, "RETURN"}};
  for (const auto& p : missingPresses) missing.Key(p.poll, p.key, true).Key(p.poll + 1, p.key, false);
  return WriteText(folder, kMissingMenusInput, missing.Text());
}

bool WriteSampleSaveIcons(const std::string& folder) {
  // 256 x 144 like a save's thumbnail: a plate with a bright frame, the
  // new-save picture with a cross in its middle.
  auto picture = [](Rgba ground, Rgba frame, bool cross) {
    std::vector<Rgba> pixels(256 * 144, frame);
    FillRect(pixels, 256, 4, 4, 252, 140, ground);
    if (cross) {
      FillRect(pixels, 256, 120, 44, 136, 100, frame);
      FillRect(pixels, 256, 100, 64, 156, 80, frame);
    }
    return WritePng(256, 144, pixels, PngKind::Rgb);
  };
  return WriteFile(folder, "system/icon_new.png", picture(Rgba{30, 30, 40, 255}, Rgba{200, 200, 220, 255}, true)) &&
         WriteFile(folder, "system/icon0.png", picture(Rgba{40, 60, 90, 255}, Rgba{220, 200, 140, 255}, false)) &&
         WriteFile(folder, "system/icon_as.png", picture(Rgba{40, 80, 60, 255}, Rgba{220, 200, 140, 255}, false));
}

// One puzzle of each kind, ids 1 to 4; the jigsaw is played with the
// pointer: four 64 x 64 pieces of a 2 x 2 picture.
PuzzleTableSpec SamplePuzzles() {
  PuzzleTableSpec table;
  PuzzleSpec jigsaw;
  jigsaw.id = 1;
  jigsaw.name = "pz_back";
  jigsaw.flagBase = 1500;
  jigsaw.options = 0x4 | 0x8;
  jigsaw.kind = 0;
  jigsaw.music = 1;
  for (int i = 0; i < 4; ++i) {
    PuzzlePieceSpec piece;
    piece.name = "pz_piece" + std::to_string(i);
    piece.solvedX = 2 * (160 + 64 * (i % 2));
    piece.solvedY = 2 * (100 + 64 * (i / 2));
    jigsaw.pieces.push_back(piece);
  }
  PuzzleSpec flip = jigsaw;
  flip.id = 2;
  flip.flagBase = 1501;
  flip.kind = 1;
  flip.startSolved = 1;
  flip.music = 0;
  flip.pieces.clear();
  for (int i = 0; i < 9; ++i) {
    PuzzlePieceSpec piece;
    piece.name = "pz_piece" + std::to_string(i % 4);
    piece.solvedX = 2 * (160 + 72 * (i % 3));
    piece.solvedY = 2 * (60 + 72 * (i / 3));
    flip.pieces.push_back(piece);
  }
  PuzzleSpec balance = jigsaw;
  balance.id = 3;
  balance.flagBase = 1502;
  balance.kind = 2;
  balance.music = 0;
  balance.pieces.resize(3);
  const int weights[3][2] = {{2, 2}, {3, 0}, {5, 5}};
  for (int i = 0; i < 3; ++i) {
    balance.pieces[static_cast<size_t>(i)].solvedX = weights[i][0];
    balance.pieces[static_cast<size_t>(i)].solvedY = weights[i][1];
  }
  PuzzleSpec lock = jigsaw;
  lock.id = 4;
  lock.flagBase = 1510;
  lock.kind = 3;
  lock.startSolved = 1;
  lock.options = 0;
  lock.music = 0;
  lock.pieces.resize(3);
  table.puzzles = {jigsaw, flip, balance, lock};
  return table;
}

bool WriteSamplePuzzles(const std::string& folder) {
  if (!WriteInEachLanguage(folder, "text/puzzle.dat", WritePuzzleTable(SamplePuzzles()))) return false;
  // Plain pictures of 64 x 64: the reader takes no side below 32.
  auto picture = [](Rgba colour) { return Itp32(64, 64, std::vector<Rgba>(64 * 64, colour)); };
  if (!WriteFile(folder, "puzzle/pz_back.itp", picture(Rgba{40, 40, 60, 255}))) return false;
  const Rgba colours[4] = {{200, 60, 60, 255}, {60, 200, 60, 255}, {60, 60, 200, 255}, {200, 200, 60, 255}};
  for (int i = 0; i < 4; ++i) {
    if (!WriteFile(folder, "puzzle/pz_piece" + std::to_string(i) + ".itp", picture(colours[i]))) return false;
  }
  return true;
}

namespace {

// 2048 x 2048 in the sheet's own units, 512 x 512 here: 16 x 16 cells of
// 32 x 32, each key's cell a light key cap with the start of its name, each
// pad button's a dark round button with its letter. The hints of the
// menus and the HUD draw from it.
std::vector<uint8_t> ButtonSheet() {
  // Cells of 64 texels: a cap's word stays readable where the icon is drawn
  // small, as in the key hints of a heading.
  constexpr int kSide = 1024, kCell = 64;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  std::set<std::pair<int, int>> painted;
  // A cap of one or two lines (split at '|'), each line as large as the
  // cap holds it.
  const auto cap = [&](float u, float v, const std::string& word, Rgba ground, Rgba ink) {
    const int x = static_cast<int>(u * kSide + 0.5f), y = static_cast<int>(v * kSide + 0.5f);
    // Keys that share a cell (Return and the pad's Enter) show the first.
    if (!painted.insert({x, y}).second) return;
    FillRect(pixels, kSide, x + 2, y + 6, x + kCell - 2, y + kCell - 6, Rgba{40, 40, 48, 255});
    FillRect(pixels, kSide, x + 4, y + 8, x + kCell - 4, y + kCell - 8, ground);
    const size_t split = word.find('|');
    const std::vector<std::string> lines =
        split == std::string::npos ? std::vector<std::string>{word}
                                   : std::vector<std::string>{word.substr(0, split), word.substr(split + 1)};
    constexpr int kRoom = kCell - 12, kLineGap = 3;
    int scale = 4;
    for (const std::string& line : lines)
      while (scale > 1 && TextWidth(line, scale) > kRoom) --scale;
    while (scale > 1 && static_cast<int>(lines.size()) * (7 * scale + kLineGap) - kLineGap > kCell - 16) --scale;
    const int block = static_cast<int>(lines.size()) * (7 * scale + kLineGap) - kLineGap;
    int top = y + (kCell - block) / 2;
    for (const std::string& line : lines) {
      PaintText(pixels, kSide, x + (kCell - TextWidth(line, scale)) / 2, top, line, scale, scale, ink);
      top += 7 * scale + kLineGap;
    }
  };
  struct Named {
    const char* name;
    int code;
  };
  static const Named kKeys[] = {
#define KESTROVA_SAMPLE_KEY(name, code) {#name, code},
      KESTROVA_KEY_CODES(KESTROVA_SAMPLE_KEY)
#undef KESTROVA_SAMPLE_KEY
  };
  // What the key's cap shows where its own name would not fit: the number
  // pad's keys as "NUM" over their sign, the page keys as "PG" over their
  // way, signs as themselves.
  const std::pair<const char*, const char*> shorter[] = {
      {"RETURN", "ENT"}, {"ESCAPE", "ESC"}, {"SPACE", "SPC"}, {"LSHIFT", "SHF"}, {"RSHIFT", "SHF"},
      {"LCONTROL", "CTL"}, {"RCONTROL", "CTL"}, {"LMENU", "ALT"}, {"RMENU", "ALT"}, {"UP", "UP"},
      {"DOWN", "DN"}, {"LEFT", "LT"}, {"RIGHT", "RT"}, {"BACK", "BS"}, {"PRIOR", "PG|UP"}, {"NEXT", "PG|DN"},
      {"HOME", "HOME"}, {"END", "END"}, {"INSERT", "INS"}, {"DELETE", "DEL"}, {"MINUS", "-"},
      {"CIRCUMFLEX", "^"}, {"AT", "@"}, {"LBRACKET", "["}, {"RBRACKET", "]"}, {"SEMICOLON", ";"},
      {"COLON", ":"}, {"COMMA", ","}, {"PERIOD", "."}, {"SLASH", "/"}, {"BACKSLASH", "\\"},
      {"MULTIPLY", "NUM|*"}, {"SUBTRACT", "NUM|-"}, {"ADD", "NUM|+"}, {"DECIMAL", "NUM|."}};
  for (const Named& k : kKeys) {
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (!KeyGlyphCell(k.code, &u0, &u1, &v0, &v1)) continue;
    std::string name = k.name;
    if (name.rfind("NUMPAD", 0) == 0 && name.size() == 7) name = "NUM|" + name.substr(6);
    for (const auto& [from, to] : shorter)
      if (name == from) name = to;
    cap(u0, v0, name, Rgba{225, 225, 230, 255}, Rgba{20, 20, 30, 255});
  }
  // The pad's buttons in their first style.
  const char* pad[] = {"A", "B", "X", "Y", "LB", "RB", "LT", "RT", "BK", "ST", "LS", "RS"};
  for (int button = 0; button < 60; ++button) {
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    if (!PadGlyphCell0(button, &u0, &u1, &v0, &v1)) continue;
    cap(u0, v0, button < 12 ? pad[button] : std::to_string(button), Rgba{50, 50, 60, 255}, Rgba{240, 240, 240, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

// "system/cond1.itp" and "cond2.itp": sixteen icons each in a 4 x 4 grid,
// two letters on a dark plate. The first sheet holds the conditions (icons
// 0 to 10: poison, paralysis, heavy, flame, freeze, misfortune, curse and
// the defence, strength, HP and SP boosts); the second the attributes that
// item rows mark their values with: 16 to 23 for weapons (attack, drain,
// critical, SP, poison, paralysis, freeze, flame), 24 to 27 for armour
// (guard, vigour, critical, SP).
std::vector<uint8_t> SampleConditionSheet(bool attributes) {
  constexpr int kSide = 128, kCell = 32;
  static const char* const kConditions[16] = {"PO", "PA", "HV", "FL", "FR", "MI", "CU", "D+",
                                              "S+", "H+", "P+", "", "", "", "", ""};
  static const char* const kAttributes[16] = {"AT", "DR", "CR", "SP", "PO", "PA", "FR", "FL",
                                              "GD", "VG", "CR", "SP", "", "", "", ""};
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  for (int k = 0; k < 16; ++k) {
    const std::string mark = (attributes ? kAttributes : kConditions)[k];
    if (mark.empty()) continue;
    const int x = (k % 4) * kCell, y = (k / 4) * kCell;
    FillRect(pixels, kSide, x + 1, y + 1, x + kCell - 1, y + kCell - 1, Rgba{40, 40, 56, 230});
    PaintText(pixels, kSide, x + (kCell - TextWidth(mark, 2)) / 2, y + 9, mark, 2, 2, Rgba{240, 220, 150, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

}  // namespace

bool WriteSampleHudSheets(const std::string& folder) {
  if (!WriteFile(folder, "system/button.itp", ButtonSheet())) return false;
  // Plates in soft colours, the texel rectangles the HUD reads lying inside.
  auto sheet = [](int width, int height, Rgba ground, Rgba plate) {
    std::vector<Rgba> pixels(static_cast<size_t>(width * height), ground);
    FillRect(pixels, width, 0, 0, width, height / 4, plate);
    return Itp32(width, height, pixels);
  };
  return WriteFile(folder, "system/if_btl.itp", SampleBattleHudSheet()) &&
         WriteFile(folder, "system/if_mesen.itp", SampleMemberBannerSheet({"Leader", "Mage"})) &&
         WriteFile(folder, "system/system01.itp", SampleSystemSpriteSheet()) &&
         WriteFile(folder, "system/message.itp", SampleMessageFrameSheet()) &&
         WriteFile(folder, "system/sklicon2.itp", SampleSkillIconSheet()) &&
         WriteFile(folder, "system/cond1.itp", SampleConditionSheet(false)) &&
         WriteFile(folder, "system/cond2.itp", SampleConditionSheet(true)) &&
         WriteFile(folder, "system/if_win.itp", sheet(256, 128, Rgba{20, 30, 60, 220}, Rgba{180, 190, 230, 255})) &&
         WriteFile(folder, "system/itmicon1.itp", SampleItemIconSheet()) &&
         WriteFile(folder, "system/ascii2l.itp", SampleAsciiSheet());
}

namespace {

// A box with a border: the border's colour from (x0, y0) to (x1, y1), the
// inside `width` in from it.
void FramedRect(std::vector<Rgba>& pixels, int side, int x0, int y0, int x1, int y1, int width, Rgba border,
                Rgba inside) {
  FillRect(pixels, side, x0, y0, x1, y1, border);
  FillRect(pixels, side, x0 + width, y0 + width, x1 - width, y1 - width, inside);
}

// 1024 x 1024: a framed plate in (0, 0)-(96, 96) for nine-piece frames; the
// four 48 x 48 cursor corners in (384, 0)-(480, 96), each a bright bracket
// in its own corner of the cell, so that the four close round a button of
// 40 and more; the scroll bar's thumb in (1008, 976)-(1024, 1024); the
// marks of attack and guard.
std::vector<uint8_t> MenuCommonSheet() {
  constexpr int kSide = 1024, kArm = 20, kBar = 6;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  FramedRect(pixels, kSide, 0, 0, 96, 96, 4, Rgba{180, 190, 230, 255}, Rgba{20, 30, 60, 220});
  const Rgba ink{40, 24, 8, 255}, bright{255, 240, 170, 255};
  for (int corner = 0; corner < 4; ++corner) {
    const bool right = corner % 2 != 0, bottom = corner / 2 != 0;
    const int x = 384 + 48 * (corner % 2), y = 48 * (corner / 2);
    // The bracket's two arms from the cell's outer corner, dark-edged.
    const int ax = right ? x + 48 - kArm : x, ay = bottom ? y + 48 - kBar : y;
    const int bx = right ? x + 48 - kBar : x, by = bottom ? y + 48 - kArm : y;
    FramedRect(pixels, kSide, ax, ay, ax + kArm, ay + kBar, 1, ink, bright);
    FramedRect(pixels, kSide, bx, by, bx + kBar, by + kArm, 1, ink, bright);
    // The corner where they meet, without the edges between them.
    FillRect(pixels, kSide, bx + 1, ay + 1, bx + kBar - 1, ay + kBar - 1, bright);
  }
  FramedRect(pixels, kSide, 1010, 976, 1022, 1024, 2, Rgba{60, 60, 70, 255}, Rgba{225, 225, 235, 255});
  // The member status pane's marks before its attack and guard values, in
  // (496, 0)-(512, 32) and (496, 32)-(512, 64): a letter on a plate each.
  const Rgba mark{230, 200, 110, 255};
  FramedRect(pixels, kSide, 496, 2, 512, 30, 1, mark, Rgba{110, 40, 30, 255});
  FramedRect(pixels, kSide, 496, 34, 512, 62, 1, mark, Rgba{30, 60, 110, 255});
  PaintText(pixels, kSide, 498, 7, "A", 2, 3, mark);
  PaintText(pixels, kSide, 498, 39, "D", 2, 3, mark);
  return Itp32(kSide, kSide, pixels);
}

// A sheet with one plate in its top-left corner, the rest clear.
std::vector<uint8_t> MenuPartsSheet(int side, int plateX, int plateY, int plateWidth, int plateHeight, Rgba plate) {
  std::vector<Rgba> pixels(static_cast<size_t>(side * side), Rgba{0, 0, 0, 0});
  FillRect(pixels, side, plateX, plateY, plateX + plateWidth, plateY + plateHeight, plate);
  return Itp32(side, side, pixels);
}

// The words on the menus' button plates, in the order of their cells.
enum class Caption {
  kBack, kEquip, kSkills, kParty, kSystem, kItems, kMap, kDiary, kMemories, kSave, kLoad, kDelete, kSound, kKeys,
  kTitle, kSkip, kDefaults, kOk
};
constexpr const char* kCaptionWords[] = {"Back", "Equip", "Skills", "Party", "System", "Items", "Map",
                                         "Diary", "Memories", "Save", "Load", "Delete", "Sound", "Keys",
                                         "To title", "Skip", "Defaults", "OK"};
constexpr int kPlateWidth = 120, kPlateHeight = 40, kPlatesPerRow = 4;

// The texel corner of a caption's plate in "menu_mt2": below the plain
// plate of the sheet's first row, four to a row.
std::pair<int, int> CaptionCell(Caption caption) {
  const int i = static_cast<int>(caption);
  return {kPlateWidth * (i % kPlatesPerRow), kPlateHeight * (1 + i / kPlatesPerRow)};
}

// 512 x 512: the plain gold plate of 120 x 40 in the top left, and under it
// one plate for each caption with its word in dark ink.
std::vector<uint8_t> ButtonCaptionSheet() {
  constexpr int kSide = 512;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  const Rgba rim{150, 115, 45, 255}, gold{200, 170, 90, 255};
  FillRect(pixels, kSide, 0, 0, kPlateWidth, kPlateHeight, gold);
  for (size_t i = 0; i < std::size(kCaptionWords); ++i) {
    const auto [x, y] = CaptionCell(static_cast<Caption>(i));
    FramedRect(pixels, kSide, x, y, x + kPlateWidth, y + kPlateHeight, 3, rim, gold);
    const std::string_view word = kCaptionWords[i];
    PaintText(pixels, kSide, x + (kPlateWidth - TextWidth(word, 2)) / 2, y + 11, word, 2, 2, Rgba{50, 30, 5, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

// Where "menu_mt4" keeps the option screens' pieces, in texels.
constexpr int kTrackV = 64, kFillV = 80, kTrackWidth = 320, kTrackHeight = 12;
constexpr int kKnobU = 320, kKnobWidth = 24, kKnobHeight = 40;
constexpr int kRowPlateV = 112, kRowPlateWidth = 400, kRowPlateHeight = 56;
constexpr int kListBandV = 176, kListBandWidth = 444, kListBandHeight = 44;
constexpr int kStateBandV = 224, kStateBandWidth = 476, kStateBandHeight = 44;

// 512 x 512: the sample's second row plate in (0, 0)-(256, 64); a slider's
// groove and its gold fill, each 320 x 12; the knob of 24 x 40; a slate
// plate under each option row; the pale band of an extra option's row; the
// mid-grey band under a row of text states, on which their white (chosen),
// dark grey (other) and dark red (not open) words all read.
std::vector<uint8_t> OptionPartsSheet() {
  constexpr int kSide = 512;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  FillRect(pixels, kSide, 0, 0, 256, 64, Rgba{70, 40, 60, 220});
  FramedRect(pixels, kSide, 0, kTrackV, kTrackWidth, kTrackV + kTrackHeight, 2, Rgba{150, 150, 160, 255},
             Rgba{25, 25, 35, 255});
  FramedRect(pixels, kSide, 0, kFillV, kTrackWidth, kFillV + kTrackHeight, 2, Rgba{150, 110, 30, 255},
             Rgba{240, 200, 90, 255});
  FramedRect(pixels, kSide, kKnobU, kTrackV, kKnobU + kKnobWidth, kTrackV + kKnobHeight, 3, Rgba{40, 40, 50, 255},
             Rgba{235, 235, 245, 255});
  FramedRect(pixels, kSide, 0, kRowPlateV, kRowPlateWidth, kRowPlateV + kRowPlateHeight, 2,
             Rgba{160, 170, 190, 255}, Rgba{85, 95, 115, 230});
  FramedRect(pixels, kSide, 0, kListBandV, kListBandWidth, kListBandV + kListBandHeight, 2, Rgba{150, 130, 90, 255},
             Rgba{232, 222, 190, 255});
  FramedRect(pixels, kSide, 0, kStateBandV, kStateBandWidth, kStateBandV + kStateBandHeight, 2,
             Rgba{96, 104, 122, 255}, Rgba{128, 134, 150, 255});
  return Itp32(kSide, kSide, pixels);
}

// A button of the camp's rows or the party menu: a select button with its
// part id and its caption's plate, hit over its size; it glows while the
// cursor is on it and is darkened while it takes no input.
void CampButton(MenuLayoutWriter* w, const char* name, int partId, Caption caption, int x, int y) {
  namespace L = LayoutCol;
  const auto [u, v] = CaptionCell(caption);
  w->Part("SELECTBUTTON", name,
          {{L::kTexture, "mt2"}, {L::kX, std::to_string(x)}, {L::kY, std::to_string(y)}, {L::kWidth, "120"},
           {L::kHeight, "40"}, {L::kU, std::to_string(u)}, {L::kV, std::to_string(v)}, {L::kTexWidth, "120"},
           {L::kTexHeight, "40"}, {L::kFocusEffects, "1"}, {L::kReadyEffects, "1"},
           {L::kRotation, std::to_string(partId)}, {L::kHitRight, "120"}, {L::kHitBottom, "40"},
           {L::kAnchorX, "60"}, {L::kAnchorY, "20"}});
}

// The camp ("CAMPMENU") and the party menu ("PARTYCHARAMENU") with the
// party list, its columns and the mini list; nested blocks come first.
void SampleCampBlocks(MenuLayoutWriter* w) {
  namespace L = LayoutCol;
  w->Menu("SAMPLECHARAVIEW", "CChara2DView").End();
  w->Menu("SAMPLECHARAWND", "CChara2DViewWnd")
      .Part("SUBMENU", "CHARA2DVIEW", {{L::kTexture, "SAMPLECHARAVIEW"}, {L::kWidth, "140"}, {L::kHeight, "200"}})
      .End();
  w->Menu("SAMPLESTWINDOW", "CLargeCharaStatusWnd")
      .Part("BELT", "WINDOWBELT",
            {{L::kTexture, ""}, {L::kWidth, "140"}, {L::kHeight, "16"}, {L::kTexWidth, "8"}, {L::kTexHeight, "132"},
             {L::kFocusEffects, "7F007F7F"}})
      .End();
  w->Menu("SAMPLESTWND", "CLargeCharaStWndOya")
      .Part("SUBMENU", "STWINDOW", {{L::kTexture, "SAMPLESTWINDOW"}, {L::kWidth, "140"}, {L::kHeight, "60"}})
      .End();
  // The strip of the camp, and the party menu's list whose portrait frames
  // are its columns 112 to 117.
  for (const bool columns : {false, true}) {
    w->Menu(columns ? "SAMPLEPARTYLISTMENU" : "SAMPLEPARTYLIST", "CPartyList");
    for (int i = 0; i < 6; ++i) {
      MenuLayoutWriter::Cells cells = {{L::kTexture, "SAMPLECHARAWND"}, {L::kY, "60"}, {L::kWidth, "140"},
                                       {L::kHeight, "200"}};
      if (columns) {
        cells.push_back({L::kRotation, std::to_string(112 + i)});
        cells.push_back({L::kHitRight, "140"});
        cells.push_back({L::kHitBottom, "200"});
        cells.push_back({L::kAnchorX, "70"});
        cells.push_back({L::kAnchorY, "100"});
      }
      w->Part("SUBMENU", "CHARA2DVIEWWND" + std::to_string(i), cells);
      w->Part("SUBMENU", "LARGECHARASTWNDOYA" + std::to_string(i),
              {{L::kTexture, "SAMPLESTWND"}, {L::kY, "270"}, {L::kWidth, "140"}, {L::kHeight, "60"}});
    }
    w->End();
  }
  w->Menu("SAMPLEMINILIST", "CPartyMiniList");
  for (const char* dot : {"DOTFRAME", "VARODOT", "BRASKDOT", "SIVELDOT", "GARNDOT", "LUDMERRADOT", "ONELLADOT"})
    w->Part("IMAGE", dot, {{L::kTexture, "mt2"}, {L::kWidth, "16"}, {L::kHeight, "16"}, {L::kTexWidth, "16"},
                           {L::kTexHeight, "16"}});
  w->End();

  w->Menu("CAMPMENU", "CCampMenu", 0, 0, 960, 540, 0, 1)
      .Part("IMAGE", "BACKIMAGE",
            {{L::kTexture, "mt3"}, {L::kWidth, "960"}, {L::kHeight, "540"}, {L::kTexWidth, "256"},
             {L::kTexHeight, "64"}})
      .Part("SUBMENU", "PARTYLIST", {{L::kTexture, "SAMPLEPARTYLIST"}, {L::kX, "40"}, {L::kWidth, "880"},
                                     {L::kHeight, "340"}})
      .Part("SUBMENU", "PARTYMINILIST", {{L::kTexture, "SAMPLEMINILIST"}, {L::kX, "400"}, {L::kY, "20"}});
  const struct {
    const char* name;
    int partId;
    Caption caption;
  } buttons[] = {{"EQUIPBTN", 5, Caption::kEquip},    {"SKILLBTN", 6, Caption::kSkills},
                 {"PARTYBTN", 7, Caption::kParty},    {"SYSTEMBTN", 8, Caption::kSystem},
                 {"ITEMBTN", 9, Caption::kItems},     {"MAPBTN", 10, Caption::kMap},
                 {"DIARYBTN", 11, Caption::kDiary},   {"MEMORYBTN", 12, Caption::kMemories},
                 {"EXITBTN", 1, Caption::kBack}};
  // Two rows of five, 110 apart: the cursor's search weighs a row's
  // sideways offset, so past a button that takes no input (Party alone,
  // say) it goes on along the row rather than down a row.
  int at = 0;
  for (const auto& b : buttons) {
    CampButton(w, b.name, b.partId, b.caption, 60 + 140 * (at % 5), 360 + 110 * (at / 5));
    ++at;
  }
  w->End();

  w->Menu("PARTYCHARAMENU", "CPartyChara", 0, 0, 960, 540, 0, 1)
      .Part("SUBMENU", "PARTYLIST", {{L::kTexture, "SAMPLEPARTYLISTMENU"}, {L::kWidth, "960"}, {L::kHeight, "340"}});
  CampButton(w, "EXITBTN", 1, Caption::kBack, 800, 470);
  w->End();
}

// A TEXT part: the word at (x, y) in the colour, at the glyph size.
void Label(MenuLayoutWriter* w, const std::string& name, const std::string& word, int x, int y,
           const char* colour = "FFFFFFFF", const char* size = "26") {
  namespace L = LayoutCol;
  w->Part("TEXT", name,
          {{L::kTexture, word}, {L::kX, std::to_string(x)}, {L::kY, std::to_string(y)}, {L::kRotation, colour},
           {L::kHitLeft, size}, {L::kHitTop, "1"}});
}

// An IMAGE part of "menu_mt4": its texels (u, v) to (u + texWidth, v +
// texHeight) drawn over (x, y) to (x + width, y + height). A part whose
// name other windows share takes over from none and is taken over by none
// (take-over flags 3): each of the sound options' three sliders keeps its
// own knob.
void OptionPiece(MenuLayoutWriter* w, const std::string& name, int x, int y, int width, int height, int u, int v,
                 int texWidth, int texHeight, bool shared = false, const char* partValue = "") {
  namespace L = LayoutCol;
  w->Part("IMAGE", name,
          {{L::kTexture, "mt4"}, {L::kX, std::to_string(x)}, {L::kY, std::to_string(y)},
           {L::kWidth, std::to_string(width)}, {L::kHeight, std::to_string(height)}, {L::kU, std::to_string(u)},
           {L::kV, std::to_string(v)}, {L::kTexWidth, std::to_string(texWidth)},
           {L::kTexHeight, std::to_string(texHeight)}, {L::kTakeOver, shared ? "3" : ""}, {L::kPartValue, partValue}});
}

// The system menu ("SYSTEMMENU"), the sound options ("SOUNDOPTMENU") and
// the extra options ("EXOPTIONMENU") with its list and rows; nested blocks
// come first. The help caption lies along the bottom, wide enough for the
// longest help line.
void SampleSystemBlocks(MenuLayoutWriter* w) {
  namespace L = LayoutCol;
  w->Menu("SAMPLECAPTION", "CItemCaption");
  OptionPiece(w, "CAPTIONPLATE", -16, -10, 912, 84, 0, kRowPlateV, kRowPlateWidth, kRowPlateHeight);
  w->End();
  // A slider: the groove, the fill that grows with the value and the knob,
  // whose track ends where its right edge meets the groove's.
  w->Menu("SAMPLESLIDER", "CSliderMenu");
  OptionPiece(w, "SLIDERBACK", 0, 14, kTrackWidth, kTrackHeight, 0, kTrackV, kTrackWidth, kTrackHeight, true);
  OptionPiece(w, "SLIDERBACK2", 0, 14, 8, kTrackHeight, 0, kFillV, 8, kTrackHeight, true);
  OptionPiece(w, "SLIDER", 0, 0, kKnobWidth, kKnobHeight, kKnobU, kTrackV, kKnobWidth, kKnobHeight, true, "296");
  w->End();
  // The text states: one label for each choice, coloured by the menu.
  w->Menu("SAMPLEAISTATE", "CTextStateMenu");
  Label(w, "ATTACK", "Attack", 0, 6);
  Label(w, "EVADE", "Evade", 150, 6);
  w->End();
  w->Menu("SAMPLEDIFFICULTYSTATE", "CTextStateMenu");
  Label(w, "EASY", "Easy", 0, 6);
  Label(w, "NORMAL", "Normal", 100, 6);
  Label(w, "HARD", "Hard", 220, 6);
  Label(w, "NIGHTMARE", "Nightmare", 310, 6);
  w->End();
  // A row of the extra options: its pale band from 48 left of the row (the
  // row's touch area), where the list writes the option's name, to the
  // value's end. Its parts glide from no namesake: the ten rows share
  // their names.
  w->Menu("EXOPTIONLISTBTNMENU", "CDiaryListBtnMenu")
      .Part("IMAGE", "DIARYLISTBTN",
            {{L::kTexture, "mt4"}, {L::kX, "-48"}, {L::kY, "2"}, {L::kWidth, std::to_string(kListBandWidth)},
             {L::kHeight, std::to_string(kListBandHeight)}, {L::kV, std::to_string(kListBandV)},
             {L::kTexWidth, std::to_string(kListBandWidth)}, {L::kTexHeight, std::to_string(kListBandHeight)},
             {L::kTakeOver, "3"}})
      .End();
  // Rows show within the list's seven lines and fade out above and below
  // them; the bands reach 48 left of the list.
  w->Menu("SAMPLEEXOPTIONLIST", "CDiaryListMenu", -80, 0, 520, 336, 0, 1).End();
  const MenuLayoutWriter::Cells caption = {{L::kTexture, "SAMPLECAPTION"}, {L::kX, "40"}, {L::kY, "450"},
                                           {L::kWidth, "880"}, {L::kHeight, "70"}};

  // Its own pane, the camp's back image, lies over the camp's buttons as
  // they fade out behind it.
  w->Menu("SYSTEMMENU", "CSystemMenu", 0, 0, 960, 540, 0, 1)
      .Part("IMAGE", "SYSTEMBACK",
            {{L::kTexture, "mt3"}, {L::kWidth, "960"}, {L::kHeight, "540"}, {L::kTexWidth, "256"},
             {L::kTexHeight, "64"}})
      .Part("IMAGE", "SYSTEMPANE",
            {{L::kTexture, "mt3"}, {L::kWidth, "960"}, {L::kHeight, "540"}, {L::kTexWidth, "256"},
             {L::kTexHeight, "64"}});
  const struct {
    const char* name;
    int partId;
    Caption caption;
  } buttons[] = {{"SAVEBTN", 20, Caption::kSave},   {"LOADBTN", 21, Caption::kLoad},
                 {"DELETEBTN", 24, Caption::kDelete}, {"SOUNDBTN", 22, Caption::kSound},
                 {"CONFIGBTN", 23, Caption::kKeys}, {"TITLEBTN", 25, Caption::kTitle},
                 {"SKIPBTN", 26, Caption::kSkip},   {"EXITBTN", 1, Caption::kBack}};
  int at = 0;
  for (const auto& b : buttons) CampButton(w, b.name, b.partId, b.caption, 80, 40 + 50 * at++);
  w->Part("SUBMENU", "ITEMCAPTION", caption).End();

  // Each row on its plate: the row's name, then its slider or its choices.
  w->Menu("SOUNDOPTMENU", "CSoundOptionMenu", 0, 0, 960, 540, 0, 1);
  const struct {
    const char* name;
    const char* label;
    const char* block;
    int partId;
    int width;
  } rows[] = {{"BGMSLIDER", "Music", "SAMPLESLIDER", 118, kTrackWidth},
              {"SESLIDER", "Sound effects", "SAMPLESLIDER", 119, kTrackWidth},
              {"VOICESLIDER", "Voices", "SAMPLESLIDER", 120, kTrackWidth},
              {"AISTATE", "Party orders", "SAMPLEAISTATE", 121, 460},
              {"DIFFICULTSTATE", "Difficulty", "SAMPLEDIFFICULTYSTATE", 122, 460}};
  at = 0;
  for (const auto& r : rows) {
    const int y = 40 + 64 * at++;
    const std::string width = std::to_string(r.width);
    OptionPiece(w, std::string(r.name) + "PLATE", 60, y - 8, 760, kRowPlateHeight, 0, kRowPlateV, kRowPlateWidth,
                kRowPlateHeight);
    Label(w, std::string(r.name) + "NAME", r.label, 80, y + 6);
    if (std::string(r.block) != "SAMPLESLIDER")
      OptionPiece(w, std::string(r.name) + "BAND", 312, y - 2, kStateBandWidth, kStateBandHeight, 0, kStateBandV,
                  kStateBandWidth, kStateBandHeight);
    w->Part("SUBMENU", r.name,
            {{L::kTexture, r.block}, {L::kX, "320"}, {L::kY, std::to_string(y)}, {L::kWidth, width},
             {L::kHeight, "40"}, {L::kRotation, std::to_string(r.partId)}, {L::kHitRight, width},
             {L::kHitBottom, "40"}, {L::kAnchorX, "20"}, {L::kAnchorY, "20"}});
  }
  // The cursor's first step finds the top-left row: the music.
  CampButton(w, "DEFAULTBTN", 27, Caption::kDefaults, 320, 370);
  CampButton(w, "EXITBTN", 1, Caption::kBack, 480, 370);
  // The extra options open from here by the next-page key alone: say so.
  Label(w, "EXOPTIONNOTE", "E: display options", 640, 376, "FFB0C0E0", "20");
  w->Part("SUBMENU", "ITEMCAPTION", caption).End();

  // The list keeps the cursor; the menu keeps no focus of its own.
  w->Menu("EXOPTIONMENU", "CExOptionMenu", 0, 0, 960, 540)
      .Part("SUBMENU", "EXOPTIONLIST",
            {{L::kTexture, "SAMPLEEXOPTIONLIST"}, {L::kX, "120"}, {L::kY, "60"}, {L::kWidth, "444"},
             {L::kHeight, "336"}, {L::kHitLeft, "-48"}, {L::kHitRight, "396"}, {L::kHitBottom, "336"},
             {L::kPartValue, "8"}});
  CampButton(w, "DEFAULTBTN", 27, Caption::kDefaults, 600, 60);
  CampButton(w, "EXITBTN", 1, Caption::kBack, 760, 60);
  w->Part("SUBMENU", "ITEMCAPTION", caption).End();
}

MenuLayoutWriter SampleMenuTable() {
  namespace L = LayoutCol;
  MenuLayoutWriter w;
  w.Tex("com", "system/menucom").Tex("mt1", "system/menu_mt1").Tex("mt2", "system/menu_mt2");
  w.Tex("mt3", "system/menu_mt3").Tex("mt4", "system/menu_mt4");
  w.Menu(kSampleMenuBlock, "", 0, 0, 960, 540, 0, 1)
      .Part("WINDOW", "frame",
            {{L::kTexture, "com"}, {L::kX, "240"}, {L::kY, "120"}, {L::kWidth, "480"}, {L::kHeight, "340"},
             {L::kTexWidth, "96"}, {L::kTexHeight, "96"}, {L::kFocusEffects, "C0203050"}, {L::kReadyEffects, "2"},
             {L::kRotation, "2"}, {L::kHitLeft, "32"}, {L::kHitTop, "64"}, {L::kHitRight, "32"},
             {L::kHitBottom, "64"}})
      .Part("IMAGE", "plate",
            {{L::kTexture, "mt1"}, {L::kX, "316"}, {L::kY, "136"}, {L::kWidth, "328"}, {L::kHeight, "40"},
             {L::kV, "192"}, {L::kTexWidth, "328"}, {L::kTexHeight, "40"}, {L::kAppear, "2"}})
      .Part("TEXT", "caption",
            {{L::kTexture, "Sample menu"}, {L::kX, "330"}, {L::kY, "144"}, {L::kWidth, "300"}, {L::kU, "1"},
             {L::kAppear, "1"}, {L::kRotation, "FFFFF0C8"}, {L::kHitLeft, "24"}, {L::kHitTop, "1"}})
      .Part("SUBMENU", "rows",
            {{L::kTexture, kSampleMenuRows}, {L::kX, "256"}, {L::kY, "190"}, {L::kWidth, "448"}, {L::kHeight, "140"},
             {L::kU, "8"}, {L::kV, "8"}})
      .Part("BUTTON", "ok",
            {{L::kTexture, "mt2"}, {L::kX, "420"}, {L::kY, "350"}, {L::kWidth, "120"}, {L::kHeight, "40"},
             {L::kU, std::to_string(CaptionCell(Caption::kOk).first)},
             {L::kV, std::to_string(CaptionCell(Caption::kOk).second)}, {L::kTexWidth, "120"},
             {L::kTexHeight, "40"}, {L::kFocusEffects, "1"}, {L::kRotation, "1"},
             {L::kHitRight, "120"}, {L::kHitBottom, "40"}})
      .Part("BELT", "band",
            {{L::kTexture, "Kestrova"}, {L::kX, "240"}, {L::kY, "410"}, {L::kWidth, "480"}, {L::kHeight, "32"},
             {L::kU, "16"}, {L::kV, "4"}, {L::kTexWidth, "32"}, {L::kTexHeight, "448"}, {L::kFocusEffects, "80000000"},
             {L::kRotation, "FFFFFFFF"}, {L::kHitLeft, "16"}, {L::kHitTop, "1"}})
      .End();
  w.Menu(kSampleMenuRows)
      .Part("IMAGE", "row1",
            {{L::kTexture, "mt3"}, {L::kWidth, "448"}, {L::kHeight, "60"}, {L::kTexWidth, "256"}, {L::kTexHeight, "64"}})
      .Part("IMAGE", "row2",
            {{L::kTexture, "mt4"}, {L::kY, "70"}, {L::kWidth, "448"}, {L::kHeight, "60"}, {L::kTexWidth, "256"},
             {L::kTexHeight, "64"}})
      .End();
  SampleCampBlocks(&w);
  SampleSystemBlocks(&w);
  SampleScreenBlocks(&w);
  return w;
}

}  // namespace

bool WriteSampleMenus(const std::string& folder) {
  return WriteInEachLanguage(folder, "text/menudef.tbb", SampleMenuTable().Image().Bytes()) &&
         WriteInEachLanguage(folder, "system/menucom.itp", MenuCommonSheet()) &&
         WriteInEachLanguage(folder, "system/menu_mt1.itp",
                             MenuPartsSheet(512, 0, 192, 328, 40, Rgba{60, 80, 140, 230})) &&
         WriteInEachLanguage(folder, "system/menu_mt2.itp", ButtonCaptionSheet()) &&
         WriteInEachLanguage(folder, "system/menu_mt3.itp", MenuPartsSheet(256, 0, 0, 256, 64, Rgba{40, 70, 60, 220})) &&
         WriteInEachLanguage(folder, "system/menu_mt4.itp", OptionPartsSheet());
}

bool WriteSampleDiary(const std::string& folder) {
  DiaryTableWriter story;
  story.Comment(" stories").Story("1", "Departure", "Spring").Line("1", "We left the harbour.").Line("", "It rained.");
  story.StoryEnd().Story("2", "The caves", "Summer").Line("2", "Into the dark.").StoryEnd();
  DiaryTableWriter quest;
  quest.Quest({{1, "2001"}, {2, "1"}, {3, "Mayor"}, {4, "100 gold"}, {5, "Slimes"}, {6, "Slime hunt"}})
      .Detail("Slimes block the road.")
      .QuestState()
      .Line("2001", "Taken on.")
      .QuestEnd();
  quest.Quest({{1, "2002"}, {2, "2"}, {3, "Smith"}, {4, "Ore"}, {5, "Ore run"}, {6, "Bring ore"}})
      .Detail("The smith needs ore.")
      .QuestState()
      .QuestEnd();
  DiaryTableWriter monsters;
  // Each monster once, by its kind's code: the list names a monster by its
  // status record.
  monsters.Area("Meadow").Monster("e0101", "Red Slime", "1", "A soft foe.").Area("Arena");
  monsters.Monster("e0103", "Horn Beetle", "2", "It charges horn first.")
      .Monster("e0950", "Blue Wisp", "3", "A cold light that drifts.")
      .Monster("b000", "Arena Golem", "4", "The arena's stone keeper.");
  DiaryTableWriter materials;
  materials.Group("Minerals").Material("2", "Dug from the rock.").Group("Plants").Material("1", "A healing leaf.");
  DiaryTableWriter manual;
  manual.Manual("manual/move", "1", "Moving").Manual("manual/fight", "1", "Fighting");
  DiaryTableWriter records;
  // Kind 0 is the play time (hours, minutes, seconds), kind 17 the most
  // money held.
  records.Record("0", "0", "16", "Play time", "200", "%d:%02d:%02d")
      .Record("0", "17", "16", "Most money", "200", "%d G");
  DiaryTableWriter memory;
  memory.Memory("Departure", "1", "ev_depart", "Leaving home", "30", "30", "0");
  memory.Memory("Slime king", "2", "ev_slime", "A boss fight", "30", "30", "1");
  const std::pair<const char*, const DiaryTableWriter*> tables[] = {
      {"text/diary.tbb", &story},       {"text/quest.tbb", &quest},   {"text/monslib.tbb", &monsters},
      {"text/matlib.tbb", &materials},  {"text/manual.tbb", &manual}, {"text/record.tbb", &records},
      {"text/memory.tbb", &memory}};
  for (const auto& [relative, writer] : tables)
    if (!WriteInEachLanguage(folder, relative, writer->Image().Bytes())) return false;
  const std::string header = "#include \"inc/sample.h\"\r\n";
  return WriteInEachLanguage(folder, "script/inccc3.scp", std::vector<uint8_t>(header.begin(), header.end()));
}

namespace {

// What a sample map places: its prop groups' model paths and its object
// list.
struct SampleObjects {
  std::vector<std::string> motionScripts;  // the definition files its characters bind
  std::vector<std::string> propGroups;
  std::vector<ArbObject> list;
  std::vector<ArbPopEntry> pops;  // after the objects, whose kinds they take
};

// A node the field collides with but never shows: collision and hidden.
MapNodeSpec HiddenCollision(const std::string& name, std::vector<CollisionFace> faces) {
  return MapCollision(name, std::move(faces), kSampleHiddenNode);
}

// A room of the sample maps: a textured floor over x -6..6 and y -6..18
// ringed by a low wall, with the extra nodes standing on it. Collision is
// the hidden "@CA_" nodes (walls 4 high, above the low wall one sees);
// "@CL_" bounds the camera's look-at point, "@DLight" lights it and the
// "MAP" node is the minimap's picture of the room, seen only from above in
// the minimap (the file names the nodes without the "@").
ByteVector SampleRoom(const std::string& name, std::vector<MapNodeSpec> extra, std::vector<MapNodeSpec> grounds) {
  constexpr float kX0 = -6, kX1 = 6, kY0 = -6, kY1 = 18, kTop = 4, kLow = 0.8f, kThick = 0.4f;
  std::vector<MapNodeSpec> nodes = {MapSurface("floor", "smp_floor", FloorFaces(kX0, kY0, kX1, kY1, 0))};
  std::vector<CollisionFace> low;
  for (const std::array<float, 4>& w : {std::array<float, 4>{kX0 - kThick, kY0 - kThick, kX0, kY1 + kThick},
                                        std::array<float, 4>{kX1, kY0 - kThick, kX1 + kThick, kY1 + kThick},
                                        std::array<float, 4>{kX0, kY0 - kThick, kX1, kY0},
                                        std::array<float, 4>{kX0, kY1, kX1, kY1 + kThick}})
    for (const CollisionFace& f : StepFaces(w[0], w[1], w[2], w[3], 0, kLow)) low.push_back(f);
  nodes.push_back(MapSurface("wall", "smp_wall", low));
  for (MapNodeSpec& node : extra) nodes.push_back(std::move(node));
  nodes.push_back(SampleMinimapPicture(kX0, kY0, kX1, kY1, 0, {110, 120, 100}));
  std::vector<CollisionFace> walls = WallFaces(kX0, kY0, kY1, 0, kTop);
  for (const CollisionFace& f : WallFaces(kX1, kY0, kY1, 0, kTop)) walls.push_back(f);
  // The walls across y: the x walls turned a quarter about z.
  for (const float y : {kY0, kY1})
    for (const CollisionFace& f : WallFaces(0, kX0, kX1, 0, kTop)) {
      CollisionFace turned = f;
      for (Vec4& v : turned.v) v = Vec4{v.y, y, v.z, v.w};
      walls.push_back(turned);
    }
  MapNodeSpec light = MapNode("DLight", 0);
  light.light = std::array<float, 4>{0.8f, 0.8f, 0.75f, 1.0f};
  for (MapNodeSpec node : {HiddenCollision("CA_floor", FloorFaces(kX0, kY0, kX1, kY1, 0)),
                           HiddenCollision("CA_wall", walls),
                           HiddenCollision("CL_room", AreaBoxFaces(kX0, kY0, kX1, kY1, 0, kTop)), light})
    nodes.push_back(std::move(node));
  for (MapNodeSpec& ground : grounds) nodes.push_back(std::move(ground));
  return MapModelFile(MapNode(name, 0, std::move(nodes)));
}

// The arrangement of a sample map: its model, its number, the shadow range,
// no fog and the arrival event of the system script named as the map.
std::vector<uint8_t> SampleArrangement(const std::string& name, uint32_t number, const SampleObjects& objects) {
  ArbMapInfo info;
  info.number = number;
  ArbWriter arb;
  arb.Model("map/" + name + "/" + name + ".it3", "-", 0, 0, 0)
      .MapInfo(info)
      .Shadow(16.0f, 200.0f)
      .Fog(0, {});
  if (!objects.motionScripts.empty()) arb.MotionScripts(objects.motionScripts);
  if (!objects.propGroups.empty()) arb.PropGroups(objects.propGroups);
  if (!objects.list.empty()) arb.PointLights(0x808080).Objects(objects.list);
  if (!objects.pops.empty()) arb.PopEntries(objects.pops);
  arb.Arrival("system:" + name).End();
  return arb.Bytes();
}

// smp01's objects, off the leader's path north along x 0 except the event
// box across it at y 5 to 7, and the monster south of the start: display
// numbers 1 to 7 in this order.
SampleObjects FirstMapObjects() {
  SampleObjects o;
  o.motionScripts = {"chr/e0101.mtd", "chr/n0101.mtd"};
  o.propGroups = {"map/smp01/bush.it3"};
  const auto add = [&o](const ArbObject& e) { o.list.push_back(e); };
  // The chest and the walker stand within reach of the south-west corner,
  // where walls stop a walk whatever its pace; the chest is the nearer. The
  // walker's type name is the name its words and prompts show.
  add(ArbEntry(0x10).S(0, "chest").F(6, -4).F(7, -5).F(8, 0).F(9, 90).S(11, SampleObjectModel("tbox")).S(12, "-")
          .I(1, 134).I(2, 1).I(3, 600).I(4, 0).I(5, -1));
  add(ArbEntry(0x20).S(0, "gate").F(6, -4).F(7, 3).F(8, 0).F(9, 0).S(11, SampleObjectModel("gate")).S(12, "-")
          .I(1, 2).I(2, -1).I(3, -1).I(4, 0).I(5, -1));
  add(ArbEntry(0x08).S(0, "lever").S(2, "LEVER").F(4, 4).F(5, 9).F(6, 0).F(7, 0).S(9, SampleObjectModel("lever"))
          .I(3, 0));
  add(ArbEntry(0x40).S(0, "warp").F(2, -4).F(3, 9).F(4, 0).F(5, 0).S(7, SampleObjectModel("warppt")).I(1, 0));
  add(ArbEntry(0x100).S(0, "path").S(1, "CEventBox").F(2, -5).F(3, 5).F(4, -1).F(5, 5).F(6, 7).F(7, 3).I(8, 0)
          .S(9, "system:smp01path"));
  add(ArbEntry(0x02).S(0, "walker").S(1, "Walker").S(2, "----").F(4, -4).F(5, -3.5f).F(6, 0).F(7, 180)
          .S(9, "n0101:n0101").S(12, "system:walker"));
  add(ArbEntry(0x300000).S(0, "bush").F(1, -5).F(2, 16).F(3, 0).I(4, 1).I(5, 0).I(6, 0).I(7, 0).I(8, -1)
          .I(9, 0).I(10, -1).I(11, 0));
  add(ArbEntry(0x200000).S(0, "CA_grass").S(1, "smp01/bush.it3").S(2, "smp01/bush.it3").S(3, "smp01/bush.it3")
          .F(4, 1).F(5, 1).F(7, 4).F(8, 4).I(6, 0).I(9, -1).I(10, 0).I(11, -1).I(12, -1).F(13, 0.5f));
  // A monster of the kind e0101 south of the leader's start, facing it.
  add(ArbEntry(0x04).S(0, "slime").S(2, "e0101").F(4, kSampleMonsterAt[0]).F(5, kSampleMonsterAt[1]).F(6, 0)
          .F(7, 0).S(9, "e0101:e0101"));
  add(ArbEntry(0x600000).S(0, "lamp").S(1, "DLight").F(2, 6).I(5, 1).F(3, 0.5f).F(4, 1).F(6, 1).I(9, 0)
          .I(13, 0).F(15, 1).F(16, 0.8f).F(17, 0.5f).S(18, "MDEN").F(19, 2));
  AddSampleFirstMapExtras(&o.motionScripts, &o.list);
  return o;
}

// smp02's event box across the way north of the arrival, short of the
// pillar: the second member joins the party there. Random monsters of the
// slime's kind pop near the party (one at a time, every spawn pass), with
// the limits a map without its own gets; a slime stands in the far corner.
SampleObjects SecondMapObjects() {
  SampleObjects o;
  o.motionScripts = {"chr/e0101.mtd"};
  o.list.push_back(ArbEntry(0x100).S(0, "join").S(1, "CEventBox").F(2, -3.5f).F(3, 3).F(4, -1).F(5, 5).F(6, 7)
                       .F(7, 3).I(8, 0).S(9, "system:smp02join"));
  o.list.push_back(ArbEntry(0x04).S(0, "slime").S(2, "e0101").F(4, kSampleCornerMonsterAt[0])
                       .F(5, kSampleCornerMonsterAt[1]).F(6, 0).F(7, 180).S(9, "e0101:e0101"));
  ArbPopEntry pop;
  pop.names[0] = "e0101";
  pop.names[2] = "e0101";
  for (int32_t phase = 0; phase < 4; ++phase) {
    pop.words[2 + 2 * phase] = 1;     // one alive at once
    pop.words[3 + 2 * phase] = 1000;  // per mille: every pass
  }
  pop.words[10] = 300;  // ticks before a fallen one may pop again
  o.pops = {pop};
  AddSampleSecondMapExtras(&o.motionScripts, &o.list);
  return o;
}

bool WriteSampleMap(const std::string& folder, const std::string& name, uint32_t number,
                    std::vector<MapNodeSpec> extra, const std::vector<EntrySpec>& entries,
                    const SampleObjects& objects = {}, std::vector<MapNodeSpec> grounds = {}) {
  const std::string map = "map/" + name + "/" + name;
  return WriteFile(folder, map + ".it3", SampleRoom(name, std::move(extra), std::move(grounds))) &&
         WriteInEachLanguage(folder, map + ".arb", SampleArrangement(name, number, objects)) &&
         WriteFile(folder, "map/entry/" + name + ".ent", EntFile(entries)) && WriteFile(folder, map + ".evb", EvbFile({}));
}

}  // namespace

bool WriteSampleMaps(const std::string& folder) {
  // smp01: the party starts at the origin; entry 1, the exit to smp02's
  // entry 0, lies across the room's north end and starts disabled.
  EntrySpec start{.name = "start"};
  EntrySpec exit{.name = "to_smp02", .enabled = 0, .centre = {0, 14, 0}, .halfX = 5, .halfY = 1, .height = 3,
                 .targetMap = "smp02", .targetEntry = 0};
  // smp01's sign in its north-east corner, hidden by the event box's event.
  MapNodeSpec sign = MapNode("sign", 0);
  sign.texture = "smp_pillar";
  sign.triangles = StepFaces(5, 16, 6, 17, 0, 1);
  // smp02: the party arrives at entry 0, which faces north (an arrival
  // walks out along the entry's angle turned half round); a pillar stands
  // north of it.
  EntrySpec arrive{.name = "arrive", .angle = 3.14159265f};
  MapNodeSpec pillar = MapNode("pillar", 0);
  pillar.texture = "smp_pillar";
  pillar.triangles = StepFaces(-1, 8, 1, 10, 0, 3);
  if (!WriteFile(folder, "smp_floor.itp", FloorTiles()) || !WriteFile(folder, "smp_wall.itp", WallBricks()) ||
      !WriteFile(folder, "smp_pillar.itp", PlainItp(Rgba{150, 140, 120, 255})) ||
      !WriteFile(folder, "map/smp01/bush.it3", MapModelFile(MapNode("bush", 0))) ||
      !WriteSampleMap(folder, "smp01", 1, {sign}, {start, exit}, FirstMapObjects(),
                      {HiddenCollision("CA_grass", FloorFaces(3, -5, 5, -3, 0))}) ||
      !WriteSampleMap(folder, "smp02", 2, {pillar}, {arrive, SampleBackExit()}, SecondMapObjects()))
    return false;
  // The system script: a new game loads smp01 and hands the field to the
  // player (the start's stop bits 0x137 cleared); smp01's arrival names the
  // place (saves show it) and opens its exit, and its event box on the path
  // north hides its sign; arriving on smp02 names it and hides its pillar.
  const AssembledScript script =
      AssembleScript(ScriptContext{},
                     WithSampleEvents(
                         {{"gamestart", SampleStartingKit() + "LoadArg(\"map/smp01/smp01.arg\") ResetStopFlag(311)"},
                          {"smp01", "SetPlaceName(\"Green Hall\") EntryOn(1, 1)"},
                          {"smp01path", "SetFlag(int:300, int:1) MapHide(\"sign\", 0)"},
                          {"smp02", "SetPlaceName(\"Pillar Hall\") MapHide(\"pillar\", 0)"},
                          {"smp02join", "SetFlag(int:413, int:1) SetFlag(int:414, int:1) JoinParty(1)"}}));
  // The maps' names by number, which the big map shows as its title.
  const TbbImage names =
      MakeTbb({{"Id", "Name", "Short"}, {"1", "Green Hall", "smp01"}, {"2", "Pillar Hall", "smp02"}, {"3", "Arena", "smp03"}});
  return script.Ok() && WriteInEachLanguage(folder, "script/system.bin", script.bytes) &&
         WriteInEachLanguage(folder, "text/mapname.tbb", names.Bytes());
}

bool WriteSampleData(const std::string& folder) {
  for (const auto& [relative, bytes] : SampleSoundFiles())
    if (!WriteFile(folder, relative, bytes)) return false;
  return WriteSampleEffects(folder) && WriteSampleScriptsAndTexts(folder) && WriteSampleFonts(folder) &&
         WriteSampleTitle(folder) && WriteSampleMovies(folder) && WriteSampleShaders(folder, MeshConstants::kGame) &&
         WriteSampleTables(folder) && WriteSampleCharacters(folder) && WriteSampleFieldObjects(folder) &&
         WriteSampleMonsterKind(folder) && WriteSampleInput(folder) && WriteSamplePuzzles(folder) &&
         WriteSampleHudSheets(folder) && WriteSampleSaveIcons(folder) && WriteSampleMenus(folder) &&
         WriteSampleDiary(folder) && WriteSampleMaps(folder) && WriteSampleItems(folder) &&
         WriteSampleScreenSheets(folder) && WriteSampleArena(folder) && WriteSamplePlayInputs(folder);
}
