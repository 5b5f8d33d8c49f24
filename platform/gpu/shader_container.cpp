/*
 * Reads a shader container in place and computes its checksum, without allocating or keeping state
 * between calls. Each reader goes through FindContainerChunk, which accepts the head with
 * ContainerTotal, then bounds chunks one at a time with ChunkAt until the tag matches; the reader
 * then checks the layout inside that chunk. Chunks, program tokens and semantic texts handed out
 * point into the caller's bytes, so those bytes must outlive them. IsSoundContainer is a separate,
 * stricter test that the readers do not run: they succeed on a container whose checksum is wrong.
 */
#include "platform/gpu/shader_container.h"

#include <cstring>

namespace platform::gpu {
namespace {

constexpr size_t kChunkHeadBytes = 8;
constexpr size_t kReflectionHeadBytes = 28;
constexpr size_t kBufferDescBytes = 24;
constexpr size_t kSignatureHeadBytes = 8;
constexpr size_t kSignatureElementBytes = 24;
constexpr size_t kProgramHeadTokens = 2;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. The caller
// must have made sure that four bytes can be read.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The container's own size from its head, when the head and its chunk table
// fit the bytes given; 0 otherwise.
uint64_t ContainerTotal(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kContainerHeadBytes || std::memcmp(bytes, "DXBC", 4) != 0) return 0;
  const uint64_t total = Le32(bytes + 24);
  const uint64_t count = Le32(bytes + 28);
  // The count comes from the data, so the sum is done in 64 bits: count * 4 would wrap in 32 bits
  // for a large count and let a short table pass.
  if (total > size || total < kContainerHeadBytes + count * 4) return 0;
  return total;
}

// Chunk i of a container whose head ContainerTotal accepted; false when its
// head or bytes leave the container.
bool ChunkAt(const uint8_t* bytes, uint64_t total, uint64_t i, const uint8_t** tag, ContainerChunk* chunk) {
  const uint64_t offset = Le32(bytes + kContainerHeadBytes + i * 4);
  if (offset < kContainerHeadBytes || offset + kChunkHeadBytes > total) return false;
  const uint64_t chunk_size = Le32(bytes + offset + 4);
  // The test above guarantees that this subtraction cannot wrap. With total 100 and offset 60, 32
  // bytes are left after the chunk's head, so a chunk size of 33 is refused.
  if (chunk_size > total - offset - kChunkHeadBytes) return false;
  *tag = bytes + offset;
  chunk->data = bytes + offset + kChunkHeadBytes;
  chunk->size = static_cast<uint32_t>(chunk_size);
  return true;
}

// Whether a terminated text starts at the offset inside the chunk.
bool TextInside(const ContainerChunk& chunk, uint32_t offset) {
  // The offset is compared first because the unsigned subtraction would otherwise wrap and let
  // memchr run past the chunk.
  return offset < chunk.size && std::memchr(chunk.data + offset, 0, chunk.size - offset) != nullptr;
}

// ---- the checksum's MD5 rounds ----

constexpr uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr uint8_t kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie in 1 to 31, since a shift by 32 is undefined; the shifts in the table run from 4 to
// 23.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void Md5Block(uint32_t state[4], const uint8_t block[64]) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = Le32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t round = i / 16;
    uint32_t f, g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    // The sums wrap modulo 2^32, as MD5 requires. For i = 17 the round is 1, g is (85 + 1) % 16 =
    // 6 and the shift is kMd5Shifts[1][1] = 9.
    const uint32_t next = b + RotateLeft(a + f + kMd5Sines[i] + words[g], kMd5Shifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

// The first chunk with the tag wins, and chunks after it are not looked at. False means either an
// absent tag or a malformed head or chunk met on the way; *chunk is written only on success.
bool FindContainerChunk(const void* code, size_t size, const char tag[4], ContainerChunk* chunk) {
  const auto* bytes = static_cast<const uint8_t*>(code);
  // The container may sit in a larger block; it ends where its head says.
  const uint64_t total = ContainerTotal(bytes, size);
  if (total == 0) return false;
  const uint64_t count = Le32(bytes + 28);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* chunk_tag = nullptr;
    ContainerChunk found;
    if (!ChunkAt(bytes, total, i, &chunk_tag, &found)) return false;
    if (std::memcmp(chunk_tag, tag, 4) != 0) continue;
    *chunk = found;
    return true;
  }
  return false;
}

uint32_t ReflectConstantBuffers(const void* code, size_t size, uint32_t sizes[kMaxReflectedConstantBuffers]) {
  ContainerChunk rdef;
  if (!FindContainerChunk(code, size, "RDEF", &rdef) || rdef.size < kReflectionHeadBytes) return 0;
  const uint64_t count = Le32(rdef.data);
  const uint64_t table = Le32(rdef.data + 4);
  if (count == 0) return 0;
  // Dividing the room left avoids a product of untrusted numbers. In a chunk of 100 bytes with the
  // table at 28, 72 / 24 = 3 descriptions fit and a count of 4 is refused.
  if (table > rdef.size || count > (rdef.size - table) / kBufferDescBytes) return 0;
  // Every description is checked, also those past the ones returned, as the
  // whole chunk is read by a reflection.
  for (uint64_t i = 0; i < count; ++i) {
    if (!TextInside(rdef, Le32(rdef.data + table + i * kBufferDescBytes))) return 0;
  }
  const uint32_t taken =
      count < kMaxReflectedConstantBuffers ? static_cast<uint32_t>(count) : kMaxReflectedConstantBuffers;
  // Entries of sizes from taken onwards keep what the caller had in them, so only the returned
  // number of them may be read.
  for (uint32_t i = 0; i < taken; ++i) sizes[i] = Le32(rdef.data + table + i * kBufferDescBytes + 12);
  return taken;
}

// Uses MD5's rounds but not its padding: the last block has the bit count in its first word and a
// second word derived from the length at its end, so a stock MD5 gives a different result. Bytes
// before kContainerHashedFrom do not count, and input shorter than that yields all zeros.
void ComputeContainerChecksum(const void* code, size_t size, uint8_t checksum[kContainerChecksumBytes]) {
  uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::memset(checksum, 0, kContainerChecksumBytes);
  if (code == nullptr || size < kContainerHashedFrom) return;
  const uint8_t* data = static_cast<const uint8_t*>(code) + kContainerHashedFrom;
  const size_t length = size - kContainerHashedFrom;
  const size_t full = length - length % 64;
  for (size_t at = 0; at < full; at += 64) Md5Block(state, data + at);

  // For 100 hashed bytes, one full block is done and 36 are left: they go to block[4] onwards,
  // 0x80 lands at 40, bits is 800 and tail is 201. At most 55 bytes can share the last block, as
  // 0x80 then sits at 59, just before the tail word.
  const size_t left = length - full;
  const auto bits = static_cast<uint32_t>(length * 8);
  const auto tail = static_cast<uint32_t>(length * 2) | 1;
  uint8_t block[64] = {};
  size_t at = 0;
  if (left >= 56) {
    // No room for the count before the bytes: they close a block of their own.
    std::memcpy(block, data + full, left);
    block[left] = 0x80;
    Md5Block(state, block);
    std::memset(block, 0, sizeof(block));
  } else {
    at = 4;
    std::memcpy(block + at, data + full, left);
    block[at + left] = 0x80;
  }
  PutLe32(block, bits);
  PutLe32(block + 60, tail);
  Md5Block(state, block);
  for (int i = 0; i < 4; ++i) PutLe32(checksum + 4 * i, state[i]);
}

bool IsSoundContainer(const void* code, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(code);
  const uint64_t total = ContainerTotal(bytes, size);
  // Trailing bytes are refused here, though FindContainerChunk allows them: the checksum below
  // covers everything up to size.
  if (total == 0 || total != size) return false;
  const uint64_t count = Le32(bytes + 28);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* tag = nullptr;
    ContainerChunk chunk;
    if (!ChunkAt(bytes, total, i, &tag, &chunk)) return false;
  }
  uint8_t checksum[kContainerChecksumBytes];
  ComputeContainerChecksum(code, size, checksum);
  return std::memcmp(checksum, bytes + kContainerChecksumAt, kContainerChecksumBytes) == 0;
}

