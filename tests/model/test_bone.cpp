/*
 * Checks the starting values of bone sets, short bone records and IK records, and the layout of a
 * bone set's arrays. The records are first filled with a junk byte, so a zero or default seen
 * afterwards was written by the init function. The arrays come from the arena and are freed within
 * the test, as the fixture compares the free bytes at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "model/bone.h"
#include "model/ik.h"
#include "tests/model/model_fixture.h"

using BoneRecordTest = ModelTest;

TEST_F(BoneRecordTest, BoneCreateCarvesOneBlockWithASlotPerName) {
  BoneSet set;
  std::memset(static_cast<void*>(&set), 0x77, sizeof(set));
  InitBoneSet(&set);
  EXPECT_EQ(set.isShort, 0);
  EXPECT_EQ(set.palette, nullptr);
  EXPECT_EQ(set.ownerName[0], '\0');

  set.boneCount = 9;
  BoneCreate(&set, 2);
  ASSERT_NE(set.palette, nullptr);
  EXPECT_EQ(set.capacity, 2);
  EXPECT_EQ(set.boneCount, 9) << "the count is the reader's";
  const uint32_t entries = 6;  // capacity + 4
  // One block serves as storage for everything: per entry a 64-byte matrix, four pointers and two
  // 40-byte names. With 8-byte pointers that is 176 bytes, so 6 entries take 1056.
  EXPECT_EQ(MemBlockBytes(set.palette), entries * (64 + 4 * sizeof(void*) + 2 * 40));
  std::set<char*> slots;
  for (uint32_t i = 0; i < entries; ++i) {
    slots.insert(set.boneName[i]);
    slots.insert(set.skelName[i]);
    // Byte 39 is left out on purpose: a next slot placed too close would overwrite it.
    std::memset(set.boneName[i], 'b', 39);
    std::memset(set.skelName[i], 's', 39);
    EXPECT_EQ(set.boneNode[i], nullptr);
    EXPECT_EQ(set.skelNode[i], nullptr);
  }
  EXPECT_EQ(slots.size(), 2 * entries);
  EXPECT_EQ(set.boneName[0][39], '\0') << "slots are 40 bytes apart and zero-filled";
  EXPECT_EQ(set.palette[entries - 1].m[15], 0.0f);

  FreeBoneArrays(&set);
  EXPECT_EQ(set.palette, nullptr);
  EXPECT_EQ(set.capacity, 0);

  BoneCreate(&set, -1);
  EXPECT_EQ(set.palette, nullptr) << "a negative capacity gets no arrays";
  EXPECT_EQ(set.capacity, 0);
}

TEST_F(BoneRecordTest, ShortRecordsAndIkDefaults) {
  CBoneParts record;
  std::memset(static_cast<void*>(&record), 0x11, sizeof(record));
  InitShortBoneRecord(&record);
  EXPECT_EQ(record.isShort, 1);
  EXPECT_EQ(record.useMark, 0);
  EXPECT_EQ(record.posed, 0);
  EXPECT_EQ(record.bindOwner, nullptr);
  EXPECT_EQ(record.linkNode, nullptr);
  EXPECT_EQ(record.curLength, 0.0f);
  EXPECT_EQ(AsBoneSet(&record), nullptr);

  IkRecord ik;
  std::memset(static_cast<void*>(&ik), 0x22, sizeof(ik));
  InitIkJointLimits(&ik);
  // 45 degrees either way; the swing limit below is 15 degrees.
  EXPECT_FLOAT_EQ(ik.minAngle.y, -0.785398163f);
  EXPECT_FLOAT_EQ(ik.maxAngle.z, 0.785398163f);
  EXPECT_EQ(ik.maxAngle.w, 0.0f);
  EXPECT_EQ(ik.pull, 0.65f);
  EXPECT_EQ(ik.gain, 0.65f);
  EXPECT_EQ(ik.damping, 0.9f);
  EXPECT_FLOAT_EQ(ik.swingLimit, 0.261799388f);
  EXPECT_EQ(ik.reserved, 0.08f);
  EXPECT_EQ(ik.state, 0);
  EXPECT_EQ(ik.colliderCount, 0);
  EXPECT_EQ(ik.colliders[7], nullptr);
  EXPECT_EQ(ik.rest.m[0], 0.0f);
}
