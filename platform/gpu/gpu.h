// The gpu service: a device and an immediate context in the manner of
// Direct3D 11, as far as the engine uses them. Objects are reference counted:
// AddRef and Release count the caller's references, and whatever the context
// has bound stays alive until it is unbound, even after its last Release.
// Results are 32-bit codes; negative means failure.
//
// Backends, chosen by BackendName("gpu"): "gl" (the desktop default) draws
// with OpenGL 4.5 (gl.cpp; without a window service of SDL2 it draws on
// Mesa's surfaceless EGL, with no display); "headless" records every call in a trace that tests read, keeps
// real state (descriptions, contents with clears and updates applied,
// bindings, reference counts), refuses what the device refuses and lets a
// test fail any creation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform::gpu {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kFail = static_cast<Result>(0x80004005u);
constexpr Result kInvalidArg = static_cast<Result>(0x80070057u);
constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kInvalidCall = static_cast<Result>(0x887A0001u);
inline bool Failed(Result result) { return result < 0; }

enum class FeatureLevel : uint32_t { Level11_0 = 0xB000 };

// Pixel and element formats; later users add theirs.
enum class Format : uint32_t {
  Unknown,
  R8G8B8A8_UNORM,
  D32_FLOAT_S8X24_UINT,
  R32_UINT,
  R32_FLOAT,
  R32G32_FLOAT,
  R32G32B32_FLOAT,
  R32G32B32A32_FLOAT,
  BC1_UNORM,  // 4 x 4 pixel blocks of 8 bytes
  BC2_UNORM,  // 4 x 4 pixel blocks of 16 bytes
  BC3_UNORM,  // 4 x 4 pixel blocks of 16 bytes
  R24G8_TYPELESS,         // depth and stencil storage, viewed as one of the two below
  R24_UNORM_X8_TYPELESS,  // the depth bits for sampling
  D24_UNORM_S8_UINT,      // the depth-stencil view
  // Vertex elements of input layouts.
  R32_SINT,
  R32G32_SINT,
  R32G32B32_SINT,
  R32G32B32A32_SINT,
  R32G32_UINT,
  R32G32B32_UINT,
  R32G32B32A32_UINT,
  R16_FLOAT,
  R16_SINT,
  R16_SNORM,
  R16_UINT,
  R16_UNORM,
  R16G16_FLOAT,
  R16G16_SINT,
  R16G16_SNORM,
  R16G16_UINT,
  R16G16_UNORM,
  R16G16B16A16_FLOAT,
  R16G16B16A16_SINT,
  R16G16B16A16_SNORM,
  R16G16B16A16_UINT,
  R16G16B16A16_UNORM,
  R8_SINT,
  R8_SNORM,
  R8_UINT,
  R8_UNORM,
  R8G8_SINT,
  R8G8_SNORM,
  R8G8_UINT,
  R8G8_UNORM,
  R8G8B8A8_SINT,
  R8G8B8A8_SNORM,
  R8G8B8A8_UINT,
};
// Bytes per pixel or element; 0 for Unknown, for block-compressed formats
// and for values outside the list.
uint32_t FormatBytes(Format format);
// Bytes per 4 x 4 block of a block-compressed format; 0 for the others.
uint32_t FormatBlockBytes(Format format);
bool IsKnownFormat(Format format);
// A short name for traces; "?" outside the list.
const char* FormatName(Format format);
// Typed depth formats (a depth-stencil view's).
bool IsDepthFormat(Format format);
// Typeless storage that views give a type.
bool IsTypelessFormat(Format format);
// Whether a view of the format may look at a resource of the other.
bool ViewFormatFits(Format resource, Format view);
// Bytes of one row of pixels (of blocks for block-compressed formats) and the
// number of such rows, for a mip level of the given size.
uint32_t RowPitchOf(Format format, uint32_t width);
uint32_t RowCountOf(Format format, uint32_t height);

enum class Usage : uint8_t { Default, Immutable, Dynamic, Staging };

enum BindFlags : uint32_t {
  kBindVertexBuffer = 1u << 0,
  kBindIndexBuffer = 1u << 1,
  kBindConstantBuffer = 1u << 2,
  kBindShaderResource = 1u << 3,
  kBindRenderTarget = 1u << 5,
  kBindDepthStencil = 1u << 6,
  kBindUnorderedAccess = 1u << 7,
};

