// Device buffers: persistent slots, per-frame buffers reused after the
// present in their order of allocation and released when left unused, and
// both kinds of exhaustion.
#include <gtest/gtest.h>

#include <iterator>

#include "tests/graphics/cue/cue_fixture.h"
#include "tests/support/message_box_log.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

namespace {

class VramBufTest : public CueTest {
protected:
  void TearDown() override {
    SetBufferKeyAllocator(nullptr);
    CueTest::TearDown();
  }
  gpu::Buffer* PerFrame(uint32_t size, int32_t kind = kVramVertexIndex, uint32_t stride = 0) {
    return gs->vram.AllocCue(size, kind, stride);
  }
  void Present() { gs->EndFrame(0); }
  static gpu::BufferDesc Desc(gpu::Buffer* buffer) {
    gpu::BufferDesc desc;
    buffer->GetDesc(&desc);
    return desc;
  }
};

TEST_F(VramBufTest, EqualRequestsReuseTheLastFramesBuffersInTheirOrder) {
  gpu::Buffer* first = PerFrame(64);
  gpu::Buffer* second = PerFrame(64);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(Count("CreateBuffer"), 2);
  Present();
  hl::ClearTrace();
  EXPECT_EQ(PerFrame(64), first);
  EXPECT_EQ(PerFrame(64), second);
  EXPECT_EQ(Count("CreateBuffer"), 0);
  gpu::Buffer* third = PerFrame(64);  // none left from the frames ended
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(Count("CreateBuffer"), 1);
}

TEST_F(VramBufTest, OnlyAnEqualRequestReusesABuffer) {
  gpu::Buffer* buffer = PerFrame(100);
  Present();
  hl::ClearTrace();
  gpu::Buffer* wider = PerFrame(101);
  EXPECT_NE(wider, buffer);
  EXPECT_EQ(Desc(wider).byte_width, 101u);
  EXPECT_NE(PerFrame(100, kVramConstant), buffer);
  EXPECT_EQ(Count("CreateBuffer"), 2);
  EXPECT_EQ(PerFrame(100), buffer);
}

// Requests of several kinds in turn, as a frame's vertices and constants
// come: each takes back its own buffers, in their order.
TEST_F(VramBufTest, InterleavedRequestsReuseTheirOwnBuffers) {
  const struct {
    uint32_t size;
    int32_t kind;
  } requests[] = {{144, kVramVertexIndex}, {64, kVramConstant}, {144, kVramVertexIndex},
                  {96, kVramVertexIndex},  {64, kVramConstant}, {144, kVramVertexIndex}};
  gpu::Buffer* made[std::size(requests)] = {};
  for (size_t i = 0; i < std::size(requests); ++i) made[i] = PerFrame(requests[i].size, requests[i].kind);
  Present();
  hl::ClearTrace();
  for (size_t i = 0; i < std::size(requests); ++i)
    EXPECT_EQ(PerFrame(requests[i].size, requests[i].kind), made[i]) << "request " << i;
  EXPECT_EQ(Count("CreateBuffer"), 0);
}

// The key folds size, kind and stride in 32-bit arithmetic, so different
// requests can share it; a buffer is still reused only for its own request.
TEST_F(VramBufTest, RequestsThatShareAKeyKeepTheirOwnBuffers) {
  EXPECT_EQ(VramKey(40, 0, 0), VramKey(40 + 523986, 1, 112));
  EXPECT_EQ(VramKey(2670, 2, 16), VramKey(2670 + 523986, 2, 16 + 10112));
  gpu::Buffer* small = PerFrame(2670, kVramStructured, 16);
  ASSERT_NE(small, nullptr);
  Present();
  gpu::Buffer* large = PerFrame(526656, kVramStructured, 10128);
  ASSERT_NE(large, nullptr);
  EXPECT_NE(large, small);
  EXPECT_EQ(Desc(large).byte_width, 526656u);
  EXPECT_EQ(PerFrame(2670, kVramStructured, 16), small);
}

TEST_F(VramBufTest, KindsMakeTheirDescriptions) {
  struct Case {
    uint32_t size;
    int32_t kind;
    uint32_t stride;
    uint32_t width, bind, misc;
  } cases[] = {
      {20, kVramVertexIndex, 0, 20, gpu::kBindVertexBuffer | gpu::kBindIndexBuffer, 0},
      {20, kVramConstant, 0, 32, gpu::kBindConstantBuffer, 0},
      {20, kVramStructured, 16, 32, gpu::kBindShaderResource | gpu::kBindUnorderedAccess,
       gpu::kMiscBufferStructured},
  };
  for (const Case& c : cases) {
    for (gpu::Buffer* buffer : {PerFrame(c.size, c.kind, c.stride), gs->vram.Alloc(c.size, c.kind, c.stride)}) {
      ASSERT_NE(buffer, nullptr) << c.kind;
      const gpu::BufferDesc d = Desc(buffer);
      EXPECT_EQ(d.byte_width, c.width) << c.kind;
      EXPECT_EQ(d.bind, c.bind) << c.kind;
      EXPECT_EQ(d.misc, c.misc) << c.kind;
      EXPECT_EQ(d.structure_stride, c.stride) << c.kind;
    }
  }
  hl::ClearTrace();
  EXPECT_EQ(PerFrame(20, 3), nullptr);
  EXPECT_EQ(gs->vram.Alloc(20, 3, 0), nullptr);
  EXPECT_EQ(PerFrame(20, -1), nullptr);
  EXPECT_EQ(Count("CreateBuffer"), 0);
}

// A buffer not reused in the frames kept goes at the third frame end after
// its own frame; reusing it makes it part of the later frame.
TEST_F(VramBufTest, UnusedBuffersAreReleasedAfterTheFramesKept) {
  gpu::Buffer* kept = PerFrame(48);
  gpu::Buffer* dropped = PerFrame(32);
  kept->AddRef();  // references of our own to watch them
  dropped->AddRef();
  Present();
  EXPECT_EQ(PerFrame(48), kept);
  Present();
  EXPECT_EQ(hl::RefCount(dropped), 2u);
  EXPECT_EQ(hl::RefCount(kept), 2u);
  Present();
  EXPECT_EQ(hl::RefCount(dropped), 1u);
  EXPECT_EQ(hl::RefCount(kept), 2u);
  Present();
  EXPECT_EQ(hl::RefCount(kept), 1u);
  kept->Release();
  dropped->Release();
}

TEST_F(VramBufTest, ExhaustionShowsItsMessageAndGivesNothing) {
  MessageBoxLog boxes;
  VramBuf small{};
  ASSERT_EQ(small.Init(2, 8, 3), 1);
  small.FrameEnd();  // as at start-up, a frame ends before the first one

  EXPECT_NE(small.Alloc(16, kVramConstant, 0), nullptr);
  EXPECT_NE(small.Alloc(16, kVramConstant, 0), nullptr);
  EXPECT_EQ(small.Alloc(16, kVramConstant, 0), nullptr);
  EXPECT_EQ(boxes.entries, std::vector<std::string>{"Error|Memory Allocation Failed."});

  // The ring keeps one entry apart: 7 of 8 entries in one frame.
  for (int i = 0; i < 7; ++i) ASSERT_NE(small.AllocCue(16, kVramVertexIndex, 0), nullptr) << i;
  hl::ClearTrace();
  EXPECT_EQ(small.AllocCue(16, kVramVertexIndex, 0), nullptr);
  EXPECT_EQ(boxes.entries.back(), "Error|VBCMemory Allocation Failed.");
  EXPECT_EQ(Count("CreateBuffer"), 0);
  // The ring frees up as the frame is retired.
  for (int i = 0; i < 3; ++i) small.FrameEnd();
  EXPECT_NE(small.AllocCue(16, kVramVertexIndex, 0), nullptr);
  small.Exit();
}

// Without heap memory for a new key the request fails as for a full ring,
// and the keys already known keep working.
TEST_F(VramBufTest, AKeyThatFindsNoMemoryFailsTheRequest) {
  MessageBoxLog boxes;
  gpu::Buffer* known = PerFrame(64);
  Present();
  SetBufferKeyAllocator([](size_t) -> void* { return nullptr; });
  EXPECT_NE(PerFrame(16), nullptr);  // the fourth slot of the map is still free
  hl::ClearTrace();
  EXPECT_EQ(PerFrame(24), nullptr);  // the map would have to grow
  EXPECT_EQ(boxes.entries, std::vector<std::string>{"Error|VBCMemory Allocation Failed."});
  EXPECT_EQ(Count("CreateBuffer"), 0);
  EXPECT_EQ(PerFrame(64), known);
  SetBufferKeyAllocator(nullptr);
  EXPECT_NE(PerFrame(24), nullptr);
}

TEST_F(VramBufTest, OnlyPersistentBuffersAreReleasedFromTheirSlots) {
  gpu::Buffer* persistent = gs->vram.Alloc(256, kVramConstant, 0);
  gpu::Buffer* per_frame = PerFrame(256, kVramConstant);
  EXPECT_FALSE(gs->vram.Release(per_frame));
  EXPECT_FALSE(gs->vram.Release(nullptr));
  EXPECT_TRUE(gs->vram.Release(persistent));
  EXPECT_FALSE(gs->vram.Release(persistent));
  EXPECT_EQ(gs->GetSharedConstantBuffer(), gs->shared_constants);
  EXPECT_EQ(Desc(gs->GetSharedConstantBuffer()).byte_width, 256u);
  EXPECT_EQ(gs->GetSharedConstantData(), gs->shared_constant_data);
}

}  // namespace
