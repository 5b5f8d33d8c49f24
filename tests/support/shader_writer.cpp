/*
 * Assembles shader containers chunk by chunk and writes the text files that go with them. Each
 * chunk method lays out its own bytes and hands them to Chunk(), which queues them; Build() then
 * places the queue behind a header and adds the checksum. The sample part names a source and a
 * vertex declaration for each file, assembles the source, and passes the result through the same
 * writer. WriteSampleShaders() puts those files, their declarations and the list in one folder.
 */
#include "tests/support/shader_writer.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/sys/byte_order.h"
#include "tests/support/byte_writer.h"

namespace gpu = platform::gpu;

// The descriptions are reserved first, zero-filled, and the names are appended behind them, so a
// name's offset is the chunk's size just before the name is added. With one buffer the table
// covers bytes 28 to 51 and the name starts at 52. Fields not set here, such as the variable
// count, stay zero.
ShaderContainerWriter& ShaderContainerWriter::Reflection(const std::vector<ShaderConstantBuffer>& buffers) {
  const size_t table = kReflectionTableStart;
  std::vector<uint8_t> bytes(table + 24 * buffers.size(), 0);
  PutLe32At(bytes, kReflectionBufferCountAt, static_cast<uint32_t>(buffers.size()));
  PutLe32At(bytes, kReflectionBufferTableAt, static_cast<uint32_t>(table));
  bytes[16] = 0;  // minor version
  bytes[17] = 5;  // major version
  StoreLe16(bytes.data() + 18, 0xFFFF);  // pixel program
  for (size_t i = 0; i < buffers.size(); ++i) {
    const size_t desc = table + 24 * i;
    PutLe32At(bytes, desc, static_cast<uint32_t>(bytes.size()));
    PutLe32At(bytes, desc + kReflectionBufferSizeField, buffers[i].size);
    bytes.insert(bytes.end(), buffers[i].name.begin(), buffers[i].name.end());
    bytes.push_back(0);
  }
  // Must be taken before the creator text is appended, as the current size is where that text will
  // start.
  PutLe32At(bytes, 24, static_cast<uint32_t>(bytes.size()));
  const char creator[] = "Kestrova test writer";
  // sizeof counts the terminating zero, so the text is stored with its end mark.
  bytes.insert(bytes.end(), creator, creator + sizeof(creator));
  while (bytes.size() % 4 != 0) bytes.push_back(0);
  return Chunk("RDEF", bytes);
}

// Works like the reflection chunk, with the element table fixed at byte 8. For COLOR and POSITION
// the table ends at 56, the names start at 56 and 62, and the 71 bytes get one filler byte to
// reach 72. The filler keeps the next chunk on a 4-byte boundary. An empty list gives just the 8
// bytes of count and table offset.
ShaderContainerWriter& ShaderContainerWriter::Signature(const char tag[4],
                                                        const std::vector<ShaderSignatureElement>& elements) {
  std::vector<uint8_t> bytes(8 + 24 * elements.size(), 0);
  PutLe32At(bytes, 0, static_cast<uint32_t>(elements.size()));
  PutLe32At(bytes, 4, 8);
  for (size_t i = 0; i < elements.size(); ++i) {
    const ShaderSignatureElement& e = elements[i];
    const size_t at = 8 + 24 * i;
    PutLe32At(bytes, at, static_cast<uint32_t>(bytes.size()));
    PutLe32At(bytes, at + 4, e.semantic_index);
    PutLe32At(bytes, at + 8, e.system_value);
    PutLe32At(bytes, at + 12, e.component_type);
    PutLe32At(bytes, at + 16, e.reg);
    bytes[at + 20] = e.mask;
    bytes[at + 21] = e.rw_mask;
    bytes.insert(bytes.end(), e.semantic.begin(), e.semantic.end());
    bytes.push_back(0);
  }
  while (bytes.size() % 4 != 0) bytes.push_back(0xAB);
  return Chunk(tag, bytes);
}

