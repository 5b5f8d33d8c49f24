// Whole frames of the engine on the gl gpu backend (llvmpipe through
// surfaceless EGL): the start-up loads the sample shaders, the draws go
// through the command cues and their executor, and the final copy puts the
// screen target into the letterboxed window. The window is 64 x 48, so the
// render size is 64 x 36 with six black rows above and below; positions are
// render pixels. Each case checks colour regions of what the window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/math/matrix.h"
#include "graphics/cue/command_cue.h"
#include "graphics/device/fog.h"
#include "graphics/device/mesh_hooks.h"
#include "graphics/device/mesh_obj.h"
#include "graphics/texture/draw_2d.h"
#include "graphics/texture/tex_mgr.h"
#include "platform/gpu/gpu.h"
#include "tests/graphics/device/shader_fixture.h"
#include "tests/support/env_var.h"
#include "tests/support/mesh_builder.h"

namespace gpu = platform::gpu;

namespace {

struct Rgb {
  int r, g, b;
};

class GlFramesTest : public ShaderTest {
protected:
  void SetUp() override {
    ShaderTest::SetUp();
    const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
    gpu::Device* probe = nullptr;
    if (gpu::CreateDevice(&level, 1, &probe, nullptr, nullptr) != gpu::kOk)
      GTEST_SKIP() << "no OpenGL 4.5 core context through surfaceless EGL on this machine (the error output says why)";
    probe->Release();
    ASSERT_TRUE(WriteSampleShaders(dir.Path()));
    host.ApplyWindowSize(64, 48);
    host.pixel_coord = true;
    ASSERT_EQ(Start(), 1);
    GetMeshDrawHooks() = {};
  }

  void TearDown() override {
    if (started) {
      EXPECT_EQ(gpu::gl::ErrorCount(gs->device), 0u) << "the device's calls made OpenGL errors";
    }
    ShaderTest::TearDown();
  }

  // One frame as the frame step drives cue 0: the screen target cleared to
  // the colour (0xRRGGBB), what `draw` records, the frame end and its
  // present. What the window shows, top row first.
  std::vector<uint8_t> Frame(uint32_t clear, const std::function<void()>& draw) {
    DrawMask = 0;
    gs->PumpMessages();
    gs->SetRenderState(24, 0, 0);
    gs->SetRenderState(21, static_cast<int32_t>(clear), 0);
    draw();
    gs->SetRenderState(29, 0, 0);
    gs->SetRenderState(33, 0, 0);
    gs->EndFrame(0);
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> shown = gpu::gl::ShownImage(gs->swap_chain, &w, &h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 48u);
    // The window's rows count from its bottom.
    std::vector<uint8_t> image(shown.size());
    const size_t row = size_t{w} * 4;
    for (uint32_t y = 0; y < h && shown.size() == row * h; ++y)
      std::copy_n(shown.begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row), row,
                  image.begin() + static_cast<std::ptrdiff_t>(y * row));
    return image;
  }

