// An assembler for the text form of shader model 4.0 programs: the
// declarations and the arithmetic, comparison, sampling and flow
// instructions that small vertex and pixel programs use, in the notation of
// the common disassembly ("dcl_input v0.xy", "mad r0.xyzw, v1.xxxx,
// cb0[1].xyzw, r0.xyzw"). Three directives of its own give the container's
// other chunks:
//
//   .cbuffer NAME, BYTES              a constant buffer of the reflection,
//                                     in register order
//   .input SEMANTIC, v0.xyzw[, TYPE[, SYSTEM]]
//   .output SEMANTIC, o0.xyzw[, TYPE[, SYSTEM]]
//                                     signature elements: a trailing digit of
//                                     the semantic is its index, TYPE is
//                                     float (default), uint or int, SYSTEM is
//                                     position or target
//
// The first line that is not a comment ("//") names the program:
// "vs_4_0" or "ps_4_0" (also gs_4_0, vs_4_1, ps_4_1, gs_4_1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ShaderConstantBuffer {
  std::string name;
  uint32_t size;
};

struct ShaderSignatureElement {
  std::string semantic;
  uint32_t semantic_index = 0;
  uint32_t system_value = 0;    // 0 for an element the input assembler feeds
  uint32_t component_type = 3;  // 1 unsigned, 2 signed, 3 float
  uint32_t reg = 0;
  uint8_t mask = 0xF;
  uint8_t rw_mask = 0xF;
};

// System values of signature elements.
constexpr uint32_t kSystemPosition = 1;
constexpr uint32_t kSystemTarget = 64;

struct AssembledShader {
  uint32_t program_type = 0;  // as the program chunk's version token counts: 0 pixel, 1 vertex, 2 geometry
  uint32_t major = 4, minor = 0;
  std::vector<uint32_t> tokens;  // after the version and length tokens
  std::vector<ShaderConstantBuffer> constant_buffers;
  std::vector<ShaderSignatureElement> inputs, outputs;
};

// False with "line N: why" in `error` when the text is not a program this
// assembler knows.
bool AssembleShader(std::string_view text, AssembledShader* out, std::string* error);

// The source of a sample program of tools/shaders by its file name without
// ".asm" ("basic_p"); null for a name that has none.
const char* SampleShaderSource(const char* name);
