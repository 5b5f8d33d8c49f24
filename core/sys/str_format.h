// The engine's text formatter and the two diagnostic prints.
//
// StrFormat walks a printf-style format one conversion at a time. Integer
// conversions take 32 bits of their argument unless the conversion is written
// with "ll" or "I64", whatever the argument's native type; "%p" writes 16
// upper-case hexadecimal digits. The destination is bounded and "%n" writes
// nothing.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

struct FormatArg {
  enum class Kind : uint8_t { Int, UInt, Float, Text, Pointer };
  Kind kind;
  union {
    int64_t i;
    uint64_t u;
    double f;
    const char* text;
    const void* pointer;
  };
};

inline FormatArg MakeFormatArg(const char* v) {
  FormatArg a{FormatArg::Kind::Text, {}};
  a.text = v;
  return a;
}
inline FormatArg MakeFormatArg(char* v) { return MakeFormatArg(static_cast<const char*>(v)); }
inline FormatArg MakeFormatArg(std::nullptr_t) {
  FormatArg a{FormatArg::Kind::Pointer, {}};
  a.pointer = nullptr;
  return a;
}
template <class T>
  requires std::is_pointer_v<T>
FormatArg MakeFormatArg(T v) {
  FormatArg a{FormatArg::Kind::Pointer, {}};
  a.pointer = static_cast<const void*>(v);
  return a;
}
template <class T>
  requires std::is_integral_v<T> || std::is_enum_v<T>
FormatArg MakeFormatArg(T v) {
  FormatArg a{FormatArg::Kind::Int, {}};
  if constexpr (std::is_enum_v<T>) {
    a.i = static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_signed_v<T>) {
    a.i = v;
  } else {
    a.kind = FormatArg::Kind::UInt;
    a.u = v;
  }
  return a;
}
template <std::floating_point T>
FormatArg MakeFormatArg(T v) {
  FormatArg a{FormatArg::Kind::Float, {}};
  a.f = static_cast<double>(v);
  return a;
}

// Formats into dst (capacity bytes, terminator included) and returns the
// number of characters written, the terminator not counted.
int StrFormatArgs(char* dst, size_t capacity, const char* format, const FormatArg* args, size_t count);

template <class... A>
int StrFormat(char* dst, size_t capacity, const char* format, A... args) {
  const FormatArg list[sizeof...(A) + 1] = {MakeFormatArg(args)..., MakeFormatArg(0)};
  return StrFormatArgs(dst, capacity, format, list, sizeof...(A));
}

template <size_t N, class... A>
int StrFormat(char (&dst)[N], const char* format, A... args) {
  return StrFormat(dst, N, format, args...);
}

// Formats like StrFormat and writes the text where SetDebugPrintTarget
// says: standard output unless told otherwise.
void DebugPrintArgs(const char* format, const FormatArg* args, size_t count);

// Where DebugPrint writes. Programs whose standard output is read by others
// (the benchmarks, whose report may be JSON) send it to the error output.
enum class DebugPrintTarget { kStdout, kStderr, kOff };
void SetDebugPrintTarget(DebugPrintTarget target);

template <class... A>
void DebugPrint(const char* format, A... args) {
  const FormatArg list[sizeof...(A) + 1] = {MakeFormatArg(args)..., MakeFormatArg(0)};
  DebugPrintArgs(format, list, sizeof...(A));
}

// The diagnostic print of this build: it shows nothing, and the texts given to
// it carry no behaviour.
template <class... A>
inline void DebugPrintNull(const char*, A...) {}
