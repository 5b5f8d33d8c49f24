// OpenGL 4.5 core gpu backend with direct state access. Textures keep the
// device's row order (the first row is the top one): the context's clip
// control puts clip-space y = +1 on a target's first row and keeps depth in
// 0 to 1, so only the present flips, once, onto the window. Shaders are
// translated when they are made (shader_translate.h) and linked per stage
// combination at the first draw that uses it; state objects are applied at
// each draw. Staging resources live in memory only; dynamic ones keep the
// bytes of their last map and upload them when unmapped.
//
// Objects count references as the headless backend's do: whatever the
// context binds, a view views or a swap chain owns stays alive with it, and
// every object keeps its device (and the OpenGL context) alive.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/context_state.h"
#include "platform/gpu/device_rules.h"
#include "platform/gpu/gl_context.h"
#include "platform/gpu/gpu_backend.h"
#include "platform/gpu/ref_count.h"
#include "platform/gpu/shader_container.h"
#include "platform/gpu/shader_translate.h"

namespace platform::gpu {
namespace {

constexpr GLenum kDxt1 = 0x83F1;  // GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
constexpr GLenum kDxt3 = 0x83F2;
constexpr GLenum kDxt5 = 0x83F3;
constexpr GLenum kMaxAnisotropy = 0x84FE;  // GL_TEXTURE_MAX_ANISOTROPY

// ---- formats ---------------------------------------------------------------

struct GlFormat {
  // An internal format of 0 marks a format this backend cannot store. Block-compressed formats
  // have an internal format but leave format and type at 0, since their data goes through the
  // compressed upload call.
  GLenum internal = 0, format = 0, type = 0;
  GLint components = 0;
  bool normalized = false;
  bool integer = false;
};

// Each row gives internal format, pixel format, pixel type, component count, normalised and
// integer. Textures, views and vertex attributes share this table, so a row changed for one of
// them changes the others. A format without a row comes back as zeros: QualityLevels then reports
// 0 levels and ApplyVertexInput skips the element.
GlFormat GlFormatOf(Format f) {
  switch (f) {
    case Format::R8G8B8A8_UNORM: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, true, false};
    case Format::D32_FLOAT_S8X24_UINT:
      return {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 2, false, false};
    case Format::R32_UINT: return {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 1, false, true};
    case Format::R32_FLOAT: return {GL_R32F, GL_RED, GL_FLOAT, 1, false, false};
    case Format::R32G32_FLOAT: return {GL_RG32F, GL_RG, GL_FLOAT, 2, false, false};
    case Format::R32G32B32_FLOAT: return {GL_RGB32F, GL_RGB, GL_FLOAT, 3, false, false};
    case Format::R32G32B32A32_FLOAT: return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 4, false, false};
    case Format::BC1_UNORM: return {kDxt1, 0, 0, 4, true, false};
    case Format::BC2_UNORM: return {kDxt3, 0, 0, 4, true, false};
    case Format::BC3_UNORM: return {kDxt5, 0, 0, 4, true, false};
    // The three names of 24-bit depth share one internal format, so a view under one name can be
    // made over storage created under another; glTextureView takes only compatible internal
    // formats.
    case Format::R24G8_TYPELESS:
    case Format::R24_UNORM_X8_TYPELESS:
    case Format::D24_UNORM_S8_UINT:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 2, false, false};
    case Format::R32_SINT: return {GL_R32I, GL_RED_INTEGER, GL_INT, 1, false, true};
    case Format::R32G32_SINT: return {GL_RG32I, GL_RG_INTEGER, GL_INT, 2, false, true};
    case Format::R32G32B32_SINT: return {GL_RGB32I, GL_RGB_INTEGER, GL_INT, 3, false, true};
    case Format::R32G32B32A32_SINT: return {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 4, false, true};
    case Format::R32G32_UINT: return {GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 2, false, true};
    case Format::R32G32B32_UINT: return {GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 3, false, true};
    case Format::R32G32B32A32_UINT: return {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 4, false, true};
    case Format::R16_FLOAT: return {GL_R16F, GL_RED, GL_HALF_FLOAT, 1, false, false};
    case Format::R16_SINT: return {GL_R16I, GL_RED_INTEGER, GL_SHORT, 1, false, true};
    case Format::R16_SNORM: return {GL_R16_SNORM, GL_RED, GL_SHORT, 1, true, false};
    case Format::R16_UINT: return {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 1, false, true};
    case Format::R16_UNORM: return {GL_R16, GL_RED, GL_UNSIGNED_SHORT, 1, true, false};
    case Format::R16G16_FLOAT: return {GL_RG16F, GL_RG, GL_HALF_FLOAT, 2, false, false};
    case Format::R16G16_SINT: return {GL_RG16I, GL_RG_INTEGER, GL_SHORT, 2, false, true};
    case Format::R16G16_SNORM: return {GL_RG16_SNORM, GL_RG, GL_SHORT, 2, true, false};
    case Format::R16G16_UINT: return {GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 2, false, true};
    case Format::R16G16_UNORM: return {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 2, true, false};
    case Format::R16G16B16A16_FLOAT: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 4, false, false};
    case Format::R16G16B16A16_SINT: return {GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 4, false, true};
    case Format::R16G16B16A16_SNORM: return {GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 4, true, false};
    case Format::R16G16B16A16_UINT: return {GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 4, false, true};
    case Format::R16G16B16A16_UNORM: return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 4, true, false};
    case Format::R8_SINT: return {GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, false, true};
    case Format::R8_SNORM: return {GL_R8_SNORM, GL_RED, GL_BYTE, 1, true, false};
    case Format::R8_UINT: return {GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, false, true};
    case Format::R8_UNORM: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, true, false};
    case Format::R8G8_SINT: return {GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, false, true};
    case Format::R8G8_SNORM: return {GL_RG8_SNORM, GL_RG, GL_BYTE, 2, true, false};
    case Format::R8G8_UINT: return {GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, false, true};
    case Format::R8G8_UNORM: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, true, false};
    case Format::R8G8B8A8_SINT: return {GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, false, true};
    case Format::R8G8B8A8_SNORM: return {GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4, true, false};
    case Format::R8G8B8A8_UINT: return {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, false, true};
    default: return {};
  }
}

bool IsPackedDepth24(Format f) {
  return f == Format::R24G8_TYPELESS || f == Format::R24_UNORM_X8_TYPELESS || f == Format::D24_UNORM_S8_UINT;
}

// The device keeps depth in the low 24 bits and stencil in the high 8;
// OpenGL's packed word has them the other way round.
void DeviceToGlDepth24(uint8_t* bytes, size_t size) {
  // Words go through memcpy because the bytes need not be aligned for a uint32_t. Up to three odd
  // bytes at the end stay untouched.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t v;
    std::memcpy(&v, bytes + i, 4);
    // Rotates left by 8: stencil 0x12 with depth 0xABCDEF is 0x12ABCDEF on the device's side and
    // 0xABCDEF12 on OpenGL's.
    v = (v << 8) | (v >> 24);
    std::memcpy(bytes + i, &v, 4);
  }
}
void GlToDeviceDepth24(uint8_t* bytes, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t v;
    std::memcpy(&v, bytes + i, 4);
    // Rotates right by 8, the exact inverse: 0xABCDEF12 becomes 0x12ABCDEF again.
    v = (v >> 8) | (v << 24);
    std::memcpy(bytes + i, &v, 4);
  }
}

