// The headless gpu backend: reference counts and bindings, what the device
// refuses (shader bytecode and input layouts among it), injected failures,
// and the contents that clears and updates leave.
#include "platform/gpu/gpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;
namespace win = platform::window;

namespace {

// Each case runs on a device and context that SetUp makes after resetting the headless backend,
// and TearDown releases both and then expects no live object at all. A case must therefore release
// what it creates, including what Texture and Staging return, and set device or context to null if
// it drops one itself. Cases issue calls through these two objects and judge the outcome by result
// codes or through the hl functions, which show contents, bindings, live objects and the trace.
// Calls that return nothing can be judged only in that second way.
class GpuTest : public ::testing::Test {
protected:
  // The reset has to come before CreateDevice, so that the device starts on a reset backend. If
  // the assertion fails, the case body is skipped but TearDown still runs.
  void SetUp() override {
    hl::Reset();
    const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &device, nullptr, &context), gpu::kOk);
  }
  void TearDown() override {
    // Either pointer can be null here: after a failed SetUp, or when a case has released the
    // object itself.
    if (context != nullptr) context->Release();
    if (device != nullptr) device->Release();
    // The count is taken only after both releases, because the device and the context count as
    // live objects too. The text names what leaked.
    EXPECT_EQ(hl::LiveObjectCount(), 0u) << hl::LiveObjectsText();
    // Some cases switch tracing on and the swap chain case leaves its window open, so both are put
    // back for the next case.
    hl::SetTracing(false);
    win::HeadlessReset();
  }

  // The caller owns the returned reference. A failed creation is recorded without stopping the
  // case, which then gets null. Fields not set here keep the description's defaults.
  gpu::Texture2D* Texture(uint32_t w, uint32_t h, gpu::Format format, uint32_t bind) {
    gpu::Texture2DDesc d;
    d.width = w;
    d.height = h;
    d.format = format;
    d.bind = bind;
    gpu::Texture2D* t = nullptr;
    EXPECT_EQ(device->CreateTexture2D(d, nullptr, &t), gpu::kOk);
    return t;
  }

  // A staging copy of the texture's description with the CPU access.
  gpu::Texture2D* Staging(gpu::Texture2D* texture, uint32_t access) {
    gpu::Texture2DDesc d;
    texture->GetDesc(&d);
    // The device refuses a staging texture with bind flags, so those of the source are dropped.
    // Size, format, levels and samples carry over, which lets CopyResource pair the two.
    d.bind = 0;
    d.usage = gpu::Usage::Staging;
    d.cpu_access = access;
    gpu::Texture2D* staging = nullptr;
    EXPECT_EQ(device->CreateTexture2D(d, nullptr, &staging), gpu::kOk);
    return staging;
  }

  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;
};

TEST_F(GpuTest, BoundObjectsOutliveTheirLastRelease) {
  gpu::Texture2D* t = Texture(4, 4, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget);
  gpu::RenderTargetView* view = nullptr;
  ASSERT_EQ(device->CreateRenderTargetView(t, nullptr, &view), gpu::kOk);
  t->Release();  // the view keeps the texture
  // Device, context, texture and view: the release above gave up only the caller's reference.
  EXPECT_EQ(hl::LiveObjectCount(), 4u);
  EXPECT_TRUE(hl::IsLive(t));
  context->OMSetRenderTargets(1, &view, nullptr);
  // Release returns 0 although the view lives on, so the number it reports leaves out the
  // reference the binding holds.
  EXPECT_EQ(view->Release(), 0u);  // the binding keeps the view
  EXPECT_EQ(hl::LiveObjectCount(), 4u);
  EXPECT_EQ(hl::ContextBindings(context).render_targets[0], view);
  // Unbinding sets off a chain: the view loses its last reference and goes, and with it the last
  // reference to the texture, so the count falls from 4 to 2.
  context->OMSetRenderTargets(0, nullptr, nullptr);
  EXPECT_EQ(hl::LiveObjectCount(), 2u);  // device and context
  // Gone objects are told by their pointer alone.
  EXPECT_FALSE(hl::IsLive(t));
  EXPECT_FALSE(hl::IsLive(view));
  EXPECT_FALSE(hl::IsLive(nullptr));
  EXPECT_TRUE(hl::IsLive(context));

  // A device and its context go together once neither is referenced.
  gpu::RasterizerState* rs = nullptr;
  ASSERT_EQ(device->CreateRasterizerState(gpu::RasterizerDesc{}, &rs), gpu::kOk);
  context->RSSetState(rs);
  rs->Release();
  device->Release();
  // Null tells TearDown that this reference is already given back.
  device = nullptr;
  // Device, context and the bound rasterizer state. The context's reference keeps the device
  // alive, and the binding keeps the state, though the case has released both.
  EXPECT_EQ(hl::LiveObjectCount(), 3u);
  // This drops the last outside reference, so all three objects must go now; TearDown's count of
  // zero checks it.
  context->Release();
  context = nullptr;
}

