// Headless gpu backend: nothing is drawn, but every object keeps its
// description and contents, the context keeps what is bound (and keeps it
// alive), every call can be traced, and any call can be made to fail.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/gpu/gpu_backend.h"
#include "platform/gpu/shader_container.h"

namespace platform::gpu {
namespace {

class Tracked;
class Storage;

// Repeats the first `unit` bytes over every whole unit of the buffer, with
// few copies: a screen-sized clear costs little even in checked builds.
void RepeatFirstUnit(std::vector<uint8_t>& bytes, size_t unit) {
  const size_t total = bytes.size() / unit * unit;
  if (total == 0) return;
  uint8_t* base = bytes.data();
  for (size_t filled = unit; filled < total;) {
    const size_t copy = std::min(filled, total - filled);
    std::memcpy(base + filled, base, copy);
    filled += copy;
  }
}

struct FailRule {
  uint32_t skip = 0;
  uint32_t times = 0;
  Result code = kFail;
  uint32_t seen = 0;
  uint32_t failed = 0;
};

struct HeadlessState {
  bool tracing = false;
  std::vector<headless::TraceEntry> trace;
  std::map<std::string, FailRule, std::less<>> failures;
  std::map<uint32_t, uint32_t> msaa_levels;
  std::set<Tracked*> live;
  std::map<window::WindowId, uint32_t> associations;
  uint32_t next_id = 1;

  void ResetControls() {
    trace.clear();
    failures.clear();
    msaa_levels = {{1, 1}, {2, 1}, {4, 1}, {8, 1}};
    associations.clear();
    next_id = 1;
  }
};

// Never destroyed: objects a program leaks at exit still unregister safely.
HeadlessState& S() {
  static HeadlessState* const state = [] {
    auto* s = new HeadlessState;
    s->ResetControls();
    return s;
  }();
  return *state;
}

// ---- bookkeeping shared by every object ----------------------------------------

class Tracked {
public:
  explicit Tracked(const char* kind) : id_(S().next_id++), kind_(kind) { S().live.insert(this); }
  virtual ~Tracked() { S().live.erase(this); }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  void Hold() { ++internal_; }
  void Drop() {
    --internal_;
    MaybeDestroy();
  }
  virtual void MaybeDestroy() {
    if (ext_ == 0 && internal_ == 0) delete this;
  }
  // The contents of a texture or buffer; null for other objects.
  virtual Storage* GetStorage() { return nullptr; }

  uint32_t id_;
  const char* kind_;
  uint32_t ext_ = 1;       // callers' references
  uint32_t internal_ = 0;  // bindings, views and swap chains that hold the object
};

template <class I>
class Impl : public I, public Tracked {
public:
  // Bindings look their objects up on every call: the object carries its
  // record rather than being searched for by type.
  explicit Impl(const char* kind) : Tracked(kind) { this->backend_record_ = static_cast<Tracked*>(this); }
  uint32_t AddRef() override { return ++ext_; }
  uint32_t Release() override {
    if (ext_ == 0) return 0;
    const uint32_t left = --ext_;
    MaybeDestroy();
    return left;
  }
};

Tracked* T(const Object* o) { return o != nullptr ? static_cast<Tracked*>(o->BackendRecord()) : nullptr; }
void Hold(Object* o) {
  if (Tracked* t = T(o)) t->Hold();
}
void Drop(Object* o) {
  if (Tracked* t = T(o)) t->Drop();
}

// Replaces a binding: the new object is held before the old one is dropped,
// so binding the same object again never destroys it.
template <class P>
void Bind(P*& slot, P* value) {
  Hold(value);
  P* old = slot;
  slot = value;
  Drop(old);
}

// ---- trace and failures -----------------------------------------------------------

std::string Name(const Object* o) {
  const Tracked* t = T(o);
  return t != nullptr ? "#" + std::to_string(t->id_) : std::string("null");
}

void Rec(const char* call, const std::string& detail) {
  if (S().tracing) S().trace.push_back(headless::TraceEntry{call, detail});
}

// The hot calls build their detail only while the trace is on.
template <class F>
void RecLazy(const char* call, F&& detail) {
  if (S().tracing) S().trace.push_back(headless::TraceEntry{call, detail()});
}

std::string Hex(Result r) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(r));
  return text;
}

bool Fails(const char* call, Result* code) {
  if (S().failures.empty()) return false;
  auto it = S().failures.find(std::string_view(call));
  if (it == S().failures.end()) return false;
  FailRule& rule = it->second;
  ++rule.seen;
  if (rule.seen <= rule.skip || rule.failed >= rule.times) return false;
  ++rule.failed;
  *code = rule.code;
  return true;
}

// Every call that returns a result goes through here: an injected failure is
// traced and returned, a refusal likewise.
Result Refuse(const char* call, const std::string& detail, Result code) {
  Rec(call, detail + " -> " + Hex(code));
  return code;
}

std::string BindText(uint32_t bind) {
  static const std::pair<uint32_t, const char*> names[] = {
      {kBindVertexBuffer, "VB"},   {kBindIndexBuffer, "IB"},   {kBindConstantBuffer, "CB"},
      {kBindShaderResource, "SR"}, {kBindRenderTarget, "RT"},  {kBindDepthStencil, "DS"},
      {kBindUnorderedAccess, "UA"},
  };
  std::string text;
  for (const auto& [bit, name] : names) {
    if ((bind & bit) == 0) continue;
    if (!text.empty()) text += "|";
    text += name;
  }
  return text.empty() ? "none" : text;
}

const char* StageName(Stage s) {
  switch (s) {
    case Stage::Vertex: return "VS";
    case Stage::Hull: return "HS";
    case Stage::Domain: return "DS";
    case Stage::Geometry: return "GS";
    case Stage::Pixel: return "PS";
    case Stage::Compute: return "CS";
  }
  return "?";
}

uint32_t MultisampleLevels(Format format, uint32_t count) {
  if (format == Format::Unknown) return 0;
  auto it = S().msaa_levels.find(count);
  return it != S().msaa_levels.end() ? it->second : 0;
}

// ---- resources ---------------------------------------------------------------------

// Contents of a resource by subresource; a subresource never written reads as zeros.
class Storage {
public:
  virtual ~Storage() = default;
  virtual uint32_t SubCount() const = 0;
  virtual uint32_t RowPitch(uint32_t sub) const = 0;
  virtual uint32_t Rows(uint32_t sub) const = 0;
  virtual bool CpuAccess(uint32_t wanted) const = 0;
  virtual Usage GetUsage() const = 0;

  size_t SubBytes(uint32_t sub) const { return size_t{RowPitch(sub)} * Rows(sub); }
  std::vector<uint8_t>& Bytes(uint32_t sub) {
    if (subs_.size() < SubCount()) subs_.resize(SubCount());
    std::vector<uint8_t>& bytes = subs_[sub];
    if (bytes.size() != SubBytes(sub)) bytes.assign(SubBytes(sub), 0);
    return bytes;
  }
  std::vector<uint8_t> Read(uint32_t sub) const { return sub < subs_.size() ? subs_[sub] : std::vector<uint8_t>{}; }

  std::vector<std::vector<uint8_t>> subs_;
};

Storage* StorageOf(Resource* r) {
  Tracked* t = T(r);
  return t != nullptr ? t->GetStorage() : nullptr;
}

uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