GLenum CompareOf(Comparison c) {
  switch (c) {
    case Comparison::Never: return GL_NEVER;
    case Comparison::Less: return GL_LESS;
    case Comparison::Equal: return GL_EQUAL;
    case Comparison::LessEqual: return GL_LEQUAL;
    case Comparison::Greater: return GL_GREATER;
    case Comparison::NotEqual: return GL_NOTEQUAL;
    case Comparison::GreaterEqual: return GL_GEQUAL;
    case Comparison::Always: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum BlendFactorOf(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcColor: return GL_SRC_COLOR;
    case BlendFactor::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DestAlpha: return GL_DST_ALPHA;
    case BlendFactor::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DestColor: return GL_DST_COLOR;
    case BlendFactor::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

GLenum BlendOpOf(BlendOp op) {
  switch (op) {
    case BlendOp::Add: return GL_FUNC_ADD;
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// The names cross over: OpenGL's plain INCR and DECR stop at the ends of the range, and the WRAP
// ones run past them. With 8 stencil bits, IncrSat leaves 255 as it is while Incr turns it into 0.
GLenum StencilOpOf(StencilOp op) {
  switch (op) {
    case StencilOp::Keep: return GL_KEEP;
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrSat: return GL_INCR;
    case StencilOp::DecrSat: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::Incr: return GL_INCR_WRAP;
    case StencilOp::Decr: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

GLenum AddressOf(AddressMode m) {
  switch (m) {
    case AddressMode::Wrap: return GL_REPEAT;
    case AddressMode::Mirror: return GL_MIRRORED_REPEAT;
    case AddressMode::Clamp: return GL_CLAMP_TO_EDGE;
    case AddressMode::Border: return GL_CLAMP_TO_BORDER;
  }
  return GL_REPEAT;
}

// Draw mode and, for patches, the control-point count; 0 for none.
GLenum ModeOf(Topology t, GLint* patch_points) {
  switch (t) {
    case Topology::PointList: return GL_POINTS;
    case Topology::LineList: return GL_LINES;
    case Topology::LineStrip: return GL_LINE_STRIP;
    case Topology::TriangleList: return GL_TRIANGLES;
    case Topology::TriangleStrip: return GL_TRIANGLE_STRIP;
    default: break;
  }
  const auto value = static_cast<uint32_t>(t);
  const auto first = static_cast<uint32_t>(Topology::PatchList1);
  // The 32 patch topologies follow each other from PatchList1, so the distance gives the point
  // count: two places after PatchList1 means patches of 3 points. patch_points is written for
  // patches only, so callers must start it at 0.
  if (value >= first && value < first + 32) {
    *patch_points = static_cast<GLint>(value - first + 1);
    return GL_PATCHES;
  }
  return 0;
}

// ---- objects ---------------------------------------------------------------

class GDevice;
class GContext;

// The device whose context is current on this thread (main thread only).
GDevice* g_current = nullptr;

// Every object keeps its device, and with it the OpenGL context, alive.
class Counted : public RefCounted {
public:
  // Registers the object with its device, and the destructor signs it off again. That count
  // decides when the device may go, so any class that makes OpenGL calls when it dies belongs
  // under this one.
  explicit Counted(GDevice* device);
  ~Counted() override;
  GDevice* device_;
};

template <class I>
class GImpl : public Counting<I, Counted> {
public:
  using Counting<I, Counted>::Counting;
};

// Makes the device's context current before any OpenGL call.
void Use(GDevice* device);

// A texture lives in one or two places. Staging textures have only cpu_ and a name_ of 0; the
// others have OpenGL storage, and dynamic ones have cpu_ besides, which is what a map hands out.
// Code that writes a dynamic texture must keep both sides alike.
class GTexture final : public GImpl<Texture2D> {
public:
  GTexture(GDevice* device, const Texture2DDesc& desc) : GImpl(device), desc_(desc) {}
  ~GTexture() override;
  ResourceKind Kind() const override { return ResourceKind::Texture2D; }
  void GetDesc(Texture2DDesc* desc) const override { *desc = desc_; }

  bool InMemory() const { return desc_.usage == Usage::Staging; }
  uint32_t SubCount() const { return desc_.mip_levels * desc_.array_size; }
  uint32_t Level(uint32_t sub) const { return sub % desc_.mip_levels; }
  // Memory is made on first use and filled with zeros; later calls find the size right and return
  // the same bytes, so contents last from one map to the next. The outer vector grows once to its
  // full length, which keeps the pointers handed out by Map valid.
  std::vector<uint8_t>& Bytes(uint32_t sub) {
    if (cpu_.size() < SubCount()) cpu_.resize(SubCount());
    std::vector<uint8_t>& bytes = cpu_[sub];
    if (bytes.size() != rules::SubresourceBytes(desc_, sub)) bytes.assign(rules::SubresourceBytes(desc_, sub), 0);
    return bytes;
  }

  // Writes rows of the area of a subresource from `data` (rows `pitch`
  // apart): into memory for staging textures, else to the device, and for
  // dynamic ones into what their maps show too.
  void Upload(uint32_t sub, const Box& area, const void* data, uint32_t pitch);
  // The device half of Upload. Unmap calls it alone, because there the data already is the
  // texture's own memory.
  void UploadToDevice(uint32_t sub, const Box& area, const void* data, uint32_t pitch);
  // The whole subresource into `out`, tightly packed.
  void Download(uint32_t sub, std::vector<uint8_t>& out);

  Texture2DDesc desc_;
  GLuint name_ = 0;
  // Views and copies must name the same target the storage was made with, so it is kept here;
  // multisampled textures change it at creation.
  GLenum target_ = GL_TEXTURE_2D;
  std::vector<std::vector<uint8_t>> cpu_;  // staging contents, or what dynamic maps wrote
};

// Follows the same scheme as textures: memory only for staging, OpenGL storage only for default
// and immutable, and both for dynamic, where maps write cpu_ and Unmap sends it on.
class GBuffer final : public GImpl<Buffer> {
public:
  GBuffer(GDevice* device, const BufferDesc& desc) : GImpl(device), desc_(desc) {}
  ~GBuffer() override;
  ResourceKind Kind() const override { return ResourceKind::Buffer; }
  void GetDesc(BufferDesc* desc) const override { *desc = desc_; }
  bool InMemory() const { return desc_.usage == Usage::Staging; }
  std::vector<uint8_t>& Bytes() {
    // Sized once and zeroed, then kept. Calling this on a buffer whose memory was given back
    // brings back zeros, not the contents on the device.
    if (cpu_.size() != desc_.byte_width) cpu_.assign(desc_.byte_width, 0);
    return cpu_;
  }

  BufferDesc desc_;
  GLuint name_ = 0;
  std::vector<uint8_t> cpu_;
};

// Null for a null object and for one of another class, so callers can try a resource as a buffer
// first and as a texture after.
GTexture* AsTexture(Object* o) { return o != nullptr ? dynamic_cast<GTexture*>(o) : nullptr; }
GBuffer* AsBuffer(Object* o) { return o != nullptr ? dynamic_cast<GBuffer*>(o) : nullptr; }

// Every view is a texture view of its own format and levels.
template <class I, class D>
class GView final : public GImpl<I> {
public:
  // The view holds its texture, so the storage lasts as long as the view even when the caller has
  // released the texture.
  GView(GDevice* device, GTexture* texture, const D& desc) : GImpl<I>(device), texture_(texture), desc_(desc) {
    HoldObject(texture_);
  }
  ~GView() override;
  void GetResource(Resource** resource) override {
    texture_->AddRef();
    *resource = texture_;
  }
  void GetDesc(D* desc) const override { *desc = desc_; }

  GTexture* texture_;
  D desc_;
  // An OpenGL texture view of its own. Its level 0 is the first level the view shows, which is why
  // attaching or clearing through a view uses level 0.
  GLuint name_ = 0;
};

using GRenderTargetView = GView<RenderTargetView, RenderTargetViewDesc>;
using GShaderResourceView = GView<ShaderResourceView, ShaderResourceViewDesc>;
using GDepthStencilView = GView<DepthStencilView, DepthStencilViewDesc>;

// Just a copy of the description, with no OpenGL object behind it. The Apply functions of the
// context turn it into calls at each draw, so making or dropping one needs no current context.
template <class I, class D>
class GState final : public GImpl<I> {
public:
  GState(GDevice* device, const D& desc) : GImpl<I>(device), desc_(desc) {}
  void GetDesc(D* desc) const override { *desc = desc_; }
  D desc_;
};
using GBlendState = GState<BlendState, BlendDesc>;
using GDepthStencilState = GState<DepthStencilState, DepthStencilDesc>;
using GRasterizerState = GState<RasterizerState, RasterizerDesc>;

class GSampler final : public GImpl<SamplerState> {
public:
  GSampler(GDevice* device, const SamplerDesc& desc);
  ~GSampler() override;
  void GetDesc(SamplerDesc* desc) const override { *desc = desc_; }
  SamplerDesc desc_;
  GLuint name_ = 0;
};

class GShader final : public GImpl<Shader> {
public:
  GShader(GDevice* device, const void* code, size_t size, gl::TranslatedShader translated)
      : GImpl(device),
        code_(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size),
        translated_(std::move(translated)) {}
  ~GShader() override;
  // The bytecode is copied because the caller's memory may go after creation, while ProgramFor
  // still needs it to match pixel inputs to the stage before.
  std::vector<uint8_t> code_;
  // Compiling waits until ProgramFor, as the text of a pixel shader can depend on the stage it is
  // linked with.
  gl::TranslatedShader translated_;
};

struct Attribute {
  GLuint location = 0;
  Format format = Format::Unknown;
  // Below kMaxVertexBuffers, as CreateInputLayout refuses other slots; the context indexes its
  // buffers with it unchecked.
  uint32_t slot = 0;
  uint32_t offset = 0;
};

class GInputLayout final : public GImpl<InputLayout> {
public:
  explicit GInputLayout(GDevice* device) : GImpl(device) {}
  std::vector<Attribute> attributes_;
};

// ---- the context -----------------------------------------------------------

constexpr uint32_t kLinkedStages = 5;  // vertex, hull, domain, geometry, pixel

using ProgramKey = std::array<const GShader*, kLinkedStages>;

// A linked stage combination and the data size of each of its uniform
// blocks by binding.
struct LinkedProgram {
  GLuint name = 0;
  // Pairs of binding and data size in bytes. ApplyBlocks compares the size with the bound buffer
  // at each draw.
  std::vector<std::pair<GLuint, GLint>> blocks;
};
using TargetKey = std::array<const Object*, 9>;

// Setters only record bindings through ContextState, without OpenGL calls. A draw then goes
// through PrepareDraw, which finds the linked program and the framebuffer for the recorded objects
// and applies the whole state before drawing. Clears, copies and resolves act at once and may
// change OpenGL state such as the scissor test, which is harmless because the next draw sets it
// again. Anything new that a clear or copy changes must likewise be set by the Apply functions.
class GContext final : public GImpl<Context>, public ContextState<&HoldObject, &DropObject> {
public:
  explicit GContext(GDevice* device) : GImpl(device) {}
  // The base class would leave its references behind. By this time the device has normally cleared
  // the bindings already, and clearing empty slots does nothing.
  ~GContext() override { ClearBindings(); }
  // The context does not end by itself: it passes the question to the device, which owns it and
  // deletes it.
  void MaybeDestroy() override;

  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override {
    SetRenderTargets(count, views, depth);
  }
  void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sample_mask) override {
    SetBlend(state, factor, sample_mask);
  }
  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencil_ref) override {
    SetDepthStencil(state, stencil_ref);
  }
  void RSSetState(RasterizerState* state) override { Bind(rasterizer_, state); }
  void RSSetViewports(uint32_t count, const Viewport* viewports) override { SetViewports(count, viewports); }
  void RSSetScissorRects(uint32_t count, const ScissorRect* rects) override { SetScissors(count, rects); }
  void IASetInputLayout(InputLayout* layout) override { Bind(layout_, layout); }
  void IASetVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override {
    SetVertexBuffers(slot, count, buffers, strides, offsets);
  }
  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override {
    SetIndexBuffer(buffer, format, offset);
  }
  void IASetPrimitiveTopology(Topology topology) override { topology_ = topology; }
  void SetShader(Stage stage, Shader* shader) override { Bind(shaders_[static_cast<int>(stage)], shader); }
  void SetShaderResources(Stage stage, uint32_t slot, uint32_t count, ShaderResourceView* const* views) override {
    SetResources(stage, slot, count, views);
  }
  void SetSamplers(Stage stage, uint32_t slot, uint32_t count, SamplerState* const* samplers) override {
    SetSamplerStates(stage, slot, count, samplers);
  }
  void SetConstantBuffers(Stage stage, uint32_t slot, uint32_t count, Buffer* const* buffers) override {
    SetBuffers(stage, slot, count, buffers);
  }

  void ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) override;
  void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override;
  void Draw(uint32_t vertex_count, uint32_t first_vertex) override;
  void DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) override;
  void UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data, uint32_t row_pitch,
                         uint32_t depth_pitch) override;
  void CopyResource(Resource* destination, Resource* source) override;
  void ResolveSubresource(Resource* destination, uint32_t dst_sub, Resource* source, uint32_t src_sub,
                          Format format) override;
  void GenerateMips(ShaderResourceView* view) override;
  Result Map(Resource* resource, uint32_t sub, MapKind kind, MappedSubresource* mapped) override;
  void Unmap(Resource* resource, uint32_t sub) override;
  void ClearState() override { ClearBindings(); }
  void Flush() override;

private:
  // Binds everything a draw needs; false when the draw cannot run.
  bool PrepareDraw(GLenum* mode);
  void ApplyTargets(GLuint framebuffer);
  void ApplyBlend();
  void ApplyDepthStencil();
  void ApplyRasterizer();
  void ApplyBlocks(const LinkedProgram& program);
  void ApplyTextures(const GShader& shader);
  bool ApplyVertexInput();

  // One bit per attribute location enabled in the shared vertex array at the last draw, so that
  // ApplyVertexInput switches only what differs.
  uint32_t enabled_attributes_ = 0;
};

// ---- swap chain and factory -------------------------------------------------

class GSwapChain;

class GFactory final : public GImpl<Factory> {
public:
  explicit GFactory(GDevice* device) : GImpl(device) {}
  Result CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swap_chain) override;
  Result MakeWindowAssociation(window::WindowId, uint32_t) override { return kOk; }
};

// ---- the device -------------------------------------------------------------

class GDevice final : public GImpl<Device> {
public:
  explicit GDevice(std::unique_ptr<gl::GlContext> gl) : GImpl(this), gl_(std::move(gl)) {
    context_ = new GContext(this);
    // No caller has the context yet: it belongs to the device, and ext_ rises only when
    // GetImmediateContext hands it out. Left above 0, it would keep the device from ever ending.
    context_->ext_ = 0;
  }

  void MaybeDestroy() override {
    // Device and context live and die together, so a caller's reference to either keeps both. The
    // flag stops the calls that come back in through ObjectGone while bindings are being cleared.
    if (ext_ != 0 || context_->ext_ != 0 || tearing_down_) return;
    tearing_down_ = true;
    // Bound objects count as live and hold the device, so the bindings must go first, or the
    // device and what it has bound would keep each other forever.
    context_->ClearBindings();
    tearing_down_ = false;
    // With views or buffers still in a caller's hands the device stays, and ObjectGone asks again
    // as each of them goes.
    if (live_ != 1) return;  // the context; callers still hold objects, the last one ends the device
    // The caches and helper objects are OpenGL names, so they have to be deleted while gl_ still
    // exists and is current.
    Use(this);
    for (auto& [key, program] : programs_) glDeleteProgram(program.name);
    for (auto& [key, name] : framebuffers_) glDeleteFramebuffers(1, &name);
    if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
    if (default_sampler_ != 0) glDeleteSamplers(1, &default_sampler_);
    for (GLuint b : padded_blocks_)
      if (b != 0) glDeleteBuffers(1, &b);
    if (scratch_framebuffers_[0] != 0) glDeleteFramebuffers(2, scratch_framebuffers_);
    // Deleting the context runs ObjectGone once more. The flag and the null pointer make that call
    // do nothing but count, so the device is not deleted twice.
    GContext* context = context_;
    context_ = nullptr;
    tearing_down_ = true;
    delete context;
    // A later device could be given the same address, and Use would then take its context for
    // current already.
    if (g_current == this) g_current = nullptr;
    gl_.reset();
    delete this;
  }

  // Called from the destructor of each object but the device. It may delete the device, so nothing
  // may touch the device after it returns.
  void ObjectGone() {
    --live_;
    if (context_ != nullptr && !tearing_down_) MaybeDestroy();
  }

  // Sets up the context's fixed state once.
  bool Start();

  static void APIENTRY OnMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                                   const void* user) {
    // Runs inside the OpenGL call that failed, as Start asks for synchronous messages, so the
    // counter needs no lock. Errors are counted whether or not they are printed.
    if (type != GL_DEBUG_TYPE_ERROR) return;
    auto* device = static_cast<GDevice*>(const_cast<void*>(user));
    ++device->errors_;
    if (std::getenv("KESTROVA_GL_DEBUG") != nullptr) std::fprintf(stderr, "gl: error: %s\n", message);
  }

  void GetImmediateContext(Context** context) override {
    // The caller gets a reference to the one context of the device and has to release it, as with
    // the other getters that return objects.
    context_->AddRef();
    *context = context_;
  }
  Result GetFactory(Factory** factory) override {
    // A new factory on each call, which the caller owns; it has no state beyond its device.
    if (factory == nullptr) return kInvalidArg;
    *factory = new GFactory(this);
    return kOk;
  }
  Result CheckMultisampleQualityLevels(Format format, uint32_t count, uint32_t* levels) override {
    *levels = QualityLevels(format, count);
    return kOk;
  }
  uint32_t QualityLevels(Format format, uint32_t count);

  Result CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial, Texture2D** texture) override;
  Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) override;
  Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                RenderTargetView** view) override;
  Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                  ShaderResourceView** view) override;
  Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                DepthStencilView** view) override;
  Result CreateSamplerState(const SamplerDesc& desc, SamplerState** state) override {
    if (state == nullptr || !rules::CheckSampler(desc)) return kInvalidArg;
    *state = new GSampler(this, desc);
    return kOk;
  }
  Result CreateBlendState(const BlendDesc& desc, BlendState** state) override {
    if (state == nullptr) return kInvalidArg;
    *state = new GBlendState(this, desc);
    return kOk;
  }
  Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** state) override {
    if (state == nullptr) return kInvalidArg;
    *state = new GDepthStencilState(this, desc);
    return kOk;
  }
  Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** state) override {
    if (state == nullptr) return kInvalidArg;
    *state = new GRasterizerState(this, desc);
    return kOk;
  }
  Result CreateShader(Stage stage, const void* bytecode, size_t size, Shader** shader) override;
  Result CreateInputLayout(const InputElement* elements, uint32_t count, const void* bytecode, size_t size,
                           InputLayout** layout) override;

  // The linked program of the stages; a name of 0 when they do not link.
  const LinkedProgram& ProgramFor(const ProgramKey& key);
  // A framebuffer with the views attached; 0 when the set is incomplete.
  GLuint FramebufferFor(const TargetKey& key, RenderTargetView* const* colours, DepthStencilView* depth);
  void ForgetShader(const GShader* shader);
  void ForgetView(const Object* view);
  // A uniform buffer at least `size` bytes large holding the buffer's bytes
  // and zeros after them, for a block the bound buffer is too small for.
  GLuint PaddedBlock(uint32_t binding, GLuint source, uint32_t source_size, uint32_t size);
  // Two framebuffers for copies between textures that no view shows.
  GLuint ScratchFramebuffer(int which) {
    // Both are made together on first use, so testing the first one is enough. They have nothing
    // attached between uses; a resolve attaches its textures and takes them off again.
    if (scratch_framebuffers_[0] == 0) glCreateFramebuffers(2, scratch_framebuffers_);
    return scratch_framebuffers_[which];
  }

  std::unique_ptr<gl::GlContext> gl_;
  GContext* context_ = nullptr;
  // Objects that exist on this device, the context included and the device itself not, so 1 means
  // that only the context is left.
  uint32_t live_ = 0;
  // Set while the device drops its own objects, so that their ObjectGone calls do not start
  // another teardown.
  bool tearing_down_ = false;
  // One vertex array serves all draws. Its formats, buffers and enabled attributes are rewritten
  // as layouts change.
  GLuint vertex_array_ = 0;
  GLuint default_sampler_ = 0;
  std::string renderer_;
  uint32_t errors_ = 0;
  gl::IsolatedTranslator translator_;

