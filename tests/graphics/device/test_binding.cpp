// Binding calls: what each records into the current cue, the cached
// constant-buffer binds that skip equal bytes, and the binding caches a
// shader-set change forgets.
#include "graphics/device/binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math/matrix.h"
#include "graphics/device/mesh_obj.h"
#include "tests/graphics/cue/cue_fixture.h"

namespace gpu = platform::gpu;

namespace {

// Each test makes binding calls, then reads back the commands they put into cue 0. SetUp starts
// with an empty constant cache, the check on and the read position behind whatever start-up
// recorded, so a count covers the test's own calls. A call to Recorded moves that position on,
// which makes the order of calls and reads part of each test.
class BindingTest : public CueTest {
protected:
  void SetUp() override {
    CueTest::SetUp();
    // Entries left in the cache would make a test's first bind of equal bytes look unchanged and
    // go unrecorded.
    ClearConstantCache();
    SetConstantCacheCheck(1);
    from = Cue().write;
  }
  void TearDown() override {
    // A test may leave the check off, so it is put back on for whatever runs next.
    SetConstantCacheCheck(1);
    CueTest::TearDown();
  }

  // The commands recorded into cue 0 since the last call.
  std::vector<::CueCommand> Recorded() {
    std::vector<::CueCommand> out;
    // The commands form a ring, so the index wraps at kCueCommands and the loop ends on equality,
    // since write can be below from. The copied commands still point at the cue's own payloads.
    for (int32_t i = from; i != Cue().write; i = (i + 1) % kCueCommands) out.push_back(Cue().commands[i]);
    from = Cue().write;
    return out;
  }
  template <class T>
  static const T& Payload(const ::CueCommand& c) {
    // The cast is unchecked: T must be the payload type that belongs to the command's code.
    return *static_cast<const T*>(c.payload);
  }

  int32_t from = 0;
};

TEST_F(BindingTest, ConstantDataIsCopiedAndCountedInWholeWords) {
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ConstantCacheEntry* entry = GetConstantCacheEntry(kStagePixel, 2);
  // A marker value: it would change if SetConstantData reset the entry, as SetStageConstants does
  // in the next test.
  entry->bytes = 4;
  gs->SetConstantData(kStagePixel, 2, data, sizeof(data));
  const std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].code, kCueConstants);
  const CueConstants& c = Payload<CueConstants>(got[0]);
  // 10 bytes / 4 gives 2 whole words, rounded down, although all 10 bytes are copied into the
  // payload.
  EXPECT_EQ(c.count, 2u);
  EXPECT_EQ(c.reg, 2u);
  EXPECT_EQ(c.stage, 6u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c.words) % 16, 0u);
  EXPECT_EQ(std::memcmp(c.words, data, sizeof(data)), 0);
  EXPECT_EQ(entry->bytes, 4u);  // the cache is not touched
}