bool ReadProgram(const void* code, size_t size, ProgramInfo* info) {
  ContainerChunk chunk;
  bool extended = false;
  // SHEX is preferred when both chunks are present, and the caller learns from extended which one
  // was read.
  if (FindContainerChunk(code, size, "SHEX", &chunk)) {
    extended = true;
  } else if (!FindContainerChunk(code, size, "SHDR", &chunk)) {
    return false;
  }
  if (chunk.size < kProgramHeadTokens * 4) return false;
  const uint32_t version = Le32(chunk.data);
  const uint32_t length = Le32(chunk.data + 4);
  // The length counts tokens, including the two of the head. A chunk of 40 bytes allows up to 10,
  // which leaves a token_count of 8; the lower bound keeps that subtraction from wrapping.
  if (length < kProgramHeadTokens || length > chunk.size / 4) return false;
  info->type = static_cast<ProgramType>(version >> 16);
  info->major = (version >> 4) & 0xF;
  info->minor = version & 0xF;
  info->extended = extended;
  info->tokens = chunk.data + kProgramHeadTokens * 4;
  info->token_count = length - static_cast<uint32_t>(kProgramHeadTokens);
  return true;
}

// Checks the table and every semantic text up front, because SignatureElementAt does no checks. A
// count of 0 is accepted and gives an empty signature; on failure *signature is left as it was.
bool ReadSignature(const void* code, size_t size, const char tag[4], Signature* signature) {
  ContainerChunk chunk;
  if (!FindContainerChunk(code, size, tag, &chunk) || chunk.size < kSignatureHeadBytes) return false;
  const uint64_t count = Le32(chunk.data);
  const uint64_t table = Le32(chunk.data + 4);
  if (table > chunk.size || count > (chunk.size - table) / kSignatureElementBytes) return false;
  for (uint64_t i = 0; i < count; ++i) {
    if (!TextInside(chunk, Le32(chunk.data + table + i * kSignatureElementBytes))) return false;
  }
  signature->chunk = chunk;
  signature->count = static_cast<uint32_t>(count);
  return true;
}

// The signature must come from a successful ReadSignature and index must be below its count. The
// semantic offset is relative to the chunk's data, not to the table.
SignatureElement SignatureElementAt(const Signature& signature, uint32_t index) {
  const uint8_t* e = signature.chunk.data + Le32(signature.chunk.data + 4) + size_t{index} * kSignatureElementBytes;
  SignatureElement element;
  element.semantic = reinterpret_cast<const char*>(signature.chunk.data + Le32(e));
  element.semantic_index = Le32(e + 4);
  element.system_value = Le32(e + 8);
  element.component_type = Le32(e + 12);
  element.reg = Le32(e + 16);
  element.mask = e[20];
  element.rw_mask = e[21];
  return element;
}

}  // namespace platform::gpu
