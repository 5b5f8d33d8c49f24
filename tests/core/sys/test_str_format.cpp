#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/sys/str_format.h"

namespace {

template <class... A>
std::string Format(const char* format, A... args) {
  char out[256];
  const int n = StrFormat(out, format, args...);
  EXPECT_EQ(static_cast<size_t>(n), std::string(out).size()) << format;
  return out;
}

}  // namespace

TEST(StrFormat, Conversions) {
  EXPECT_EQ(Format("%s%04d", "slot", 3), "slot0003");
  EXPECT_EQ(Format("%f", 1.5), "1.500000");
  EXPECT_EQ(Format("%f", 1.5f), "1.500000");
  EXPECT_EQ(Format("100%%"), "100%");
  EXPECT_EQ(Format("%d|%i|%u", -7, 42, 4000000000u), "-7|42|4000000000");
  EXPECT_EQ(Format("%x %X %o", 255, 255, 8), "ff FF 10");
  EXPECT_EQ(Format("%08.3f|%-5d|%+d", 3.14159, 12, 5), "0003.142|12   |+5");
  EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
  EXPECT_EQ(Format("%5.2s|", "abcdef"), "   ab|");
  EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
  EXPECT_EQ(Format("%e", 12345.0), "1.234500e+04");
  EXPECT_EQ(Format("%g", 0.5), "0.5");
  EXPECT_EQ(Format("%hd|%hu|%hhx", 70000, -1, 0x1234), "4464|65535|34");
  // A pointer: 16 upper-case hexadecimal digits.
  EXPECT_EQ(Format("%p|%p", reinterpret_cast<const void*>(uintptr_t{0xABCDEF}), nullptr),
            "0000000000ABCDEF|0000000000000000");
}

TEST(StrFormat, IntegersTakeThirtyTwoBitsUnlessWidened) {
  const int64_t big = 0x100000002LL;
  EXPECT_EQ(Format("%d", big), "2");
  EXPECT_EQ(Format("%ld", big), "2");
  EXPECT_EQ(Format("%x", -1), "ffffffff");
  EXPECT_EQ(Format("%lld", big), "4294967298");
  EXPECT_EQ(Format("%I64d", big), "4294967298");
  EXPECT_EQ(Format("%I64x", uint64_t{0xFFFFFFFFFFFFFFFFull}), "ffffffffffffffff");
  // The next conversion takes the argument after the wide one.
  EXPECT_EQ(Format("%lld %d %s", int64_t{-5000000000LL}, 9, "end"), "-5000000000 9 end");
  EXPECT_EQ(Format("%llu", uint64_t{18446744073709551615ull}), "18446744073709551615");
}

TEST(StrFormat, MalformedAndUnsafeFormats) {
  int counter = 0;
  EXPECT_EQ(Format("a%nb", &counter), "ab");  // %n writes nothing
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(Format("%*d", 7), "7");           // '*' takes no argument
  EXPECT_EQ(Format("%d %d", 1), "1 0");       // missing arguments read as 0
  EXPECT_EQ(Format("tail %5"), "tail %5");    // no conversion letter
  EXPECT_EQ(Format("%Id", 12), "12");
  // A width or precision from data keeps four digits: no endless padding,
  // and none past what the runtime can count.
  EXPECT_EQ(Format("%99999999999d|", 7), std::string(255, ' '));
  EXPECT_EQ(Format("%099999999999d", 7), std::string(255, '0'));
  EXPECT_EQ(Format("%.99999999999f", 0.5).substr(0, 4), "0.50");
  // Dropped size letters do not split a run of digits into two counts.
  std::vector<char> roomy(40000);
  for (const char* split : {"%1l2345d", "%12h34I5d", "%1ll23h45u", "%.1l2345f"})
    EXPECT_EQ(StrFormat(roomy.data(), roomy.size(), split, 7), split[1] == '.' ? 1236 : 1234) << split;
}

TEST(StrFormat, DestinationIsBounded) {
  char small[8];
  std::memset(small, 'X', sizeof(small));
  EXPECT_EQ(StrFormat(small, "%s-%d", "abcdef", 12345), 7);
  EXPECT_STREQ(small, "abcdef-");
  char tiny[1];
  EXPECT_EQ(StrFormat(tiny, "%s", "abc"), 0);
  EXPECT_EQ(tiny[0], '\0');
  char none = 'Z';
  EXPECT_EQ(StrFormat(&none, 0, "%s", "abc"), 0);
  EXPECT_EQ(none, 'Z');
  char wide[4];
  EXPECT_EQ(StrFormat(wide, "%100d", 1), 3);
  EXPECT_STREQ(wide, "   ");
}

// The debug print writes to standard output unless sent to the error output
// or nowhere.
TEST(DebugPrint, GoesWhereItIsSent) {
  const struct {
    DebugPrintTarget target;
    std::string out, err;
  } cases[] = {
      {DebugPrintTarget::kStdout, "banner 7\n", ""},
      {DebugPrintTarget::kStderr, "", "banner 7\n"},
      {DebugPrintTarget::kOff, "", ""},
  };
  for (const auto& c : cases) {
    SetDebugPrintTarget(c.target);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DebugPrint("banner %d\n", 7);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
  SetDebugPrintTarget(DebugPrintTarget::kStdout);
}