TEST_F(GpuTest, TheDeviceRefusesInvalidDescriptions) {
  // Two quality levels at 4 samples make 0 and 1 the valid qualities, which is why the table
  // expects {4, 1} to pass and {4, 2} to fail.
  hl::SetMultisampleLevels(4, 2);
  struct Case {
    const char* what;
    // The largest side at this feature level is 16384, so the row with 16385 is one past the
    // limit.
    uint32_t w, h;
    gpu::Format format;
    uint32_t bind;
    // Sample count first, then quality.
    gpu::SampleDesc sample;
    gpu::Usage usage;
    uint32_t cpu;
    bool ok;
  } cases[] = {
      {"plain", 8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource, {1, 0}, gpu::Usage::Default, 0, true},
      {"no width", 0, 8, gpu::Format::R8G8B8A8_UNORM, 0, {1, 0}, gpu::Usage::Default, 0, false},
      {"too wide", 16385, 8, gpu::Format::R8G8B8A8_UNORM, 0, {1, 0}, gpu::Usage::Default, 0, false},
      {"no format", 8, 8, gpu::Format::Unknown, 0, {1, 0}, gpu::Usage::Default, 0, false},
      {"depth as target", 8, 8, gpu::Format::D32_FLOAT_S8X24_UINT, gpu::kBindRenderTarget, {1, 0},
       gpu::Usage::Default, 0, false},
      {"colour as depth", 8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindDepthStencil, {1, 0}, gpu::Usage::Default, 0,
       false},
      {"4 samples, quality 1", 8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget, {4, 1},
       gpu::Usage::Default, 0, true},
      {"4 samples, quality 2", 8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget, {4, 2},
       gpu::Usage::Default, 0, false},
      {"staging bound", 8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource, {1, 0}, gpu::Usage::Staging,
       gpu::kCpuRead, false},
      {"default with CPU access", 8, 8, gpu::Format::R8G8B8A8_UNORM, 0, {1, 0}, gpu::Usage::Default, gpu::kCpuRead,
       false},
  };
  for (const Case& c : cases) {
    gpu::Texture2DDesc d;
    d.width = c.w;
    d.height = c.h;
    d.format = c.format;
    d.bind = c.bind;
    d.sample = c.sample;
    d.usage = c.usage;
    d.cpu_access = c.cpu;
    gpu::Texture2D* t = nullptr;
    const gpu::Result r = device->CreateTexture2D(d, nullptr, &t);
    EXPECT_EQ(r == gpu::kOk, c.ok) << c.what;
    // A texture accepted by mistake is still released, so the row fails once above and not a
    // second time as a leak in TearDown.
    if (t != nullptr) t->Release();
  }

  // A constant buffer's size must be a multiple of 16 and at most 65536, and its bind flag stands
  // alone. 20 breaks the first rule; 65552 is 65536 + 16, still a multiple of 16, so only the
  // limit can refuse it.
  struct BufferCase {
    uint32_t bytes;
    uint32_t bind;
    bool ok;
  } buffers[] = {
      {16, gpu::kBindConstantBuffer, true},
      {20, gpu::kBindConstantBuffer, false},
      {65552, gpu::kBindConstantBuffer, false},
      {32, gpu::kBindConstantBuffer | gpu::kBindVertexBuffer, false},
      {0, gpu::kBindVertexBuffer, false},
  };
  for (const BufferCase& c : buffers) {
    gpu::BufferDesc d;
    d.byte_width = c.bytes;
    d.bind = c.bind;
    gpu::Buffer* b = nullptr;
    EXPECT_EQ(device->CreateBuffer(d, nullptr, &b) == gpu::kOk, c.ok) << c.bytes << " " << c.bind;
    if (b != nullptr) b->Release();
  }

  // A view needs the binding it views through.
  gpu::Texture2D* t = Texture(8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource);
  gpu::RenderTargetView* rtv = nullptr;
  EXPECT_EQ(device->CreateRenderTargetView(t, nullptr, &rtv), gpu::kInvalidArg);
  // A refused creation leaves no view behind, so there is nothing to release.
  EXPECT_EQ(rtv, nullptr);
  t->Release();
}

TEST_F(GpuTest, InjectedFailuresHitTheChosenCalls) {
  // Tracing starts after SetUp has made the device, so the first CreateBuffer below becomes entry
  // 0.
  hl::SetTracing(true);
  // The numbers mean: let 1 call through, then fail the next 2. Of the four calls below, the
  // second and third fail and the fourth works again.
  hl::FailCall("CreateBuffer", 1, 2, gpu::kOutOfMemory);
  gpu::BufferDesc d;
  d.byte_width = 16;
  d.bind = gpu::kBindVertexBuffer;
  std::vector<gpu::Result> results;
  for (int i = 0; i < 4; ++i) {
    gpu::Buffer* b = nullptr;
    results.push_back(device->CreateBuffer(d, nullptr, &b));
    if (b != nullptr) b->Release();
  }
  EXPECT_EQ(results, (std::vector<gpu::Result>{gpu::kOk, gpu::kOutOfMemory, gpu::kOutOfMemory, gpu::kOk}));
  // Entry 1 is the second CreateBuffer, the first one to fail; the Release in between adds no
  // entry. An injected failure is traced with its result code, like a call the device made.
  EXPECT_EQ(hl::Trace()[1].detail, "16 bytes bind=VB -> 0x8007000E");
}

