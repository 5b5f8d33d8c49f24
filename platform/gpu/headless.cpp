// Headless gpu backend: nothing is drawn, but every object keeps its
// description and contents, the context keeps what is bound (and keeps it
// alive), every call can be traced, and any call can be made to fail.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "platform/gpu/context_state.h"
#include "platform/gpu/device_rules.h"
#include "platform/gpu/gpu_backend.h"
#include "platform/gpu/ref_count.h"
#include "platform/gpu/shader_container.h"

namespace platform::gpu {
namespace {

// Implements the gpu interface in memory, so a program's gpu calls can run and be inspected
// without a graphics device. HeadlessCreateDevice makes a device with its one context; the device
// makes resources, views, states and shaders, and each object registers itself in one process-wide
// state for as long as it lives. A creating call first asks Fails for an injected failure, then
// checks its arguments, builds the object and traces the result. Context calls keep bindings in
// the ContextState base and change contents through Storage, which puts off clears and shares
// copied bytes. The functions in the headless namespace set failures and tracing before the calls
// of interest and read back traces, bindings and contents afterwards. No lock guards the shared
// state, so callers must keep their calls in order.
class Tracked;
class Storage;

// Repeats the first `unit` bytes over every whole unit of the buffer, with
// few copies: a screen-sized clear costs little even in checked builds.
void RepeatFirstUnit(std::vector<uint8_t>& bytes, size_t unit) {
  // Rounds down to whole units, so a trailing part of a unit is left as it was. The unit must not
  // be 0, and a buffer smaller than one unit is left alone.
  const size_t total = bytes.size() / unit * unit;
  if (total == 0) return;
  uint8_t* base = bytes.data();
  // The filled part doubles each round and the last copy is cut to fit. With a unit of 4 and 24
  // bytes the copies are 4, 8 and 8 bytes, taking filled from 4 to 8, 16 and 24. Source and target
  // never overlap, as memcpy requires, because a copy is at most as long as what is already
  // filled.
  for (size_t filled = unit; filled < total;) {
    const size_t copy = std::min(filled, total - filled);
    std::memcpy(base + filled, base, copy);
    filled += copy;
  }
}

// One injected failure: the first `skip` matching calls pass, the next `times` calls fail with
// `code`, and later ones pass again. With times left at 0 the rule fails nothing.
struct FailRule {
  uint32_t skip = 0;
  uint32_t times = 0;
  Result code = kFail;
  // Counts the calls that met this rule, passed or failed; together with `failed` it is the rule's
  // progress, which starts afresh when the rule is set again.
  uint32_t seen = 0;
  uint32_t failed = 0;
};

// Whether calls are traced: read by every call, so kept apart from the
// state, whose look-up is a call of its own.
bool g_tracing = false;

// The state shared by every device in the process. The controls and the trace can be reset at
// will; the two sets of live objects follow construction and destruction alone.
struct HeadlessState {
  std::vector<headless::TraceEntry> trace;
  // The transparent comparison std::less<> lets Fails look up a string_view without building a
  // std::string for each call.
  std::map<std::string, FailRule, std::less<>> failures;
  // Quality levels by sample count. A count with no entry is unsupported, which MultisampleLevels
  // reports as 0.
  std::map<uint32_t, uint32_t> msaa_levels;
  // Ordered by address, so a listing meant for people has to be sorted by id first.
  std::set<Tracked*> live;
  // The same objects as the program sees them, so that a pointer that may
  // be gone is looked up without reading it.
  std::unordered_set<const Object*> live_objects;
  std::map<window::WindowId, uint32_t> associations;
  uint32_t next_id = 1;

  // Leaves `live` and `live_objects` alone, because the objects in them still exist and will
  // unregister later. Ids start again from 1, so an object that outlives a reset can share its id
  // with a newer one; release objects first where ids matter. The tracing switch is kept outside
  // this struct and stays as it was.
  void ResetControls() {
    trace.clear();
    failures.clear();
    // The default is one quality level for 1, 2, 4 and 8 samples; this assignment also removes
    // counts a caller added.
    msaa_levels = {{1, 1}, {2, 1}, {4, 1}, {8, 1}};
    associations.clear();
    next_id = 1;
  }
};

// Never destroyed: objects a program leaks at exit still unregister safely.
HeadlessState& S() {
  // Built at the first call, so objects made during static initialization elsewhere find it ready,
  // with the default controls already set.
  static HeadlessState* const state = [] {
    auto* s = new HeadlessState;
    s->ResetControls();
    return s;
  }();
  return *state;
}

// ---- bookkeeping shared by every object ----------------------------------------

class Tracked : public RefCounted {
public:
  // Ids follow the order of creation, so the same run of calls after a reset gives the same ids in
  // the trace.
  explicit Tracked(const char* kind) : id_(S().next_id++), kind_(kind) { S().live.insert(this); }
  ~Tracked() override { S().live.erase(this); }

  // The contents of a texture or buffer; null for other objects.
  virtual Storage* GetStorage() { return nullptr; }

  uint32_t id_;
  // The pointer is kept, not the text, so it must outlive the object; the callers here pass string
  // literals.
  const char* kind_;
};

template <class I>
class Impl : public Counting<I, Tracked> {
public:
  template <class... A>
  explicit Impl(A&&... args) : Counting<I, Tracked>(std::forward<A>(args)...) {
    // The interface pointer can differ in value from the Tracked pointer of the same object, so
    // this set stores the form in which programs hold it. IsLive compares against exactly this
    // form.
    S().live_objects.insert(static_cast<const Object*>(this));
  }
  ~Impl() override { S().live_objects.erase(static_cast<const Object*>(this)); }
};

// The cast is unchecked: it holds for objects built on Impl, whose record is a Tracked. The object
// must still be alive; a pointer that may be gone belongs in IsLive instead.
Tracked* T(const Object* o) { return static_cast<Tracked*>(RecordOf(o)); }

// ---- trace and failures -----------------------------------------------------------

std::string Name(const Object* o) {
  // Gives the text by which trace entries name an object, such as #7, with \"null\" where there is
  // none, so callers can pass optional arguments straight in.
  const Tracked* t = T(o);
  return t != nullptr ? "#" + std::to_string(t->id_) : std::string("null");
}

// The caller has built `detail` before the switch is tested, so this suits rare calls; frequent
// ones use RecLazy.
void Rec(const char* call, const std::string& detail) {
  if (g_tracing) S().trace.push_back(headless::TraceEntry{call, detail});
}

// The hot calls build their detail only while the trace is on.
template <class F>
void RecLazy(const char* call, F&& detail) {
  if (g_tracing) S().trace.push_back(headless::TraceEntry{call, detail()});
}

// The cast to unsigned gives eight digits for codes with the top bit set too, and small values are
// padded: 5 becomes 0x00000005. The ten characters and the terminator fit the 16-byte buffer.
std::string Hex(Result r) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(r));
  return text;
}

