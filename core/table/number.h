// Number helpers shared by table code and the script system: the checked
// integer parse, the runtime's decimal and float conversions, hexadecimal
// digits, rounding halves away from zero and the random float.
#pragma once

#include <cstdint>

// 0 after a good StrToIntChecked, -1 after a failed one.
extern int32_t StrToIntError;

// Decimal, or hexadecimal after a second character "x" or "X" (texts longer
// than two characters), with an optional leading "-". A text that does not
// start with a digit after the "-" gives 0 and sets StrToIntError to -1.
// Decimal values beyond 32 bits saturate, hexadecimal ones wrap.
int32_t StrToIntChecked(const char* text);

// The runtime's decimal conversion (atoi): leading blanks, a sign, digits up
// to the first other character; 0 when there are none. Saturates at 32 bits.
int32_t StrToIntDecimal(const char* text);

// Hexadecimal digits of either case from the start of the text up to the
// first other character, wrapping at 32 bits; how many were read to `digits`
// when it is not null.
uint32_t HexDigitsToUInt(const char* text, uint32_t* digits = nullptr);

// The runtime's float conversion: leading blanks, a sign, digits, a fraction
// and an exponent, up to the first other character. Hexadecimal, infinity
// and NaN texts read as 0 (only their leading "0", if any, is a number).
float StrToFloat(const char* text);

// Truncates toward zero. NaN and values outside the 32-bit range give
// INT32_MIN, as the processor's conversion does.
int32_t TruncToInt(float x);
// Truncates toward zero, values beyond the 32-bit range held at its ends and
// NaN taken as 0: for sizes and positions that come from data.
int32_t TruncSaturated(float x);
// Adds 0.5 (or subtracts it from a negative value) and truncates toward zero.
// NaN and values outside the 32-bit range give INT32_MIN.
int32_t RoundToInt(float x);

// A float in [0, 1) drawn from the C runtime's generator.
float RandFloat();
