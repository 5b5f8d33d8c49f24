// The gl gpu backend on Mesa's llvmpipe through surfaceless EGL: the same
// call sequences leave the same bytes as on the headless backend, the
// sample programs translate and draw what they are written to draw (frames
// checked against fixed colours), and bytecode the translator refuses is
// refused.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/shader_container.h"
#include "platform/window/window.h"
#include "tests/support/env_var.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;
namespace win = platform::window;

namespace {

struct Rgba4 {
  int r, g, b, a;
};

std::string Text(const Rgba4& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// Why a gl case skips: it wants an OpenGL 4.5 core context, which Mesa
// gives without a display through surfaceless EGL.
constexpr char kNoGl[] =
    "no OpenGL 4.5 core context through surfaceless EGL on this machine (the error output says why)";

// A device of either backend with helpers that make what the cases need.
struct Gpu {
  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;

  bool Open(const char* backend) {
    EnvVar choice("KESTROVA_GPU", backend);
    // The frames are checked against llvmpipe's, whatever GPU the machine has.
    EnvVar software("LIBGL_ALWAYS_SOFTWARE", "1");
    const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
    return gpu::CreateDevice(&level, 1, &device, nullptr, &context) == gpu::kOk;
  }
  void Close() {
    gpu::ReleaseAndClear(context);
    gpu::ReleaseAndClear(device);
  }

  gpu::Texture2D* Texture(uint32_t w, uint32_t h, gpu::Format format, uint32_t bind, uint32_t samples = 1,
                          const void* initial = nullptr) {
    gpu::Texture2DDesc d;
    d.width = w;
    d.height = h;
    d.format = format;
    d.bind = bind;
    d.sample.count = samples;
    gpu::SubresourceData data{initial, gpu::RowPitchOf(format, w), 0};
    gpu::Texture2D* t = nullptr;
    EXPECT_EQ(device->CreateTexture2D(d, initial != nullptr ? &data : nullptr, &t), gpu::kOk);
    return t;
  }

  gpu::Texture2D* Staging(gpu::Texture2D* like, uint32_t access) {
    gpu::Texture2DDesc d;
    like->GetDesc(&d);
    d.bind = 0;
    d.misc = 0;
    d.sample.count = 1;
    d.usage = gpu::Usage::Staging;
    d.cpu_access = access;
    gpu::Texture2D* t = nullptr;
    EXPECT_EQ(device->CreateTexture2D(d, nullptr, &t), gpu::kOk);
    return t;
  }

  gpu::Buffer* Buffer(uint32_t size, uint32_t bind, const void* initial = nullptr,
                      gpu::Usage usage = gpu::Usage::Default, uint32_t access = 0) {
    gpu::BufferDesc d;
    d.byte_width = size;
    d.bind = bind;
    d.usage = usage;
    d.cpu_access = access;
    gpu::SubresourceData data{initial, 0, 0};
    gpu::Buffer* b = nullptr;
    EXPECT_EQ(device->CreateBuffer(d, initial != nullptr ? &data : nullptr, &b), gpu::kOk);
    return b;
  }

  // The bytes of a texture's level, read through a staging copy.
  std::vector<uint8_t> Read(gpu::Texture2D* texture, uint32_t level = 0) {
    gpu::Texture2D* staging = Staging(texture, gpu::kCpuRead);
    context->CopyResource(staging, texture);
    gpu::MappedSubresource m;
    std::vector<uint8_t> bytes;
    if (context->Map(staging, level, gpu::MapKind::Read, &m) == gpu::kOk) {
      const auto* p = static_cast<const uint8_t*>(m.data);
      bytes.assign(p, p + m.depth_pitch);
      context->Unmap(staging, level);
    }
    staging->Release();
    return bytes;
  }

  std::vector<uint8_t> Read(gpu::Buffer* buffer) {
    gpu::BufferDesc d;
    buffer->GetDesc(&d);
    gpu::Buffer* staging = Buffer(d.byte_width, 0, nullptr, gpu::Usage::Staging, gpu::kCpuRead);
    context->CopyResource(staging, buffer);
    gpu::MappedSubresource m;
    std::vector<uint8_t> bytes;
    if (context->Map(staging, 0, gpu::MapKind::Read, &m) == gpu::kOk) {
      const auto* p = static_cast<const uint8_t*>(m.data);
      bytes.assign(p, p + d.byte_width);
      context->Unmap(staging, 0);
    }
    staging->Release();
    return bytes;
  }

  gpu::RenderTargetView* Target(gpu::Texture2D* texture) {
    gpu::RenderTargetView* v = nullptr;
    EXPECT_EQ(device->CreateRenderTargetView(texture, nullptr, &v), gpu::kOk);
    return v;
  }

  gpu::ShaderResourceView* View(gpu::Texture2D* texture) {
    gpu::ShaderResourceView* v = nullptr;
    EXPECT_EQ(device->CreateShaderResourceView(texture, nullptr, &v), gpu::kOk);
    return v;
  }

  gpu::Shader* Shader(gpu::Stage stage, const std::string& file) {
    const std::vector<uint8_t> code = SampleShader(file);
    gpu::Shader* s = nullptr;
    EXPECT_EQ(device->CreateShader(stage, code.data(), code.size(), &s), gpu::kOk) << file;
    return s;
  }
};

// ---- the same bytes on both backends -------------------------------------

// A call sequence and the bytes it leaves, read back through staging copies.
using Sequence = std::function<std::vector<std::vector<uint8_t>>(Gpu&)>;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
  return bytes;
}

struct SequenceCase {
  const char* name;
  Sequence run;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

const SequenceCase kSequences[] = {
    {"initial data and partial updates",
     [](Gpu& g) {
       const std::vector<uint8_t> start = Pattern(8 * 6 * 4, 1);
       gpu::Texture2D* t = g.Texture(8, 6, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource, 1, start.data());
       const std::vector<uint8_t> patch = Pattern(3 * 2 * 4 + 8, 90);  // rows 20 bytes apart
       const gpu::Box box{2, 3, 0, 5, 5, 1};
       g.context->UpdateSubresource(t, 0, &box, patch.data(), 20, 0);
       const gpu::Box outside{6, 0, 0, 9, 1, 1};  // refused: leaves the texture
       g.context->UpdateSubresource(t, 0, &outside, patch.data(), 20, 0);
       gpu::Buffer* b = g.Buffer(64, gpu::kBindVertexBuffer, Pattern(64, 3).data());
       const gpu::Box range{8, 0, 0, 24, 1, 1};
       g.context->UpdateSubresource(b, 0, &range, Pattern(16, 200).data(), 0, 0);
       std::vector<std::vector<uint8_t>> out{g.Read(t), g.Read(b)};
       t->Release();
       b->Release();
       return out;
     }},
    {"compressed blocks",
     [](Gpu& g) {
       // 8 x 8 pixels of BC1: 2 x 2 blocks of 8 bytes.
       const std::vector<uint8_t> blocks = Pattern(32, 17);
       gpu::Texture2D* t = g.Texture(8, 8, gpu::Format::BC1_UNORM, gpu::kBindShaderResource, 1, blocks.data());
       const gpu::Box box{4, 4, 0, 8, 8, 1};
       g.context->UpdateSubresource(t, 0, &box, Pattern(8, 99).data(), 8, 0);
       std::vector<std::vector<uint8_t>> out{g.Read(t)};
       t->Release();
       return out;
     }},
    {"staging writes, copies and clears",
     [](Gpu& g) {
       gpu::Texture2D* target = g.Texture(16, 4, gpu::Format::R8G8B8A8_UNORM,
                                          gpu::kBindRenderTarget | gpu::kBindShaderResource);
       gpu::Texture2D* upload = g.Staging(target, gpu::kCpuWrite);
       gpu::MappedSubresource m;
       EXPECT_EQ(g.context->Map(upload, 0, gpu::MapKind::Write, &m), gpu::kOk);
       const std::vector<uint8_t> pixels = Pattern(16 * 4 * 4, 40);
       for (uint32_t y = 0; y < 4; ++y)
         std::memcpy(static_cast<uint8_t*>(m.data) + y * m.row_pitch, pixels.data() + y * 64, 64);
       g.context->Unmap(upload, 0);
       g.context->CopyResource(target, upload);
       std::vector<std::vector<uint8_t>> out{g.Read(target)};
       gpu::RenderTargetView* view = g.Target(target);
       const float colour[4] = {0.25f, 0.5f, 1.0f, 0.0f};
       g.context->ClearRenderTargetView(view, colour);
       out.push_back(g.Read(target));
       view->Release();
       upload->Release();
       target->Release();
       return out;
     }},
    {"resolves and buffer copies",
     [](Gpu& g) {
       gpu::Texture2D* ms = g.Texture(8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget, 4);
       gpu::Texture2D* single = g.Texture(8, 8, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource);
       gpu::RenderTargetView* view = g.Target(ms);
       const float colour[4] = {1.0f, 0.2f, 0.6f, 1.0f};
       g.context->ClearRenderTargetView(view, colour);
       g.context->ResolveSubresource(single, 0, ms, 0, gpu::Format::R8G8B8A8_UNORM);
       gpu::Buffer* a = g.Buffer(48, gpu::kBindIndexBuffer, Pattern(48, 5).data());
       gpu::Buffer* b = g.Buffer(48, gpu::kBindIndexBuffer);
       g.context->CopyResource(b, a);
       gpu::Buffer* other = g.Buffer(32, gpu::kBindIndexBuffer, Pattern(32, 9).data());
       g.context->CopyResource(b, other);  // refused: the sizes differ
       std::vector<std::vector<uint8_t>> out{g.Read(single), g.Read(b)};
       for (gpu::Object* o : std::vector<gpu::Object*>{view, ms, single, a, b, other}) o->Release();
       return out;
     }},
    {"mip generation",
     [](Gpu& g) {
       gpu::Texture2DDesc d;
       d.width = 4;
       d.height = 2;
       d.mip_levels = 0;  // 4 x 2, 2 x 1, 1 x 1
       d.format = gpu::Format::R8G8B8A8_UNORM;
       d.bind = gpu::kBindRenderTarget | gpu::kBindShaderResource;
       d.misc = gpu::kMiscGenerateMips;
       gpu::Texture2D* t = nullptr;
       EXPECT_EQ(g.device->CreateTexture2D(d, nullptr, &t), gpu::kOk);
       // Each 2 x 2 square sums to a multiple of 4: its mean is exact.
       const std::vector<uint8_t> top = {0,   4,  8,   12, 40, 40, 40, 40, 200, 100, 0, 255, 0, 0, 0, 0,
                                         100, 80, 240, 12, 0,  0,  0,  0,  200, 100, 0, 255, 8, 8, 8, 8};
       g.context->UpdateSubresource(t, 0, nullptr, top.data(), 16, 0);
       gpu::ShaderResourceView* view = g.View(t);
       g.context->GenerateMips(view);
       std::vector<std::vector<uint8_t>> out{g.Read(t, 1), g.Read(t, 2)};
       view->Release();
       t->Release();
       return out;
     }},
    {"depth and stencil clears",
     [](Gpu& g) {
       gpu::Texture2D* depth = g.Texture(4, 4, gpu::Format::D32_FLOAT_S8X24_UINT, gpu::kBindDepthStencil);
       gpu::DepthStencilView* view = nullptr;
       EXPECT_EQ(g.device->CreateDepthStencilView(depth, nullptr, &view), gpu::kOk);
       g.context->ClearDepthStencilView(view, gpu::kClearDepth | gpu::kClearStencil, 0.25f, 7);
       std::vector<std::vector<uint8_t>> out{g.Read(depth)};
       g.context->ClearDepthStencilView(view, gpu::kClearStencil, 0.75f, 200);  // the depth stays
       out.push_back(g.Read(depth));
       view->Release();
       depth->Release();
       return out;
     }},
    {"dynamic maps and constant updates",
     [](Gpu& g) {
       gpu::Buffer* dynamic = g.Buffer(32, gpu::kBindVertexBuffer, Pattern(32, 1).data(), gpu::Usage::Dynamic,
                                       gpu::kCpuWrite);
       gpu::MappedSubresource m;
       EXPECT_EQ(g.context->Map(dynamic, 0, gpu::MapKind::WriteDiscard, &m), gpu::kOk);
       std::memcpy(static_cast<uint8_t*>(m.data) + 4, Pattern(8, 77).data(), 8);
       g.context->Unmap(dynamic, 0);
       gpu::Buffer* constants = g.Buffer(64, gpu::kBindConstantBuffer);
       g.context->UpdateSubresource(constants, 0, nullptr, Pattern(64, 33).data(), 64, 0);
       gpu::Texture2DDesc d;
       d.width = d.height = 4;
       d.format = gpu::Format::R8G8B8A8_UNORM;
       d.bind = gpu::kBindShaderResource;
       d.usage = gpu::Usage::Dynamic;
       d.cpu_access = gpu::kCpuWrite;
       gpu::Texture2D* texture = nullptr;
       EXPECT_EQ(g.device->CreateTexture2D(d, nullptr, &texture), gpu::kOk);
       EXPECT_EQ(g.context->Map(texture, 0, gpu::MapKind::WriteDiscard, &m), gpu::kOk);
       for (uint32_t y = 0; y < 4; ++y)
         std::memcpy(static_cast<uint8_t*>(m.data) + y * m.row_pitch, Pattern(16, static_cast<uint8_t>(y)).data(), 16);
       g.context->Unmap(texture, 0);
       std::vector<std::vector<uint8_t>> out{g.Read(dynamic), g.Read(constants), g.Read(texture)};
       dynamic->Release();
       constants->Release();
       texture->Release();
       return out;
     }},
};

class GlSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(GlSequenceTest, LeavesTheBytesTheHeadlessBackendKeeps) {
  Gpu headless, gl;
  ASSERT_TRUE(headless.Open("headless"));
  if (!gl.Open("gl")) {
    headless.Close();
    GTEST_SKIP() << kNoGl;
  }
  const auto want = GetParam().run(headless);
  const auto got = GetParam().run(gl);
  EXPECT_EQ(gpu::gl::ErrorCount(gl.device), 0u) << "the device's calls made OpenGL errors";
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_FALSE(want[i].empty()) << i;
    EXPECT_EQ(got[i], want[i]) << "read " << i;
  }
  headless.Close();
  gl.Close();
}

INSTANTIATE_TEST_SUITE_P(Calls, GlSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ---- frames ------------------------------------------------------------------

// The 2D list vertex: texel u, v, colour bytes, clip-space x, y, z.
struct ListVertex {
  float u, v;
  uint8_t r, g, b, a;
  float x, y, z;
};
static_assert(sizeof(ListVertex) == 24);

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One llvmpipe device for the frame cases.
class GlFrameTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { g.Open("gl"); }
  static void TearDownTestSuite() { g.Close(); }
  void SetUp() override {
    if (g.device == nullptr) GTEST_SKIP() << kNoGl;
  }
  void TearDown() override {
    if (g.device == nullptr) return;
    EXPECT_EQ(gpu::gl::ErrorCount(g.device), 0u) << "the device's calls made OpenGL errors";
    g.context->ClearState();
    win::HeadlessReset();
  }

  // A target of w x h pixels cleared to the colour, bound with a viewport
  // over all of it.
  gpu::Texture2D* BindTarget(uint32_t w, uint32_t h, const float clear[4], gpu::RenderTargetView** view) {
    gpu::Texture2D* t =
        g.Texture(w, h, gpu::Format::R8G8B8A8_UNORM, gpu::kBindRenderTarget | gpu::kBindShaderResource);
    *view = g.Target(t);
    g.context->ClearRenderTargetView(*view, clear);
    g.context->OMSetRenderTargets(1, view, nullptr);
    const gpu::Viewport vp{0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1};
    g.context->RSSetViewports(1, &vp);
    return t;
  }

  // The vertex and pixel programs of the sample files with the input layout
  // of the elements.
  void UsePrograms(const std::string& vertex, const std::string& pixel, const std::vector<gpu::InputElement>& elements) {
    gpu::Shader* vs = g.Shader(gpu::Stage::Vertex, vertex);
    gpu::Shader* ps = g.Shader(gpu::Stage::Pixel, pixel);
    const std::vector<uint8_t> code = SampleShader(vertex);
    gpu::InputLayout* layout = nullptr;
    ASSERT_EQ(g.device->CreateInputLayout(elements.data(), static_cast<uint32_t>(elements.size()), code.data(),
                                          code.size(), &layout),
              gpu::kOk);
    g.context->SetShader(gpu::Stage::Vertex, vs);
    g.context->SetShader(gpu::Stage::Pixel, ps);
    g.context->IASetInputLayout(layout);
    for (gpu::Object* o : std::vector<gpu::Object*>{vs, ps, layout}) o->Release();  // the context keeps them
  }

  // Texture 0 and a point sampler for the pixel stage.
  void UseTexture(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba, gpu::Filter filter = gpu::Filter::MinMagMipPoint) {
    gpu::Texture2D* t = g.Texture(w, h, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource, 1, rgba.data());
    gpu::ShaderResourceView* view = g.View(t);
    gpu::SamplerDesc sd;
    sd.filter = filter;
    sd.address_u = sd.address_v = sd.address_w = gpu::AddressMode::Clamp;
    gpu::SamplerState* sampler = nullptr;
    ASSERT_EQ(g.device->CreateSamplerState(sd, &sampler), gpu::kOk);
    g.context->SetShaderResources(gpu::Stage::Pixel, 0, 1, &view);
    g.context->SetSamplers(gpu::Stage::Pixel, 0, 1, &sampler);
    for (gpu::Object* o : std::vector<gpu::Object*>{t, view, sampler}) o->Release();
  }

  // A constant buffer of the words bound at the register of the stage.
  void UseConstants(gpu::Stage stage, uint32_t reg, const std::vector<float>& words) {
    std::vector<float> padded = words;
    padded.resize((words.size() + 3) / 4 * 4, 0.0f);
    gpu::Buffer* b = g.Buffer(static_cast<uint32_t>(padded.size() * 4), gpu::kBindConstantBuffer, padded.data());
    g.context->SetConstantBuffers(stage, reg, 1, &b);
    b->Release();
  }

  // Identity world, view and projection (vertex register 0), white and no
  // additive colour (register 1), as the 3D programs read them.
  void UsePlainTransforms() {
    std::vector<float> matrices;
    for (int i = 0; i < 3; ++i) matrices.insert(matrices.end(), kIdentity.begin(), kIdentity.end());
    UseConstants(gpu::Stage::Vertex, 0, matrices);
    UseConstants(gpu::Stage::Vertex, 1, {1, 1, 1, 1, 0, 0, 0, 0});
  }

  void UseVertices(const void* data, uint32_t size, uint32_t stride, gpu::Topology topology) {
    gpu::Buffer* b = g.Buffer(size, gpu::kBindVertexBuffer, data);
    const uint32_t offset = 0;
    g.context->IASetVertexBuffers(0, 1, &b, &stride, &offset);
    g.context->IASetPrimitiveTopology(topology);
    b->Release();
  }

  void UseBlend(gpu::BlendFactor src, gpu::BlendFactor dest) {
    gpu::BlendDesc d;
    d.target[0].enable = true;
    d.target[0].src = src;
    d.target[0].dest = dest;
    gpu::BlendState* blend = nullptr;
    ASSERT_EQ(g.device->CreateBlendState(d, &blend), gpu::kOk);
    g.context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    blend->Release();
  }

  // No culling, no depth: the frames check colours only.
  void UsePlainStates() {
    gpu::RasterizerDesc rd;
    rd.cull = gpu::CullMode::None;
    gpu::RasterizerState* rs = nullptr;
    ASSERT_EQ(g.device->CreateRasterizerState(rd, &rs), gpu::kOk);
    g.context->RSSetState(rs);
    rs->Release();
    gpu::DepthStencilDesc dd;
    dd.depth_enable = false;
    gpu::DepthStencilState* ds = nullptr;
    ASSERT_EQ(g.device->CreateDepthStencilState(dd, &ds), gpu::kOk);
    g.context->OMSetDepthStencilState(ds, 0);
    ds->Release();
  }

  // The program of the text, made for the stage.
  static gpu::Shader* Assembled(gpu::Stage stage, const std::string& text, std::vector<uint8_t>* code = nullptr) {
    AssembledShader assembled;
    std::string error;
    EXPECT_TRUE(AssembleShader(text, &assembled, &error)) << error;
    const std::vector<uint8_t> bytes = BuildShaderContainer(assembled);
    if (code != nullptr) *code = bytes;
    gpu::Shader* shader = nullptr;
    EXPECT_EQ(g.device->CreateShader(stage, bytes.data(), bytes.size(), &shader), gpu::kOk);
    return shader;
  }

  // One triangle of the list layout over the whole target, in the colour.
  void DrawCovering(uint8_t r, uint8_t gr, uint8_t b) {
    const ListVertex list[] = {{0, 0, r, gr, b, 255, -1, 3, 0}, {0, 0, r, gr, b, 255, 3, -1, 0},
                               {0, 0, r, gr, b, 255, -1, -1, 0}};
    UseVertices(list, sizeof(list), sizeof(ListVertex), gpu::Topology::TriangleList);
    g.context->Draw(3, 0);
  }

  static Rgba4 Pixel(const std::vector<uint8_t>& image, uint32_t width, uint32_t x, uint32_t y) {
    const size_t at = (size_t{y} * width + x) * 4;
    if (at + 4 > image.size()) return Rgba4{-1, -1, -1, -1};
    return Rgba4{image[at], image[at + 1], image[at + 2], image[at + 3]};
  }

  // Every listed pixel within 1 of its colour in red, green and blue.
  static void ExpectPixels(const std::vector<uint8_t>& image, uint32_t width,
                           const std::vector<std::pair<std::pair<uint32_t, uint32_t>, Rgba4>>& want) {
    for (const auto& [at, colour] : want) {
      const Rgba4 got = Pixel(image, width, at.first, at.second);
      EXPECT_TRUE(std::abs(got.r - colour.r) <= 1 && std::abs(got.g - colour.g) <= 1 && std::abs(got.b - colour.b) <= 1)
          << "pixel (" << at.first << ", " << at.second << ") is " << Text(got) << ", not " << Text(colour);
    }
  }

  static Gpu g;
};

Gpu GlFrameTest::g;

const std::vector<gpu::InputElement> kListElements = {
    {"TEXCOORD", 0, gpu::Format::R32G32_FLOAT}, {"COLOR", 0, gpu::Format::R8G8B8A8_UNORM},
    {"POSITION", 0, gpu::Format::R32G32B32_FLOAT}};

TEST_F(GlFrameTest, TheDeviceIsLlvmpipeWithFourSamplesAtMost) {
  EXPECT_NE(gpu::gl::RendererName(g.device).find("llvmpipe"), std::string::npos) << gpu::gl::RendererName(g.device);
  uint32_t levels = 9;
  ASSERT_EQ(g.device->CheckMultisampleQualityLevels(gpu::Format::R8G8B8A8_UNORM, 4, &levels), gpu::kOk);
  EXPECT_EQ(levels, 1u);
  ASSERT_EQ(g.device->CheckMultisampleQualityLevels(gpu::Format::R8G8B8A8_UNORM, 8, &levels), gpu::kOk);
  EXPECT_EQ(levels, 0u) << "the multisample choice 3 (8 samples) falls to 4";
}

// The final copy of a frame: the back buffer cleared to black, the screen
// target drawn into the letterboxed viewport by set 3, shown on the window
// upside down (its rows count from the bottom).
TEST_F(GlFrameTest, ALetterboxedPresentShowsTheScreenTargetBetweenBlackBars) {
  win::CreateParams p;
  p.width = 64;
  p.height = 48;
  p.style = win::kStylePopup;
  const win::WindowId window = win::CreateWindow(p);
  ASSERT_NE(window, 0u);
  gpu::Factory* factory = nullptr;
  ASSERT_EQ(g.device->GetFactory(&factory), gpu::kOk);
  gpu::SwapChainDesc sd;
  sd.mode.format = gpu::Format::R8G8B8A8_UNORM;
  sd.window = window;
  gpu::SwapChain* chain = nullptr;
  ASSERT_EQ(factory->CreateSwapChain(g.device, sd, &chain), gpu::kOk);
  factory->Release();
  gpu::Texture2D* back = nullptr;
  ASSERT_EQ(chain->GetBuffer(0, &back), gpu::kOk);
  gpu::RenderTargetView* back_view = g.Target(back);
  back->Release();

  // The screen target: 64 x 64, the 64 x 36 frame at its top: red over blue.
  std::vector<uint8_t> screen(64 * 64 * 4, 255);
  for (uint32_t y = 0; y < 36; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      uint8_t* px = &screen[(y * 64 + x) * 4];
      px[0] = y < 18 ? 255 : 0;
      px[1] = 0;
      px[2] = y < 18 ? 0 : 255;
    }
  UseTexture(64, 64, screen, gpu::Filter::MinMagLinearMipPoint);
  UsePrograms("basic_v.shd", "basic_p.shd", kListElements);
  UsePlainStates();
  const float su = 64.0f / 64.0f, sv = 36.0f / 64.0f;
  const ListVertex quad[] = {{0, 0, 255, 255, 255, 255, -1, 1, 0},
                             {su, 0, 255, 255, 255, 255, 1, 1, 0},
                             {0, sv, 255, 255, 255, 255, -1, -1, 0},
                             {su, sv, 255, 255, 255, 255, 1, -1, 0}};
  UseVertices(quad, sizeof(quad), sizeof(ListVertex), gpu::Topology::TriangleStrip);
  const float black[4] = {0, 0, 0, 1};
  g.context->ClearRenderTargetView(back_view, black);
  g.context->OMSetRenderTargets(1, &back_view, nullptr);
  const gpu::Viewport letterbox{0, 6, 64, 36, 0, 1};
  g.context->RSSetViewports(1, &letterbox);
  g.context->Draw(4, 0);
  ASSERT_EQ(chain->Present(0, 0), gpu::kOk);

  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> shown = gpu::gl::ShownImage(chain, &w, &h);
  ASSERT_EQ(w, 64u);
  ASSERT_EQ(h, 48u);
  // Window rows from the top: 6 black, 18 red, 18 blue, 6 black.
  auto row = [&](uint32_t from_top) { return 47 - from_top; };
  const Rgba4 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, bar{0, 0, 0, 255};
  ExpectPixels(shown, w, {{{5, row(0)}, bar},   {{60, row(5)}, bar},  {{3, row(6)}, red},  {{32, row(15)}, red},
                          {{32, row(26)}, blue}, {{63, row(41)}, blue}, {{0, row(42)}, bar}, {{40, row(47)}, bar}});
  back_view->Release();
  g.context->ClearState();
  chain->Release();
  win::DestroyWindow(window);
}

// A sprite list of set 3 over blue with source-alpha blending: the texels
// are opaque red, half-transparent green, white below the alpha test's
// reference (15 of 255, discarded) and opaque black.
TEST_F(GlFrameTest, ASpriteListBlendsByAlphaAndDropsWhatFailsTheAlphaTest) {
  gpu::RenderTargetView* view = nullptr;
  const float blue[4] = {0, 0, 1, 1};
  gpu::Texture2D* target = BindTarget(8, 8, blue, &view);
  UseTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 255, 255, 255, 10, 0, 0, 0, 255});
  UsePrograms("basic_v.shd", "basic_p.shd", kListElements);
  UsePlainStates();
  UseBlend(gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::InvSrcAlpha);
  UseConstants(gpu::Stage::Pixel, 0, {15.0f / 255.0f, 0, 0});
  const ListVertex a{0, 0, 255, 255, 255, 255, -1, 1, 0.5f}, b{1, 0, 255, 255, 255, 255, 1, 1, 0.5f},
      c{0, 1, 255, 255, 255, 255, -1, -1, 0.5f}, d{1, 1, 255, 255, 255, 255, 1, -1, 0.5f};
  const ListVertex list[] = {a, b, c, c, b, d};
  UseVertices(list, sizeof(list), sizeof(ListVertex), gpu::Topology::TriangleList);
  g.context->Draw(6, 0);
  const std::vector<uint8_t> image = g.Read(target);
  ExpectPixels(image, 8, {{{1, 1}, {255, 0, 0, 255}},     // opaque red
                          {{6, 2}, {0, 128, 127, 255}},   // half green over blue
                          {{2, 6}, {0, 0, 255, 255}},     // failed the alpha test
                          {{5, 5}, {0, 0, 0, 255}}});     // opaque black
  view->Release();
  target->Release();
}

