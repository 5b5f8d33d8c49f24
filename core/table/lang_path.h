// The path operations through which the text database, the data tables and
// the engine layers name their files: "<base folder>/lang/<ja or en>/
// <relative path>" and "<base folder>/<relative path>". The program shell's
// global object provides them; the core and the engine layers only call
// them.
#pragma once

class LangPath {
public:
  // The joined path in a buffer that stays valid for a number of further
  // calls; "" when it cannot be made (no open accepts it).
  virtual const char* MakeLangPath(const char* relative) = 0;

protected:
  ~LangPath() = default;
};

class DataPath : public LangPath {
public:
  // The path under the base folder, in a buffer as above.
  virtual const char* MakeDataPath(const char* relative) = 0;

protected:
  ~DataPath() = default;
};