private:
  // The keys are plain addresses and hold no reference. ForgetShader and ForgetView remove the
  // entries when an object dies; without that, a new object at the same address would find the old
  // one's program or framebuffer.
  std::map<ProgramKey, LinkedProgram> programs_;
  std::map<TargetKey, GLuint> framebuffers_;
  std::vector<GLuint> padded_blocks_;
  // Size in bytes of the block at the same index in padded_blocks_; the two vectors grow together.
  std::vector<uint32_t> padded_sizes_;
  GLuint scratch_framebuffers_[2] = {0, 0};
};

void Use(GDevice* device) {
  // Most calls end here, which makes it cheap to call Use before each group of OpenGL calls.
  if (g_current == device) return;
  device->gl_->MakeCurrent();
  g_current = device;
}

// The device counts every object but itself.
Counted::Counted(GDevice* device) : device_(device) {
  // The device is an object of this class too. Counting itself would keep live_ from ever coming
  // down to the context alone.
  if (static_cast<Counted*>(device) != this) ++device->live_;
}
Counted::~Counted() {
  if (static_cast<Counted*>(device_) != this) device_->ObjectGone();
}

void GContext::MaybeDestroy() { device_->MaybeDestroy(); }

// ---- resources ---------------------------------------------------------------

GTexture::~GTexture() {
  if (name_ != 0) {
    // The last reference can go while another device's context is current, and the name means
    // something else there, or nothing.
    Use(device_);
    glDeleteTextures(1, &name_);
  }
}

void GTexture::Upload(uint32_t sub, const Box& area, const void* data, uint32_t pitch) {
  if (desc_.usage != Usage::Staging) UploadToDevice(sub, area, data, pitch);
  // Default and immutable textures keep no copy in memory, so the device upload was all; staging
  // ones skipped that and need only the part below.
  if (desc_.usage != Usage::Staging && desc_.usage != Usage::Dynamic) return;
  const Format format = desc_.format;
  // Offsets are taken as the pitch of the part left of the area, which is right for pixels and
  // blocks alike. For BC1, with 8 bytes a block, an area from x = 8 to 16 skips 2 blocks, or 16
  // bytes, and copies 16 bytes a row.
  const size_t skip = RowPitchOf(format, area.left);
  const size_t row_bytes = RowPitchOf(format, area.right) - skip;
  // Rows are counted in blocks for compressed formats: top 8 and bottom 16 give first row 2 and 2
  // rows. The top must lie on a block, which the update rules see to.
  const uint32_t first = FormatBlockBytes(format) != 0 ? area.top / 4 : area.top;
  const uint32_t rows = RowCountOf(format, area.bottom) - first;
  std::vector<uint8_t>& bytes = Bytes(sub);
  const uint32_t own_pitch = RowPitchOf(format, rules::MipWidth(desc_, sub));
  // memmove, since the data may come from a map of this very texture and overlap the rows written.
  for (uint32_t y = 0; y < rows; ++y)
    std::memmove(bytes.data() + size_t{first + y} * own_pitch + skip,
                 static_cast<const uint8_t*>(data) + size_t{y} * pitch, row_bytes);
}

void GTexture::UploadToDevice(uint32_t sub, const Box& area, const void* data, uint32_t pitch) {
  // An empty area is accepted by the rules and ends here, before anything is allocated.
  if (area.right == area.left || area.bottom == area.top) return;
  const Format format = desc_.format;
  const size_t skip = RowPitchOf(format, area.left);
  const size_t row_bytes = RowPitchOf(format, area.right) - skip;
  const uint32_t first = FormatBlockBytes(format) != 0 ? area.top / 4 : area.top;
  const uint32_t rows = RowCountOf(format, area.bottom) - first;
  // Rows packed tightly, in the order OpenGL takes them.
  std::vector<uint8_t> packed(row_bytes * rows);
  // The caller's rows may lie further apart than their length, as with a box inside a larger
  // picture; only the used part of each is read.
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(packed.data() + y * row_bytes, static_cast<const uint8_t*>(data) + size_t{y} * pitch, row_bytes);
  Use(device_);
  const GlFormat gl = GlFormatOf(format);
  const auto level = static_cast<GLint>(Level(sub));
  const auto x = static_cast<GLint>(area.left), y = static_cast<GLint>(area.top);
  const auto w = static_cast<GLsizei>(area.right - area.left), h = static_cast<GLsizei>(area.bottom - area.top);
  if (FormatBlockBytes(format) != 0) {
    // A compressed upload names the internal format and the exact byte count, where an ordinary
    // one names pixel format and type.
    glCompressedTextureSubImage2D(name_, level, x, y, w, h, gl.internal, static_cast<GLsizei>(packed.size()),
                                  packed.data());
    return;
  }
  // The swap is made in the packed copy, so the caller's data stays as it was.
  if (IsPackedDepth24(format)) DeviceToGlDepth24(packed.data(), packed.size());
  glTextureSubImage2D(name_, level, x, y, w, h, gl.format, gl.type, packed.data());
}

void GTexture::Download(uint32_t sub, std::vector<uint8_t>& out) {
  // Sized and zeroed before any return, so callers get a buffer of the full size even where
  // nothing is read back.
  out.assign(rules::SubresourceBytes(desc_, sub), 0);
  if (InMemory()) {
    out = Bytes(sub);
    return;
  }
  Use(device_);
  const GlFormat gl = GlFormatOf(desc_.format);
  const auto level = static_cast<GLint>(Level(sub));
  const auto size = static_cast<GLsizei>(out.size());
  if (desc_.sample.count > 1) return;  // samples are read through a resolve
  if (FormatBlockBytes(desc_.format) != 0) {
    glGetCompressedTextureImage(name_, level, size, out.data());
    return;
  }
  glGetTextureImage(name_, level, gl.format, gl.type, size, out.data());
  // Brings the words back into the device's order, so that a download followed by an upload leaves
  // the contents unchanged.
  if (IsPackedDepth24(desc_.format)) GlToDeviceDepth24(out.data(), out.size());
}

GBuffer::~GBuffer() {
  if (name_ != 0) {
    Use(device_);
    glDeleteBuffers(1, &name_);
  }
}

template <class I, class D>
GView<I, D>::~GView() {
  // Framebuffers with this view attached go first, then the view's own name, and the texture is
  // dropped last. The device outlives all three steps, since this view still counts as live until
  // its base destructor runs.
  this->device_->ForgetView(this);
  if (name_ != 0) {
    Use(this->device_);
    glDeleteTextures(1, &name_);
  }
  DropObject(texture_);
}