class HTexture final : public Impl<Texture2D>, public Storage {
public:
  explicit HTexture(const Texture2DDesc& desc) : Impl("Texture2D"), desc_(desc) {}
  ResourceKind Kind() const override { return ResourceKind::Texture2D; }
  void GetDesc(Texture2DDesc* desc) const override { *desc = desc_; }
  uint32_t SubCount() const override { return desc_.mip_levels * desc_.array_size; }
  uint32_t MipWidth(uint32_t sub) const { return std::max(1u, desc_.width >> (sub % desc_.mip_levels)); }
  uint32_t MipHeight(uint32_t sub) const { return std::max(1u, desc_.height >> (sub % desc_.mip_levels)); }
  uint32_t RowPitch(uint32_t sub) const override { return RowPitchOf(desc_.format, MipWidth(sub)); }
  uint32_t Rows(uint32_t sub) const override { return RowCountOf(desc_.format, MipHeight(sub)); }
  bool CpuAccess(uint32_t wanted) const override { return (desc_.cpu_access & wanted) == wanted; }
  Usage GetUsage() const override { return desc_.usage; }
  Storage* GetStorage() override { return this; }

  Texture2DDesc desc_;
};

class HBuffer final : public Impl<Buffer>, public Storage {
public:
  explicit HBuffer(const BufferDesc& desc) : Impl("Buffer"), desc_(desc) {}
  ResourceKind Kind() const override { return ResourceKind::Buffer; }
  void GetDesc(BufferDesc* desc) const override { *desc = desc_; }
  uint32_t SubCount() const override { return 1; }
  uint32_t RowPitch(uint32_t) const override { return desc_.byte_width; }
  uint32_t Rows(uint32_t) const override { return 1; }
  bool CpuAccess(uint32_t wanted) const override { return (desc_.cpu_access & wanted) == wanted; }
  Usage GetUsage() const override { return desc_.usage; }
  Storage* GetStorage() override { return this; }

  BufferDesc desc_;
};

HTexture* AsTexture(Object* o) { return o != nullptr ? dynamic_cast<HTexture*>(o) : nullptr; }

std::string TextureText(const Texture2DDesc& d) {
  std::string text = std::to_string(d.width) + "x" + std::to_string(d.height) + " " + FormatName(d.format);
  if (d.mip_levels != 1) text += " mips=" + std::to_string(d.mip_levels);
  if (d.array_size != 1) text += " array=" + std::to_string(d.array_size);
  if (d.sample.count != 1 || d.sample.quality != 0)
    text += " samples=" + std::to_string(d.sample.count) + "/" + std::to_string(d.sample.quality);
  return text + " bind=" + BindText(d.bind);
}

bool UsageAllowed(Usage usage, uint32_t bind, uint32_t cpu_access, bool has_initial) {
  switch (usage) {
    case Usage::Default:
      return cpu_access == 0;
    case Usage::Immutable:
      return cpu_access == 0 && has_initial;
    case Usage::Dynamic:
      return cpu_access == kCpuWrite && (bind & (kBindRenderTarget | kBindDepthStencil | kBindUnorderedAccess)) == 0;
    case Usage::Staging:
      return bind == 0 && cpu_access != 0;
  }
  return false;
}

// Empty when the device takes the description, else why it refuses.
const char* CheckTexture(Texture2DDesc& d, bool has_initial) {
  if (d.width < 1 || d.height < 1 || d.width > 16384 || d.height > 16384) return "size";
  if (d.array_size < 1 || d.array_size > 2048) return "array size";
  if (!IsKnownFormat(d.format)) return "format";
  const uint32_t chain = FullChain(d.width, d.height);
  if (d.mip_levels == 0) d.mip_levels = chain;
  if (d.mip_levels > chain) return "mip levels";
  if (d.sample.count < 1) return "sample count";
  if (d.sample.count == 1 ? d.sample.quality != 0
                          : d.sample.quality >= MultisampleLevels(d.format, d.sample.count) || d.mip_levels != 1)
    return "multisampling";
  const bool depth = IsDepthFormat(d.format);
  const bool typeless = IsTypelessFormat(d.format);
  if ((d.bind & kBindDepthStencil) != 0 && !depth && !typeless) return "depth binding";
  if ((d.bind & (kBindRenderTarget | kBindShaderResource)) != 0 && depth) return "depth format";
  if ((d.bind & kBindRenderTarget) != 0 && (typeless || FormatBlockBytes(d.format) != 0)) return "target format";
  if ((d.bind & (kBindVertexBuffer | kBindIndexBuffer | kBindConstantBuffer)) != 0) return "buffer binding";
  if ((d.misc & kMiscGenerateMips) != 0 && (d.bind & (kBindRenderTarget | kBindShaderResource)) !=
                                               (kBindRenderTarget | kBindShaderResource))
    return "mip generation";
  if (!UsageAllowed(d.usage, d.bind, d.cpu_access, has_initial)) return "usage";
  return "";
}

const char* CheckBuffer(const BufferDesc& d, bool has_initial) {
  if (d.byte_width < 1) return "size";
  if ((d.bind & (kBindRenderTarget | kBindDepthStencil)) != 0) return "binding";
  if ((d.bind & kBindConstantBuffer) != 0 &&
      (d.bind != kBindConstantBuffer || d.byte_width % 16 != 0 || d.byte_width > 65536))
    return "constant buffer";
  if ((d.misc & kMiscBufferStructured) != 0 &&
      (d.structure_stride == 0 || d.byte_width % d.structure_stride != 0 ||
       (d.bind & (kBindVertexBuffer | kBindIndexBuffer)) != 0))
    return "structure";
  if (!UsageAllowed(d.usage, d.bind, d.cpu_access, has_initial)) return "usage";
  return "";
}

// ---- views and states -------------------------------------------------------------

template <class I, class D>
class HView final : public Impl<I> {
public:
  HView(const char* kind, Resource* resource, const D& desc) : Impl<I>(kind), resource_(resource), desc_(desc) {
    Hold(resource_);
  }
  ~HView() override { Drop(resource_); }
  void GetResource(Resource** resource) override {
    resource_->AddRef();
    *resource = resource_;
  }
  void GetDesc(D* desc) const override { *desc = desc_; }

  Resource* resource_;
  D desc_;
};

using HRenderTargetView = HView<RenderTargetView, RenderTargetViewDesc>;
using HShaderResourceView = HView<ShaderResourceView, ShaderResourceViewDesc>;
using HDepthStencilView = HView<DepthStencilView, DepthStencilViewDesc>;

template <class I, class D>
class HState final : public Impl<I> {
public:
  HState(const char* kind, const D& desc) : Impl<I>(kind), desc_(desc) {}
  void GetDesc(D* desc) const override { *desc = desc_; }
  D desc_;
};

// Shaders and input layouts keep the bytecode they were made from.
class HasCode {
public:
  HasCode(const void* code, size_t size)
      : code_(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size) {}
  virtual ~HasCode() = default;
  std::vector<uint8_t> code_;
};

class HShader final : public Impl<Shader>, public HasCode {
public:
  HShader(Stage stage, const void* code, size_t size) : Impl("Shader"), HasCode(code, size), stage_(stage) {}
  Stage GetStage() const override { return stage_; }
  Stage stage_;
};

class HInputLayout final : public Impl<InputLayout>, public HasCode {
public:
  HInputLayout(const void* code, size_t size) : Impl("InputLayout"), HasCode(code, size) {}
  std::vector<std::string> semantics_;
  std::vector<InputElement> elements_;
};