// A polygon of set 4 with linear fog from 0 to 1 in white: the near half
// keeps most of its red, the far half most of the fog's white.
TEST_F(GlFrameTest, APolygonTakesTheFogColourByItsDepth) {
  gpu::RenderTargetView* view = nullptr;
  const float black[4] = {0, 0, 0, 1};
  gpu::Texture2D* target = BindTarget(16, 8, black, &view);
  UseTexture(1, 1, {255, 255, 255, 255});
  UsePrograms("basic3v.shd", "basic3p.shd", kListElements);
  UsePlainStates();
  UsePlainTransforms();
  UseConstants(gpu::Stage::Vertex, 2, {0, 0});
  // -1 / (far - near), far, density, fog on, the fog colour.
  UseConstants(gpu::Stage::Vertex, 3, {-1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f});
  UseConstants(gpu::Stage::Pixel, 0, {0, 0, 0});
  auto quad = [](float left, float right, float z, std::vector<ListVertex>& out) {
    const ListVertex a{0, 0, 255, 0, 0, 255, left, 1, z}, b{1, 0, 255, 0, 0, 255, right, 1, z},
        c{0, 1, 255, 0, 0, 255, left, -1, z}, d{1, 1, 255, 0, 0, 255, right, -1, z};
    out.insert(out.end(), {a, b, c, c, b, d});
  };
  std::vector<ListVertex> list;
  quad(-1, 0, 0.1f, list);
  quad(0, 1, 0.9f, list);
  UseVertices(list.data(), static_cast<uint32_t>(list.size() * sizeof(ListVertex)), sizeof(ListVertex),
              gpu::Topology::TriangleList);
  g.context->Draw(static_cast<uint32_t>(list.size()), 0);
  const std::vector<uint8_t> image = g.Read(target);
  ExpectPixels(image, 16, {{{3, 4}, {255, 26, 26, 255}}, {{12, 4}, {255, 230, 230, 255}}});
  view->Release();
  target->Release();
}

