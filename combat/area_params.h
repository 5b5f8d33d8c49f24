// The parameter text of a map area (an event box's 32-byte label): capital
// letters each followed by a number ("D20I60", "R90M200"), a whole number
// alone, or a node name in double quotes. The label comes from a map file
// and need not be terminated: it is read through a bounded, terminated copy.
#pragma once

#include <cstddef>
#include <cstdint>

class AreaParams {
public:
  explicit AreaParams(const char (&label)[32]);

  const char* Text() const { return text_; }
  bool Empty() const { return text_[0] == '\0'; }
  // The integer after the first `letter` (read as atoi does, held within
  // the 32-bit range); false, and
  // `out` untouched, when the letter is not there.
  bool Int(char letter, int32_t* out) const;
  // The decimal fraction after the first `letter` outside the quoted node
  // name (read as atof does); false, and `out` untouched, when the letter is
  // not there or the number is not finite.
  bool Float(char letter, float* out) const;
  // The whole text as an integer, read the same way.
  int32_t WholeInt() const;
  // The name between the first two double quotes, cut to the buffer; false
  // (and "") when there is no such pair.
  bool QuotedName(char* out, size_t size) const;

private:
  // The first `letter`; with skipQuoted one inside the quoted name is
  // searched again after the closing quote.
  const char* Find(char letter, bool skipQuoted) const;

  char text_[33];
};
