// The shader-model-4 assembler of tools/: the tokens of each kind of line,
// the container's signatures and reflection, and the errors it names by line.
#include "tools/shader_asm/shader_asm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/gpu/shader_container.h"
#include "tests/support/shader_writer.h"

namespace gpu = platform::gpu;

namespace {

std::vector<uint32_t> Tokens(const std::string& program, const std::string& line) {
  AssembledShader shader;
  std::string error;
  EXPECT_TRUE(AssembleShader(program + "\n" + line + "\n", &shader, &error)) << line << ": " << error;
  return shader.tokens;
}

// A source line with the exact tokens it must become. The first token holds the length in its top
// byte and the opcode in its lowest bits: mov starts with 0x05000036, so it is five tokens long
// with opcode 0x36.
struct LineCase {
  const char* line;
  std::vector<uint32_t> tokens;
};

// The tokens the common compiler writes for the same lines.
const LineCase kLines[] = {
    {"dcl_globalFlags refactoringAllowed", {0x0100086A}},
    {"dcl_constantbuffer cb0[4], immediateIndexed", {0x04000059, 0x00208E46, 0, 4}},
    {"dcl_constantbuffer cb2[1024], dynamicIndexed", {0x04000859, 0x00208E46, 2, 1024}},
    {"dcl_sampler s0, mode_default", {0x0300005A, 0x00106000, 0}},
    {"dcl_resource_texture2d (float,float,float,float) t0", {0x04001858, 0x00107000, 0, 0x00005555}},
    {"dcl_input v0.xyz", {0x0300005F, 0x00101072, 0}},
    {"dcl_input_ps linear v1.xyzw", {0x03001062, 0x001010F2, 1}},
    {"dcl_output_siv o0.xyzw, position", {0x04000067, 0x001020F2, 0, 1}},
    {"dcl_temps 2", {0x02000068, 2}},
    {"mov o0.xyzw, v0.xyzw", {0x05000036, 0x001020F2, 0, 0x00101E46, 0}},
    {"mul_sat r0.x, r0.x, cb3[0].x", {0x08002038, 0x00100012, 0, 0x0010000A, 0, 0x0020800A, 3, 0}},
    {"add r0.y, -v1.w, l(1.0)", {0x08000000, 0x00100022, 0, 0x8010103A, 0x00000041, 1, 0x00004001, 0x3F800000}},
    {"discard_nz r0.x", {0x0304000D, 0x0010000A, 0}},
    {"sample r0.xyzw, v2.xyxx, t0.xyzw, s0",
     {0x09000045, 0x001000F2, 0, 0x00101046, 2, 0x00107E46, 0, 0x00106000, 0}},
    {"mul r1.xyzw, v0.xxxx, cb2[r0.x + 1].xyzw",
     {0x0A000038, 0x001000F2, 1, 0x00101006, 0, 0x06208E46, 2, 1, 0x0010000A, 0}},
    {"ishl r0.xyzw, v6.xyzw, l(2, 2, 2, 2)", {0x0A000029, 0x001000F2, 0, 0x00101E46, 6, 0x00004002, 2, 2, 2, 2}},
    {"ret", {0x0100003E}},
};

// Also covers how operands are packed. A write mask sits in bits 4 to 7 of its operand token, so
// .x ends in 0x12, .y in 0x22 and .xyzw in 0xF2. The immediate 1.0 becomes the float bits
// 0x3F800000, while the 2 of ishl stays an integer.
TEST(ShaderAsmTest, LinesBecomeTheTokensOfTheirInstructions) {
  for (const LineCase& c : kLines) {
    const std::vector<uint32_t> got = Tokens("vs_4_0", c.line);
    // The length is settled first, and the test stops if it differs, so the loop cannot read past
    // the shorter list.
    ASSERT_EQ(got.size(), c.tokens.size()) << c.line;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], c.tokens[i]) << c.line << " token " << i << ": 0x" << std::hex << got[i];
  }
}

