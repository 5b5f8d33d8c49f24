#include "tests/support/sample_data.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/efx_writer.h"
#include "tests/support/font_writer.h"
#include "tests/support/game_table_writer.h"
#include "tests/support/input_script_writer.h"
#include "tests/support/model_writer.h"
#include "platform/movie/encode.h"
#include "tests/support/puzzle_writer.h"
#include "tests/support/movie_writer.h"
#include "tests/support/shader_writer.h"
#include "tests/support/sound_table_writer.h"
#include "tests/support/table_writer.h"
#include "tests/support/text_code_writer.h"
#include "tests/support/texture_writer.h"

namespace {

constexpr const char* kLanguages[] = {"en", "ja"};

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

bool WriteInEachLanguage(const std::string& folder, const std::string& relative, const std::vector<uint8_t>& bytes) {
  for (const char* language : kLanguages)
    if (!WriteFile(folder, std::string("lang/") + language + "/" + relative, bytes)) return false;
  return true;
}

// A 32-bit linear ITP image of the pixels.
std::vector<uint8_t> Itp32(int width, int height, const std::vector<Rgba>& pixels) {
  ItpSpec spec;
  spec.word = ItpWord(kItpKind32, false, 0);
  spec.width = width;
  spec.height = height;
  for (const Rgba& p : pixels) spec.pixels.insert(spec.pixels.end(), {p.b, p.g, p.r, p.a});
  return WriteItp(spec);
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

// 16 x 16: a soft white dot, opaque in the middle and clear at the edge,
// for the rain, snow and spore particles.
std::vector<uint8_t> WeatherDot() {
  constexpr int kSide = 16;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{255, 255, 255, 0});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int dx = 2 * x + 1 - kSide, dy = 2 * y + 1 - kSide;
      const int d2 = dx * dx + dy * dy;  // in half texels, at most 450
      pixels[static_cast<size_t>(y * kSide + x)].a = static_cast<uint8_t>(d2 >= 256 ? 0 : 255 - d2);
    }
  return Itp32(kSide, kSide, pixels);
}

void FillRect(std::vector<Rgba>& pixels, int width, int x0, int y0, int x1, int y1, Rgba colour) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y * width + x)] = colour;
}

// 256 x 256: the entry plate in the top left (128 x 24), and from row 32 on
// sixteen-row label strips, the chosen form in the left half and the other
// in the right, each a bar as long as its row number says.
std::vector<uint8_t> IconSheet() {
  constexpr int kSide = 256;
  std::vector<Rgba> pixels(kSide * kSide, Rgba{0, 0, 0, 0});
  FillRect(pixels, kSide, 0, 0, 128, 24, Rgba{40, 60, 110, 200});
  FillRect(pixels, kSide, 2, 2, 126, 22, Rgba{70, 100, 170, 220});
  for (int row = 2; row < 9; ++row) {
    const int top = row * 16;
    const int length = 40 + 8 * row;
    FillRect(pixels, kSide, 8, top + 4, 8 + length, top + 12, Rgba{255, 240, 200, 255});
    FillRect(pixels, kSide, 136, top + 4, 136 + length, top + 12, Rgba{150, 150, 160, 255});
  }
  return Itp32(kSide, kSide, pixels);
}

// 512 x 32: a band that fades out toward both ends.
std::vector<uint8_t> FooterSheet() {
  constexpr int kWidth = 512, kHeight = 32;
  std::vector<Rgba> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int edge = std::min(x, kWidth - 1 - x);
      const auto alpha = static_cast<uint8_t>(std::min(255, edge * 2));
      const bool line = y >= 12 && y < 20;
      pixels.push_back(line ? Rgba{220, 220, 230, alpha} : Rgba{0, 0, 0, static_cast<uint8_t>(alpha / 2)});
    }
  return Itp32(kWidth, kHeight, pixels);
}

std::vector<uint8_t> ModelTexture(uint32_t seed) { return Itp32(32, 32, MakePicture(32, 32, seed, false)); }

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

bool WriteSampleScriptsAndTexts(const std::string& folder) {
  for (const char* name : {"opepunc.txt", "rszpunc.txt", "scrpunc.txt"}) {
    std::ifstream in(std::string(KESTROVA_TEST_DATA "/inc/") + name, std::ios::binary);
    if (!in) return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!WriteFile(folder, std::string("inc/") + name, bytes)) return false;
  }
  // Texts 1 and 3 head a save's description, 4 to 7 name the difficulties,
  // 23 to 38 are the slot dialog's headings, questions and buttons.
  std::vector<const char*> texts = {"",     "Play time %d:%02d:%02d", "", "Quilmarion", "Easy",
                                    "Normal", "Hard",                 "Nightmare"};
  texts.resize(23, "");
  texts.insert(texts.end(), {"Load", "Save", "Delete", "Load an autosave", "New save", "Load this game?",
                             "Save over this game?", "Save here?", "Delete this game?", "Delete it for good?", "No",
                             "Yes", "This save cannot be loaded.", "Page", "Autosaves",
                             "A cleared game cannot be loaded during play."});
  return WriteInEachLanguage(folder, "text/strSystem.dbin", MakeTextDbin(texts, true));
}