// The bind is skipped only for the same bytes at the same stage and
// register, with the check on; whatever the buffer.
TEST_F(BindingTest, ACachedBindSkipsTheSameBytes) {
  std::vector<uint8_t> a(64, 1), b(64, 1), c(64, 2);
  // The two sizes on either side of the limit: a repeat of 255 bytes is skipped, a repeat of 256
  // is sent again.
  std::vector<uint8_t> big(256, 3), almost(255, 3);
  gpu::Buffer* one = gs->shared_constants;
  gpu::Buffer* other = gs->index_buffer;
  struct Bind {
    std::vector<uint8_t>* data;
    gpu::Buffer* buffer;
    int32_t stage, reg;
  };
  // Here recorded is the total for all the case's binds. In the last case stage 15 and register 16
  // have no cache entry, so both repeats are sent and the total is 4.
  struct Case {
    const char* what;
    int32_t check;
    std::vector<Bind> binds;
    size_t recorded;
  } cases[] = {
      {"equal bytes, check on", 1, {{&a, one, 5, 0}, {&b, one, 5, 0}}, 1},
      {"equal bytes, check off", 0, {{&a, one, 5, 0}, {&b, one, 5, 0}}, 2},
      {"equal bytes of another buffer", 1, {{&a, one, 5, 0}, {&b, other, 5, 0}}, 1},
      {"other bytes", 1, {{&a, one, 5, 0}, {&c, one, 5, 0}}, 2},
      {"another register or stage", 1, {{&a, one, 5, 0}, {&a, one, 5, 1}, {&a, one, 6, 0}}, 3},
      {"256 bytes are never unchanged", 1, {{&big, one, 6, 1}, {&big, one, 6, 1}}, 2},
      {"255 bytes are", 1, {{&almost, one, 6, 1}, {&almost, one, 6, 1}}, 1},
      {"outside the cache", 1, {{&a, one, 15, 0}, {&a, one, 15, 0}, {&a, one, 5, 16}, {&a, one, 5, 16}}, 4},
  };
  for (const Case& k : cases) {
    // The cases reuse the same bytes, stages and registers, so an entry from one would suppress
    // the first bind of the next.
    ClearConstantCache();
    SetConstantCacheCheck(k.check);
    for (const Bind& b : k.binds)
      SetStageConstantsIfChanged(b.stage, 0, b.reg, b.data->data(), b.buffer, static_cast<uint32_t>(b.data->size()));
    const std::vector<::CueCommand> got = Recorded();
    EXPECT_EQ(got.size(), k.recorded) << k.what;
  }

  // What a bind records.
  ClearConstantCache();
  SetStageConstantsIfChanged(6, 0, 3, a.data(), other, 64);
  const std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kCueConstantBind);
  const CueConstantBind& bind = Payload<CueConstantBind>(got[0]);
  EXPECT_EQ(bind.reg, 3u);
  EXPECT_EQ(bind.buffer, other);
  EXPECT_EQ(bind.stage, 6u);

  // Emptying the cache, or an upload to the register, sends it again.
  SetStageConstantsIfChanged(6, 0, 3, a.data(), other, 64);
  EXPECT_TRUE(Recorded().empty());
  ClearConstantCache();
  SetStageConstantsIfChanged(6, 0, 3, a.data(), other, 64);
  EXPECT_EQ(Recorded().size(), 1u);
  // The count is in words, so 16 covers all 64 bytes of a. The upload is one command and makes the
  // cached bytes stale, so the bind after it is the second.
  gs->SetStageConstants(6, 3, a.data(), 16);
  SetStageConstantsIfChanged(6, 0, 3, a.data(), other, 64);
  EXPECT_EQ(Recorded().size(), 2u);
  SetStageConstantsCb(6, 0, 3, a.data(), 16);
  const std::vector<::CueCommand> upload = Recorded();
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_EQ(Payload<CueConstants>(upload[0]).count, 16u);
}

