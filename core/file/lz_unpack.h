// The engine's LZ block format: a u32 total size T, a u32 block count, then
// blocks of literals, back references into the output and byte runs, steered
// by flag bits read least significant first from 16-bit words that sit in the
// stream exactly where the decoder runs out of bits. Packed data on disk is a
// u32 packed length N followed by N bytes of such a stream.
#pragma once

#include <cstdint>

// Largest total a stream may declare, and the most one block may produce
// through matches.
constexpr uint32_t kLzMaxTotal = 4120832;
constexpr uint32_t kLzMaxBlockOutput = 262128;

struct LzContext {
  const uint8_t* in;      // next stream byte
  const uint8_t* in_end;  // one past the packed stream
  uint8_t* out;           // next output byte
  uint8_t* out_start;     // the destination
  uint8_t* out_end;       // destination + T: nothing is written at or past it
  uint32_t bits;          // flag bits not yet used, next one lowest
  uint32_t bit_count;
  uint32_t block_output;  // bytes the current block has produced
  uint32_t packed_length;
  uint32_t length_sum;    // block length fields and continuation bytes seen
  uint32_t total;
  uint32_t remaining;
  uint32_t overrun;       // set once a bit or byte was wanted past the stream
};

// Unpacks a whole stream of `packed_length` bytes into `dest`, which holds
// `dest_size` bytes. Returns T, or 0 when the stream is malformed, ends before
// T bytes are out, or declares more than the destination holds. Nothing is
// read outside the stream nor written outside dest's first T bytes.
uint32_t LzUnpack(LzContext* ctx, const void* stream, void* dest, uint32_t packed_length, uint32_t dest_size);

// Decodes one block from ctx->in (just past its length field): 1 when it
// ended with its end code, 0 on a fault.
int LzUnpackBlock(LzContext* ctx);

// The next flag bit; the next n (at most 32) bits, the first read the most
// significant. Past the stream's end they read as 0 and set `overrun`.
uint32_t LzReadBit(LzContext* ctx);
uint32_t LzReadBits(LzContext* ctx, uint32_t n);