enum CpuAccess : uint32_t { kCpuWrite = 1u << 0, kCpuRead = 1u << 1 };

enum MiscFlags : uint32_t { kMiscGenerateMips = 1u << 0, kMiscBufferStructured = 1u << 1 };

enum class Stage : uint8_t { Vertex, Hull, Domain, Geometry, Pixel, Compute };
constexpr int kStageCount = 6;

struct SampleDesc {
  uint32_t count = 1;
  uint32_t quality = 0;
};

struct Texture2DDesc {
  uint32_t width = 0, height = 0;
  uint32_t mip_levels = 1;  // 0: the full chain
  uint32_t array_size = 1;
  Format format = Format::Unknown;
  SampleDesc sample;
  Usage usage = Usage::Default;
  uint32_t bind = 0;
  uint32_t cpu_access = 0;
  uint32_t misc = 0;
};

struct BufferDesc {
  uint32_t byte_width = 0;
  Usage usage = Usage::Default;
  uint32_t bind = 0;
  uint32_t cpu_access = 0;
  uint32_t misc = 0;
  uint32_t structure_stride = 0;
};

struct SubresourceData {
  const void* data = nullptr;
  uint32_t row_pitch = 0;
  uint32_t slice_pitch = 0;
};

struct Box {
  uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 0;
};

enum class ViewDimension : uint8_t { Texture2D, Texture2DMS };

struct RenderTargetViewDesc {
  Format format = Format::Unknown;  // Unknown: the resource's format
  ViewDimension dimension = ViewDimension::Texture2D;
  uint32_t mip_slice = 0;
};

struct ShaderResourceViewDesc {
  Format format = Format::Unknown;
  ViewDimension dimension = ViewDimension::Texture2D;
  uint32_t most_detailed_mip = 0;
  uint32_t mip_levels = UINT32_MAX;  // all from the most detailed on
};

struct DepthStencilViewDesc {
  Format format = Format::Unknown;
  ViewDimension dimension = ViewDimension::Texture2D;
  uint32_t mip_slice = 0;
};

enum class Comparison : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class Filter : uint8_t {
  MinMagMipPoint,
  MinMagLinearMipPoint,
  MinMagMipLinear,
  Anisotropic,
  ComparisonMinMagLinearMipPoint,
};

enum class AddressMode : uint8_t { Wrap, Mirror, Clamp, Border };

struct SamplerDesc {
  Filter filter = Filter::MinMagMipPoint;
  AddressMode address_u = AddressMode::Wrap, address_v = AddressMode::Wrap, address_w = AddressMode::Wrap;
  float mip_lod_bias = 0.0f;
  uint32_t max_anisotropy = 1;
  Comparison comparison = Comparison::Never;
  float border_color[4] = {0, 0, 0, 0};
  float min_lod = 0.0f, max_lod = 0.0f;
};

enum class BlendFactor : uint8_t {
  Zero, One, SrcColor, InvSrcColor, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha, DestColor, InvDestColor,
};
enum class BlendOp : uint8_t { Add, Subtract, RevSubtract, Min, Max };

enum ColorWrite : uint8_t { kWriteRed = 1, kWriteGreen = 2, kWriteBlue = 4, kWriteAlpha = 8, kWriteAll = 15 };

struct TargetBlendDesc {
  bool enable = false;
  BlendFactor src = BlendFactor::One, dest = BlendFactor::Zero;
  BlendOp op = BlendOp::Add;
  BlendFactor src_alpha = BlendFactor::One, dest_alpha = BlendFactor::Zero;
  BlendOp op_alpha = BlendOp::Add;
  uint8_t write_mask = kWriteAll;
};

struct BlendDesc {
  bool alpha_to_coverage = false;
  bool independent = false;
  TargetBlendDesc target[8];
};

enum class StencilOp : uint8_t { Keep, Zero, Replace, IncrSat, DecrSat, Invert, Incr, Decr };

struct StencilFaceDesc {
  StencilOp fail = StencilOp::Keep, depth_fail = StencilOp::Keep, pass = StencilOp::Keep;
  Comparison func = Comparison::Always;
};