// Tells whether this call is to fail by injection, and counts the call against its rule. It must
// run once per program call, since a second query would use up the skip or the failures early.
bool Fails(const char* call, Result* code) {
  // The common case, with no failures set, ends here without a search.
  if (S().failures.empty()) return false;
  auto it = S().failures.find(std::string_view(call));
  if (it == S().failures.end()) return false;
  FailRule& rule = it->second;
  ++rule.seen;
  // With skip 2 and times 1, calls 1 and 2 pass because seen is not yet above 2. Call 3 fails and
  // raises failed to 1, and call 4 passes because failed has reached times.
  if (rule.seen <= rule.skip || rule.failed >= rule.times) return false;
  ++rule.failed;
  *code = rule.code;
  // `code` is written on this path alone, so callers may read it only after a true result.
  return true;
}

// Every call that returns a result goes through here: an injected failure is
// traced and returned, a refusal likewise.
Result Refuse(const char* call, const std::string& detail, Result code) {
  // A refused call shows up in the trace as its usual detail followed by the code, so a failure
  // and a success of the same call can be told apart.
  Rec(call, detail + " -> " + Hex(code));
  return code;
}

// Names follow the order of the table, not of the bit values, so a back buffer's flags read SR|RT.
// Bits outside the table are left out, and \"none\" can therefore also mean that just such bits
// are set.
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

// The one source of multisample support: the device's query, texture creation and swap chain
// creation all ask here, so they agree with each other. Apart from Unknown, the format makes no
// difference.
uint32_t MultisampleLevels(Format format, uint32_t count) {
  if (format == Format::Unknown) return 0;
  auto it = S().msaa_levels.find(count);
  return it != S().msaa_levels.end() ? it->second : 0;
}

// ---- resources ---------------------------------------------------------------------

// A whole-subresource fill not yet written out: every unit (texel) of the
// bytes takes the unit's bytes where the mask is set.
struct PendingFill {
  uint32_t size = 0;  // bytes a unit; 0 when nothing is pending
  uint8_t unit[8] = {};
  // One entry per byte of the unit: nonzero where the fill replaces the byte, 0 where the old
  // contents stay.
  uint8_t mask[8] = {};

  // Also true for a size of 0, so it means something only while a fill is pending; both callers
  // make sure of that first.
  bool Whole() const {
    for (uint32_t i = 0; i < size; ++i)
      if (mask[i] == 0) return false;
    return true;
  }
};

// Contents of a resource by subresource; a subresource never written reads
// as zeros. Clears cost nothing until something reads: they are kept as a
// pending fill and written out by the first access to the bytes. Copies and
// resolves share the bytes until either side is written.
class Storage {
public:
  // What a reader sees is `bytes`, or zeros if null, with `fill` laid over it. Copying a Sub
  // copies the pointer and the pending fill but not the bytes themselves.
  struct Sub {
    std::shared_ptr<std::vector<uint8_t>> bytes;  // null: all zeros
    PendingFill fill;
    bool written = false;  // anything written, a clear included
  };

  virtual ~Storage() = default;
  virtual uint32_t SubCount() const = 0;
  virtual uint32_t RowPitch(uint32_t sub) const = 0;
  virtual uint32_t Rows(uint32_t sub) const = 0;
  virtual bool CpuAccess(uint32_t wanted) const = 0;
  virtual Usage GetUsage() const = 0;

  // The first factor is widened to size_t so that the product isn't cut to 32 bits.
  size_t SubBytes(uint32_t sub) const { return size_t{RowPitch(sub)} * Rows(sub); }

  // The bytes, the resource's own, with any pending fill written out.
  std::vector<uint8_t>& Bytes(uint32_t sub) { return Bytes(sub, SubCount(), SubBytes(sub)); }
  // The same, for a caller that knows the counts without asking.
  std::vector<uint8_t>& Bytes(uint32_t sub, uint32_t sub_count, size_t sub_bytes) {
    // The list grows on first access, so a resource that nobody touches costs no storage. The
    // caller must pass a valid `sub`, as it is not checked here.
    if (subs_.size() < sub_count) subs_.resize(sub_count);
    Sub& s = subs_[sub];
    // After this the bytes exist, have the right size and belong to this resource alone, so the
    // returned reference can be written. A later whole fill or copy into the subresource replaces
    // the vector, so fetch the reference again instead of keeping it.
    Settle(s, sub_bytes);
    // Set even if the caller only reads, since the bytes may be written through the reference.
    s.written = true;
    return *s.bytes;
  }
  // A copy of the contents; empty until something was written.
  std::vector<uint8_t> Read(uint32_t sub) {
    // Keeps the two empty cases apart: nothing written gives an empty vector, while a clear to
    // zero gives a full-sized vector of zeros.
    if (sub >= subs_.size() || !subs_[sub].written) return {};
    return Bytes(sub);
  }