ShaderContainerWriter& ShaderContainerWriter::InputSignature(const std::vector<ShaderSignatureElement>& elements) {
  return Signature("ISGN", elements);
}

ShaderContainerWriter& ShaderContainerWriter::OutputSignature(const std::vector<ShaderSignatureElement>& elements) {
  return Signature("OSGN", elements);
}

// The masks keep each version number inside its four bits: 5 and 0 give 0x50 in the low byte. The
// length is in tokens, not bytes, and includes the two written here, so a program of a single
// return has length 3.
ShaderContainerWriter& ShaderContainerWriter::Program(gpu::ProgramType type, uint32_t major, uint32_t minor,
                                                      const std::vector<uint32_t>& tokens) {
  std::vector<uint8_t> bytes;
  PutLe32(bytes, static_cast<uint32_t>(type) << 16 | (major & 0xF) << 4 | (minor & 0xF));
  PutLe32(bytes, static_cast<uint32_t>(tokens.size() + 2));
  for (uint32_t token : tokens) PutLe32(bytes, token);
  return Chunk(major >= 5 ? "SHEX" : "SHDR", bytes);
}

// Exactly four characters of the tag are read, so it needs no terminating zero. Chunks end up in
// the container in the order of these calls.
ShaderContainerWriter& ShaderContainerWriter::Chunk(const char tag[4], const std::vector<uint8_t>& bytes) {
  chunks_.push_back(Part{std::string(tag, 4), bytes});
  return *this;
}

// Each chunk's offset is recorded before the output grows to hold it. MinimalShader() shows the
// sums: the header takes 32 + 2 * 4 = 40 bytes, the empty signature 8 + 8 up to 56, the program 8
// + 12 up to 76, which is the total size.
std::vector<uint8_t> ShaderContainerWriter::Build() const {
  std::vector<uint8_t> out(32 + 4 * chunks_.size(), 0);
  std::memcpy(out.data(), "DXBC", 4);
  PutLe32At(out, 20, 1);
  PutLe32At(out, kShaderChunkCountAt, static_cast<uint32_t>(chunks_.size()));
  for (size_t i = 0; i < chunks_.size(); ++i) {
    PutLe32At(out, ShaderChunkOffsetAt(i), static_cast<uint32_t>(out.size()));
    const size_t at = out.size();
    out.resize(at + 8 + chunks_[i].bytes.size());
    std::memcpy(out.data() + at, chunks_[i].tag.data(), 4);
    PutLe32At(out, at + 4, static_cast<uint32_t>(chunks_[i].bytes.size()));
    if (!chunks_[i].bytes.empty()) std::memcpy(out.data() + at + 8, chunks_[i].bytes.data(), chunks_[i].bytes.size());
  }
  PutLe32At(out, kShaderTotalSizeAt, static_cast<uint32_t>(out.size()));
  // Has to come last: it is computed from the finished bytes, total size included, and a later
  // change would leave it stale.
  gpu::ComputeContainerChecksum(out.data(), out.size(), out.data() + gpu::kContainerChecksumAt);
  return out;
}

std::vector<uint8_t> MinimalShader(gpu::ProgramType type) {
  return ShaderContainerWriter().InputSignature({}).Program(type, 5, 0).Build();
}

// ---- declarations and the list ----

std::string SsfText(const std::vector<SsfElement>& elements, const std::string& line_end) {
  std::string text = "[INPUT]" + line_end;
  for (const SsfElement& e : elements)
    text += e.type + "," + std::to_string(e.count) + "," + e.label + "," + e.semantic + line_end;
  return text;
}

