// Vertex declarations: every vertex shader file has a companion text, the
// same name with the extension ".ssf", whose "[INPUT]" section lists the
// elements of its vertices, one a line:
//
//   type,count,label,SEMANTIC
//
// type is a letter (F float, S signed, U unsigned), the component width in
// bits (32, 16 or 8) and an optional N for a normalised type; count is 1 to
// 4; the label is free; a single digit at the end of the semantic is its
// index. From it and the shader's bytecode the device makes the input
// layout. Layout flags 0 let the device pack the elements one after
// another; other flags place each element at the offset of the vertex-pack
// element it stands for.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

constexpr uint32_t kMaxDeclElements = 16;
// One position, one normal, two colours, one texture coordinate, one blend
// weight and one blend index: the layout of the model files' vertices.
constexpr uint32_t kMeshLayoutFlags = 0x51d1;

struct VertexDeclElements {
  uint32_t count;
  platform::gpu::InputElement elements[kMaxDeclElements];  // semantics point into the parsed text
};

// Parses the "[INPUT]" section of a declaration: `length` bytes followed by
// a terminating zero (the text ends at its first zero). Lines and fields are
// cut in place, so the element semantics live as long as the text. Reading
// starts 9 bytes after the start of "[INPUT]" (the name and a CR LF; a bare
// LF costs the next line its first character) but never past the end, and
// stops at the next "[" or the end. Lines with fewer than four fields, an
// empty semantic or a type the device does not have are skipped; at most 16
// elements are taken. False when there is no "[INPUT]".
bool ParseVertexDecl(char* text, uint32_t length, uint32_t layout_flags, VertexDeclElements* out);

// The input layout of a vertex shader: reads the declaration beside the
// shader file and makes the layout from its elements and the bytecode. Null
// when the declaration is missing, has no "[INPUT]" or no usable line, or
// the device refuses the layout.
platform::gpu::InputLayout* VertexDecl(const char* shader_path, const void* bytecode, uint32_t size,
                                       uint32_t layout_flags);
