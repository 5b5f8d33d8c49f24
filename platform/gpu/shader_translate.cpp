/*
 * Turns DXBC programs into SPIR-V with vkd3d-shader and then into GLSL 4.50 with SPIRV-Cross,
 * either directly or in a forked child process that may crash or hang without taking the caller
 * along. TranslateShader checks the program, scans its registers, hands out block bindings and
 * texture units, compiles, and passes the SPIR-V to GlslWithInputs. That SPIR-V is kept, so GLSL
 * can be written again with the input locations PixelInputMoves works out from two signatures.
 * IsolatedTranslator sends stage and bytecode over a socket pair to ServeTranslations, which calls
 * TranslateShader and sends the result back. EncodeReply and DecodeReply must keep the same field
 * order.
 */
#include "platform/gpu/shader_translate.h"

// vkd3d_shader.h uses size_t and the fixed-width types without including them.
#include <cstddef>
#include <cstdint>
#include <vkd3d_shader.h>
#include <spirv_cross_c.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gpu/device_rules.h"
#include "platform/gpu/shader_container.h"

namespace platform::gpu::gl {
namespace {

vkd3d_shader_visibility VisibilityOf(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return VKD3D_SHADER_VISIBILITY_VERTEX;
    case Stage::Hull: return VKD3D_SHADER_VISIBILITY_HULL;
    case Stage::Domain: return VKD3D_SHADER_VISIBILITY_DOMAIN;
    case Stage::Geometry: return VKD3D_SHADER_VISIBILITY_GEOMETRY;
    case Stage::Pixel: return VKD3D_SHADER_VISIBILITY_PIXEL;
    case Stage::Compute: return VKD3D_SHADER_VISIBILITY_COMPUTE;
  }
  return VKD3D_SHADER_VISIBILITY_ALL;
}

const char* PrefixOf(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return "vs";
    case Stage::Hull: return "hs";
    case Stage::Domain: return "ds";
    case Stage::Geometry: return "gs";
    case Stage::Pixel: return "ps";
    case Stage::Compute: return "cs";
  }
  return "xs";
}

// The enumerator's value picks the stage's range of block bindings in TranslateShader; texture
// units follow FirstUnit's own order instead.
uint32_t StageIndex(Stage stage) { return static_cast<uint32_t>(stage); }

// The first texture unit of the stage's pairs. The pixel and vertex stages,
// which every draw uses, take the first 64 units: every OpenGL 4.5 device
// has at least 80, many not the 192 that all six stages would need.
uint32_t FirstUnit(Stage stage) {
  // With 32 units a stage, as the figures above imply, pixel has units 0 to 31, vertex 32 to 63
  // and geometry starts at 64.
  switch (stage) {
    case Stage::Pixel: return 0;
    case Stage::Vertex: return kUnitsPerStage;
    case Stage::Geometry: return 2 * kUnitsPerStage;
    case Stage::Hull: return 3 * kUnitsPerStage;
    case Stage::Domain: return 4 * kUnitsPerStage;
    case Stage::Compute: return 5 * kUnitsPerStage;
  }
  return 0;
}

