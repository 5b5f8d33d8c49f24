// MMV3 movies opened from memory and played to their end: every frame
// decodes inside the file block and the picture, a damaged one ends the
// movie, and the first and last pictures are copied into a palettized
// texture and a 16-bit one. Whatever a movie took is given back when it
// ends (the driver checks the arena).
//
// Input: the MMV3 file.
#include <string>
#include <vector>

#include "core/file/safe_file.h"
#include "fuzz/harness.h"
#include "fuzz/texture_world.h"
#include "graphics/texture/mmv3.h"
#include "tests/support/movie_writer.h"
#include "tests/support/texture_writer.h"

namespace {

std::vector<uint8_t> g_indexed;  // a linear palettized ITP image

std::vector<Rgba> Colours(int n) {
  std::vector<Rgba> palette;
  for (int i = 0; i < n; ++i) palette.push_back(Rgba{uint8_t(i * 20), uint8_t(i * 7), uint8_t(255 - i), 255});
  return palette;
}

// The textures a movie is copied into: -1 for one that cannot be made.
void MakeTextures(CTexMgr& tex, TexSlot* slots) {
  const FuzzFile file("t.itp", AsText(g_indexed));
  CSafeFile f;
  int32_t consumed = 0;
  slots[0] = f.Open(file.Path(), "rb") == 1 ? tex.LoadEx("indexed", 0, &f, &consumed, 0, 0) : -1;
  f.Close();
  slots[1] = tex.Create("plain", 32, 16, nullptr, nullptr, 0, 0);
}

}  // namespace

void FuzzSetUp() {
  FuzzTextures::Get();
  ItpSpec spec;
  spec.word = ItpWord(kItpKindPalette, false, 0);
  spec.width = 64;
  spec.height = 32;
  spec.palette = Colours(16);
  spec.indices = std::vector<uint8_t>(64 * 32, 1);
  g_indexed = WriteItp(spec);
}

void FuzzSeeds(FuzzSeedList& seeds) {
  const auto pictures = MakeMoviePictures(40, 24, 6, 3, 4);
  seeds.Add(WriteMmv3(EncodeMmv3(pictures, 40, 24, 0, Colours(4))));
  seeds.Add(WriteMmv3(EncodeMmv3(pictures, 40, 24, 6, Colours(4))));
  Mmv3Movie small = EncodeMmv3(MakeMoviePictures(5, 3, 3, 4, 3), 5, 3, 0, Colours(3));
  small.tile_width_log2 = small.tile_height_log2 = 1;
  small.frames = EncodeMmv3Tiles(MakeMoviePictures(5, 3, 3, 4, 3), 5, 3, 1, 1);
  seeds.Add(WriteMmv3(small));
  Mmv3Movie hand;
  hand.width = 16;
  hand.height = 2;
  hand.tile_height_log2 = 1;
  hand.palette = Colours(2);
  const std::vector<std::vector<Mmv3Pattern>> tables = {{{1, 0, 1, 0}}, {{0, 1, 1, 0}, {1, 1, 0, 0}}};
  hand.frames = {Mmv3TileFrame({{tables, {255, 63}}, {tables, {0, 255, 1, 254, 1}}}),
                 Mmv3TileFrame({{{}, {64, 254, 2}}, {{}, {255, 254}}})};
  seeds.Add(WriteMmv3(hand));
}

void FuzzInput(const uint8_t* data, size_t size) {
  FuzzTextures& world = FuzzTextures::Get();
  const FuzzFile file("movie.mv3", std::string_view(reinterpret_cast<const char*>(data), size));
  Mmv3Player player;
  player.Init();
  if (player.Open(file.Path(), &world.Graphics(), 1) == 1) {
    FuzzCheck(player.picture != nullptr && player.GetWidth() > 0 && player.GetHeight() > 0, "an open without a picture");
    TexSlot slots[2];
    MakeTextures(world.Manager(), slots);
    Mmv3CopyToTexture(&player, slots[0]);
    Mmv3CopyToTexture(&player, slots[1]);
    // A frame takes at least one byte of the file.
    uint32_t frames = 1;
    while (player.Update() == 1) {
      FuzzCheck(++frames <= size, "more frames than bytes");
      if (player.frame == player.frame_count) Mmv3CopyToTexture(&player, slots[frames % 2]);
    }
    FuzzCheck(player.IsPlaying() == 0 && player.file == nullptr, "an ended movie kept its file");
  }
  Mmv3Close(&player);
  world.Clear();
}