ProgramType ProgramTypeOf(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return ProgramType::Vertex;
    case Stage::Hull: return ProgramType::Hull;
    case Stage::Domain: return ProgramType::Domain;
    case Stage::Geometry: return ProgramType::Geometry;
    case Stage::Pixel: return ProgramType::Pixel;
    case Stage::Compute: return ProgramType::Compute;
  }
  return ProgramType::Pixel;
}

// Empty when the device takes the bytecode for the stage, else why it
// refuses: a sound container holding a program of the stage in a model the
// device runs (4.0 and 4.1 in "SHDR", 5.0 in "SHEX"; hull and domain
// programs exist from 5.0 on).
const char* CheckProgram(Stage stage, const void* code, size_t size) {
  if (code == nullptr || size == 0) return "no bytecode";
  if (!IsSoundContainer(code, size)) return "container";
  ProgramInfo program;
  if (!ReadProgram(code, size, &program)) return "no program";
  if (program.type != ProgramTypeOf(stage)) return "stage";
  const bool model_ok = program.extended ? program.major == 5 && program.minor == 0
                                         : program.major == 4 && program.minor <= 1;
  if (!model_ok || ((stage == Stage::Hull || stage == Stage::Domain) && program.major < 5)) return "model";
  return "";
}

bool SameSemantic(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (std::tolower(ca) != std::tolower(cb)) return false;
    if (ca == 0) return true;
  }
}

// Empty when every element of the input signature that the input assembler
// must feed has an element of the layout with its semantic, else why not.
std::string CheckLayoutSources(const InputElement* elements, uint32_t count, const void* code, size_t size) {
  if (code == nullptr || size == 0 || !IsSoundContainer(code, size)) return "container";
  Signature signature;
  if (!ReadSignature(code, size, "ISGN", &signature)) return "no input signature";
  for (uint32_t i = 0; i < signature.count; ++i) {
    const SignatureElement want = SignatureElementAt(signature, i);
    if (want.system_value != 0) continue;
    bool found = false;
    for (uint32_t j = 0; j < count && !found; ++j)
      found = elements[j].semantic_index == want.semantic_index && SameSemantic(elements[j].semantic, want.semantic);
    if (!found) return std::string("no source for ") + want.semantic + std::to_string(want.semantic_index);
  }
  return "";
}

// ---- context --------------------------------------------------------------------

constexpr uint32_t kMaxResources = 128;
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxConstantBuffers = 14;
constexpr uint32_t kMaxVertexBuffers = 32;
constexpr uint32_t kMaxViewports = 16;

class HDevice;

class HContext final : public Impl<Context> {
public:
  explicit HContext(HDevice* device) : Impl("Context"), device_(device) {}
  ~HContext() override { ClearBindings(); }

  void MaybeDestroy() override;

  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override {
    for (uint32_t i = 0; i < 8; ++i) Bind(render_targets_[i], i < count && views != nullptr ? views[i] : nullptr);
    Bind(depth_, depth);
    RecLazy("OMSetRenderTargets", [&] {
      std::string detail;
      for (uint32_t i = 0; i < count && i < 8; ++i) detail += Name(render_targets_[i]) + " ";
      return detail + "depth=" + Name(depth);
    });
  }