// The default rasterizer culls what runs counter-clockwise on the screen,
// clip-space depth runs from 0 to 1 as the device's does, and the scissor
// cuts where the rectangle says, from the target's top.
TEST_F(GlFrameTest, RasterizerStatesCullClipAndCutAsTheDeviceNamesThem) {
  gpu::RenderTargetView* view = nullptr;
  const float black[4] = {0, 0, 0, 1};
  gpu::Texture2D* target = BindTarget(8, 8, black, &view);
  UseTexture(1, 1, {255, 255, 255, 255});
  UsePrograms("basic_v.shd", "basic_p.shd", kListElements);
  UseConstants(gpu::Stage::Pixel, 0, {0, 0, 0});
  gpu::DepthStencilDesc dd;
  dd.depth_enable = false;
  gpu::DepthStencilState* ds = nullptr;
  ASSERT_EQ(g.device->CreateDepthStencilState(dd, &ds), gpu::kOk);
  g.context->OMSetDepthStencilState(ds, 0);
  ds->Release();
  auto vertex = [](float x, float y, float z, uint8_t red, uint8_t green) {
    return ListVertex{0, 0, red, green, 0, 255, x, y, z};
  };
  // Left half: clockwise on the screen (drawn). Right half: the same
  // triangle counter-clockwise (culled), then one behind the near plane.
  const ListVertex list[] = {vertex(-1, 1, 0.5f, 255, 0),  vertex(0, 1, 0.5f, 255, 0),  vertex(-1, -1, 0.5f, 255, 0),
                             vertex(0, 1, 0.5f, 0, 255),   vertex(0, -1, 0.5f, 0, 255), vertex(1, 1, 0.5f, 0, 255),
                             vertex(0, -1, -0.5f, 0, 255), vertex(1, -1, -0.5f, 0, 255), vertex(1, 1, -0.5f, 0, 255)};
  UseVertices(list, sizeof(list), sizeof(ListVertex), gpu::Topology::TriangleList);
  g.context->Draw(9, 0);
  ExpectPixels(g.Read(target), 8, {{{1, 2}, {255, 0, 0, 255}}, {{5, 2}, {0, 0, 0, 255}}, {{6, 6}, {0, 0, 0, 255}}});

  // Culling off and a scissor over the top two rows: only they take the
  // right half's triangles.
  gpu::RasterizerDesc rd;
  rd.cull = gpu::CullMode::None;
  rd.scissor = true;
  gpu::RasterizerState* rs = nullptr;
  ASSERT_EQ(g.device->CreateRasterizerState(rd, &rs), gpu::kOk);
  g.context->RSSetState(rs);
  rs->Release();
  const gpu::ScissorRect top{0, 0, 8, 2};
  g.context->RSSetScissorRects(1, &top);
  g.context->ClearRenderTargetView(view, black);
  g.context->Draw(6, 3);
  ExpectPixels(g.Read(target), 8, {{{7, 0}, {0, 255, 0, 255}}, {{7, 3}, {0, 0, 0, 255}}, {{7, 7}, {0, 0, 0, 255}}});
  view->Release();
  target->Release();
}