// Only the last character of a semantic is taken as its index, so COLOR1 becomes COLOR with index
// 1 and a name without a digit keeps the default index.
std::vector<ShaderSignatureElement> SsfInputSignature(const std::vector<SsfElement>& elements) {
  std::vector<ShaderSignatureElement> signature;
  for (size_t i = 0; i < elements.size(); ++i) {
    const SsfElement& e = elements[i];
    ShaderSignatureElement s;
    s.semantic = e.semantic;
    if (!s.semantic.empty() && std::isdigit(static_cast<unsigned char>(s.semantic.back()))) {
      s.semantic_index = static_cast<uint32_t>(s.semantic.back() - '0');
      s.semantic.pop_back();
    }
    const bool normalised = e.type.find('N') != std::string::npos;
    const char letter = e.type.empty() ? 'F' : e.type[0];
    // 3 is float, 2 signed and 1 unsigned integer. Normalised types reach the program as floats,
    // so U8N gives 3 while plain U8 gives 1.
    s.component_type = letter == 'F' || normalised ? 3 : letter == 'S' ? 2 : 1;
    s.reg = static_cast<uint32_t>(i);
    // One bit for each component, from the lowest up: a count of 3 gives 7, a count of 4 gives 15.
    s.mask = s.rw_mask = static_cast<uint8_t>((1u << e.count) - 1);
    signature.push_back(s);
  }
  return signature;
}

// Names are written without quotes, so a comma in one would shift the columns after it. The layout
// bits follow lowest first: a layout of 5 starts with 1,0,1.
std::string ShaderListText(const std::vector<ShaderListRow>& rows) {
  std::string text = "index,vertex,hull,domain,geometry,pixel,flag A,flag B,flag C,value";
  for (int bit = 0; bit < 16; ++bit) text += ",layout " + std::to_string(bit);
  text += "\r\n";
  for (const ShaderListRow& r : rows) {
    text += std::to_string(r.index) + "," + r.vertex + "," + r.hull + "," + r.domain + "," + r.geometry + "," +
            r.pixel + "," + std::to_string(r.flag_a) + "," + std::to_string(r.flag_b) + "," +
            std::to_string(r.flag_c) + "," + std::to_string(r.value);
    for (int bit = 0; bit < 16; ++bit) text += (r.layout >> bit & 1) != 0 ? ",1" : ",0";
    text += "\r\n";
  }
  return text;
}

// The call order fixes the chunk indices: reflection 0, input signature 1, output signature 2,
// program 3.
std::vector<uint8_t> BuildShaderContainer(const AssembledShader& shader) {
  return ShaderContainerWriter()
      .Reflection(shader.constant_buffers)
      .InputSignature(shader.inputs)
      .OutputSignature(shader.outputs)
      .Program(static_cast<gpu::ProgramType>(shader.program_type), shader.major, shader.minor, shader.tokens)
      .Build();
}

// ---- the sample shaders ----

