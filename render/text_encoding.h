// Shift-JIS helpers of the text layer.
#pragma once

#include <cstdint>

// A Shift-JIS lead byte: it and the byte after it form one character.
inline bool IsSjisLead(uint8_t c) { return (c >= 0x80 && c <= 0x9F) || c >= 0xE0; }