GSampler::GSampler(GDevice* device, const SamplerDesc& desc) : GImpl(device), desc_(desc) {
  Use(device);
  glCreateSamplers(1, &name_);
  // OpenGL puts the filter between texels and the one between levels into a single value, the
  // first word for texels and the last for levels. The point filter needs nothing more than these
  // defaults.
  GLenum min = GL_NEAREST_MIPMAP_NEAREST, mag = GL_NEAREST;
  switch (desc.filter) {
    case Filter::MinMagMipPoint: break;
    case Filter::MinMagLinearMipPoint:
    case Filter::ComparisonMinMagLinearMipPoint:
      min = GL_LINEAR_MIPMAP_NEAREST;
      mag = GL_LINEAR;
      break;
    case Filter::MinMagMipLinear:
    case Filter::Anisotropic:
      min = GL_LINEAR_MIPMAP_LINEAR;
      mag = GL_LINEAR;
      break;
  }
  glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
  glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(desc.address_u)));
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(desc.address_v)));
  glSamplerParameteri(name_, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressOf(desc.address_w)));
  glSamplerParameterf(name_, GL_TEXTURE_LOD_BIAS, desc.mip_lod_bias);
  glSamplerParameterf(name_, GL_TEXTURE_MIN_LOD, desc.min_lod);
  glSamplerParameterf(name_, GL_TEXTURE_MAX_LOD, desc.max_lod);
  glSamplerParameterfv(name_, GL_TEXTURE_BORDER_COLOR, desc.border_color);
  // Anisotropy is set only for its own filter, as the field can hold anything for the others:
  // CheckSampler looks at it for this filter alone.
  if (desc.filter == Filter::Anisotropic)
    glSamplerParameterf(name_, kMaxAnisotropy, static_cast<float>(desc.max_anisotropy));
  // With compare mode on, a sample returns the result of comparing with a reference, not the
  // texel, so the ordinary filters must leave it off.
  if (desc.filter == Filter::ComparisonMinMagLinearMipPoint) {
    glSamplerParameteri(name_, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(name_, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(CompareOf(desc.comparison)));
  }
}

GSampler::~GSampler() {
  Use(device_);
  glDeleteSamplers(1, &name_);
}

GShader::~GShader() { device_->ForgetShader(this); }

// ---- device -------------------------------------------------------------------

bool GDevice::Start() {
  Use(this);
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 4.5 becomes 45 and 4.6 becomes 46, so one comparison covers both numbers.
  if (major * 10 + minor < 45) return false;
  if (const GLubyte* name = glGetString(GL_RENDERER)) renderer_ = reinterpret_cast<const char*>(name);
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  // The largest value of the index type then ends a strip and starts another: 0xFFFF for 16-bit
  // indices, 0xFFFFFFFF for 32-bit ones.
  glEnable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Rows are passed tightly packed. With OpenGL's default of 4, a row of three R8 pixels would be
  // taken as 4 bytes long and each following row would shift.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Errors of the calls made here are counted (and told with
  // KESTROVA_GL_DEBUG); the driver's other messages are not asked for.
  glEnable(GL_DEBUG_OUTPUT);
  // Makes the callback run in the thread and within the call that caused the error, so errors_ is
  // up to date when that call returns.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(&GDevice::OnMessage, this);
  // The order counts: this turns all messages off, and the next line turns the errors alone back
  // on.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  glCreateVertexArrays(1, &vertex_array_);
  glBindVertexArray(vertex_array_);
  // What a stage samples with when no sampler is bound.
  glCreateSamplers(1, &default_sampler_);
  // The border rule and filter apply only where a shader names a sampler slot that is empty;
  // textures read without any sampler get none.
  glSamplerParameteri(default_sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glSamplerParameteri(default_sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(default_sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(default_sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(default_sampler_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  return true;
}

// Either 0 or 1: OpenGL has no quality scale, so quality 0 is the one valid choice where a count
// is supported. A driver listing 8, 4 and 2 samples gives 1 for 4 and 0 for 3. Compressed and
// unknown formats give 0 even for a single sample.
uint32_t GDevice::QualityLevels(Format format, uint32_t count) {
  const GlFormat gl = GlFormatOf(format);
  if (gl.internal == 0 || FormatBlockBytes(format) != 0) return 0;
  if (count == 1) return 1;
  if (count == 0) return 0;
  Use(this);
  GLint n = 0;
  // Asked in two steps, first how many counts there are and then the counts, as the list's length
  // depends on the driver.
  glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gl.internal, GL_NUM_SAMPLE_COUNTS, 1, &n);
  std::vector<GLint> counts(static_cast<size_t>(std::max(n, 0)));
  if (n > 0) glGetInternalformativ(GL_TEXTURE_2D_MULTISAMPLE, gl.internal, GL_SAMPLES, n, counts.data());
  for (GLint c : counts)
    if (c == static_cast<GLint>(count)) return 1;
  return 0;
}

Result GDevice::CreateTexture2D(const Texture2DDesc& in, const SubresourceData* initial, Texture2D** texture) {
  // A copy, because CheckTexture replaces a mip count of 0. From here on only the copy has the
  // real count.
  Texture2DDesc desc = in;
  // For one sample the value is not used by the check, so the driver is not asked.
  const uint32_t levels = desc.sample.count > 1 ? QualityLevels(desc.format, desc.sample.count) : 0;
  if (texture == nullptr || *rules::CheckTexture(desc, initial != nullptr, levels) != '\0') return kInvalidArg;
  // One slice per texture is what the engine makes; arrays are not drawn here.
  if (desc.array_size != 1) return kInvalidArg;
  auto* t = new GTexture(this, desc);
  if (!t->InMemory()) {
    Use(this);
    const GlFormat gl = GlFormatOf(desc.format);
    const auto w = static_cast<GLsizei>(desc.width), h = static_cast<GLsizei>(desc.height);
    if (desc.sample.count > 1) {
      t->target_ = GL_TEXTURE_2D_MULTISAMPLE;
      glCreateTextures(t->target_, 1, &t->name_);
      // The last argument fixes the sample positions. Targets used together in a framebuffer must
      // agree on it, so all are made with the same value.
      glTextureStorage2DMultisample(t->name_, static_cast<GLsizei>(desc.sample.count), gl.internal, w, h, GL_TRUE);
    } else {
      glCreateTextures(t->target_, 1, &t->name_);
      // Storage of fixed size and format, which glTextureView requires; plain mutable textures
      // could not have views.
      glTextureStorage2D(t->name_, static_cast<GLsizei>(desc.mip_levels), gl.internal, w, h);
      glTextureParameteri(t->name_, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc.mip_levels - 1));
    }
    // A texture reads as zeros until something is written, as the device's
    // other backends keep it.
    for (uint32_t sub = 0; sub < t->SubCount() && desc.sample.count == 1; ++sub) {
      // A level about to be filled from the caller's data need not be cleared first.
      if (initial != nullptr && initial[sub].data != nullptr) continue;
      if (FormatBlockBytes(desc.format) != 0) {
        // glClearTexImage refuses compressed formats, so their zeros are uploaded like any other
        // data.
        const std::vector<uint8_t> zeros(rules::SubresourceBytes(desc, sub), 0);
        const Box area{0, 0, 0, rules::MipWidth(desc, sub), rules::MipHeight(desc, sub), 1};
        t->Upload(sub, area, zeros.data(), RowPitchOf(desc.format, area.right));
      } else {
        // A null value clears to zeros. For a dynamic texture the copy in memory starts as zeros
        // too, so both sides agree.
        glClearTexImage(t->name_, static_cast<GLint>(t->Level(sub)), gl.format, gl.type, nullptr);
      }
    }
  }
  if (initial != nullptr) {
    for (uint32_t sub = 0; sub < t->SubCount(); ++sub) {
      // Single levels may come without data; those keep the zeros from above.
      if (initial[sub].data == nullptr) continue;
      const Box area{0, 0, 0, rules::MipWidth(desc, sub), rules::MipHeight(desc, sub), 1};
      t->Upload(sub, area, initial[sub].data, initial[sub].row_pitch);
    }
  }
  *texture = t;
  return kOk;
}

Result GDevice::CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) {
  if (buffer == nullptr || *rules::CheckBuffer(desc, initial != nullptr) != '\0') return kInvalidArg;
  auto* b = new GBuffer(this, desc);
  // The bytes start as zeros, so a buffer made without data has defined contents, and they serve
  // as the source of the upload below.
  std::vector<uint8_t>& bytes = b->Bytes();
  if (initial != nullptr && initial->data != nullptr) std::memcpy(bytes.data(), initial->data, desc.byte_width);
  if (!b->InMemory()) {
    Use(this);
    glCreateBuffers(1, &b->name_);
    // The size is fixed from here on. The flag is what allows glNamedBufferSubData later, for
    // updates and for unmapping; without it those calls fail.
    glNamedBufferStorage(b->name_, desc.byte_width, bytes.data(), GL_DYNAMIC_STORAGE_BIT);
    // Swapping with an empty vector gives the memory back, where clear() would keep it. Dynamic
    // buffers need the bytes for their maps.
    if (desc.usage != Usage::Dynamic) std::vector<uint8_t>().swap(b->cpu_);
  }
  *buffer = b;
  return kOk;
}

// A texture view of the texture in the view's format over the levels given.
GLuint MakeTextureView(GDevice* device, const GTexture& texture, Format format, uint32_t first_level,
                       uint32_t levels) {
  Use(device);
  GLuint name = 0;
  // glGenTextures and not glCreateTextures: a view needs a name that has no target yet, and the
  // latter would give it one.
  glGenTextures(1, &name);
  // The levels are counted anew in the view: over first_level 2 with 3 levels, level 0 of the view
  // is level 2 of the texture. The last two arguments pick the single slice.
  glTextureView(name, texture.target_, texture.name_, GlFormatOf(format).internal, first_level, levels, 0, 1);
  return name;
}

Result GDevice::CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* in, RenderTargetView** view) {
  GTexture* tex = AsTexture(resource);
  RenderTargetViewDesc desc;
  if (tex == nullptr || view == nullptr || !rules::CompleteRenderTargetView(tex->desc_, in, &desc)) return kInvalidArg;
  auto* v = new GRenderTargetView(this, tex, desc);
  // One level only, the one drawn to, so that the framebuffer can attach the view at level 0.
  v->name_ = MakeTextureView(this, *tex, desc.format, desc.mip_slice, 1);
  *view = v;
  return kOk;
}

Result GDevice::CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* in,
                                         ShaderResourceView** view) {
  GTexture* tex = AsTexture(resource);
  ShaderResourceViewDesc desc;
  if (tex == nullptr || view == nullptr || !rules::CompleteShaderResourceView(tex->desc_, in, &desc))
    return kInvalidArg;
  auto* v = new GShaderResourceView(this, tex, desc);
  // The description has been completed, so the level count is a real number here even if the
  // caller asked for all remaining levels.
  v->name_ = MakeTextureView(this, *tex, desc.format, desc.most_detailed_mip, desc.mip_levels);
  // Depth storage is sampled for its depth.
  if (IsPackedDepth24(desc.format) || desc.format == Format::D32_FLOAT_S8X24_UINT)
    glTextureParameteri(v->name_, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
  *view = v;
  return kOk;
}

Result GDevice::CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* in, DepthStencilView** view) {
  GTexture* tex = AsTexture(resource);
  DepthStencilViewDesc desc;
  if (tex == nullptr || view == nullptr || !rules::CompleteDepthStencilView(tex->desc_, in, &desc)) return kInvalidArg;
  auto* v = new GDepthStencilView(this, tex, desc);
  v->name_ = MakeTextureView(this, *tex, desc.format, desc.mip_slice, 1);
  *view = v;
  return kOk;
}

Result GDevice::CreateShader(Stage stage, const void* bytecode, size_t size, Shader** shader) {
  if (shader == nullptr) return kInvalidArg;
  gl::TranslatedShader translated;
  std::string error;
  // A program the translators refuse is bytecode the device refuses.
  if (!translator_.Translate(stage, bytecode, size, &translated, &error)) {
    if (std::getenv("KESTROVA_GL_DEBUG") != nullptr) std::fprintf(stderr, "gl: shader refused: %s\n", error.c_str());
    return kInvalidArg;
  }
  *shader = new GShader(this, bytecode, size, std::move(translated));
  return kOk;
}

