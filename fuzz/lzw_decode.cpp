// LzwDecode over any stream, code width and output size: nothing is read
// past the stream nor written past the output, and a stream that decodes
// needs exactly the room it reports: with one byte less it is refused.
//
// Input: a byte whose low five bits are the code width, two bytes of output
// size (little-endian), then the stream.
#include "core/sys/byte_order.h"
#include "fuzz/harness.h"
#include "graphics/texture/lzw.h"
#include "tests/support/lz_writer.h"
#include "tests/support/movie_writer.h"

namespace {

std::vector<uint8_t> Seed(int bits, uint16_t room, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> input = {static_cast<uint8_t>(bits), static_cast<uint8_t>(room),
                                static_cast<uint8_t>(room >> 8)};
  input.insert(input.end(), stream.begin(), stream.end());
  return input;
}

}  // namespace

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  const std::vector<uint8_t> data = MakeBinaryLike(3000, 1);
  for (int bits : {9, 12, 15}) seeds.Add(Seed(bits, 3000, LzwEncode(data, bits)));
  seeds.Add(Seed(9, 4, PackLzwCodes({65, 66, 257, 256}, 9)));
  seeds.Add(Seed(9, 16, PackLzwCodes({65, 257, 258, 256}, 9)));
  seeds.Add(Seed(10, 2000, LzwEncode(std::vector<uint8_t>(2000, 'z'), 10)));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const int32_t bits = data[0] & 0x1F;
  const uint32_t room = LoadLe16(data + 1);
  const uint8_t* stream = data + 3;
  const auto stream_size = static_cast<uint32_t>(size - 3);
  uint32_t produced = 0;
  {
    const FuzzRoom out(room);
    produced = LzwDecode(stream, stream_size, out.Data(), room, bits);
  }
  FuzzCheck(produced <= room, "more bytes reported than the output holds");
  if (produced == 0) return;
  FuzzCheck(bits >= kLzwMinBits && bits <= kLzwMaxBits, "a width outside 9 to 15 decoded");
  {
    const FuzzRoom exact(produced);
    FuzzCheck(LzwDecode(stream, stream_size, exact.Data(), produced, bits) == produced, "the exact room was refused");
  }
  const FuzzRoom short_room(produced - 1);
  FuzzCheck(LzwDecode(stream, stream_size, short_room.Data(), produced - 1, bits) == 0, "a byte too few was taken");
}