// The model vertex of the mesh sets with layout flags 0x51d1: position,
// normal, two colours, texture coordinates, bone weights and bone numbers.
struct MeshVertex {
  float x, y, z, w;
  int8_t normal[4];
  uint8_t colour[4];
  uint8_t colour2[4];
  float u, v, s, t;
  uint8_t weights[4];
  uint8_t bones[4];
};
static_assert(sizeof(MeshVertex) == 52);

// A skinned mesh of set 9: bone 0 moves right by 1 in clip space, bone 1
// is the identity after the last bone. The upper quad follows bone 0 whole;
// the lower one half bone 0, half the identity.
TEST_F(GlFrameTest, ASkinnedMeshFollowsItsBonesByTheirWeights) {
  gpu::RenderTargetView* view = nullptr;
  const float black[4] = {0, 0, 0, 1};
  gpu::Texture2D* target = BindTarget(16, 16, black, &view);
  UseTexture(1, 1, {255, 255, 255, 255});
  const std::vector<gpu::InputElement> elements = {
      {"POSITION", 0, gpu::Format::R32G32B32A32_FLOAT, 0, 0}, {"NORMAL", 0, gpu::Format::R8G8B8A8_SNORM, 0, 16},
      {"COLOR", 0, gpu::Format::R8G8B8A8_UNORM, 0, 20},       {"COLOR", 1, gpu::Format::R8G8B8A8_UNORM, 0, 24},
      {"TEXCOORD", 0, gpu::Format::R32G32B32A32_FLOAT, 0, 28}, {"BLENDWEIGHT", 0, gpu::Format::R8G8B8A8_UNORM, 0, 44},
      {"BLENDINDICES", 0, gpu::Format::R8G8B8A8_UINT, 0, 48}};
  UsePrograms("meshbv.shd", "meshp.shd", elements);
  UsePlainStates();
  UsePlainTransforms();
  std::vector<float> bones = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};  // translation (1, 0, 0)
  bones.insert(bones.end(), kIdentity.begin(), kIdentity.end());
  UseConstants(gpu::Stage::Vertex, 2, bones);
  UseConstants(gpu::Stage::Pixel, 0, {0, 0, 0});
  std::vector<MeshVertex> vertices;
  auto quad = [&](float top, float bottom, uint8_t weight) {
    for (const auto& [x, y] : {std::pair{-0.75f, top}, {-0.25f, top}, {-0.75f, bottom}, {-0.25f, top},
                               {-0.75f, bottom}, {-0.25f, bottom}}) {
      MeshVertex v{};
      v.x = x;
      v.y = y;
      v.z = 0.5f;
      v.w = 1;
      v.colour[1] = v.colour[3] = 255;  // green
      v.weights[0] = weight;
      v.weights[1] = static_cast<uint8_t>(255 - weight);
      v.bones[0] = 0;
      v.bones[1] = v.bones[2] = v.bones[3] = 1;
      vertices.push_back(v);
    }
  };
  quad(0.5f, 0.0f, 255);
  quad(0.0f, -0.5f, 128);
  UseVertices(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex)), sizeof(MeshVertex),
              gpu::Topology::TriangleList);
  g.context->Draw(static_cast<uint32_t>(vertices.size()), 0);
  const std::vector<uint8_t> image = g.Read(target);
  const Rgba4 green{0, 255, 0, 255}, none{0, 0, 0, 255};
  // Clip x -0.75..-0.25 is columns 2..6; moved by 1, columns 10..14; by a
  // half, columns 6..10. Rows 4..8 are the upper quad, 8..12 the lower.
  ExpectPixels(image, 16, {{{4, 6}, none}, {{12, 6}, green}, {{4, 10}, none}, {{8, 10}, green}, {{12, 10}, none}});
  view->Release();
  target->Release();
}