Result GDevice::CreateInputLayout(const InputElement* elements, uint32_t count, const void* bytecode, size_t size,
                                  InputLayout** layout) {
  if (layout == nullptr || !rules::CheckLayoutElements(elements, count) ||
      !rules::CheckLayoutSources(elements, count, bytecode, size).empty())
    return kInvalidArg;
  Signature signature;
  if (!ReadSignature(bytecode, size, "ISGN", &signature)) return kInvalidArg;
  auto* l = new GInputLayout(this);
  // Where the next appended element starts, kept for each slot on its own.
  uint32_t next_offset[kMaxVertexBuffers] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const InputElement& e = elements[i];
    if (e.slot >= kMaxVertexBuffers) {
      // Releasing destroys the unfinished layout, which would otherwise stay counted as live and
      // keep the device from ending.
      l->Release();
      return kInvalidArg;
    }
    // An appended element starts where the one listed before it in the same slot ended: after a
    // 12-byte R32G32B32_FLOAT at 0 comes 12. An explicit offset moves the position for the
    // elements that follow as well.
    const uint32_t offset = e.offset == kAppendAligned ? next_offset[e.slot] : e.offset;
    next_offset[e.slot] = offset + FormatBytes(e.format);
    // The vertex program reads the element at its register.
    for (uint32_t j = 0; j < signature.count; ++j) {
      const SignatureElement s = SignatureElementAt(signature, j);
      // Inputs with a system value are made by the pipeline itself, so no vertex data is matched
      // to them. An element that matches no input adds no attribute, but its size has already been
      // counted in the offsets.
      if (s.system_value != 0 || s.semantic_index != e.semantic_index || !rules::SameSemantic(s.semantic, e.semantic))
        continue;
      l->attributes_.push_back(Attribute{s.reg, e.format, e.slot, offset});
      break;
    }
  }
  *layout = l;
  return kOk;
}

// Returns 0 on failure, with the start of the driver's message in log and the shader object
// already deleted. On success the caller owns the shader object and must delete it.
GLuint CompileStage(GLenum type, const std::string& source, std::string* log) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char buffer[1024] = {};
  glGetShaderInfoLog(shader, sizeof(buffer) - 1, nullptr, buffer);
  *log = buffer;
  glDeleteShader(shader);
  return 0;
}

// Compiles and links on the first draw with a combination, which can take a while, and answers
// from the map after that. The caller must have made the context current. The reference stays
// valid while other programs are added, until one of its shaders is destroyed.
const LinkedProgram& GDevice::ProgramFor(const ProgramKey& key) {
  if (auto it = programs_.find(key); it != programs_.end()) return it->second;
  static constexpr GLenum kTypes[kLinkedStages] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                                  GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER};
  GLuint program = glCreateProgram();
  std::vector<GLuint> attached;
  std::string log;
  bool ok = true;
  // The pixel program's inputs follow the outputs of the last stage before it.
  const GShader* before_pixel = nullptr;
  // Runs through vertex to geometry and keeps the last one present, so with vertex and geometry
  // shaders bound it is the geometry shader.
  for (uint32_t s = 0; s + 1 < kLinkedStages; ++s)
    if (key[s] != nullptr) before_pixel = key[s];
  for (uint32_t s = 0; s < kLinkedStages && ok; ++s) {
    const GShader* shader = key[s];
    if (shader == nullptr) continue;
    std::string glsl = shader->translated_.glsl;
    if (s == kLinkedStages - 1 && before_pixel != nullptr) {
      // The two shaders were translated apart, so their locations for the same value can differ.
      // Only then is the pixel shader's text written anew with the moved inputs; the stored
      // translation stays as it is for other combinations.
      const std::vector<gl::LocationMove> moves = gl::PixelInputMoves(before_pixel->code_, shader->code_);
      if (!moves.empty()) ok = gl::GlslWithInputs(shader->translated_, moves, &glsl, &log);
    }
    // A failed rewrite and a failed compile take the same way out, with the reason in log.
    const GLuint stage = ok ? CompileStage(kTypes[s], glsl, &log) : 0;
    if (stage == 0) {
      ok = false;
      break;
    }
    glAttachShader(program, stage);
    attached.push_back(stage);
  }
  if (ok) {
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      char buffer[1024] = {};
      glGetProgramInfoLog(program, sizeof(buffer) - 1, nullptr, buffer);
      log = buffer;
      ok = false;
    }
  }
  // The linked program keeps its own code, so the stage objects can go, whether or not linking
  // worked.
  for (GLuint stage : attached) {
    glDetachShader(program, stage);
    glDeleteShader(stage);
  }
  if (!ok) {
    if (std::getenv("KESTROVA_GL_DEBUG") != nullptr) std::fprintf(stderr, "gl: program not linked: %s\n", log.c_str());
    glDeleteProgram(program);
    program = 0;
  }
  // A combination that does not link is remembered too: its draws draw nothing.
  LinkedProgram& linked = programs_[key];
  // Stored as 0 on failure, so the next draw finds the entry and does not compile again.
  linked.name = program;
  GLint blocks = 0;
  // Stays at 0 for a program that did not link, and the loop below is then skipped.
  if (program != 0) glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
  for (GLuint i = 0; i < static_cast<GLuint>(blocks); ++i) {
    GLint binding = 0, size = 0;
    glGetActiveUniformBlockiv(program, i, GL_UNIFORM_BLOCK_BINDING, &binding);
    glGetActiveUniformBlockiv(program, i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    linked.blocks.emplace_back(static_cast<GLuint>(binding), size);
  }
  return linked;
}

// Called from the shader's destructor. Since the keys are addresses, each program that used this
// shader must go now; a program it shared with other shaders is linked anew should a new
// combination need it.
void GDevice::ForgetShader(const GShader* shader) {
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (std::find(it->first.begin(), it->first.end(), shader) == it->first.end()) {
      ++it;
      continue;
    }
    Use(this);
    if (it->second.name != 0) glDeleteProgram(it->second.name);
    it = programs_.erase(it);
  }
}

// The key has the eight colour views and then the depth view, and must match the views passed
// beside it. The context must be current already. The views are not held; ForgetView removes the
// entry when one of them goes.
GLuint GDevice::FramebufferFor(const TargetKey& key, RenderTargetView* const* colours, DepthStencilView* depth) {
  if (auto it = framebuffers_.find(key); it != framebuffers_.end()) return it->second;
  GLuint fbo = 0;
  glCreateFramebuffers(1, &fbo);
  GLenum draw_buffers[8];
  for (GLuint i = 0; i < 8; ++i) {
    draw_buffers[i] = GL_NONE;
    auto* v = static_cast<GRenderTargetView*>(colours[i]);
    if (v == nullptr) continue;
    // The position among the targets is kept, with GL_NONE for gaps: views in slots 0 and 2 draw
    // to attachments 0 and 2, so the shader's outputs still meet the right target.
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0 + i, v->name_, 0);
    draw_buffers[i] = GL_COLOR_ATTACHMENT0 + i;
  }
  glNamedFramebufferDrawBuffers(fbo, 8, draw_buffers);
  // The depth formats in the table all carry stencil as well, which this combined attachment point
  // needs.
  if (auto* d = static_cast<GDepthStencilView*>(depth)) glNamedFramebufferTexture(fbo, GL_DEPTH_STENCIL_ATTACHMENT, d->name_, 0);
  if (glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &fbo);
    fbo = 0;
  }
  // An incomplete set is remembered as 0, so it is not built and checked again at each draw.
  framebuffers_[key] = fbo;
  return fbo;
}

void GDevice::ForgetView(const Object* view) {
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (std::find(it->first.begin(), it->first.end(), view) == it->first.end()) {
      ++it;
      continue;
    }
    Use(this);
    if (it->second != 0) glDeleteFramebuffers(1, &it->second);
    it = framebuffers_.erase(it);
  }
}

