// LZW streams of the MMV3 movie frames: fixed-width codes, no reset code.
#pragma once

#include <cstdint>

constexpr int32_t kLzwMinBits = 9;
constexpr int32_t kLzwMaxBits = 15;
constexpr uint32_t kLzwEndCode = 256;

// Decodes the `in_size` bytes of `in` into `out` (`out_size` bytes). Codes
// are `bits` wide (9 to 15), packed most significant bit first from the top
// bit of the first byte. Codes 0 to 255 stand for themselves, 256 ends the
// stream, and each code after the first adds the entry "previous string
// plus the first byte of this one" from 257 on, until the dictionary holds
// 2^bits entries; a code not yet in it stands for the previous string plus
// that string's first byte. The bytes produced up to the end code; 0 for
// another width, a stream that runs out before its end code, output that
// would not fit, or a code that names no entry.
uint32_t LzwDecode(const uint8_t* in, uint32_t in_size, uint8_t* out, uint32_t out_size, int32_t bits);
