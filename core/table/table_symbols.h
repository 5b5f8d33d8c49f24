// Table cells may write numbers as names that a header script defines (a
// text whose included files hold "#define" and "enum" entries). The headers
// live in the script system's text store, which sits above the core: it
// installs its evaluator here at start-up, and table code reaches the
// headers only through these calls.
#pragma once

#include <cstdint>

class TableSymbols {
public:
  // Loads a header script (a full path) with the "NORMAL" punctuation set;
  // its id, or -1.
  virtual int32_t LoadHeader(const char* path) = 0;
  // Drops the header and the punctuation set taken for it.
  virtual void ReleaseHeader(int32_t header) = 0;
  // A text in the header's context: a defined name gives its value, any
  // other text is read as a number (0 when it is none).
  virtual int32_t EvalInt(int32_t header, const char* text) = 0;
  virtual float EvalFloat(int32_t header, const char* text) = 0;

protected:
  ~TableSymbols() = default;
};

// Installs the evaluator; null removes it.
void SetTableSymbols(TableSymbols* symbols);

// Through the installed evaluator. Without one no header loads (-1) and
// every text is read as a number: StrToIntChecked, StrToFloat.
int32_t LoadTableHeader(const char* path);
void ReleaseTableHeader(int32_t header);
int32_t EvalTableInt(int32_t header, const char* text);
float EvalTableFloat(int32_t header, const char* text);