TEST_F(GpuTest, ClearsAndUpdatesLeaveTheirBytes) {
  gpu::Texture2D* t = Texture(2, 2, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget);
  gpu::RenderTargetView* view = nullptr;
  ASSERT_EQ(device->CreateRenderTargetView(t, nullptr, &view), gpu::kOk);
  EXPECT_TRUE(hl::Contents(t).empty());  // never written
  // Each channel is clamped to 0..1 and scaled to 255 with rounding: 0.5 gives 127.5, stored as
  // 128, and the alpha of 2.0 is stored as 255.
  const float colour[4] = {1.0f, 0.5f, 0.0f, 2.0f};
  context->ClearRenderTargetView(view, colour);
  EXPECT_EQ(hl::Contents(t), (std::vector<uint8_t>{255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128,
                                                   0, 255}));
  const uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Left, top, front, then right, bottom, back, with the ends exclusive: just the texel (1, 1). It
  // starts at byte (1 * 2 + 1) * 4 = 12.
  const gpu::Box box{1, 1, 0, 2, 2, 1};
  context->UpdateSubresource(t, 0, &box, row, 8, 0);
  // The source is read from its own start, not from the box's position, so 1 to 4 land in bytes 12
  // to 15 and 5 to 8 stay unused. Byte 0 still holds the clear.
  EXPECT_EQ(hl::Contents(t)[12], 1);
  EXPECT_EQ(hl::Contents(t)[15], 4);
  EXPECT_EQ(hl::Contents(t)[0], 255);

  gpu::Texture2D* depth = Texture(1, 1, gpu::Format::D32_FLOAT_S8X24_UINT, gpu::kBindDepthStencil);
  gpu::DepthStencilView* dsv = nullptr;
  ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), gpu::kOk);
  context->ClearDepthStencilView(dsv, gpu::kClearDepth | gpu::kClearStencil, 1.0f, 9);
  // A texel of this format takes 8 bytes: the depth as a float in bytes 0 to 3, the stencil in
  // byte 4, then three unused bytes.
  const std::vector<uint8_t> d = hl::Contents(depth);
  float value = 0;
  std::memcpy(&value, d.data(), 4);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(d[4], 9);

  // A copy takes the bytes; a staging copy can be read through a map.
  gpu::Texture2D* staging = Staging(t, gpu::kCpuRead);
  ASSERT_NE(staging, nullptr);
  context->CopyResource(staging, t);
  gpu::MappedSubresource mapped;
  ASSERT_EQ(context->Map(staging, 0, gpu::MapKind::Read, &mapped), gpu::kOk);
  EXPECT_EQ(mapped.row_pitch, 8u);
  // Byte 13 is the second byte of the texel (1, 1), where the box update put 2. The pitch of 8 is
  // two texels of 4 bytes without padding.
  EXPECT_EQ(static_cast<uint8_t*>(mapped.data)[13], 2);
  context->Unmap(staging, 0);
  // The texture has default usage and no CPU access, so its bytes can be reached only through a
  // staging copy like the one above.
  EXPECT_EQ(context->Map(t, 0, gpu::MapKind::Read, &mapped), gpu::kInvalidArg);

  for (gpu::Object* o : std::initializer_list<gpu::Object*>{staging, dsv, depth, view, t}) o->Release();
}

