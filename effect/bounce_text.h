// Status words that pop up over a character ("Level Up!", "POISON" ...). So
// far the spawn with its refusals and the list of shown words; the letter
// animation, the drawing and the removal through the deferred queue come
// with the effect system's popups.
#pragma once

#include <cstdint>

#include "core/math/vector.h"

constexpr int32_t kBounceTextCapacity = 8;
constexpr int32_t kBounceTextLetters = 32;  // 31 letters and the terminator

struct BounceTextPopup {
  Vec4 screen;          // x, y in the 480 x 270 virtual screen
  Vec4 offset;          // added to the followed position
  const Vec4* followed;  // null: follows nothing
  const void* owner;
  uint32_t style;  // 0 letters fly up; else they sink
  float timer;
  uint32_t colour;  // ARGB, alpha forced to 0xff; 0 marks a finished popup
  float scale;      // the caller's scale x 0.75
  int32_t letterCount;
  float sizeChange[kBounceTextLetters];
  float verticalOffset[kBounceTextLetters];
  char text[kBounceTextLetters];
  float letterAlpha[kBounceTextLetters];
};

// Starts a word over the followed position (plus the offset when given).
// Nothing starts for an empty text, for the same text already shown with the
// same followed position and owner (both non-null), or when eight words are
// shown. A text longer than 31 letters is cut.
void SpawnBounceText(const Vec4* followed, const void* owner, const Vec4* offset, const char* text,
                     uint32_t colour, float scale, uint32_t style);
// Ends every word at once.
void ClearBounceText();
// The shown words, oldest first.
int32_t GetBounceTextCount();
const BounceTextPopup* GetBounceText(int32_t index);