TEST_F(BindingTest, ABufferUpdateIsRecordedOnlyForChangedBytes) {
  float data[3] = {1, 2, 3};
  float cached[3] = {1, 2, 3};
  gpu::Buffer* buffer = gs->shared_constants;
  // The 10 bytes compared are two floats and the first two bytes of the third.
  SetConstantsIfChanged(data, cached, buffer, 10);
  EXPECT_TRUE(Recorded().empty());
  // Bytes 8 and 9 of the array are still compared, but in little-endian order they are zero in
  // both 3.0f and 9.0f. A value with other low bytes, such as 1.1f, would count as a change.
  data[2] = 9;  // past the 10 bytes compared
  SetConstantsIfChanged(data, cached, buffer, 10);
  EXPECT_TRUE(Recorded().empty());
  data[1] = 7;
  SetConstantsIfChanged(data, cached, buffer, 10);
  const std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].code, kCueBufferUpdate);
  const CueBufferUpdate& u = Payload<CueBufferUpdate>(got[0]);
  EXPECT_EQ(u.buffer, buffer);
  EXPECT_EQ(u.bytes, 10u);
  // The command holds its own copy, so the caller may reuse its array at once.
  EXPECT_NE(u.data, data);
  EXPECT_EQ(std::memcmp(u.data, data, 10), 0);
  EXPECT_EQ(cached[1], 7.0f);
  EXPECT_EQ(cached[2], 3.0f);  // only the bytes compared are kept
  SetConstantsIfChanged(data, cached, buffer, 10);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(BindingTest, ThreeMatricesGoInOrder) {
  Mat44 m[3];
  for (int i = 0; i < 3; ++i) {
    m[i].SetIdentity();
    // A different element 12 in each matrix tells them apart in the block.
    m[i].m[12] = static_cast<float>(i + 1);
  }
  gpu::Buffer* buffer = gs->shared_constants;
  // Three matrices of 64 bytes make a block of 192: a size of 128 is recorded as given, 256 is cut
  // to 192.
  for (const auto& [size, recorded] : {std::pair<uint32_t, uint32_t>{128, 128}, {192, 192}, {256, 192}}) {
    const auto* block = static_cast<const Mat44*>(UploadThreeMatrices(&m[0], &m[1], &m[2], buffer, size));
    ASSERT_NE(block, nullptr);
    const std::vector<::CueCommand> got = Recorded();
    ASSERT_EQ(got.size(), 1u);
    const CueBufferUpdate& u = Payload<CueBufferUpdate>(got[0]);
    EXPECT_EQ(u.data, block);
    EXPECT_EQ(u.buffer, buffer);
    // Never more than the block holds.
    EXPECT_EQ(u.bytes, recorded) << size;
    // All three matrices are in the block even when the command sends just the first 128 bytes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(block[i].m[12], static_cast<float>(i + 1));
  }
}

// A shader-set change forgets the texture binds of the five shader stages,
// so each is recorded again; other stages keep theirs.
TEST_F(BindingTest, AShaderSetChangeRecordsTextureBindsAgain) {
  // The slot must be valid, because a negative one would bind the white texture instead.
  const TexSlot slot = tex->Create("tex", 4, 4, nullptr, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  const auto binds = [&] {
    gs->SetTexture(kStagePixel, slot, 0);
    gs->SetTexture(kStageHull, slot, 15);
    gs->SetTexture(kStageCompute, slot, 1);
    size_t n = 0;
    // Reading the commands here also moves the read position, so each call counts its own three
    // binds.
    for (const ::CueCommand& c : Recorded()) n += c.code == kCueTextureBind;
    return n;
  };
  EXPECT_EQ(binds(), 3u);
  EXPECT_EQ(binds(), 0u);
  const ShaderSet program{1, 2, -1, -1, -1, 0};
  gs->SetShaderSet(&program);
  const std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kCueShaderSet);
  // The set is recorded by address, so it must outlive the command.
  EXPECT_EQ(Payload<CueShaderSet>(got[0]).set, &program);
  EXPECT_EQ(gs->current_program, &program);
  // Pixel and hull are sent again.
  EXPECT_EQ(binds(), 2u);  // the compute stage's is still known

  gs->SetShaderSet(nullptr);
  EXPECT_EQ(gs->current_program, nullptr);
  EXPECT_EQ(Payload<CueShaderSet>(Recorded()[0]).set, nullptr);
}

TEST_F(BindingTest, ANegativeSlotBindsTheWhiteTexture) {
  gs->SetTexture(kStagePixel, -1, 2);
  std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Payload<CueTextureBind>(got[0]).view, tex->records_[gs->white_texture].view);
  EXPECT_EQ(Payload<CueTextureBind>(got[0]).reg, 2u);
  // The result is -1 for any negative slot, not the white texture's slot, yet the bind is
  // recorded. It is the one command counted below.
  EXPECT_EQ(tex->Bind(-5, 3, kStagePixel), -1);
  EXPECT_EQ(tex->Bind(500, 4, kStagePixel), 500);  // a free slot binds nothing
  EXPECT_EQ(Recorded().size(), 1u);
  SetTextureCb(kStageVertex, 0, 1, gs->white_texture);
  got = Recorded();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(Payload<CueTextureBind>(got[0]).stage, 5u);
}