// Clears are kept until something reads, and copies and resolves share
// their bytes until either side is written: a random run of clears (whole,
// depth only, stencil only), box updates, map writes, copies and resolves
// reads back exactly what the same calls give when each is carried out at
// once, which the model below does.
TEST_F(GpuTest, KeptClearsAndSharedCopiesReadAsIfCarriedOutAtOnce) {
  struct Model {
    std::vector<uint8_t> bytes;  // empty: never written
    // The first write turns a never written texture into zeros of its full size, so a partial
    // write leaves zeros around it. Later calls find the size right and change nothing.
    void Touch(size_t size) {
      if (bytes.size() != size) bytes.assign(size, 0);
    }
  };
  gpu::Texture2D* colour = Texture(3, 2, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget);
  gpu::Texture2D* staging = Staging(colour, gpu::kCpuRead | gpu::kCpuWrite);
  gpu::Texture2DDesc md;
  // The multisampled texture takes over the colour target's size and format, as the resolve
  // between them requires.
  colour->GetDesc(&md);
  md.sample.count = 4;
  gpu::Texture2D* multi = nullptr;
  ASSERT_EQ(device->CreateTexture2D(md, nullptr, &multi), gpu::kOk);
  gpu::Texture2D* depth = Texture(2, 2, gpu::Format::D32_FLOAT_S8X24_UINT, gpu::kBindDepthStencil);
  gpu::RenderTargetView* colour_view = nullptr;
  gpu::RenderTargetView* multi_view = nullptr;
  gpu::DepthStencilView* depth_view = nullptr;
  ASSERT_EQ(device->CreateRenderTargetView(colour, nullptr, &colour_view), gpu::kOk);
  ASSERT_EQ(device->CreateRenderTargetView(multi, nullptr, &multi_view), gpu::kOk);
  ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &depth_view), gpu::kOk);

  Model m_colour, m_staging, m_multi, m_depth;
  // The fixed seed makes the run repeat exactly, so a step number from a failure message leads to
  // the same calls again.
  std::mt19937 rng(89);
  const auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
  const auto clear_colour = [&](gpu::RenderTargetView* view, Model& m) {
    // The bytes are drawn first and divided by 255 afterwards, so the clear's rounding must give
    // back the same bytes and the model needs no rounding of its own.
    const uint8_t c[4] = {byte(), byte(), byte(), byte()};
    const float rgba[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
    context->ClearRenderTargetView(view, rgba);
    // 3 x 2 texels of 4 bytes. The multisampled target uses 24 as well: its contents are compared
    // as one colour for each texel, not one for each sample.
    m.Touch(24);
    for (size_t i = 0; i < 24; ++i) m.bytes[i] = c[i % 4];
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    switch (rng() % 9) {
      case 0: clear_colour(colour_view, m_colour); break;
      case 1: clear_colour(multi_view, m_multi); break;
      case 2: {  // a box of the colour target
        const uint32_t x = rng() % 3, y = rng() % 2;
        // The ends are drawn so that the box is never empty and never leaves the texture: with x =
        // 2 the right end can only be 3, with x = 0 it is 1, 2 or 3.
        const gpu::Box box{x, y, 0, static_cast<uint32_t>(x + 1 + rng() % (3 - x)),
                           static_cast<uint32_t>(y + 1 + rng() % (2 - y)), 1};
        std::vector<uint8_t> rows(24);
        for (uint8_t& b : rows) b = byte();
        context->UpdateSubresource(colour, 0, &box, rows.data(), 12, 0);
        m_colour.Touch(24);
        // The target row starts at r * 12 + left * 4, the source row at (r - top) * 12. For the
        // box from (1, 1) to (3, 2), 8 source bytes from offset 0 go to offset 16.
        for (uint32_t r = box.top; r < box.bottom; ++r)
          std::memcpy(&m_colour.bytes[r * 12 + box.left * 4], &rows[(r - box.top) * 12], (box.right - box.left) * 4);
        break;
      }
      case 3: {  // a map of the staging copy, written
        gpu::MappedSubresource mapped;
        if (context->Map(staging, 0, gpu::MapKind::Write, &mapped) != gpu::kOk) {
          ADD_FAILURE() << "the staging copy is not mapped";
          break;
        }
        // Only one byte is written under the map. The other 23 must survive it, and a colour
        // target that shares the bytes after a copy must not see the change.
        const size_t at = rng() % 24;
        const uint8_t b = byte();
        static_cast<uint8_t*>(mapped.data)[at] = b;
        context->Unmap(staging, 0);
        m_staging.Touch(24);
        m_staging.bytes[at] = b;
        break;
      }
      case 4:
        context->CopyResource(staging, colour);
        // The whole model is assigned, emptiness included: a copy from a never written texture
        // leaves its target never written too.
        m_staging = m_colour;
        break;
      case 5:
        context->CopyResource(colour, staging);
        m_colour = m_staging;
        break;
      case 6:
        context->ResolveSubresource(colour, 0, multi, 0, gpu::Format::R8G8B8A8_UNORM);
        // No averaging is needed, since this run writes the multisampled target by clears alone
        // and all samples of a texel agree.
        m_colour.bytes = m_multi.bytes;
        // Unlike a copy, a resolve from a never written source counts as a write and leaves 24
        // zero bytes.
        m_colour.Touch(24);
        break;
      case 7: {  // depth, stencil or both
        // 1 to 3, so one flag, the other, or both together; 0 would clear nothing.
        const uint32_t flags = 1 + rng() % 3;
        const float d = static_cast<float>(rng() % 1000) / 999.0f;
        const uint8_t st = byte();
        context->ClearDepthStencilView(depth_view, flags, d, st);
        m_depth.Touch(32);
        // The three bytes after the stencil repeat the first texel's when
        // both are cleared.
        if (flags == 3) {
          // Bytes 5 to 7 of the first texel are left as they were. If an earlier update put 9, 8,
          // 7 there, the loop below spreads 9, 8, 7 to the other three texels.
          std::memcpy(&m_depth.bytes[0], &d, 4);
          m_depth.bytes[4] = st;
        }
        for (size_t t = 0; t < 4; ++t) {
          if (flags == 3) std::memcpy(&m_depth.bytes[8 * t], &m_depth.bytes[0], 8);
          // With a single flag each texel changes only in its depth or stencil bytes and keeps the
          // rest of its own.
          if ((flags & gpu::kClearDepth) != 0) std::memcpy(&m_depth.bytes[8 * t], &d, 4);
          if ((flags & gpu::kClearStencil) != 0) m_depth.bytes[8 * t + 4] = st;
        }
        break;
      }
      case 8: {  // a whole depth texel, unused bytes included
        const uint32_t x = rng() % 2, y = rng() % 2;
        const gpu::Box box{x, y, 0, x + 1, y + 1, 1};
        uint8_t texel[8];
        // Random bytes may form any float pattern, NaN included, which is why depth contents are
        // compared as bytes and not as numbers.
        for (uint8_t& b : texel) b = byte();
        context->UpdateSubresource(depth, 0, &box, texel, 8, 0);
        m_depth.Touch(32);
        std::memcpy(&m_depth.bytes[(y * 2 + x) * 8], texel, 8);
        break;
      }
    }
    // Reads now and then, so that clears and copies pile up between them.
    if (rng() % 4 != 0 && step + 1 < 400) continue;
    // The last step always gets here, so nothing kept at the end goes unchecked. A texture not yet
    // written must read as empty, not as zeros.
    EXPECT_EQ(hl::Contents(colour), m_colour.bytes);
    EXPECT_EQ(hl::Contents(staging), m_staging.bytes);
    EXPECT_EQ(hl::Contents(multi), m_multi.bytes);
    EXPECT_EQ(hl::Contents(depth), m_depth.bytes);
    // After a first difference the model and the device have parted, and further steps would only
    // report it again.
    if (HasFailure()) break;
  }
  for (gpu::Object* o : std::initializer_list<gpu::Object*>{colour_view, multi_view, depth_view, colour, staging,
                                                           multi, depth})
    o->Release();
}

