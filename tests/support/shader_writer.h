// Writers of compiled-shader containers, of the shader list
// "pcshader/shdlist.csv" and of the ".ssf" vertex declarations, written
// from their formats; and the sample shaders the program starts with.
//
// Container: "DXBC", a 16-byte checksum, version 1, the total size, the chunk
// count N, N chunk offsets from the container's start; then the chunks, each
// a 4-character tag, its size and its bytes.
//
// Reflection chunk "RDEF": constant-buffer count, offset of their table,
// resource-binding count and offset (0 here), minor and major version bytes,
// the program type (16-bit), flags, offset of the creator text; the table of
// 24-byte constant-buffer descriptions {name offset, variable count,
// variable offset, size, flags, type}; then the names and the creator text.
// Every offset inside the chunk counts from the chunk's bytes.
//
// Signature chunks "ISGN", "OSGN": element count, offset of the element
// table (8), 24-byte elements {name offset, semantic index, system value,
// component type, register, mask, read-write mask, two spare bytes}, names.
//
// Program chunk ("SHDR" for model 4, "SHEX" for model 5): the version token
// (minor in bits 0-3, major in 4-7, program type in 16-31), the length in
// tokens counting these two, then the tokens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader_container.h"
#include "tools/shader_asm/shader_asm.h"

// The "ret" instruction: the shortest program that does anything.
constexpr uint32_t kProgramReturn = 0x0100003E;

class ShaderContainerWriter {
public:
  // A reflection chunk that declares these constant buffers in this order.
  ShaderContainerWriter& Reflection(const std::vector<ShaderConstantBuffer>& buffers);
  ShaderContainerWriter& InputSignature(const std::vector<ShaderSignatureElement>& elements);
  ShaderContainerWriter& OutputSignature(const std::vector<ShaderSignatureElement>& elements);
  // The program chunk of the model: "SHEX" from major 5 on, else "SHDR".
  ShaderContainerWriter& Program(platform::gpu::ProgramType type, uint32_t major, uint32_t minor,
                                 const std::vector<uint32_t>& tokens = {kProgramReturn});
  // Any other chunk, stored as given.
  ShaderContainerWriter& Chunk(const char tag[4], const std::vector<uint8_t>& bytes);
  // The container with its checksum.
  std::vector<uint8_t> Build() const;

private:
  ShaderContainerWriter& Signature(const char tag[4], const std::vector<ShaderSignatureElement>& elements);
  struct Part {
    std::string tag;
    std::vector<uint8_t> bytes;
  };
  std::vector<Part> chunks_;
};

// The container of an assembled program: its reflection, signatures and
// program chunk, with the checksum.
std::vector<uint8_t> BuildShaderContainer(const AssembledShader& shader);

// The smallest container a device takes for a program of the type (model 5.0):
// a program that returns, and an empty input signature.
std::vector<uint8_t> MinimalShader(platform::gpu::ProgramType type);

// Layout of a container built with the chunks in the order given.
constexpr size_t kShaderTotalSizeAt = 24;
constexpr size_t kShaderChunkCountAt = 28;
constexpr size_t ShaderChunkOffsetAt(size_t chunk) { return 32 + 4 * chunk; }
// Offsets inside a reflection chunk's bytes (after its tag and size).
constexpr size_t kReflectionBufferCountAt = 0;
constexpr size_t kReflectionBufferTableAt = 4;
constexpr size_t kReflectionBufferSizeField = 12;  // within a 24-byte description
constexpr size_t kReflectionTableStart = 28;       // where the writer puts the table

// One line of a ".ssf" "[INPUT]" section: type ("F32", "U8N" ...),
// component count, a free label and the semantic with an optional index digit.
struct SsfElement {
  std::string type;
  uint32_t count;
  std::string label;
  std::string semantic;
};
// A declaration with its "[INPUT]" section, every line ended by `line_end`.
std::string SsfText(const std::vector<SsfElement>& elements, const std::string& line_end = "\r\n");
// The input signature a vertex program compiled for these elements has:
// one register each, in order.
std::vector<ShaderSignatureElement> SsfInputSignature(const std::vector<SsfElement>& elements);

// A line of the shader list: the list index (the set is index + 9), the file
// names of the five stages (empty for none), the flag bytes, the value and
// the layout flag bits.
struct ShaderListRow {
  int32_t index;
  std::string vertex, hull, domain, geometry, pixel;
  int32_t flag_a = 0, flag_b = 0, flag_c = 0;
  int32_t value = 0;
  uint16_t layout = 0;
};
// The list with its header (which holds commas), lines ended by CR LF.
std::string ShaderListText(const std::vector<ShaderListRow>& rows);

// Whose constants the mesh sets' programs read: the graphics layer's own,
// which it sends when no mesh callbacks are installed (cb1 the colours, cb2
// the bones: "meshv.shd", "meshbv.shd", "meshp.shd"), or the game's mesh
// callbacks', which the program installs (cb1 the shadow cascades, cb2 the
// colours, then the bones and the light direction; the pixels' render flags
// and light colour: "gamemeshv.shd", "gamemeshbv.shd", "gamemeshp.shd",
// lit by the scene's light).
enum class MeshConstants { kGraphics, kGame };

// Writes "pcshader/" under the folder: the shader list and the files of the
// built-in sets 1, 3 and 4, of the mesh sets 9 and 17 (list indices 0 and
// 8) and of the HDR pass, assembled from the sample programs of tools/shaders, each vertex
// program with its ".ssf" declaration; the list names the mesh programs of
// the constants given. False when a file cannot be written (or a sample
// program does not assemble).
bool WriteSampleShaders(const std::string& folder, MeshConstants mesh = MeshConstants::kGraphics);
// The container of a sample program by its file name ("basic_p.shd"),
// empty for a name the samples lack.
std::vector<uint8_t> SampleShader(const std::string& file);
// The ".ssf" elements of a sample vertex program's declaration.
std::vector<SsfElement> SampleShaderDeclaration(const std::string& file);
