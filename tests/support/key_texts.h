// The system texts that the key configuration names bindings with, as a
// ".dbin" image: "T<id>" for every text id up to 680 (the last key name),
// with a number to format in the pad button text (563) and the mouse button
// text (576).
#pragma once

#include <string>
#include <vector>

#include "tests/support/table_writer.h"

inline std::vector<uint8_t> KeyConfigTextsDbin() {
  std::vector<std::string> texts(681);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = "T" + std::to_string(i);
  texts[563] = "Button %d";
  texts[576] = "Mouse %d";
  std::vector<const char*> rows;
  for (const std::string& t : texts) rows.push_back(t.c_str());
  return MakeTextDbin(rows, true);
}
