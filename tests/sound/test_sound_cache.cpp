/*
 * Writes small WAV and Ogg files, loads them through SndLoadFile and compares the slot's bytes
 * with what the file should give. The slots sit in one global cache, so the tests check the slot
 * number too: a hit must return the old one, and a full cache must reuse the right one. Expected
 * Ogg bytes come from decoding the same file through SoundSource.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sound_cache.h"
#include "sound/sound_source.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/ogg_writer.h"
#include "tests/support/sound_writer.h"

namespace {

using SoundCacheTest = SoundTest;

// The length comes from the slot's own header, so a comparison checks the stated size as well as
// the bytes. The slot must hold data.
std::vector<uint8_t> SlotData(int slot) {
  const SoundDataCache::Slot& s = GetSoundDataCache().slots[slot];
  return std::vector<uint8_t>(s.data, s.data + SoundHeaderDataBytes(s.header));
}

}  // namespace

TEST_F(SoundCacheTest, AHitReadsNothing) {
  const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6};
  const std::string path = Write("se/a.wav", MakeWav({.data = data}));
  const int slot = SndLoadFile(path.c_str());
  ASSERT_GE(slot, 0);
  EXPECT_EQ(SlotData(slot), data);
  // With the file gone, only the copy in memory can answer the next load.
  std::remove(path.c_str());
  EXPECT_EQ(SndLoadFile(path.c_str()), slot);
  EXPECT_EQ(SlotData(slot), data);
  EXPECT_EQ(SndLoadFile((dir_ / "se/b.wav").c_str()), -1);
}

TEST_F(SoundCacheTest, TheFortyNinthLoadReplacesTheSlotUsedLongestAgo) {
  std::vector<std::string> names;
  for (int i = 0; i < 49; ++i)
    names.push_back(Write("se/s" + std::to_string(i) + ".wav", MakeWav({.data = {static_cast<uint8_t>(i), 0}})));
  // Slots are handed out in order from 0, which needs a cache that starts empty.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(SndLoadFile(names[i].c_str()), i);
  EXPECT_EQ(SndLoadFile(names[0].c_str()), 0);  // slot 1 is now the oldest
  EXPECT_EQ(SndLoadFile(names[48].c_str()), 1);
  EXPECT_EQ(SlotData(1), (std::vector<uint8_t>{48, 0}));
  // The replaced name loads again, into the next oldest slot.
  EXPECT_EQ(SndLoadFile(names[1].c_str()), 2);
  // The hit on slot 0 made it newer than slots 1 and 2, so both replacements passed it over.
  EXPECT_EQ(SndLoadFile(names[0].c_str()), 0);
}

TEST_F(SoundCacheTest, LoadsTheStatedDataOfAWavAndTheWholePcmOfAnOgg) {
  const std::vector<uint8_t> data = {9, 8, 7, 6, 5, 4, 3, 2};
  // The file states 6 of its 8 data bytes and has a chunk after them; the slot must end at the
  // sixth byte.
  const std::string wav = Write("se/w.wav", MakeWav({.data = data, .stated_size = 6, .chunk_after_data = 4}));
  const int w = SndLoadFile(wav.c_str());
  ASSERT_GE(w, 0);
  EXPECT_EQ(SlotData(w), std::vector<uint8_t>(data.begin(), data.begin() + 6));

  const std::string ogg = Write("voice/o.ogg", MakeOggTone(3000, 22050, 2));
  const int o = SndLoadFile(ogg.c_str());
  ASSERT_GE(o, 0);
  const uint8_t* header = GetSoundDataCache().slots[o].header;
  const platform::audio::WaveFormat f = SoundHeaderFormat(header);
  EXPECT_EQ(f.format_tag, 1);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samples_per_sec, 22050u);
  EXPECT_EQ(f.block_align, 4);
  EXPECT_EQ(f.bits_per_sample, 16);
  // 3000 frames x 2 channels x 2 bytes.
  EXPECT_EQ(SoundHeaderDataBytes(header), 12000u);
  SoundSource source;
  ASSERT_EQ(source.Open(ogg.c_str()), 1);
  std::vector<uint8_t> pcm(12000);
  source.Seek(kSoundHeaderBytes);
  ASSERT_EQ(source.Read(pcm.data(), 12000), 12000);
  EXPECT_EQ(SlotData(o), pcm);
}

// A damaged length: the last page of an Ogg stream claims 400,000,000
// frames. The slot holds what the stream decodes, and says so, instead of
// taking 1.6 GB at the claimed size.
TEST_F(SoundCacheTest, AStreamKeepsWhatItDecodesNotWhatItClaims) {
  const std::vector<uint8_t> tone = MakeOggTone(44100, 22050, 2);
  ASSERT_GE(OggPages(tone).size(), 4u) << "the headers and at least two audio pages";
  const std::string ogg = Write("voice/long.ogg", WithLastGranule(tone, 400000000));
  SoundSource source;
  ASSERT_EQ(source.Open(ogg.c_str()), 1);
  // 400,000,000 frames x 4 bytes is 1.6 GB: the source reports the claimed length.
  ASSERT_GT(source.TotalLength(), 1500000000);
  std::vector<uint8_t> pcm(1 << 20);
  source.Seek(kSoundHeaderBytes);
  pcm.resize(static_cast<size_t>(source.Read(pcm.data(), static_cast<int32_t>(pcm.size()))));
  ASSERT_GE(pcm.size(), 176400u);
  // A buffer left partly unfilled shows that the stream ended by itself, so pcm is all of it.
  ASSERT_LT(pcm.size(), 1u << 20);

  const int slot = SndLoadFile(ogg.c_str());
  ASSERT_GE(slot, 0);
  EXPECT_EQ(SoundHeaderDataBytes(GetSoundDataCache().slots[slot].header), pcm.size());
  EXPECT_EQ(SlotData(slot), pcm);
}