  // Fills every unit of `size` bytes where `mask` is set, without touching
  // the bytes yet.
  void Fill(uint32_t sub, uint32_t size, const uint8_t* unit, const uint8_t* mask) {
    Sub& s = At(sub);
    const size_t total = SubBytes(sub);
    // One pending fill can hold one unit size, so an older fill of another size is written out
    // first.
    if (s.fill.size != 0 && s.fill.size != size) Settle(s, total);
    PendingFill& f = s.fill;
    f.size = size;
    // Merges into the pending fill: a later fill wins byte by byte, and bytes it leaves out keep
    // the earlier fill's value. A depth clear followed by a stencil clear thus becomes one fill
    // covering bytes 0 to 4. `size` may be at most 8, the length of the arrays.
    for (uint32_t i = 0; i < size; ++i) {
      if (mask[i] == 0) continue;
      f.unit[i] = unit[i];
      f.mask[i] = 1;
    }
    s.written = true;
    // Bytes that a whole fill covers need not be kept.
    if (f.Whole() && total % size == 0) s.bytes.reset();
  }
  // The first unit's bytes as a reader would see them now.
  void FirstUnit(uint32_t sub, uint32_t size, uint8_t* out) {
    // Peeks without settling, so a pending clear stays pending. Bytes that neither the contents
    // nor a fill supply read as zero.
    std::memset(out, 0, size);
    if (sub >= subs_.size()) return;
    const Sub& s = subs_[sub];
    // The fill goes on after the stored bytes because it is the newer of the two.
    if (s.bytes != nullptr) std::memcpy(out, s.bytes->data(), std::min<size_t>(size, s.bytes->size()));
    for (uint32_t i = 0; i < s.fill.size && i < size; ++i)
      if (s.fill.mask[i] != 0) out[i] = s.fill.unit[i];
  }

  // Takes another resource's subresource as it stands: shared until written.
  void Share(uint32_t sub, const Sub& from) { At(sub) = from; }

  // May be shorter than SubCount(); an index past its end stands for a subresource never written.
  std::vector<Sub> subs_;

private:
  // Sizes the list for all subresources at once, so later calls for the same resource don't move
  // the entries.
  Sub& At(uint32_t sub) {
    if (subs_.size() < SubCount()) subs_.resize(SubCount());
    return subs_[sub];
  }

  // Makes the bytes the subresource's own and of its size, and writes any
  // pending fill into them.
  static void Settle(Sub& s, size_t size) {
    // Three cases: missing or wrongly sized bytes are replaced by zeros, shared bytes are copied,
    // and bytes held here alone are kept. The copy is what stops a write to one resource from
    // showing in another that shares its bytes after a copy or resolve.
    if (s.bytes == nullptr || s.bytes->size() != size)
      s.bytes = std::make_shared<std::vector<uint8_t>>(size, 0);
    else if (s.bytes.use_count() > 1)
      s.bytes = std::make_shared<std::vector<uint8_t>>(*s.bytes);
    // The fill must be applied after the bytes have become this resource's own, or it would also
    // change the other holders' bytes.
    if (s.fill.size == 0) return;
    WriteFill(*s.bytes, s.fill);
    // Clearing the fill keeps it from being applied again over later writes.
    s.fill = PendingFill{};
  }

  static void WriteFill(std::vector<uint8_t>& bytes, const PendingFill& f) {
    // The size is nonzero here, as Settle returns early without a pending fill. Bytes after the
    // last whole unit are not touched.
    const size_t units = bytes.size() / f.size;
    if (units == 0) return;
    uint8_t* p = bytes.data();
    // A fill with no gaps can copy the first unit over the rest; one with gaps has to go byte by
    // byte to leave the unmasked bytes, such as the depth under a stencil clear.
    if (f.Whole()) {
      std::memcpy(p, f.unit, f.size);
      RepeatFirstUnit(bytes, f.size);
      return;
    }
    for (size_t i = 0; i < units; ++i, p += f.size)
      for (uint32_t b = 0; b < f.size; ++b)
        if (f.mask[b] != 0) p[b] = f.unit[b];
  }
};

// Null both for a null resource and for an object without contents, so callers need a single test.
Storage* StorageOf(Resource* r) {
  Tracked* t = T(r);
  return t != nullptr ? t->GetStorage() : nullptr;
}

// Subresources are numbered slice by slice: index = slice * mip_levels + mip. The same object
// serves as interface, counted record and storage, and GetStorage leads from the record to the
// storage.
class HTexture final : public Impl<Texture2D>, public Storage {
public:
  explicit HTexture(const Texture2DDesc& desc) : Impl("Texture2D"), desc_(desc) {}
  ResourceKind Kind() const override { return ResourceKind::Texture2D; }
  void GetDesc(Texture2DDesc* desc) const override { *desc = desc_; }
  uint32_t SubCount() const override { return desc_.mip_levels * desc_.array_size; }
  // The remainder gives the mip level whatever the slice. With a width of 20 and 3 levels, index 5
  // is mip 2 of slice 1, 20 >> 2 = 5 wide. Narrow textures stop at 1 instead of reaching 0.
  uint32_t MipWidth(uint32_t sub) const { return std::max(1u, desc_.width >> (sub % desc_.mip_levels)); }
  uint32_t MipHeight(uint32_t sub) const { return std::max(1u, desc_.height >> (sub % desc_.mip_levels)); }
  uint32_t RowPitch(uint32_t sub) const override { return RowPitchOf(desc_.format, MipWidth(sub)); }
  uint32_t Rows(uint32_t sub) const override { return RowCountOf(desc_.format, MipHeight(sub)); }
  // All the wanted bits must be present, so a request to read and write fails on a resource that
  // allows just one of them.
  bool CpuAccess(uint32_t wanted) const override { return (desc_.cpu_access & wanted) == wanted; }
  Usage GetUsage() const override { return desc_.usage; }
  Storage* GetStorage() override { return this; }

  Texture2DDesc desc_;
};

// Treated as one subresource with a single row of byte_width bytes, which lets Map, copies and
// fills share the code used for textures.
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

// The result is null for a buffer as well as for a null pointer, so one test of it covers both in
// the callers.
HTexture* AsTexture(Object* o) { return o != nullptr ? dynamic_cast<HTexture*>(o) : nullptr; }