struct DepthStencilDesc {
  bool depth_enable = true;
  bool depth_write = true;
  Comparison depth_func = Comparison::Less;
  bool stencil_enable = false;
  uint8_t stencil_read_mask = 0xFF, stencil_write_mask = 0xFF;
  StencilFaceDesc front, back;
};

enum class FillMode : uint8_t { Wireframe, Solid };
enum class CullMode : uint8_t { None, Front, Back };

struct RasterizerDesc {
  FillMode fill = FillMode::Solid;
  CullMode cull = CullMode::Back;
  bool front_ccw = false;
  int32_t depth_bias = 0;
  float depth_bias_clamp = 0.0f;
  float slope_scaled_depth_bias = 0.0f;
  bool depth_clip = true;
  bool scissor = false;
  bool multisample = false;
  bool antialiased_line = false;
};

struct Viewport {
  float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};

struct ScissorRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class Topology : uint32_t {
  Undefined = 0,
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  PatchList1 = 33,  // PatchList1 + n - 1: n control points, 1 to 32
};

constexpr uint32_t kAppendAligned = UINT32_MAX;

struct InputElement {
  const char* semantic = "";
  uint32_t semantic_index = 0;
  Format format = Format::Unknown;
  uint32_t slot = 0;
  uint32_t offset = kAppendAligned;
};

struct Rational {
  uint32_t numerator = 0, denominator = 1;
};

enum class ScanlineOrder : uint8_t { Unspecified, Progressive };
enum class Scaling : uint8_t { Unspecified, Centered, Stretched };

struct ModeDesc {
  uint32_t width = 0, height = 0;
  Rational refresh;
  Format format = Format::Unknown;
  ScanlineOrder scanline = ScanlineOrder::Unspecified;
  Scaling scaling = Scaling::Unspecified;
};

enum SwapChainFlags : uint32_t { kSwapAllowModeSwitch = 1u << 0 };
enum WindowAssociation : uint32_t { kNoWindowChanges = 1u << 0, kNoAltEnter = 1u << 1 };

struct SwapChainDesc {
  ModeDesc mode;  // buffer size and format; 0 x 0 takes the window's client size
  SampleDesc sample;
  uint32_t buffer_count = 2;
  platform::window::WindowId window = 0;
  bool windowed = true;
  uint32_t flags = 0;
};

// ---- objects ---------------------------------------------------------------

class Object {
public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  // The backend's own record of the object, set by the backend that made it.
  void* BackendRecord() const { return backend_record_; }

protected:
  virtual ~Object() = default;
  void* backend_record_ = nullptr;
};

enum class ResourceKind : uint8_t { Texture2D, Buffer };

class Resource : public Object {
public:
  virtual ResourceKind Kind() const = 0;
};

class Texture2D : public Resource {
public:
  virtual void GetDesc(Texture2DDesc* desc) const = 0;
};

class Buffer : public Resource {
public:
  virtual void GetDesc(BufferDesc* desc) const = 0;
};

class View : public Object {
public:
  // Adds a reference to the viewed resource for the caller.
  virtual void GetResource(Resource** resource) = 0;
};

class RenderTargetView : public View {
public:
  virtual void GetDesc(RenderTargetViewDesc* desc) const = 0;
};
class ShaderResourceView : public View {
public:
  virtual void GetDesc(ShaderResourceViewDesc* desc) const = 0;
};
class DepthStencilView : public View {
public:
  virtual void GetDesc(DepthStencilViewDesc* desc) const = 0;
};

class SamplerState : public Object {
public:
  virtual void GetDesc(SamplerDesc* desc) const = 0;
};
class BlendState : public Object {
public:
  virtual void GetDesc(BlendDesc* desc) const = 0;
};
class DepthStencilState : public Object {
public:
  virtual void GetDesc(DepthStencilDesc* desc) const = 0;
};
class RasterizerState : public Object {
public:
  virtual void GetDesc(RasterizerDesc* desc) const = 0;
};

class Shader : public Object {};
class InputLayout : public Object {};

class SwapChain : public Object {
public:
  virtual Result GetDesc(SwapChainDesc* desc) = 0;
  virtual Result GetBuffer(uint32_t index, Texture2D** buffer) = 0;
  // Refused while anything still refers to a buffer: a reference, a view or a binding.
  virtual Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) = 0;
  virtual Result ResizeTarget(const ModeDesc& mode) = 0;
  virtual Result SetFullscreenState(bool fullscreen) = 0;
  virtual Result GetFullscreenState(bool* fullscreen) = 0;
  virtual Result Present(uint32_t sync_interval, uint32_t flags) = 0;
};

