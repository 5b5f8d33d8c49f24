// Text conversion between UTF-8 and the system's ANSI code page, the
// single- and double-byte encoding that the game's own files hold: by
// default Shift-JIS in its code page 932 form; a run may name another code
// page that iconv knows.
#pragma once

#include <cstddef>

namespace platform {

// False, and the code page kept, when iconv does not know the name. Set it at
// start-up, before any conversion.
bool SetAnsiCodePage(const char* iconv_name);
// "CP932" unless set.
const char* GetAnsiCodePage();

// Convert a terminated text into dest (size bytes), which is always
// terminated when size > 0. A character the other side lacks, or a byte that
// is no character, becomes the substitute ("?" unless given: folder names
// take "*"). A result that does not fit is cut after its last whole
// character. True when the whole text fit.
bool ConvertUtf8ToAnsi(char* dest, size_t size, const char* text, char substitute = '?');
bool ConvertAnsiToUtf8(char* dest, size_t size, const char* text);

}  // namespace platform
