/*
 * Decides from descriptions alone whether a resource, view, shader, layout, copy or swap chain is
 * acceptable, and fills in the values a caller left open. The checks keep no state and make no
 * graphics calls; what depends on the hardware, such as the number of quality levels, is passed in
 * by the backend. Window sizes are the exception, read from the window layer. A backend is
 * expected to check first and create afterwards, using the completed description and not the
 * caller's. Text results name the first rule that failed, and an empty text means accepted.
 */
#include "platform/gpu/device_rules.h"

#include <algorithm>
#include <cctype>

#include "platform/window/window.h"

namespace platform::gpu::rules {
namespace {

// Ties usage to CPU access. Default and Immutable allow none, and Immutable needs its data at
// creation because it cannot be written later. Dynamic is written by the CPU only and cannot be an
// output of the GPU. Staging cannot be bound at all, so it must have some CPU access to be of use.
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

bool ViewFits(const Texture2DDesc& texture, Format format, ViewDimension dimension) {
  if (!ViewFormatFits(texture.format, format)) return false;
  // Both sides must agree: a multisampled texture takes only the multisampled dimension, and a
  // single-sampled one any other.
  return (dimension == ViewDimension::Texture2DMS) == (texture.sample.count > 1);
}

ViewDimension DefaultDimension(const Texture2DDesc& texture) {
  return texture.sample.count > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D;
}

}  // namespace

uint32_t FullChain(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // Halves the longer side until it is 1: 1024 x 512 gives 11 levels, 5 x 3 gives 3 (5, 2, 1).
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

// Changes the caller's description when the mip count is 0, so later steps must use the changed
// one. The order matters: the format is known before its properties are asked, and the mip count
// is filled in before it is compared.
const char* CheckTexture(Texture2DDesc& d, bool has_initial, uint32_t quality_levels) {
  if (d.width < 1 || d.height < 1 || d.width > 16384 || d.height > 16384) return "size";
  if (d.array_size < 1 || d.array_size > 2048) return "array size";
  if (!IsKnownFormat(d.format)) return "format";
  const uint32_t chain = FullChain(d.width, d.height);
  if (d.mip_levels == 0) d.mip_levels = chain;
  if (d.mip_levels > chain) return "mip levels";
  if (d.sample.count < 1) return "sample count";
  // With one sample the quality must be 0 and quality_levels is not looked at. With more,
  // quality_levels of 0 refuses every quality, and the mip count must be 1; a count given as 0 has
  // become the full chain by now, so it passes only for a 1 x 1 texture.
  if (d.sample.count == 1 ? d.sample.quality != 0 : d.sample.quality >= quality_levels || d.mip_levels != 1)
    return "multisampling";
  const bool depth = IsDepthFormat(d.format);
  const bool typeless = IsTypelessFormat(d.format);
  if ((d.bind & kBindDepthStencil) != 0 && !depth && !typeless) return "depth binding";
  // A depth format can be bound as depth only; a texture that is also to be sampled is made
  // typeless and gets its formats from its views.
  if ((d.bind & (kBindRenderTarget | kBindShaderResource)) != 0 && depth) return "depth format";
  if ((d.bind & kBindRenderTarget) != 0 && (typeless || FormatBlockBytes(d.format) != 0)) return "target format";
  if ((d.bind & (kBindVertexBuffer | kBindIndexBuffer | kBindConstantBuffer)) != 0) return "buffer binding";
  // Making mips reads one level and draws the next, so both bindings must be there, not just one.
  if ((d.misc & kMiscGenerateMips) != 0 && (d.bind & (kBindRenderTarget | kBindShaderResource)) !=
                                               (kBindRenderTarget | kBindShaderResource))
    return "mip generation";
  if (!UsageAllowed(d.usage, d.bind, d.cpu_access, has_initial)) return "usage";
  return "";
}

const char* CheckBuffer(const BufferDesc& d, bool has_initial) {
  if (d.byte_width < 1) return "size";
  if ((d.bind & (kBindRenderTarget | kBindDepthStencil)) != 0) return "binding";
  // A constant buffer has no other binding and is made of whole 16-byte registers: 80 bytes pass,
  // 72 do not.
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

bool CheckSampler(const SamplerDesc& desc) {
  return desc.min_lod <= desc.max_lod &&
         (desc.filter != Filter::Anisotropic || (desc.max_anisotropy >= 1 && desc.max_anisotropy <= 16));
}

// Works on a local copy, so out is written only on success. Without a description the dimension
// follows the sample count, and an unknown format means the texture's own; a typeless texture
// therefore needs a format from the caller where the typeless one does not fit the view.
bool CompleteRenderTargetView(const Texture2DDesc& texture, const RenderTargetViewDesc* in,
                              RenderTargetViewDesc* out) {
  if ((texture.bind & kBindRenderTarget) == 0) return false;
  RenderTargetViewDesc desc;
  if (in != nullptr) desc = *in;
  else desc.dimension = DefaultDimension(texture);
  if (desc.format == Format::Unknown) desc.format = texture.format;
  if (!ViewFits(texture, desc.format, desc.dimension) || desc.mip_slice >= texture.mip_levels ||
      IsDepthFormat(desc.format) || FormatBlockBytes(desc.format) != 0)
    return false;
  *out = desc;
  return true;
}

bool CompleteShaderResourceView(const Texture2DDesc& texture, const ShaderResourceViewDesc* in,
                                ShaderResourceViewDesc* out) {
  if ((texture.bind & kBindShaderResource) == 0) return false;
  ShaderResourceViewDesc desc;
  if (in != nullptr) desc = *in;
  else desc.dimension = DefaultDimension(texture);
  if (desc.format == Format::Unknown) desc.format = texture.format;
  const uint32_t levels = texture.mip_levels;
  // UINT32_MAX asks for all levels from the first one on: 5 levels starting at 2 give 3. A start
  // past the end is left for the check below, as the subtraction would wrap.
  if (desc.mip_levels == UINT32_MAX && desc.most_detailed_mip < levels) desc.mip_levels = levels - desc.most_detailed_mip;
  // The start is compared with the level count before the subtraction on the right, which would
  // wrap for a start past the end.
  if (!ViewFits(texture, desc.format, desc.dimension) || IsDepthFormat(desc.format) ||
      desc.most_detailed_mip >= levels || desc.mip_levels == 0 || desc.mip_levels > levels - desc.most_detailed_mip)
    return false;
  *out = desc;
  return true;
}

bool CompleteDepthStencilView(const Texture2DDesc& texture, const DepthStencilViewDesc* in,
                              DepthStencilViewDesc* out) {
  if ((texture.bind & kBindDepthStencil) == 0) return false;
  DepthStencilViewDesc desc;
  if (in != nullptr) desc = *in;
  else desc.dimension = DefaultDimension(texture);
  if (desc.format == Format::Unknown) desc.format = texture.format;
  // The mirror of the render target rule: here the view's format must be a depth format, so a
  // typeless texture needs one named.
  if (!ViewFits(texture, desc.format, desc.dimension) || !IsDepthFormat(desc.format) ||
      desc.mip_slice >= texture.mip_levels)
    return false;
  *out = desc;
  return true;
}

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

const char* CheckProgram(Stage stage, const void* code, size_t size) {
  if (code == nullptr || size == 0) return "no bytecode";
  if (!IsSoundContainer(code, size)) return "container";
  ProgramInfo program;
  if (!ReadProgram(code, size, &program)) return "no program";
  if (program.type != ProgramTypeOf(stage)) return "stage";
  // The extended flag and the version must agree: 5.0 is taken only as extended, 4.0 and 4.1 only
  // without it.
  const bool model_ok = program.extended ? program.major == 5 && program.minor == 0
                                         : program.major == 4 && program.minor <= 1;
  if (!model_ok || ((stage == Stage::Hull || stage == Stage::Domain) && program.major < 5)) return "model";
  return "";
}

bool SameSemantic(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // tolower is undefined for negative values, so the characters are made unsigned first. Both
    // strings end together or the comparison has already failed.
    const auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (std::tolower(ca) != std::tolower(cb)) return false;
    if (ca == 0) return true;
  }
}

bool CheckLayoutElements(const InputElement* elements, uint32_t count) {
  if (elements == nullptr || count < 1 || count > 32) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (elements[i].semantic == nullptr || FormatBytes(elements[i].format) == 0) return false;
  return true;
}

// Goes by what the shader wants, not by what the layout offers, so layout elements the shader does
// not read are no error. Inputs with a system value are skipped, as no vertex buffer feeds them.
// The elements must have passed CheckLayoutElements, since their semantics are read without a null
// check.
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

bool TextureUpdateArea(Format format, uint32_t level_width, uint32_t level_height, const Box* box, Box* area) {
  // Block-compressed formats count in 4 x 4 blocks; a box starts on a block.
  const uint32_t unit = FormatBlockBytes(format) != 0 ? 4 : 1;
  *area = Box{0, 0, 0, level_width, level_height, 1};
  if (box == nullptr) return true;
  // An empty box, left equal to right, is accepted, so callers must cope with an area of nothing.
  // With blocks, a left of 4 passes and a left of 6 does not.
  if (box->left > box->right || box->top > box->bottom || box->right > level_width || box->bottom > level_height ||
      box->left % unit != 0 || box->top % unit != 0)
    return false;
  *area = *box;
  return true;
}

bool BufferUpdateRange(uint32_t byte_width, const Box* box, uint32_t* left, uint32_t* right) {
  *left = 0;
  *right = byte_width;
  if (box == nullptr) return true;
  if (box->left > box->right || box->right > byte_width) return false;
  *left = box->left;
  *right = box->right;
  return true;
}

uint32_t MapAccess(MapKind kind) {
  switch (kind) {
    case MapKind::Read: return kCpuRead;
    case MapKind::ReadWrite: return kCpuRead | kCpuWrite;
    // The remaining kinds only write, whatever they do with the old contents.
    default: return kCpuWrite;
  }
}

// Subresources count through the levels of one slice before the next: with 4 levels, subresource 6
// is level 2, and a width of 100 becomes 25. No side falls below 1.
uint32_t MipWidth(const Texture2DDesc& desc, uint32_t sub) { return std::max(1u, desc.width >> (sub % desc.mip_levels)); }
uint32_t MipHeight(const Texture2DDesc& desc, uint32_t sub) {
  return std::max(1u, desc.height >> (sub % desc.mip_levels));
}

size_t SubresourceBytes(const Texture2DDesc& desc, uint32_t sub) {
  // Widened before multiplying: 16384 x 16384 pixels of 16 bytes are 4 GiB, one more than 32 bits
  // can hold.
  return size_t{RowPitchOf(desc.format, MipWidth(desc, sub))} * RowCountOf(desc.format, MipHeight(desc, sub));
}

bool TexturesCopyable(const Texture2DDesc& dst, const Texture2DDesc& src) {
  const uint32_t count = dst.mip_levels * dst.array_size;
  if (count != src.mip_levels * src.array_size || dst.usage == Usage::Immutable ||
      dst.sample.count != src.sample.count)
    return false;
  // Formats themselves are not compared, only the bytes of each subresource.
  for (uint32_t i = 0; i < count; ++i)
    if (SubresourceBytes(dst, i) != SubresourceBytes(src, i)) return false;
  return true;
}

bool ResolveFits(const Texture2DDesc& dst, uint32_t dst_sub, const Texture2DDesc& src, uint32_t src_sub) {
  return dst_sub < dst.mip_levels * dst.array_size && src_sub < src.mip_levels * src.array_size &&
         dst.sample.count == 1 && src.sample.count >= 2 &&
         SubresourceBytes(dst, dst_sub) == SubresourceBytes(src, src_sub);
}

bool CheckSwapChain(const SwapChainDesc& desc, uint32_t quality_levels) {
  return window::IsWindow(desc.window) && desc.buffer_count >= 1 && desc.buffer_count <= 16 &&
         desc.mode.format == Format::R8G8B8A8_UNORM && desc.sample.count >= 1 &&
         (desc.sample.count == 1 || desc.sample.quality < quality_levels);
}

void FillWindowSize(SwapChainDesc& desc) {
  // Only a side of 0 is replaced; a side the caller gave stays. The window is not asked when both
  // are given.
  if (desc.mode.width != 0 && desc.mode.height != 0) return;
  const window::Rect client = window::GetClientRect(desc.window);
  if (desc.mode.width == 0) desc.mode.width = static_cast<uint32_t>(std::max(1, client.Width()));
  if (desc.mode.height == 0) desc.mode.height = static_cast<uint32_t>(std::max(1, client.Height()));
}

bool ResizeSwapChainDesc(SwapChainDesc& desc, uint32_t count, uint32_t width, uint32_t height, Format format,
                         uint32_t flags) {
  // Checked before the first write, so a refusal leaves the description whole. Width and height
  // are taken even when 0, which FillWindowSize then turns into the window's size.
  if (count > 16) return false;
  if (count != 0) desc.buffer_count = count;
  if (format != Format::Unknown) desc.mode.format = format;
  desc.mode.width = width;
  desc.mode.height = height;
  FillWindowSize(desc);
  desc.flags = flags;
  return true;
}

}  // namespace platform::gpu::rules
