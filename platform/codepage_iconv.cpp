#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

char g_ansi_code_page[32] = "CP932";

// Bytes to step over where no character can be converted: a UTF-8 lead
// byte with the continuation bytes that follow it; in the code page a
// double-byte character that has no counterpart goes whole, since its second
// byte may read as ASCII ("@" and up), and any other byte alone.
size_t SkipLength(iconv_t cd, bool utf8, const char* at, size_t left) {
  if (utf8) {
    size_t n = 1;
    while (n < left && n < 4 && (static_cast<unsigned char>(at[n]) & 0xC0) == 0x80) ++n;
    return n;
  }
  if (left < 2 || static_cast<unsigned char>(at[1]) < 0x40) return 1;
  // A lead byte alone is an incomplete character to iconv.
  char* in = const_cast<char*>(at);
  size_t in_left = 1;
  char probe[8];
  char* out = probe;
  size_t out_left = sizeof(probe);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const bool lead = iconv(cd, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) && errno == EINVAL;
  return lead ? 2 : 1;
}

bool Convert(const char* to, const char* from, bool from_utf8, char* dest, size_t size, const char* text,
             char substitute) {
  if (dest == nullptr || size == 0) return false;
  dest[0] = '\0';
  if (text == nullptr) return false;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;

  char* in = const_cast<char*>(text);
  size_t in_left = std::strlen(text);
  char* out = dest;
  size_t out_left = size - 1;  // room for the terminator
  bool whole = true;
  while (in_left > 0) {
    if (iconv(cd, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {  // iconv stops before a character that does not fit
      whole = false;
      break;
    }
    // EILSEQ or EINVAL: no character here, or none the other side has.
    if (out_left == 0) {
      whole = false;
      break;
    }
    *out++ = substitute;
    --out_left;
    const size_t n = SkipLength(cd, from_utf8, in, in_left);
    in += n;
    in_left -= n;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  *out = '\0';
  iconv_close(cd);
  return whole;
}

}  // namespace

bool SetAnsiCodePage(const char* iconv_name) {
  if (iconv_name == nullptr || std::strlen(iconv_name) >= sizeof(g_ansi_code_page)) return false;
  iconv_t cd = iconv_open("UTF-8", iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  std::strcpy(g_ansi_code_page, iconv_name);
  return true;
}

const char* GetAnsiCodePage() { return g_ansi_code_page; }

bool ConvertUtf8ToAnsi(char* dest, size_t size, const char* text, char substitute) {
  return Convert(g_ansi_code_page, "UTF-8", true, dest, size, text, substitute);
}

bool ConvertAnsiToUtf8(char* dest, size_t size, const char* text) {
  return Convert("UTF-8", g_ansi_code_page, false, dest, size, text, '?');
}

}  // namespace platform