GLuint GDevice::PaddedBlock(uint32_t binding, GLuint source, uint32_t source_size, uint32_t size) {
  if (padded_blocks_.size() <= binding) {
    padded_blocks_.resize(binding + 1, 0);
    padded_sizes_.resize(binding + 1, 0);
  }
  GLuint& block = padded_blocks_[binding];
  // Grows and never shrinks. The storage has a fixed size, so a larger block means a new buffer:
  // after a need of 64 bytes, one for 256 replaces it, and a later need of 64 uses the 256.
  if (padded_sizes_[binding] < size) {
    if (block != 0) glDeleteBuffers(1, &block);
    glCreateBuffers(1, &block);
    glNamedBufferStorage(block, size, nullptr, GL_DYNAMIC_STORAGE_BIT);
    padded_sizes_[binding] = size;
  }
  // Cleared on each call, because the buffer of an earlier draw may have been longer and its bytes
  // would show behind the new ones.
  glClearNamedBufferData(block, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
  // The source can change between draws, so it is copied each time; without a source the block is
  // all zeros.
  if (source != 0 && source_size > 0) glCopyNamedBufferSubData(source, block, 0, 0, std::min(source_size, size));
  return block;
}

// ---- context: drawing ------------------------------------------------------------

void GContext::ApplyTargets(GLuint framebuffer) {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  for (uint32_t i = 0; i < kMaxViewports; ++i) {
    if (i < viewport_count_) {
      const Viewport& v = viewports_[i];
      glViewportIndexedf(i, v.x, v.y, v.width, v.height);
      glDepthRangeIndexed(i, v.min_depth, v.max_depth);
    } else if (i == 0) {
      // No viewport bound means nothing is drawn. A viewport of size 0 does that, where leaving
      // the call out would reuse the one from an earlier draw.
      glViewportIndexedf(0, 0, 0, 0, 0);
    }
  }
  for (uint32_t i = 0; i < scissor_count_; ++i) {
    const ScissorRect& r = scissors_[i];
    // A reversed rectangle becomes an empty one, as OpenGL takes a negative size as an error and
    // would keep the old rectangle.
    glScissorIndexed(i, r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
  }
  // With the scissor test on and no rectangle set, nothing passes. With the test off this has no
  // effect.
  if (scissor_count_ == 0) glScissorIndexed(0, 0, 0, 0, 0);
}

void GContext::ApplyBlend() {
  BlendDesc desc;
  // With nothing bound, the defaults of the description apply; depth and rasterizer states work
  // the same way.
  if (blend_ != nullptr) static_cast<GBlendState*>(blend_)->GetDesc(&desc);
  if (desc.alpha_to_coverage) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  else glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  for (GLuint i = 0; i < 8; ++i) {
    // Without independent blending, target 0's entry counts for all eight, and the others are not
    // looked at.
    const TargetBlendDesc& t = desc.target[desc.independent ? i : 0];
    if (t.enable) {
      glEnablei(GL_BLEND, i);
      glBlendFuncSeparatei(i, BlendFactorOf(t.src), BlendFactorOf(t.dest), BlendFactorOf(t.src_alpha),
                           BlendFactorOf(t.dest_alpha));
      glBlendEquationSeparatei(i, BlendOpOf(t.op), BlendOpOf(t.op_alpha));
    } else {
      glDisablei(GL_BLEND, i);
    }
    // Set whether or not blending is on, since the write mask works without it. This also undoes
    // what an earlier state left.
    glColorMaski(i, (t.write_mask & kWriteRed) != 0, (t.write_mask & kWriteGreen) != 0,
                 (t.write_mask & kWriteBlue) != 0, (t.write_mask & kWriteAlpha) != 0);
  }
  glBlendColor(blend_factor_[0], blend_factor_[1], blend_factor_[2], blend_factor_[3]);
  // The mask is always on, and the default of all ones lets each sample through.
  glEnable(GL_SAMPLE_MASK);
  glSampleMaski(0, sample_mask_);
}

void GContext::ApplyDepthStencil() {
  DepthStencilDesc desc;
  if (depth_state_ != nullptr) static_cast<GDepthStencilState*>(depth_state_)->GetDesc(&desc);
  if (desc.depth_enable) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthMask(desc.depth_write ? GL_TRUE : GL_FALSE);
  glDepthFunc(CompareOf(desc.depth_func));
  // The stencil functions may keep old values here, because they are set in full again once the
  // test is turned on.
  if (!desc.stencil_enable) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  const auto ref = static_cast<GLint>(stencil_ref_);
  const struct {
    GLenum face;
    const StencilFaceDesc& desc;
  } faces[] = {{GL_FRONT, desc.front}, {GL_BACK, desc.back}};
  for (const auto& f : faces) {
    // Reference value and masks are shared by both faces; only the functions and operations differ
    // between them.
    glStencilFuncSeparate(f.face, CompareOf(f.desc.func), ref, desc.stencil_read_mask);
    glStencilOpSeparate(f.face, StencilOpOf(f.desc.fail), StencilOpOf(f.desc.depth_fail), StencilOpOf(f.desc.pass));
    glStencilMaskSeparate(f.face, desc.stencil_write_mask);
  }
}

void GContext::ApplyRasterizer() {
  RasterizerDesc desc;
  if (rasterizer_ != nullptr) static_cast<GRasterizerState*>(rasterizer_)->GetDesc(&desc);
  glPolygonMode(GL_FRONT_AND_BACK, desc.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
  if (desc.cull == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(desc.cull == CullMode::Front ? GL_FRONT : GL_BACK);
  }
  // Window rows run downwards under the context's clip control, as the
  // device's do, so its winding names the same faces.
  glFrontFace(desc.front_ccw ? GL_CCW : GL_CW);
  // Switched on for filled and for line drawing, because wireframe turns triangles into lines and
  // would lose its bias otherwise.
  if (desc.depth_bias != 0 || desc.slope_scaled_depth_bias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    // The slope factor comes first and the constant second, the reverse of how the description is
    // usually read.
    glPolygonOffset(desc.slope_scaled_depth_bias, static_cast<float>(desc.depth_bias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
  // The sense is reversed: OpenGL clips by depth unless clamping is on, so switching depth
  // clipping off means switching the clamp on.
  if (desc.depth_clip) glDisable(GL_DEPTH_CLAMP);
  else glEnable(GL_DEPTH_CLAMP);
  if (desc.scissor) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
}

void GContext::ApplyBlocks(const LinkedProgram& program) {
  for (const auto& [binding, size] : program.blocks) {
    // The binding packs stage and register together, as the translated shaders number them:
    // binding = stage * kBlocksPerStage + register. A register past the slots of the context
    // counts as unbound.
    const uint32_t stage = binding / gl::kBlocksPerStage, reg = binding % gl::kBlocksPerStage;
    auto* b = stage < kStageCount && reg < kMaxConstantBuffers ? static_cast<GBuffer*>(constant_buffers_[stage][reg])
                                                               : nullptr;
    GLuint name = b != nullptr ? b->name_ : 0;
    const uint32_t bytes = b != nullptr ? b->desc_.byte_width : 0;
    // A block larger than its buffer reads zeros past the buffer's end, as
    // the device reads constants outside a buffer.
    if (name == 0 || bytes < static_cast<uint32_t>(size))
      name = device_->PaddedBlock(binding, name, bytes, static_cast<uint32_t>(std::max(size, 16)));
    // A bound buffer that is large enough is used directly, with no copy. Only the short or
    // missing ones go through PaddedBlock.
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, name);
  }
}

void GContext::ApplyTextures(const GShader& shader) {
  const auto stage = static_cast<uint32_t>(shader.translated_.stage);
  // OpenGL joins texture and sampler in one unit, while the shader names them separately, so each
  // pair the shader uses has its own unit. A texture read with two samplers is bound to two units.
  for (const gl::SamplerPair& pair : shader.translated_.pairs) {
    auto* view = pair.texture < kMaxResources ? static_cast<GShaderResourceView*>(resources_[stage][pair.texture])
                                              : nullptr;
    glBindTextureUnit(pair.unit, view != nullptr ? view->name_ : 0);
    GLuint sampler = device_->default_sampler_;
    // Sampler 0 leaves the unit without a sampler object, for reads that do not filter. An empty
    // slot gets the default sampler instead, and so does a sampler number past the last slot.
    if (pair.sampler == gl::kNoSampler) sampler = 0;
    else if (pair.sampler < kMaxSamplers && samplers_[stage][pair.sampler] != nullptr)
      sampler = static_cast<GSampler*>(samplers_[stage][pair.sampler])->name_;
    glBindSampler(pair.unit, sampler);
  }
}

bool GContext::ApplyVertexInput() {
  const GLuint vao = device_->vertex_array_;
  uint32_t enabled = 0;
  if (auto* layout = static_cast<GInputLayout*>(layout_)) {
    for (const Attribute& a : layout->attributes_) {
      // The mask has one bit for each of 32 locations, and shifting by more is undefined.
      if (a.location >= 32) continue;
      auto* buffer = static_cast<GBuffer*>(vertex_buffers_[a.slot]);
      const GlFormat f = GlFormatOf(a.format);
      // An element without a buffer reads as the attribute's default, and
      // depth formats are no vertex data.
      if (buffer == nullptr || f.type == 0 || f.format == GL_DEPTH_STENCIL) continue;
      if (f.integer) glVertexArrayAttribIFormat(vao, a.location, f.components, f.type, a.offset);
      else glVertexArrayAttribFormat(vao, a.location, f.components, f.type, f.normalized ? GL_TRUE : GL_FALSE, a.offset);
      glVertexArrayAttribBinding(vao, a.location, a.slot);
      // The binding index is the slot, so attributes of one slot share a buffer, and setting it
      // again for the next attribute changes nothing.
      glVertexArrayVertexBuffer(vao, a.slot, buffer->name_, offsets_[a.slot], static_cast<GLsizei>(strides_[a.slot]));
      enabled |= 1u << a.location;
    }
  }
  // Switches only the differences: with locations 1 and 2 enabled before and 0 and 2 wanted now, 0
  // is enabled, 1 is disabled and 2 is left alone.
  for (GLuint i = 0; i < 32; ++i) {
    const bool on = (enabled >> i & 1) != 0, was = (enabled_attributes_ >> i & 1) != 0;
    if (on && !was) glEnableVertexArrayAttrib(vao, i);
    if (!on && was) glDisableVertexArrayAttrib(vao, i);
  }
  enabled_attributes_ = enabled;
  auto* index = static_cast<GBuffer*>(index_buffer_);
  // The index buffer is part of the vertex array, so it is set here for plain draws too.
  glVertexArrayElementBuffer(vao, index != nullptr ? index->name_ : 0);
  return true;
}

// What can stop a draw is checked before state is applied: the topology, a vertex shader, a linked
// program, at least one target and a complete framebuffer. A false result means the draw is
// skipped without an error. Tessellation, geometry and pixel shaders may be missing.
bool GContext::PrepareDraw(GLenum* mode) {
  GLint patch_points = 0;
  *mode = ModeOf(topology_, &patch_points);
  if (*mode == 0 || shaders_[static_cast<int>(Stage::Vertex)] == nullptr) return false;
  Use(device_);
  ProgramKey key{};
  const Stage order[kLinkedStages] = {Stage::Vertex, Stage::Hull, Stage::Domain, Stage::Geometry, Stage::Pixel};
  // The order must be that of kTypes in ProgramFor, which compiles each place of the key as a
  // fixed stage.
  for (uint32_t i = 0; i < kLinkedStages; ++i) key[i] = static_cast<const GShader*>(shaders_[static_cast<int>(order[i])]);
  const LinkedProgram& program = device_->ProgramFor(key);
  if (program.name == 0) return false;
  TargetKey targets{};
  for (int i = 0; i < 8; ++i) targets[i] = render_targets_[i];
  targets[8] = depth_;
  bool any = depth_ != nullptr;
  for (RenderTargetView* v : render_targets_) any |= v != nullptr;
  if (!any) return false;
  const GLuint framebuffer = device_->FramebufferFor(targets, render_targets_, depth_);
  if (framebuffer == 0) return false;
  // From here on the whole state is set again for each draw, with no record of the last one except
  // the enabled attributes. That is why clears, copies and presents can change state freely.
  glUseProgram(program.name);
  ApplyTargets(framebuffer);
  ApplyBlend();
  ApplyDepthStencil();
  ApplyRasterizer();
  ApplyBlocks(program);
  for (const GShader* shader : key)
    if (shader != nullptr) ApplyTextures(*shader);
  // Other modes return a count of 0, and OpenGL refuses 0 here.
  if (patch_points > 0) glPatchParameteri(GL_PATCH_VERTICES, patch_points);
  return ApplyVertexInput();
}

void GContext::Draw(uint32_t vertex_count, uint32_t first_vertex) {
  GLenum mode = 0;
  // An empty draw ends before PrepareDraw, so it does not cause a program to be linked.
  if (vertex_count == 0 || !PrepareDraw(&mode)) return;
  glDrawArrays(mode, static_cast<GLint>(first_vertex), static_cast<GLsizei>(vertex_count));
}

void GContext::DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) {
  GLenum mode = 0;
  if (index_count == 0 || index_buffer_ == nullptr || !PrepareDraw(&mode)) return;
  // Any format but R32_UINT is read as 16-bit.
  const bool wide = index_format_ == Format::R32_UINT;
  // OpenGL takes a byte position: an offset of 100 and first index 6 of 16-bit indices give 100 +
  // 12 = 112. It travels as a pointer but is never followed, since an index buffer is bound.
  const size_t at = index_offset_ + size_t{first_index} * (wide ? 4 : 2);
  glDrawElementsBaseVertex(mode, static_cast<GLsizei>(index_count), wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(at), base_vertex);
}

// ---- context: clears, updates, copies ------------------------------------------

void GContext::ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) {
  auto* v = view != nullptr ? static_cast<GRenderTargetView*>(view) : nullptr;
  if (v == nullptr) return;
  Use(device_);
  const GlFormat f = GlFormatOf(v->desc_.format);
  // OpenGL refuses float values for an integer texture, so the colour is converted, dropping
  // fractions: 2.7 becomes 2.
  if (f.integer) {
    const GLint values[4] = {static_cast<GLint>(rgba[0]), static_cast<GLint>(rgba[1]), static_cast<GLint>(rgba[2]),
                             static_cast<GLint>(rgba[3])};
    glClearTexImage(v->name_, 0, GL_RGBA_INTEGER, GL_INT, values);
    return;
  }
  // A clear fills the whole view whatever the scissor or write masks say.
  glClearTexImage(v->name_, 0, GL_RGBA, GL_FLOAT, rgba);
}

void GContext::ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) {
  auto* v = view != nullptr ? static_cast<GDepthStencilView*>(view) : nullptr;
  if (v == nullptr || (flags & (kClearDepth | kClearStencil)) == 0) return;
  Use(device_);
  TargetKey key{};
  // Place 8 of the key is the depth view. The framebuffer is cached like those of draws, with no
  // colour targets.
  key[8] = view;
  RenderTargetView* none[8] = {};
  const GLuint fbo = device_->FramebufferFor(key, none, view);
  if (fbo == 0) return;
  // Clears obey the write masks and the scissor: open them; the next draw
  // sets its own.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
  const GLint s = stencil;
  // Clearing both in one call suits the packed formats; a single flag must leave the other part as
  // it was, so it gets its own call.
  if ((flags & kClearDepth) != 0 && (flags & kClearStencil) != 0) {
    glClearNamedFramebufferfi(fbo, GL_DEPTH_STENCIL, 0, depth, s);
  } else if ((flags & kClearDepth) != 0) {
    glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &depth);
  } else {
    glClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &s);
  }
}