class Device;

class Factory : public Object {
public:
  virtual Result CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** swap_chain) = 0;
  virtual Result MakeWindowAssociation(platform::window::WindowId window, uint32_t flags) = 0;
};

struct MappedSubresource {
  void* data = nullptr;
  uint32_t row_pitch = 0;
  uint32_t depth_pitch = 0;
};

enum class MapKind : uint8_t { Read, Write, ReadWrite, WriteDiscard };

enum ClearFlags : uint32_t { kClearDepth = 1u << 0, kClearStencil = 1u << 1 };

class Context : public Object {
public:
  virtual void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) = 0;
  virtual void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sample_mask) = 0;
  virtual void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencil_ref) = 0;
  virtual void RSSetState(RasterizerState* state) = 0;
  virtual void RSSetViewports(uint32_t count, const Viewport* viewports) = 0;
  virtual void RSSetScissorRects(uint32_t count, const ScissorRect* rects) = 0;
  virtual void IASetInputLayout(InputLayout* layout) = 0;
  virtual void IASetVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                  const uint32_t* offsets) = 0;
  virtual void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0;
  virtual void IASetPrimitiveTopology(Topology topology) = 0;
  virtual void SetShader(Stage stage, Shader* shader) = 0;
  virtual void SetShaderResources(Stage stage, uint32_t slot, uint32_t count, ShaderResourceView* const* views) = 0;
  virtual void SetSamplers(Stage stage, uint32_t slot, uint32_t count, SamplerState* const* samplers) = 0;
  virtual void SetConstantBuffers(Stage stage, uint32_t slot, uint32_t count, Buffer* const* buffers) = 0;
  virtual void ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) = 0;
  virtual void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) = 0;
  virtual void Draw(uint32_t vertex_count, uint32_t first_vertex) = 0;
  virtual void DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) = 0;
  virtual void UpdateSubresource(Resource* resource, uint32_t subresource, const Box* box, const void* data,
                                 uint32_t row_pitch, uint32_t depth_pitch) = 0;
  virtual void CopyResource(Resource* destination, Resource* source) = 0;
  virtual void ResolveSubresource(Resource* destination, uint32_t dst_subresource, Resource* source,
                                  uint32_t src_subresource, Format format) = 0;
  // Fills every mip level below the most detailed one the view shows from
  // that level; the texture must allow mip generation.
  virtual void GenerateMips(ShaderResourceView* view) = 0;
  virtual Result Map(Resource* resource, uint32_t subresource, MapKind kind, MappedSubresource* mapped) = 0;
  virtual void Unmap(Resource* resource, uint32_t subresource) = 0;
  virtual void ClearState() = 0;
  virtual void Flush() = 0;
};

class Device : public Object {
public:
  virtual void GetImmediateContext(Context** context) = 0;
  // The factory of the device's adapter, which makes swap chains.
  virtual Result GetFactory(Factory** factory) = 0;
  virtual Result CheckMultisampleQualityLevels(Format format, uint32_t sample_count, uint32_t* levels) = 0;

  virtual Result CreateTexture2D(const Texture2DDesc& desc, const SubresourceData* initial, Texture2D** texture) = 0;
  virtual Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) = 0;
  // A null description views the whole resource in its own format.
  virtual Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* desc,
                                        RenderTargetView** view) = 0;
  virtual Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* desc,
                                          ShaderResourceView** view) = 0;
  virtual Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* desc,
                                        DepthStencilView** view) = 0;
  virtual Result CreateSamplerState(const SamplerDesc& desc, SamplerState** state) = 0;
  virtual Result CreateBlendState(const BlendDesc& desc, BlendState** state) = 0;
  virtual Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** state) = 0;
  virtual Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** state) = 0;
  // Refused unless the bytecode is a sound compiled-shader container
  // (shader_container.h) holding a program of the stage.
  virtual Result CreateShader(Stage stage, const void* bytecode, size_t size, Shader** shader) = 0;
  // Refused when an element of the vertex program's input signature that the
  // input assembler must feed has no element of the same semantic and index.
  virtual Result CreateInputLayout(const InputElement* elements, uint32_t count, const void* bytecode, size_t size,
                                   InputLayout** layout) = 0;
};

