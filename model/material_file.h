// Materials as model files store them: the 384-byte record with its packed
// flag bytes, and the self-describing material block of the newest chunk.
// Both become ModelMaterials; no texture slot is set here.
#pragma once

#include <cstdint>

#include "model/mesh_data/mesh_part.h"

constexpr uint32_t kMaterialRecordBytes = 384;
// The block's part fields ("MATM") and the names' header ("MATE") end here.
constexpr uint32_t kMaterialBlockPartBytes = 192;
constexpr uint32_t kMaterialBlockNamesAt = 276;

// InitMeshPart, then blend mode, draw values and the stages' mode, U and V
// from the flag bytes 380, 381 and 383 of the record; draw value 5 from the
// word at 372.
void DecodeMaterialFlags(MeshPart* part, const uint8_t* record);
// The part from the flags; the name cut to 63 characters, the four texture
// names to 9.
void ConvertMaterialRecord(ModelMaterial* material, const uint8_t* record);
// The same with draw value 5 taken as 255, whatever the record holds.
void ConvertOldMaterialRecord(ModelMaterial* material, const uint8_t* record);
// A material from a block of `bytes` bytes: the part from its "MATM" half,
// then the names from its "MATE" half. 0 when a magic, version or bound
// does not hold, or a name length or stride gives no whole name inside the
// block; the material then keeps its start state (a bad first half) or its
// part without names (a bad second half).
int ReadMaterialBlock(ModelMaterial* material, const uint8_t* block, uint32_t bytes);
