// The swap chain, the multisample choice, the two screen targets a frame is
// drawn into with their shared depth target, the screen quad and the final
// blit of the current screen target to the back buffer.
#include <cstring>

#include "core/sys/byte_order.h"
#include "graphics/device/graphic_system.h"
#include "graphics/device/graphics_host.h"

namespace gpu = platform::gpu;

namespace {

// The render-state code of the "less" depth comparison.
constexpr int32_t kDepthLess = 5;
// Six 4-byte fields: u, v, colour, x, y, z.
constexpr uint32_t kQuadVertexBytes = 24;
constexpr uint32_t kQuadBytes = 4 * kQuadVertexBytes;
// The shader set that draws the final blit.
constexpr int32_t kBlitShaderSet = 3;

// Copies the float's bit pattern through memcpy, which avoids an aliasing cast, and stores it in
// little-endian order.
void PutFloat(uint8_t* at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  StoreLe32(at, bits);
}

// The smallest power of two that is not below the width: 1280 gives 2048, 1024 stays 1024 and 0
// gives 1. The limit at 0x80000000 ends the loop before the shift could wrap to 0 and run for
// ever.
uint32_t SideFor(int32_t width) {
  uint32_t side = 1;
  while (side < static_cast<uint32_t>(width) && side < 0x80000000u) side <<= 1;
  return side;
}

}  // namespace

// Makes the chain and the view of its first buffer; returns 0 or kGraphicsFail. The host's window
// size and the fullscreen flag must be set before the call, as both go into the description.
int32_t GraphicSystem::CreateSwapChain(platform::window::WindowId window, uint32_t samples, uint32_t quality) {
  GraphicsHost& host = GetGraphicsHost();
  gpu::Factory* factory = nullptr;
  // From here on each way out has to release the factory reference.
  if (device == nullptr || gpu::Failed(device->GetFactory(&factory))) return kGraphicsFail;

  gpu::SwapChainDesc desc;
  desc.mode.width = static_cast<uint32_t>(host.GetWindowWidth());
  desc.mode.height = static_cast<uint32_t>(host.GetWindowHeight());
  // A rate of 0/1 leaves the refresh rate unspecified.
  desc.mode.refresh = gpu::Rational{0, 1};
  desc.mode.format = gpu::Format::R8G8B8A8_UNORM;
  desc.sample = gpu::SampleDesc{samples, quality};
  desc.buffer_count = 2;
  desc.window = window;
  desc.windowed = fullscreen == 0;
  // Allows a display mode switch when going fullscreen. ApplyModeChange hands the same flags back
  // to ResizeBuffers by reading them from the chain.
  desc.flags = gpu::kSwapAllowModeSwitch;
  if (gpu::Failed(factory->CreateSwapChain(device, desc, &swap_chain))) {
    swap_chain = nullptr;
    factory->Release();
    return kGraphicsFail;
  }

  gpu::Texture2D* buffer = nullptr;
  if (gpu::Failed(swap_chain->GetBuffer(0, &buffer))) {
    factory->Release();
    return kGraphicsFail;
  }
  const gpu::Result made = device->CreateRenderTargetView(buffer, nullptr, &back_buffer_view);
  // Released before the result is tested, so success and failure both drop this reference; a view
  // that was made keeps its own.
  buffer->Release();
  if (gpu::Failed(made)) {
    back_buffer_view = nullptr;
    factory->Release();
    return kGraphicsFail;
  }
  // The program switches modes itself: the system must not do it on Alt+Enter.
  factory->MakeWindowAssociation(window, gpu::kNoWindowChanges | gpu::kNoAltEnter);
  factory->Release();
  return 0;
}

// Picks the highest sample count the device supports up to the setting's limit. Settings 1, 2 and
// 3 allow 2, 4 and 8 samples, any other value 1. With setting 3 on a device that supports 1, 2 and
// 4 but not 8, the result is 4.
void GraphicSystem::ApplyMsaaSetting() {
  const uint8_t setting = GetGraphicsHost().GetSettingByte(kSettingMultisample);
  const uint32_t most = setting == 1 ? 2 : setting == 2 ? 4 : setting == 3 ? 8 : 1;
  uint32_t count = 1;
  uint32_t quality = 0;
  for (uint32_t samples = 1; samples <= most && device != nullptr; samples *= 2) {
    uint32_t levels = 0;
    // A failed query skips that count only, since a higher one may still be supported.
    if (gpu::Failed(device->CheckMultisampleQualityLevels(gpu::Format::R8G8B8A8_UNORM, samples, &levels))) continue;
    if (levels >= 1) {
      count = samples;
      // The device reports how many levels there are; valid quality values start at 0, so the
      // highest is one less.
      quality = levels - 1;
    }
  }
  // Without a device the loop never runs, and this stores one sample at quality 0.
  msaa_count = count;
  msaa_quality = quality;
}