  // Each pixel, given in render pixels (the window's row is 6 more), within
  // 1 of its colour.
  static void ExpectPixels(const std::vector<uint8_t>& image,
                           const std::vector<std::pair<std::pair<int, int>, Rgb>>& want, int top = 6) {
    for (const auto& [at, c] : want) {
      const size_t i = (static_cast<size_t>(at.second + top) * 64 + static_cast<size_t>(at.first)) * 4;
      ASSERT_LT(i + 3, image.size());
      const Rgb got{image[i], image[i + 1], image[i + 2]};
      EXPECT_TRUE(std::abs(got.r - c.r) <= 1 && std::abs(got.g - c.g) <= 1 && std::abs(got.b - c.b) <= 1)
          << "pixel (" << at.first << ", " << at.second << ") is (" << got.r << ", " << got.g << ", " << got.b
          << "), not (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
  }

  EnvVar gl_{"KESTROVA_GPU", "gl"};
  // The colours are llvmpipe's, whatever GPU the machine has.
  EnvVar software_{"LIBGL_ALWAYS_SOFTWARE", "1"};
};

constexpr Rgb kBar{0, 0, 0};

// llvmpipe has no 8 samples a pixel: the choice of 8 falls to 4.
TEST_F(GlFramesTest, TheMultisampleChoiceOf8FallsTo4) {
  host.settings[kSettingMultisample] = 3;
  gs->ApplyMsaaSetting();
  EXPECT_EQ(gs->msaa_count, 4u);
  EXPECT_EQ(gs->msaa_quality, 0u);
}

// A cleared frame fills the 16:9 render area; the bars above and below it
// stay black.
TEST_F(GlFramesTest, AClearedFrameShowsBetweenBlackBars) {
  const std::vector<uint8_t> image = Frame(0x3366CC, [] {});
  const Rgb clear{0x33, 0x66, 0xCC};
  ExpectPixels(image, {{{0, -6}, kBar}, {{63, -1}, kBar}, {{0, 0}, clear}, {{40, 17}, clear}, {{63, 35}, clear},
                       {{0, 36}, kBar}, {{30, 41}, kBar}});
}

// A sprite with a 2 x 2 texture, one texel a quarter, over blue with the
// blend of mode 0 (source alpha) and the alpha test at 15: opaque red,
// half-transparent green, white of alpha 10 (dropped), opaque black.
TEST_F(GlFramesTest, ASpriteBlendsByAlphaAndDropsWhatFailsTheAlphaTest) {
  // Blue, green, red triples and the alpha in each triple's first byte.
  const uint8_t colour[] = {0, 0, 255, 0, 255, 0, 255, 255, 255, 0, 0, 0};
  const uint8_t alpha[] = {255, 0, 0, 128, 0, 0, 10, 0, 0, 255, 0, 0};
  const TexSlot slot = tex->Create("sprite", 2, 2, colour, alpha, 0, 0);
  ASSERT_GE(slot, 0);
  const std::vector<uint8_t> image = Frame(0x0000FF, [&] {
    // Mode 0 is where the blend cache starts: this records nothing, and the
    // device blends by alpha from its start.
    gs->SetRenderState(0, 0, 0);
    gs->SetRenderState(2, 1, 15);
    ASSERT_EQ(tex->DrawSprite(slot, 16, 2, 48, 34, 0, 0, 1, 1, 0.0f, 1.0f, 0.0f, 0xFFFFFF), 1);
  });
  const Rgb blue{0, 0, 255};
  ExpectPixels(image, {{{8, 10}, blue},            // beside the sprite
                       {{20, 6}, {255, 0, 0}},     // opaque red
                       {{44, 14}, {0, 128, 127}},  // half green over blue
                       {{20, 30}, blue},           // failed the alpha test
                       {{40, 24}, {0, 0, 0}}});    // opaque black
}

// A movie's frames as the movie player draws them: each frame's picture
// written into the texture from CPU pixels, then drawn in bands 16 pixels
// wide over the whole render area. Every frame shows its own picture whole,
// pixel for pixel; the frames before it leave nothing behind (the final blit
// of each frame draws a strip, which the next frame's bands must not take
// over: drawn as a strip, each band would lose a wedge to culling).
TEST_F(GlFramesTest, BandsShowEveryFramesPictureWhole) {
  const TexSlot slot = tex->Create("movie", 64, 36, nullptr, nullptr, 0, 0);
  ASSERT_GE(slot, 0);
  const float tw = static_cast<float>(tex->GetWidth(slot)), th = static_cast<float>(tex->GetHeight(slot));
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const auto colour = [frame](int x, int y) {
      return Rgb{(x * 4 + frame * 60) & 255, (y * 7 + frame * 30) & 255, ((x + y) * 3 + frame * 90) & 255};
    };
    // Blue, green, red and an unused byte a pixel, as movie frames come.
    std::vector<uint8_t> picture(64 * 36 * 4);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 64; ++x) {
        const Rgb c = colour(x, y);
        uint8_t* p = &picture[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
        p[0] = static_cast<uint8_t>(c.b);
        p[1] = static_cast<uint8_t>(c.g);
        p[2] = static_cast<uint8_t>(c.r);
      }
    ASSERT_EQ(tex->WriteRegion32(slot, 0, 0, 0, 0, 64, 36, 64 * 4, picture.data()), 1);
    const std::vector<uint8_t> image = Frame(0x000000, [&] {
      DrawMask = kDrawCue0Open;
      ASSERT_EQ(tex->DrawTextureBands(slot, 0, 0, 64, 36, 0.0f, 0.0f, 64.0f / tw, 36.0f / th, 0xFFFFFFFFu, 16), 1);
      DrawMask = 0;
    });
    ASSERT_EQ(image.size(), 64u * 48u * 4u);
    std::string wrong;
    int wrong_count = 0;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 64; ++x) {
        const Rgb c = colour(x, y);
        const uint8_t* p = &image[(static_cast<size_t>(y + 6) * 64 + static_cast<size_t>(x)) * 4];
        if (std::abs(p[0] - c.r) <= 1 && std::abs(p[1] - c.g) <= 1 && std::abs(p[2] - c.b) <= 1) continue;
        if (wrong_count++ < 8)
          wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is (" + std::to_string(p[0]) + ", " +
                   std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
      }
    EXPECT_EQ(wrong_count, 0) << "pixels unlike the picture:" << wrong;
  }
}