TEST_F(GpuTest, BlockFormatsCountInFourByFourBlocks) {
  struct Case {
    gpu::Format format;
    uint32_t w, h;
    size_t bytes;
    // Bytes in one row of blocks, not of texels. BC1 takes 8 bytes a block, BC2 and BC3 take 16:
    // 256 x 256 in BC1 is 64 x 64 blocks, so the pitch is 64 * 8 = 512 and the whole 512 * 64 =
    // 32768.
    uint32_t pitch;
  } cases[] = {
      {gpu::Format::BC1_UNORM, 256, 256, 32768, 512},
      {gpu::Format::BC2_UNORM, 64, 32, 2048, 256},
      {gpu::Format::BC3_UNORM, 8, 4, 32, 32},
      {gpu::Format::BC1_UNORM, 2, 2, 8, 8},  // a side below 4 still takes a whole block
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> blocks(c.bytes);
    // Steps of 7 modulo 256 repeat only after 256 bytes, so neighbouring blocks differ and a
    // misplaced one shows.
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 7);
    gpu::Texture2DDesc d;
    d.width = c.w;
    d.height = c.h;
    d.format = c.format;
    d.bind = gpu::kBindShaderResource;
    gpu::SubresourceData initial{blocks.data(), c.pitch, 0};
    gpu::Texture2D* t = nullptr;
    ASSERT_EQ(device->CreateTexture2D(d, &initial, &t), gpu::kOk) << c.w;
    EXPECT_EQ(hl::Contents(t), blocks) << c.w;
    gpu::ShaderResourceView* view = nullptr;
    EXPECT_EQ(device->CreateShaderResourceView(t, nullptr, &view), gpu::kOk);
    if (view != nullptr) view->Release();
    t->Release();
  }
  // A box on a block format starts on a block; block formats are never targets.
  gpu::Texture2D* t = Texture(8, 8, gpu::Format::BC1_UNORM, gpu::kBindShaderResource);
  const uint8_t block[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // The texture has 2 x 2 blocks of 8 bytes, 16 a row. This box is the last block, bytes 24 to 31;
  // byte 16 belongs to its left neighbour, which stays zero.
  const gpu::Box aligned{4, 4, 0, 8, 8, 1};
  context->UpdateSubresource(t, 0, &aligned, block, 8, 0);
  EXPECT_EQ(hl::Contents(t)[24], 9);
  EXPECT_EQ(hl::Contents(t)[16], 0);
  // The left edge at 2 falls inside a block, so the update is refused. The call returns nothing;
  // the zero still at byte 8, in the second block of the first row, shows it.
  const gpu::Box cut{2, 0, 0, 8, 4, 1};
  context->UpdateSubresource(t, 0, &cut, block, 8, 0);
  EXPECT_EQ(hl::Contents(t)[8], 0);
  t->Release();
  gpu::Texture2DDesc d;
  d.width = d.height = 8;
  d.format = gpu::Format::BC3_UNORM;
  // BC3 with the shader resource flag alone is accepted in the table above, so the target flag is
  // what gets this one refused.
  d.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  gpu::Texture2D* refused = nullptr;
  EXPECT_EQ(device->CreateTexture2D(d, nullptr, &refused), gpu::kInvalidArg);
}

