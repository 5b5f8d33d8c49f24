// The sample data folder that the program runs on without the game's own
// data, written with the format writers of tests/support. Each kind of file
// the program loads at start has its part here.
#pragma once

#include <string>

// Writes every part below into the folder (made when missing). False when a
// file cannot be written.
bool WriteSampleData(const std::string& folder);

// Also "pcshader/": the shader list and the sample programs (WriteSampleShaders).

// "efx/efxlist.txt" naming one effect file, "efx/sample.ite" (the
// definitions kSampleEfxIds of efx_writer.h) and the texture it names,
// "efx/tex/<kSampleEfxTexture>.itp".
bool WriteSampleEffects(const std::string& folder);