TEST(ShaderAsmTest, TheContainerCarriesItsSignaturesAndConstantBuffers) {
  // Comments stand both before the version line and behind an instruction, so the assembler has to
  // strip them before it looks for either.
  const char* text = R"(// a comment line
vs_4_1
.cbuffer Transforms, 192
.cbuffer Bones, 16384
.input POSITION, v0.xyz
.input BLENDINDICES2, v3.xyzw, uint
.output SV_Position, o0.xyzw, float, position
.output TEXCOORD1, o1.xy
ret  // the end
)";
  AssembledShader shader;
  std::string error;
  ASSERT_TRUE(AssembleShader(text, &shader, &error)) << error;
  const std::vector<uint8_t> code = BuildShaderContainer(shader);
  // Checked before the readers below are given the same bytes.
  ASSERT_TRUE(gpu::IsSoundContainer(code.data(), code.size()));
  gpu::ProgramInfo program;
  ASSERT_TRUE(gpu::ReadProgram(code.data(), code.size(), &program));
  EXPECT_EQ(program.type, gpu::ProgramType::Vertex);
  EXPECT_EQ(program.major, 4u);
  EXPECT_EQ(program.minor, 1u);
  EXPECT_FALSE(program.extended);
  // Only ret is an instruction, and it is one token. The lines that begin with a dot describe
  // signatures and buffers and add nothing to the instruction stream.
  EXPECT_EQ(program.token_count, 1u);
  // Sized for the largest number of buffers that reflection reports, so the call cannot write past
  // its end.
  uint32_t sizes[gpu::kMaxReflectedConstantBuffers];
  ASSERT_EQ(gpu::ReflectConstantBuffers(code.data(), code.size(), sizes), 2u);
  // Sizes come back in bytes and in the order of the text. The second, 16384, is 1024 rows of 16
  // bytes.
  EXPECT_EQ(sizes[0], 192u);
  EXPECT_EQ(sizes[1], 16384u);

  gpu::Signature inputs, outputs;
  // ISGN and OSGN are the four-letter names of the container's input and output signature chunks.
  ASSERT_TRUE(gpu::ReadSignature(code.data(), code.size(), "ISGN", &inputs));
  ASSERT_TRUE(gpu::ReadSignature(code.data(), code.size(), "OSGN", &outputs));
  ASSERT_EQ(inputs.count, 2u);
  ASSERT_EQ(outputs.count, 2u);
  // Elements keep the order of the text. BLENDINDICES2 is split into the bare name and the index
  // 2, the register comes from v3, and uint is component type 1.
  const gpu::SignatureElement bones = gpu::SignatureElementAt(inputs, 1);
  EXPECT_STREQ(bones.semantic, "BLENDINDICES");
  EXPECT_EQ(bones.semantic_index, 2u);
  EXPECT_EQ(bones.reg, 3u);
  EXPECT_EQ(bones.component_type, 1u);
  EXPECT_EQ(bones.mask, 0xF);
  // Mask bits are x 1, y 2, z 4 and w 8, so .xyz is 7 and the .xy further down is 3.
  EXPECT_EQ(gpu::SignatureElementAt(inputs, 0).mask, 0x7);
  const gpu::SignatureElement position = gpu::SignatureElementAt(outputs, 0);
  // The word position at the end of the .output line sets this value; the name SV_Position is
  // carried separately as the semantic.
  EXPECT_EQ(position.system_value, 1u);
  EXPECT_EQ(position.rw_mask, 0) << "outputs keep the components they never write";
  const gpu::SignatureElement uv = gpu::SignatureElementAt(outputs, 1);
  EXPECT_STREQ(uv.semantic, "TEXCOORD");
  EXPECT_EQ(uv.semantic_index, 1u);
  EXPECT_EQ(uv.mask, 0x3);
}

TEST(ShaderAsmTest, ErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no program"},
      {"vs_5_0\nret", "line 1: not a shader model 4 program: vs_5_0"},
      {"ps_4_0\n\nfoo r0.x, r1.x", "line 3: unknown instruction foo"},
      {"ps_4_0\nmov r0.x", "line 2: mov takes 2 operands"},
      {"ps_4_0\nmov r0.yx, r1.x", "line 2: bad mask r0.yx"},
      {"ps_4_0\nmov r0.x, cb0.x", "line 2: a constant buffer operand names its element: cb0.x"},
      {"ps_4_0\ndiscard r0.x", "line 2: discard wants _z or _nz"},
      {"ps_4_0\nmov r0.x, l(1, 2)", "line 2: an immediate has 1 or 4 values"},
      {"ps_4_0\n.cbuffer A, 12", "line 2: .cbuffer wants a name and a size in bytes, a multiple of 16"},
      {"ps_4_0\n.input COLOR, o1.xyzw", "line 2: the register is a v register"},
      {"ps_4_0\n.output SV_Target, o0, float, depth", "line 2: system value is position or target"},
      {"ps_4_0\ndcl_input_ps smooth v1.xyzw", "line 2: unknown interpolation"},
  };
  for (const auto& c : cases) {
    // Fresh for every case, so an error left from the case before cannot pass for this one's.
    AssembledShader shader;
    std::string error;
    EXPECT_FALSE(AssembleShader(c.text, &shader, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// Every sample program assembles into a container the device takes for its
// stage, and the vertex programs' declarations feed their input signatures.
TEST(ShaderAsmTest, TheSampleProgramsAreSoundForTheirStages) {
  // A single level is offered, so the device is created at 11_0 or not at all. Programs of shader
  // model 4 have to be accepted there.
  const gpu::FeatureLevel level = gpu::FeatureLevel::Level11_0;
  gpu::Device* device = nullptr;
  ASSERT_EQ(gpu::CreateDevice(&level, 1, &device, nullptr, nullptr), gpu::kOk);
  for (const char* file : {"ntex2dv.shd", "ntex2dp.shd", "basic_v.shd", "basic_p.shd", "basic3v.shd", "basic3p.shd",
                           "meshbv.shd", "meshv.shd", "gamemeshbv.shd", "gamemeshv.shd", "meshp.shd",
                           "gamemeshp.shd", "downs_p.shd", "tone_vv.shd", "tone_p.shd", "lumi1_vv.shd", "lumi1_p.shd",
                           "lumi2_vv.shd", "lumi2_p.shd", "splmp_vv.shd", "splmp_p.shd"}) {
    const std::vector<uint8_t> code = SampleShader(file);
    ASSERT_FALSE(code.empty()) << file;
    gpu::ProgramInfo program;
    ASSERT_TRUE(gpu::ReadProgram(code.data(), code.size(), &program)) << file;
    // The stage is taken from the assembled program and not from the file's name.
    const bool vertex = program.type == gpu::ProgramType::Vertex;
    gpu::Shader* shader = nullptr;
    EXPECT_EQ(device->CreateShader(vertex ? gpu::Stage::Vertex : gpu::Stage::Pixel, code.data(), code.size(), &shader),
              gpu::kOk)
        << file;
    // Each shader is released within its round, before the device that made it goes at the end.
    gpu::ReleaseAndClear(shader);
    // Holds in both directions: a vertex program must have a declaration, and a pixel program must
    // have none.
    EXPECT_EQ(vertex, !SampleShaderDeclaration(file).empty()) << file;
  }
  device->Release();
}

}  // namespace
