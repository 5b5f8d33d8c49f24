/*
 * Replaces the whole content of a KeyTrack from three sources, namely staging arrays, a serialized
 * block and another track, and checks what becomes of the keys it held before. A track owns its
 * key storage, so tests that end with keys in a track release them with FreeRecord20. The last
 * test is apart from this and pins the table that turns a small index into a curve parameter.
 */
#include <gtest/gtest.h>

#include "model/key_file.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"
#include "tests/support/model_writer.h"

namespace {

using KeyFileTest = ModelTest;

TEST_F(KeyFileTest, AnEmptyKeyArrayGivesAnEmptyTrack) {
  KeyTrack track = {};
  FillTrack(&track, {{0, V(1)}, {5, V(2)}});
  KeyArrays32 arrays32 = {};
  ASSERT_EQ(BuildKeyTrack32(&track, &arrays32, 1), 1);
  EXPECT_EQ(track.count, 0) << "the old keys go";
  CKeyAnime2s arrays16;
  InitKeyArrays16(&arrays16);
  ASSERT_EQ(BuildKeyTrack16(&track, &arrays16, 0), 1);
  EXPECT_EQ(track.count, 0);
  FreeRecord20(&track);
}

TEST_F(KeyFileTest, TrackBlocksOfAnotherVersionLeaveTheTrackEmpty) {
  TrackBlockSpec spec{.flags = 0x80, .kind = 3};
  // Frame 4 is listed before frame 1, yet it is expected at index 1 after the read: the track
  // comes out in frame order.
  spec.keys = {{.frame = 4, .value = {1, 2, 3, 4}, .inTangent = {5}, .outTangent = {6}, .tcb = {0.1f, 0.2f, 0.3f},
                .mode = 0x20},
               {.frame = 1, .value = {9}}};
  KeyTrack track = {};
  ByteVector block = TrackBlockBytes(spec);
  ASSERT_EQ(ReadTrackBlock(&track, block.data(), static_cast<uint32_t>(block.size())), 1);
  ASSERT_EQ(track.count, 2);
  EXPECT_EQ(track.kind, 3);
  EXPECT_EQ(track.flags, 0x80u);
  EXPECT_EQ(track.keys[1].frame, 4);
  EXPECT_EQ(track.keys[1].outTangent.x, 6.0f);
  EXPECT_EQ(track.keys[1].tcb.z, 0.3f);
  EXPECT_EQ(track.keys[1].mode, 0x20u);

  spec.version = 0x00020000;
  block = TrackBlockBytes(spec);
  EXPECT_EQ(CheckTrackBlock(block.data(), static_cast<uint32_t>(block.size())), BlockCheck::kRefused);
  EXPECT_EQ(ReadTrackBlock(&track, block.data(), static_cast<uint32_t>(block.size())), 0);
  EXPECT_EQ(track.count, 0);
  EXPECT_EQ(track.keys, nullptr);

  // This version is one below the refused one and gives kDamaged, so it passes the version check.
  // What fails is the key count, which claims three keys where the block has two.
  spec.version = 0x0001FFFF;
  spec.keyCount = 3;
  block = TrackBlockBytes(spec);
  EXPECT_EQ(CheckTrackBlock(block.data(), static_cast<uint32_t>(block.size())), BlockCheck::kDamaged)
      << "keys past the block";
  EXPECT_EQ(ReadTrackBlock(&track, block.data(), static_cast<uint32_t>(block.size())), 0);
}

TEST_F(KeyFileTest, ACopiedTrackHasItsOwnKeys) {
  KeyTrack src = {};
  FillTrack(&src, {{0, V(1)}, {5, V(2)}, {9, V(3)}}, 7, kTrackLoop);
  KeyTrack dst = {};
  FillTrack(&dst, {{1, V(8)}});
  ASSERT_EQ(CopyKeyTrack(&dst, &src), 1);
  ASSERT_EQ(dst.count, 3);
  EXPECT_NE(dst.keys, src.keys);
  EXPECT_EQ(dst.keys[2].value.x, 3.0f);
  EXPECT_EQ(dst.kind, 7);
  EXPECT_EQ(dst.flags, kTrackLoop);
  KeyTrack empty = {};
  // Copying an empty track succeeds, and kind falls from 7 back to 0 along with the keys.
  ASSERT_EQ(CopyKeyTrack(&dst, &empty), 1);
  EXPECT_EQ(dst.count, 0);
  EXPECT_EQ(dst.kind, 0);
  FreeRecord20(&src);
  FreeRecord20(&dst);
}

TEST(KeyParamTest, TheParameterTable) {
  // Indices 1 to 25 follow (index - 13) / 12, so 4 gives -9 / 12 = -0.75. Index 0 and those from
  // 26 give 0.
  EXPECT_EQ(KeyParamValue(0), 0.0f);
  EXPECT_EQ(KeyParamValue(1), -1.0f);
  EXPECT_EQ(KeyParamValue(4), -0.75f);
  EXPECT_EQ(KeyParamValue(13), 0.0f);
  EXPECT_EQ(KeyParamValue(22), 0.75f);
  EXPECT_EQ(KeyParamValue(25), 1.0f);
  EXPECT_EQ(KeyParamValue(26), 0.0f);
  EXPECT_EQ(KeyParamValue(31), 0.0f);
}

}  // namespace