void GContext::UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data,
                                 uint32_t row_pitch, uint32_t) {
  if (data == nullptr) return;
  if (GBuffer* b = AsBuffer(resource)) {
    // Immutable contents never change, and dynamic ones are written through Map, so an update of
    // either is ignored without an error.
    if (sub != 0 || b->desc_.usage == Usage::Immutable || b->desc_.usage == Usage::Dynamic) return;
    uint32_t left = 0, right = 0;
    // For a buffer the box gives bytes from left to right, and the data holds just that range,
    // starting at its first byte.
    if (!rules::BufferUpdateRange(b->desc_.byte_width, box, &left, &right) || right == left) return;
    if (b->InMemory()) {
      std::memcpy(b->Bytes().data() + left, data, right - left);
      return;
    }
    Use(device_);
    glNamedBufferSubData(b->name_, left, right - left, data);
    return;
  }
  GTexture* t = AsTexture(resource);
  if (t == nullptr || sub >= t->SubCount() || t->desc_.usage == Usage::Immutable || t->desc_.usage == Usage::Dynamic ||
      t->desc_.sample.count > 1)
    return;
  Box area;
  if (!rules::TextureUpdateArea(t->desc_.format, rules::MipWidth(t->desc_, sub), rules::MipHeight(t->desc_, sub), box,
                                &area))
    return;
  // Reaches staging textures as well, as Upload chooses between memory and device.
  t->Upload(sub, area, data, row_pitch);
}

void GContext::CopyResource(Resource* destination, Resource* source) {
  // A null, a copy onto itself and a copy between a buffer and a texture are ignored, so the code
  // below can rely on both being of one kind.
  if (destination == nullptr || source == nullptr || destination == source ||
      destination->Kind() != source->Kind())
    return;
  Use(device_);
  if (GBuffer* dst = AsBuffer(destination)) {
    GBuffer* src = AsBuffer(source);
    if (src == nullptr || dst->desc_.byte_width != src->desc_.byte_width || dst->desc_.usage == Usage::Immutable)
      return;
    const uint32_t size = dst->desc_.byte_width;
    // Each side is in memory or on the device, which makes four ways to copy; only the last stays
    // wholly on the device.
    if (dst->InMemory() && src->InMemory()) {
      dst->Bytes() = src->Bytes();
    } else if (dst->InMemory()) {
      glGetNamedBufferSubData(src->name_, 0, size, dst->Bytes().data());
    } else if (src->InMemory()) {
      glNamedBufferSubData(dst->name_, 0, size, src->Bytes().data());
    } else {
      glCopyNamedBufferSubData(src->name_, dst->name_, 0, 0, size);
    }
    // The device has the new contents, and the copy in memory must follow, or the next unmap would
    // send the old bytes back.
    if (dst->desc_.usage == Usage::Dynamic) glGetNamedBufferSubData(dst->name_, 0, size, dst->Bytes().data());
    return;
  }
  GTexture* dst = AsTexture(destination);
  GTexture* src = AsTexture(source);
  if (dst == nullptr || src == nullptr || !rules::TexturesCopyable(dst->desc_, src->desc_)) return;
  std::vector<uint8_t> bytes;
  for (uint32_t sub = 0; sub < dst->SubCount(); ++sub) {
    const Box area{0, 0, 0, rules::MipWidth(dst->desc_, sub), rules::MipHeight(dst->desc_, sub), 1};
    // Both on the device: copied level by level without passing through memory. The sizes come
    // from the destination; the rules have made sure that the byte counts agree.
    if (!dst->InMemory() && !src->InMemory()) {
      const auto level = static_cast<GLint>(dst->Level(sub));
      glCopyImageSubData(src->name_, src->target_, level, 0, 0, 0, dst->name_, dst->target_, level, 0, 0, 0,
                         static_cast<GLsizei>(area.right), static_cast<GLsizei>(area.bottom), 1);
    } else {
      // With a staging texture on either side the bytes pass through a temporary copy. Reading
      // from the device waits until its earlier work on the texture is done.
      src->Download(sub, bytes);
      dst->Upload(sub, area, bytes.data(), RowPitchOf(dst->desc_.format, area.right));
    }
    if (dst->desc_.usage == Usage::Dynamic) {
      std::vector<uint8_t> shown;
      dst->Download(sub, shown);
      dst->Bytes(sub) = shown;
    }
  }
}

