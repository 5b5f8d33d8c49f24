// LzUnpack over any stream: nothing is read outside the stream, nothing is
// written outside the first T bytes of the destination, and the result is
// T or 0.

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
}