// Mips, array size and samples appear only where they differ from a plain single-level,
// single-sample texture, which keeps common trace lines short.
std::string TextureText(const Texture2DDesc& d) {
  std::string text = std::to_string(d.width) + "x" + std::to_string(d.height) + " " + FormatName(d.format);
  if (d.mip_levels != 1) text += " mips=" + std::to_string(d.mip_levels);
  if (d.array_size != 1) text += " array=" + std::to_string(d.array_size);
  if (d.sample.count != 1 || d.sample.quality != 0)
    text += " samples=" + std::to_string(d.sample.count) + "/" + std::to_string(d.sample.quality);
  return text + " bind=" + BindText(d.bind);
}

// ---- views and states -------------------------------------------------------------

template <class I, class D>
class HView final : public Impl<I> {
public:
  // The view takes an internal hold, not a caller's reference, so the resource outlives its views
  // without changing the count that RefCount reports. `resource` must not be null; the device
  // checks this before building a view.
  HView(const char* kind, Resource* resource, const D& desc) : Impl<I>(kind), resource_(resource), desc_(desc) {
    HoldObject(resource_);
  }
  ~HView() override { DropObject(resource_); }
  // The caller gets a reference of its own and has to release it, apart from the hold the view
  // keeps.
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

// Serves the sampler, blend, depth-stencil and rasterizer states, which here are no more than
// their descriptions.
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
  // Copies the code, so the caller may free its buffer once the create call returns. Bytecode()
  // finds this base by dynamic_cast, whatever the interface of the object.
  HasCode(const void* code, size_t size)
      : code_(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size) {}
  virtual ~HasCode() = default;
  std::vector<uint8_t> code_;
};

class HShader final : public Impl<Shader>, public HasCode {
public:
  HShader(const void* code, size_t size) : Impl("Shader"), HasCode(code, size) {}
};

class HInputLayout final : public Impl<InputLayout>, public HasCode {
public:
  HInputLayout(const void* code, size_t size) : Impl("InputLayout"), HasCode(code, size) {}
  // Owns the semantic names; the elements' `semantic` pointers lead into these strings, so the
  // vector must not change once they are set.
  std::vector<std::string> semantics_;
  std::vector<InputElement> elements_;
};

// ---- context --------------------------------------------------------------------

class HDevice;

// The ContextState base stores the bindings, given HoldObject and DropObject to keep bound objects
// alive. The methods here first update that state and then trace it, so a trace names what is
// bound after the call.
class HContext final : public Impl<Context>, public ContextState<&HoldObject, &DropObject> {
public:
  explicit HContext(HDevice* device) : Impl("Context"), device_(device) {}
  ~HContext() override { ClearBindings(); }

