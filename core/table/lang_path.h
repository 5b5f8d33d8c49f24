// The language-path operation through which the text database and the data
// tables name their files: "<base folder>/lang/<ja or en>/<relative path>".
// The program shell's global object provides it; the core only calls it.
#pragma once

class LangPath {
public:
  // The joined path in a buffer that stays valid for a number of further
  // calls; "" when it cannot be made (no open accepts it).
  virtual const char* MakeLangPath(const char* relative) = 0;

protected:
  ~LangPath() = default;
};