// Builds two square colour textures and one depth texture, with views, then binds the default
// depth and raster states. Returns 0 or kGraphicsFail. The old targets must be released first,
// because the pointers are overwritten.
int32_t GraphicSystem::CreateScreenTargets() {
  GraphicsHost& host = GetGraphicsHost();
  const uint32_t side = SideFor(screen_width);
  // The side comes from the width alone: a 1280 x 720 screen gets 2048 x 2048 textures, of which
  // the top left part is used. The host is told the side so that UpdateScreenQuad can work out
  // that part.
  screen_side = static_cast<int32_t>(side);
  host.SetBackBufferWidth(screen_side);
  host.SetBackBufferHeight(screen_side);

  if (device == nullptr || back_buffer_view == nullptr) return kGraphicsFail;
  gpu::Resource* back = nullptr;
  // GetResource adds a reference, which is dropped as soon as the description has been read.
  back_buffer_view->GetResource(&back);
  gpu::Texture2DDesc back_desc;
  static_cast<gpu::Texture2D*>(back)->GetDesc(&back_desc);
  back->Release();

  SemaGuard lock(device_sema);
  // Each later step runs only while ok holds, so one failure leads straight to the clean-up at the
  // end.
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    gpu::Texture2DDesc desc;
    desc.width = desc.height = side;
    desc.mip_levels = back_desc.mip_levels;
    desc.array_size = back_desc.array_size;
    desc.format = back_desc.format;
    desc.bind = gpu::kBindRenderTarget | gpu::kBindShaderResource;
    ok = !gpu::Failed(device->CreateTexture2D(desc, nullptr, &screen_texture[i]));
    if (!ok) {
      screen_texture[i] = nullptr;
      break;
    }
    gpu::RenderTargetViewDesc target;
    // The view's dimension must agree with the texture's sample count, or the device refuses the
    // view.
    target.dimension = desc.sample.count > 1 ? gpu::ViewDimension::Texture2DMS : gpu::ViewDimension::Texture2D;
    gpu::ShaderResourceViewDesc shader;
    ok = !gpu::Failed(device->CreateRenderTargetView(screen_texture[i], &target, &screen_target_view[i])) &&
         !gpu::Failed(device->CreateShaderResourceView(screen_texture[i], &shader, &screen_shader_view[i]));
  }

  gpu::DepthStencilState* depth_state = nullptr;
  gpu::RasterizerState* rasterizer = nullptr;
  if (ok) {
    gpu::Texture2DDesc desc;
    // A depth target bound together with a colour target has to match its size.
    desc.width = desc.height = side;
    desc.format = gpu::Format::D32_FLOAT_S8X24_UINT;
    desc.bind = gpu::kBindDepthStencil;
    gpu::DepthStencilViewDesc view;
    ok = !gpu::Failed(device->CreateTexture2D(desc, nullptr, &depth_texture)) &&
         !gpu::Failed(device->CreateDepthStencilView(depth_texture, &view, &depth_view));
  }
  if (ok) {
    gpu::DepthStencilDesc ds;
    ds.depth_enable = true;
    ds.depth_write = true;
    ds.depth_func = gpu::Comparison::Less;
    // The stencil test is on but passes for every pixel and keeps the stored value, so it has no
    // effect under this state.
    ds.stencil_enable = true;
    ds.stencil_read_mask = ds.stencil_write_mask = 0xFF;
    ds.front = ds.back = gpu::StencilFaceDesc{gpu::StencilOp::Keep, gpu::StencilOp::Keep, gpu::StencilOp::Keep,
                                              gpu::Comparison::Always};
    gpu::RasterizerDesc rs;
    rs.fill = gpu::FillMode::Solid;
    rs.cull = gpu::CullMode::Back;
    rs.front_ccw = false;
    rs.depth_clip = true;
    ok = !gpu::Failed(device->CreateDepthStencilState(ds, &depth_state)) &&
         !gpu::Failed(device->CreateRasterizerState(rs, &rasterizer));
  }
  if (!ok) {
    // What this call made goes; the targets are made whole or not at all.
    gpu::ReleaseAndClear(depth_state);
    gpu::ReleaseAndClear(rasterizer);
    // Called with device_sema still held, which works because ReleaseScreenTargets takes no lock.
    ReleaseScreenTargets();
    return kGraphicsFail;
  }

  context->OMSetDepthStencilState(depth_state, 1);
  context->RSSetState(rasterizer);
  // These fields mirror what the context has bound and must change with it, or a later comparison
  // against them would go by stale state.
  bound_depth_state = depth_state;
  bound_stencil_ref = 1;
  bound_rasterizer = rasterizer;
  // The context keeps the bound states alive; our references go with the frames.
  PushGpuRelease(depth_state);
  PushGpuRelease(rasterizer);
  render_states.depth_func = kDepthLess;
  return 0;
}

// Drops both colour targets and the depth target, views before their textures, but leaves
// back_buffer_view alone. Callers that resize the chain release that themselves.
void GraphicSystem::ReleaseScreenTargets() {
  for (int i = 0; i < 2; ++i) {
    gpu::ReleaseAndClear(screen_shader_view[i]);
    gpu::ReleaseAndClear(screen_target_view[i]);
    gpu::ReleaseAndClear(screen_texture[i]);
  }
  gpu::ReleaseAndClear(depth_view);
  gpu::ReleaseAndClear(depth_texture);
}