  void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sample_mask) override {
    Bind(blend_, state);
    for (int i = 0; i < 4; ++i) blend_factor_[i] = factor != nullptr ? factor[i] : 1.0f;
    sample_mask_ = sample_mask;
    RecLazy("OMSetBlendState", [&] { return Name(state); });
  }

  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencil_ref) override {
    Bind(depth_state_, state);
    stencil_ref_ = stencil_ref;
    RecLazy("OMSetDepthStencilState", [&] { return Name(state) + " ref=" + std::to_string(stencil_ref); });
  }

  void RSSetState(RasterizerState* state) override {
    Bind(rasterizer_, state);
    RecLazy("RSSetState", [&] { return Name(state); });
  }

  void RSSetViewports(uint32_t count, const Viewport* viewports) override {
    viewport_count_ = std::min(count, kMaxViewports);
    for (uint32_t i = 0; i < viewport_count_; ++i) viewports_[i] = viewports[i];
    RecLazy("RSSetViewports", [&] {
      std::string detail;
      for (uint32_t i = 0; i < viewport_count_; ++i) {
        char text[96];
        std::snprintf(text, sizeof(text), "(%g %g %g %g %g %g)", viewports[i].x, viewports[i].y, viewports[i].width,
                      viewports[i].height, viewports[i].min_depth, viewports[i].max_depth);
        detail += text;
      }
      return detail;
    });
  }

  void RSSetScissorRects(uint32_t count, const ScissorRect* rects) override {
    scissor_count_ = std::min(count, kMaxViewports);
    for (uint32_t i = 0; i < scissor_count_; ++i) scissors_[i] = rects[i];
    RecLazy("RSSetScissorRects", [&] {
      std::string detail = std::to_string(count);
      for (uint32_t i = 0; i < scissor_count_; ++i)
        detail += " (" + std::to_string(rects[i].left) + " " + std::to_string(rects[i].top) + " " +
                  std::to_string(rects[i].right) + " " + std::to_string(rects[i].bottom) + ")";
      return detail;
    });
  }

  void IASetInputLayout(InputLayout* layout) override {
    Bind(layout_, layout);
    RecLazy("IASetInputLayout", [&] { return Name(layout); });
  }

  void IASetVertexBuffers(uint32_t slot, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override {
    for (uint32_t i = 0; i < count && slot + i < kMaxVertexBuffers; ++i) {
      Bind(vertex_buffers_[slot + i], buffers != nullptr ? buffers[i] : nullptr);
      strides_[slot + i] = strides != nullptr ? strides[i] : 0;
      offsets_[slot + i] = offsets != nullptr ? offsets[i] : 0;
    }
    RecLazy("IASetVertexBuffers", [&] {
      std::string detail = "slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxVertexBuffers; ++i)
        detail += " " + Name(vertex_buffers_[slot + i]) + " stride=" + std::to_string(strides_[slot + i]) +
                  " offset=" + std::to_string(offsets_[slot + i]);
      return detail;
    });
  }

  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override {
    Bind(index_buffer_, buffer);
    index_format_ = format;
    index_offset_ = offset;
    RecLazy("IASetIndexBuffer", [&] { return Name(buffer) + " " + FormatName(format); });
  }

  void IASetPrimitiveTopology(Topology topology) override {
    topology_ = topology;
    RecLazy("IASetPrimitiveTopology", [&] { return std::to_string(static_cast<uint32_t>(topology)); });
  }

  void SetShader(Stage stage, Shader* shader) override {
    Bind(shaders_[static_cast<int>(stage)], shader);
    RecLazy("SetShader", [&] { return std::string(StageName(stage)) + " " + Name(shader); });
  }

  void SetShaderResources(Stage stage, uint32_t slot, uint32_t count, ShaderResourceView* const* views) override {
    for (uint32_t i = 0; i < count && slot + i < kMaxResources; ++i) {
      ShaderResourceView* view = views != nullptr ? views[i] : nullptr;
      Bind(resources_[static_cast<int>(stage)][slot + i], view);
    }
    RecLazy("SetShaderResources", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxResources; ++i)
        detail += " " + Name(resources_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void SetSamplers(Stage stage, uint32_t slot, uint32_t count, SamplerState* const* samplers) override {
    for (uint32_t i = 0; i < count && slot + i < kMaxSamplers; ++i) {
      SamplerState* sampler = samplers != nullptr ? samplers[i] : nullptr;
      Bind(samplers_[static_cast<int>(stage)][slot + i], sampler);
    }
    RecLazy("SetSamplers", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxSamplers; ++i)
        detail += " " + Name(samplers_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void SetConstantBuffers(Stage stage, uint32_t slot, uint32_t count, Buffer* const* buffers) override {
    for (uint32_t i = 0; i < count && slot + i < kMaxConstantBuffers; ++i) {
      Buffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
      Bind(constant_buffers_[static_cast<int>(stage)][slot + i], buffer);
    }
    RecLazy("SetConstantBuffers", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxConstantBuffers; ++i)
        detail += " " + Name(constant_buffers_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) override {
    char text[80];
    std::snprintf(text, sizeof(text), " (%g %g %g %g)", rgba[0], rgba[1], rgba[2], rgba[3]);
    Rec("ClearRenderTargetView", Name(view) + text);
    auto* v = view != nullptr ? static_cast<HRenderTargetView*>(view) : nullptr;
    HTexture* tex = v != nullptr ? AsTexture(v->resource_) : nullptr;
    if (tex == nullptr || tex->desc_.format != Format::R8G8B8A8_UNORM) return;
    uint8_t pixel[4];
    for (int i = 0; i < 4; ++i)
      pixel[i] = static_cast<uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice) {
      std::vector<uint8_t>& bytes = tex->Bytes(slice * tex->desc_.mip_levels + v->desc_.mip_slice);
      if (bytes.size() < 4) continue;
      std::memcpy(bytes.data(), pixel, 4);
      RepeatFirstUnit(bytes, 4);
    }
  }

  void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override {
    char text[64];
    std::snprintf(text, sizeof(text), " flags=%u depth=%g stencil=%u", flags, depth, stencil);
    Rec("ClearDepthStencilView", Name(view) + text);
    auto* v = view != nullptr ? static_cast<HDepthStencilView*>(view) : nullptr;
    HTexture* tex = v != nullptr ? AsTexture(v->resource_) : nullptr;
    if (tex == nullptr || tex->desc_.format != Format::D32_FLOAT_S8X24_UINT) return;
    const bool both = (flags & (kClearDepth | kClearStencil)) == (kClearDepth | kClearStencil);
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice) {
      std::vector<uint8_t>& bytes = tex->Bytes(slice * tex->desc_.mip_levels + v->desc_.mip_slice);
      // Each texel: the depth, the stencil byte and three unused bytes,
      // which nothing writes: a whole clear repeats the first texel's.
      const size_t texels = bytes.size() / 8;
      uint8_t* p = bytes.data();
      if (both && texels > 0) {
        std::memcpy(p, &depth, 4);
        p[4] = stencil;
        RepeatFirstUnit(bytes, 8);
        continue;
      }
      for (size_t i = 0; i < texels; ++i) {
        if ((flags & kClearDepth) != 0) std::memcpy(p + 8 * i, &depth, 4);
        if ((flags & kClearStencil) != 0) p[8 * i + 4] = stencil;
      }
    }
  }

  void Draw(uint32_t vertex_count, uint32_t first_vertex) override {
    Rec("Draw", std::to_string(vertex_count) + " from " + std::to_string(first_vertex));
  }

  void DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) override {
    RecLazy("DrawIndexed", [&] {
      return std::to_string(index_count) + " from " + std::to_string(first_index) + " base " +
             std::to_string(base_vertex);
    });
  }

  void UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data, uint32_t row_pitch,
                         uint32_t) override {
    Storage* store = StorageOf(resource);
    auto detail = [&] { return Name(resource) + " sub=" + std::to_string(sub); };
    if (store == nullptr || data == nullptr || sub >= store->SubCount() || store->GetUsage() == Usage::Immutable ||
        store->GetUsage() == Usage::Dynamic) {
      RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
      return;
    }
    std::vector<uint8_t>& bytes = store->Bytes(sub);
    const auto* src = static_cast<const uint8_t*>(data);
    if (resource->Kind() == ResourceKind::Buffer) {
      BufferDesc desc;
      static_cast<Buffer*>(resource)->GetDesc(&desc);
      // A box may name part of any buffer, a constant buffer too, as
      // devices with partial constant updates allow.
      uint32_t left = 0, right = desc.byte_width;
      if (box != nullptr) {
        if (box->left > box->right || box->right > desc.byte_width) {
          RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
          return;
        }
        left = box->left;
        right = box->right;
      }
      std::memcpy(bytes.data() + left, src, right - left);
      RecLazy("UpdateSubresource", [&] {
        return detail() + (box != nullptr ? " box=" + std::to_string(left) + ".." + std::to_string(right)
                                          : " bytes=" + std::to_string(right - left));
      });
      return;
    }
    auto* tex = static_cast<HTexture*>(resource);
    const Format format = tex->desc_.format;
    // Block-compressed formats count in 4 x 4 blocks; a box starts on a block.
    const uint32_t unit = FormatBlockBytes(format) != 0 ? 4 : 1;
    Box area{0, 0, 0, tex->MipWidth(sub), tex->MipHeight(sub), 1};
    if (box != nullptr) {
      if (box->left > box->right || box->top > box->bottom || box->right > area.right || box->bottom > area.bottom ||
          box->left % unit != 0 || box->top % unit != 0) {
        RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
        return;
      }
      area = *box;
    }
    const uint32_t pitch = store->RowPitch(sub);
    const size_t skip = RowPitchOf(format, area.left);
    const size_t row_bytes = RowPitchOf(format, area.right) - skip;
    const uint32_t first = area.top / unit;
    const uint32_t rows = RowCountOf(format, area.bottom) - first;
    for (uint32_t y = 0; y < rows; ++y)
      std::memcpy(bytes.data() + size_t{first + y} * pitch + skip, src + size_t{y} * row_pitch, row_bytes);
    RecLazy("UpdateSubresource", [&] { return detail() + " rows=" + std::to_string(rows); });
  }

  void CopyResource(Resource* destination, Resource* source) override {
    const std::string detail = Name(destination) + " <- " + Name(source);
    Storage* dst = StorageOf(destination);
    Storage* src = StorageOf(source);
    bool same = dst != nullptr && src != nullptr && dst != src && destination->Kind() == source->Kind() &&
                dst->SubCount() == src->SubCount();
    for (uint32_t i = 0; same && i < dst->SubCount(); ++i) same = dst->SubBytes(i) == src->SubBytes(i);
    if (!same || dst->GetUsage() == Usage::Immutable) {
      Rec("CopyResource", detail + " refused");
      return;
    }
    dst->subs_ = src->subs_;
    Rec("CopyResource", detail);
  }

  void ResolveSubresource(Resource* destination, uint32_t dst_sub, Resource* source, uint32_t src_sub,
                          Format format) override {
    const std::string detail = Name(destination) + " <- " + Name(source) + " " + FormatName(format);
    HTexture* dst = AsTexture(destination);
    HTexture* src = AsTexture(source);
    if (dst == nullptr || src == nullptr || dst_sub >= dst->SubCount() || src_sub >= src->SubCount() ||
        dst->desc_.sample.count != 1 || src->desc_.sample.count < 2 ||
        dst->SubBytes(dst_sub) != src->SubBytes(src_sub)) {
      Rec("ResolveSubresource", detail + " refused");
      return;
    }
    dst->Bytes(dst_sub) = src->Read(src_sub);
    dst->Bytes(dst_sub).resize(dst->SubBytes(dst_sub), 0);
    Rec("ResolveSubresource", detail);
  }

  void GenerateMips(ShaderResourceView* view) override {
    auto* v = view != nullptr ? static_cast<HShaderResourceView*>(view) : nullptr;
    HTexture* tex = v != nullptr ? AsTexture(v->resource_) : nullptr;
    if (tex == nullptr || (tex->desc_.misc & kMiscGenerateMips) == 0 || tex->desc_.format != Format::R8G8B8A8_UNORM) {
      Rec("GenerateMips", Name(view) + " refused");
      return;
    }
    const uint32_t levels = tex->desc_.mip_levels;
    const uint32_t first = v->desc_.most_detailed_mip;
    const uint32_t last = std::min(levels, first + v->desc_.mip_levels);
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice)
      for (uint32_t mip = first + 1; mip < last; ++mip) HalveInto(*tex, slice * levels + mip - 1, slice * levels + mip);
    Rec("GenerateMips", Name(view));
  }

  // Each pixel of the smaller level is the rounded mean of the 2 x 2 pixels
  // above it; a side of 1 repeats its one pixel.
  static void HalveInto(HTexture& tex, uint32_t from, uint32_t to) {
    const std::vector<uint8_t> src = tex.Bytes(from);
    std::vector<uint8_t>& dst = tex.Bytes(to);
    const uint32_t sw = tex.MipWidth(from), sh = tex.MipHeight(from);
    const uint32_t dw = tex.MipWidth(to), dh = tex.MipHeight(to);
    for (uint32_t y = 0; y < dh; ++y) {
      for (uint32_t x = 0; x < dw; ++x) {
        const uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
        const uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
        for (uint32_t c = 0; c < 4; ++c) {
          const uint32_t sum = src[(size_t{y0} * sw + x0) * 4 + c] + src[(size_t{y0} * sw + x1) * 4 + c] +
                               src[(size_t{y1} * sw + x0) * 4 + c] + src[(size_t{y1} * sw + x1) * 4 + c];
          dst[(size_t{y} * dw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    }
  }

  Result Map(Resource* resource, uint32_t sub, MapKind kind, MappedSubresource* mapped) override {
    const std::string detail = Name(resource) + " sub=" + std::to_string(sub);
    Result code;
    if (Fails("Map", &code)) return Refuse("Map", detail, code);
    Storage* store = StorageOf(resource);
    const uint32_t wanted = kind == MapKind::Read        ? kCpuRead
                            : kind == MapKind::ReadWrite ? kCpuRead | kCpuWrite
                                                         : kCpuWrite;
    if (store == nullptr || mapped == nullptr || sub >= store->SubCount() || !store->CpuAccess(wanted))
      return Refuse("Map", detail, kInvalidArg);
    mapped->data = store->Bytes(sub).data();
    mapped->row_pitch = store->RowPitch(sub);
    mapped->depth_pitch = static_cast<uint32_t>(store->SubBytes(sub));
    Rec("Map", detail);
    return kOk;
  }

  void Unmap(Resource* resource, uint32_t sub) override {
    Rec("Unmap", Name(resource) + " sub=" + std::to_string(sub));
  }

  void ClearState() override {
    ClearBindings();
    Rec("ClearState", "");
  }

  void Flush() override { Rec("Flush", ""); }

  void ClearBindings() {
    for (auto& v : render_targets_) Bind(v, static_cast<RenderTargetView*>(nullptr));
    Bind(depth_, static_cast<DepthStencilView*>(nullptr));
    Bind(blend_, static_cast<BlendState*>(nullptr));
    Bind(depth_state_, static_cast<DepthStencilState*>(nullptr));
    Bind(rasterizer_, static_cast<RasterizerState*>(nullptr));
    Bind(layout_, static_cast<InputLayout*>(nullptr));
    for (auto& b : vertex_buffers_) Bind(b, static_cast<Buffer*>(nullptr));
    Bind(index_buffer_, static_cast<Buffer*>(nullptr));
    for (int s = 0; s < kStageCount; ++s) {
      Bind(shaders_[s], static_cast<Shader*>(nullptr));
      for (auto& r : resources_[s]) Bind(r, static_cast<ShaderResourceView*>(nullptr));
      for (auto& r : samplers_[s]) Bind(r, static_cast<SamplerState*>(nullptr));
      for (auto& r : constant_buffers_[s]) Bind(r, static_cast<Buffer*>(nullptr));
    }
    viewport_count_ = scissor_count_ = 0;
    topology_ = Topology::Undefined;
    stencil_ref_ = 0;
  }

  headless::Bindings Snapshot() const {
    headless::Bindings b;
    std::copy(std::begin(render_targets_), std::end(render_targets_), b.render_targets);
    b.depth = depth_;
    b.blend = blend_;
    b.depth_state = depth_state_;
    b.stencil_ref = stencil_ref_;
    b.rasterizer = rasterizer_;
    b.viewport_count = viewport_count_;
    std::copy(std::begin(viewports_), std::end(viewports_), b.viewports);
    b.layout = layout_;
    b.vertex_buffer = vertex_buffers_[0];
    b.vertex_stride = strides_[0];
    b.vertex_offset = offsets_[0];
    b.index_buffer = index_buffer_;
    b.topology = topology_;
    for (int s = 0; s < kStageCount; ++s) {
      b.shaders[s] = shaders_[s];
      for (int i = 0; i < 16; ++i) {
        b.resources[s][i] = resources_[s][i];
        b.samplers[s][i] = samplers_[s][i];
      }
      for (uint32_t i = 0; i < kMaxConstantBuffers; ++i) b.constant_buffers[s][i] = constant_buffers_[s][i];
    }
    return b;
  }

  HDevice* device_;
  RenderTargetView* render_targets_[8] = {};
  DepthStencilView* depth_ = nullptr;
  BlendState* blend_ = nullptr;
  float blend_factor_[4] = {1, 1, 1, 1};
  uint32_t sample_mask_ = 0xFFFFFFFFu;
  DepthStencilState* depth_state_ = nullptr;
  uint32_t stencil_ref_ = 0;
  RasterizerState* rasterizer_ = nullptr;
  uint32_t viewport_count_ = 0;
  Viewport viewports_[kMaxViewports];
  uint32_t scissor_count_ = 0;
  ScissorRect scissors_[kMaxViewports];
  InputLayout* layout_ = nullptr;
  Buffer* vertex_buffers_[kMaxVertexBuffers] = {};
  uint32_t strides_[kMaxVertexBuffers] = {};
  uint32_t offsets_[kMaxVertexBuffers] = {};
  Buffer* index_buffer_ = nullptr;
  Format index_format_ = Format::Unknown;
  uint32_t index_offset_ = 0;
  Topology topology_ = Topology::Undefined;
  Shader* shaders_[kStageCount] = {};
  ShaderResourceView* resources_[kStageCount][kMaxResources] = {};
  SamplerState* samplers_[kStageCount][kMaxSamplers] = {};
  Buffer* constant_buffers_[kStageCount][kMaxConstantBuffers] = {};
};

// ---- swap chain and factory --------------------------------------------------------

// A buffer size of 0 takes the window's client size.
void FillWindowSize(SwapChainDesc& desc) {
  if (desc.mode.width != 0 && desc.mode.height != 0) return;
  const window::Rect client = window::GetClientRect(desc.window);
  if (desc.mode.width == 0) desc.mode.width = static_cast<uint32_t>(std::max(1, client.Width()));
  if (desc.mode.height == 0) desc.mode.height = static_cast<uint32_t>(std::max(1, client.Height()));
}

HTexture* NewBackBuffer(const SwapChainDesc& desc) {
  Texture2DDesc t;
  t.width = desc.mode.width;
  t.height = desc.mode.height;
  t.format = desc.mode.format;
  t.sample = desc.sample;
  t.bind = kBindRenderTarget | kBindShaderResource;
  auto* buffer = new HTexture(t);
  // The swap chain holds its buffers; callers get references through GetBuffer.
  buffer->ext_ = 0;
  buffer->internal_ = 1;
  return buffer;
}

class HSwapChain final : public Impl<SwapChain> {
public:
  explicit HSwapChain(const SwapChainDesc& desc) : Impl("SwapChain"), desc_(desc) { MakeBuffers(); }
  ~HSwapChain() override { DropBuffers(); }

  Result GetDesc(SwapChainDesc* desc) override {
    *desc = desc_;
    return kOk;
  }

  Result GetBuffer(uint32_t index, Texture2D** buffer) override {
    const std::string detail = std::to_string(index);
    Result code;
    if (Fails("GetBuffer", &code)) return Refuse("GetBuffer", detail, code);
    // Only the first buffer can be reached when the contents are discarded.
    if (index != 0 || buffer == nullptr) return Refuse("GetBuffer", detail, kInvalidArg);
    buffers_[0]->AddRef();
    *buffer = buffers_[0];
    Rec("GetBuffer", detail + " -> " + Name(buffers_[0]));
    return kOk;
  }

  Result ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
    const std::string detail = std::to_string(width) + "x" + std::to_string(height) + " count=" +
                               std::to_string(count) + " " + FormatName(format);
    Result code;
    if (Fails("ResizeBuffers", &code)) return Refuse("ResizeBuffers", detail, code);
    for (HTexture* b : buffers_)
      if (b->ext_ != 0 || b->internal_ != 1) return Refuse("ResizeBuffers", detail, kInvalidCall);
    if (count > 16) return Refuse("ResizeBuffers", detail, kInvalidArg);
    if (count != 0) desc_.buffer_count = count;
    if (format != Format::Unknown) desc_.mode.format = format;
    desc_.mode.width = width;
    desc_.mode.height = height;
    FillWindowSize(desc_);
    desc_.flags = flags;
    DropBuffers();
    MakeBuffers();
    Rec("ResizeBuffers", detail);
    return kOk;
  }

  Result ResizeTarget(const ModeDesc& mode) override {
    const std::string detail = std::to_string(mode.width) + "x" + std::to_string(mode.height);
    Result code;
    if (Fails("ResizeTarget", &code)) return Refuse("ResizeTarget", detail, code);
    target_ = mode;
    Rec("ResizeTarget", detail);
    return kOk;
  }

  Result SetFullscreenState(bool fullscreen) override {
    const std::string detail = fullscreen ? "on" : "off";
    Result code;
    if (Fails("SetFullscreenState", &code)) return Refuse("SetFullscreenState", detail, code);
    fullscreen_ = fullscreen;
    Rec("SetFullscreenState", detail);
    return kOk;
  }

  Result GetFullscreenState(bool* fullscreen) override {
    *fullscreen = fullscreen_;
    return kOk;
  }

  Result Present(uint32_t sync_interval, uint32_t flags) override {
    const std::string detail = "sync=" + std::to_string(sync_interval) + " flags=" + std::to_string(flags);
    Result code;
    if (Fails("Present", &code)) return Refuse("Present", detail, code);
    if (sync_interval > 4) return Refuse("Present", detail, kInvalidArg);
    ++presents_;
    last_sync_ = sync_interval;
    Rec("Present", detail);
    return kOk;
  }

  void MakeBuffers() {
    for (uint32_t i = 0; i < desc_.buffer_count; ++i) buffers_.push_back(NewBackBuffer(desc_));
  }

  void DropBuffers() {
    std::vector<HTexture*> old;
    old.swap(buffers_);
    for (HTexture* b : old) b->Drop();
  }

  SwapChainDesc desc_;
  std::vector<HTexture*> buffers_;
  bool fullscreen_ = false;
  uint32_t presents_ = 0;
  uint32_t last_sync_ = 0;
  ModeDesc target_;
};

class HFactory final : public Impl<Factory> {
public:
  HFactory() : Impl("Factory") {}

  Result CreateSwapChain(Device* device, const SwapChainDesc& in, SwapChain** swap_chain) override {
    SwapChainDesc desc = in;
    const std::string detail = std::to_string(desc.mode.width) + "x" + std::to_string(desc.mode.height) + " " +
                               FormatName(desc.mode.format) + " buffers=" + std::to_string(desc.buffer_count) +
                               " samples=" + std::to_string(desc.sample.count) + "/" +
                               std::to_string(desc.sample.quality) + (desc.windowed ? " windowed" : " fullscreen");
    Result code;
    if (Fails("CreateSwapChain", &code)) return Refuse("CreateSwapChain", detail, code);
    if (device == nullptr || swap_chain == nullptr || !window::IsWindow(desc.window) || desc.buffer_count < 1 ||
        desc.buffer_count > 16 || desc.mode.format != Format::R8G8B8A8_UNORM || desc.sample.count < 1 ||
        (desc.sample.count > 1 && desc.sample.quality >= MultisampleLevels(desc.mode.format, desc.sample.count)))
      return Refuse("CreateSwapChain", detail, kInvalidArg);
    FillWindowSize(desc);
    auto* chain = new HSwapChain(desc);
    chain->fullscreen_ = !desc.windowed;
    *swap_chain = chain;
    Rec("CreateSwapChain", detail + " -> " + Name(chain));
    return kOk;
  }

  Result MakeWindowAssociation(window::WindowId window, uint32_t flags) override {
    const std::string detail = "window=" + std::to_string(window) + " flags=" + std::to_string(flags);
    Result code;
    if (Fails("MakeWindowAssociation", &code)) return Refuse("MakeWindowAssociation", detail, code);
    S().associations[window] = flags;
    Rec("MakeWindowAssociation", detail);
    return kOk;
  }
};

// ---- device -------------------------------------------------------------------------

class HDevice final : public Impl<Device> {
public:
  HDevice() : Impl("Device"), context_(new HContext(this)) { context_->ext_ = 0; }

  // The device and its immediate context go together, when neither has a
  // caller's reference left.
  void MaybeDestroy() override {
    if (ext_ != 0 || context_->ext_ != 0) return;
    HContext* context = context_;
    context->ClearBindings();
    delete context;
    delete this;
  }

  FeatureLevel GetFeatureLevel() const override { return FeatureLevel::Level11_0; }

  void GetImmediateContext(Context** context) override {
    context_->AddRef();
    *context = context_;
  }

  Result GetFactory(Factory** factory) override {
    Result code;
    if (Fails("GetFactory", &code)) return Refuse("GetFactory", "", code);
    auto* f = new HFactory;
    *factory = f;
    Rec("GetFactory", "-> " + Name(f));
    return kOk;
  }

  Result CheckMultisampleQualityLevels(Format format, uint32_t count, uint32_t* levels) override {
    const std::string detail = std::string(FormatName(format)) + " x" + std::to_string(count);
    Result code;
    *levels = 0;
    if (Fails("CheckMultisampleQualityLevels", &code)) return Refuse("CheckMultisampleQualityLevels", detail, code);
    *levels = MultisampleLevels(format, count);
    Rec("CheckMultisampleQualityLevels", detail + " -> " + std::to_string(*levels));
    return kOk;
  }

  Result CreateTexture2D(const Texture2DDesc& in, const SubresourceData* initial, Texture2D** texture) override {
    Texture2DDesc desc = in;
    const std::string detail = TextureText(desc);
    Result code;
    if (Fails("CreateTexture2D", &code)) return Refuse("CreateTexture2D", detail, code);
    const char* why = CheckTexture(desc, initial != nullptr);
    if (*why != '\0' || texture == nullptr) return Refuse("CreateTexture2D", detail + " (" + why + ")", kInvalidArg);
    auto* t = new HTexture(desc);
    if (initial != nullptr) {
      for (uint32_t sub = 0; sub < t->SubCount(); ++sub) {
        if (initial[sub].data == nullptr) continue;
        std::vector<uint8_t>& bytes = t->Bytes(sub);
        const auto* src = static_cast<const uint8_t*>(initial[sub].data);
        const size_t row = t->RowPitch(sub);
        for (uint32_t y = 0; y < t->Rows(sub); ++y)
          std::memcpy(bytes.data() + y * row, src + size_t{y} * initial[sub].row_pitch, row);
      }
    }
    *texture = t;
    Rec("CreateTexture2D", detail + " -> " + Name(t));
    return kOk;
  }

  Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Buffer** buffer) override {
    const std::string detail = std::to_string(desc.byte_width) + " bytes bind=" + BindText(desc.bind);
    Result code;
    if (Fails("CreateBuffer", &code)) return Refuse("CreateBuffer", detail, code);
    const char* why = CheckBuffer(desc, initial != nullptr);
    if (*why != '\0' || buffer == nullptr) return Refuse("CreateBuffer", detail + " (" + why + ")", kInvalidArg);
    auto* b = new HBuffer(desc);
    if (initial != nullptr && initial->data != nullptr) std::memcpy(b->Bytes(0).data(), initial->data, desc.byte_width);
    *buffer = b;
    Rec("CreateBuffer", detail + " -> " + Name(b));
    return kOk;
  }

  Result CreateRenderTargetView(Resource* resource, const RenderTargetViewDesc* in, RenderTargetView** view) override {
    const std::string detail = Name(resource);
    Result code;
    if (Fails("CreateRenderTargetView", &code)) return Refuse("CreateRenderTargetView", detail, code);
    HTexture* tex = AsTexture(resource);
    if (tex == nullptr || view == nullptr || (tex->desc_.bind & kBindRenderTarget) == 0)
      return Refuse("CreateRenderTargetView", detail, kInvalidArg);
    RenderTargetViewDesc desc;
    if (in != nullptr) desc = *in;
    else desc.dimension = tex->desc_.sample.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
    if (desc.format == Format::Unknown) desc.format = tex->desc_.format;
    if (!ViewFits(*tex, desc.format, desc.dimension) || desc.mip_slice >= tex->desc_.mip_levels ||
        IsDepthFormat(desc.format) || FormatBlockBytes(desc.format) != 0)
      return Refuse("CreateRenderTargetView", detail, kInvalidArg);
    auto* v = new HRenderTargetView("RenderTargetView", resource, desc);
    *view = v;
    Rec("CreateRenderTargetView", detail + " -> " + Name(v));
    return kOk;
  }

  Result CreateShaderResourceView(Resource* resource, const ShaderResourceViewDesc* in,
                                  ShaderResourceView** view) override {
    const std::string detail = Name(resource);
    Result code;
    if (Fails("CreateShaderResourceView", &code)) return Refuse("CreateShaderResourceView", detail, code);
    HTexture* tex = AsTexture(resource);
    if (tex == nullptr || view == nullptr || (tex->desc_.bind & kBindShaderResource) == 0)
      return Refuse("CreateShaderResourceView", detail, kInvalidArg);
    ShaderResourceViewDesc desc;
    if (in != nullptr) desc = *in;
    else desc.dimension = tex->desc_.sample.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
    if (desc.format == Format::Unknown) desc.format = tex->desc_.format;
    const uint32_t levels = tex->desc_.mip_levels;
    if (desc.mip_levels == UINT32_MAX && desc.most_detailed_mip < levels) desc.mip_levels = levels - desc.most_detailed_mip;
    if (!ViewFits(*tex, desc.format, desc.dimension) || IsDepthFormat(desc.format) ||
        desc.most_detailed_mip >= levels || desc.mip_levels == 0 ||
        desc.mip_levels > levels - desc.most_detailed_mip)
      return Refuse("CreateShaderResourceView", detail, kInvalidArg);
    auto* v = new HShaderResourceView("ShaderResourceView", resource, desc);
    *view = v;
    Rec("CreateShaderResourceView", detail + " -> " + Name(v));
    return kOk;
  }

  Result CreateDepthStencilView(Resource* resource, const DepthStencilViewDesc* in, DepthStencilView** view) override {
    const std::string detail = Name(resource);
    Result code;
    if (Fails("CreateDepthStencilView", &code)) return Refuse("CreateDepthStencilView", detail, code);
    HTexture* tex = AsTexture(resource);
    if (tex == nullptr || view == nullptr || (tex->desc_.bind & kBindDepthStencil) == 0)
      return Refuse("CreateDepthStencilView", detail, kInvalidArg);
    DepthStencilViewDesc desc;
    if (in != nullptr) desc = *in;
    else desc.dimension = tex->desc_.sample.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
    if (desc.format == Format::Unknown) desc.format = tex->desc_.format;
    if (!ViewFits(*tex, desc.format, desc.dimension) || !IsDepthFormat(desc.format) ||
        desc.mip_slice >= tex->desc_.mip_levels)
      return Refuse("CreateDepthStencilView", detail, kInvalidArg);
    auto* v = new HDepthStencilView("DepthStencilView", resource, desc);
    *view = v;
    Rec("CreateDepthStencilView", detail + " -> " + Name(v));
    return kOk;
  }

  Result CreateSamplerState(const SamplerDesc& desc, SamplerState** state) override {
    const std::string detail = "filter=" + std::to_string(static_cast<int>(desc.filter));
    Result code;
    if (Fails("CreateSamplerState", &code)) return Refuse("CreateSamplerState", detail, code);
    if (state == nullptr || desc.min_lod > desc.max_lod ||
        (desc.filter == Filter::Anisotropic && (desc.max_anisotropy < 1 || desc.max_anisotropy > 16)))
      return Refuse("CreateSamplerState", detail, kInvalidArg);
    return Made("CreateSamplerState", detail, new HState<SamplerState, SamplerDesc>("SamplerState", desc), state);
  }

  Result CreateBlendState(const BlendDesc& desc, BlendState** state) override {
    Result code;
    if (Fails("CreateBlendState", &code)) return Refuse("CreateBlendState", "", code);
    if (state == nullptr) return Refuse("CreateBlendState", "", kInvalidArg);
    return Made("CreateBlendState", "", new HState<BlendState, BlendDesc>("BlendState", desc), state);
  }

  Result CreateDepthStencilState(const DepthStencilDesc& desc, DepthStencilState** state) override {
    Result code;
    if (Fails("CreateDepthStencilState", &code)) return Refuse("CreateDepthStencilState", "", code);
    if (state == nullptr) return Refuse("CreateDepthStencilState", "", kInvalidArg);
    return Made("CreateDepthStencilState", "",
                new HState<DepthStencilState, DepthStencilDesc>("DepthStencilState", desc), state);
  }

  Result CreateRasterizerState(const RasterizerDesc& desc, RasterizerState** state) override {
    Result code;
    if (Fails("CreateRasterizerState", &code)) return Refuse("CreateRasterizerState", "", code);
    if (state == nullptr) return Refuse("CreateRasterizerState", "", kInvalidArg);
    return Made("CreateRasterizerState", "", new HState<RasterizerState, RasterizerDesc>("RasterizerState", desc),
                state);
  }

  Result CreateShader(Stage stage, const void* bytecode, size_t size, Shader** shader) override {
    const std::string detail = std::string(StageName(stage)) + " " + std::to_string(size) + " bytes";
    Result code;
    if (Fails("CreateShader", &code)) return Refuse("CreateShader", detail, code);
    const char* why = CheckProgram(stage, bytecode, size);
    if (*why != '\0' || shader == nullptr) return Refuse("CreateShader", detail + " (" + why + ")", kInvalidArg);
    return Made("CreateShader", detail, new HShader(stage, bytecode, size), shader);
  }

  Result CreateInputLayout(const InputElement* elements, uint32_t count, const void* bytecode, size_t size,
                           InputLayout** layout) override {
    const std::string detail = std::to_string(count) + " elements";
    Result code;
    if (Fails("CreateInputLayout", &code)) return Refuse("CreateInputLayout", detail, code);
    bool ok = elements != nullptr && count >= 1 && count <= 32 && layout != nullptr;
    for (uint32_t i = 0; ok && i < count; ++i)
      ok = elements[i].semantic != nullptr && FormatBytes(elements[i].format) != 0;
    if (!ok) return Refuse("CreateInputLayout", detail, kInvalidArg);
    const std::string why = CheckLayoutSources(elements, count, bytecode, size);
    if (!why.empty()) return Refuse("CreateInputLayout", detail + " (" + why + ")", kInvalidArg);
    auto* l = new HInputLayout(bytecode, size);
    for (uint32_t i = 0; i < count; ++i) {
      l->semantics_.push_back(elements[i].semantic);
      l->elements_.push_back(elements[i]);
    }
    for (uint32_t i = 0; i < count; ++i) l->elements_[i].semantic = l->semantics_[i].c_str();
    return Made("CreateInputLayout", detail, l, layout);
  }

private:
  static bool ViewFits(const HTexture& tex, Format format, ViewDimension dimension) {
    if (!ViewFormatFits(tex.desc_.format, format)) return false;
    return (dimension == ViewDimension::Texture2DMS) == (tex.desc_.sample.count > 1);
  }

  template <class P, class O>
  static Result Made(const char* call, const std::string& detail, O* object, P** out) {
    *out = object;
    RecLazy(call, [&] { return detail + (detail.empty() ? "-> " : " -> ") + Name(object); });
    return kOk;
  }

  HContext* context_;
};

void HContext::MaybeDestroy() { device_->MaybeDestroy(); }

}  // namespace

Result HeadlessCreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                            Context** context) {
  Result code;
  if (Fails("CreateDevice", &code)) return Refuse("CreateDevice", "", code);
  bool supported = levels == nullptr || level_count == 0;
  for (uint32_t i = 0; i < level_count && levels != nullptr; ++i) supported |= levels[i] == FeatureLevel::Level11_0;
  if (!supported) return Refuse("CreateDevice", "", kFail);
  auto* d = new HDevice;
  if (chosen != nullptr) *chosen = FeatureLevel::Level11_0;
  if (context != nullptr) d->GetImmediateContext(context);
  if (device != nullptr) {
    *device = d;
  } else {
    d->Release();
  }
  Rec("CreateDevice", "11.0 -> " + Name(d));
  return kOk;
}