void GContext::ResolveSubresource(Resource* destination, uint32_t dst_sub, Resource* source, uint32_t src_sub,
                                  Format) {
  GTexture* dst = AsTexture(destination);
  GTexture* src = AsTexture(source);
  // Staging textures have no OpenGL name to attach, so they are refused here on top of the shared
  // rules.
  if (dst == nullptr || src == nullptr || !rules::ResolveFits(dst->desc_, dst_sub, src->desc_, src_sub) ||
      dst->InMemory() || src->InMemory())
    return;
  Use(device_);
  const GLuint read = device_->ScratchFramebuffer(0), draw = device_->ScratchFramebuffer(1);
  // Typeless textures are taken as depth, which matches the one typeless format in the table.
  const bool depth = IsDepthFormat(src->desc_.format) || IsTypelessFormat(src->desc_.format);
  const GLenum attachment = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  glNamedFramebufferTexture(read, attachment, src->name_, static_cast<GLint>(src->Level(src_sub)));
  glNamedFramebufferTexture(draw, attachment, dst->name_, static_cast<GLint>(dst->Level(dst_sub)));
  if (!depth) {
    glNamedFramebufferReadBuffer(read, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(draw, GL_COLOR_ATTACHMENT0);
  }
  // A blit obeys the scissor of the draw framebuffer; left on, it could cut the result.
  glDisable(GL_SCISSOR_TEST);
  const auto w = static_cast<GLint>(rules::MipWidth(dst->desc_, dst_sub));
  const auto h = static_cast<GLint>(rules::MipHeight(dst->desc_, dst_sub));
  // A blit from a multisampled to a single-sampled framebuffer does the resolve. Both rectangles
  // have to be the same size, as a resolve cannot scale.
  glBlitNamedFramebuffer(read, draw, 0, 0, w, h, 0, 0, w, h, depth ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
  // Taken off so that the scratch framebuffers do not keep the textures' storage alive, and so
  // that colour and depth never mix in the next resolve.
  glNamedFramebufferTexture(read, attachment, 0, 0);
  glNamedFramebufferTexture(draw, attachment, 0, 0);
}

void GContext::GenerateMips(ShaderResourceView* view) {
  auto* v = view != nullptr ? static_cast<GShaderResourceView*>(view) : nullptr;
  // The flag must have been set at creation, where it also guarantees the bindings needed; without
  // it the call is ignored.
  if (v == nullptr || (v->texture_->desc_.misc & kMiscGenerateMips) == 0) return;
  Use(device_);
  // Made through the view, so the first level of the view is the source and only the levels it
  // covers are filled.
  glGenerateTextureMipmap(v->name_);
}

Result GContext::Map(Resource* resource, uint32_t sub, MapKind kind, MappedSubresource* mapped) {
  if (mapped == nullptr) return kInvalidArg;
  const uint32_t wanted = rules::MapAccess(kind);
  if (GBuffer* b = AsBuffer(resource)) {
    // Each access the kind needs must have been asked for at creation: ReadWrite on a write-only
    // buffer is refused.
    if (sub != 0 || (b->desc_.cpu_access & wanted) != wanted) return kInvalidArg;
    // Hands out the copy in memory, so a map does not wait for the device. The old bytes are still
    // there for every kind, and a write shows on the device only after Unmap.
    mapped->data = b->Bytes().data();
    mapped->row_pitch = mapped->depth_pitch = b->desc_.byte_width;
    return kOk;
  }
  GTexture* t = AsTexture(resource);
  if (t == nullptr || sub >= t->SubCount() || (t->desc_.cpu_access & wanted) != wanted) return kInvalidArg;
  mapped->data = t->Bytes(sub).data();
  // The pitch is that of tightly packed rows of this level; callers must step by it and not by the
  // width of the texture.
  mapped->row_pitch = RowPitchOf(t->desc_.format, rules::MipWidth(t->desc_, sub));
  mapped->depth_pitch = static_cast<uint32_t>(rules::SubresourceBytes(t->desc_, sub));
  return kOk;
}

void GContext::Unmap(Resource* resource, uint32_t sub) {
  // What a map of a dynamic resource wrote reaches the device now.
  if (GBuffer* b = AsBuffer(resource)) {
    // Staging buffers live in memory, so there is nothing to send. The whole buffer is sent, as
    // what the caller changed is not known.
    if (b->desc_.usage != Usage::Dynamic || sub != 0) return;
    Use(device_);
    glNamedBufferSubData(b->name_, 0, b->desc_.byte_width, b->Bytes().data());
    return;
  }
  GTexture* t = AsTexture(resource);
  if (t == nullptr || t->desc_.usage != Usage::Dynamic || sub >= t->SubCount()) return;
  const Box area{0, 0, 0, rules::MipWidth(t->desc_, sub), rules::MipHeight(t->desc_, sub), 1};
  t->UploadToDevice(sub, area, t->Bytes(sub).data(), RowPitchOf(t->desc_.format, area.right));
}

void GContext::Flush() {
  Use(device_);
  glFlush();
}

// ---- swap chain -----------------------------------------------------------------

class GSwapChain final : public GImpl<SwapChain> {
public:
  GSwapChain(GDevice* device, const SwapChainDesc& desc) : GImpl(device), desc_(desc) { MakeBuffer(); }
  ~GSwapChain() override {
    // Without a list of frames the last picture kept is written here, at the end. With a list,
    // each one was written at its present.
    if (capture_at_.empty()) WriteCapture(capture_path_);
    DropBuffer();
    Use(device_);
    if (read_fbo_ != 0) glDeleteFramebuffers(1, &read_fbo_);
    if (shown_fbo_ != 0) glDeleteFramebuffers(1, &shown_fbo_);
    if (shown_ != 0) glDeleteTextures(1, &shown_);
  }

  Result GetDesc(SwapChainDesc* desc) override {
    *desc = desc_;
    return kOk;
  }

  Result GetBuffer(uint32_t index, Texture2D** buffer) override {
    // There is one buffer whatever count was asked for, so only index 0 exists. It can be missing
    // after a failed resize.
    if (index != 0 || buffer == nullptr || buffer_ == nullptr) return kInvalidArg;
    buffer_->AddRef();
    *buffer = buffer_;
    return kOk;
  }

  Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
    // Refused while anyone else uses the buffer: a caller's reference shows in ext_, and a view or
    // binding raises internal_ above the swap chain's own 1.
    if (buffer_ != nullptr && (buffer_->ext_ != 0 || buffer_->internal_ != 1)) return kInvalidCall;
    if (!rules::ResizeSwapChainDesc(desc_, count, width, height, format, flags)) return kInvalidArg;
    DropBuffer();
    MakeBuffer();
    // The description has changed already when making the new buffer fails; Present and GetBuffer
    // then fail until a resize works.
    return buffer_ != nullptr ? kOk : kFail;
  }

  Result ResizeTarget(const ModeDesc& mode) override {
    device_->gl_->ResizeWindow(desc_.window, mode.width, mode.height);
    return kOk;
  }

  Result SetFullscreenState(bool fullscreen) override {
    // The window system is asked only on a change, so setting the same state again is cheap.
    if (fullscreen != fullscreen_) device_->gl_->SetFullscreen(desc_.window, fullscreen);
    fullscreen_ = fullscreen;
    return kOk;
  }

  Result GetFullscreenState(bool* fullscreen) override {
    *fullscreen = fullscreen_;
    return kOk;
  }

  // Copies the buffer onto the window upside down: the window's rows count
  // from its bottom.
  Result Present(uint32_t sync_interval, uint32_t) override {
    if (sync_interval > 4) return kInvalidArg;
    if (buffer_ == nullptr) return kFail;
    Use(device_);
    const auto sw = static_cast<GLint>(desc_.mode.width), sh = static_cast<GLint>(desc_.mode.height);
    int dw = 0, dh = 0;
    GLuint target = 0;
    gl::GlContext& gl = *device_->gl_;
    if (gl.ShowsWindows()) {
      // A window that cannot be drawn to is no error for the caller: the frame is skipped and does
      // not count in presents_.
      if (!gl.BindWindow(desc_.window, &dw, &dh)) return kOk;
    } else {
      // A context without windows draws into a texture the size of the client area, at least 1 x
      // 1, as storage of size 0 is not allowed.
      const window::Rect client = window::GetClientRect(desc_.window);
      dw = std::max(1, client.Width());
      dh = std::max(1, client.Height());
      target = ShownTarget(dw, dh);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    // Source rows 0 to sh go to rows dh down to 0, which flips the picture. Equal sizes copy pixel
    // for pixel; otherwise the picture is stretched with linear filtering.
    glBlitNamedFramebuffer(read_fbo_, target, 0, 0, sw, sh, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                           sw == dw && sh == dh ? GL_NEAREST : GL_LINEAR);
    if (!capture_path_.empty() && (capture_at_.empty() || CapturesFrame(presents_))) {
      // Read before the swap, since the back buffer's contents are undefined afterwards.
      Capture(target, dw, dh);
      if (!capture_at_.empty()) WriteCapture(FramePath(presents_));
    }
    if (gl.ShowsWindows()) {
      gl.SetSwapInterval(sync_interval);
      gl.SwapWindow(desc_.window);
    }
    // Raised last, so the first frame shown is number 0 in the capture list.
    ++presents_;
    return kOk;
  }

  // What a window would show: bottom row first.
  std::vector<uint8_t> Shown(uint32_t* width, uint32_t* height) {
    *width = static_cast<uint32_t>(shown_width_);
    *height = static_cast<uint32_t>(shown_height_);
    std::vector<uint8_t> pixels(size_t{*width} * *height * 4);
    // Nothing was presented into a texture yet, or the context shows real windows; the result is
    // then empty.
    if (shown_ == 0) return {};
    Use(device_);
    glGetTextureImage(shown_, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size()), pixels.data());
    return pixels;
  }

  SwapChainDesc desc_;
  bool fullscreen_ = false;
  uint32_t presents_ = 0;

private:
  // KESTROVA_GL_CAPTURE=FILE keeps what the window showed at each present
  // and writes the last one into FILE when the swap chain goes, as a binary
  // PPM picture, top row first: tests and users see what a run under a
  // virtual display drew. With KESTROVA_GL_CAPTURE_AT=N,M,... (present
  // numbers from 0) only those presents are kept, each written at once into
  // FILE with "-N" before its extension.
  void Capture(GLuint target, int width, int height) {
    captured_.resize(size_t(width) * size_t(height) * 4);
    captured_width_ = width;
    captured_height_ = height;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    // For the window itself the back buffer has the frame just drawn; the texture standing for it
    // reads from its own attachment.
    if (target == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, captured_.data());
  }

  bool CapturesFrame(uint32_t frame) const {
    return std::find(capture_at_.begin(), capture_at_.end(), frame) != capture_at_.end();
  }

  std::string FramePath(uint32_t frame) const {
    const size_t slash = capture_path_.find_last_of('/');
    size_t dot = capture_path_.find_last_of('.');
    // A dot before the last slash belongs to a folder: frame 12 turns "out/shot.ppm" into
    // "out/shot-12.ppm" and "my.dir/shot" into "my.dir/shot-12".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = capture_path_.size();
    return capture_path_.substr(0, dot) + "-" + std::to_string(frame) + capture_path_.substr(dot);
  }

  void WriteCapture(const std::string& path) const {
    if (path.empty() || captured_.empty()) return;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "gl: cannot write the capture %s\n", path.c_str());
      return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", captured_width_, captured_height_);
    std::vector<uint8_t> row(size_t(captured_width_) * 3);
    // The pixels came bottom row first and PPM wants the top row first, so the rows are written
    // from the last to the first.
    for (int y = captured_height_ - 1; y >= 0; --y) {
      const uint8_t* rgba = captured_.data() + size_t(y) * size_t(captured_width_) * 4;
      // PPM has no alpha, so three of each four bytes are kept.
      for (int x = 0; x < captured_width_; ++x) std::memcpy(&row[size_t(x) * 3], rgba + size_t(x) * 4, 3);
      std::fwrite(row.data(), 1, row.size(), file);
    }
    if (std::fclose(file) != 0) std::fprintf(stderr, "gl: cannot write the capture %s\n", path.c_str());
  }

  const std::string capture_path_ = [] {
    const char* path = std::getenv("KESTROVA_GL_CAPTURE");
    return std::string(path != nullptr ? path : "");
  }();
  // The present numbers to keep; a list that names none keeps none.
  const std::vector<uint32_t> capture_at_ = [] {
    std::vector<uint32_t> frames;
    const char* list = std::getenv("KESTROVA_GL_CAPTURE_AT");
    if (list == nullptr) return frames;
    for (const char* at = list; *at != '\0';) {
      char* end = nullptr;
      const unsigned long frame = std::strtoul(at, &end, 10);
      // Whatever does not start a number is skipped one character at a time, so commas and stray
      // text both separate: "0,5,12" gives 0, 5 and 12.
      if (end == at) {
        ++at;
        continue;
      }
      if (frame <= UINT32_MAX) frames.push_back(static_cast<uint32_t>(frame));
      at = end;
    }
    // An empty vector would mean that the variable is not set, and the last frame would be kept. A
    // number that no normal run reaches keeps the two cases apart.
    if (frames.empty()) frames.push_back(UINT32_MAX);
    return frames;
  }();
  std::vector<uint8_t> captured_;
  int captured_width_ = 0, captured_height_ = 0;

  void MakeBuffer() {
    Texture2DDesc t;
    t.width = desc_.mode.width;
    t.height = desc_.mode.height;
    t.format = desc_.mode.format;
    t.sample = desc_.sample;
    // Bound for sampling as well, so that callers can read the back buffer in a shader.
    t.bind = kBindRenderTarget | kBindShaderResource;
    Texture2D* made = nullptr;
    // On failure buffer_ stays null, which the other methods check.
    if (Failed(device_->CreateTexture2D(t, nullptr, &made))) return;
    buffer_ = static_cast<GTexture*>(made);
    // The swap chain holds its buffer; callers get references through GetBuffer.
    buffer_->ext_ = 0;
    buffer_->internal_ = 1;
    Use(device_);
    if (read_fbo_ == 0) glCreateFramebuffers(1, &read_fbo_);
    // Present reads the buffer through this framebuffer, so it must be attached anew whenever the
    // buffer is replaced.
    glNamedFramebufferTexture(read_fbo_, GL_COLOR_ATTACHMENT0, buffer_->name_, 0);
    glNamedFramebufferReadBuffer(read_fbo_, GL_COLOR_ATTACHMENT0);
  }

  void DropBuffer() {
    if (buffer_ == nullptr) return;
    Use(device_);
    // Detached first, or the framebuffer would keep the old storage alive.
    if (read_fbo_ != 0) glNamedFramebufferTexture(read_fbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    GTexture* old = buffer_;
    buffer_ = nullptr;
    old->Drop();
  }

  // The image standing for the window of a context without windows.
  GLuint ShownTarget(int width, int height) {
    // Made anew only when the window's size has changed, as the storage cannot be resized. The
    // framebuffer is kept and gets the new texture.
    if (shown_ == 0 || width != shown_width_ || height != shown_height_) {
      if (shown_ != 0) glDeleteTextures(1, &shown_);
      glCreateTextures(GL_TEXTURE_2D, 1, &shown_);
      glTextureStorage2D(shown_, 1, GL_RGBA8, width, height);
      if (shown_fbo_ == 0) glCreateFramebuffers(1, &shown_fbo_);
      glNamedFramebufferTexture(shown_fbo_, GL_COLOR_ATTACHMENT0, shown_, 0);
      shown_width_ = width;
      shown_height_ = height;
    }
    return shown_fbo_;
  }

  GTexture* buffer_ = nullptr;
  GLuint read_fbo_ = 0;
  GLuint shown_ = 0, shown_fbo_ = 0;
  int shown_width_ = 0, shown_height_ = 0;
};

Result GFactory::CreateSwapChain(Device* device, const SwapChainDesc& in, SwapChain** swap_chain) {
  // The device must be one of this backend, as the chain uses its OpenGL context; the chain
  // belongs to that device and not to the factory's.
  auto* d = device != nullptr ? dynamic_cast<GDevice*>(device) : nullptr;
  if (d == nullptr || swap_chain == nullptr ||
      !rules::CheckSwapChain(in, d->QualityLevels(in.mode.format, in.sample.count)))
    return kInvalidArg;
  // The window shows one sample per pixel; the engine draws its frames into
  // targets of its own and copies them over.
  if (in.sample.count != 1) return kInvalidArg;
  SwapChainDesc desc = in;
  rules::FillWindowSize(desc);
  auto* chain = new GSwapChain(d, desc);
  // Only the record and the window change here; later changes go through SetFullscreenState, which
  // compares with this record.
  chain->fullscreen_ = !desc.windowed;
  if (!desc.windowed) d->gl_->SetFullscreen(desc.window, true);
  *swap_chain = chain;
  return kOk;
}

}  // namespace

Result GlCreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                      Context** context) {
  // No list means any level will do. Otherwise 11.0 must be among those asked for, as it is the
  // only level offered.
  bool supported = levels == nullptr || level_count == 0;
  for (uint32_t i = 0; i < level_count && levels != nullptr; ++i) supported |= levels[i] == FeatureLevel::Level11_0;
  if (!supported) return kFail;
  std::string error;
  std::unique_ptr<gl::GlContext> gl(gl::GlContext::Create(&error));
  if (gl == nullptr) {
    std::fprintf(stderr, "gl: no OpenGL 4.5 context: %s\n", error.c_str());
    return kFail;
  }
  auto* d = new GDevice(std::move(gl));
  if (!d->Start()) {
    std::fprintf(stderr, "gl: the context is older than OpenGL 4.5\n");
    // Releasing ends the device, its context and the OpenGL context in one go, as no other object
    // exists yet.
    d->Release();
    return kFail;
  }
  if (chosen != nullptr) *chosen = FeatureLevel::Level11_0;
  // The context's reference is taken before the device's own may be released: a caller who wants
  // only the context keeps the device alive through it.
  if (context != nullptr) d->GetImmediateContext(context);
  if (device != nullptr) *device = d;
  else d->Release();
  return kOk;
}

namespace gl {

std::vector<uint8_t> ShownImage(SwapChain* swap_chain, uint32_t* width, uint32_t* height) {
  *width = *height = 0;
  // Null and swap chains of another backend give an empty picture of size 0 x 0.
  auto* chain = swap_chain != nullptr ? dynamic_cast<GSwapChain*>(swap_chain) : nullptr;
  return chain != nullptr ? chain->Shown(width, height) : std::vector<uint8_t>{};
}

uint32_t ErrorCount(Device* device) {
  auto* d = device != nullptr ? dynamic_cast<GDevice*>(device) : nullptr;
  // Counts from the creation of the device and is not reset by reading it.
  return d != nullptr ? d->errors_ : 0;
}

std::string RendererName(Device* device) {
  auto* d = device != nullptr ? dynamic_cast<GDevice*>(device) : nullptr;
  return d != nullptr ? d->renderer_ : std::string();
}

}  // namespace gl

}  // namespace platform::gpu