TEST_F(GpuTest, TypelessDepthIsSampledAndBoundThroughTypedViews) {
  gpu::Texture2D* t = Texture(16, 16, gpu::Format::R24G8_TYPELESS, gpu::kBindShaderResource | gpu::kBindDepthStencil);
  ASSERT_NE(t, nullptr);
  gpu::ShaderResourceView* srv = nullptr;
  gpu::DepthStencilView* dsv = nullptr;
  // Without a description the view takes the texture's own format, and a typeless one says nothing
  // about how to read the bits.
  EXPECT_EQ(device->CreateShaderResourceView(t, nullptr, &srv), gpu::kInvalidArg);  // a typeless view
  gpu::ShaderResourceViewDesc sd;
  // As wide as the texture's format at 32 bits a texel, but of another family, so equal size is
  // not enough.
  sd.format = gpu::Format::R8G8B8A8_UNORM;
  EXPECT_EQ(device->CreateShaderResourceView(t, &sd, &srv), gpu::kInvalidArg);
  // The colour-side name for the 24 depth bits; the depth view below needs the depth-stencil
  // format of the same family.
  sd.format = gpu::Format::R24_UNORM_X8_TYPELESS;
  EXPECT_EQ(device->CreateShaderResourceView(t, &sd, &srv), gpu::kOk);
  gpu::DepthStencilViewDesc dd;
  dd.format = gpu::Format::D24_UNORM_S8_UINT;
  EXPECT_EQ(device->CreateDepthStencilView(t, &dd, &dsv), gpu::kOk);
  for (gpu::Object* o : std::initializer_list<gpu::Object*>{srv, dsv, t}) o->Release();
  gpu::Texture2DDesc d;
  d.width = d.height = 8;
  d.format = gpu::Format::R24G8_TYPELESS;
  d.bind = gpu::kBindRenderTarget;
  gpu::Texture2D* refused = nullptr;
  EXPECT_EQ(device->CreateTexture2D(d, nullptr, &refused), gpu::kInvalidArg);
}

TEST_F(GpuTest, MipsAreGeneratedFromTheFirstLevel) {
  gpu::Texture2DDesc d;
  d.width = 4;
  d.height = 2;
  // Zero asks for the full chain: 4 x 2, 2 x 1 and 1 x 1. GetDesc then reports the real count of
  // 3, not the 0 asked for.
  d.mip_levels = 0;
  d.format = gpu::Format::R8G8B8A8_UNORM;
  d.bind = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  d.misc = gpu::kMiscGenerateMips;
  gpu::Texture2D* t = nullptr;
  ASSERT_EQ(device->CreateTexture2D(d, nullptr, &t), gpu::kOk);
  t->GetDesc(&d);
  EXPECT_EQ(d.mip_levels, 3u);
  gpu::ShaderResourceView* view = nullptr;
  ASSERT_EQ(device->CreateShaderResourceView(t, nullptr, &view), gpu::kOk);
  // Columns of 0, 10, 20, 31 in red; the second row doubles them.
  const uint8_t level0[32] = {0, 0, 0, 255, 10, 0, 0, 255, 20, 0, 0, 255, 31, 0, 0, 255,
                              0, 0, 0, 255, 20, 0, 0, 255, 40, 0, 0, 255, 62, 0, 0, 255};
  context->UpdateSubresource(t, 0, nullptr, level0, 16, 0);
  context->GenerateMips(view);
  // Adding 2 before dividing by 4 rounds to nearest. The right square gives (20 + 31 + 40 + 62 +
  // 2) / 4 = 155 / 4, cut to 38.
  EXPECT_EQ(hl::Contents(t, 1), (std::vector<uint8_t>{8, 0, 0, 255, 38, 0, 0, 255}));  // (0+10+0+20+2)/4, ...
  // The mean of 8 and 38 from the level above.
  EXPECT_EQ(hl::Contents(t, 2), (std::vector<uint8_t>{23, 0, 0, 255}));
  view->Release();
  t->Release();

  // A texture made without the flag keeps its levels.
  gpu::Texture2D* plain = Texture(4, 4, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource);
  ASSERT_EQ(device->CreateShaderResourceView(plain, nullptr, &view), gpu::kOk);
  hl::SetTracing(true);
  context->GenerateMips(view);
  // GenerateMips returns nothing, so the refusal can be read only from the trace, where it is the
  // newest entry.
  EXPECT_EQ(hl::Trace().back().detail.find("refused") != std::string::npos, true);
  view->Release();
  plain->Release();
}

