/*
 * Formats printf-style text into a bounded buffer, one conversion at a time. StrFormatArgs copies
 * literal text, rebuilds each conversion as a short format of its own and lets snprintf print a
 * single argument with it. The As functions first turn that argument into the type the conversion
 * needs, whatever kind it was passed as, and Writer tracks how far the buffer is filled.
 * DebugPrintArgs uses the same path with a stack buffer and sends the result to the selected
 * output.
 */
#include "core/sys/str_format.h"

#include <cstdio>
#include <cstring>

#include "platform/os.h"

namespace {

constexpr size_t kMaxFieldDigits = 4;

// strchr also matches the terminator of its set, so a NUL has to be ruled out separately.
bool IsIntegerLetter(char c) { return std::strchr("diuxXocCsSnp", c) != nullptr && c != '\0'; }
bool IsFloatLetter(char c) { return std::strchr("eEfgGaA", c) != nullptr && c != '\0'; }

// Keeps length_ at or below capacity_ - 1, so that a terminator still fits. With a capacity of 0
// the destination is never touched and the length stays 0.
class Writer {
public:
  Writer(char* dst, size_t capacity) : dst_(dst), capacity_(capacity) {
    if (capacity_ > 0) dst_[0] = '\0';
  }

  void Append(const char* text, size_t length) {
    // Must come before the subtraction: with a capacity of 0, capacity_ - 1 would wrap to a huge
    // room.
    if (capacity_ == 0) return;
    const size_t room = capacity_ - 1 - length_;
    if (length > room) length = room;
    std::memcpy(dst_ + length_, text, length);
    length_ += length;
    dst_[length_] = '\0';
  }

  // Formats one conversion with the C runtime into the rest of the buffer.
  template <class V>
  void Print(const char* spec, V value) {
    if (capacity_ == 0) return;
    const int produced = std::snprintf(dst_ + length_, capacity_ - length_, spec, value);
    if (produced <= 0) return;
    // snprintf returns the length the full text would have had, so the advance is held to what
    // fitted. With capacity 8 and length 5, two characters fit: a result of 6 adds only 2.
    length_ += static_cast<size_t>(produced) < capacity_ - 1 - length_ ? static_cast<size_t>(produced)
                                                                       : capacity_ - 1 - length_;
  }

  int Length() const { return static_cast<int>(length_); }

private:
  char* dst_;
  size_t capacity_;
  size_t length_ = 0;
};

// Gives the full 64 bits; the caller narrows them to the conversion's size. A missing argument
// reads as 0, a float loses its fraction, and a text or pointer yields its address.
int64_t AsInteger(const FormatArg* arg) {
  if (arg == nullptr) return 0;
  switch (arg->kind) {
    case FormatArg::Kind::Int: return arg->i;
    case FormatArg::Kind::UInt: return static_cast<int64_t>(arg->u);
    case FormatArg::Kind::Float: return static_cast<int64_t>(arg->f);
    case FormatArg::Kind::Text: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(arg->text));
    case FormatArg::Kind::Pointer: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(arg->pointer));
  }
  return 0;
}

double AsFloat(const FormatArg* arg) {
  if (arg == nullptr) return 0.0;
  switch (arg->kind) {
    case FormatArg::Kind::Float: return arg->f;
    // Converted from the unsigned value: through AsInteger, one of 2^63 or more would turn
    // negative.
    case FormatArg::Kind::UInt: return static_cast<double>(arg->u);
    default: return static_cast<double>(AsInteger(arg));
  }
}

const char* AsText(const FormatArg* arg) {
  // The kind is checked, so an integer passed for "%s" prints "(null)" instead of being followed
  // as an address.
  if (arg == nullptr || arg->kind != FormatArg::Kind::Text || arg->text == nullptr) return "(null)";
  return arg->text;
}

}  // namespace