// The device pairs a pixel program's inputs with the vertex program's
// outputs by semantic, also where their registers differ.
TEST_F(GlFrameTest, StagesMeetBySemanticWhateverTheirRegisters) {
  const char* swapped = R"(vs_4_0
.input TEXCOORD, v0.xy
.input COLOR, v1.xyzw
.input POSITION, v2.xyz
.output SV_Position, o0.xyzw, float, position
.output TEXCOORD, o1.xy
.output COLOR, o2.xyzw
dcl_input v0.xy
dcl_input v1.xyzw
dcl_input v2.xyz
dcl_output_siv o0.xyzw, position
dcl_output o1.xy
dcl_output o2.xyzw
mov o0.xyz, v2.xyzx
mov o0.w, l(1.0)
mov o1.xy, v0.xyxx
mov o2.xyzw, v1.xyzw
ret
)";
  std::vector<uint8_t> code;
  gpu::Shader* vs = Assembled(gpu::Stage::Vertex, swapped, &code);
  ASSERT_NE(vs, nullptr);
  gpu::InputLayout* layout = nullptr;
  ASSERT_EQ(g.device->CreateInputLayout(kListElements.data(), 3, code.data(), code.size(), &layout), gpu::kOk);
  gpu::Shader* ps = g.Shader(gpu::Stage::Pixel, "basic_p.shd");
  g.context->SetShader(gpu::Stage::Vertex, vs);
  g.context->SetShader(gpu::Stage::Pixel, ps);
  g.context->IASetInputLayout(layout);
  for (gpu::Object* o : std::vector<gpu::Object*>{vs, ps, layout}) o->Release();
  gpu::RenderTargetView* view = nullptr;
  const float black[4] = {0, 0, 0, 1};
  gpu::Texture2D* target = BindTarget(4, 4, black, &view);
  UseTexture(1, 1, {255, 255, 255, 255});
  UsePlainStates();
  DrawCovering(40, 80, 160);
  ExpectPixels(g.Read(target), 4, {{{1, 1}, {40, 80, 160, 255}}});
  view->Release();
  target->Release();
}