// Takes the messages vkd3d-shader gives and frees them.
std::string TakeMessages(char* messages, const char* fallback) {
  // Copied before the library's buffer is freed below; null or empty messages give the fallback.
  std::string text = messages != nullptr && *messages != '\0' ? messages : fallback;
  vkd3d_shader_free_messages(messages);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The result keeps the pointers it is given, so the bytecode and the chained structure must
// outlive it. Scan chains the structure that receives the descriptors, TranslateShader the SPIR-V
// target.
vkd3d_shader_compile_info CompileInfo(const void* code, size_t size, const void* next) {
  vkd3d_shader_compile_info info{};
  info.type = VKD3D_SHADER_STRUCTURE_TYPE_COMPILE_INFO;
  info.next = next;
  info.source.code = code;
  info.source.size = size;
  info.source_type = VKD3D_SHADER_SOURCE_DXBC_TPF;
  info.target_type = VKD3D_SHADER_TARGET_SPIRV_BINARY;
  info.log_level = VKD3D_SHADER_LOG_ERROR;
  return info;
}

// The registers the program declares: constant buffers, textures, samplers.
bool Scan(const void* code, size_t size, std::vector<uint32_t>* buffers, std::vector<uint32_t>* textures,
          std::vector<uint32_t>* samplers, std::string* error) {
  vkd3d_shader_scan_descriptor_info scan{};
  scan.type = VKD3D_SHADER_STRUCTURE_TYPE_SCAN_DESCRIPTOR_INFO;
  const vkd3d_shader_compile_info info = CompileInfo(code, size, &scan);
  char* messages = nullptr;
  // vkd3d-shader reports errors as negative values. Messages can also be present after a success,
  // so both paths free them.
  if (vkd3d_shader_scan(&info, &messages) < 0) {
    *error = TakeMessages(messages, "the program cannot be read");
    return false;
  }
  vkd3d_shader_free_messages(messages);
  for (unsigned i = 0; i < scan.descriptor_count; ++i) {
    const vkd3d_shader_descriptor_info& d = scan.descriptors[i];
    // Only register space 0 is gathered, so a register number alone identifies a resource from
    // here on.
    if (d.register_space != 0) continue;
    if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_CBV) buffers->push_back(d.register_index);
    if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_SRV) textures->push_back(d.register_index);
    if (d.type == VKD3D_SHADER_DESCRIPTOR_TYPE_SAMPLER) samplers->push_back(d.register_index);
  }
  // The descriptor array belongs to the library; the register numbers were copied out of it first.
  vkd3d_shader_free_scan_descriptor_info(&scan);
  return true;
}

// Destroying a context also frees what was made from it: the parsed program, the compiler,
// resource lists and returned strings. Anything kept longer has to be copied first.
struct SpvcContextDeleter {
  void operator()(spvc_context_s* context) const { spvc_context_destroy(context); }
};
using SpvcContext = std::unique_ptr<spvc_context_s, SpvcContextDeleter>;

// Resources of one kind in the compiler's view.
std::vector<spvc_reflected_resource> ResourcesOf(spvc_resources resources, spvc_resource_type type) {
  // The list stays the context's property, hence the copy. A failed query gives an empty vector,
  // so the callers' loops simply do nothing.
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  if (spvc_resources_get_resource_list_for_type(resources, type, &list, &count) != SPVC_SUCCESS) return {};
  return std::vector<spvc_reflected_resource>(list, list + count);
}

// ---- the pairs a program samples with -------------------------------------------

// Operand types and instructions of the program tokens that name textures
// and samplers.
constexpr uint32_t kOperandImmediate32 = 4;
constexpr uint32_t kOperandImmediate64 = 5;
constexpr uint32_t kOperandSampler = 6;
constexpr uint32_t kOperandResource = 7;
// The one opcode whose length is not in its own token but in the token after it.
constexpr uint32_t kOpcodeCustomData = 0x35;

// Only instructions that take both a texture and a sampler count. Reads without a sampler are
// covered by the lone-texture entries TranslateShader adds for every texture.
bool IsSampling(uint32_t opcode) {
  switch (opcode) {
    case 0x45: case 0x46: case 0x47: case 0x48: case 0x49: case 0x4A:  // sample, _c, _c_lz, _l, _d, _b
    case 0x6C: case 0x6D:                                              // lod, gather4
    case 0x7E: case 0x7F: case 0x80:                                   // gather4_c, _po, _po_c
      return true;
    default:
      return false;
  }
}

// A view of the program's 32-bit tokens that owns nothing. At does not check its index, so callers
// compare with Count or an instruction's end first.
class TokenWalk {
public:
  TokenWalk(const uint8_t* tokens, size_t count) : tokens_(tokens), count_(count) {}
  size_t Count() const { return count_; }
  uint32_t At(size_t i) const {
    // Copied bytewise because the container's bytes need not be aligned for a uint32_t.
    uint32_t v;
    std::memcpy(&v, tokens_ + i * 4, 4);
    return v;
  }