// A polygon list of set 4 with linear fog from 0 to 1 in white: the half at
// depth 0.1 keeps nine tenths of its red, the half at 0.9 one tenth.
TEST_F(GlFramesTest, APolygonTakesTheFogColourByItsDepth) {
  const TexSlot white = tex->Create("plain", 1, 1, nullptr, nullptr, 0, 0);
  ASSERT_GE(white, 0);
  SetFog(Vec4{1, 1, 1, 1}, 0.0f, 1.0f, 0.0f);
  std::vector<PolygonVertex> list;
  for (const auto& [left, right, z] : {std::tuple{-1.0f, 0.0f, 0.1f}, std::tuple{0.0f, 1.0f, 0.9f}}) {
    const PolygonVertex a{0, 0, 255, 0, 0, 255, left, 1, z}, b{1, 0, 255, 0, 0, 255, right, 1, z},
        c{0, 1, 255, 0, 0, 255, left, -1, z}, d{1, 1, 255, 0, 0, 255, right, -1, z};
    list.insert(list.end(), {a, b, c, c, b, d});
  }
  const std::vector<uint8_t> image = Frame(0x000000, [&] {
    gs->SetRenderState(6, 1, 0);  // both faces
    ASSERT_EQ(tex->DrawPolygon3D(white, nullptr, nullptr, nullptr, list.data(), static_cast<int32_t>(list.size()),
                                 kPrimTriangleList, nullptr, nullptr, nullptr, 1),
              1);
  });
  ExpectPixels(image, {{{10, 18}, {255, 26, 26}}, {{50, 18}, {255, 230, 230}}});
}

// A mesh of set 9 with one bone that moves right by 1 in clip space: the
// upper quad's vertices follow the bone whole, the lower quad's half the
// bone and half the identity after it.
TEST_F(GlFramesTest, ASkinnedMeshFollowsItsBoneByTheWeights) {
  MeshPackSpec spec;
  spec.palette = {1};
  for (const auto& [top, bottom, weight] : {std::tuple{0.5f, 0.0f, 255}, std::tuple{0.0f, -0.5f, 128}}) {
    const auto first = static_cast<uint32_t>(spec.vertices.size());
    for (const auto& [x, y] : {std::pair{-0.75f, top}, {-0.25f, top}, {-0.75f, bottom}, {-0.25f, bottom}}) {
      MeshVertexSpec v;
      v.pos = {x, y, 0.5f};
      v.colour = {0, 255, 0, 255};
      v.weights = {static_cast<uint8_t>(weight), static_cast<uint8_t>(255 - weight), 0, 0};
      v.bones = {1, 0, 0, 0};  // the palette's bone, then none
      spec.vertices.push_back(v);
    }
    spec.indices.insert(spec.indices.end(), {first, first + 1, first + 2, first + 2, first + 1, first + 3});
  }
  spec.boxMin = {-0.75f, -0.5f, 0.5f};
  spec.boxMax = {-0.25f, 0.5f, 0.5f};
  MeshDataBuilder data({spec});
  MaterialSpec material;
  material.cull = 2;
  const std::vector<ModelMaterial> materials = {MakeMaterial(material)};
  CpMCObj mesh;
  std::memset(static_cast<void*>(&mesh), 0, sizeof(mesh));
  mesh.InitCpMCObj();
  mesh.SetMeshData(data.Packs(), data.Indices(), data.Count(), materials.data(), 1, 0, 0, 1, 1);
  ASSERT_EQ(mesh.usesBones, 1);
  Mat44 bone;
  MatTranslation(bone, 1, 0, 0);
  mesh.CopyBoneMatrices(&bone, 1);
  Mat44 identity;
  identity.SetIdentity();
  const std::vector<uint8_t> image = Frame(0x000000, [&] {
    ASSERT_EQ(mesh.DrawMesh(&identity, &identity, &identity, 0, 0, 0, nullptr, nullptr, nullptr, -1, -1, 0, 0), 1);
  });
  mesh.ReleaseCpMCObj();
  // Clip x -0.75 to -0.25 is columns 8 to 24; moved by 1, 40 to 56; by a
  // half, 24 to 40. Rows 9 to 18 are the upper quad, 18 to 27 the lower.
  const Rgb green{0, 255, 0}, none{0, 0, 0};
  ExpectPixels(image, {{{16, 13}, none}, {{48, 13}, green}, {{16, 22}, none}, {{32, 22}, green}, {{48, 22}, none}});
}

}  // namespace