// Eight textures and four samplers make more pairs than a stage has units:
// the program draws with the pairs it samples with.
TEST_F(GlFrameTest, ProgramsWithManyTexturesAndSamplersDrawWithThePairsTheySample) {
  std::string text = R"(ps_4_0
.input SV_Position, v0.xyzw, float, position
.input COLOR, v1.xyzw
.input TEXCOORD, v2.xy
.output SV_Target, o0.xyzw, float, target
)";
  for (int s = 0; s < 4; ++s) text += "dcl_sampler s" + std::to_string(s) + ", mode_default\n";
  for (int t = 0; t < 8; ++t)
    text += "dcl_resource_texture2d (float,float,float,float) t" + std::to_string(t) + "\n";
  text += "dcl_input_ps linear v2.xy\ndcl_output o0.xyzw\nsample o0.xyzw, v2.xyxx, t6.xyzw, s3\nret\n";
  gpu::Shader* ps = Assembled(gpu::Stage::Pixel, text);
  ASSERT_NE(ps, nullptr);
  gpu::RenderTargetView* view = nullptr;
  const float black[4] = {0, 0, 0, 1};
  gpu::Texture2D* target = BindTarget(4, 4, black, &view);
  UsePrograms("basic_v.shd", "basic_p.shd", kListElements);
  g.context->SetShader(gpu::Stage::Pixel, ps);
  ps->Release();
  UsePlainStates();
  gpu::Texture2D* t = g.Texture(1, 1, gpu::Format::R8G8B8A8_UNORM, gpu::kBindShaderResource, 1,
                                std::vector<uint8_t>{30, 60, 90, 255}.data());
  gpu::ShaderResourceView* texture = g.View(t);
  gpu::SamplerDesc sd;
  gpu::SamplerState* sampler = nullptr;
  ASSERT_EQ(g.device->CreateSamplerState(sd, &sampler), gpu::kOk);
  g.context->SetShaderResources(gpu::Stage::Pixel, 6, 1, &texture);
  g.context->SetSamplers(gpu::Stage::Pixel, 3, 1, &sampler);
  for (gpu::Object* o : std::vector<gpu::Object*>{t, texture, sampler}) o->Release();
  DrawCovering(255, 255, 255);
  ExpectPixels(g.Read(target), 4, {{{1, 1}, {30, 60, 90, 255}}, {{3, 3}, {30, 60, 90, 255}}});
  view->Release();
  target->Release();
}