  // One operand from `*at`, not past `end`: its type and the first index
  // (the register number of a texture or sampler); false when it does not
  // fit or is of a form no program of these models has.
  bool Operand(size_t* at, size_t end, uint32_t* type, uint32_t* first_index, int depth = 0) const {
    // An index may itself contain an operand, so this method recurses; the depth limit stops
    // malformed tokens from nesting without end.
    if (*at >= end || depth > 4) return false;
    // For example 0x00107E46 followed by 3: bits 12 to 19 give type 7, a resource, bits 20 and 21
    // give one index, and the next token makes the first index 3, so this is texture register 3.
    const uint32_t token = At((*at)++);
    *type = (token >> 12) & 0xFF;
    // Bit 31 of each token says that another extension token follows; their contents are skipped.
    for (bool extended = (token >> 31) != 0; extended;) {
      if (*at >= end) return false;
      extended = (At((*at)++) >> 31) != 0;
    }
    const uint32_t components = token & 3;
    // Immediate operands carry their values inline: one for component code 1, four for code 2,
    // each taking two tokens when 64 bits wide. The position may pass the end here, but each later
    // read checks it first and the final return refuses it.
    const size_t values = components == 1 ? 1 : components == 2 ? 4 : 0;
    if (*type == kOperandImmediate32) *at += values;
    if (*type == kOperandImmediate64) *at += 2 * values;
    const uint32_t dimensions = (token >> 20) & 3;
    *first_index = 0;
    for (uint32_t d = 0; d < dimensions; ++d) {
      // Each dimension has a three-bit field, at bit 22, 25 and 28, that tells how its index is
      // stored.
      const uint32_t representation = (token >> (22 + 3 * d)) & 7;
      if (representation > 4) return false;
      // 0 and 3 carry a 32-bit index, 1 and 4 a 64-bit one; 2 to 4 add a register.
      const size_t immediate = representation == 0 || representation == 3   ? 1
                               : representation == 1 || representation == 4 ? 2
                                                                            : 0;
      if (immediate > 0 && *at + immediate > end) return false;
      // Only a 32-bit first index is reported. A 64-bit or purely register-relative one leaves 0.
      if (d == 0 && immediate == 1) *first_index = At(*at);
      *at += immediate;
      // The register part is a complete operand of its own. It is parsed only to move the position
      // past it, so its type and index are dropped.
      if (representation >= 2) {
        uint32_t inner_type = 0, inner_index = 0;
        if (!Operand(at, end, &inner_type, &inner_index, depth + 1)) return false;
      }
    }
    return *at <= end;
  }

private:
  const uint8_t* tokens_;
  size_t count_;
};

// Adds the texture-sampler pairs the sampling instructions name, each once.
bool SampledPairs(const ProgramInfo& program, std::vector<std::pair<uint32_t, uint32_t>>* pairs) {
  const TokenWalk walk(program.tokens, program.token_count);
  for (size_t at = 0; at < walk.Count();) {
    const uint32_t token = walk.At(at);
    // A token 0x09000045 has opcode 0x45, a sample, and length 9, counted in tokens and including
    // this one.
    const uint32_t opcode = token & 0x7FF;
    size_t length = (token >> 24) & 0x7F;
    // Custom data blocks can be longer than the seven length bits allow, so their second token
    // holds the full length.
    if (opcode == kOpcodeCustomData) {
      if (at + 1 >= walk.Count()) return false;
      length = walk.At(at + 1);
    }
    // A length of 0 would keep the loop in place for ever. The subtraction cannot wrap, since the
    // loop condition keeps the position below the count.
    if (length == 0 || length > walk.Count() - at) return false;
    if (IsSampling(opcode)) {
      const size_t end = at + length;
      size_t operand = at + 1;
      // Extended opcode tokens stand between the opcode and the first operand and are chained by
      // bit 31 in the same way.
      for (bool extended = (token >> 31) != 0; extended;) {
        if (operand >= end) return false;
        extended = (walk.At(operand++) >> 31) != 0;
      }
      uint32_t texture = UINT32_MAX, sampler = UINT32_MAX;
      while (operand < end) {
        uint32_t type = 0, index = 0;
        if (!walk.Operand(&operand, end, &type, &index)) return false;
        // The first resource and the first sampler operand form the pair; destinations,
        // coordinates and other operands have different types and are passed over.
        if (type == kOperandResource && texture == UINT32_MAX) texture = index;
        if (type == kOperandSampler && sampler == UINT32_MAX) sampler = index;
      }
      if (texture != UINT32_MAX && sampler != UINT32_MAX &&
          std::find(pairs->begin(), pairs->end(), std::pair{texture, sampler}) == pairs->end())
        pairs->emplace_back(texture, sampler);
    }
    at += length;
  }
  return true;
}

}  // namespace

