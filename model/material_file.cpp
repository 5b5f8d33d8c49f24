/*
 * Turns stored material bytes into a ModelMaterial along two paths. Fixed records carry packed
 * flags that DecodeMaterialFlags spreads over the part, and they are read without any length, so
 * the caller must supply all 384 bytes. Blocks hold the part as plain words and come with their
 * size, so ReadMaterialBlock checks each half before reading it. TakeName cuts and terminates the
 * names on both paths.
 */
#include "model/material_file.h"

#include <algorithm>
#include <cstring>

#include "core/sys/byte_order.h"

namespace {

constexpr uint32_t kBlockVersion = 0x00010000;

// At most `limit` bytes of a stored name, stopping at its terminator, into
// a cleared field whose byte `last` is then forced to 0.
void TakeName(char* dst, size_t dst_size, const uint8_t* src, size_t limit, size_t last) {
  // limit must not exceed dst_size, and last must lie below it. With limit 5 and last 4, a stored
  // "abcde" becomes "abcd": the last byte taken is given up to the terminator.
  std::memset(dst, 0, dst_size);
  for (size_t i = 0; i < limit && src[i] != 0; ++i) dst[i] = static_cast<char>(src[i]);
  dst[last] = '\0';
}

}  // namespace

void DecodeMaterialFlags(MeshPart* part, const uint8_t* record) {
  InitMeshPart(part);
  // Byte 382 is left out, so bits 16 to 23 of f are 0.
  const uint32_t f = record[380] | uint32_t{record[381]} << 8 | uint32_t{record[383]} << 24;
  // The first blend bit found wins.
  constexpr uint32_t kBlendBits[] = {0x2, 0x4, 0x400, 0x800, 0x2000};
  // For f = 0x404 the bit 0x4 is met before 0x400, so blend becomes 2; with none of the bits set
  // it stays 0.
  for (uint32_t i = 0; i < 5; ++i) {
    if ((f & kBlendBits[i]) != 0) {
      part->blend = i + 1;
      break;
    }
  }
  part->drawValues[0] = (f & 0x10000000) != 0 ? 1 : 0;
  part->drawValues[1] = (f & 0x1000) != 0 ? 1 : 0;
  part->drawValues[2] = (f & 0x100) != 0 ? 1 : 0;
  part->drawValues[3] = (f & 0x1) != 0 ? 2 : 0;
  part->drawValues[4] = LoadLe32(record + 372);
  const uint32_t mode = (f & 0x200) != 0 ? 0 : 1;
  const uint32_t u = (f & 0x40) != 0 ? 1 : (f & 0x80) != 0 ? 2 : 0;
  const uint32_t v = (f & 0x10) != 0 ? 1 : (f & 0x20) != 0 ? 2 : 0;
  for (MeshStage& stage : part->stages) {
    stage.mode = mode;
    stage.addressU = u;
    stage.addressV = v;
  }
}

void ConvertMaterialRecord(ModelMaterial* material, const uint8_t* record) {
  InitModelMaterial(material);
  DecodeMaterialFlags(&material->part, record);
  TakeName(material->name, sizeof(material->name), record, 64, 63);
  for (int k = 0; k < kMeshPartStages; ++k)
    TakeName(material->textureName[k], sizeof(material->textureName[k]), record + 64 + 64 * k, 10, 9);
}

void ConvertOldMaterialRecord(ModelMaterial* material, const uint8_t* record) {
  uint8_t copy[kMaterialRecordBytes];
  // The record is read-only for this function, so the word at 372 is replaced in a copy.
  std::memcpy(copy, record, sizeof(copy));
  StoreLe32(copy + 372, 255);
  ConvertMaterialRecord(material, copy);
}

int ReadMaterialBlock(ModelMaterial* material, const uint8_t* block, uint32_t bytes) {
  InitModelMaterial(material);
  if (bytes < kMaterialBlockPartBytes || std::memcmp(block, "MATM", 4) != 0 || LoadLe32(block + 4) != kBlockVersion ||
      LoadLe32(block + 8) > 192)
    return 0;
  MeshPart* part = &material->part;
  InitMeshPart(part);
  part->blend = LoadLe32(block + 16);
  for (int i = 0; i < 5; ++i) part->drawValues[i] = LoadLe32(block + 20 + 4 * i);
  for (int i = 0; i < 16; ++i) {
    const uint32_t bits = LoadLe32(block + 40 + 4 * i);
    std::memcpy(&part->colours[i], &bits, 4);
  }
  const auto stage_count = static_cast<int32_t>(LoadLe32(block + 108));
  // A negative count becomes 0 and one above 4 becomes 4; the texture names below follow the same
  // limited count.
  const int stages = std::clamp(stage_count, 0, kMeshPartStages);
  for (int k = 0; k < stages; ++k) {
    part->stages[k].mode = LoadLe32(block + 112 + 12 * k);
    part->stages[k].addressU = LoadLe32(block + 116 + 12 * k);
    part->stages[k].addressV = LoadLe32(block + 120 + 12 * k);
  }

  // The names: a length and a stride of at least 1, and every name inside
  // the block.
  if (bytes < kMaterialBlockNamesAt || std::memcmp(block + 192, "MATE", 4) != 0 ||
      LoadLe32(block + 196) != kBlockVersion || LoadLe32(block + 200) > 256)
    return 0;
  const auto name_length = static_cast<int32_t>(LoadLe32(block + 204));
  const auto stride = static_cast<int32_t>(LoadLe32(block + 272));
  if (name_length < 1 || (stages > 0 && stride < 1)) return 0;
  // At most 64 bytes from offset 208 end at 272, inside the 276 bytes already checked, so the
  // material name needs no further bound.
  const size_t n = std::min<size_t>(static_cast<size_t>(name_length), 64);
  size_t m = 0;
  if (stages > 0) {
    m = std::min<size_t>(static_cast<size_t>(stride), 32);
    // In 64 bits, as a large stride times 3 would overflow 32. The last name needs only its m
    // bytes, not a whole stride: 2 stages with stride 40 end at 276 + 40 + 32 = 348.
    const uint64_t end = kMaterialBlockNamesAt + uint64_t{static_cast<uint32_t>(stride)} * (stages - 1) + m;
    if (end > bytes) return 0;
  }
  // Names are written only after every check has passed, so a failed block leaves them empty.
  TakeName(material->name, sizeof(material->name), block + 208, n, n - 1);
  for (int k = 0; k < stages; ++k)
    TakeName(material->textureName[k], sizeof(material->textureName[k]),
             block + kMaterialBlockNamesAt + static_cast<size_t>(stride) * k, m, m - 1);
  return 1;
}
