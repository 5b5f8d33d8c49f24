// User render targets: their sizes in either coordinate mode, the names of
// unnamed ones, formats and views, shared depth buffers, failures that
// leave nothing behind, and the view rectangle.
#include <gtest/gtest.h>

#include <string>

#include "core/memory/mem_heap.h"
#include "graphics/cue/command_cue.h"
#include "graphics/texture/render_target.h"
#include "tests/graphics/texture/texture_fixture.h"

namespace {

namespace gpu = platform::gpu;
namespace hl = platform::gpu::headless;

class RenderTargetTest : public TextureTest {
protected:
  void TearDown() override {
    host.pixel_coord = false;
    TextureTest::TearDown();
  }

  UserRenderTarget* Make(const char* name, int32_t w, int32_t h, int32_t option = 0, int32_t multisample = 0,
                         DepthBuffer* shared = nullptr, int32_t mode = 0) {
    return CreateUserRenderTarget(gs.get(), name, w, h, mode, 1, option, multisample, 1, 1, shared);
  }
  std::string Name(TexSlot slot) const { return tex->names_[slot]; }
  static gpu::Texture2DDesc Desc(gpu::Texture2D* texture) {
    gpu::Texture2DDesc desc;
    texture->GetDesc(&desc);
    return desc;
  }
};

// At least 32 x 32; the texture's width rounded up to a power of two, its
// height not. Without pixel-coordinate mode both sides follow the render
// width / 480 (1280 here).
TEST_F(RenderTargetTest, SizesInEitherCoordinateMode) {
  struct Case {
    bool pixels;
    int32_t w, h;
    int32_t target_w, target_h;
    uint32_t texture_w;
  };
  const Case cases[] = {
      {true, 20, 20, 32, 32, 32},   {true, 1600, 900, 1600, 900, 2048}, {true, 256, 144, 256, 144, 256},
      {false, 120, 60, 320, 160, 512}, {false, 10, 10, 85, 85, 128},    {false, 480, 270, 1280, 720, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << (c.pixels ? " pixels" : " units"));
    host.pixel_coord = c.pixels;
    UserRenderTarget* target = Make(nullptr, c.w, c.h);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->width, c.target_w);
    EXPECT_EQ(target->height, c.target_h);
    const gpu::Texture2DDesc colour = Desc(tex->GetTexture(target->color_slot));
    EXPECT_EQ(colour.width, c.texture_w);
    EXPECT_EQ(colour.height, uint32_t(c.target_h));
    ASSERT_NE(target->depth, nullptr);
    EXPECT_EQ(target->depth_owned, 1);
    EXPECT_EQ(target->depth->width, c.texture_w);
    EXPECT_EQ(target->depth->height, c.target_h);
    EXPECT_EQ(Desc(target->depth->texture).width, c.texture_w);
    ReleaseUserRenderTarget(gs.get(), target);
  }
}

// Unnamed targets count on from the names already present; a caller's name
// is kept as a slot name is. Formats follow the option and multisampling.
TEST_F(RenderTargetTest, NamesFormatsAndViews) {
  host.pixel_coord = true;
  ASSERT_GE(tex->Create("urtg000", 4, 4, nullptr, nullptr, 10, 0), 0);
  UserRenderTarget* first = Make(nullptr, 64, 64);
  UserRenderTarget* second = Make("", 64, 64, 1);
  UserRenderTarget* named = Make("rt_minimap_layer", 64, 64);
  gs->msaa_count = 4;
  UserRenderTarget* multi = Make(nullptr, 64, 64, 1, 1);
  gs->msaa_count = 0;
  ASSERT_TRUE(first && second && named && multi);
  EXPECT_EQ(Name(first->color_slot), "urtg001");
  EXPECT_EQ(Name(second->color_slot), "urtg002");
  EXPECT_EQ(Name(named->color_slot), "rt_minima");
  EXPECT_EQ(Name(multi->color_slot), "urtg003");
  EXPECT_EQ(Name(first->depth->slot), "urz000");
  EXPECT_EQ(Name(multi->depth->slot), "urz003");

  struct Case {
    UserRenderTarget* target;
    int32_t format, depth_format;
    uint8_t option;
    uint32_t samples;
  };
  for (const Case& c : {Case{first, 5, 9, 0, 1}, Case{second, 6, 9, 1, 1}, Case{multi, 14, 15, 1, 4}}) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(tex->records_[c.target->color_slot].format, c.format);
    EXPECT_EQ(tex->records_[c.target->depth->slot].format, c.depth_format);
    EXPECT_EQ(c.target->option, c.option);
    EXPECT_EQ(c.target->flag, 1);
    gpu::RenderTargetViewDesc view;
    c.target->view->GetDesc(&view);
    EXPECT_EQ(view.format, gpu::Format::R8G8B8A8_UNORM);
    EXPECT_EQ(view.dimension, c.samples > 1 ? gpu::ViewDimension::Texture2DMS : gpu::ViewDimension::Texture2D);
    gpu::DepthStencilViewDesc depth_view;
    c.target->depth->view->GetDesc(&depth_view);
    EXPECT_EQ(depth_view.format, gpu::Format::D24_UNORM_S8_UINT);
    EXPECT_EQ(depth_view.dimension, view.dimension);
    EXPECT_EQ(Desc(c.target->depth->texture).sample.count, c.samples);
  }
  for (UserRenderTarget* t : {first, second, named, multi}) ReleaseUserRenderTarget(gs.get(), t);
  EXPECT_EQ(tex->FindByName("urtg001"), -1);
  EXPECT_EQ(tex->FindByName("urz000"), -1);
}