bool GlslWithInputs(const TranslatedShader& shader, const std::vector<LocationMove>& moves, std::string* glsl,
                    std::string* error) {
  spvc_context raw = nullptr;
  if (spvc_context_create(&raw) != SPVC_SUCCESS) {
    *error = "no SPIR-V translator";
    return false;
  }
  // The context takes ownership as soon as creation has succeeded, so every return below frees it
  // with all that hangs on it.
  SpvcContext context(raw);
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  spvc_compiler_options options = nullptr;
  spvc_resources resources = nullptr;
  // Each call needs the result of the one before, and the chain stops at the first failure. The
  // compiler takes the parsed program over, so ir must not be used after that.
  if (spvc_context_parse_spirv(raw, shader.spirv.data(), shader.spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(raw, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
          SPVC_SUCCESS ||
      spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
    *error = spvc_context_get_last_error_string(raw);
    return false;
  }
  // Plain desktop GLSL 4.50, without Vulkan's descriptor sets and separate samplers, is what an
  // OpenGL context accepts.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
  // The options have no effect until they are installed, so this has to come before the compile.
  spvc_compiler_install_compiler_options(compiler, options);

  // Uniforms of all stages share one name space in a program: each stage's
  // carry its prefix.
  const std::string prefix = PrefixOf(shader.stage);
  for (const spvc_reflected_resource& r : ResourcesOf(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
    // The binding is the one TranslateShader assigned, not the shader's register: a pixel shader's
    // pair at unit 3 becomes ps_tex3.
    const unsigned binding = spvc_compiler_get_decoration(compiler, r.id, SpvDecorationBinding);
    const std::string name = prefix + "_cb" + std::to_string(binding);
    // Block type and instance need different names; OpenGL looks a uniform block up by the name of
    // its type.
    spvc_compiler_set_name(compiler, r.base_type_id, (name + "_block").c_str());
    spvc_compiler_set_name(compiler, r.id, name.c_str());
  }
  for (const spvc_reflected_resource& r : ResourcesOf(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE)) {
    const unsigned binding = spvc_compiler_get_decoration(compiler, r.id, SpvDecorationBinding);
    spvc_compiler_set_name(compiler, r.id, (prefix + "_tex" + std::to_string(binding)).c_str());
  }
  if (!moves.empty()) {
    const std::vector<spvc_reflected_resource> inputs = ResourcesOf(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT);
    std::vector<std::pair<SpvId, unsigned>> changes;
    for (const spvc_reflected_resource& r : inputs) {
      // Moves are given in signature registers and compared directly with SPIR-V locations. Each
      // input's location is read before anything is changed, so the moves 1 to 2 and 2 to 1 swap
      // two inputs.
      const unsigned location = spvc_compiler_get_decoration(compiler, r.id, SpvDecorationLocation);
      for (const LocationMove& m : moves)
        if (m.from == location) changes.emplace_back(r.id, m.to);
    }
    // All at once, from the registers as they were.
    for (const auto& [id, location] : changes) spvc_compiler_set_decoration(compiler, id, SpvDecorationLocation, location);
  }
  if (shader.stage == Stage::Pixel) {
    // Window rows count from the target's first row, as the device keeps
    // them (the context's clip control): the pixel position needs no flip.
    spvc_compiler_unset_execution_mode(compiler, SpvExecutionModeOriginUpperLeft);
  }
  // The text belongs to the context and is copied into the result before the context goes.
  const char* source = nullptr;
  if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS || source == nullptr) {
    *error = spvc_context_get_last_error_string(raw);
    return false;
  }
  *glsl = source;
  return true;
}

bool TranslateShader(Stage stage, const void* code, size_t size, TranslatedShader* out, std::string* error) {
  // An empty string means that the program is accepted; otherwise the text is the reason for
  // refusing it.
  if (const char* why = rules::CheckProgram(stage, code, size); *why != '\0') {
    *error = why;
    return false;
  }
  std::vector<uint32_t> textures, samplers;
  // The lists are cleared because Scan and the pair loop append to them, and units are counted
  // from the list's size. After a failure they may hold part of a result.
  out->stage = stage;
  out->constant_buffers.clear();
  out->pairs.clear();
  if (!Scan(code, size, &out->constant_buffers, &textures, &samplers, error)) return false;

  const vkd3d_shader_visibility visibility = VisibilityOf(stage);
  std::vector<vkd3d_shader_resource_binding> bindings;
  for (uint32_t reg : out->constant_buffers) {
    // A higher register would give a binding inside the next stage's range.
    if (reg >= kBlocksPerStage) {
      *error = "constant buffer register " + std::to_string(reg);
      return false;
    }
    vkd3d_shader_resource_binding b{};
    b.type = VKD3D_SHADER_DESCRIPTOR_TYPE_CBV;
    b.register_index = reg;
    b.shader_visibility = visibility;
    b.flags = VKD3D_SHADER_BINDING_FLAG_BUFFER;
    // Descriptor set 0, the binding, and a count of 1. Each stage has its own run of
    // kBlocksPerStage bindings, so stages linked together do not collide.
    b.binding = {0, StageIndex(stage) * kBlocksPerStage + reg, 1};
    bindings.push_back(b);
  }
  // Every texture alone, for reads without a sampler, and with every
  // sampler: the translator asks only for the pairs the program uses. Where
  // that many pairs would not fit the stage's units, the pairs the program's
  // sampling instructions name stand for them all.
  std::vector<std::pair<uint32_t, uint32_t>> wanted;
  for (uint32_t t : textures) wanted.emplace_back(t, kNoSampler);
  // The added 1 counts each texture's entry without a sampler. At 32 units, 4 textures and 3
  // samplers make 16 pairs and all are listed; 10 textures and 4 samplers would make 50, so the
  // instructions are walked instead.
  if (textures.size() * (samplers.size() + 1) <= kUnitsPerStage) {
    for (uint32_t t : textures)
      for (uint32_t s : samplers) wanted.emplace_back(t, s);
  } else {
    ProgramInfo program;
    if (!ReadProgram(code, size, &program) || !SampledPairs(program, &wanted)) {
      *error = "the program's instructions cannot be walked";
      return false;
    }
  }
  // Only the walked list can get here too long, because the full product was tested above. The
  // limit keeps units out of another stage's range.
  if (wanted.size() > kUnitsPerStage) {
    *error = "too many texture and sampler pairs";
    return false;
  }
  std::vector<vkd3d_shader_combined_resource_sampler> combined;
  for (const auto& [t, s] : wanted) {
    // A pair's unit follows from its place in the list, so the order of wanted decides the
    // numbering.
    const uint32_t unit = FirstUnit(stage) + static_cast<uint32_t>(out->pairs.size());
    out->pairs.push_back(SamplerPair{t, s, unit});
    vkd3d_shader_combined_resource_sampler c{};
    c.resource_index = t;
    // vkd3d-shader has its own marker for a texture read without a sampler.
    c.sampler_index = s == kNoSampler ? VKD3D_SHADER_DUMMY_SAMPLER_INDEX : s;
    c.shader_visibility = visibility;
    c.flags = VKD3D_SHADER_BINDING_FLAG_IMAGE;
    c.binding = {0, unit, 1};
    combined.push_back(c);
  }

  vkd3d_shader_interface_info interface{};
  interface.type = VKD3D_SHADER_STRUCTURE_TYPE_INTERFACE_INFO;
  // These pointers go into the vectors, which must neither grow nor be destroyed before the
  // compile below.
  interface.bindings = bindings.data();
  interface.binding_count = static_cast<unsigned>(bindings.size());
  interface.combined_samplers = combined.data();
  interface.combined_sampler_count = static_cast<unsigned>(combined.size());
  vkd3d_shader_spirv_target_info target{};
  target.type = VKD3D_SHADER_STRUCTURE_TYPE_SPIRV_TARGET_INFO;
  // The library follows the chain from the compile info to the target and on to the interface;
  // without this link it would not see the bindings.
  target.next = &interface;
  target.entry_point = "main";
  target.environment = VKD3D_SHADER_SPIRV_ENVIRONMENT_OPENGL_4_5;
  const vkd3d_shader_compile_info info = CompileInfo(code, size, &target);

  vkd3d_shader_code spirv{};
  char* messages = nullptr;
  if (vkd3d_shader_compile(&info, &spirv, &messages) < 0) {
    *error = TakeMessages(messages, "the program cannot be translated");
    return false;
  }
  vkd3d_shader_free_messages(messages);
  // SPIR-V is a stream of 32-bit words while the library gives the size in bytes, hence the
  // division by 4. The words are copied before its buffer is freed.
  const auto* words = static_cast<const uint32_t*>(spirv.code);
  out->spirv.assign(words, words + spirv.size / 4);
  vkd3d_shader_free_shader_code(&spirv);
  return GlslWithInputs(*out, {}, &out->glsl, error);
}

// Matches each pixel input by semantic name and index with the previous stage's outputs and lists
// the registers that differ. If TEXCOORD0 leaves in register 2 and is read from register 1, the
// move is from 1 to 2. A missing or malformed signature gives no moves.
std::vector<LocationMove> PixelInputMoves(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& pixel) {
  std::vector<LocationMove> moves;
  Signature outputs, inputs;
  if (!ReadSignature(previous.data(), previous.size(), "OSGN", &outputs) ||
      !ReadSignature(pixel.data(), pixel.size(), "ISGN", &inputs))
    return moves;
  for (uint32_t i = 0; i < inputs.count; ++i) {
    const SignatureElement in = SignatureElementAt(inputs, i);
    // Elements with a system value are not matched by name and ask for no move.
    if (in.system_value != 0) continue;
    for (uint32_t j = 0; j < outputs.count; ++j) {
      const SignatureElement out = SignatureElementAt(outputs, j);
      if (out.semantic_index != in.semantic_index || !rules::SameSemantic(out.semantic, in.semantic)) continue;
      if (out.reg != in.reg) {
        bool seen = false;
        // Several elements can be packed into one register, but a register is one location and can
        // move only once; the first element that differs decides.
        for (const LocationMove& m : moves) seen |= m.from == in.reg;
        if (!seen) moves.push_back(LocationMove{in.reg, out.reg});
      }
      // The first output with the same semantic settles the input, whether or not a move was
      // needed.
      break;
    }
  }
  return moves;
}


// ---- the translator's own process ---------------------------------------------

namespace {

// How long one program may take; far more than any takes, even sanitized.
constexpr int kTranslateTimeoutMs = 10000;
// Bytecode and replies larger than this are no programs of ours.
constexpr uint64_t kMaxMessageBytes = 64u << 20;

bool SendAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed socket into an error instead of a SIGPIPE that would
    // end the process. A stream may accept only part of the bytes, hence the loop.
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes; false at the end of the stream, on an error,
// or when the deadline (milliseconds on the steady clock; negative: none)
// passes.
bool ReceiveAll(int fd, void* data, size_t size, int64_t deadline_ms) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    // The deadline is a point in time, not a length, so a sender that trickles bytes cannot extend
    // the wait. Each round, also after an interrupted poll, waits only for what is left.
    if (deadline_ms >= 0) {
      const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
      if (now >= deadline_ms) return false;
      pollfd waiting{fd, POLLIN, 0};
      const int ready = poll(&waiting, 1, static_cast<int>(deadline_ms - now));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
    }
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the other end has closed, which is also how a dead process shows itself.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A message is its length (8 bytes) and its bytes.
bool SendMessage(int fd, const std::vector<uint8_t>& bytes) {
  // The length goes out in the machine's own byte order, which fits because both ends are forks of
  // one program.
  const uint64_t size = bytes.size();
  return SendAll(fd, &size, sizeof(size)) && SendAll(fd, bytes.data(), bytes.size());
}

bool ReceiveMessage(int fd, std::vector<uint8_t>* bytes, int64_t deadline_ms) {
  uint64_t size = 0;
  // The size is checked before the buffer grows, so a damaged length cannot ask for a huge
  // allocation. One deadline covers both length and bytes.
  if (!ReceiveAll(fd, &size, sizeof(size), deadline_ms) || size > kMaxMessageBytes) return false;
  bytes->resize(size);
  return ReceiveAll(fd, bytes->data(), bytes->size(), deadline_ms);
}

// Appends raw values without padding or type marks. Words and Text put a 32-bit count first; Bytes
// writes no length, so the reader must know it.
class Writer {
public:
  void U32(uint32_t v) { Bytes(&v, sizeof(v)); }
  void Words(const std::vector<uint32_t>& words) {
    U32(static_cast<uint32_t>(words.size()));
    Bytes(words.data(), words.size() * 4);
  }
  void Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
  }
  std::vector<uint8_t> out;
};

// Reads what Writer wrote; every length is checked against what is left.
class Reader {
public:
  // Only a reference is kept, so the bytes must outlive the reader.
  explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool U32(uint32_t* v) { return Bytes(v, sizeof(*v)); }
  bool Words(std::vector<uint32_t>* words) {
    uint32_t count = 0;
    // Dividing what is left, rather than multiplying the count, avoids overflow and refuses an
    // oversized count before the resize.
    if (!U32(&count) || count > Left() / 4) return false;
    words->resize(count);
    return Bytes(words->data(), size_t{count} * 4);
  }
  bool Text(std::string* text) {
    uint32_t size = 0;
    if (!U32(&size) || size > Left()) return false;
    text->assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
    at_ += size;
    return true;
  }
  bool Bytes(void* data, size_t size) {
    if (size > Left()) return false;
    // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
    if (size > 0) std::memcpy(data, bytes_.data() + at_, size);
    at_ += size;
    return true;
  }
  // Cannot wrap, because the position advances only after a size has been checked against this
  // value.
  size_t Left() const { return bytes_.size() - at_; }

private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// A refusal is 0 and the error text. A success is 1, the SPIR-V, the buffer registers, the pair
// count with three values a pair, and the GLSL. The stage is left out because Translate knows it.
std::vector<uint8_t> EncodeReply(bool ok, const TranslatedShader& shader, const std::string& error) {
  Writer w;
  w.U32(ok ? 1 : 0);
  if (!ok) {
    w.Text(error);
    return w.out;
  }
  w.Words(shader.spirv);
  w.Words(shader.constant_buffers);
  w.U32(static_cast<uint32_t>(shader.pairs.size()));
  for (const SamplerPair& p : shader.pairs) {
    w.U32(p.texture);
    w.U32(p.sampler);
    w.U32(p.unit);
  }
  w.Text(shader.glsl);
  return w.out;
}

// Returns false both for a refusal and for a damaged reply. Only a refusal writes the error; for a
// damaged reply Translate fills in a text if there is none.
bool DecodeReply(const std::vector<uint8_t>& bytes, TranslatedShader* shader, std::string* error) {
  Reader r(bytes);
  uint32_t ok = 0;
  if (!r.U32(&ok)) return false;
  if (ok == 0) {
    if (!r.Text(error)) *error = "the program cannot be translated";
    return false;
  }
  uint32_t pairs = 0;
  // A pair takes 12 bytes, three 32-bit values, so the count is held against what is left before
  // the list is resized.
  if (!r.Words(&shader->spirv) || !r.Words(&shader->constant_buffers) || !r.U32(&pairs) || pairs > r.Left() / 12)
    return false;
  shader->pairs.resize(pairs);
  for (SamplerPair& p : shader->pairs)
    if (!r.U32(&p.texture) || !r.U32(&p.sampler) || !r.U32(&p.unit)) return false;
  return r.Text(&shader->glsl);
}

// The process's loop: a request is the stage (4 bytes) and the bytecode.
// It ends when the device's end of the socket closes.
[[noreturn]] void ServeTranslations(int fd) {
  std::vector<uint8_t> request;
  for (;;) {
    // Waits without a deadline for the next request. _exit skips the exit handlers and buffered
    // output copied from the parent by the fork, which are the parent's to run and flush.
    if (!ReceiveMessage(fd, &request, -1) || request.size() < 4) _exit(0);
    uint32_t stage = 0;
    std::memcpy(&stage, request.data(), 4);
    TranslatedShader shader;
    std::string error;
    // The number is checked before it is cast, so TranslateShader only sees stages below
    // kStageCount.
    const bool ok = stage < static_cast<uint32_t>(kStageCount) &&
                    TranslateShader(static_cast<Stage>(stage), request.data() + 4, request.size() - 4, &shader, &error);
    if (!SendMessage(fd, EncodeReply(ok, shader, error))) _exit(0);
  }
}

}  // namespace

bool IsolatedTranslator::Start() {
  int ends[2];
  // Close-on-exec keeps both ends out of programs started later, which would otherwise hold the
  // connection open.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (pid == 0) {
    // If the child kept a copy of the parent's end, it would never see the stream end when the
    // parent closes it.
    close(ends[0]);
    // Gone with the program, whatever way it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // What the translators say as they stop is for those who ask.
    if (std::getenv("KESTROVA_GL_DEBUG") == nullptr) {
      const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) dup2(null, STDERR_FILENO);
    }
    ServeTranslations(ends[1]);
  }
  // With the child's end held only by the child, its death ends the stream at once and the parent
  // need not wait for the deadline.
  close(ends[1]);
  socket_ = ends[0];
  pid_ = pid;
  return true;
}