TEST_F(BindingTest, SingleCommands) {
  const int32_t source = 3, destination = 4;
  gs->ResolveMultisample(&source, &destination);
  gs->SetDepthBias(2, 1);
  const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The fill shows which staging bytes the call writes: 10 bytes round up to 12, so bytes 10 and
  // 11 become zero and byte 12 keeps 0xEE.
  std::memset(gs->shared_constant_data, 0xEE, sizeof(gs->shared_constant_data));
  gs->SetSharedConstants(data, sizeof(data));
  const std::vector<::CueCommand> got = Recorded();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].code, kCueResolve);
  EXPECT_EQ(Payload<CueResolve>(got[0]).source, &source);
  EXPECT_EQ(Payload<CueResolve>(got[0]).destination, &destination);
  EXPECT_EQ(got[1].code, kCueDepthBias);
  EXPECT_EQ(Payload<CueDepthBias>(got[1]).slope_scaled, 2);
  EXPECT_EQ(Payload<CueDepthBias>(got[1]).bias, 1);
  EXPECT_EQ(got[2].code, kCueBufferUpdate);
  const CueBufferUpdate& u = Payload<CueBufferUpdate>(got[2]);
  EXPECT_EQ(u.buffer, gs->shared_constants);
  // The command points at the staging array itself, unlike the copy SetConstantsIfChanged makes.
  EXPECT_EQ(u.data, gs->shared_constant_data);
  EXPECT_EQ(u.bytes, 10u);
  // Rounded to whole words with zeros; the rest is left alone.
  EXPECT_EQ(std::memcmp(gs->shared_constant_data, data, 10), 0);
  EXPECT_EQ(gs->shared_constant_data[10], 0);
  EXPECT_EQ(gs->shared_constant_data[11], 0);
  EXPECT_EQ(gs->shared_constant_data[12], 0xEE);
  // The staging copy holds the buffer's 256 bytes and no more.
  std::vector<uint8_t> large(300, 7);
  gs->SetSharedConstants(large.data(), 300);
  EXPECT_EQ(Payload<CueBufferUpdate>(Recorded()[0]).bytes, 256u);
  EXPECT_EQ(gs->shared_constant_data[256], 0xEE);
}

TEST(BoneMatrices, AreCopiedUpToTheBoneCount) {
  // One matrix more than the bone count set below, to catch a copy that runs past the last bone.
  Mat44 bones[3];
  for (Mat44& b : bones) b.Clear();
  bones[2].SetIdentity();
  Mat44 given[4];
  for (int i = 0; i < 4; ++i) {
    given[i].Clear();
    given[i].m[0] = static_cast<float>(i + 1);
  }
  CpMCObj mesh{};
  mesh.InitCpMCObj();
  mesh.boneCount = 2;
  mesh.boneMatrices = bones;
  mesh.CopyBoneMatrices(given, 2);
  EXPECT_EQ(bones[0].m[0], 0.0f);  // the mesh uses no bones
  mesh.usesBones = 1;
  // The smaller of the given count and the bone count is copied, here 1, so the second bone stays
  // cleared.
  mesh.CopyBoneMatrices(given, 1);
  EXPECT_EQ(bones[0].m[0], 1.0f);
  EXPECT_EQ(bones[1].m[0], 0.0f);
  // More matrices than bones: the identity after the last bone stays.
  mesh.CopyBoneMatrices(given, 4);
  EXPECT_EQ(bones[1].m[0], 2.0f);
  // A third copy would have left 3 here and 0 in element 15.
  EXPECT_EQ(bones[2].m[0], 1.0f);
  EXPECT_EQ(bones[2].m[15], 1.0f);
}

}  // namespace