// A target given another's depth buffer neither makes nor frees one; a
// depth buffer made again gives its old texture back.
TEST_F(RenderTargetTest, ASharedDepthBufferStaysWithItsOwner) {
  host.pixel_coord = true;
  UserRenderTarget* owner = Make(nullptr, 128, 64);
  ASSERT_NE(owner, nullptr);
  DepthBuffer* depth = owner->depth;
  const TexSlot depth_slot = depth->slot;
  UserRenderTarget* user = Make(nullptr, 128, 64, 0, 0, depth, 1);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->depth, depth);
  EXPECT_EQ(user->depth_owned, 0);
  EXPECT_EQ(tex->FindByName("urz001"), -1) << "no depth buffer of its own";
  ReleaseUserRenderTarget(gs.get(), user);
  EXPECT_EQ(Name(depth_slot), "urz000");
  ASSERT_NE(depth->view, nullptr);

  ASSERT_EQ(depth->Create(256, 32, 0), 1);
  EXPECT_EQ(Name(depth->slot), "urz001");
  EXPECT_EQ(tex->FindByName("urz000"), -1) << "the old texture went";
  EXPECT_EQ(depth->width, 256);
  EXPECT_EQ(depth->height, 32);
  ReleaseUserRenderTarget(gs.get(), owner);
  ReleaseUserRenderTarget(gs.get(), nullptr);
}

// Whatever step fails, the target is null and nothing of it is left.
TEST_F(RenderTargetTest, FailuresLeaveNothingBehind) {
  host.pixel_coord = true;
  const size_t free_bytes = GetMemHeap().FreeBytes();
  const size_t objects = hl::LiveObjectCount();
  for (const char* call : {"CreateTexture2D", "CreateRenderTargetView", "CreateDepthStencilView"}) {
    SCOPED_TRACE(call);
    hl::FailCall(call, call[6] == 'T' ? 1 : 0);  // the second texture is the depth buffer's
    EXPECT_EQ(Make("failing", 64, 64), nullptr);
    EXPECT_EQ(tex->FindByName("failing"), -1);
    EXPECT_EQ(tex->FindByName("urz000"), -1);
    EXPECT_EQ(GetMemHeap().FreeBytes(), free_bytes);
    EXPECT_EQ(hl::LiveObjectCount(), objects);
  }
  EXPECT_EQ(Make(nullptr, 64, 64, 0, 0, nullptr, 3), nullptr) << "no such allocation mode";
  EXPECT_EQ(Make(nullptr, 64, 100000), nullptr) << "taller than any texture";
  EXPECT_EQ(GetMemHeap().FreeBytes(), free_bytes);
}

// The rectangle is scaled as positions are, with the render width on both
// axes, half a pixel added and cut; its size becomes the viewport size.
TEST_F(RenderTargetTest, ViewRectangles) {
  struct Case {
    bool pixels;
    float ratio;
    float l, t, r, b;
    CueViewRect rect;
  };
  const Case cases[] = {
      {false, 1.0f, 0, 0, 240, 135, {0, 0, 640, 360}},
      {false, 0.5f, 30, 15, 240, 135, {40, 20, 320, 180}},
      {true, 0.5f, 10.4f, 20.6f, 30, 40, {10, 21, 30, 40}},
  };
  for (const Case& c : cases) {
    host.pixel_coord = c.pixels;
    gs->ratio_x = gs->ratio_y = c.ratio;
    const int32_t at = gs->cues.cue[0].write;
    SetViewRect(gs.get(), c.l, c.t, c.r, c.b);
    const ::CueCommand& command = gs->cues.cue[0].commands[at];
    ASSERT_EQ(command.code, kCueViewRect);
    const auto& rect = *static_cast<const CueViewRect*>(command.payload);
    EXPECT_EQ(rect.left, c.rect.left);
    EXPECT_EQ(rect.top, c.rect.top);
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(rect.bottom, c.rect.bottom);
    EXPECT_EQ(gs->viewport_width, c.rect.right - c.rect.left);
    EXPECT_EQ(gs->viewport_height, c.rect.bottom - c.rect.top);
  }
  gs->ratio_x = gs->ratio_y = 1.0f;
}

}  // namespace
