/*
 * Follows key storage through growth, failure and release, for tracks, for the tracks inside a
 * NodeAnim and for the 16-bit and 32-bit staging arrays. Growth moves the content to a new layout,
 * so the tests compare block addresses and sizes as well as the content, which Frames and Entries
 * turn into one string. Capacity and the ownsBlock flag, not the pointers, tell whether a staging
 * buffer holds memory to free. Tests that allocate must release before they end, because the
 * fixture checks the arena.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "tests/model/model_fixture.h"
#include "tests/model/track_builder.h"
#include "tests/support/arena_squeeze.h"

namespace {

using KeyStorageTest = ModelTest;

std::string Frames(const KeyTrack& track) {
  std::string s;
  for (int i = 0; i < track.count; ++i) s += (i ? "," : "") + std::to_string(track.keys[i].frame);
  return s;
}

// Each entry reads frame:value/param/kind with just the first of its value words, so "3:2/20/2" is
// frame 3, value 2, param 20, kind 2.
std::string Entries(const CKeyAnime2s& buffer) {
  std::string s;
  for (int i = 0; i < buffer.count; ++i)
    s += (i ? "," : "") + std::to_string(buffer.frames[i]) + ":" + std::to_string(buffer.values[i][0]) + "/" +
         std::to_string(buffer.params[i]) + "/" + std::to_string(buffer.kinds[i]);
  return s;
}

}  // namespace

TEST_F(KeyStorageTest, ReserveKeysRoundsUpToEightsAndKeepsTheKeys) {
  struct Case {
    int n, capacity;
  };
  // Requests round up to a multiple of 8, so 9 gives 16 and 17 gives 24. Requests of 0 and -3
  // still give 8, which keeps room for the three keys already there.
  const Case cases[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}, {0, 8}, {-3, 8}};
  for (const Case& c : cases) {
    KeyTrack track{};
    FillTrack(&track, {{1, V(1)}, {2, V(2)}, {3, V(3)}});
    const Key* old = track.keys;
    ASSERT_TRUE(ReserveKeys(&track, c.n));
    EXPECT_EQ(track.capacity, c.capacity) << c.n;
    EXPECT_NE(track.keys, old) << "always new storage";
    EXPECT_EQ(MemBlockBytes(track.keys), c.capacity * sizeof(Key));
    EXPECT_EQ(Frames(track), "1,2,3");
    EXPECT_EQ(track.keys[2].value.x, 3.0f);
    EXPECT_EQ(track.keys[c.capacity - 1].frame, 0) << "the rest is zero";
    FreeRecord20(&track);
  }
}

TEST_F(KeyStorageTest, ReserveKeysThatCannotBeHadLeavesTheTrack) {
  KeyTrack track{};
  FillTrack(&track, {{1, V(1)}, {2, V(2)}});
  // This copies the key pointer, not the keys, so both structs name the same storage and just one
  // of them may be freed.
  const KeyTrack before = track;
  EXPECT_FALSE(ReserveKeys(&track, 2000000000));
  {
    // The squeeze lives only inside these braces, so it has ended before the track is inspected
    // and freed.
    ArenaSqueeze squeeze(4096);
    squeeze.Narrow(0);
    EXPECT_FALSE(ReserveKeys(&track, 9));
  }
  EXPECT_EQ(track.keys, before.keys);
  EXPECT_EQ(track.capacity, before.capacity);
  EXPECT_EQ(Frames(track), "1,2");
  FreeRecord20(&track);
}

TEST_F(KeyStorageTest, SetTrackKeyReplacesInsertsAndAppends) {
  KeyTrack track{};
  FillTrack(&track, {{10, V(1)}, {20, V(2)}, {30, V(3)}});
  EXPECT_EQ(track.capacity, 8);

  KeyData data;
  InitKeyData(&data);
  data.value = V(9, 9, 9, 9);
  data.inTangent = V(1);
  data.outTangent = V(2);
  data.tcb[0] = 0.1f;
  data.tcb[1] = 0.2f;
  data.tcb[2] = 0.3f;
  data.mode = 0x20;
  // The KeyData above sets three TCB parts and has no say in w. A 5 planted there shows whether a
  // replacement rewrites the whole key or leaves old parts behind.
  track.keys[1].tcb.w = 5.0f;
  ASSERT_TRUE(SetTrackKey(&track, 20, &data));
  EXPECT_EQ(Frames(track), "10,20,30");
  const Key& replaced = track.keys[1];
  EXPECT_EQ(replaced.value.y, 9.0f);
  EXPECT_EQ(replaced.inTangent.x, 1.0f);
  EXPECT_EQ(replaced.outTangent.x, 2.0f);
  EXPECT_EQ(replaced.tcb.z, 0.3f);
  EXPECT_EQ(replaced.tcb.w, 0.0f) << "every field replaced";
  EXPECT_EQ(replaced.mode, 0x20u);

  // Frame 5 goes in front, 35 at the end and the others into gaps. The first five bring the count
  // to 8, which fits; 32 is the ninth key, so the growth happens during an insertion before 35,
  // and the keys on both sides must survive it.
  for (int frame : {5, 35, 15, 25, 31, 32}) ASSERT_TRUE(SetTrackKey(&track, frame, &data));
  EXPECT_EQ(Frames(track), "5,10,15,20,25,30,31,32,35");
  EXPECT_EQ(track.capacity, 16) << "the ninth key grows the storage by 8";
  EXPECT_EQ(track.keys[0].value.x, 9.0f);
  EXPECT_EQ(track.keys[1].value.x, 1.0f);

  FreeRecord20(&track);
}

TEST_F(KeyStorageTest, ATrackThatCannotGrowIsLeftAsItWas) {
  KeyTrack full{};
  // Eight keys fill the capacity of 8 exactly, and the even frames leave gaps so that an odd frame
  // is an insertion.
  FillTrack(&full, {{0, V(0)}, {2, V(1)}, {4, V(2)}, {6, V(3)}, {8, V(4)}, {10, V(5)}, {12, V(6)}, {14, V(7)}});
  const Key* keys = full.keys;
  KeyData data;
  InitKeyData(&data);
  data.value = V(9);
  {
    ArenaSqueeze squeeze(4096);
    squeeze.Narrow(0);
    // An append, an insertion in front and one in the middle each need a ninth slot. Each must
    // fail before it shifts a key, or the frame list checked below would be broken.
    EXPECT_FALSE(SetTrackKey(&full, 16, &data));
    EXPECT_FALSE(SetTrackKey(&full, -1, &data));
    EXPECT_FALSE(SetTrackKey(&full, 5, &data));
    EXPECT_TRUE(SetTrackKey(&full, 6, &data)) << "a replacement needs no room";
  }
  EXPECT_EQ(full.keys, keys);
  EXPECT_EQ(full.count, 8);
  EXPECT_EQ(full.capacity, 8);
  EXPECT_EQ(Frames(full), "0,2,4,6,8,10,12,14");
  EXPECT_EQ(full.keys[3].value.x, 9.0f);
  EXPECT_EQ(full.keys[4].value.x, 4.0f);
  FreeRecord20(&full);
}

TEST_F(KeyStorageTest, GetKeyDataIsKeyFrameAndKeyDataStarts) {
  KeyTrack track{};
  FillTrack(&track, {{10, V(1, 2, 3, 4), 0x8, V(0.5f, 0.25f, 0.125f, 7.0f)}, {20, V(5)}});
  KeyData out;
  // The unset marks stand in every field checked here, so a field that GetKeyData failed to write
  // would show.
  InitKeyDataUnset(&out);
  EXPECT_EQ(out.value.x, -999999.0f);
  EXPECT_EQ(out.tcb[2], -999999.0f);
  EXPECT_EQ(out.mode, 0xFFFFFFFFu);
  // The return value is the frame of the key, or -1 for an index outside 0 to count - 1.
  EXPECT_EQ(GetKeyData(&track, 0, &out), 10);
  EXPECT_EQ(out.value.w, 4.0f);
  EXPECT_EQ(out.tcb[2], 0.125f);
  EXPECT_EQ(out.mode, 0x8u);
  EXPECT_EQ(GetKeyData(&track, 1, &out), 20);
  EXPECT_EQ(GetKeyData(&track, 2, &out), -1) << "the count is not a key";
  EXPECT_EQ(GetKeyData(&track, -1, &out), -1);
  EXPECT_TRUE(IsKeyFrame(&track, 20));
  EXPECT_FALSE(IsKeyFrame(&track, 15));
  EXPECT_FALSE(IsKeyFrame(&track, 21));

  InitKeyData(&out);
  EXPECT_EQ(out.value.x, 0.0f);
  EXPECT_EQ(out.mode, 0x4u);
  SetKeyDataMode(&out, 0x10);
  EXPECT_EQ(out.mode, 0x10u);
  FreeRecord20(&track);
  EXPECT_EQ(track.keys, nullptr);
  EXPECT_EQ(track.capacity, 0);
}

TEST_F(KeyStorageTest, ConstantTracksFoldIntoTheChannels) {
  struct Case {
    const char* what;
    int channel;  // 0 translation, 1 rotation, 2 scale
    std::vector<Vec4> values;
    uint8_t channels;
  };
  // A gap of 0.005 folds at 1.5 but not at 0.5, so the tolerance depends on the size of the
  // values. Three keys stay a track even when they are equal. For scale, 0x8 is added when the
  // value is close to one: 0.995 and 1.005 pass, 0.99 and 1.02 do not, though both still fold with
  // 0x4.
  const Case cases[] = {
      {"one translation key", 0, {V(1, 2, 3)}, 0x1},
      {"0.005 apart above 1.0", 1, {V(1.5f, 0, 0, 1), V(1.505f, 0, 0, 1)}, 0x2},
      {"0.005 apart below 1.0", 1, {V(0.5f, 0, 0, 1), V(0.505f, 0, 0, 1)}, 0x0},
      {"three keys", 1, {V(0, 0, 0, 1), V(0, 0, 0, 1), V(0, 0, 0, 1)}, 0x0},
      {"unit scale", 2, {V(1, 1, 1)}, 0x4 | 0x8},
      {"near-unit scale", 2, {V(0.995f, 1.005f, 1.0f)}, 0x4 | 0x8},
      {"scale 1.02", 2, {V(1, 1, 1.02f)}, 0x4},
      {"scale 0.99", 2, {V(0.99f, 1, 1)}, 0x4},
  };
  for (const Case& c : cases) {
    NodeAnim anim{};
    InitNodeAnim(&anim);
    KeyTrack* tracks[3] = {&anim.translation, &anim.rotation, &anim.scale};
    int frame = 0;
    for (const Vec4& v : c.values) {
      KeyData d;
      InitKeyData(&d);
      d.value = v;
      // The frame must advance for each value, since a second key on the same frame would replace
      // the first and leave one key to fold.
      SetTrackKey(tracks[c.channel], frame++, &d);
    }
    FillTrack(&anim.colourMul, {{0, V(1)}});  // never folded
    EXPECT_EQ(CollapseConstantTracks(&anim), 0);
    EXPECT_EQ(anim.channels, c.channels) << c.what;
    const bool folded = c.channels != 0;
    EXPECT_EQ(tracks[c.channel]->keys == nullptr, folded) << c.what;
    EXPECT_EQ(anim.colourMul.count, 1);
    if (folded) {
      // With two keys the constant is the first value as it stands, not an average: 1.5 for the
      // pair 1.5 and 1.505.
      const Vec4 first = c.values[0];
      const float stored[3] = {anim.constTranslation.x, anim.constRotation.x, anim.constScale.x};
      EXPECT_EQ(stored[c.channel], first.x) << c.what;
    }
    ClearNodeAnim(&anim);
  }
}

TEST_F(KeyStorageTest, NodeAnimStartAndClear) {
  NodeAnim anim;
  // Filling the struct with a nonzero byte makes any checked field that InitNodeAnim skips show
  // up. It also gives constScale a known content to compare bytewise, as that field must not be
  // touched.
  std::memset(static_cast<void*>(&anim), 0x7F, sizeof(anim));
  const Vec4 constant = anim.constScale;
  InitNodeAnim(&anim);
  EXPECT_EQ(anim.translation.keys, nullptr);
  EXPECT_EQ(anim.colourAdd.flags, 0u);
  EXPECT_EQ(anim.rotationTrack, nullptr);
  EXPECT_EQ(anim.channels, 0);
  EXPECT_EQ(anim.colourAddInherit, 0);
  EXPECT_EQ(anim.plainRotation, 0);
  EXPECT_EQ(anim.sharedIndex, -1);
  EXPECT_EQ(std::memcmp(&anim.constScale, &constant, sizeof(constant)), 0) << "the constants are left";

  FillTrack(&anim.scale, {{0, V(1)}, {3, V(2)}});
  FillTrack(&anim.colourAdd, {{0, V(1)}});
  // These differ from the 0 and -1 that InitNodeAnim gives to channels and sharedIndex, so the
  // checks can tell a kept value from a reset one.
  anim.channels = 0x3;
  anim.plainRotation = 1;
  anim.colourMulOn = 1;
  anim.scaleTrack = &anim.scale;
  anim.sharedIndex = 4;
  ClearNodeAnim(&anim);  // the fixture's arena check sees the keys freed
  EXPECT_EQ(anim.scale.count, 0);
  EXPECT_EQ(anim.colourAdd.keys, nullptr);
  EXPECT_EQ(anim.scaleTrack, nullptr);
  EXPECT_EQ(anim.plainRotation, 0);
  EXPECT_EQ(anim.channels, 0x3) << "the other fields keep their values";
  EXPECT_EQ(anim.colourMulOn, 1);
  EXPECT_EQ(anim.sharedIndex, 4);

  // The key pointer aims at a stack object, which the allocator never handed out. ClearRecord20
  // may therefore only reset the fields; using it on a track that owns keys would lose them.
  KeyTrack track{reinterpret_cast<Key*>(&anim), 1, 2, 3, 4};
  ClearRecord20(&track);  // frees nothing
  EXPECT_EQ(track.keys, nullptr);
  EXPECT_EQ(track.flags, 0u);
}

TEST_F(KeyStorageTest, StagingEntriesStayInFrameOrder) {
  CKeyAnime2s buffer;
  SetKeyArraysKey(&buffer, 5, 1, 0, 0, 0, 10, 1);
  EXPECT_EQ(buffer.capacity, 16);
  EXPECT_EQ(buffer.ownsBlock, 1);
  SetKeyArraysKey(&buffer, 3, 2, 0, 0, 0, 20, 2);
  // Frame 5 is already present, so its entry is overwritten and the count stays at 2.
  SetKeyArraysKey(&buffer, 5, 3, 0, 0, 0, 30, 3);
  EXPECT_EQ(Entries(buffer), "3:2/20/2,5:3/30/3");

  // Frames 100 down to 87 are 14 entries, each inserted at index 2, behind 3 and 5 and ahead of
  // the previous one. With the first two they make 16, which fills the block and triggers the
  // growth to 32.
  for (int16_t frame = 100; frame > 86; --frame) SetKeyArraysKey(&buffer, frame, uint32_t(frame), 7, 8, 9, 0, 0);
  EXPECT_EQ(buffer.count, 16);
  EXPECT_EQ(buffer.capacity, 32) << "one entry is always free after an insertion";
  EXPECT_EQ(buffer.frames[2], 87);
  EXPECT_EQ(buffer.frames[15], 100);
  EXPECT_EQ(buffer.values[15][3], 9u);
  EXPECT_EQ(buffer.frames[1], 5) << "the first entries moved with the growth";

  // The block is released through values, its start. frames still holds an address inside the
  // released block, so it must not be read until the buffer is reserved again or cleared.
  FreeKeyArrays16(&buffer);
  EXPECT_NE(buffer.frames, nullptr) << "the frames pointer is left";
  EXPECT_EQ(buffer.values, nullptr);
  EXPECT_EQ(buffer.capacity, 0);
  EXPECT_EQ(buffer.ownsBlock, 0);
  ClearKeyArrays16(&buffer);
  EXPECT_EQ(buffer.frames, nullptr);
}

TEST_F(KeyStorageTest, StagingBlocksInScratchOrAllocated) {
  // Returned positions are rounded up to 16 bytes: 4 entries take 84 bytes and give 96. An entry
  // is 16 bytes of values, 2 of frame, 2 of param and 1 of kind.
  alignas(16) uint8_t scratch[1024];
  CKeyAnime2s buffer;
  // 4 entries of 21 bytes: the next free position is 96 bytes in.
  EXPECT_EQ(ReserveKeyArrays(&buffer, 4, scratch, sizeof(scratch)), scratch + 96);
  EXPECT_EQ(buffer.ownsBlock, 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(buffer.values), scratch);
  EXPECT_EQ(buffer.capacity, 4);
  for (int16_t i = 0; i < 4; ++i) SetKeyArraysKey(&buffer, i, uint32_t(10 + i), 0, 0, 0, uint16_t(20 + i), uint8_t(30 + i));
  EXPECT_EQ(buffer.capacity, 20) << "the insertion that filled it grew it by 16";
  EXPECT_EQ(buffer.ownsBlock, 1);
  EXPECT_EQ(Entries(buffer), "0:10/20/30,1:11/21/31,2:12/22/32,3:13/23/33");

  // The first buffer has moved to an allocated block by now, so the scratch area is free for a
  // second one.
  CKeyAnime2s grown;
  EXPECT_EQ(ReserveKeyArrays(&grown, 2, scratch, sizeof(scratch)), scratch + 48);
  // Entries are written directly and the count is set by hand, because SetKeyArraysKey would grow
  // the buffer as soon as the second entry filled it, and it would leave the scratch area.
  for (int16_t i = 0; i < 2; ++i) {
    grown.frames[i] = i;
    grown.values[i][0] = uint32_t(10 + i);
    grown.params[i] = uint16_t(20 + i);
    grown.kinds[i] = uint8_t(30 + i);
  }
  grown.count = 2;
  // Grown again in the same scratch area: the block starts where it did.
  EXPECT_EQ(ReserveKeyArrays(&grown, 8, scratch, sizeof(scratch)), scratch + 224);
  // Capacity is the number asked for, while the block is laid out for the old capacity plus that
  // number: 2 + 8 = 10 entries, 210 bytes, rounded to 224.
  EXPECT_EQ(grown.capacity, 8);
  EXPECT_EQ(Entries(grown), "0:10/20/30,1:11/21/31");
  // The block holds 10 entries; 9 in the same place move every array down.
  EXPECT_EQ(grown.Kakuho(1, scratch, sizeof(scratch)), scratch + 192);
  // Kakuho takes the number of entries to add, where ReserveKeyArrays takes the total: 8 + 1 = 9
  // entries are 189 bytes, hence 192. Further down, 60 + 4 gives 64.
  EXPECT_EQ(grown.capacity, 9);
  EXPECT_EQ(grown.ownsBlock, 0);
  EXPECT_EQ(Entries(grown), "0:10/20/30,1:11/21/31");

  // Too small a scratch area: the block is allocated and the scratch
  // position comes back unchanged.
  EXPECT_EQ(ReserveKeyArrays(&grown, 60, scratch, sizeof(scratch)), scratch);
  EXPECT_EQ(grown.ownsBlock, 1);
  // The old capacity of 9 plus 60 makes 69 entries, or 1449 bytes, which the 1024 bytes of scratch
  // cannot hold.
  EXPECT_EQ(MemBlockBytes(grown.values), 21u * 69);
  EXPECT_EQ(Entries(grown), "0:10/20/30,1:11/21/31");
  EXPECT_EQ(ReserveKeyArrays(&grown, 59, nullptr, 0), nullptr) << "below the capacity: nothing";
  EXPECT_EQ(grown.Kakuho(4, nullptr, 0), nullptr);
  EXPECT_EQ(grown.capacity, 64);
  EXPECT_EQ(Entries(grown), "0:10/20/30,1:11/21/31");
  ClearKeyArrays16(&grown);
  ClearKeyArrays16(&buffer);  // a scratch block is not freed
  EXPECT_EQ(buffer.capacity, 0);
}

TEST_F(KeyStorageTest, ThirtyTwoBitStagingArrays) {
  KeyArrays32 buffer{};
  ReserveKeyArrays32(&buffer, 3);
  ASSERT_NE(buffer.frames, nullptr);
  EXPECT_EQ(buffer.capacity, 3);
  // An entry takes 23 bytes here: 4 of frame, 16 of values, 2 of param and 1 of kind. The block
  // starts at frames, not at values as in the 16-bit buffer.
  EXPECT_EQ(MemBlockBytes(buffer.frames), 23u * 3);
  for (int i = 0; i < 3; ++i) {
    buffer.frames[i] = uint32_t(100 + i);
    buffer.values[i][2] = float(i);
    buffer.params[i] = uint16_t(7 * i);
    buffer.kinds[i] = uint8_t(i + 1);
  }
  uint32_t* frames = buffer.frames;
  ReserveKeyArrays32(&buffer, 2);
  EXPECT_EQ(buffer.frames, frames) << "below the capacity: nothing";
  ReserveKeyArrays32(&buffer, 5);
  EXPECT_EQ(buffer.capacity, 5);
  EXPECT_EQ(MemBlockBytes(buffer.frames), 23u * 8) << "room for the old capacity and n";
  EXPECT_EQ(buffer.frames[2], 102u);
  EXPECT_EQ(buffer.values[2][2], 2.0f);
  EXPECT_EQ(buffer.params[1], 7);
  EXPECT_EQ(buffer.kinds[2], 3);
  buffer.count = 3;
  FreeKeyArrays32(&buffer);
  EXPECT_EQ(buffer.capacity, 0);
  EXPECT_EQ(buffer.count, 0);
  EXPECT_NE(buffer.frames, nullptr) << "the pointers are left";
  // Capacity 0 makes this a no-op, so the stale pointers from the free above stay. That prevents a
  // second free of the same block.
  ClearKeyArrays32(&buffer);
  EXPECT_NE(buffer.frames, nullptr) << "nothing to free at capacity 0";
  // Reserving works again despite the stale pointers, since capacity decides whether there is old
  // content. With capacity 1, the next clear does free the block and null the pointers.
  ReserveKeyArrays32(&buffer, 1);
  ClearKeyArrays32(&buffer);
  EXPECT_EQ(buffer.frames, nullptr);
  EXPECT_EQ(buffer.values, nullptr);
}