namespace headless {

void Reset() { S().ResetControls(); }
void SetTracing(bool on) { S().tracing = on; }
const std::vector<TraceEntry>& Trace() { return S().trace; }
void ClearTrace() { S().trace.clear(); }

std::vector<std::string> TraceCalls() {
  std::vector<std::string> calls;
  for (const TraceEntry& e : S().trace) calls.push_back(e.call);
  return calls;
}

void FailCall(const std::string& call, uint32_t skip, uint32_t times, Result code) {
  FailRule rule;
  rule.skip = skip;
  rule.times = times;
  rule.code = code;
  S().failures[call] = rule;
}

void SetMultisampleLevels(uint32_t sample_count, uint32_t levels) { S().msaa_levels[sample_count] = levels; }

size_t LiveObjectCount() { return S().live.size(); }

std::string LiveObjectsText() {
  std::vector<const Tracked*> live(S().live.begin(), S().live.end());
  std::sort(live.begin(), live.end(), [](const Tracked* a, const Tracked* b) { return a->id_ < b->id_; });
  std::string text;
  for (const Tracked* t : live)
    text += "#" + std::to_string(t->id_) + " " + t->kind_ + " refs=" + std::to_string(t->ext_) +
            " held=" + std::to_string(t->internal_) + "\n";
  return text;
}

uint32_t ObjectId(const Object* object) {
  const Tracked* t = T(object);
  return t != nullptr ? t->id_ : 0;
}

bool IsLiveObject(uint32_t id) {
  for (const Tracked* t : S().live)
    if (t->id_ == id) return true;
  return false;
}

std::vector<uint8_t> Bytecode(const Object* object) {
  const auto* made = dynamic_cast<const HasCode*>(T(object));
  return made != nullptr ? made->code_ : std::vector<uint8_t>{};
}

std::vector<InputElement> LayoutElements(const InputLayout* layout) {
  const auto* l = dynamic_cast<const HInputLayout*>(T(layout));
  return l != nullptr ? l->elements_ : std::vector<InputElement>{};
}

uint32_t RefCount(const Object* object) {
  const Tracked* t = T(object);
  return t != nullptr ? t->ext_ : 0;
}

std::vector<uint8_t> Contents(Resource* resource, uint32_t subresource) {
  const Storage* store = StorageOf(resource);
  return store != nullptr ? store->Read(subresource) : std::vector<uint8_t>{};
}

Bindings ContextBindings(Context* context) {
  auto* c = context != nullptr ? dynamic_cast<HContext*>(context) : nullptr;
  return c != nullptr ? c->Snapshot() : Bindings{};
}

SwapChainState SwapChainInfo(SwapChain* swap_chain) {
  SwapChainState s;
  auto* chain = swap_chain != nullptr ? dynamic_cast<HSwapChain*>(swap_chain) : nullptr;
  if (chain == nullptr) return s;
  s.fullscreen = chain->fullscreen_;
  s.presents = chain->presents_;
  s.last_sync_interval = chain->last_sync_;
  s.desc = chain->desc_;
  s.target = chain->target_;
  return s;
}

uint32_t WindowAssociationFlags(window::WindowId window) {
  auto it = S().associations.find(window);
  return it != S().associations.end() ? it->second : 0;
}

}  // namespace headless

}  // namespace platform::gpu