// With SDL's windows the device draws in a context of its own hidden
// window and shows its frames on the program's window, which the window
// service makes for OpenGL; SDL ends with the last of them.
TEST(GlSdlTest, FramesShowOnAnSdlWindowOfTheOffscreenDriver) {
  EnvVar video("SDL_VIDEODRIVER", "offscreen");
  EnvVar windows("KESTROVA_WINDOW", "sdl2");
  EnvVar choice("KESTROVA_GPU", "gl");
  Gpu sdl;
  if (!sdl.Open("gl")) GTEST_SKIP() << "no OpenGL 4.5 core context in a window of SDL's offscreen video driver";
  win::CreateParams p;
  p.width = 32;
  p.height = 16;
  p.style = win::kStyleCaption;
  const win::WindowId window = win::CreateWindow(p);
  ASSERT_NE(window, 0u);
  EXPECT_NE(SDL_GetWindowFlags(SDL_GetWindowFromID(window)) & SDL_WINDOW_OPENGL, 0u);
  gpu::Factory* factory = nullptr;
  ASSERT_EQ(sdl.device->GetFactory(&factory), gpu::kOk);
  gpu::SwapChainDesc sd;
  sd.mode.format = gpu::Format::R8G8B8A8_UNORM;
  sd.window = window;
  gpu::SwapChain* chain = nullptr;
  ASSERT_EQ(factory->CreateSwapChain(sdl.device, sd, &chain), gpu::kOk);
  factory->Release();
  gpu::Texture2D* back = nullptr;
  ASSERT_EQ(chain->GetBuffer(0, &back), gpu::kOk);
  gpu::Texture2DDesc desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.width, 32u);
  EXPECT_EQ(desc.height, 16u);
  gpu::RenderTargetView* view = sdl.Target(back);
  back->Release();
  const float colour[4] = {0.5f, 0.25f, 1, 1};
  sdl.context->ClearRenderTargetView(view, colour);
  EXPECT_EQ(chain->Present(1, 0), gpu::kOk);
  EXPECT_EQ(chain->Present(0, 0), gpu::kOk);
  EXPECT_EQ(gpu::gl::ErrorCount(sdl.device), 0u);
  uint32_t w = 1, h = 1;
  EXPECT_TRUE(gpu::gl::ShownImage(chain, &w, &h).empty()) << "the window shows it, not an image of the device";
  view->Release();
  chain->Release();
  win::DestroyWindow(window);
  sdl.Close();
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL ends with the device and the window";
}

