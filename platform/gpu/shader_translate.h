// Translation of compiled shaders for the gl device: the container's program
// becomes SPIR-V for OpenGL 4.5 (vkd3d-shader), the SPIR-V becomes GLSL 450
// (SPIRV-Cross). Each constant buffer r of a stage is uniform block
// stage x 16 + r; each texture-sampler pair the program samples with gets a
// texture unit of its own, 32 a stage, the pixel stage's first. Inputs and
// outputs keep their register numbers as locations; a pixel program's
// inputs take the locations of the outputs of the stage before it that
// carry the same semantic. Only platform/gpu includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

namespace platform::gpu::gl {

constexpr uint32_t kBlocksPerStage = 16;
constexpr uint32_t kUnitsPerStage = 32;
// The sampler register of a pair whose texture is read without a sampler.
constexpr uint32_t kNoSampler = UINT32_MAX;

struct SamplerPair {
  uint32_t texture = 0;  // t register
  uint32_t sampler = 0;  // s register, or kNoSampler
  uint32_t unit = 0;
};

struct TranslatedShader {
  Stage stage = Stage::Vertex;
  std::vector<uint32_t> spirv;
  std::vector<uint32_t> constant_buffers;  // cb registers the program declares
  std::vector<SamplerPair> pairs;
  std::string glsl;  // with every location as its register
};

// False, with the reason, when either translation refuses the program.
bool TranslateShader(Stage stage, const void* code, size_t size, TranslatedShader* out, std::string* error);

// TranslateShader in a process of its own, forked when first needed: the
// translators stop the process on some damaged programs (assertions,
// crashes), and such a program must be refused like any other. A program
// that stops two fresh processes in turn, or keeps each longer than ten
// seconds, is refused; the next one gets a new process.
class IsolatedTranslator {
public:
  IsolatedTranslator() = default;
  ~IsolatedTranslator() { Stop(); }
  IsolatedTranslator(const IsolatedTranslator&) = delete;
  IsolatedTranslator& operator=(const IsolatedTranslator&) = delete;

  bool Translate(Stage stage, const void* code, size_t size, TranslatedShader* out, std::string* error);

private:
  bool Start();
  void Stop();
  int socket_ = -1;
  int pid_ = -1;
};

struct LocationMove {
  uint32_t from = 0, to = 0;
};
// The GLSL of the shader with its inputs at `from` moved to `to`; false
// when the translation fails.
bool GlslWithInputs(const TranslatedShader& shader, const std::vector<LocationMove>& moves, std::string* glsl,
                    std::string* error);

// The moves that pair a pixel program's inputs with the outputs of the
// stage before it, by semantic and index, from the two containers'
// signatures; none where the registers agree or a side lacks a signature.
std::vector<LocationMove> PixelInputMoves(const std::vector<uint8_t>& previous_stage, const std::vector<uint8_t>& pixel);

}  // namespace platform::gpu::gl