  // Passed on to the device, because neither of the two may be destroyed while a caller still
  // holds the other.
  void MaybeDestroy() override;

  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth) override {
    SetRenderTargets(count, views, depth);
    RecLazy("OMSetRenderTargets", [&] {
      std::string detail;
      for (uint32_t i = 0; i < count && i < 8; ++i) detail += Name(render_targets_[i]) + " ";
      return detail + "depth=" + Name(depth);
    });
  }

  void OMSetBlendState(BlendState* state, const float factor[4], uint32_t sample_mask) override {
    SetBlend(state, factor, sample_mask);
    RecLazy("OMSetBlendState", [&] { return Name(state); });
  }

  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencil_ref) override {
    SetDepthStencil(state, stencil_ref);
    RecLazy("OMSetDepthStencilState", [&] { return Name(state) + " ref=" + std::to_string(stencil_ref); });
  }

  void RSSetState(RasterizerState* state) override {
    Bind(rasterizer_, state);
    RecLazy("RSSetState", [&] { return Name(state); });
  }

  void RSSetViewports(uint32_t count, const Viewport* viewports) override {
    SetViewports(count, viewports);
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
    SetScissors(count, rects);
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
    SetVertexBuffers(slot, count, buffers, strides, offsets);
    RecLazy("IASetVertexBuffers", [&] {
      std::string detail = "slot=" + std::to_string(slot);
      // The same limit as the last slot guards the state arrays, so an overlong request is traced
      // up to that slot and no further.
      for (uint32_t i = 0; i < count && slot + i < kMaxVertexBuffers; ++i)
        detail += " " + Name(vertex_buffers_[slot + i]) + " stride=" + std::to_string(strides_[slot + i]) +
                  " offset=" + std::to_string(offsets_[slot + i]);
      return detail;
    });
  }

  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override {
    SetIndexBuffer(buffer, format, offset);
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
    SetResources(stage, slot, count, views);
    RecLazy("SetShaderResources", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxResources; ++i)
        detail += " " + Name(resources_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void SetSamplers(Stage stage, uint32_t slot, uint32_t count, SamplerState* const* samplers) override {
    SetSamplerStates(stage, slot, count, samplers);
    RecLazy("SetSamplers", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxSamplers; ++i)
        detail += " " + Name(samplers_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void SetConstantBuffers(Stage stage, uint32_t slot, uint32_t count, Buffer* const* buffers) override {
    SetBuffers(stage, slot, count, buffers);
    RecLazy("SetConstantBuffers", [&] {
      std::string detail = std::string(StageName(stage)) + " slot=" + std::to_string(slot);
      for (uint32_t i = 0; i < count && slot + i < kMaxConstantBuffers; ++i)
        detail += " " + Name(constant_buffers_[static_cast<int>(stage)][slot + i]);
      return detail;
    });
  }

  void ClearRenderTargetView(RenderTargetView* view, const float rgba[4]) override {
    // Traced before the checks, so a clear of a null view or of an unhandled format still appears
    // in the trace while leaving the contents as they were.
    RecLazy("ClearRenderTargetView", [&] {
      char text[80];
      std::snprintf(text, sizeof(text), " (%g %g %g %g)", rgba[0], rgba[1], rgba[2], rgba[3]);
      return Name(view) + text;
    });
    auto* v = view != nullptr ? static_cast<HRenderTargetView*>(view) : nullptr;
    HTexture* tex = v != nullptr ? AsTexture(v->resource_) : nullptr;
    if (tex == nullptr || tex->desc_.format != Format::R8G8B8A8_UNORM) return;
    uint8_t pixel[4];
    // Values are clamped to 0..1 and rounded: 0.5 gives 127.5 and so 128, while 1.5 is held at
    // 255.
    for (int i = 0; i < 4; ++i)
      pixel[i] = static_cast<uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
    static constexpr uint8_t kAll[4] = {1, 1, 1, 1};
    // Clears the view's mip in each array slice. With 3 mip levels and mip_slice 2, slice 1 is
    // subresource 5. The fill is merely recorded, so clearing a large target is cheap.
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice)
      tex->Fill(slice * tex->desc_.mip_levels + v->desc_.mip_slice, 4, pixel, kAll);
  }

  void ClearDepthStencilView(DepthStencilView* view, uint32_t flags, float depth, uint8_t stencil) override {
    RecLazy("ClearDepthStencilView", [&] {
      char text[64];
      std::snprintf(text, sizeof(text), " flags=%u depth=%g stencil=%u", flags, depth, stencil);
      return Name(view) + text;
    });
    auto* v = view != nullptr ? static_cast<HDepthStencilView*>(view) : nullptr;
    HTexture* tex = v != nullptr ? AsTexture(v->resource_) : nullptr;
    if (tex == nullptr || tex->desc_.format != Format::D32_FLOAT_S8X24_UINT) return;
    // Clearing both parts at once may mark the unused bytes too, which makes the fill whole and
    // lets the old contents be dropped.
    const bool both = (flags & (kClearDepth | kClearStencil)) == (kClearDepth | kClearStencil);
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice) {
      const uint32_t sub = slice * tex->desc_.mip_levels + v->desc_.mip_slice;
      // Each texel: the depth, the stencil byte and three unused bytes,
      // which nothing writes: a whole clear repeats the first texel's.
      uint8_t texel[8];
      uint8_t mask[8] = {};
      // Loads the present first texel so that the unused bytes carry a defined value when the
      // whole texel is marked below. A part not being cleared is left out of the mask, so its
      // value here has no effect.
      tex->FirstUnit(sub, 8, texel);
      if (both) std::fill(std::begin(mask), std::end(mask), uint8_t{1});
      if ((flags & kClearDepth) != 0) {
        std::memcpy(texel, &depth, 4);
        std::fill(mask, mask + 4, uint8_t{1});
      }
      if ((flags & kClearStencil) != 0) {
        texel[4] = stencil;
        mask[4] = 1;
      }
      tex->Fill(sub, 8, texel, mask);
    }
  }

  void Draw(uint32_t vertex_count, uint32_t first_vertex) override {
    RecLazy("Draw", [&] { return std::to_string(vertex_count) + " from " + std::to_string(first_vertex); });
  }

  void DrawIndexed(uint32_t index_count, uint32_t first_index, int32_t base_vertex) override {
    RecLazy("DrawIndexed", [&] {
      return std::to_string(index_count) + " from " + std::to_string(first_index) + " base " +
             std::to_string(base_vertex);
    });
  }

  void UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data, uint32_t row_pitch,
                         uint32_t) override {
    // Buffers take most updates (constants and vertices at every draw):
    // their record is reached without the look-ups a texture needs.
    if (resource != nullptr && resource->Kind() == ResourceKind::Buffer) {
      // The cast goes down by way of Buffer, whose kind was just tested. It is a static cast, so
      // it relies on buffers of this device being HBuffer objects.
      UpdateBuffer(static_cast<HBuffer*>(static_cast<Buffer*>(resource)), sub, box, data);
      return;
    }
    Storage* store = StorageOf(resource);
    auto detail = [&] { return Name(resource) + " sub=" + std::to_string(sub); };
    // Immutable and dynamic resources are turned away: contents of the first are fixed at
    // creation, and the second are written through Map. The call returns no result, so a refusal
    // shows only as \"refused\" in the trace.
    if (store == nullptr || data == nullptr || sub >= store->SubCount() || store->GetUsage() == Usage::Immutable ||
        store->GetUsage() == Usage::Dynamic) {
      RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
      return;
    }
    std::vector<uint8_t>& bytes = store->Bytes(sub);
    const auto* src = static_cast<const uint8_t*>(data);
    // Holds because buffers have already left through UpdateBuffer and the store is known to
    // exist, which leaves textures.
    auto* tex = static_cast<HTexture*>(resource);
    const Format format = tex->desc_.format;
    Box area;
    if (!rules::TextureUpdateArea(format, tex->MipWidth(sub), tex->MipHeight(sub), box, &area)) {
      RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
      return;
    }
    const uint32_t pitch = store->RowPitch(sub);
    // Byte offsets come from the pitch of a row that ends at each edge. For four-byte texels with
    // left 2 and right 5, skip is 8 and row_bytes is 20 - 8 = 12.
    const size_t skip = RowPitchOf(format, area.left);
    const size_t row_bytes = RowPitchOf(format, area.right) - skip;
    const uint32_t first = FormatBlockBytes(format) != 0 ? area.top / 4 : area.top;
    const uint32_t rows = RowCountOf(format, area.bottom) - first;
    // `data` points at the first texel of the area, not of the texture, so the source starts at
    // offset 0 and moves by the caller's pitch, while the target moves by the texture's own.
    for (uint32_t y = 0; y < rows; ++y)
      std::memcpy(bytes.data() + size_t{first + y} * pitch + skip, src + size_t{y} * row_pitch, row_bytes);
    RecLazy("UpdateSubresource", [&] { return detail() + " rows=" + std::to_string(rows); });
  }

  // Traces under the name UpdateSubresource, since that is the call the program made. The row
  // pitch is not passed on, as a buffer is a single row.
  void UpdateBuffer(HBuffer* buffer, uint32_t sub, const Box* box, const void* data) {
    const BufferDesc& desc = buffer->desc_;
    auto detail = [&] { return Name(static_cast<Buffer*>(buffer)) + " sub=" + std::to_string(sub); };
    if (data == nullptr || sub >= 1 || desc.usage == Usage::Immutable || desc.usage == Usage::Dynamic) {
      RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
      return;
    }
    // Passes the counts that are known for a buffer, which avoids the virtual calls behind the
    // shorter form of Bytes.
    std::vector<uint8_t>& bytes = buffer->Bytes(0, 1, desc.byte_width);
    // A box may name part of any buffer, a constant buffer too, as devices
    // with partial constant updates allow.
    uint32_t left = 0, right = 0;
    if (!rules::BufferUpdateRange(desc.byte_width, box, &left, &right)) {
      RecLazy("UpdateSubresource", [&] { return detail() + " refused"; });
      return;
    }
    // `data` is the source for `left`, not for the start of the buffer: a box of 16..32 takes the
    // first 16 bytes of `data`.
    std::memcpy(bytes.data() + left, data, right - left);
    RecLazy("UpdateSubresource", [&] {
      return detail() + (box != nullptr ? " box=" + std::to_string(left) + ".." + std::to_string(right)
                                        : " bytes=" + std::to_string(right - left));
    });
  }

  void CopyResource(Resource* destination, Resource* source) override {
    auto detail = [&] { return Name(destination) + " <- " + Name(source); };
    Storage* dst = StorageOf(destination);
    Storage* src = StorageOf(source);
    // The null tests must come first, as the later terms use both pointers. Copying a resource
    // onto itself is refused.
    bool same = dst != nullptr && src != nullptr && dst != src && destination->Kind() == source->Kind() &&
                dst->SubCount() == src->SubCount();
    // Each pair of subresources must match in size, because the copy below hands over the bytes
    // without converting or cutting them.
    for (uint32_t i = 0; same && i < dst->SubCount(); ++i) same = dst->SubBytes(i) == src->SubBytes(i);
    if (HTexture* t = AsTexture(destination); same && t != nullptr)
      same = rules::TexturesCopyable(t->desc_, AsTexture(source)->desc_);
    if (!same || dst->GetUsage() == Usage::Immutable) {
      RecLazy("CopyResource", [&] { return detail() + " refused"; });
      return;
    }
    // Copies the list of subresources, not the bytes: pending fills come along, and the bytes are
    // shared until Settle separates them. Copying from a source never written leaves the
    // destination unwritten too.
    dst->subs_ = src->subs_;
    RecLazy("CopyResource", detail);
  }

  void ResolveSubresource(Resource* destination, uint32_t dst_sub, Resource* source, uint32_t src_sub,
                          Format format) override {
    auto detail = [&] { return Name(destination) + " <- " + Name(source) + " " + FormatName(format); };
    HTexture* dst = AsTexture(destination);
    HTexture* src = AsTexture(source);
    if (dst == nullptr || src == nullptr || !rules::ResolveFits(dst->desc_, dst_sub, src->desc_, src_sub)) {
      RecLazy("ResolveSubresource", [&] { return detail() + " refused"; });
      return;
    }
    // The sizes agree: the destination takes the source's contents, zeros
    // where it has none.
    Storage::Sub taken;
    // For a source never written, `taken` stays at its default of null bytes, which read as zeros.
    // It is then marked as written, so Contents gives the destination's full size instead of an
    // empty result.
    if (src_sub < src->subs_.size() && src->subs_[src_sub].written) taken = src->subs_[src_sub];
    taken.written = true;
    dst->Share(dst_sub, taken);
    RecLazy("ResolveSubresource", detail);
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
    // The end is the view's last level but never beyond the texture's. A view of 3 levels from mip
    // 1 in a texture of 3 levels gives last = 3, so just mip 2 is made.
    const uint32_t last = std::min(levels, first + v->desc_.mip_levels);
    // Levels must go in rising order, because each is made from the one just written above it. The
    // view's first level is the source and stays unchanged.
    for (uint32_t slice = 0; slice < tex->desc_.array_size; ++slice)
      for (uint32_t mip = first + 1; mip < last; ++mip) HalveInto(*tex, slice * levels + mip - 1, slice * levels + mip);
    Rec("GenerateMips", Name(view));
  }

  // Each pixel of the smaller level is the rounded mean of the 2 x 2 pixels
  // above it; a side of 1 repeats its one pixel.
  static void HalveInto(HTexture& tex, uint32_t from, uint32_t to) {
    // The two calls to Bytes write out any pending clear first, so mips made right after a clear
    // get the cleared colour.
    const std::vector<uint8_t> src = tex.Bytes(from);
    std::vector<uint8_t>& dst = tex.Bytes(to);
    const uint32_t sw = tex.MipWidth(from), sh = tex.MipHeight(from);
    const uint32_t dw = tex.MipWidth(to), dh = tex.MipHeight(to);
    for (uint32_t y = 0; y < dh; ++y) {
      for (uint32_t x = 0; x < dw; ++x) {
        // Clamping to the last pixel covers sides of 1: with sw = 1 both columns are 0. With sw =
        // 5 the target is 2 wide and reads columns 0 to 3.
        const uint32_t x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
        const uint32_t y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
        for (uint32_t c = 0; c < 4; ++c) {
          // Adding 2 before the division rounds to nearest: 1, 2, 2, 2 sum to 7, and (7 + 2) / 4
          // gives 2 where plain division would give 1.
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
    // Injection comes before the argument checks, so a planned failure returns its own code even
    // when the arguments are wrong as well.
    if (Fails("Map", &code)) return Refuse("Map", detail, code);
    Storage* store = StorageOf(resource);
    const uint32_t wanted = rules::MapAccess(kind);
    if (store == nullptr || mapped == nullptr || sub >= store->SubCount() || !store->CpuAccess(wanted))
      return Refuse("Map", detail, kInvalidArg);
    // Points straight into the stored bytes, so what the program writes there needs no further
    // step at Unmap. The old contents are still present for whichever map kind is asked for.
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

  // Copies bare pointers and takes no references, so the result is good for comparing and for
  // looking at objects known to be alive. For vertex buffers only slot 0 is reported.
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
};

// ---- swap chain and factory --------------------------------------------------------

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
  // Turns the new object's caller reference into a hold by the chain. ResizeBuffers relies on
  // these exact counts, 0 and 1, to recognise a buffer that nobody else uses.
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
    // The reference belongs to the caller, and while it is held ResizeBuffers refuses to run.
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
    // A reference from GetBuffer, a view on the buffer or a binding of it raises one of the
    // counts, so the program must let go of all of these first. The test runs before anything
    // changes, so after a refusal the old buffers remain usable.
    for (HTexture* b : buffers_)
      if (b->ext_ != 0 || b->internal_ != 1) return Refuse("ResizeBuffers", detail, kInvalidCall);
    // Must come before MakeBuffers, which builds from desc_, and before DropBuffers, so that
    // refused arguments leave the chain with its buffers.
    if (!rules::ResizeSwapChainDesc(desc_, count, width, height, format, flags))
      return Refuse("ResizeBuffers", detail, kInvalidArg);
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
    // The member is emptied before the buffers are dropped, so it holds no pointer to a buffer
    // that is already gone.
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
    if (device == nullptr || swap_chain == nullptr ||
        !rules::CheckSwapChain(desc, MultisampleLevels(desc.mode.format, desc.sample.count)))
      return Refuse("CreateSwapChain", detail, kInvalidArg);
    // `detail` was built earlier, so the trace shows the size the program asked for, while the
    // chain and its buffers use the size as filled in.
    rules::FillWindowSize(desc);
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
    // A later call for the same window replaces the earlier flags.
    S().associations[window] = flags;
    Rec("MakeWindowAssociation", detail);
    return kOk;
  }
};

// ---- device -------------------------------------------------------------------------

class HDevice final : public Impl<Device> {
public:
  // The context starts without a caller's reference; otherwise MaybeDestroy would wait for a
  // release that nobody owes. The context keeps a plain pointer back to the device, which is
  // enough because they are destroyed together.
  HDevice() : Impl("Device"), context_(new HContext(this)) { context_->ext_ = 0; }

  // The device and its immediate context go together, when neither has a
  // caller's reference left.
  void MaybeDestroy() override {
    // Reached from the device and, by way of HContext::MaybeDestroy, from the context. Whichever
    // gives up its last caller reference second gets past this line.
    if (ext_ != 0 || context_->ext_ != 0) return;
    HContext* context = context_;
    // Gives up the holds on bound objects while device and context are both still whole. After the
    // deletes nothing may touch a member, so `delete this` has to stay last.
    context->ClearBindings();
    delete context;
    delete this;
  }


  // Hands out the same context each time with one more reference; a caller that keeps it keeps the
  // device alive too.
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
    // The output was set to 0 beforehand, so a caller that ignores the result of a failed query
    // sees the format as unsupported.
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
    const char* why = rules::CheckTexture(desc, initial != nullptr, MultisampleLevels(desc.format, desc.sample.count));
    // An empty string from the check means the description is accepted; otherwise its words go
    // into the trace as the reason.
    if (*why != '\0' || texture == nullptr) return Refuse("CreateTexture2D", detail + " (" + why + ")", kInvalidArg);
    auto* t = new HTexture(desc);
    if (initial != nullptr) {
      for (uint32_t sub = 0; sub < t->SubCount(); ++sub) {
        // `initial` must hold one entry per subresource. An entry without data leaves its
        // subresource unwritten: it reads as zeros when mapped, and Contents gives an empty vector
        // for it.
        if (initial[sub].data == nullptr) continue;
        std::vector<uint8_t>& bytes = t->Bytes(sub);
        const auto* src = static_cast<const uint8_t*>(initial[sub].data);
        const size_t row = t->RowPitch(sub);
        // Rows are copied one by one because the caller's pitch may be wider than the texture's
        // own; just `row` bytes are taken from each.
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
    const char* why = rules::CheckBuffer(desc, initial != nullptr);
    if (*why != '\0' || buffer == nullptr) return Refuse("CreateBuffer", detail + " (" + why + ")", kInvalidArg);
    auto* b = new HBuffer(desc);
    // Reads byte_width bytes from the caller's data, which must be at least that long. Without
    // data the buffer stays unwritten.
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
    RenderTargetViewDesc desc;
    // The rules function completes `desc` from the texture and the optional request, so `in` may
    // be null and the view always stores a full description. A buffer fails here as well, since
    // AsTexture gives null for it.
    if (tex == nullptr || view == nullptr || !rules::CompleteRenderTargetView(tex->desc_, in, &desc))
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
    ShaderResourceViewDesc desc;
    if (tex == nullptr || view == nullptr || !rules::CompleteShaderResourceView(tex->desc_, in, &desc))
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
    DepthStencilViewDesc desc;
    if (tex == nullptr || view == nullptr || !rules::CompleteDepthStencilView(tex->desc_, in, &desc))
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
    if (state == nullptr || !rules::CheckSampler(desc))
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
    const char* why = rules::CheckProgram(stage, bytecode, size);
    if (*why != '\0' || shader == nullptr) return Refuse("CreateShader", detail + " (" + why + ")", kInvalidArg);
    return Made("CreateShader", detail, new HShader(bytecode, size), shader);
  }

  Result CreateInputLayout(const InputElement* elements, uint32_t count, const void* bytecode, size_t size,
                           InputLayout** layout) override {
    const std::string detail = std::to_string(count) + " elements";
    Result code;
    if (Fails("CreateInputLayout", &code)) return Refuse("CreateInputLayout", detail, code);
    if (layout == nullptr || !rules::CheckLayoutElements(elements, count)) return Refuse("CreateInputLayout", detail, kInvalidArg);
    // Runs after the element check, and its reason for a refusal goes into the trace; an empty
    // string means accepted.
    const std::string why = rules::CheckLayoutSources(elements, count, bytecode, size);
    if (!why.empty()) return Refuse("CreateInputLayout", detail + " (" + why + ")", kInvalidArg);
    auto* l = new HInputLayout(bytecode, size);
    for (uint32_t i = 0; i < count; ++i) {
      l->semantics_.push_back(elements[i].semantic);
      l->elements_.push_back(elements[i]);
    }
    // A separate loop, run once semantics_ has reached its final size: growing the vector moves
    // the strings, and short strings keep their characters inside themselves, so pointers taken
    // earlier would be left dangling.
    for (uint32_t i = 0; i < count; ++i) l->elements_[i].semantic = l->semantics_[i].c_str();
    return Made("CreateInputLayout", detail, l, layout);
  }

private:
  template <class P, class O>
  static Result Made(const char* call, const std::string& detail, O* object, P** out) {
    *out = object;
    // Traces after the object has been handed out; the extra test only avoids a leading space for
    // calls that have no detail.
    RecLazy(call, [&] { return detail + (detail.empty() ? "-> " : " -> ") + Name(object); });
    return kOk;
  }

  HContext* context_;
};

// Defined here because it needs the full HDevice, which was just a forward declaration where
// HContext was written.
void HContext::MaybeDestroy() { device_->MaybeDestroy(); }

}  // namespace

Result HeadlessCreateDevice(const FeatureLevel* levels, uint32_t level_count, Device** device, FeatureLevel* chosen,
                            Context** context) {
  Result code;
  if (Fails("CreateDevice", &code)) return Refuse("CreateDevice", "", code);
  // Without a list of levels the caller accepts what there is. With one, 11.0 must be in it, at
  // whatever position, as it is the one level offered.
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

// Call it between independent runs, when earlier objects have been released, so that ids count
// from 1 without repeats.
void Reset() { S().ResetControls(); }
void SetTracing(bool on) { g_tracing = on; }
// A reference to the live list: later traced calls add to it and may move its entries, so copy
// what has to last.
const std::vector<TraceEntry>& Trace() { return S().trace; }
void ClearTrace() { S().trace.clear(); }

// The names alone, in call order, for checks that care about the sequence but not the arguments.
std::vector<std::string> TraceCalls() {
  std::vector<std::string> calls;
  for (const TraceEntry& e : S().trace) calls.push_back(e.call);
  return calls;
}

// Replaces an earlier rule for the same call together with its counts. `call` must match the name
// the method passes to Fails, such as CreateTexture2D; another name is stored but has no effect.
void FailCall(const std::string& call, uint32_t skip, uint32_t times, Result code) {
  FailRule rule;
  rule.skip = skip;
  rule.times = times;
  rule.code = code;
  S().failures[call] = rule;
}

// Passing 0 for `levels` makes the sample count unsupported. Resources that already exist are not
// affected.
void SetMultisampleLevels(uint32_t sample_count, uint32_t levels) { S().msaa_levels[sample_count] = levels; }

// Counts internal objects as well: a device brings its context, so a fresh one counts as 2, and a
// swap chain with 2 buffers adds 3.
size_t LiveObjectCount() { return S().live.size(); }

std::string LiveObjectsText() {
  std::vector<const Tracked*> live(S().live.begin(), S().live.end());
  // Sorted by id, so the text follows the order of creation and doesn't depend on addresses. In
  // it, refs are the callers' references and held the internal holds by views, bindings or a swap
  // chain.
  std::sort(live.begin(), live.end(), [](const Tracked* a, const Tracked* b) { return a->id_ < b->id_; });
  std::string text;
  for (const Tracked* t : live)
    text += "#" + std::to_string(t->id_) + " " + t->kind_ + " refs=" + std::to_string(t->ext_) +
            " held=" + std::to_string(t->internal_) + "\n";
  return text;
}

// Ids start at 1, which leaves 0 free to mean null. The object has to be alive.
uint32_t ObjectId(const Object* object) {
  const Tracked* t = T(object);
  return t != nullptr ? t->id_ : 0;
}

// Compares the address without reading through it, so a stale pointer may be passed. A new object
// that happens to reuse the address counts as live.
bool IsLive(const Object* object) {
  return object != nullptr && S().live_objects.count(object) != 0;
}

// Needs no pointer at all, but an id noted before a Reset may by then belong to another object.
bool IsLiveObject(uint32_t id) {
  for (const Tracked* t : S().live)
    if (t->id_ == id) return true;
  return false;
}

// A cast across the class tree, which finds the code in shaders and input layouts alike and gives
// an empty vector for other objects and for null.
std::vector<uint8_t> Bytecode(const Object* object) {
  const auto* made = dynamic_cast<const HasCode*>(T(object));
  return made != nullptr ? made->code_ : std::vector<uint8_t>{};
}

// The copied elements still point at the layout's own semantic names, so use them only while the
// layout is alive.
std::vector<InputElement> LayoutElements(const InputLayout* layout) {
  const auto* l = dynamic_cast<const HInputLayout*>(T(layout));
  return l != nullptr ? l->elements_ : std::vector<InputElement>{};
}

// Counts callers' references alone. An object kept by a view or a binding can show 0 here and
// still be alive.
uint32_t RefCount(const Object* object) {
  const Tracked* t = T(object);
  return t != nullptr ? t->ext_ : 0;
}

// Reading writes out a pending clear, which changes how the contents are stored but not their
// value. An empty result means no such contents or nothing written yet.
std::vector<uint8_t> Contents(Resource* resource, uint32_t subresource) {
  Storage* store = StorageOf(resource);
  return store != nullptr ? store->Read(subresource) : std::vector<uint8_t>{};
}

Bindings ContextBindings(Context* context) {
  auto* c = context != nullptr ? dynamic_cast<HContext*>(context) : nullptr;
  return c != nullptr ? c->Snapshot() : Bindings{};
}

// A null pointer or a chain of another backend gives the default state instead of an error.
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

// A result of 0 can mean either that no association was made or that one was made with flags of 0.
uint32_t WindowAssociationFlags(window::WindowId window) {
  auto it = S().associations.find(window);
  return it != S().associations.end() ? it->second : 0;
}

}  // namespace headless

}  // namespace platform::gpu