bool WriteSampleFonts(const std::string& folder) {
  const std::vector<CodePair>& pairs = Cp932DoubleBytePairs();
  return WriteInEachLanguage(folder, "system/font.itf", WriteFont(SampleFont())) &&
         WriteFile(folder, "system/fontdat/sjisutf8.dat", WriteSjisUtf8Dict(pairs)) &&
         WriteFile(folder, "system/fontdat/utf8sjis.dat", WriteUtf8SjisDict(pairs));
}

bool WriteSampleTitle(const std::string& folder) {
  // The model's materials name their textures, found in the texture folder.
  uint32_t seed = 1;
  for (const char* name : {"t_logo", "t_emblem", "t_cloth"})
    if (!WriteFile(folder, std::string(name) + ".itp", ModelTexture(seed++))) return false;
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
bool OnLogoBar(int k, int x) { return x >= LogoBar(k) && x < LogoBar(k) + kLogoBar; }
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
    for (int y = 0; y < kLogoHeight; ++y)
      for (int x = 0; x < kLogoWidth; ++x, pixels += 4) {
        const bool bar = OnLogoBar(k, x);
        pixels[0] = bar ? 200 : uint8_t(40 + y);
        pixels[1] = bar ? 240 : 24;
        pixels[2] = bar ? 255 : 16;
        pixels[3] = 0;
      }
  });
}

bool WriteSampleMovies(const std::string& folder) {
  constexpr int kWidth = kLogoWidth, kHeight = kLogoHeight;
  // 5-6-5 words, low byte first.
  auto put = [](std::vector<uint8_t>& frame, int r, int g, int b) {
    const auto word = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    frame.insert(frame.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
  };
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < kSampleLogoFrames; ++k) {
    std::vector<uint8_t>& frame = frames.emplace_back();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (OnLogoBar(k, x)) {
          put(frame, 255, 240, 200);
        } else {
          put(frame, 16, 24, 40 + y);
        }
      }
  }
  return WriteFile(folder, "movie/logo.wmv", WriteRawMovie(kWidth, kHeight, 16, frames));
}

bool WriteSampleTables(const std::string& folder) {
  const TbbImage items = MakeTbb({ItemHeader(), ItemRow("sword", "1"), ItemRow("potion", "134"), ItemRow("ore", "137")});
  const std::vector<uint8_t> shops = ShopFile(ShopData({{{1, 0}, {ShopWords(0)}, {}}}));
  return WriteInEachLanguage(folder, "text/item.tbb", items.Bytes()) && WriteFile(folder, "text/shop.tbb", shops) &&
         WriteInEachLanguage(folder, "text/pc.tbl", PcFile(1, {"chr/pc01"}, PcBlock(116)));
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
  return WriteText(folder, kContinueInput, load.Text());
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

bool WriteSampleHudSheets(const std::string& folder) {
  // Plates in soft colours, the texel rectangles the HUD reads lying inside.
  auto sheet = [](int width, int height, Rgba ground, Rgba plate) {
    std::vector<Rgba> pixels(static_cast<size_t>(width * height), ground);
    FillRect(pixels, width, 0, 0, width, height / 4, plate);
    return Itp32(width, height, pixels);
  };
  return WriteFile(folder, "system/if_btl.itp", sheet(512, 512, Rgba{30, 40, 70, 200}, Rgba{200, 200, 220, 255})) &&
         WriteFile(folder, "system/if_mesen.itp", sheet(256, 512, Rgba{40, 40, 40, 180}, Rgba{220, 190, 120, 255})) &&
         WriteFile(folder, "system/sklicon2.itp", sheet(512, 512, Rgba{60, 60, 90, 220}, Rgba{240, 240, 255, 255})) &&
         WriteFile(folder, "system/if_win.itp", sheet(256, 128, Rgba{20, 30, 60, 220}, Rgba{180, 190, 230, 255})) &&
         WriteFile(folder, "system/itmicon1.itp", sheet(256, 256, Rgba{50, 50, 50, 160}, Rgba{230, 210, 150, 255})) &&
         WriteFile(folder, "system/ascii2l.itp", sheet(256, 64, Rgba{0, 0, 0, 0}, Rgba{255, 255, 255, 255}));
}

bool WriteSampleData(const std::string& folder) {
  for (const auto& [relative, bytes] : SampleSoundFiles())
    if (!WriteFile(folder, relative, bytes)) return false;
  return WriteSampleEffects(folder) && WriteSampleScriptsAndTexts(folder) && WriteSampleFonts(folder) &&
         WriteSampleTitle(folder) && WriteSampleMovies(folder) && WriteSampleShaders(folder) &&
         WriteSampleTables(folder) && WriteSampleInput(folder) && WriteSamplePuzzles(folder) &&
         WriteSampleHudSheets(folder) && WriteSampleSaveIcons(folder);
}