// ---- bytecode the device refuses ---------------------------------------------

// A damaged container, or one whose program the translator cannot read or
// stops on, is refused as bytecode: no shader, no crash.
TEST_F(GlFrameTest, DamagedOrUntranslatableProgramsAreRefused) {
  const std::vector<uint8_t> good = SampleShader("basic_p.shd");
  ASSERT_FALSE(good.empty());
  gpu::ProgramInfo program;
  ASSERT_TRUE(gpu::ReadProgram(good.data(), good.size(), &program));
  const size_t tokens_at = static_cast<size_t>(program.tokens - good.data());
  auto resealed = [](std::vector<uint8_t> code) {
    gpu::ComputeContainerChecksum(code.data(), code.size(), code.data() + gpu::kContainerChecksumAt);
    return code;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> code = good;
    code[tokens_at + 9] ^= 0x40;
    cases.push_back({"a flipped bit under the old checksum", code});
  }
  {
    std::vector<uint8_t> code = good;
    code[tokens_at] = 0xFF;  // no such opcode
    code[tokens_at + 1] = 0x07;
    cases.push_back({"an unknown instruction, checksum right", resealed(code)});
  }
  {
    std::vector<uint8_t> code = good;
    // An instruction longer than the program.
    code[tokens_at + 3] = 0x7F;
    cases.push_back({"an instruction past the program's end, checksum right", resealed(code)});
  }
  {
    // The translator stops its process on a temporary register past those
    // declared; the device refuses the program and translates on in a new one.
    std::string text = SampleShaderSource("basic_p");
    const size_t at = text.find("dcl_temps 3");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 11, "dcl_temps 1");
    AssembledShader shader;
    std::string error;
    ASSERT_TRUE(AssembleShader(text, &shader, &error)) << error;
    cases.push_back({"a temporary register past those declared", BuildShaderContainer(shader)});
  }
  cases.push_back({"a pixel program as a vertex program", good});
  for (const Case& c : cases) {
    gpu::Shader* shader = nullptr;
    const gpu::Stage stage = std::string(c.what).find("vertex") != std::string::npos ? gpu::Stage::Vertex
                                                                                      : gpu::Stage::Pixel;
    EXPECT_EQ(g.device->CreateShader(stage, c.code.data(), c.code.size(), &shader), gpu::kInvalidArg) << c.what;
    EXPECT_EQ(shader, nullptr) << c.what;
  }
  gpu::Shader* shader = nullptr;
  ASSERT_EQ(g.device->CreateShader(gpu::Stage::Pixel, good.data(), good.size(), &shader), gpu::kOk);
  shader->Release();
}

}  // namespace