void IsolatedTranslator::Stop() {
  // Without a running process there is nothing to do, so a repeated call is harmless.
  if (pid_ <= 0) return;
  close(socket_);
  // A stuck process would not notice the closed socket, so it is killed. The wait then collects
  // it, so that no zombie stays behind, and is repeated if a signal interrupts it.
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  socket_ = -1;
  // The reset pid makes the next Translate start a fresh process.
  pid_ = -1;
}

// The process is started on first use and kept between calls. Nothing here takes a lock and a
// reply does not say which request it answers, so calls on one translator must not overlap.
bool IsolatedTranslator::Translate(Stage stage, const void* code, size_t size, TranslatedShader* out,
                                   std::string* error) {
  // The 4 bytes of the stage count towards the message limit that the receiving side enforces.
  if (code == nullptr || size == 0 || size > kMaxMessageBytes - 4) {
    *error = "no bytecode";
    return false;
  }
  std::vector<uint8_t> request(4 + size);
  const auto index = static_cast<uint32_t>(stage);
  std::memcpy(request.data(), &index, 4);
  std::memcpy(request.data() + 4, code, size);
  std::vector<uint8_t> reply;
  // A process forked while another thread held a lock may wait on it for
  // ever: a program is refused only when a second, fresh process stops too.
  for (int attempt = 0;; ++attempt) {
    if (pid_ <= 0 && !Start()) {
      *error = "no process to translate in";
      return false;
    }
    // Each attempt gets a fresh deadline, so waiting for replies can take about 20 seconds over
    // two attempts.
    const int64_t deadline = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count() +
                             kTranslateTimeoutMs;
    if (SendMessage(socket_, request) && ReceiveMessage(socket_, &reply, deadline)) break;
    // After a failed exchange the stream may hold half a message or a late reply, so the process
    // is replaced, not reused.
    Stop();
    if (attempt == 1) {
      *error = "the translator stopped on the program";
      return false;
    }
  }
  out->stage = stage;
  // A refusal is a valid answer: it is not tried again, and the process stays for the next
  // program.
  if (!DecodeReply(reply, out, error)) {
    if (error->empty()) *error = "the translator's reply is damaged";
    return false;
  }
  return true;
}

}  // namespace platform::gpu::gl
