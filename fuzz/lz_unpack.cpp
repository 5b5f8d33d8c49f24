// LzUnpack over any stream: nothing is read outside the stream, nothing is
// written outside the first T bytes of the destination, the result is T or
// 0, and a stream that unpacks writes every one of its T bytes.
#include <cstring>
#include <vector>

#include "core/file/lz_unpack.h"
#include "fuzz/harness.h"
#include "tests/support/lz_writer.h"

void FuzzSetUp() {}

void FuzzSeeds(FuzzSeedList& seeds) {
  seeds.Add(LzPack(MakeTextLike(3000, 1)));
  seeds.Add(LzPack(MakeBinaryLike(6000, 2), {.block_limit = 1500}));
  seeds.Add(LzPack(MakeNoise(200, 3)));
  LzWriter w;
  w.BeginBlock();
  w.Literal('a');
  w.ShortMatch(1, 269);
  w.ShortRun('r', 20);
  w.LongRun('s', 600);
  for (int i = 0; i < 300; ++i) w.Literal(static_cast<uint8_t>(i * 7));
  w.EndBlock();
  w.Continue();
  w.BeginBlock();
  w.LongMatch(300, 13);
  w.EndBlock();
  seeds.Add(w.Finish(1 + 269 + 20 + 600 + 300 + 13));
}

void FuzzInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > UINT32_MAX) return;
  const uint32_t total = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
  // The destination is said to be larger than T, by bytes of the room's
  // poisoned stretch: nothing may be written there.
  const FuzzRoom dest(total >= 1 && total <= kLzMaxTotal ? total : 1);
  LzContext ctx;
  const uint32_t got =
      LzUnpack(&ctx, data, dest.Data(), static_cast<uint32_t>(size), dest.Size() + FuzzRoom::kPoisonedBytes);
  FuzzCheck(got == 0 || got == total, "a result other than T or 0");
  if (got == 0) return;
  // Every one of the T bytes comes from the stream: unpacked again over
  // different bytes, the result is the same.
  const std::vector<uint8_t> first(dest.Data(), dest.Data() + got);
  for (uint32_t i = 0; i < got; ++i) dest.Data()[i] = static_cast<uint8_t>(~first[i]);
  FuzzCheck(LzUnpack(&ctx, data, dest.Data(), static_cast<uint32_t>(size), got) == got &&
                std::memcmp(dest.Data(), first.data(), got) == 0,
            "bytes of the output that the stream never wrote");
}