TEST_F(GpuTest, StagingWritesReachATextureThroughACopy) {
  gpu::Texture2D* t = Texture(2, 1, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource);
  gpu::Texture2D* staging = Staging(t, gpu::kCpuWrite);
  ASSERT_NE(staging, nullptr);
  gpu::MappedSubresource mapped;
  // The copy was made with write access alone, so a read map is refused. That leaves it unmapped,
  // and the write map that follows can succeed.
  EXPECT_EQ(context->Map(staging, 0, gpu::MapKind::Read, &mapped), gpu::kInvalidArg);
  ASSERT_EQ(context->Map(staging, 0, gpu::MapKind::Write, &mapped), gpu::kOk);
  // Both texels lie in one row of 8 bytes, so the row pitch does not matter here.
  for (int i = 0; i < 8; ++i) static_cast<uint8_t*>(mapped.data)[i] = static_cast<uint8_t>(i + 1);
  context->Unmap(staging, 0);
  context->CopyResource(t, staging);
  EXPECT_EQ(hl::Contents(t), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  staging->Release();
  t->Release();
}

TEST_F(GpuTest, SwapChainBuffersResizeOnlyWhenNothingRefersToThem) {
  win::CreateParams p;
  p.width = 320;
  p.height = 200;
  const win::WindowId window = win::CreateWindow(p);
  gpu::Factory* factory = nullptr;
  ASSERT_EQ(device->GetFactory(&factory), gpu::kOk);
  gpu::SwapChainDesc desc;
  desc.mode.format = gpu::Format::R8G8B8A8_UNORM;  // size 0: the window's client size
  desc.window = window;
  gpu::SwapChain* chain = nullptr;
  ASSERT_EQ(factory->CreateSwapChain(device, desc, &chain), gpu::kOk);
  // The chain does not need the factory once it is made.
  factory->Release();
  EXPECT_EQ(hl::SwapChainInfo(chain).desc.mode.width, 320u);

  gpu::Texture2D* buffer = nullptr;
  ASSERT_EQ(chain->GetBuffer(0, &buffer), gpu::kOk);
  // The refused call is given the same pointer variable and must leave it alone, since the view
  // below is made from the texture of the first call.
  EXPECT_EQ(chain->GetBuffer(1, &buffer), gpu::kInvalidArg);  // only the first with discarded contents
  gpu::RenderTargetView* view = nullptr;
  ASSERT_EQ(device->CreateRenderTargetView(buffer, nullptr, &view), gpu::kOk);
  buffer->Release();
  context->OMSetRenderTargets(1, &view, nullptr);
  // Now the context's binding alone refers to the view, and through it to the buffer. That is
  // enough for the first ResizeBuffers to be refused.
  view->Release();
  EXPECT_EQ(chain->ResizeBuffers(2, 640, 400, gpu::Format::Unknown, 0), gpu::kInvalidCall);  // still bound
  context->OMSetRenderTargets(0, nullptr, nullptr);
  // The unknown format means that the present one is kept, as the description read back below
  // confirms.
  EXPECT_EQ(chain->ResizeBuffers(2, 640, 400, gpu::Format::Unknown, 0), gpu::kOk);
  gpu::Texture2DDesc bd;
  // The buffer has to be fetched again, and released again, because the resize gives the chain a
  // buffer of the new size.
  ASSERT_EQ(chain->GetBuffer(0, &buffer), gpu::kOk);
  buffer->GetDesc(&bd);
  buffer->Release();
  EXPECT_EQ(bd.width, 640u);
  EXPECT_EQ(bd.format, gpu::Format::R8G8B8A8_UNORM);

  EXPECT_EQ(chain->Present(1, 0), gpu::kOk);
  // The sync interval may be at most 4. The refused call counts neither as a present nor as the
  // last interval, so both values below stay at 1.
  EXPECT_EQ(chain->Present(5, 0), gpu::kInvalidArg);
  EXPECT_EQ(hl::SwapChainInfo(chain).presents, 1u);
  EXPECT_EQ(hl::SwapChainInfo(chain).last_sync_interval, 1u);
  chain->Release();
}

}  // namespace