namespace {

// An empty declaration marks a file that gets no ".ssf". Several files may share one source, as
// basic_v.shd and tone_vv.shd do.
struct SampleFile {
  const char* file;
  const char* source;  // in tools/shaders, without ".asm"
  std::vector<SsfElement> declaration;  // vertex programs
};

std::vector<SampleFile> SampleFiles() {
  const std::vector<SsfElement> coloured = {{"U8N", 4, "color", "COLOR"}, {"F32", 3, "position", "POSITION"}};
  const std::vector<SsfElement> textured = {
      {"F32", 2, "uv", "TEXCOORD"}, {"U8N", 4, "color", "COLOR"}, {"F32", 3, "position", "POSITION"}};
  // The model vertices: placed by the layout flags of the mesh sets.
  const std::vector<SsfElement> mesh = {{"F32", 4, "position", "POSITION"}, {"S8N", 4, "normal", "NORMAL"},
                                        {"U8N", 4, "color", "COLOR"},       {"U8N", 4, "color2", "COLOR1"},
                                        {"F32", 4, "uv", "TEXCOORD"}};
  // The skinned vertex keeps the five mesh elements first, so the two programs agree on registers
  // 0 to 4 and the weights and bones take 5 and 6.
  std::vector<SsfElement> skinned = mesh;
  skinned.push_back({"U8N", 4, "weights", "BLENDWEIGHT"});
  skinned.push_back({"U8", 4, "bones", "BLENDINDICES"});
  return {
      {"ntex2dv.shd", "ntex2dv", coloured}, {"ntex2dp.shd", "ntex2dp", {}},
      {"basic_v.shd", "basic_v", textured}, {"basic_p.shd", "basic_p", {}},
      {"basic3v.shd", "basic3v", textured}, {"basic3p.shd", "basic3p", {}},
      {"meshbv.shd", "meshbv", skinned},    {"meshv.shd", "meshv", mesh},
      {"gamemeshbv.shd", "litmeshbv", skinned}, {"gamemeshv.shd", "litmeshv", mesh},
      // The meshes' pixels are the textured lists' own; the game's are lit.
      {"meshp.shd", "basic_p", {}},         {"gamemeshp.shd", "litmeshp", {}},
      // The HDR pass's programs, drawn as 2D lists.
      {"downs_p.shd", "downs_p", {}},       {"tone_vv.shd", "basic_v", textured}, {"tone_p.shd", "tone_p", {}},
      {"lumi1_vv.shd", "basic_v", textured}, {"lumi1_p.shd", "lumi1_p", {}},     {"lumi2_vv.shd", "lumi2_vv", textured},
      {"lumi2_p.shd", "lumi2_p", {}},
      // The characters' light volumes: polygon vertices.
      {"splmp_vv.shd", "splmp_vv", textured}, {"splmp_p.shd", "splmp_p", {}},
  };
}

bool WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

// Assembles anew on each call. An unknown name, a missing source and a failed assembly all give
// the same empty result, and the assembler's message is dropped.
std::vector<uint8_t> SampleShader(const std::string& file) {
  for (const SampleFile& f : SampleFiles()) {
    if (file != f.file) continue;
    const char* source = SampleShaderSource(f.source);
    if (source == nullptr) return {};
    AssembledShader shader;
    std::string error;
    if (!AssembleShader(source, &shader, &error)) return {};
    return BuildShaderContainer(shader);
  }
  return {};
}

std::vector<SsfElement> SampleShaderDeclaration(const std::string& file) {
  for (const SampleFile& f : SampleFiles())
    if (file == f.file) return f.declaration;
  return {};
}

// Stops at the first failure and leaves the files written so far. All samples are written
// whichever constants are chosen; only the list's mesh names differ. The list comes last.
bool WriteSampleShaders(const std::string& folder, MeshConstants mesh) {
  const std::filesystem::path dir = std::filesystem::path(folder) / "pcshader";
  std::error_code error;
  // A folder that already exists is no error here, so a second call writes over the first one's
  // files.
  std::filesystem::create_directories(dir, error);
  if (error) return false;
  for (const SampleFile& f : SampleFiles()) {
    const std::vector<uint8_t> code = SampleShader(f.file);
    if (code.empty() || !WriteFile(dir / f.file, code.data(), code.size())) return false;
    if (f.declaration.empty()) continue;
    const std::string ssf = SsfText(f.declaration);
    if (!WriteFile((dir / f.file).replace_extension(".ssf"), ssf.data(), ssf.size())) return false;
  }
  const bool game = mesh == MeshConstants::kGame;
  const char* pixel = game ? "gamemeshp.shd" : "meshp.shd";
  ShaderListRow skinned{0, game ? "gamemeshbv.shd" : "meshbv.shd", "", "", "", pixel};
  skinned.flag_a = 1;
  const ShaderListRow plain{8, game ? "gamemeshv.shd" : "meshv.shd", "", "", "", pixel};
  const std::string list = ShaderListText({skinned, plain});
  return WriteFile(dir / "shdlist.csv", list.data(), list.size());
}