// Creates a device of the first feature level in the list that the backend
// supports, with its immediate context.
Result CreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                    Context** context);

// Releases the caller's reference, if any, and forgets it.
template <class T>
void ReleaseAndClear(T*& object) {
  if (object == nullptr) return;
  object->Release();
  object = nullptr;
}

// ---- headless backend controls, for tests ------------------------------------

namespace headless {

struct TraceEntry {
  std::string call;    // "CreateTexture2D", "Draw", "Present" ...
  std::string detail;  // the arguments and the result, "#n" naming objects
};

// Forgets the trace, injected failures and multisample table (every count of
// 1, 2, 4 and 8 gives one quality level), and restarts object numbers at 1.
void Reset();
// The trace is off until a test turns it on.
void SetTracing(bool on);
const std::vector<TraceEntry>& Trace();
void ClearTrace();
// Calls of the trace in order, one name per entry.
std::vector<std::string> TraceCalls();

// Makes calls of this name fail: the calls after the first `skip` ones, for
// `times` calls, return `code` and create nothing.
void FailCall(const std::string& call, uint32_t skip = 0, uint32_t times = 1, Result code = kFail);
void SetMultisampleLevels(uint32_t sample_count, uint32_t levels);

// Objects that exist, the device and its context included.
size_t LiveObjectCount();
// One line per live object: its number, kind and reference counts.
std::string LiveObjectsText();
// The number the trace gives an object; 0 for null.
uint32_t ObjectId(const Object* object);
// Whether the object of that number still exists.
bool IsLiveObject(uint32_t id);
// Whether the object still exists; the pointer is only compared, so it may
// be one released already.
bool IsLive(const Object* object);
// References held by callers (not by bindings or views).
uint32_t RefCount(const Object* object);
// The bytecode a shader or an input layout was made from; empty for any
// other object.
std::vector<uint8_t> Bytecode(const Object* object);
// The elements of an input layout; their semantics live as long as it does.
std::vector<InputElement> LayoutElements(const InputLayout* layout);

// Contents, as bytes of the first array slice's mip level (textures) or
// the whole buffer. Empty until something was written.
std::vector<uint8_t> Contents(Resource* resource, uint32_t subresource = 0);

struct Bindings {
  RenderTargetView* render_targets[8] = {};
  DepthStencilView* depth = nullptr;
  BlendState* blend = nullptr;
  DepthStencilState* depth_state = nullptr;
  uint32_t stencil_ref = 0;
  RasterizerState* rasterizer = nullptr;
  uint32_t viewport_count = 0;
  Viewport viewports[16];
  InputLayout* layout = nullptr;
  Buffer* vertex_buffer = nullptr;  // slot 0
  uint32_t vertex_stride = 0, vertex_offset = 0;
  Buffer* index_buffer = nullptr;
  Topology topology = Topology::Undefined;
  Shader* shaders[kStageCount] = {};
  ShaderResourceView* resources[kStageCount][16] = {};
  SamplerState* samplers[kStageCount][16] = {};
  Buffer* constant_buffers[kStageCount][14] = {};
};
Bindings ContextBindings(Context* context);

struct SwapChainState {
  bool fullscreen = false;
  uint32_t presents = 0;
  uint32_t last_sync_interval = 0;
  SwapChainDesc desc;
  ModeDesc target;
};
SwapChainState SwapChainInfo(SwapChain* swap_chain);
// Flags given to MakeWindowAssociation for the window; 0 when never called.
uint32_t WindowAssociationFlags(platform::window::WindowId window);

}  // namespace headless

// ---- gl backend controls, for tests ------------------------------------------

namespace gl {

// What a swap chain of a context without windows last showed, as a window's
// framebuffer holds it: RGBA8 rows, the bottom row first. Empty before the
// first present and for other backends' swap chains.
std::vector<uint8_t> ShownImage(SwapChain* swap_chain, uint32_t* width, uint32_t* height);
// The OpenGL renderer's name ("llvmpipe ..."); empty for other backends.
std::string RendererName(Device* device);
// OpenGL errors the device's calls have caused so far; 0 for other backends.
uint32_t ErrorCount(Device* device);

}  // namespace gl

}  // namespace platform::gpu
