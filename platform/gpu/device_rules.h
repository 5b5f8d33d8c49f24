// What every gpu backend's device takes and refuses, so that a call
// sequence that one backend accepts the others accept too: descriptions of
// resources and views, programs and input layouts, and the regions of
// updates, copies and resolves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu/gpu.h"
#include "platform/gpu/shader_container.h"

namespace platform::gpu::rules {

// Mip levels of a full chain down to 1 x 1.
uint32_t FullChain(uint32_t width, uint32_t height);

// Empty when the device takes the description, else why it refuses. A mip
// count of 0 becomes the full chain. `quality_levels` is what the device
// reports for the description's format and sample count.
const char* CheckTexture(Texture2DDesc& desc, bool has_initial, uint32_t quality_levels);
const char* CheckBuffer(const BufferDesc& desc, bool has_initial);
bool CheckSampler(const SamplerDesc& desc);

// A view's description completed from the texture's (null: the whole
// texture in its own format); false when the device refuses the view.
bool CompleteRenderTargetView(const Texture2DDesc& texture, const RenderTargetViewDesc* in,
                              RenderTargetViewDesc* out);
bool CompleteShaderResourceView(const Texture2DDesc& texture, const ShaderResourceViewDesc* in,
                                ShaderResourceViewDesc* out);
bool CompleteDepthStencilView(const Texture2DDesc& texture, const DepthStencilViewDesc* in,
                              DepthStencilViewDesc* out);

ProgramType ProgramTypeOf(Stage stage);
// Empty when the device takes the bytecode for the stage, else why it
// refuses: a sound container holding a program of the stage in a model the
// device runs (4.0 and 4.1 in "SHDR", 5.0 in "SHEX"; hull and domain
// programs exist from 5.0 on).
const char* CheckProgram(Stage stage, const void* code, size_t size);

// Semantics compare without regard to case.
bool SameSemantic(const char* a, const char* b);
// Whether the elements themselves are usable: 1 to 32 of them, each with a
// semantic and a known element format.
bool CheckLayoutElements(const InputElement* elements, uint32_t count);
// Empty when every element of the input signature that the input assembler
// must feed has an element of the layout with its semantic, else why not.
std::string CheckLayoutSources(const InputElement* elements, uint32_t count, const void* code, size_t size);

// The region of a texture's mip level that an update writes: the box, or
// the whole level; false when the box leaves the level, is reversed or does
// not start on a block of a block-compressed format.
bool TextureUpdateArea(Format format, uint32_t level_width, uint32_t level_height, const Box* box, Box* area);
// The byte range of a buffer that an update writes; false when the box
// leaves the buffer or is reversed.
bool BufferUpdateRange(uint32_t byte_width, const Box* box, uint32_t* left, uint32_t* right);

// The CPU access a map of that kind needs.
uint32_t MapAccess(MapKind kind);

// Bytes of a subresource of a texture: its rows of pixels or blocks.
size_t SubresourceBytes(const Texture2DDesc& desc, uint32_t subresource);
uint32_t MipWidth(const Texture2DDesc& desc, uint32_t subresource);
uint32_t MipHeight(const Texture2DDesc& desc, uint32_t subresource);

// Whether a whole-resource copy between the two textures is allowed: the
// same subresource count and sizes and sample count, and a destination that
// may change.
bool TexturesCopyable(const Texture2DDesc& destination, const Texture2DDesc& source);
// Whether a resolve of the multisampled source's subresource into the
// single-sampled destination's is allowed.
bool ResolveFits(const Texture2DDesc& destination, uint32_t dst_sub, const Texture2DDesc& source, uint32_t src_sub);

// Whether the description fits a swap chain: a window, 1 to 16 buffers of
// RGBA8, and a sample count with a quality the device reports.
bool CheckSwapChain(const SwapChainDesc& desc, uint32_t quality_levels);

// A buffer size of 0 takes the window's client size (at least 1 x 1).
void FillWindowSize(SwapChainDesc& desc);
// The description after a resize of the buffers: a count or format of 0
// keeps the old one; false, with nothing changed, for more than 16 buffers.
bool ResizeSwapChainDesc(SwapChainDesc& desc, uint32_t count, uint32_t width, uint32_t height, Format format,
                         uint32_t flags);

}  // namespace platform::gpu::rules