// The result counts the characters stored, not the length the full text would need, so a cut text
// cannot be told from the return value. A null format leaves an empty text when there is room for
// one.
int StrFormatArgs(char* dst, size_t capacity, const char* format, const FormatArg* args, size_t count) {
  Writer out(dst, capacity);
  if (format == nullptr) return 0;
  size_t next_arg = 0;
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      const char* run = p;
      while (*p != '\0' && *p != '%') ++p;
      out.Append(run, static_cast<size_t>(p - run));
      continue;
    }
    if (p[1] == '%') {
      out.Append("%", 1);
      p += 2;
      continue;
    }
    // A conversion runs from the percent sign to its letter.
    const char* spec_start = p;
    // Letters in neither set, such as l, h and I, are passed over: "%lld" ends at its d.
    const char* q = p + 1;
    while (*q != '\0' && !IsIntegerLetter(*q) && !IsFloatLetter(*q)) ++q;
    if (*q == '\0') {
      out.Append(spec_start, static_cast<size_t>(q - spec_start));  // no letter: no argument consumed
      break;
    }
    const char letter = *q;
    // The distance tests keep the look back inside this conversion. "%lld" has its letter at
    // offset 3 and "%I64d" at offset 4; a single l does not widen.
    const bool wide = (q - spec_start >= 3 && q[-1] == 'l' && q[-2] == 'l') ||
                      (q - spec_start >= 4 && q[-3] == 'I' && q[-2] == '6');
    // "h" and "hh" narrow an integer to 16 or 8 bits, as the runtime does.
    const bool half = q[-1] == 'h';
    const bool byte = half && q - spec_start >= 3 && q[-2] == 'h';

    // Rebuild the conversion for this runtime: flags, width and precision
    // are kept; size prefixes are ours to apply; '*' takes no argument. A
    // width or precision keeps at most four digits: the runtime would pad a
    // huge one for ever, though the buffer keeps only its start.
    char spec[48];
    size_t n = 0;
    size_t digits = 0;
    spec[n++] = '%';
    // Stopping at 40 characters leaves eight bytes for the "ll" prefix, the letter and the
    // terminator added below.
    for (const char* c = spec_start + 1; c < q && n < sizeof(spec) - 8; ++c) {
      if (*c == 'I' && ((c[1] == '6' && c[2] == '4') || (c[1] == '3' && c[2] == '2'))) {
        c += 2;  // size prefix, not a width
        continue;
      }
      if (std::strchr("-+ #0123456789.", *c) == nullptr) continue;
      // Digits count as one run across dropped letters: "%99l99d" is a
      // width of four digits in the rebuilt conversion.
      const bool digit = *c >= '0' && *c <= '9';
      // A flag or the point restarts the count, so width and precision are limited separately:
      // "%12345.6f" becomes "%1234.6f".
      digits = digit ? digits + 1 : 0;
      if (digit && digits > kMaxFieldDigits) continue;
      spec[n++] = *c;
    }

    const FormatArg* arg = next_arg < count ? &args[next_arg] : nullptr;
    // Advanced for each conversion, "%n" included, so that later ones stay in step with their
    // arguments.
    ++next_arg;
    switch (letter) {
      case 'd':
      case 'i':
        spec[n++] = 'l';
        spec[n++] = 'l';
        spec[n++] = 'd';
        spec[n] = '\0';
        // The value is narrowed first and then passed as long long to match the "ll" in the
        // rebuilt format. An argument of 300 prints as 44 with "%hhd".
        out.Print(spec, static_cast<long long>(wide   ? AsInteger(arg)
                                               : byte ? static_cast<int8_t>(AsInteger(arg))
                                               : half ? static_cast<int16_t>(AsInteger(arg))
                                                      : static_cast<int32_t>(AsInteger(arg))));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o':
        spec[n++] = 'l';
        spec[n++] = 'l';
        spec[n++] = letter;
        spec[n] = '\0';
        // Narrowing before widening keeps sign bits out: -1 with "%x" prints eight f's, with
        // "%llx" sixteen.
        out.Print(spec, static_cast<unsigned long long>(wide   ? static_cast<uint64_t>(AsInteger(arg))
                                                        : byte ? static_cast<uint8_t>(AsInteger(arg))
                                                        : half ? static_cast<uint16_t>(AsInteger(arg))
                                                               : static_cast<uint32_t>(AsInteger(arg))));
        break;
      case 'c':
      case 'C':
        spec[n++] = 'c';
        spec[n] = '\0';
        out.Print(spec, static_cast<int>(static_cast<unsigned char>(AsInteger(arg))));
        break;
      case 's':
      case 'S':
        spec[n++] = 's';
        spec[n] = '\0';
        out.Print(spec, AsText(arg));
        break;
      case 'n':
        break;  // never writes through an argument
      case 'p': {
        char text[24];
        // The digits go through a "%s" conversion, so flags and width still apply: "%20p" gives
        // four spaces and sixteen digits.
        std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(AsInteger(arg)));
        spec[n++] = 's';
        spec[n] = '\0';
        out.Print(spec, static_cast<const char*>(text));
        break;
      }
      default:  // floating conversions
        spec[n++] = letter;
        spec[n] = '\0';
        out.Print(spec, AsFloat(arg));
        break;
    }
    p = q + 1;
  }
  return out.Length();
}

namespace {
DebugPrintTarget g_debug_print_target = DebugPrintTarget::kStdout;
}  // namespace

void SetDebugPrintTarget(DebugPrintTarget target) { g_debug_print_target = target; }

void DebugPrintArgs(const char* format, const FormatArg* args, size_t count) {
  if (g_debug_print_target == DebugPrintTarget::kOff) return;
  // Longer messages are cut to 1023 characters. The returned length counts only stored characters,
  // so it can be passed on to the write as it is.
  char text[1024];
  const int length = StrFormatArgs(text, sizeof(text), format, args, count);
  if (g_debug_print_target == DebugPrintTarget::kStderr) {
    platform::WriteStderr(text, static_cast<size_t>(length));
  } else {
    platform::WriteStdout(text, static_cast<size_t>(length));
  }
}