// Rewrites the blit quad so that it samples only the used part of the square target. It has to run
// again whenever the screen size or the side changes.
void GraphicSystem::UpdateScreenQuad() {
  GraphicsHost& host = GetGraphicsHost();
  const int32_t side_w = host.GetBackBufferWidth();
  const int32_t side_h = host.GetBackBufferHeight();
  // For a 1280 x 720 screen with side 2048, su is 0.625 and sv about 0.352. A side of 0 gives 0
  // instead of a division by zero.
  const float su = side_w != 0 ? static_cast<float>(host.GetScreenWidth()) / static_cast<float>(side_w) : 0.0f;
  const float sv = side_h != 0 ? static_cast<float>(host.GetScreenHeight()) / static_cast<float>(side_h) : 0.0f;
  // A triangle strip over the whole screen: u, v, colour, x, y, z.
  const float corners[4][5] = {
      {0.0f, 0.0f, -1.0f, 1.0f, 0.0f},
      {su, 0.0f, 1.0f, 1.0f, 0.0f},
      {0.0f, sv, -1.0f, -1.0f, 0.0f},
      {su, sv, 1.0f, -1.0f, 0.0f},
  };
  uint8_t bytes[kQuadBytes];
  for (int i = 0; i < 4; ++i) {
    uint8_t* v = bytes + i * kQuadVertexBytes;
    PutFloat(v, corners[i][0]);
    PutFloat(v + 4, corners[i][1]);
    // Opaque white for each corner, the same in any byte order.
    StoreLe32(v + 8, 0xFFFFFFFFu);
    PutFloat(v + 12, corners[i][2]);
    PutFloat(v + 16, corners[i][3]);
    PutFloat(v + 20, corners[i][4]);
  }
  if (quad_buffer == nullptr || context == nullptr) return;
  SemaGuard lock(device_sema);
  // A null box means the whole buffer is replaced.
  context->UpdateSubresource(quad_buffer, 0, nullptr, bytes, kQuadBytes, 0);
}

// Draws the screen target picked by back_index into the back buffer as one textured quad. It does
// not show the buffer; it only fills it.
void GraphicSystem::PresentScreenTarget() {
  if (context == nullptr || back_buffer_view == nullptr) return;
  GraphicsHost& host = GetGraphicsHost();
  SemaGuard lock(device_sema);
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The clear leaves black wherever the viewport below does not reach.
  context->ClearRenderTargetView(back_buffer_view, black);
  // Binding the back buffer also takes the screen target off the output. A texture cannot be read
  // by a shader while it is still bound for writing, so this comes before SetShaderResources.
  context->OMSetRenderTargets(1, &back_buffer_view, nullptr);

  const uint32_t stride = kQuadVertexBytes;
  const uint32_t offset = 0;
  context->IASetVertexBuffers(0, 1, &quad_buffer, &stride, &offset);
  context->IASetPrimitiveTopology(gpu::Topology::TriangleStrip);
  const ShaderSetRecord& set = shader_sets[kBlitShaderSet];
  ShaderCache* cache = shader_cache;
  context->SetShader(gpu::Stage::Vertex, cache != nullptr ? cache->GetShaderObject(set.vertex) : nullptr);
  // The input layout belongs to the vertex shader's cache entry, so both are looked up by the same
  // id.
  context->IASetInputLayout(cache != nullptr ? cache->GetShaderLayout(set.vertex) : nullptr);
  context->SetShader(gpu::Stage::Pixel, cache != nullptr ? cache->GetShaderObject(set.pixel) : nullptr);
  // Earlier draws may have left these stages bound, and they would take part in the blit.
  context->SetShader(gpu::Stage::Hull, nullptr);
  context->SetShader(gpu::Stage::Domain, nullptr);
  context->SetShader(gpu::Stage::Geometry, nullptr);
  context->SetSamplers(gpu::Stage::Pixel, 0, 1, &screen_sampler);
  // The lowest bit picks one of the two targets: back_index 5 reads target 1.
  context->SetShaderResources(gpu::Stage::Pixel, 0, 1, &screen_shader_view[back_index & 1]);

  int32_t x = 0, y = 0;
  // When the host gives no origin, the viewport already set on the context stays in force.
  if (host.GetViewportOrigin(&x, &y)) {
    gpu::Viewport viewport;
    viewport.x = static_cast<float>(x);
    viewport.y = static_cast<float>(y);
    viewport.width = static_cast<float>(host.GetScreenWidth());
    viewport.height = static_cast<float>(host.GetScreenHeight());
    viewport.min_depth = 0.0f;
    viewport.max_depth = 1.0f;
    context->RSSetViewports(1, &viewport);
  }
  // Four strip vertices make two triangles, which cover the quad.
  context->Draw(4, 0);
  // The strip replaced the topology the executor's draws keep track of: the
  // next frame's first draw sets its own again, or its triangle list would
  // be drawn as a strip.
  last_primitive = 0xFF;
}
