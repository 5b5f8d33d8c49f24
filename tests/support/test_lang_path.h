// The language-path operation over a test folder:
// "<folder>/lang/<language>/<relative>", each result kept for 32 calls.
#pragma once

#include <array>
#include <string>

#include "core/table/lang_path.h"

class TestLangPath final : public LangPath {
public:
  explicit TestLangPath(std::string folder, std::string language = "ja")
      : folder_(std::move(folder)), language_(std::move(language)) {}

  const char* MakeLangPath(const char* relative) override {
    std::string& out = ring_[next_++ % ring_.size()];
    out = folder_ + "/lang/" + language_ + "/" + relative;
    return out.c_str();
  }

  // The relative path's place on disk.
  std::string Relative(const std::string& relative) const { return "lang/" + language_ + "/" + relative; }

private:
  std::string folder_;
  std::string language_;
  std::array<std::string, 32> ring_;
  size_t next_ = 0;
};