namespace {

// Shader bytecode: the device takes a sound container holding a program of
// its stage in a model it runs, and keeps the bytes of what it made.
TEST_F(GpuTest, ShadersComeOnlyFromSoundProgramsOfTheirStage) {
  using T = gpu::ProgramType;
  const std::vector<uint8_t> pixel40 = ShaderContainerWriter().Program(T::Pixel, 4, 0).Build();
  std::vector<uint8_t> bad_checksum = pixel40;
  // Byte 10 lies in the stored checksum, so the program stays whole and only the sum is wrong. The
  // next copy does the opposite: the last byte changes under the old sum.
  bad_checksum[10] ^= 1;
  std::vector<uint8_t> bad_token = pixel40;
  bad_token.back() ^= 1;
  struct Case {
    const char* what;
    gpu::Stage stage;
    std::vector<uint8_t> code;
    bool made;
  } cases[] = {
      {"pixel 4.0", gpu::Stage::Pixel, pixel40, true},
      {"vertex 4.1", gpu::Stage::Vertex, ShaderContainerWriter().Program(T::Vertex, 4, 1).Build(), true},
      {"hull 5.0", gpu::Stage::Hull, ShaderContainerWriter().Program(T::Hull, 5, 0).Build(), true},
      {"compute 5.0", gpu::Stage::Compute, MinimalShader(T::Compute), true},
      {"a pixel program as vertex shader", gpu::Stage::Vertex, pixel40, false},
      {"a hull program of model 4", gpu::Stage::Hull, ShaderContainerWriter().Program(T::Hull, 4, 0).Build(), false},
      {"model 5.1", gpu::Stage::Pixel, ShaderContainerWriter().Program(T::Pixel, 5, 1).Build(), false},
      {"model 4.2", gpu::Stage::Pixel, ShaderContainerWriter().Program(T::Pixel, 4, 2).Build(), false},
      {"model 5 in a model-4 chunk", gpu::Stage::Pixel,
       ShaderContainerWriter().Chunk("SHDR", {0x50, 0, 0, 0, 2, 0, 0, 0}).Build(), false},
      {"no program", gpu::Stage::Pixel, ShaderContainerWriter().Reflection({}).Build(), false},
      {"a wrong checksum", gpu::Stage::Pixel, bad_checksum, false},
      {"a changed token", gpu::Stage::Pixel, bad_token, false},
      {"no container", gpu::Stage::Pixel, {1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    gpu::Shader* shader = nullptr;
    const gpu::Result result = device->CreateShader(c.stage, c.code.data(), c.code.size(), &shader);
    EXPECT_EQ(result == gpu::kOk, c.made) << c.what;
    // Result and pointer must agree: a refusal that still handed out a shader would fail here.
    EXPECT_EQ(shader != nullptr, c.made) << c.what;
    if (shader == nullptr) continue;
    EXPECT_EQ(hl::Bytecode(shader), c.code) << c.what;
    shader->Release();
  }
}

// An input layout must feed every element of the vertex program's input
// signature that the input assembler does not make itself.
TEST_F(GpuTest, AnInputLayoutFeedsEveryElementOfTheInputSignature) {
  const std::vector<uint8_t> code = ShaderContainerWriter()
                                        .InputSignature({{"POSITION", 0, 0, 3, 0, 0x7, 0x7},
                                                         {"TEXCOORD", 1, 0, 3, 1, 0x3, 0x3},
                                                         {"SV_VertexID", 0, 6, 1, 2, 0x1, 0x1}})
                                        .Program(gpu::ProgramType::Vertex, 4, 0)
                                        .Build();
  // The offsets follow a packed vertex: three floats take 12 bytes, two more end at 20, where the
  // extra colour starts. No element feeds SV_VertexID, since the input assembler makes it.
  const gpu::InputElement position{"POSITION", 0, gpu::Format::R32G32B32_FLOAT, 0, 0};
  const gpu::InputElement uv1{"texcoord", 1, gpu::Format::R32G32_FLOAT, 0, 12};
  // Apart from the case of its name it differs from uv1 only in the semantic index, so the row
  // using it shows that the index must match too.
  const gpu::InputElement uv0{"TEXCOORD", 0, gpu::Format::R32G32_FLOAT, 0, 12};
  const gpu::InputElement extra{"COLOR", 0, gpu::Format::R8G8B8A8_UNORM, 0, 20};
  std::vector<uint8_t> damaged = code;
  damaged.back() ^= 1;
  struct Case {
    const char* what;
    std::vector<gpu::InputElement> elements;
    // A pointer, so that the rows share the two containers.
    const std::vector<uint8_t>* code;
    bool made;
  } cases[] = {
      {"every element fed, names in any case, one more", {extra, uv1, position}, &code, true},
      {"a semantic index missing", {position, uv0}, &code, false},
      {"an element missing", {uv1}, &code, false},
      {"a damaged container", {position, uv1}, &damaged, false},
  };
  for (const Case& c : cases) {
    gpu::InputLayout* layout = nullptr;
    const gpu::Result result = device->CreateInputLayout(c.elements.data(), static_cast<uint32_t>(c.elements.size()),
                                                         c.code->data(), c.code->size(), &layout);
    EXPECT_EQ(result == gpu::kOk, c.made) << c.what;
    if (layout == nullptr) continue;
    EXPECT_EQ(hl::Bytecode(layout), code);
    const std::vector<gpu::InputElement> kept = hl::LayoutElements(layout);
    // The layout keeps all three elements, the unused COLOR among them, in the order given, so
    // index 1 is uv1 with its lower-case spelling. The size is asserted before anything is
    // indexed.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_STREQ(kept[1].semantic, "texcoord");
    EXPECT_EQ(kept[1].offset, 12u);
    layout->Release();
  }
}

}  // namespace
